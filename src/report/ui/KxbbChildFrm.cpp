/*
 * Shows a report document in a frame of up to four panes and connects the report engine to its
 * dialogs. Bar buttons, shortcuts and program commands meet in RunCommand, which hands the command
 * to the active view and then refreshes the bar from that view and the sheet. The four views are
 * built once and share the document; splitting only shows or hides them. On an accepted close the
 * frame takes over the document and deletes it after the views, while a frame deleted directly
 * leaves the document to its caller. InitReportWindows installs the dialogs and the closer that
 * deletes frames this way.
 */
#include "KxbbChildFrm.h"

#include "AccountingApp.h"
#include "AskExportFile.h"
#include "BbDataType.h"
#include "KxContext.h"
#include "KxUnitChoiceDlg.h"
#include "KxUnitServices.h"
#include "KxbbDoc.h"
#include "ReportPasswordDlg.h"
#include "ReportPrompts.h"
#include "ReportSaveDlg.h"
#include "SystemModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "KxLayout.h"
#include "KxbbView.h"

#include "KxNumber.h"

namespace {

// The report engine's questions, answered by the report dialogs.
class CReportDialogPrompts : public IKxReportPrompts
{
public:
    bool RunSaveDialog(int mode, int no, const QString& subNo, CReportCatalogueEntry& master,
                       CReportCatalogueEntry& sub) override
    {
        CReportSaveDlg dlg(mode, no, subNo, QApplication::activeWindow());
        if (dlg.DoModal() != IDOK)
            return false;
        // The caller's entries are written only after OK, so a cancelled dialog leaves them
        // unchanged.
        master = dlg.m_master;
        sub = dlg.m_sub;
        return true;
    }
    bool AskPassword(const QString& name, const QString& stored, const QString& prompt) override
    {
        // The dialog gets the stored password and does the checking itself; an OK result is taken
        // here as a correct entry.
        CReportPasswordDlg dlg(prompt.isEmpty() ? QString::fromUtf8("“%1”有密码保护").arg(name) : prompt, stored,
                               QApplication::activeWindow());
        return dlg.DoModal() == IDOK;
    }
    QString AskSaveReportFile(const QString& proposed) override
    {
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString::fromUtf8("另存为"), proposed,
                                            QString::fromUtf8("岚衡泰报表文件(*.VRK)"));
    }
    bool AskOpenReportFiles(QStringList& files, bool& readOnly) override
    {
        QFileDialog dlg(QApplication::activeWindow(), QString::fromUtf8("打开报表文件"));
        dlg.setFileMode(QFileDialog::ExistingFiles);
        // The check box below is placed in the dialog's own Qt layout, which a native file dialog
        // would not show.
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setNameFilters({QString::fromUtf8("岚衡泰报表文件(*.BSJ *.VRK)"), QString::fromUtf8("岚衡泰报表子表文件(*.BSJ)"),
                            QString::fromUtf8("岚衡泰报表文件(*.VRK)")});
        dlg.setDefaultSuffix(QStringLiteral("BSJ"));
        auto* box = new QCheckBox(QString::fromUtf8("以只读方式打开"), &dlg);
        box->setObjectName(QStringLiteral("1089"));
        // Adds the box as a new last row across the full width: with rows 0 to 3 in use,
        // rowCount() is 4 and the box goes into row 4. If the layout is not a grid the box is not
        // placed, but it can still be read afterwards.
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout()))
            grid->addWidget(box, grid->rowCount(), 0, 1, -1);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        files = dlg.selectedFiles();
        readOnly = box->isChecked();
        return !files.isEmpty();
    }
    // The leading :: picks the free function; without it the name would find this member instead.
    // The list offers types 0 and 1, the two that the interface knows.
    bool AskExportFile(QString& path, int& type) override { return ::AskExportFile(path, type, {0, 1}); }
    bool ChooseUnit(QString& unit) override
    {
        // The choice makes the unit the current one; nothing to choose confirms at once.
        if (!ShowUnitChoiceDialog(1, 2, KxContext().GetOperatorCode(), QString::fromUtf8("汇总表")))
            return false;
        // The result is read back from the current unit, not from the dialog, so the value passed
        // in is replaced even when there was nothing to choose.
        unit = GetCurrentUnitCode();
        return true;
    }
    void ShowDocument(CKxbbDoc* doc) override
    {
        // No pointer to the frame is kept: it deletes itself once a close is accepted, and its
        // document goes with it.
        auto* frame = new CKxbbChildFrm(doc);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->ShowFrame();
    }
};

} // namespace

namespace {

// A null text marks a separator. The id travels in the action's data, where BarAction and
// UpdateBar find it again.
struct BarButton
{
    int id;
    const char* text;
    bool checkable;
};

// The order here is the order on the bar. Buttons marked checkable show the state of the
// selection; the others just carry out a change.
const BarButton kBarButtons[] = {
    {KxbbCmd::Bold, "字体加粗", true},         {KxbbCmd::Italic, "斜体字", true},
    {KxbbCmd::Underline, "加下划线", true},    {0, nullptr, false},
    {KxbbCmd::AlignLeft, "居左", true},        {KxbbCmd::AlignCentre, "居中", true},
    {KxbbCmd::AlignRight, "居右", true},       {KxbbCmd::AlignDistributed, "分散居中", true},
    {0, nullptr, false},                       {KxbbCmd::SpanLeft, "跨栏居左", true},
    {KxbbCmd::SpanCentre, "跨栏居中", true},   {KxbbCmd::SpanRight, "跨栏居右", true},
    {KxbbCmd::SpanDistributed, "跨栏分散居中", true}, {0, nullptr, false},
    {KxbbCmd::RowsTop, "跨行靠上", true},      {KxbbCmd::VCentre, "垂直居中", true},
    {KxbbCmd::RowsBottom, "跨行靠下", true},   {KxbbCmd::RowsCentre, "跨行居中", true},
    {0, nullptr, false},                       {KxbbCmd::FrameThickGridThin, "框粗网细", false},
    {KxbbCmd::FrameThickNoGrid, "框粗网无", false}, {KxbbCmd::AllThin, "框网皆细", false},
};

// Commands reached by keys and menus but not shown on the bar.
const BarButton kMenuCommands[] = {
    {KxbbCmd::Undo, "撤消(&U)", false},        {KxbbCmd::Redo, "恢复撤消(&R)", false},
    {KxbbCmd::Copy, "复制(&C)", false},        {KxbbCmd::Cut, "剪切(&T)", false},
    {KxbbCmd::Paste, "粘贴(&P)", false},       {KxbbCmd::ModeMaster, "母表正文编辑状态", true},
    {KxbbCmd::ModeSub, "子表正文编辑状态", true}, {KxbbCmd::ModeFetch, "取数公式编辑状态", true},
    {KxbbCmd::ModeAudit, "审核公式编辑状态", true}, {KxbbCmd::Lines, "表线、背景色 ...", false},
    {KxbbCmd::AlignDialog, "单元格版面 ...", false}, {KxbbCmd::RowColSize, "设置行高、栏宽 ...", false},
    {KxbbCmd::InsertRowsCols, "增加行、栏 ...", false}, {KxbbCmd::DeleteRowsCols, "删除行、栏 ...", false},
    {KxbbCmd::NumberFormat, "单元格数值格式...", false}, {KxbbCmd::FontDialog, "字体 ...", false},
    {KxbbCmd::FrameThick, "框粗", false},      {KxbbCmd::FrameThin, "框细", false},
    {KxbbCmd::GridThick, "网粗", false},       {KxbbCmd::GridThin, "网细", false},
    {KxbbCmd::NoGrid, "去掉网格线", false},    {KxbbCmd::NoFrame, "去掉边框线", false},
    {KxbbCmd::Variables, "变量表...", false},  {KxbbCmd::EditFormula, "编辑公式 ...", false},
    {KxbbCmd::FunctionWizard, "函数向导 ...", false}, {KxbbCmd::Calculator, "计算器(D)...", false},
    {KxbbCmd::InterestCalculator, "计息器...", false}, {KxbbCmd::PrintByRow, "逐行打印状态(&H)", true},
    {KxbbCmd::PrintByCol, "逐栏打印状态(&L)", true},
    // --- report calculation and printing ---
    {KxbbCmd::Calculate, "报表计算", false},    {43320, "报表审核", false},
    {43323, "报表汇总(&H)...\tF8", false},     {57605, "页面设置...", false},
    {57607, "打印(&P)...", false},             {57609, "打印预览(&V)", false},
    // --- end report calculation and printing ---
};

// Asked for the commands in kMenuCommands; an id without a case gets an empty sequence and so no
// key. A new shortcut needs an entry in both places.
QKeySequence ShortcutOf(int id)
{
    switch (id) {
    case KxbbCmd::Undo: return QKeySequence(Qt::CTRL | Qt::Key_Z);
    case KxbbCmd::Redo: return QKeySequence(Qt::CTRL | Qt::Key_Y);
    case KxbbCmd::Copy: return QKeySequence(Qt::CTRL | Qt::Key_C);
    case KxbbCmd::Cut: return QKeySequence(Qt::CTRL | Qt::Key_X);
    case KxbbCmd::Paste: return QKeySequence(Qt::CTRL | Qt::Key_V);
    case KxbbCmd::ModeMaster: return QKeySequence(Qt::Key_F2);
    case KxbbCmd::ModeSub: return QKeySequence(Qt::Key_F3);
    case KxbbCmd::ModeFetch: return QKeySequence(Qt::Key_F4);
    // --- report calculation and printing ---
    case KxbbCmd::Calculate: return QKeySequence(Qt::Key_F5);
    case 43320: return QKeySequence(Qt::Key_F7);
    case 43323: return QKeySequence(Qt::Key_F8);
    // --- end report calculation and printing ---
    default: return QKeySequence();
    }
}

} // namespace

// The bar is built first because it is added to the frame at once. The views exist before
// SplitPanes, which touches all four, and the active view is set before Refresh and any command
// can need it.
CKxbbChildFrm::CKxbbChildFrm(CKxbbDoc* doc, QWidget* parent) : CKxChildFrm(parent), m_pDoc(doc)
{
    BuildReportBar();
    addToolBar(Qt::TopToolBarArea, m_pBar);
    m_pRows = new QSplitter(Qt::Vertical, this);
    for (int r = 0; r < 2; ++r) {
        m_pCols[r] = new QSplitter(Qt::Horizontal, m_pRows);
        for (int c = 0; c < 2; ++c) {
            m_pViews[r][c] = new CKxbbView(doc, this, r, c, m_pCols[r]);
            // A minimum of one pixel lets the splitters shrink a pane almost to nothing, whatever
            // size the view would ask for.
            m_pViews[r][c]->setMinimumSize(1, 1);
            m_pCols[r]->addWidget(m_pViews[r][c]);
        }
        m_pRows->addWidget(m_pCols[r]);
    }
    setCentralWidget(m_pRows);
    auto* status = new QStatusBar(this);
    for (int i = 0; i < 5; ++i) {
        m_pStatus[i] = new QLabel(status);
        KxSetControlId(m_pStatus[i], i);
        // Pane 0 has the stretch factor and takes the spare width; the others keep to their text
        // or minimum width.
        status->addWidget(m_pStatus[i], i == 0 ? 1 : 0);
    }
    m_pStatus[2]->setMinimumWidth(100);
    m_pStatus[3]->setMinimumWidth(40);
    m_pStatus[3]->setText(QStringLiteral("CAP"));
    m_pStatus[4]->setText(QStringLiteral("NUM"));
    setStatusBar(status);
    SplitPanes(1, 1);
    m_pActive = m_pViews[0][0];
    resize(1040, 560);
    Refresh();
}

CKxbbChildFrm::~CKxbbChildFrm()
{
    // Cleared first, so that UpdateBar or RunCommand return early if they are reached while the
    // views are being destroyed.
    m_pActive = nullptr;
    // Deleting the outer splitter takes the columns and views with it. Left to the base class,
    // this would happen after the document below is gone, with views still pointing at it.
    delete m_pRows;
    m_pRows = nullptr;
    if (m_bDeleteDoc)
        delete m_pDoc;
}

void CKxbbChildFrm::BuildReportBar()
{
    m_pBar = new QToolBar(this);
    m_pBar->setObjectName(QStringLiteral("43306"));
    m_pBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont barFont;
    barFont.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                         QStringLiteral("WenQuanYi Zen Hei")});
    barFont.setPixelSize(12);
    m_pFontBox = new QComboBox(m_pBar);
    KxSetControlId(m_pFontBox, 1070);
    m_pFontBox->setToolTip(QString::fromUtf8("设置字体"));
    m_pFontBox->setFixedWidth(110);
    m_pFontBox->setFont(barFont);
    QStringList faces = QFontDatabase::families();
    // The default face is added even when it is not installed, because this box is not editable
    // and setCurrentText can select only a text that is in the list.
    if (!faces.contains(QStringLiteral("宋体")))
        faces << QStringLiteral("宋体");
    faces.sort();
    faces.removeDuplicates();
    m_pFontBox->addItems(faces);
    m_pFontBox->setCurrentText(QStringLiteral("宋体"));
    m_pBar->addWidget(m_pFontBox);
    m_pSizeBox = new QComboBox(m_pBar);
    KxSetControlId(m_pSizeBox, 1071);
    m_pSizeBox->setToolTip(QString::fromUtf8("设置字体大小"));
    // Being editable lets the box show a size missing from the list, such as 13, when UpdateBar
    // sets it from the selection.
    m_pSizeBox->setEditable(true);
    m_pSizeBox->setFixedWidth(47);
    m_pSizeBox->setFont(barFont);
    for (const char* size : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
        m_pSizeBox->addItem(QString::fromLatin1(size));
    m_pSizeBox->setCurrentText(QStringLiteral("12"));
    m_pBar->addWidget(m_pSizeBox);
    m_pBar->addSeparator();
    for (const BarButton& b : kBarButtons) {
        if (!b.text) {
            m_pBar->addSeparator();
            continue;
        }
        QAction* a = m_pBar->addAction(QString::fromUtf8(b.text));
        a->setData(b.id);
        a->setCheckable(b.checkable);
        a->setToolTip(QString::fromUtf8(b.text));
        // The triggered signal comes from a click or shortcut and not from setChecked, so
        // UpdateBar can set check marks without running commands again.
        connect(a, &QAction::triggered, this, [this, id = b.id] { RunCommand(id); });
        m_actions << a;
    }
    m_pBar->addSeparator();
    m_pZoomBox = new QComboBox(m_pBar);
    KxSetControlId(m_pZoomBox, 1072);
    m_pZoomBox->setToolTip(QString::fromUtf8("显示百分比"));
    m_pZoomBox->setFixedWidth(55);
    m_pZoomBox->setFont(barFont);
    // Entry i stands for 25 * i + 25 percent, so index 3 is 100%. OnComboPicked and UpdateBar both
    // compute with this rule, and a change to the list must change them too.
    m_pZoomBox->addItems({QStringLiteral(" 25%"), QStringLiteral(" 50%"), QStringLiteral(" 75%"), QStringLiteral("100%"),
                          QStringLiteral("125%"), QStringLiteral("150%"), QStringLiteral("175%"), QStringLiteral("200%")});
    m_pZoomBox->setCurrentIndex(3);
    m_pBar->addWidget(m_pZoomBox);
    // The activated signal is sent for a user's choice and not for setCurrentIndex or
    // setCurrentText, which keeps UpdateBar from applying fonts or zoom by itself.
    connect(m_pFontBox, &QComboBox::activated, this, [this](int i) { OnComboPicked(1070, i); });
    connect(m_pSizeBox, &QComboBox::activated, this, [this](int i) { OnComboPicked(1071, i); });
    connect(m_pZoomBox, &QComboBox::activated, this, [this](int i) { OnComboPicked(1072, i); });
    for (const BarButton& b : kMenuCommands) {
        auto* a = new QAction(QString::fromUtf8(b.text), this);
        a->setData(b.id);
        a->setCheckable(b.checkable);
        a->setShortcut(ShortcutOf(b.id));
        // Keys work while the focus is in this frame or a child of it, so several open reports can
        // use the same shortcuts without clashing. Adding the action to the frame is what makes
        // its key active.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, [this, id = b.id] { RunCommand(id); });
        addAction(a);
        m_actions << a;
    }
}

void CKxbbChildFrm::OnComboPicked(int box, int index)
{
    CKxbbView* view = m_pActive;
    if (!view)
        return;
    // The focus goes back from the box to the sheet, so typing continues in the cells. The view is
    // held in a local variable, so a change of the active view on the way does not redirect the
    // choice.
    view->setFocus();
    if (box == 1072)
        view->SetZoom(index * 25 + 25);
    else if (box == 1070)
        view->SetFontFace(m_pFontBox->itemText(index));
    else
        view->SetFontSize(m_pSizeBox->itemText(index).toInt());
    UpdateBar();
}

// Searches bar buttons and key-only commands alike; separators are not in the list, and an unknown
// command gives null.
QAction* CKxbbChildFrm::BarAction(int command) const
{
    for (QAction* a : m_actions)
        if (a->data().toInt() == command)
            return a;
    return nullptr;
}

bool CKxbbChildFrm::RunCommand(int command)
{
    if (!m_pActive)
        return false;
    const bool done = m_pActive->OnCommand(command);
    // Runs whether or not the command did anything: a click has already flipped a checkable
    // button, and this sets it back to the view's real state.
    UpdateBar();
    return done;
}

// Lists the shown panes row by row, left to right, whereas ViewAt also returns hidden ones.
QList<CKxbbView*> CKxbbChildFrm::Views() const
{
    QList<CKxbbView*> views;
    for (int r = 0; r < m_nPaneRows; ++r)
        for (int c = 0; c < m_nPaneCols; ++c)
            views << m_pViews[r][c];
    return views;
}

CKxbbView* CKxbbChildFrm::ViewAt(int row, int col) const
{
    return row >= 0 && row < 2 && col >= 0 && col < 2 ? m_pViews[row][col] : nullptr;
}

void CKxbbChildFrm::SetActiveView(CKxbbView* view)
{
    m_pActive = view;
    UpdateBar();
}

void CKxbbChildFrm::SplitPanes(int rows, int cols)
{
    // Out-of-range requests are clamped, so 0 becomes 1 and 5 becomes 2.
    m_nPaneRows = qBound(1, rows, 2);
    m_nPaneCols = qBound(1, cols, 2);
    for (int r = 0; r < 2; ++r) {
        m_pCols[r]->setVisible(r < m_nPaneRows);
        for (int c = 0; c < 2; ++c)
            m_pViews[r][c]->setVisible(r < m_nPaneRows && c < m_nPaneCols);
    }
    // A new pane starts where the one beside it is.
    for (int r = 0; r < m_nPaneRows; ++r)
        for (int c = 0; c < m_nPaneCols; ++c) {
            // The column position comes from the top pane of the same column and the row position
            // from the left pane of the same row. Pane [1][1] thus takes its first column from
            // [0][1] and its first row from [1][0].
            m_pViews[r][c]->nFirstCol = m_pViews[0][c]->nFirstCol;
            m_pViews[r][c]->nFirstRow = m_pViews[r][0]->nFirstRow;
        }
    // A hidden pane cannot stay active, or commands would change a view that nobody sees. Before
    // the frame is shown no pane counts as visible, so the choice falls to the top left one as
    // well.
    if (m_pActive && !m_pActive->isVisible())
        m_pActive = m_pViews[0][0];
}

void CKxbbChildFrm::UpdateBar()
{
    CKxbbView* view = m_pActive;
    if (!view)
        return;
    for (QAction* a : m_actions) {
        const int id = a->data().toInt();
        a->setEnabled(view->IsCommandEnabled(id));
        if (a->isCheckable())
            a->setChecked(view->IsCommandChecked(id));
    }
    const CKxbbData& s = m_pDoc->sheet;
    // Reverses the list rule: 150 gives (150 - 25) / 25 = 5. A zoom between two entries shows the
    // lower one, 160 also giving 5, and larger values stay at the last index, 7.
    m_pZoomBox->setCurrentIndex(qBound(0, (s.nScrFact - 25) / 25, 7));
    // A sheet without rows or columns has no cell whose font could be asked for, so both boxes
    // keep what they show.
    if (s.nRowNum > 0 && s.nColNum > 0) {
        KxTextStyle style;
        QString mixed;
        m_pDoc->GetSelectionFontState(style, mixed);
        // A marker in the mixed text blanks the matching box, since index -1 selects nothing: the
        // first marker is for the face, the second for the size. Otherwise the box shows the
        // style's value.
        if (mixed.contains(QStringLiteral("\x1bO")))
            m_pFontBox->setCurrentIndex(-1);
        else
            m_pFontBox->setCurrentText(style.font.lfFaceName);
        if (mixed.contains(QStringLiteral("\x1bP")))
            m_pSizeBox->setCurrentIndex(-1);
        else
            m_pSizeBox->setCurrentText(QString::number(style.font.lfHeight));
    }
}

void CKxbbChildFrm::SetStatusText(int pane, const QString& text)
{
    // Text for an unknown pane is dropped, and so is any text while the sheet has no rows or
    // columns.
    if (pane < 0 || pane > 4 || m_pDoc->sheet.nRowNum <= 0 || m_pDoc->sheet.nColNum <= 0)
        return;
    m_pStatus[pane]->setText(text);
}

QString CKxbbChildFrm::StatusText(int pane) const
{
    return pane >= 0 && pane < 5 ? m_pStatus[pane]->text() : QString();
}

void CKxbbChildFrm::Refresh()
{
    setWindowTitle(m_pDoc->GetTitle());
    // The update goes to the viewport because a scroll area paints its contents there. Hidden
    // panes are left out.
    for (CKxbbView* v : Views())
        v->viewport()->update();
}

bool CKxbbChildFrm::OnCommand(int id)
{
    // The sheet's commands go to the pane that had the focus last.
    if (m_pActive && m_pActive->IsCommandEnabled(id) && RunCommand(id))
        return true;
    return CKxChildFrm::OnCommand(id);
}

void CKxbbChildFrm::showEvent(QShowEvent* event)
{
    CKxChildFrm::showEvent(event);
    // Show events come again when a window is hidden and shown, so the start-up work below is tied
    // to the first one.
    if (!m_bFirstShow)
        return;
    m_bFirstShow = false;
    m_pViews[0][0]->setFocus();
    // A new report starts by asking for its size.
    if (m_pDoc->sheet.nRowNum <= 0 || m_pDoc->sheet.nColNum <= 0)
        QTimer::singleShot(0, this, [this] {
            if (m_pActive)
                m_pActive->OnCommand(KxbbCmd::InsertRowsCols);
        });
    m_pViews[0][0]->ShowCellStatus();
    UpdateBar();
}

void CKxbbChildFrm::closeEvent(QCloseEvent* event)
{
    // A false result keeps the window and its document open.
    if (!m_pDoc->SaveModified()) {
        event->ignore();
        return;
    }
    // The base class can still ignore the event, so the result is read back after it; the document
    // is taken over only if the close really stands.
    event->accept();
    CKxChildFrm::closeEvent(event);
    // The document goes with the frame, after the views that show it.
    m_bDeleteDoc = event->isAccepted();
}

void InitReportWindows()
{
    static bool done = false;
    // A second call returns here, so nothing is registered twice.
    if (done)
        return;
    done = true;
    InitReportLayer();
    // Static because SetKxReportPrompts keeps only the pointer, and the object must outlast this
    // function.
    static CReportDialogPrompts prompts;
    SetKxReportPrompts(&prompts);
    SetReportDocumentWindowCloser([](CKxbbDoc* doc) {
        // The frames are collected before any is deleted, so the widget list is not walked while
        // it changes. A guarded pointer turns null if its frame goes together with an earlier one,
        // and deleting null does nothing. Deleting directly also skips closeEvent and its question
        // about saving.
        QList<QPointer<CKxbbChildFrm>> frames;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* frame = qobject_cast<CKxbbChildFrm*>(w); frame && frame->Document() == doc)
                frames << frame;
        for (const QPointer<CKxbbChildFrm>& frame : frames)
            delete frame.data(); // the frame's own document flag is off: the caller deletes it
    });
    AddKxDataTypeMaker(QStringLiteral("BB"), [] { return std::make_unique<CBbDataType>(); });
}
