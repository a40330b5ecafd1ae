/*
 * Answers the report engine's questions through the plain prompt service, or through another
 * object once one is installed. KxReportPrompts reads the g_prompts pointer at each call, so a
 * swap takes effect with the next question. Cancelling a file question leaves the caller's file
 * names as they were.
 */
#include "ReportPrompts.h"

#include "KxPrompt.h"
#include "KxbbData.h"
#include "ReportCatalogue.h"

IKxReportPrompts::~IKxReportPrompts() = default;

bool IKxReportPrompts::RunSaveDialog(int, int, const QString&, CReportCatalogueEntry&, CReportCatalogueEntry&)
{
    return false;
}

bool IKxReportPrompts::AskPassword(const QString& name, const QString& stored, const QString& prompt)
{
    const QString label = prompt.isEmpty() ? QString::fromUtf8("“%1”有密码保护").arg(name) : prompt;
    // Runs until the password is right or the prompt is cancelled; an empty or wrong entry gets a
    // message and a new prompt.
    for (;;) {
        QString typed;
        if (!KxPrompt().AskText(QString::fromUtf8("密码"), label, typed, true))
            return false;
        if (typed.isEmpty()) {
            KxMessageBox(QString::fromUtf8("请输入密码以进行验证!"), MB_OK | MB_ICONERROR);
            continue;
        }
        if (CKxbbData::CheckPassword(stored, typed))
            return true;
        KxMessageBox(QString::fromUtf8("输入的密码不正确!"), MB_OK | MB_ICONERROR);
    }
}

QString IKxReportPrompts::AskSaveReportFile(const QString& proposed)
{
    return KxPrompt().AskSaveFile(QString::fromUtf8("另存为"), proposed,
                                  QString::fromUtf8("岚衡泰报表文件 (*.VRK *.vrk)"));
}

bool IKxReportPrompts::AskOpenReportFiles(QStringList& files, bool& readOnly)
{
    readOnly = false;
    const QString file = KxPrompt().AskOpenFile(QString::fromUtf8("打开报表文件"), QString(),
                                                QString::fromUtf8("岚衡泰报表文件 (*.BSJ *.VRK *.bsj *.vrk)"));
    if (file.isEmpty())
        return false;
    files = {file};
    return true;
}

bool IKxReportPrompts::AskExportFile(QString& path, int& type)
{
    const QString file = KxPrompt().AskSaveFile(QString::fromUtf8("另存为"), path,
                                                QString::fromUtf8("文本文件 (*.txt);;Excel文件 (*.xlsx)"));
    if (file.isEmpty())
        return false;
    path = file;
    // The ending of the chosen name decides the type, whichever filter was picked: "a.XLSX" gives
    // 1, while "a.csv" or plain "a" gives 0.
    type = file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? 1 : 0;
    return true;
}

void IKxReportPrompts::ShowDocument(CKxbbDoc*)
{
}

bool IKxReportPrompts::ChooseUnit(QString&)
{
    return true;
}

namespace {
IKxReportPrompts g_defaultPrompts;
IKxReportPrompts* g_prompts = nullptr;
} // namespace

IKxReportPrompts& KxReportPrompts()
{
    return g_prompts ? *g_prompts : g_defaultPrompts;
}

// Stores the pointer without owning it, so the object must live as long as it is installed. Null
// brings the default back, and the returned pointer can be passed in later to restore the earlier
// state.
IKxReportPrompts* SetKxReportPrompts(IKxReportPrompts* prompts)
{
    IKxReportPrompts* previous = g_prompts;
    g_prompts = prompts;
    return previous;
}
