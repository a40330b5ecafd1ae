/*
 * Two modal dialogs are built and driven here, each walking a CReportCalculation over the cells of
 * a sheet, and the outcome is then written back to the document. The constructor creates the run
 * together with the controls, OnInitDialog prepares it, and the buttons evaluate the current cell,
 * move on and redraw. Values and formulas gather in the run; the command functions take them from
 * the dialog after DoModal returns IDOK and leave an undo record. Controls are found again by the
 * numeric id set at creation, so the ids in constructors and handlers must agree.
 */
#include "ReportCalcDlg.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "KxbbDoc.h"
#include "ModuleBroadcasts.h"
#include "ReportCalc.h"
#include "ReportConsolidate.h"
#include "ReportConsolidateDlg.h"
#include "ReportFigures.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The widgets are made without a parent; Qt gives them one when the grid joins the layout
// installed on the dialog.
QLabel* RdAddLabel(QGridLayout* grid, int row, const char* caption, int id)
{
    grid->addWidget(new QLabel(QString::fromUtf8(caption)), row, 0);
    auto* value = new QLabel;
    KxSetControlId(value, id);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(value, row, 1);
    return value;
}

QPushButton* RdAddButton(QHBoxLayout* row, const char* caption, int id)
{
    auto* b = new QPushButton(QString::fromUtf8(caption));
    KxSetControlId(b, id);
    row->addWidget(b);
    return b;
}

QRadioButton* RdMakePauseRadio(const char* caption, int id)
{
    auto* radio = new QRadioButton(QString::fromUtf8(caption));
    // With auto-exclusion on, Qt would not let a click clear a lone checked radio button. Turned
    // off, the button can serve as an on/off switch.
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    KxSetControlId(radio, id);
    return radio;
}

// The same 3 or 0 is passed to GetFieldArray by the formula editor's test and stored in nEditMode
// after an audit, so these places must change together.
int RdValuePart(const CKxbbDoc& doc)
{
    return doc.bSubReport ? 3 : 0;
}

// Rows count from 0 inside and from 1 on screen: row 4 gives the column's name followed by 5. The
// audit list also finds its rows by this text.
QString RdCellText(int col, int row)
{
    return GetColumnName(col) + QString::number(row + 1);
}

} // namespace

QString GetReportCalcTitle(const CKxbbDoc& doc)
{
    // A new report has no place in the catalogue yet: its name stands for it.
    if (doc.bInDataFile && doc.nNo >= 0) {
        CKxDatabase* db = KxContext().GetDatabase();
        // Without an open database the file part stays empty, but the report number is still
        // added. With the name "data", number 12 and sub-number "3" the result is data\12\3.
        const QString file = db ? db->GetDatabaseName() : QString();
        QString title = FormatString("%s\\%d", file, doc.nNo);
        if (!doc.sSubNo.isEmpty())
            title += QLatin1Char('\\') + doc.sSubNo;
        return title;
    }
    return doc.bSubReport ? doc.sheet.strCaption : doc.sheet.sNa;
}

// ----- Calculation ------------------------------------------------------------------------

CReportCalcDlg::CReportCalcDlg(CKxbbDoc* doc, QWidget* parent) : CKxDlg(734, parent), m_pDoc(doc)
{
    m_strTitle = GetReportCalcTitle(*doc);
    // Built after m_strTitle, because the run is handed that title.
    m_pRun = std::make_unique<CReportCalculation>(doc->sheet, RdValuePart(*doc), m_strTitle);
    setWindowTitle(QString::fromUtf8("报表计算：") + m_strTitle);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    RdAddLabel(grid, 0, "区域：", 1055);
    RdAddLabel(grid, 1, "单元格：", 1051);
    grid->addWidget(new QLabel(QString::fromUtf8("公式：")), 2, 0);
    auto* formula = new QLineEdit;
    KxSetControlId(formula, 1045);
    grid->addWidget(formula, 2, 1);
    RdAddLabel(grid, 3, "提示：", 1054);
    RdAddLabel(grid, 4, "结果：", 1053);
    layout->addLayout(grid);
    layout->addWidget(RdMakePauseRadio("在公式错误处暂停", 1050), 0, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    RdAddButton(buttons, "&B.开始", 1049)->setDefault(true);
    RdAddButton(buttons, "&N.下一个", 1052);
    RdAddButton(buttons, "&X.取消", IDCANCEL);
    layout->addLayout(buttons);
}

CReportCalcDlg::~CReportCalcDlg() = default;

bool CReportCalcDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    m_bPause = false;
    Item<QLabel>(1055)->setText(GetCalcAreaText(m_pRun->Areas(), m_pDoc->sheet.nRowNum, m_pDoc->sheet.nColNum));
    QString error;
    if (!m_pRun->Prepare(&error))
        Item<QLabel>(1054)->setText(error);
    Refresh();
    UpdateButtons();
    return true;
}

// Once the run has passed its last cell, the cell name and formula keep showing the last cell,
// while hint and result are still brought up to date.
void CReportCalcDlg::Refresh()
{
    CReportCalculation& run = *m_pRun;
    if (run.HasCell()) {
        Item<QLabel>(1051)->setText(RdCellText(run.Column(), run.Row()));
        Item<QLineEdit>(1045)->setText(run.CurrentFormula());
    }
    Item<QLabel>(1054)->setText(run.m_strHint);
    Item<QLabel>(1053)->setText(run.m_strResult);
}

void CReportCalcDlg::UpdateButtons()
{
    auto* main = Item<QPushButton>(1049);
    const bool remain = m_pRun->HasCell();
    // The caption follows what a press will do: start, continue with the remaining cells, or
    // confirm. Confirm matches CheckData, which returns true only when no cell is left.
    main->setText(QString::fromUtf8(m_pRun->AtStart() ? "&B.开始" : remain ? "&C.继续" : "&S.确认"));
    GetDlgItem(1052)->setEnabled(remain);
    GetDlgItem(1045)->setEnabled(remain);
}

// Evaluates from the current cell onward. A failure with the pause switch on leaves the loop
// before NextCell, so the position stays on the failing cell and the next press tries that same
// cell again. With the switch off, failures are passed over.
void CReportCalcDlg::RunToEnd()
{
    CReportFigureRun figures;
    CReportCalculation& run = *m_pRun;
    while (run.HasCell()) {
        const bool ok = run.EvaluateCell();
        Refresh();
        if (!ok && m_bPause)
            break;
        if (!run.NextCell())
            break;
    }
    Refresh();
    UpdateButtons();
    // Shown only when the walk has reached its end, so a pause halfway does not bring up a partial
    // list.
    if (!run.HasCell() && !run.m_refusedCells.isEmpty())
        KxMessageBox(run.RefusedCellsText(), MB_OK | MB_ICONEXCLAMATION);
}

// Moves first and evaluates afterwards, so the cell on display is left as it is and the following
// one is calculated. When NextCell finds no further cell, only the display changes.
void CReportCalcDlg::OnNext()
{
    CReportCalculation& run = *m_pRun;
    if (run.HasCell() && run.NextCell()) {
        CReportFigureRun figures;
        run.EvaluateCell();
    }
    Refresh();
    UpdateButtons();
}

// Makes the OK button double as start and continue. While a cell remains, the formula in the edit
// box is stored for it, the run goes on and false keeps the dialog open; this is how a formula
// corrected after a pause is retried. Even a run that reaches the end needs one more press to
// confirm.
bool CReportCalcDlg::CheckData()
{
    if (!m_pRun->HasCell())
        return true;
    m_pRun->SetCurrentFormula(Item<QLineEdit>(1045)->text());
    RunToEnd();
    return false;
}

bool CReportCalcDlg::OnCommand(int id)
{
    switch (id) {
    case 1049: OnOK(); return true;
    case 1052: OnNext(); return true;
    case 1050:
        // m_bPause is the real state and the button is set from it, which keeps the two in step.
        m_bPause = !m_bPause;
        Item<QRadioButton>(1050)->setChecked(m_bPause);
        return true;
    default: return CKxDlg::OnCommand(id);
    }
}

// ----- Audit ------------------------------------------------------------------------------

CReportAuditDlg::CReportAuditDlg(CKxbbDoc* doc, QWidget* parent) : CKxDlg(738, parent), m_pDoc(doc)
{
    const QString title = doc->bSubReport ? doc->sheet.strCaption : doc->sheet.sNa;
    m_pRun = std::make_unique<CReportCalculation>(doc->sheet, RdValuePart(*doc), title, true);
    setWindowTitle(QString::fromUtf8("报表审核：") + title);
    auto* layout = new QVBoxLayout(this);
    auto* area = new QLabel;
    KxSetControlId(area, 1059);
    layout->addWidget(area);
    auto* list = new QTreeWidget;
    KxSetControlId(list, 1058);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QString::fromUtf8("单元格"), QString::fromUtf8("说明"), QString::fromUtf8("结果"),
                           QString::fromUtf8("审核公式")});
    for (auto [column, width] : {std::pair{0, 50}, std::pair{1, 200}, std::pair{2, 70}, std::pair{3, 200}})
        list->setColumnWidth(column, width);
    layout->addWidget(list);
    layout->addWidget(RdMakePauseRadio("&E.在公式错误处暂停", 1060), 0, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    RdAddButton(buttons, "&B.开始", 1063)->setDefault(true);
    RdAddButton(buttons, "&N.下一个", 1062);
    RdAddButton(buttons, "&X.取消", IDCANCEL);
    layout->addLayout(buttons);
}

CReportAuditDlg::~CReportAuditDlg() = default;

bool CReportAuditDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    m_bPause = false;
    Item<QLabel>(1059)->setText(GetCalcAreaText(m_pRun->Areas(), m_pDoc->sheet.nRowNum, m_pDoc->sheet.nColNum));
    m_pRun->Prepare();
    UpdateButtons();
    return true;
}

void CReportAuditDlg::UpdateButtons()
{
    const bool remain = m_pRun->HasCell();
    // AtStart alone is not enough: after a pause on the very first cell the position is still the
    // start, but m_bStarted is set, so the button reads continue.
    Item<QPushButton>(1063)->setText(
        QString::fromUtf8(!remain ? "&S.确认" : m_pRun->AtStart() && !m_bStarted ? "&B.开始" : "&C.继续"));
    GetDlgItem(1062)->setEnabled(remain);
}

void CReportAuditDlg::AuditCurrent()
{
    CReportCalculation& run = *m_pRun;
    // Formula and cell name are read before the evaluation, so the row shows the formula that went
    // into it.
    const QString formula = run.CurrentFormula();
    const QString cell = RdCellText(run.Column(), run.Row());
    run.EvaluateCell();
    m_bStarted = true;
    if (!run.m_bAuditListed)
        return;
    auto* list = Item<QTreeWidget>(1058);
    QTreeWidgetItem* row = nullptr;
    // A cell audited again after a pause refreshes its existing row instead of adding a second
    // one.
    const QList<QTreeWidgetItem*> same = list->findItems(cell, Qt::MatchExactly, 0);
    if (!same.isEmpty()) {
        row = same.first();
    } else {
        row = new QTreeWidgetItem(list);
    }
    row->setText(0, cell);
    row->setText(1, run.m_strDescription);
    row->setText(2, run.m_strResult);
    row->setText(3, formula);
    list->setCurrentItem(row);
    list->scrollToItem(row);
    // Paints at once, since the loop in RunToEnd does not return to the event loop between cells.
    list->repaint();
}

void CReportAuditDlg::RunToEnd()
{
    CReportFigureRun figures;
    CReportCalculation& run = *m_pRun;
    while (run.HasCell()) {
        AuditCurrent();
        // Failure is recognised by the beginning of the result text, so this prefix must stay the
        // same as the one the run writes. A cell that was not listed never pauses the walk.
        const bool failed = run.m_bAuditListed && run.m_strResult.startsWith(QString::fromUtf8("公式错误："));
        if (failed && m_bPause)
            break;
        if (!run.NextCell())
            break;
    }
    UpdateButtons();
}

bool CReportAuditDlg::OnCommand(int id)
{
    switch (id) {
    case 1063:
        // One button both runs and confirms: it closes the dialog only when no cell remains.
        if (!m_pRun->HasCell())
            OnOK();
        else
            RunToEnd();
        return true;
    case 1062:
        if (m_pRun->HasCell() && m_pRun->NextCell()) {
            CReportFigureRun figures;
            AuditCurrent();
        }
        UpdateButtons();
        return true;
    case 1060:
        m_bPause = !m_bPause;
        Item<QRadioButton>(1060)->setChecked(m_bPause);
        return true;
    default: return CKxDlg::OnCommand(id);
    }
}

// ----- Commands ---------------------------------------------------------------------------

bool RunReportCalculation(CKxbbDoc* doc, QWidget* parent)
{
    if (!doc)
        return false;
    if (doc->bInDataFile && doc->bSubReport) {
        const QString period = CKxbbData::GetSubReportPeriod(KxContext().GetDatabase(), doc->nNo, doc->sSubNo);
        QString reply;
        // The question appears only when the period is known and the check fails. No and Cancel
        // both give up the calculation.
        if (!period.isEmpty()
            && !CheckOperationInModules(15, KxContext().GetUnitCode() + QLatin1Char('\n') + period, &reply)
            && KxMessageBox(reply + QString::fromUtf8("\n\n还要执行报表计算吗？"), MB_YESNOCANCEL | MB_ICONQUESTION)
                   != IDYES)
            return false;
    }
    CReportCalcDlg dlg(doc, parent);
    if (dlg.DoModal() != IDOK)
        return false;
    return ApplyValuesToDocument(*doc, dlg.Run().m_values, &dlg.Run().m_formulas, 102);
}

bool RunReportAudit(CKxbbDoc* doc, QWidget* parent)
{
    if (!doc)
        return false;
    CReportAuditDlg dlg(doc, parent);
    if (dlg.DoModal() != IDOK)
        return false;
    // Only the audit formulas go back; the values stay as they are.
    const CKxbbData before(doc->sheet);
    // The copy above must be taken before this call, as CompareBlockText finds the changed block
    // by comparing with it.
    doc->sheet.SetFieldArray(dlg.Run().m_formulas, 2);
    doc->nEditMode = doc->bSubReport ? 3 : 0;
    KxIntRect rect;
    const QString changed = doc->sheet.CompareBlockText(before, rect);
    // OK without a real change adds no undo record and reports false.
    if (changed.isEmpty())
        return false;
    // The changed block's old texts at its top-left cell; the current position is not taken.
    doc->AddUndoRecord(CUndoRecord::Make(103, changed, rect.left, rect.top), false);
    return true;
}

bool RunReportCalcCommand(CKxbbDoc* doc, int command, QWidget* parent)
{
    switch (command) {
    case 43319: return RunReportCalculation(doc, parent);
    case 43320: return RunReportAudit(doc, parent);
    case 43323: return RunReportConsolidation(doc, parent);
    // The null test is made here because this function takes the document by reference; the others
    // receive the pointer.
    case 43356: return doc && ConsolidateDocumentByUnits(*doc);
    default: return false;
    }
}
