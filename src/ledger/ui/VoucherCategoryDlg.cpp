/*
 * Lets the user keep the voucher categories, each with a code, a description, six
 * semicolon-separated account lists and a background colour, and fills a combo with their codes.
 * The list dialog turns its buttons into commands for the list, which opens the editor for one
 * record and reloads once the editor has saved it. The editor exchanges its edits with one record
 * in memory, checks and tidies that record and then stores it. On closing, the list dialog
 * compares the number of categories with the number at opening and resets the voucher form layouts
 * when it went from none to some or back.
 */
#include "VoucherCategoryDlg.h"

#include "ColorPickDlg.h"
#include "CwPrjDlg.h"
#include "CwPrj.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxMenus.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "LedgerDlgParts.h"
#include "VoucherCategory.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The list columns in display order and the record lists they show.
constexpr int kCategoryColumnLists[6] = {1, 0, 3, 2, 5, 4};
// Editor controls: the six list edits in order 借方必有, 借方必无, 贷方必有, 贷方必无, 凭证必有,
// 凭证必无 and the record list each one edits.
constexpr int kCategoryEditIds[6] = {1094, 1095, 1096, 1097, 1098, 1099};
// Parallel to kCategoryEditIds: the button at an index picks accounts for the edit at the same
// index, so 1225 (index 2) fills 1096.
constexpr int kCategoryPickIds[6] = {1223, 1224, 1225, 1226, 1227, 1228};

// Columns come in pairs, one pair per side, with the even one 必有 and the odd one 必无: column 3
// gives sides[1] and an odd remainder, hence 贷方必无.
QString CategorySideTitle(int column)
{
    static const char16_t* const sides[3] = {u"借方", u"贷方", u"凭证"};
    return QString::fromUtf16(sides[column / 2]) + FormatString("必%s", column % 2 == 0 ? "有" : "无");
}

// Split at ";", drop empty entries, join again.
QString NormalizeCategoryList(const QString& text)
{
    // SkipEmptyParts drops entries that are empty before trimming; those made of blanks become
    // empty in the loop and are removed after it. "101; ;102;" ends as "101;102".
    QStringList parts = text.split(u';', Qt::SkipEmptyParts);
    for (QString& p : parts)
        p = p.trimmed();
    parts.removeAll(QString());
    return parts.join(u';');
}

} // namespace

// ===== The list ================================================================================

CVoucherCategoryList::CVoucherCategoryList(QWidget* parent) : CKxListCtrl(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

bool CVoucherCategoryList::MayChange() const
{
    // Adding, changing and deleting all need both the module right and access to the unit.
    return HasModuleRight(1, QStringLiteral("14")) && CheckUnitAccess(QString(), false);
}

bool CVoucherCategoryList::IsCommandAllowed(int id) const
{
    switch (id) {
    case ID_KX_NEW:
        return MayChange();
    // Opening needs one selected row but not the right to change, unlike the two commands below.
    case ID_KX_OPEN:
        return GetSelectedRows().size() == 1;
    case ID_KX_MODIFY:
    case ID_KX_DELETE:
        return GetSelectedRows().size() == 1 && MayChange();
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
        return false;
    default:
        return true;
    }
}

void CVoucherCategoryList::AddContextMenuItems(QMenu* menu)
{
    RemoveLedgerClipboardItems(menu);
}

void CVoucherCategoryList::SetupColumns()
{
    QStringList titles{QStringLiteral("类别字"), QStringLiteral("说明")};
    QList<int> widths{80, 120};
    // These titles must stay in the order in which LoadRows appends the lists, which is that of
    // kCategoryColumnLists.
    for (int c = 0; c < 6; ++c) {
        titles.append(CategorySideTitle(c));
        widths.append(100);
    }
    SetColumns(titles, widths);
}

void CVoucherCategoryList::LoadRows()
{
    DeleteAllRows();
    QList<CVoucherCategory> categories;
    CVoucherCategory::LoadVoucherCategories(m_pDatabase, &categories, false);
    for (const CVoucherCategory& c : categories) {
        // The code has to stay in column 0, because OnModify reads it from there as the key of the
        // record to edit.
        QStringList texts{c.CNO, c.NA};
        for (int list : kCategoryColumnLists)
            texts.append(c.XNO[list]);
        const int row = AddRow(texts);
        SetRowColor(row, KxColorFromRef(KxColorRef(c.BK)));
    }
    // The dialog listens to this signal to refresh its buttons after every reload.
    emit rowsLoaded();
    setFocus();
}

void CVoucherCategoryList::Reload(const QString& select, int ordered)
{
    ReloadLedgerList(this, select, ordered);
}

void CVoucherCategoryList::OnAdd()
{
    if (!IsCommandEnabled(ID_KX_NEW))
        return;
    // Adding goes on in a loop: each saved category is shown in the list and a fresh editor opens,
    // until the editor ends with something other than IDOK.
    for (;;) {
        CVoucherCategoryEditDlg editor(m_pDatabase, QString(), true, window());
        if (editor.DoModal() != IDOK)
            break;
        // The editor may have changed the code while saving (upper case, blanks removed), so the
        // row is looked up by the record's code and not by what was typed.
        Reload(editor.m_record.CNO);
    }
}

void CVoucherCategoryList::OnModify()
{
    if (!IsCommandEnabled(ID_KX_MODIFY))
        return;
    const int row = GetSelectedIndex();
    if (row < 0)
        return;
    CVoucherCategoryEditDlg editor(m_pDatabase, GetItemText(row, 0), false, window());
    if (editor.DoModal() == IDOK)
        Reload(editor.m_record.CNO);
}

void CVoucherCategoryList::OnDelete()
{
    if (!IsCommandEnabled(ID_KX_DELETE))
        return;
    const QStringList codes = GetSelectedTexts();
    if (codes.isEmpty())
        return;
    // Both No and Cancel leave the record alone.
    if (KxMessageBox(QStringLiteral("真的要删除吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    if (!CVoucherCategory().Delete(codes.first(), m_pDatabase))
        return;
    Reload(codes.first(), 1);
}

// ===== The list dialog ==========================================================================

CVoucherCategoryDlg::CVoucherCategoryDlg(CKxDatabase* db, QWidget* parent) : CKxVrkDlg(766, db, parent)
{
    setWindowTitle(QStringLiteral("凭证类别"));
    m_bEnterMovesFocus = false;
    m_list = new CVoucherCategoryList(this);
    KxSetControlId(m_list, 1094);
    // Without a database of its own the dialog uses the context's. Counting and resetting layouts
    // go through the list's pointer, so they work on the same database as the rows.
    m_list->m_pDatabase = m_pDatabase ? m_pDatabase : KxContext().GetDatabase();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Control ids are per dialog: 1094 to 1097 are the list and its buttons here, but account
    // edits in the editor.
    AddLedgerDlgButtons(this, buttons, {{1095, u"&A.增加"}, {1096, u"&R.修改"}, {1097, u"&D.删除"}, {IDCANCEL, u"&X.关闭"}},
                        IDCANCEL, [this](QWidget* button) { ConnectCommandButton(button); });
    layout->addLayout(buttons);
    resize(760, 320);
}

CVoucherCategoryDlg::~CVoucherCategoryDlg() = default;

// The two lists are matched by position, so a new command needs its button at the same place in
// the other list.
void CVoucherCategoryDlg::GetCommandButtons(QList<int>& commands, QList<int>& buttons) const
{
    commands << ID_KX_NEW << ID_KX_DELETE << ID_KX_MODIFY;
    buttons << 1095 << 1097 << 1096;
}

bool CVoucherCategoryDlg::OnInitDialog()
{
    // Taken before the user can change anything, since OnCancel compares the closing count with
    // it.
    m_nOpeningCount = CountVoucherCategories(m_list->m_pDatabase);
    m_list->ApplySavedLook();
    m_list->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list->SetupColumns();
    m_list->LoadRows();
    if (m_list->GetRowCount() > 0)
        m_list->SelectRow(0);
    CKxVrkDlg::OnInitDialog();
    // Connected after the first load, whose signal is therefore not seen here; the direct call
    // below sets the buttons for that load.
    connect(m_list, &CKxListCtrl::rowsLoaded, this, [this] { UpdateControlStates(); });
    UpdateControlStates();
    return true;
}

// Confirming does not close the dialog: it starts the modify command on the selected row.
void CVoucherCategoryDlg::OnOK()
{
    m_list->setFocus();
    KxSendCommand(m_list, ID_KX_MODIFY);
    UpdateControlStates();
}

// Changes are already stored by now, so closing undoes nothing. Going from 0 to 3 categories
// counts as 设置 and from 3 to 0 as 撤销, while 2 to 5 resets nothing.
void CVoucherCategoryDlg::OnCancel()
{
    const int now = CountVoucherCategories(m_list->m_pDatabase);
    QString action;
    if (m_nOpeningCount == 0 && now > 0)
        action = QStringLiteral("设置");
    else if (m_nOpeningCount > 0 && now == 0)
        action = QStringLiteral("撤销");
    if (!action.isEmpty()) {
        KxMessageBox(FormatString("由于%s了凭证类别字，凭证编辑等与凭证号有关的页面将改变成默认设置！", action),
                     MB_OK | MB_ICONINFORMATION);
        // A failed reset is reported, but the dialog still closes.
        if (!ResetVoucherFormLayouts(m_list->m_pDatabase))
            KxMessageBox(m_list->m_pDatabase->LastError(), MB_OK | MB_ICONHAND);
    }
    CKxVrkDlg::OnCancel();
}

// ===== The editor ===============================================================================

CVoucherCategoryEditDlg::CVoucherCategoryEditDlg(CKxDatabase* db, const QString& code, bool add, QWidget* parent)
    : CKxAppDlg(767, db, parent), m_bAdd(add), m_strOldCode(add ? QString() : code)
{
    auto* grid = new QGridLayout(this);
    const auto connectCommand = [this](QWidget* button) { ConnectCommandButton(button); };
    auto addEdit = [&](int row, int id, const QString& caption, QWidget* area, QGridLayout* into) {
        auto* label = new QLabel(caption, area);
        auto* edit = new CKxEdit(area);
        KxSetControlId(edit, id);
        label->setBuddy(edit);
        into->addWidget(label, row, 0);
        into->addWidget(edit, row, 1);
        return edit;
    };
    CKxEdit* code_ = addEdit(0, 1092, QStringLiteral("&Z.类别字："), this, grid);
    // textEdited fires for typing but not for setText, so the handler does not call itself.
    // setText moves the cursor to the end, hence the saved position is put back to allow typing in
    // the middle of the code.
    connect(code_, &QLineEdit::textEdited, code_, [code_](const QString& text) {
        const int at = code_->cursorPosition();
        code_->setText(text.toUpper());
        code_->setCursorPosition(at);
    });
    addEdit(1, 1093, QStringLiteral("&C.说  明："), this, grid);

    auto* group = new QGroupBox(QStringLiteral("凭证应借、应贷科目限制"), this);
    auto* lists = new QGridLayout(group);
    static const char16_t* const captions[6] = {u"&1.借方必有：", u"&2.借方必无：", u"&3.贷方必有：",
                                                u"&4.贷方必无：", u"&5.凭证必有：", u"&6.凭证必无："};
    for (int i = 0; i < 6; ++i) {
        addEdit(i, kCategoryEditIds[i], QString::fromUtf16(captions[i]), group, lists);
        lists->addWidget(MakeLedgerPickButton(group, kCategoryPickIds[i], connectCommand), i, 2);
    }
    grid->addWidget(group, 2, 0, 1, 2);

    auto* colourRow = new QHBoxLayout;
    auto* colourLabel = new QLabel(QStringLiteral("&K.凭证背景色："), this);
    m_colourBox = new QLabel(this);
    m_colourBox->setFrameShape(QFrame::Box);
    m_colourBox->setFixedSize(60, 20);
    m_colourBox->setAutoFillBackground(true);
    KxSetControlId(m_colourBox, 1229);
    QPushButton* colourButton = MakeLedgerPickButton(this, 1230, connectCommand);
    colourLabel->setBuddy(colourButton);
    colourRow->addWidget(colourLabel);
    colourRow->addWidget(m_colourBox);
    colourRow->addWidget(colourButton);
    colourRow->addStretch(1);
    grid->addLayout(colourRow, 3, 0, 1, 2);

    grid->addLayout(MakeLedgerConfirmRow(this), 4, 0, 1, 2);
}

bool CVoucherCategoryEditDlg::OnInitDialog()
{
    setWindowTitle(m_bAdd ? QStringLiteral("增加凭证类别...") : QStringLiteral("修改凭证类别..."));
    Item<CKxEdit>(1092)->SetValueSpec(QStringLiteral("MDBSTRING"), 6);
    Item<CKxEdit>(1093)->SetValueSpec(QStringLiteral("MDBSTRING"), 60);
    // The wildcards follow the database type: ?* for type 0, and _% for other types or when there
    // is no database.
    const QString wildcards = m_pDatabase && m_pDatabase->GetType() == 0 ? QStringLiteral("?*") : QStringLiteral("_%");
    for (int id : kCategoryEditIds)
        Item<CKxEdit>(id)->SetValueSpec(QStringLiteral("STRING 1234567890;") + wildcards, 255);
    // The record must be filled before UpdateData(false) below shows it. A lookup that returns 0
    // or less leaves a cleared record.
    if (m_bAdd)
        m_record.Clear();
    else if (CVoucherCategory::LoadByCode(m_pDatabase, m_strOldCode, &m_record) <= 0)
        m_record.Clear();
    if (!CKxAppDlg::OnInitDialog())
        return false;
    UpdateData(false);
    // The colour is not part of DoDataExchange, so it has to be shown separately.
    ShowColour();
    return true;
}

bool CVoucherCategoryEditDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1092, m_record.CNO);
    DDX_Text(save, 1093, m_record.NA);
    // The edits in screen order show 借方必有 (XNO01), 借方必无 (XNO00) and so on.
    for (int i = 0; i < 6; ++i)
        DDX_Text(save, kCategoryEditIds[i], m_record.XNO[kCategoryColumnLists[i]]);
    return true;
}

// Works on m_record and does not read the edits itself, so they must have been exchanged
// beforehand.
bool CVoucherCategoryEditDlg::CheckAndSave()
{
    if (m_record.NA.trimmed().isEmpty())
        return FailAt(1093, QStringLiteral("类别说明不能为空，请重输!"));
    if (m_record.CNO.isEmpty() || m_record.CNO.size() > 6)
        return FailAt(1092, FormatString("类别字不能为空，或不能超过%s个字符!", "6"));
    // The length was checked on the text as typed, blanks included. A code of three spaces passes
    // that check and becomes empty here, which is why emptiness is tested again.
    QString code = m_record.CNO.toUpper();
    code.remove(u' ');
    code.remove(u'\t');
    code.remove(u'\r');
    code.remove(u'\n');
    if (code.isEmpty())
        return FailAt(1092, FormatString("类别字不能为空，或不能超过%s个字符!", "6"));
    m_record.CNO = code;
    // The lists are tidied before the overlap check, so that it and the stored record see the same
    // entries.
    for (QString& list : m_record.XNO)
        list = NormalizeCategoryList(list);
    QString message;
    if (!m_record.CheckListOverlap(m_pDatabase, &message))
        return FailAt(1095, message);
    // Modify gets the code the record had at opening as its key, because the user may have typed a
    // new one.
    const bool stored = m_bAdd ? m_record.Add(m_pDatabase) : m_record.Modify(m_strOldCode, m_pDatabase);
    if (!stored) {
        if (QWidget* edit = GetDlgItem(1092))
            edit->setFocus();
        return false;
    }
    // Shows the tidied code and lists in the edits.
    UpdateData(false);
    return true;
}

bool CVoucherCategoryEditDlg::OnCommand(int id)
{
    for (int i = 0; i < 6; ++i) {
        if (id == kCategoryPickIds[i]) {
            PickAccounts(kCategoryEditIds[i]);
            return true;
        }
    }
    if (id == 1230) {
        ChooseColour();
        return true;
    }
    return CKxAppDlg::OnCommand(id);
}

void CVoucherCategoryEditDlg::PickAccounts(int editId)
{
    UpdateData(true);
    auto* edit = Item<CKxEdit>(editId);
    // The last code in the list is handed to the picker; an empty list hands over an empty code.
    const QStringList codes = edit->text().split(u';', Qt::SkipEmptyParts);
    CCwPrjDlg picker(m_pDatabase, 2, 1, 0, -1, codes.isEmpty() ? QString() : codes.last(), nullptr, 760, true, this);
    if (picker.DoModal() == IDOK) {
        const QString code = picker.Chart()->CodeValue();
        // A code already listed is not added twice. With "101;102", picking 103 gives
        // "101;102;103"; with an empty edit the joined ";103" is tidied to "103".
        if (!code.isEmpty() && !codes.contains(code))
            edit->setText(NormalizeCategoryList(edit->text() + u';' + code));
        UpdateData(true);
    }
    edit->setFocus();
}

void CVoucherCategoryEditDlg::ChooseColour()
{
    // Typed text goes into the record first, otherwise the UpdateData(false) at the end would
    // overwrite it with older values.
    UpdateData(true);
    const QColor chosen = QColorDialog::getColor(KxColorFromRef(KxColorRef(m_record.BK)), this);
    // The colour is invalid when the colour dialog was cancelled, and the record then keeps its
    // old one.
    if (chosen.isValid())
        m_record.BK = int(KxColorToRef(chosen));
    ShowColour();
    UpdateData(false);
}

void CVoucherCategoryEditDlg::ShowColour()
{
    QPalette palette = m_colourBox->palette();
    palette.setColor(QPalette::Window, KxColorFromRef(KxColorRef(m_record.BK)));
    m_colourBox->setPalette(palette);
    m_colourBox->update();
}

// ===== The combo ================================================================================

int FillVoucherCategoryCombo(CKxDatabase* db, QComboBox* combo, bool addEmpty)
{
    combo->clear();
    QList<CVoucherCategory> categories;
    const int n = CVoucherCategory::LoadVoucherCategories(db, &categories, false);
    if (addEmpty)
        combo->addItem(QString());
    for (const CVoucherCategory& c : categories)
        combo->addItem(FormatString("%s", c.CNO));
    // The result leaves out the empty entry, and a negative result of the loader becomes 0, so
    // callers can test for 0 whether or not they asked for that entry.
    return n < 0 ? 0 : n;
}
