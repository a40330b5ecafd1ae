/*
 * Lets the operator lay out overprinting on ready-made forms: the fields of each form with their
 * position and font, and the form's paper, offsets and direction. The set-up dialog asks the print
 * job for its forms, hands the chosen form number to the field list, and shows the page set-up
 * stored for it. The list reads its rows through the job, and opens the field dialog to add or
 * change one field; that dialog checks and stores the field itself before it closes with OK. After
 * a change the list reloads and signals, which makes the set-up dialog read the page again.
 * Dialogs and list share one job and one database pointer, and both the job and the form number
 * must be set before rows can load.
 */
#include "OverlayPrintSetDlg.h"

#include "KxCommandEvent.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxMenus.h"
#include "KxPlatform.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxTransaction.h"
#include "ListPrintJob.h"
#include "PositionedPrintJob.h"
#include "PrintSettings.h"
#include "SysCsParam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The literals are UTF-8 in the source, so they are decoded as such whatever the system code page
// is.
QString OpText(const char* text)
{
    return QString::fromUtf8(text);
}

// The order is the stored Align value: 0 left, 1 centred, 2 right. The list indexes it directly,
// and the field dialog fills its alignment box in the same order, so box index and stored value
// agree.
const char* const kAlignNames[3] = {"靠左", "居中", "靠右"};

QString Tick(int flag)
{
    return flag ? OpText("√") : QString();
}

// The texts of dialog 721's edits: 序号 字域名 内容 水平 垂直 字高 字宽 间距 字粗 打印宽度.
const int kFieldIds[10] = {1005, 1006, 1099, 1009, 1010, 1007, 1016, 1018, 1008, 1014};

// Places a label at `column` and its edit at `column + 1`, so two pairs share a grid row at
// columns 0 and 2. The label's id is the edit's id plus 20000 (1010 gives 21010); the field dialog
// uses that to hide an edit together with its label.
CKxEdit* AddEdit(QWidget* parent, QGridLayout* grid, int row, int column, int id, const char* label)
{
    auto* l = new QLabel(OpText(label), parent);
    auto* e = new CKxEdit(parent);
    KxSetControlId(e, id);
    KxSetControlId(l, id + 20000);
    l->setBuddy(e);
    grid->addWidget(l, row, column);
    grid->addWidget(e, row, column + 1);
    return e;
}

} // namespace

// ----- The field list ----------------------------------------------------------------------

CPrintFieldList::CPrintFieldList(QWidget* parent) : CKxListCtrl(parent)
{
    // Modify and delete act on one selected row, and cell editing is off because changes have to
    // pass the checks of the field dialog.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
}

// Titles and widths pair up by position, 14 of each, and LoadRows appends its cells in the same
// order. Column 0 must stay the field number: selecting, modifying and deleting read it back from
// there.
void CPrintFieldList::SetupColumns()
{
    SetColumns({OpText("序号"), OpText("名称"), OpText("内容"), OpText("打印坐标"), OpText("字高"), OpText("字宽"),
                OpText("间距"), OpText("字粗"), OpText("斜体"), OpText("下划线"), OpText("字样"), OpText("对齐"),
                OpText("打印宽度"), OpText("暂不打印")},
               {60, 120, 120, 120, 50, 50, 50, 50, 50, 50, 120, 50, 80, 80});
}

// Clears the list first, so without a job or with a negative form number it ends up empty instead
// of keeping the rows of the form shown before.
void CPrintFieldList::LoadRows()
{
    DeleteAllRows();
    if (!m_pJob || m_nForm < 0)
        return;
    QList<CPrintField> fields;
    m_pJob->LoadFields(m_nForm, fields, GetDatabase());
    for (const CPrintField& f : fields) {
        QStringList row{QString::number(f.Number), f.Name, f.Text};
        // A field of kind 1 has only a value, so its row ends after number, name and content. Kind
        // 2 has no vertical position of its own and kind 3 no horizontal one; a kind 2 field with
        // X 300 shows "(300,?)".
        if (f.Kind != 1) {
            const QString x = f.Kind == 3 ? QStringLiteral("?") : QString::number(f.X);
            const QString y = f.Kind == 2 ? QStringLiteral("?") : QString::number(f.Y);
            // An alignment outside the range is clamped before it indexes the three names: -1
            // shows as left, 5 as right.
            row << QStringLiteral("(%1,%2)").arg(x, y) << QString::number(f.Height) << QString::number(f.Width)
                << QString::number(f.Spacing) << QString::number(f.Weight) << Tick(f.Italic) << Tick(f.Underline)
                << f.Face << OpText(kAlignNames[qBound(0, f.Align, 2)]) << QString::number(f.PrintWidth)
                << Tick(f.Suppressed);
        }
        AddRow(row, 0);
    }
}

// Used after stored fields have changed. Unlike plain LoadRows it also signals, and the set-up
// dialog answers pageReloaded with ShowPage. The rows are in place before either signal goes out.
void CPrintFieldList::Reload()
{
    LoadRows();
    emit pageReloaded();
    emit rowsLoaded();
}

// Finds a field by its number, because its row may differ after a reload. Returns the row, or -1
// with the selection left as it was.
int CPrintFieldList::SelectNumber(int number)
{
    for (int i = 0; i < GetRowCount(); ++i)
        if (GetItemText(i, 0).toInt() == number) {
            SelectRow(i);
            scrollToItem(topLevelItem(i));
            return i;
        }
    return -1;
}

// The cut item is the anchor for the insertions, so cut, copy and paste may be removed only after
// the new items are in.
void CPrintFieldList::AddContextMenuItems(QMenu* menu)
{
    KxInsertMenuItem(menu, ID_EDIT_CUT, 43019, OpText("打印坐标图"));
    KxInsertMenuItem(menu, ID_EDIT_CUT, 43135, OpText("恢复默认值"));
    KxInsertMenuSeparator(menu, ID_EDIT_CUT);
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
        KxRemoveMenuItem(menu, id);
}

// Cut, copy and paste are answered with false here instead of going to the base class, so its
// handling of them does not run for this list even if the command comes from somewhere other than
// the menu.
bool CPrintFieldList::OnCommand(int id)
{
    switch (id) {
    case 43019:
        PrintChart();
        return true;
    case 43135:
        RestoreDefaults();
        return true;
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
        return false;
    default:
        return CKxListCtrl::OnCommand(id);
    }
}

void CPrintFieldList::OnAdd()
{
    if (!m_pJob || m_nForm < 0)
        return;
    // One field after another until the operator cancels.
    for (;;) {
        // A new dialog for each round makes it work out the next number again, counting the field
        // just stored. The 0 is only a placeholder, since add mode does not read it.
        CPrintFieldDlg dlg(GetDatabase(), m_nForm, 0, true, window());
        // The job must be set before DoModal, because the dialog's initialisation asks it for the
        // content choices.
        dlg.m_pJob = m_pJob;
        if (dlg.DoModal() != IDOK)
            break;
        Reload();
        SelectNumber(dlg.m_field.Number);
    }
}

void CPrintFieldList::OnModify()
{
    const int row = GetSelectedIndex();
    if (!m_pJob || m_nForm < 0 || row < 0)
        return;
    CPrintFieldDlg dlg(GetDatabase(), m_nForm, GetItemText(row, 0).toInt(), false, window());
    dlg.m_pJob = m_pJob;
    if (dlg.DoModal() != IDOK)
        return;
    Reload();
    // The operator may have changed the number, so the row is found by the number the dialog
    // stored, not by the old one.
    SelectNumber(dlg.m_field.Number);
}

// Deletes the selected field for the current printer. The field is read from the database again
// before deleting, so the check on its code uses the stored row and not the text in the list.
void CPrintFieldList::OnDelete()
{
    const int row = GetSelectedIndex();
    if (!m_pJob || m_nForm < 0 || row < 0)
        return;
    if (KxAskYesNoCancel(OpText("真的要删除这个字域吗？")) != IDYES)
        return;
    const int number = GetItemText(row, 0).toInt();
    CPrintField field;
    if (field.Load(m_nForm, number, GetDatabase()) <= 0) {
        KxError(OpText("该字域不存在！"));
        return;
    }
    // A field with a code cannot be deleted; the field dialog likewise locks the name of such a
    // field.
    if (!field.Code.isEmpty()) {
        KxError(OpText("该字域不能删除！"));
        return;
    }
    CSysCsParam param(GetDatabase(), 1);
    if (!param.Delete(m_nForm, number, GetCurrentPrinterName()))
        return;
    Reload();
    // The selection stays on the same row, or moves to the new last one: deleting row 4 of five
    // leaves four rows, and min(4, 3) selects row 3.
    if (GetRowCount() > 0)
        SelectRow(qMin(row, GetRowCount() - 1));
    // Logged only after the deletion has succeeded; field 12 of form 3 gives "删除：3(12)".
    CKxLogTask(m_pJob->GetModuleNumber(), m_pJob->GetOperationCode(), OpText("删除：%1(%2)").arg(m_nForm).arg(number));
}

// Leaves the list as it is when the operator declines or the job reports failure. On success
// Reload brings back both the rows and the page settings.
void CPrintFieldList::RestoreDefaults()
{
    if (!m_pJob || m_nForm < 0)
        return;
    if (KxAskYesNoCancel(OpText("真的要恢复默认值吗？")) != IDYES)
        return;
    if (!m_pJob->CreateDefaultFields(m_nForm, GetDatabase()))
        return;
    Reload();
}

void CPrintFieldList::PrintChart()
{
    // The chart is built from the database and the form number alone, so no job is required here.
    if (m_nForm < 0)
        return;
    CPrintChartJob chart(GetDatabase(), m_nForm);
    chart.PrintPages(ID_FILE_PRINT_DIRECT);
}

// ----- Dialog 719 --------------------------------------------------------------------------

COverlayPrintSetDlg::COverlayPrintSetDlg(CKxDatabase* db, CPrintJob* job, int firstForm, QWidget* parent)
    : CKxDlg(719, parent), m_pDatabase(db), m_pJob(job), m_nFirstForm(firstForm)
{
    setWindowTitle(OpText("自定位套打设置"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* formLabel = new QLabel(OpText("&L.打印项目："), this);
    auto* forms = new QComboBox(this);
    KxSetControlId(forms, 1000);
    formLabel->setBuddy(forms);
    top->addWidget(formLabel);
    top->addWidget(forms, 1);
    layout->addLayout(top);

    m_list = new CPrintFieldList(this);
    KxSetControlId(m_list, 1004);
    // The list works on the same database and job as the dialog. Its form number follows in
    // OnInitDialog, once the job has named its forms.
    m_list->m_pDatabase = db;
    m_list->m_pJob = job;
    layout->addWidget(m_list, 1);

    auto* page = new QHBoxLayout;
    auto* paperLabel = new QLabel(OpText("&Z.纸张尺寸："), this);
    auto* paper = new QComboBox(this);
    paper->setEditable(true);
    paper->setInsertPolicy(QComboBox::NoInsert);
    // A typed width alone stays a width alone; it is not completed to a listed paper.
    paper->setCompleter(nullptr);
    KxSetControlId(paper, 1008);
    paperLabel->setBuddy(paper);
    page->addWidget(paperLabel);
    page->addWidget(paper, 1);
    auto* offsets = new QGroupBox(OpText("&O.纸张偏移量"), this);
    auto* offsetRow = new QHBoxLayout(offsets);
    for (const auto& [id, text] : {std::pair{1162, "&H.水平："}, std::pair{1163, "&V.垂直："}}) {
        auto* l = new QLabel(OpText(text), offsets);
        auto* e = new CKxEdit(offsets);
        KxSetControlId(e, id);
        l->setBuddy(e);
        offsetRow->addWidget(l);
        offsetRow->addWidget(e);
    }
    page->addWidget(offsets);
    auto* direction = new QGroupBox(OpText("打印方向"), this);
    auto* dirRow = new QHBoxLayout(direction);
    auto* portrait = new QRadioButton(OpText("纵向(正常)"), direction);
    KxSetControlId(portrait, 1166);
    auto* across = new QRadioButton(OpText("横向"), direction);
    KxSetControlId(across, 1167);
    dirRow->addWidget(portrait);
    dirRow->addWidget(across);
    page->addWidget(direction);
    auto* set = new QPushButton(OpText("设置"), this);
    KxSetControlId(set, 1009);
    // Push buttons in a dialog are auto-default unless told otherwise; with that off, Enter does
    // not press this one and is left to OnEnterKey.
    set->setAutoDefault(false);
    auto* cancel = new QPushButton(OpText("取消"), this);
    KxSetControlId(cancel, 1010);
    cancel->setAutoDefault(false);
    page->addWidget(set);
    page->addWidget(cancel);
    layout->addLayout(page);
    resize(900, 460);

    // The activated signal comes only from a choice by the user, so filling the box and
    // preselecting a form in OnInitDialog do not call OnFormChosen.
    connect(forms, &QComboBox::activated, this, [this] { OnFormChosen(); });
    connect(m_list, &CPrintFieldList::pageReloaded, this, [this] { ShowPage(); });
}

COverlayPrintSetDlg::~COverlayPrintSetDlg() = default;

bool COverlayPrintSetDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    if (!m_pJob || !HasModuleRight(m_pJob->GetModuleNumber(), m_pJob->GetRightCode())) {
        KxError(OpText("你没有此种自定位套打设置的权限！"));
        // The close is queued for the event loop, so it runs after this initialisation has
        // returned.
        QTimer::singleShot(0, this, [this] { done(IDCANCEL); });
        return false;
    }
    m_numbers.clear();
    m_names.clear();
    m_pages.clear();
    const int forms = m_pJob->GetPrintForms(m_numbers, m_names, m_pages);
    // The count is limited by the numbers actually delivered: 5 reported forms with 4 numbers give
    // 4 entries. A form without a name gets an empty entry, so box index and m_numbers index stay
    // the same.
    const int count = qMin(forms, int(m_numbers.size()));
    auto* formBox = Item<QComboBox>(1000);
    formBox->clear();
    for (int i = 0; i < count; ++i)
        formBox->addItem(m_names.value(i));
    // The first form is given as an index, not as a form number. One past the end falls back to
    // the last form: 7 with three forms becomes 2. With no forms the range check below fails and
    // the list's form is left unset here.
    int index = m_nFirstForm;
    if (index != 0 && index >= count)
        index = count - 1;
    if (index >= 0 && index < count) {
        formBox->setCurrentIndex(index);
        m_list->m_nFormIndex = index;
        m_list->m_nForm = m_numbers[index].trimmed().toInt();
    }
    // Must come before ShowPage, which selects a paper by its index in this same list.
    Item<QComboBox>(1008)->addItems(KxListedPaperTexts());
    Item<CKxEdit>(1162)->SetValueSpec(QStringLiteral("NUMBER"), 5, 0);
    Item<CKxEdit>(1163)->SetValueSpec(QStringLiteral("NUMBER"), 5, 0);
    // The columns have to exist before the saved look and the rows are applied to them.
    m_list->SetupColumns();
    m_list->ApplySavedLook();
    m_list->LoadRows();
    ShowPage();
    SetEditing(false);
    return true;
}

bool COverlayPrintSetDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1008, m_paper);
    DDX_Text(save, 1162, m_offsetX);
    DDX_Text(save, 1163, m_offsetY);
    if (save) {
        // One button decides for the pair: anything but a checked landscape button counts as
        // portrait.
        m_nLandscape = Item<QRadioButton>(1167)->isChecked() ? 1 : 0;
    } else {
        Item<QRadioButton>(1166)->setChecked(m_nLandscape == 0);
        Item<QRadioButton>(1167)->setChecked(m_nLandscape != 0);
    }
    return true;
}

// Loads the page settings of the list's form into m_pJob and from there into the controls. It
// overwrites paper, offsets and direction in the job that the caller passed in. A negative form
// number leaves both the job and the controls untouched.
void COverlayPrintSetDlg::ShowPage()
{
    if (!m_pJob || m_list->m_nForm < 0)
        return;
    // A form without a page row shows the default paper, not the form shown before.
    m_pJob->PaperWidth = 2100;
    m_pJob->PaperLength = 2970;
    m_pJob->OffsetX = m_pJob->OffsetY = m_pJob->Landscape = 0;
    m_pJob->LoadPageSetup(m_list->m_nForm, m_pDatabase);
    int listed = -1;
    m_paper = KxPaperText(m_pJob->PaperWidth, m_pJob->PaperLength, &listed);
    // Only a listed paper has an index to select; a custom size is shown by its text alone,
    // through the data exchange below.
    if (listed >= 0)
        Item<QComboBox>(1008)->setCurrentIndex(listed);
    m_offsetX = QString::number(m_pJob->OffsetX);
    m_offsetY = QString::number(m_pJob->OffsetY);
    m_nLandscape = m_pJob->Landscape ? 1 : 0;
    UpdateData(false);
}

// Switches between viewing and editing the page. While editing, the form box and the list are
// disabled, so the form number cannot change between the start of editing and SavePage. Button
// 1009 serves both states, as 设置 to begin and as 确定 to store.
void COverlayPrintSetDlg::SetEditing(bool editing)
{
    m_bEditing = editing ? 1 : 0;
    GetDlgItem(1000)->setEnabled(!editing);
    m_list->setEnabled(!editing);
    for (int id : {1008, 1162, 1163, 1166, 1167, 1010})
        GetDlgItem(id)->setEnabled(editing);
    GetDlgItem(1010)->setVisible(editing);
    Item<QPushButton>(1009)->setText(OpText(editing ? "确定" : "设置"));
    // Focus is moved explicitly because the control that had it may just have been disabled.
    if (m_list->isEnabled())
        m_list->setFocus();
    else
        GetDlgItem(1009)->setFocus();
}

void COverlayPrintSetDlg::OnFormChosen()
{
    UpdateData(true);
    const int index = Item<QComboBox>(1000)->currentIndex();
    // An index outside the list gives form -1, which empties the rows and makes ShowPage return
    // early.
    const int form = index >= 0 && index < m_numbers.size() ? m_numbers[index].trimmed().toInt() : -1;
    m_list->m_nFormIndex = index;
    // Choosing the same entry again also signals; nothing is read again while the form number is
    // unchanged.
    if (form == m_list->m_nForm)
        return;
    m_list->m_nForm = form;
    m_list->LoadRows();
    ShowPage();
}

// Stores the edited page for the current form. Each failure returns with editing still on, so the
// operator can correct the input or cancel.
bool COverlayPrintSetDlg::SavePage()
{
    UpdateData(true);
    int width = 0, length = 0;
    if (!KxParsePaperText(m_paper, width, length, false))
        return FailAt(1008, OpText("未录入有效的纸张宽度！"));
    // This also catches a width typed alone: "2100" parses as width 2100 and length 0, and 0 is
    // below 500.
    if (width < 500 || length < 500)
        return FailAt(1008, OpText("纸张太小！"));
    // The values travel in a job object of their own, not in m_pJob.
    CPrintJob page;
    page.PaperWidth = width;
    page.PaperLength = length;
    page.OffsetX = m_offsetX.trimmed().toInt();
    page.OffsetY = m_offsetY.trimmed().toInt();
    page.Landscape = m_nLandscape;
    if (!page.SavePageSetup(m_list->m_nForm, m_pDatabase))
        return false;
    // Replaces what was typed with the standard text for that size, the listed entry or the custom
    // form, before editing ends.
    m_paper = KxPaperText(width, length);
    UpdateData(false);
    SetEditing(false);
    return true;
}

bool COverlayPrintSetDlg::OnCommand(int id)
{
    switch (id) {
    case 1009:
        // Text that is not a number converts to 0, so such a form, like having no form, makes the
        // button do nothing.
        if (m_list->m_nForm <= 0)
            return true;
        if (!m_bEditing) {
            // The controls are read first so that the snapshot holds what is on screen. Cancel
            // restores it by position: paper, horizontal offset, vertical offset, direction.
            UpdateData(true);
            m_shownBefore = {m_paper, m_offsetX, m_offsetY, QString::number(m_nLandscape)};
            SetEditing(true);
        } else
            SavePage();
        return true;
    case 1010:
        // What was shown before editing comes back; nothing is stored.
        if (m_shownBefore.size() == 4) {
            m_paper = m_shownBefore[0];
            m_offsetX = m_shownBefore[1];
            m_offsetY = m_shownBefore[2];
            m_nLandscape = m_shownBefore[3].toInt();
        }
        UpdateData(false);
        SetEditing(false);
        return true;
    default:
        return CKxDlg::OnCommand(id);
    }
}

bool COverlayPrintSetDlg::OnEnterKey()
{
    // Enter changes the chosen field instead of closing the dialog.
    if (!m_bEditing) {
        m_list->RunCommand(ID_KX_MODIFY);
        return true;
    }
    return CKxDlg::OnEnterKey();
}

// ----- Dialog 721 --------------------------------------------------------------------------

CPrintFieldDlg::CPrintFieldDlg(CKxDatabase* db, int form, int number, bool add, QWidget* parent)
    : CKxAppDlg(721, db, parent), m_nForm(form), m_nNumber(number), m_bAdd(add)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    AddEdit(this, top, 0, 0, 1005, "序  号：");
    AddEdit(this, top, 0, 2, 1006, "字域名：");
    auto* contentLabel = new QLabel(OpText("内  容："), this);
    auto* content = new QComboBox(this);
    content->setEditable(true);
    content->setInsertPolicy(QComboBox::NoInsert);
    KxSetControlId(content, 1099);
    contentLabel->setBuddy(content);
    top->addWidget(contentLabel, 1, 0);
    top->addWidget(content, 1, 1, 1, 3);
    layout->addLayout(top);

    // Everything from the position group to the print width goes for a value-only field.
    auto* details = new QWidget(this);
    // One container holds position, font, alignment and print width, so a kind 1 field hides them
    // all by hiding this widget.
    KxSetControlId(details, 1098);
    auto* detailLayout = new QVBoxLayout(details);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    auto* position = new QGroupBox(OpText("打印位置坐标(单位0.1毫米)"), details);
    auto* positionGrid = new QGridLayout(position);
    AddEdit(position, positionGrid, 0, 0, 1009, "水平：");
    AddEdit(position, positionGrid, 0, 2, 1010, "垂直：");
    detailLayout->addWidget(position);
    auto* font = new QGridLayout;
    auto* faceLabel = new QLabel(OpText("字样名："), details);
    auto* face = new QComboBox(details);
    KxSetControlId(face, 1011);
    faceLabel->setBuddy(face);
    font->addWidget(faceLabel, 0, 0);
    font->addWidget(face, 0, 1);
    auto* italic = new QCheckBox(OpText("斜体"), details);
    KxSetControlId(italic, 1012);
    auto* underline = new QCheckBox(OpText("下划线"), details);
    KxSetControlId(underline, 1013);
    font->addWidget(italic, 0, 2);
    font->addWidget(underline, 0, 3);
    AddEdit(details, font, 1, 0, 1007, "字高:");
    AddEdit(details, font, 1, 2, 1016, "字宽:");
    AddEdit(details, font, 2, 0, 1018, "间距:");
    AddEdit(details, font, 2, 2, 1008, "字粗:");
    auto* alignLabel = new QLabel(OpText("对齐方式："), details);
    auto* align = new QComboBox(details);
    KxSetControlId(align, 1015);
    alignLabel->setBuddy(align);
    font->addWidget(alignLabel, 3, 0);
    font->addWidget(align, 3, 1);
    AddEdit(details, font, 3, 2, 1014, "打印宽度(字符数)：");
    detailLayout->addLayout(font);
    layout->addWidget(details);

    // Sits outside the details container and so stays available for a value-only field.
    auto* suppressed = new QCheckBox(OpText("暂不打印"), this);
    KxSetControlId(suppressed, 1017);
    layout->addWidget(suppressed);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(OpText("&S.确认"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(OpText("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

CPrintFieldDlg::~CPrintFieldDlg() = default;

bool CPrintFieldDlg::OnInitDialog()
{
    CKxAppDlg::OnInitDialog();
    if (m_bAdd) {
        setWindowTitle(OpText("增加打印字域"));
        m_field.Clear();
        // Numbers are unique within the form over every printer's rows.
        const QString sql = QStringLiteral("Max(CsN) From %1 Where Cs=?").arg(CSysCsParam::GetTableName(1));
        // One above the highest number in use, without filling gaps: with 1, 2 and 7 stored the
        // proposal is 8. The operator may change it, so CheckData still tests for duplicates.
        m_field.Number = m_pDatabase->QueryIntAndCount(sql, QString(), QVariantList{m_nForm}) + 1;
    } else {
        setWindowTitle(OpText("修改打印字域属性"));
        if (m_field.Load(m_nForm, m_nNumber, m_pDatabase) <= 0) {
            KxError(OpText("该字域不存在！"));
            QTimer::singleShot(0, this, [this] { done(IDCANCEL); });
            return false;
        }
    }
    Item<CKxEdit>(1005)->SetValueSpec(QStringLiteral("NUMBER 1"), 4, 0);
    Item<CKxEdit>(1006)->SetValueSpec(QStringLiteral("MDBSTRING"), 100, -1);
    for (int id : {1009, 1010})
        Item<CKxEdit>(id)->SetValueSpec(QStringLiteral("NUMBER 1"), 5, 0);
    for (int id : {1007, 1016})
        Item<CKxEdit>(id)->SetValueSpec(QStringLiteral("NUMBER 1"), 4, 0);
    Item<CKxEdit>(1018)->SetValueSpec(QStringLiteral("NUMBER 1"), 3, 0);
    Item<CKxEdit>(1008)->SetValueSpec(QStringLiteral("NUMBER 100 900"), 3, 0);
    Item<CKxEdit>(1014)->SetValueSpec(QStringLiteral("NUMBER 0"), 3, 0);

    auto* content = Item<QComboBox>(1099);
    content->clear();
    // The dialog also works without a job; the content box then just offers no choices.
    if (m_pJob) {
        QList<CPrintField> choices;
        m_pJob->GetContentChoices(m_nForm, choices);
        for (const CPrintField& c : choices)
            content->addItem(QStringLiteral("%1 %2").arg(c.Text, c.Caption));
    }
    m_faces = {OpText("宋体"), OpText("黑体"), FindInstalledFont(OpText("楷体")), FindInstalledFont(OpText("仿宋"))};
    auto* face = Item<QComboBox>(1011);
    face->clear();
    face->addItems(m_faces);
    // A stored face that is not among the four gives index -1 and an empty choice. CheckData then
    // keeps the stored face, so opening and confirming the dialog does not change it.
    face->setCurrentIndex(int(m_faces.indexOf(m_field.Face)));
    auto* align = Item<QComboBox>(1015);
    align->clear();
    for (const char* name : kAlignNames)
        align->addItem(OpText(name));

    // The order must match kFieldIds, since DoDataExchange pairs the two by index and CheckData
    // reads them back the same way: m_texts[5] is the height in control 1007, m_texts[6] the width
    // in control 1016.
    m_texts[0] = QString::number(m_field.Number);
    m_texts[1] = m_field.Name;
    m_texts[2] = m_field.Text;
    m_texts[3] = QString::number(m_field.X);
    m_texts[4] = QString::number(m_field.Y);
    m_texts[5] = QString::number(m_field.Height);
    m_texts[6] = QString::number(m_field.Width);
    m_texts[7] = QString::number(m_field.Spacing);
    m_texts[8] = QString::number(m_field.Weight);
    m_texts[9] = QString::number(m_field.PrintWidth);
    m_nAlign = qBound(0, m_field.Align, 2);
    m_bItalic = m_field.Italic;
    m_bUnderline = m_field.Underline;
    m_bSuppressed = m_field.Suppressed;
    GetDlgItem(1006)->setEnabled(m_field.Code.isEmpty());
    if (m_field.Kind == 1) {
        GetDlgItem(1098)->hide();
        adjustSize();
    } else if (m_field.Kind == 2) {
        // The coordinate that the list shows as "?" is hidden along with its label. Its value
        // still passes through m_texts, so saving writes it back unchanged.
        ShowItem(1010, 0, 0);
        ShowItem(1010 + 20000, 0, 0);
    } else if (m_field.Kind == 3) {
        ShowItem(1009, 0, 0);
        ShowItem(1009 + 20000, 0, 0);
    }
    // Comes after the boxes are filled, because the alignment is set by index and needs its
    // entries.
    UpdateData(false);
    return true;
}

bool CPrintFieldDlg::DoDataExchange(bool save)
{
    for (int i = 0; i < 10; ++i)
        DDX_Text(save, kFieldIds[i], m_texts[i]);
    DDX_CBIndex(save, 1015, m_nAlign);
    DDX_Check(save, 1012, m_bItalic);
    DDX_Check(save, 1013, m_bUnderline);
    DDX_Check(save, 1017, m_bSuppressed);
    return true;
}

// Validates the input and also stores it, so a true result means that the field is already in the
// database. On false m_field still holds the old values.
bool CPrintFieldDlg::CheckData()
{
    const int number = m_texts[0].trimmed().toInt();
    if (m_bAdd && number < 1)
        return FailAt(1005, OpText("字域的序号应不小于1！"));
    // Starting from a copy keeps what this dialog does not edit, such as the kind and the code.
    CPrintField field = m_field;
    field.Number = number;
    field.Name = m_texts[1];
    field.Text = m_texts[2];
    field.X = m_texts[3].trimmed().toInt();
    field.Y = m_texts[4].trimmed().toInt();
    field.Height = m_texts[5].trimmed().toInt();
    field.Width = m_texts[6].trimmed().toInt();
    field.Spacing = m_texts[7].trimmed().toInt();
    field.Weight = m_texts[8].trimmed().toInt();
    field.PrintWidth = m_texts[9].trimmed().toInt();
    const QString face = Item<QComboBox>(1011)->currentText();
    if (Item<QComboBox>(1011)->currentIndex() >= 0 && !face.isEmpty())
        field.Face = face;
    field.Italic = m_bItalic;
    field.Underline = m_bUnderline;
    field.Suppressed = m_bSuppressed;
    field.Align = m_nAlign < 0 ? 0 : m_nAlign;

    // An unchanged number is not tested, because the field's own row would count as a duplicate.
    if (m_bAdd || number != m_nNumber) {
        // Over every printer: a number stands for the same field whichever printer prints.
        bool ok = false;
        const QString sql = QStringLiteral("Select Count(*) From %1 Where Cs=? And CsN=?").arg(CSysCsParam::GetTableName(1));
        const int used = m_pDatabase->QueryInt(sql, QString(), QVariantList{m_nForm, number}, &ok);
        if (!ok)
            return false;
        if (used > 0)
            return FailAt(1005, OpText("字域序号重复！"));
    }

    // The old row and the new one change together.
    CKxTransaction tx(m_pDatabase);
    if (!tx.IsActive())
        return false;
    CSysCsParam param(m_pDatabase, 1);
    // Changing a field means deleting its old row and saving a new one, which also covers
    // renumbering: 5 to 8 removes row 5 and writes row 8. The delete goes first, and a failure in
    // either step returns before Commit.
    if (!m_bAdd && !param.Delete(m_nForm, m_nNumber, GetCurrentPrinterName()))
        return false;
    if (!field.Save(m_nForm, m_pDatabase) || !tx.Commit())
        return false;
    const int module = m_pJob ? m_pJob->GetModuleNumber() : 0;
    const int operation = m_pJob ? m_pJob->GetOperationCode() : 0;
    // Written only after the commit, so the log names stored changes; renumbering 5 to 8 in form 3
    // gives "修改：3(5-->8)".
    if (m_bAdd)
        CKxLogTask(module, operation, OpText("增加：%1(%2)").arg(m_nForm).arg(number));
    else
        CKxLogTask(module, operation, OpText("修改：%1(%2-->%3)").arg(m_nForm).arg(m_nNumber).arg(number));
    // The list reads the final number from m_field after DoModal to select the row again.
    m_field = field;
    return true;
}
