#pragma once
// A prompt service for runs where nobody answers: every question is cancelled, and the texts
// shown are kept. Installed for its lifetime.

#include "KxPrompt.h"

#include <QStringList>

class CCancellingPrompt final : public IKxPromptService
{
public:
    CCancellingPrompt() : m_previous(SetKxPromptService(this)) {}
    ~CCancellingPrompt() override { SetKxPromptService(m_previous); }
    CCancellingPrompt(const CCancellingPrompt&) = delete;
    CCancellingPrompt& operator=(const CCancellingPrompt&) = delete;

    int MessageBox(const QString& text, const QString&, unsigned) override
    {
        shown.append(text);
        return IDCANCEL;
    }
    int ChooseItem(const QStringList&, const QString&, const QString&, int) override { return -1; }
    bool AskText(const QString&, const QString&, QString&, bool) override { return false; }
    QString AskOpenFile(const QString&, const QString&, const QString&) override { return QString(); }
    QString AskSaveFile(const QString&, const QString&, const QString&) override { return QString(); }
    QString AskFolder(const QString&, const QString&) override { return QString(); }
    void BeginBusy() override {}
    void EndBusy() override {}
    void BeginProgress(const QString&, int) override {}
    bool SetProgress(int, const QString&) override { return true; }
    void EndProgress() override {}

    QStringList shown;

private:
    IKxPromptService* m_previous;
};
