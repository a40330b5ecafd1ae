#pragma once
// What the report engine asks of the person at the screen beyond plain messages: the report
// save dialog, the password check, the report file pickers and the report window. The window
// layer installs its dialogs; without it the answers come from the prompt service (KxPrompt.h),
// so the engine and its tests run without windows.

#include <QString>
#include <QStringList>

class CKxbbDoc;
class CReportCatalogueEntry;

class IKxReportPrompts
{
public:
    virtual ~IKxReportPrompts();
    // The save dialog in `mode` (0 new master, 1 new master and sub-report, 2 new sub-report,
    // 3 rename a master, 4 rename a sub-report) for report `no` and sub-report `subNo`; TRUE
    // when confirmed, with the master and sub-report entries filled.
    virtual bool RunSaveDialog(int mode, int no, const QString& subNo, CReportCatalogueEntry& master,
                               CReportCatalogueEntry& sub);
    // Asks for the password that `stored` holds for the report named `name`; TRUE when it was
    // typed right. `prompt` is the whole prompt line when not empty.
    virtual bool AskPassword(const QString& name, const QString& stored, const QString& prompt = QString());
    // A ".VRK" file to save a report as; empty when cancelled.
    virtual QString AskSaveReportFile(const QString& proposed);
    // Report files to open and whether read-only; FALSE when cancelled.
    virtual bool AskOpenReportFiles(QStringList& files, bool& readOnly);
    // An export file and its type (0 text, 1 workbook); FALSE when cancelled.
    virtual bool AskExportFile(QString& path, int& type);
    // Shows an opened report document in a window (nothing without windows).
    virtual void ShowDocument(CKxbbDoc* doc);
    // The accounting unit to open a sub-report for (`unit` in/out); FALSE when cancelled.
    virtual bool ChooseUnit(QString& unit);
};

IKxReportPrompts& KxReportPrompts();
IKxReportPrompts* SetKxReportPrompts(IKxReportPrompts* prompts);
