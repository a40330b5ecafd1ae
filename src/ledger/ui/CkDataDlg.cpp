/*
 * Manages the auxiliary-account data that outside units report into a ledger book: deleting,
 * importing and exporting it, and backing up or restoring the units' own files. The handlers
 * collect the selected units or a path, ask where needed, leave the work to CUnitReportData and
 * report its outcome. m_strMonth, a year and month such as 202405, is the period they share; the
 * list keeps a copy to mark the units that have data in that month. Both copies must be set before
 * the list reloads. The month and the last paths are remembered in the user's registry settings.
 */
#include "CkDataDlg.h"

#include "CwPrj.h"
#include "KxComboHelpers.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDate.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxTabArray.h"
#include "KxUnitServices.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"
#include "UnitReportData.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

QString SettingsKey()
{
    return GetAppRegistryKey() + QStringLiteral("\\CkDataDlg");
}

QString Remembered(const char* name)
{
    QString value;
    CRegistryKey::GetString(HKEY_CURRENT_USER, SettingsKey(), QString::fromLatin1(name), value);
    return value;
}

void Remember(const char* name, const QString& value)
{
    // A setting that cannot be stored only means the next start does not remember it.
    if (!CRegistryKey::SetString(HKEY_CURRENT_USER, SettingsKey(), QString::fromLatin1(name), value))
        qWarning("Cannot remember %s", name);
}

} // namespace

// ----- list ---------------------------------------------------------------------------------

void CCkDataList::BuildColumns()
{
    clear();
    setColumnCount(0);
    // The four ids stand in the same order as the widths, captions and alignments below.
    // kMarkColumn is filled by ValueText from m_marked.
    m_columnIds = {CCwPrj::kCode, CCwPrj::kName, kMarkColumn, CCwPrj::kAddress};
    int number = 0;
    QString key;
    InsertColumns({60, 160, 45, 200},
                  {QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("数据"), QStringLiteral("数据文件位置")},
                  {LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_CENTER, LVCFMT_LEFT}, GetSettingsKey(number, key));
}

void CCkDataList::OnRecordsLoaded(int, CKxTabArray& records, int)
{
    // The marks are rebuilt on every load; without a month or without records none are left.
    m_marked.clear();
    if (m_strMonth.isEmpty() || records.GetSize() == 0)
        return;
    QStringList codes;
    for (const CKxTab& r : records)
        codes.append(r.CodeValue());
    CLedgerBookContext ctx(GetDatabase(), m_nLineBook);
    QList<int> counts;
    // One call counts for all codes, and counts[i] belongs to codes[i]. At the top level, where
    // the parent is empty, group 9 is used.
    ctx.CountExternalAuxCodes(codes, CurrentParent().isEmpty() ? QStringLiteral("9") : CurrentParent(), m_strMonth,
                              GetCurrentUnitCode(), counts);
    // Bounded by both lists, so a short result leaves the remaining units unmarked.
    for (int i = 0; i < codes.size() && i < counts.size(); ++i) {
        if (counts[i] > 0)
            m_marked.insert(codes[i]);
    }
}

QString CCkDataList::ValueText(const CCwPrj& record, int id) const
{
    // A unit without data gets a full-width blank in place of the tick.
    if (id == kMarkColumn)
        return m_marked.contains(record.CodeValue()) ? QStringLiteral("√") : QStringLiteral("　");
    if (id == CCwPrj::kAddress)
        return record.Text(CCwPrj::kAddress);
    return CCwPrjList::ValueText(record, id);
}

// ----- dialog -------------------------------------------------------------------------------

CCkDataDlg::CCkDataDlg(CKxDatabase* db, int book, QWidget* parent)
    : CCwPrjDlg(db, 0, -1, 0, -1, QString(), nullptr, 781, false, parent), m_nBook(book == 2 ? 2 : 1)
{
    // Has to be set before CreateChartViews at the end, so that the views are made with this list
    // class and DataList can find it.
    m_tabs.m_listClass = [] { return new CCkDataList; };
    BuildTemplate760();
    setWindowTitle(QStringLiteral("外部单位辅助账数据"));
    // Gives each button its control id, by which the connections below and the rights check in
    // OnInitDialog find it again.
    auto button = [this](int id, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        KxSetControlId(b, id);
        b->setAutoDefault(false);
        return b;
    };
    auto* rows = new QHBoxLayout;

    auto* reported = new QGroupBox(QStringLiteral("外部单位报入本账的辅助账数据"), this);
    auto* reportedRows = new QGridLayout(reported);
    auto* yearLabel = new QLabel(QStringLiteral("&Y.年度："), reported);
    auto* year = new QComboBox(this);
    KxSetControlId(year, IDC_YEAR);
    yearLabel->setBuddy(year);
    auto* monthLabel = new QLabel(QStringLiteral("&M.月份："), reported);
    auto* month = new QComboBox(this);
    KxSetControlId(month, IDC_MONTH);
    monthLabel->setBuddy(month);
    reportedRows->addWidget(yearLabel, 0, 0);
    reportedRows->addWidget(year, 0, 1);
    reportedRows->addWidget(monthLabel, 1, 0);
    reportedRows->addWidget(month, 1, 1);
    reportedRows->addWidget(button(IDC_DELETE_MONTH, "删除本月"), 0, 2);
    reportedRows->addWidget(button(IDC_DELETE_YEAR, "删除本年"), 1, 2);
    reportedRows->addWidget(button(IDC_DELETE_ALL, "删除全部"), 2, 2);
    rows->addWidget(reported);

    auto* imports = new QGroupBox(QStringLiteral("导入外部单位辅助账数据"), this);
    auto* importRows = new QVBoxLayout(imports);
    importRows->addWidget(button(IDC_FROM_ADDRESSES, "从设定地址"));
    importRows->addWidget(button(IDC_FROM_FOLDER, "指定地址成批导入"));
    importRows->addWidget(button(IDC_FROM_FILE, "指定文件"));
    rows->addWidget(imports);

    auto* right = new QVBoxLayout;
    right->addWidget(button(IDC_EXPORT, "&O.导出辅助账报表数据"));
    auto* files = new QGroupBox(QStringLiteral("按设定地址操作账套"), this);
    auto* fileRows = new QHBoxLayout(files);
    fileRows->addWidget(button(IDC_BACKUP, "&E.备份"));
    fileRows->addWidget(button(IDC_RESTORE, "&I.恢复"));
    right->addWidget(files);
    rows->addLayout(right);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addLayout(rows, 4, 0, 1, 2);

    // activated reports only a choice made by the user, so filling the boxes in OnInitDialog does
    // not start a reload.
    connect(year, qOverload<int>(&QComboBox::activated), this, [this] { OnMonthChanged(); });
    connect(month, qOverload<int>(&QComboBox::activated), this, [this] { OnMonthChanged(); });
    // The delete scopes are 0 for the month, 1 for the year and 2 for everything; backup and
    // restore share one handler and differ by its flag.
    const std::pair<int, std::function<void()>> commands[] = {
        {IDC_DELETE_MONTH, [this] { OnDeleteReported(0); }},
        {IDC_DELETE_YEAR, [this] { OnDeleteReported(1); }},
        {IDC_DELETE_ALL, [this] { OnDeleteReported(2); }},
        {IDC_FROM_ADDRESSES, [this] { OnImportFromAddresses(); }},
        {IDC_FROM_FOLDER, [this] { OnImportFromFolder(); }},
        {IDC_FROM_FILE, [this] { OnImportFile(); }},
        {IDC_EXPORT, [this] { OnExportReport(); }},
        {IDC_BACKUP, [this] { OnBackupUnits(false); }},
        {IDC_RESTORE, [this] { OnBackupUnits(true); }},
    };
    for (const auto& [id, run] : commands)
        connect(Item<QPushButton>(id), &QPushButton::clicked, this, run);
    const QString nine = QStringLiteral("9");
    CreateChartViews(QString(), &nine);
}

CCkDataList* CCkDataDlg::DataList() const
{
    // Gives null when the current list is of another class, which is why the callers test the
    // result.
    return qobject_cast<CCkDataList*>(ChartList());
}

bool CCkDataDlg::OnInitDialog()
{
    if (!CCwPrjDlg::OnInitDialog())
        return false;
    const QString remembered = Remembered("Month");
    const int bookYear = GetAppEnvironment().m_nPY;
    // The remembered text is split by position: 202405 gives year 2024 and month 05.
    FillYearCombo(Item<QComboBox>(IDC_YEAR), remembered.left(4), bookYear, 2, false);
    FillMonthCombo(Item<QComboBox>(IDC_MONTH), remembered.mid(4, 2), 0, false);
    // Read back from the boxes instead of the remembered text, so the month in use is the one the
    // user sees.
    m_strMonth = GetComboSelText(Item<QComboBox>(IDC_YEAR)).left(4) + GetComboSelText(Item<QComboBox>(IDC_MONTH)).left(2);
    // Without right 33 the period boxes and all command buttons are disabled and only the list
    // remains usable. A new control of this kind has to join the ids below to be covered.
    if (!HasModuleRight(m_nBook, QStringLiteral("33"))) {
        for (int id : {IDC_YEAR, IDC_MONTH, IDC_DELETE_MONTH, IDC_DELETE_YEAR, IDC_DELETE_ALL, IDC_FROM_ADDRESSES,
                       IDC_BACKUP, IDC_RESTORE, IDC_FROM_FOLDER, IDC_EXPORT, IDC_FROM_FILE}) {
            if (QWidget* w = GetDlgItem(id))
                w->setEnabled(false);
        }
    }
    QString module;
    // A book without a matching module leaves the name empty, and the title then shows empty
    // brackets.
    for (CKxDataType* m : KxContext().GetModules()) {
        if (m && m->m_nType == m_nBook)
            module = m->m_strName;
    }
    setWindowTitle(QStringLiteral("外部单位辅助账数据管理(%1)").arg(module));
    // The dialog opens on the list of the units below group 9, whatever page the chart
    // dialogs used last.
    if (CCkDataList* list = DataList()) {
        // Both are needed before the first reload, because OnRecordsLoaded counts by them and
        // marks nothing without a month.
        list->m_strMonth = m_strMonth;
        list->m_nLineBook = m_nBook;
    }
    if (m_tabs.m_pPages && m_tabs.m_pPages->currentIndex() != 0)
        m_tabs.m_pPages->setCurrentIndex(0);
    // Asked for again, since the page change above may have changed which list is the current one.
    if (CCkDataList* list = DataList()) {
        // Parent 9 with no code makes the reload show the units directly below that group.
        Chart()->ParentValue() = QStringLiteral("9");
        Chart()->CodeValue().clear();
        list->Reload();
        list->ShowParentAndLevel();
        list->RestoreSelection();
    }
    return true;
}

void CCkDataDlg::OnCancel()
{
    // The month is stored on closing only, not at each change.
    Remember("Month", m_strMonth);
    CCwPrjDlg::OnCancel();
}

void CCkDataDlg::OnMonthChanged()
{
    auto* yearBox = Item<QComboBox>(IDC_YEAR);
    auto* monthBox = Item<QComboBox>(IDC_MONTH);
    QString year = GetComboSelText(yearBox).left(4);
    // An empty year falls back to the environment's year, and the first entry is selected.
    if (year.isEmpty()) {
        year = QString::number(GetAppEnvironment().m_nPY);
        yearBox->setCurrentIndex(0);
    }
    QString month = GetComboSelText(monthBox).left(2);
    // The entry must begin with two digits; anything else counts as month 01.
    if (month.size() != 2 || !month[0].isDigit() || !month[1].isDigit()) {
        month = QStringLiteral("01");
        monthBox->setCurrentIndex(0);
    }
    // Choosing the same period again costs no reload.
    if (year + month == m_strMonth)
        return;
    m_strMonth = year + month;
    // The list's copy changes before the reload, so the marks are counted for the new month.
    if (CCkDataList* list = DataList())
        list->m_strMonth = m_strMonth;
    ReloadKeepingSelection();
}

QStringList CCkDataDlg::SelectedCodes()
{
    CCwPrjList* list = ChartList();
    // TakeSelection puts the selected codes into the chart's code value, replacing what stood
    // there; its text 9001;9002 gives two codes. Without a selection the result is empty, and
    // callers stop there.
    if (!list || list->GetSelectedRows().isEmpty() || list->TakeSelection() <= 0)
        return {};
    return Chart()->CodeValue().split(u';', Qt::SkipEmptyParts);
}

void CCkDataDlg::ReloadKeepingSelection()
{
    CCwPrjList* list = ChartList();
    if (!list)
        return;
    // Saves the selection in the chart, from where RestoreSelection takes it after the reload.
    // With nothing selected the chart's present code is left as it is.
    if (!list->GetSelectedRows().isEmpty())
        list->TakeSelection();
    list->Reload();
    list->RestoreSelection();
    list->setFocus();
}

QString CCkDataDlg::AskRememberedFolder(const char* value, const QString& title)
{
    QString folder = KxPrompt().AskFolder(title, Remembered(value));
    while (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        folder.chop(1);
    // A cancelled question gives an empty folder: the remembered one stays, and the callers give
    // up.
    if (!folder.isEmpty())
        Remember(value, folder);
    return folder;
}

void CCkDataDlg::OnDeleteReported(int scope)
{
    if (!CheckCurrentUnitIsLeaf(ChartList()))
        return;
    const QStringList codes = SelectedCodes();
    if (codes.isEmpty())
        return;
    // The length of the period carries the scope: 202405 is a month, 2024 a year and an empty text
    // everything. The wording of the question is chosen by the same rule.
    const QString period = scope == 0 ? m_strMonth : scope == 1 ? m_strMonth.left(4) : QString();
    const QString text = period.isEmpty()        ? QStringLiteral("全部")
                         : period.size() == 4 ? period + QStringLiteral("年")
                                              : FormatDateText(period);
    if (KxMessageBox(QStringLiteral("真的要删除被选择单位%1的报入数据吗？").arg(text), MB_YESNOCANCEL | MB_ICONQUESTION)
        != IDYES)
        return;
    CUnitReportData data(m_pDatabase, m_nBook);
    QString message;
    const bool ok = data.DeleteReportedRows(period, codes, &message);
    // Reloaded after a failure too, so the marks show what is stored now.
    ReloadKeepingSelection();
    KxMessageBox(ok ? QStringLiteral("数据删除完毕！") : message, ok ? MB_OK | MB_ICONINFORMATION : MB_OK | MB_ICONHAND);
    ChartList()->setFocus();
}

namespace {

// The messages of the units' checks, then the end report.
void ShowImportOutcome(const QStringList& done, const QStringList& failed, const QString& messages)
{
    if (!messages.trimmed().isEmpty())
        KxMessageBox(messages.trimmed(), MB_OK | MB_ICONHAND);
    // When no unit was done or failed and messages were already shown, an end report would be
    // empty. With two units done and one message, both boxes appear.
    if (done.isEmpty() && failed.isEmpty() && !messages.trimmed().isEmpty())
        return;
    KxMessageBox(CUnitReportData::FormatImportReport(done, failed), MB_OK | MB_ICONINFORMATION);
}

} // namespace

void CCkDataDlg::OnImportFromAddresses()
{
    const QStringList codes = SelectedCodes();
    if (codes.isEmpty() || !CheckCurrentUnitIsLeaf(ChartList()))
        return;
    CUnitReportData data(m_pDatabase, m_nBook);
    QStringList done, failed;
    QString messages;
    data.ImportFromAddresses(codes, m_strMonth, &done, &failed, &messages);
    // Comes before the messages, so the list behind them already shows the new marks.
    ReloadKeepingSelection();
    ShowImportOutcome(done, failed, messages);
}

void CCkDataDlg::OnImportFromFolder()
{
    if (!CheckCurrentUnitIsLeaf(ChartList()))
        return;
    const QString folder = AskRememberedFolder("ImportDir", QStringLiteral("选择报表存放位置"));
    if (folder.isEmpty())
        return;
    CUnitReportData data(m_pDatabase, m_nBook);
    bool read = true;
    const QList<CUnitReportFile> found = data.FindReportFiles(folder, &read);
    // Units that cannot be read are reported separately from a folder without usable files; both
    // would otherwise look like an empty result.
    if (!read) {
        KxMessageBox(data.UnreadableUnitsText(), MB_OK | MB_ICONHAND);
        return;
    }
    if (found.isEmpty()) {
        KxMessageBox(QStringLiteral("没有找到可用的报表！"), MB_OK | MB_ICONHAND);
        return;
    }
    QString question = QStringLiteral("为下列单位找到可用的报表文件：\n");
    // The first character of the code, the group digit, is dropped for display: 9012 is shown as
    // 012.
    for (const CUnitReportFile& u : found)
        question += u.code.mid(1) + u'\t' + u.name + u'\t' + u.title + u'\n';
    question += QStringLiteral("现在要立即导入报表吗？");
    if (KxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    QStringList done, failed;
    QString messages;
    // Takes the list the user has just confirmed. The month chosen in the dialog is not passed,
    // unlike in the two other imports.
    data.ImportFiles(found, &done, &failed, &messages);
    ReloadKeepingSelection();
    ShowImportOutcome(done, failed, messages);
}

void CCkDataDlg::OnImportFile()
{
    if (!CheckCurrentUnitIsLeaf(ChartList()))
        return;
    CCwPrjList* list = ChartList();
    // Starts as 1, so the unit is refused unless TakeSelection reports that it has no sub-units.
    int hasSubs = 1;
    // The order matters: TakeSelection runs only once exactly one row is known to be selected, and
    // the code read below is then a single one.
    if (!list || list->GetSelectedRows().size() != 1 || list->TakeSelection(&hasSubs) != 1 || hasSubs) {
        KxMessageBox(QStringLiteral("应在列表框中选择一个末级数据接收单位！"), MB_OK | MB_ICONHAND);
        return;
    }
    const QString code = Chart()->CodeValue();
    const QString path =
        KxPrompt().AskOpenFile(QString(), Remembered("ImportFile"), QStringLiteral("辅助账报表文件(*.ckrpt *.vuz)"));
    if (path.isEmpty())
        return;
    // Stored before the import, so a file that fails is offered again next time.
    Remember("ImportFile", path);
    CUnitReportData data(m_pDatabase, m_nBook);
    QString message;
    const bool ok = data.ImportFile(code, path, m_strMonth, &message);
    ReloadKeepingSelection();
    KxMessageBox(ok ? QStringLiteral("数据导入完毕！") : message, ok ? MB_OK | MB_ICONINFORMATION : MB_OK | MB_ICONHAND);
}

void CCkDataDlg::OnExportReport()
{
    // No unit selection is needed here: the report is written for the book and the month.
    const QString folder = AskRememberedFolder("ExportDir", QStringLiteral("选择报表存放位置"));
    if (folder.isEmpty())
        return;
    CUnitReportData data(m_pDatabase, m_nBook);
    const QString path = data.GetReportFilePath(folder, m_strMonth);
    // Becomes true only if the file exists and the user agrees to replace it; WriteReportFile is
    // told which case holds.
    bool replace = false;
    if (QFileInfo(path).isFile()) {
        if (KxMessageBox(QStringLiteral("报表文件：%1\n已存在，要替换它吗？").arg(path), MB_YESNOCANCEL | MB_ICONQUESTION)
            != IDYES)
            return;
        replace = true;
    }
    QString message;
    if (!data.WriteReportFile(path, m_strMonth, replace, &message)) {
        KxMessageBox(message, MB_OK | MB_ICONHAND);
        return;
    }
    KxMessageBox(FormatDateText(m_strMonth) + QStringLiteral("报表文件：\n") + path
                     + QStringLiteral("\n已成功生成！请用电子邮件、或其它存储介质向外报出此文件！"),
                 MB_OK | MB_ICONINFORMATION);
    ChartList()->setFocus();
}

void CCkDataDlg::OnBackupUnits(bool restore)
{
    const QStringList codes = SelectedCodes();
    // The codes are taken before the folder is asked for, so an empty selection ends the command
    // without a question.
    if (codes.isEmpty() || !CheckCurrentUnitIsLeaf(ChartList()))
        return;
    const QString folder = AskRememberedFolder("BakDataDir", QStringLiteral("选择备份件存放位置"));
    if (folder.isEmpty())
        return;
    CUnitReportData data(m_pDatabase, m_nBook);
    QStringList done, failed;
    QString message;
    bool ok = true;
    // Only restoring asks for confirmation, with the units' names loaded for the question; a
    // backup starts as soon as the folder is known.
    if (restore) {
        bool read = true;
        const QList<CUnitReportFile> units = data.LoadUnits(codes, &read);
        if (!read) {
            KxMessageBox(data.UnreadableUnitsText(), MB_OK | MB_ICONHAND);
            return;
        }
        QString names;
        for (const CUnitReportFile& u : units)
            names += QStringLiteral("    ") + u.name + u'\n';
        if (KxMessageBox(QStringLiteral("要用最新的备份件恢复下列单位的数据文件吗？\n") + names,
                         MB_YESNOCANCEL | MB_ICONQUESTION)
            != IDYES)
            return;
        int mode = 0, period = 0;
        QString saveFolder;
        // Only the save folder is used afterwards; mode and period are read because the call
        // delivers all three.
        GetAppEnvironment().LoadBackupSettings(&mode, &period, &saveFolder);
        ok = data.RestoreUnits(codes, folder, saveFolder, &done, &failed, &message);
    } else {
        ok = data.BackupUnits(codes, folder, &done, &failed, &message);
    }
    // Success still goes through the report of done and failed units, while message is shown only
    // when the whole operation failed.
    KxMessageBox(ok ? CUnitReportData::FormatResultReport(done, failed) : message,
                 ok ? MB_OK | MB_ICONINFORMATION : MB_OK | MB_ICONHAND);
    ChartList()->setFocus();
}
