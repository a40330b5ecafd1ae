#pragma once
// The answers of a fuzz target's unattended run: every question is answered yes (or OK), every
// choice and file request is refused, progress runs on.

#include "KxPrompt.h"

class CYesPrompt : public IKxPromptService
{
public:
    int MessageBox(const QString&, const QString&, unsigned type) override
    {
        const unsigned buttons = type & 0x0Fu;
        return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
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
};
