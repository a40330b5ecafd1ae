#pragma once
// A prompt service for a run nobody watches, shared by the second programs of the fault tests
// and by the benchmarks.

#include "KxPrompt.h"

#include <QString>
#include <QStringList>

namespace KxHelperProgram {

// The prompt service of a run nobody watches, installed for its lifetime: nothing is chosen,
// asked or picked, and busy and progress show nowhere. What a message box answers is up to
// the program.
class CUnattendedPrompt : public IKxPromptService
{
public:
    CUnattendedPrompt() : m_previous(SetKxPromptService(this)) {}
    ~CUnattendedPrompt() override { SetKxPromptService(m_previous); }
    CUnattendedPrompt(const CUnattendedPrompt&) = delete;
    CUnattendedPrompt& operator=(const CUnattendedPrompt&) = delete;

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

private:
    IKxPromptService* m_previous;
};

} // namespace KxHelperProgram
