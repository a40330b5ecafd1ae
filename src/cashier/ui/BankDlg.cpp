/*
 * Runs the table dialogs for banks and for fund accounts, each tying a table object, a list and an
 * editor together before the views are created. In the account dialog the category is the shared
 * state: a tab change hands it to the list, which filters the loaded records by it, and to the
 * editor, which starts new accounts with it. After a save the way is reversed, and the dialog
 * moves to the tab of the category the editor saved. The editor itself carries values between
 * record and controls and enables the fields that suit the category.
 */
#include "BankDlg.h"

#include "Bk.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "SlipKind.h"
#include "XmBank.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

// ===== Banks ======================================================================================

CXmBankModifyDlg::CXmBankModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(811, db, parent)
{
    BuildStandardTemplate();
    setWindowTitle(QStringLiteral("银行操作"));
}

CXmBankDlg::CXmBankDlg(CKxDatabase* db, int mode, const QString& code, QWidget* parent)
    : CKxTabDlg(mode, 760, db, 0, parent)
{
    // Static because m_pTableClass holds a pointer to it; the object outlives the dialog and is
    // shared by later openings.
    static CXmBank table;
    m_tabs.m_pTableClass = &table;
    m_tabs.m_pRecordDlg = new CXmBankModifyDlg(m_pDatabase, nullptr);
    m_nUnitCheckMode = -1;
    m_tabs.m_nVariant = 0;
    m_tabs.CreateViews();
    if (GetTable())
        GetTable()->CodeValue() = code;
}

// ===== Fund accounts ==============================================================================

namespace {

// Text controls of the editor: id, column, label.
const struct
{
    int id;
    // The CBk text column, which also selects the field's width in FieldWidth.
    int column;
    const char16_t* label;
} kBkFields[] = {{1294, CBk::kApproval, u"批准文号："},   {1018, CBk::kBankNo, u"银行账号："},
                 {1019, CBk::kHolder, u"银行户名："},     {1295, CBk::kBranch, u"开户行名："},
                 {1020, CBk::kBranchAddress, u"开户行地址："}, {1291, CBk::kOpened, u"开户时间："},
                 {1292, CBk::kClosed, u"销户时间："},     {1296, CBk::kOwnerUnit, u"所属单位："},
                 {1028, CBk::kDoubleAccount, u"对应复式账科目："}, {1031, CBk::kSingleAccount, u"对应单式账科目："},
                 {1299, CBk::kNote, u"备注："}};

// The texts the bank's forms print refuse the characters the documents refuse; dates are
// digits.
QString FieldSpec(int id)
{
    switch (id) {
    case 1294:
    case 1295:
    case 1020:
        return QStringLiteral("STRING NOT '|[]\\");
    case 1291:
    case 1292:
        return QStringLiteral("STRING DIGIT");
    default:
        return QStringLiteral("MDBSTRING");
    }
}

// The column's width.
int FieldWidth(int column)
{
    // Filled on the first call and kept, as the column declarations are the same for each editor.
    static QStringList defs;
    if (defs.isEmpty())
        CBk().DeclareTextColumns(&defs);
    // The declarations start at kCode, so a column's place is its distance from kCode. The width
    // is the fourth blank-separated word: a declaration "A B C 40" gives 40. A column outside the
    // list gives -1.
    const int at = column - CBk::kCode;
    return at >= 0 && at < defs.size() ? defs[at].section(u' ', 3, 3).toInt() : -1;
}

} // namespace

CBkModifyDlg::CBkModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(794, db, parent)
{
    BuildStandardTemplate();
    setWindowTitle(QStringLiteral("设置银行账户"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    // Advances the shared `row`, so that successive calls stack their boxes below the standard
    // template's rows.
    const auto combo = [&](int id, const QString& label) {
        auto* box = new QComboBox(this);
        KxSetControlId(box, id);
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(box, row++, 1);
        return box;
    };
    m_pCategory = combo(1300, QStringLiteral("类型："));
    QStringList names;
    GetWayList(-1, nullptr, &names);
    m_pCategory->addItems(names);
    m_pWay = combo(1293, QStringLiteral("拨款方式："));
    GetWayList(0, nullptr, &names);
    m_pWay->addItems(names);
    m_pBank = combo(1301, QStringLiteral("行别："));
    for (const auto& f : kBkFields) {
        CKxEdit* edit = AddEditRow(row, f.id, QString::fromUtf16(f.label));
        if (edit)
            edit->SetValueSpec(FieldSpec(f.id), FieldWidth(f.column));
    }
    PutButtonsLast(row);
    // Connected last on purpose: filling an empty combo box already changes its index, and the
    // handler uses m_pWay and m_pBank, which are null until they are built.
    connect(m_pCategory, &QComboBox::currentIndexChanged, this, [this] { OnCategoryChanged(); });
}

int CBkModifyDlg::ChosenCategory() const
{
    // Goes by the text and not by the index, so the order of the box doesn't matter, but its texts
    // must stay the names that FindWayCode knows.
    return FindWayCode(-1, m_pCategory->currentText());
}

bool CBkModifyDlg::InitForRecord()
{
    return CKxTabModifyDlg::InitForRecord();
}

// Works in both directions: with `save` false the record fills the controls, with true the
// controls fill the record. The base class exchanges its own fields first.
bool CBkModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    auto* record = dynamic_cast<CBk*>(m_pRecord);
    if (!record)
        return true;
    if (!save) {
        int category = record->Category();
        // Applies to a new record whose category has no name. It takes the dialog's category, or 2
        // when there is none: -1 gives 2, 1 stays 1.
        if (record->CodeValue().isEmpty() && GetWayName(-1, category).isEmpty())
            category = m_nCategory < 0 ? 2 : m_nCategory;
        m_pCategory->setCurrentText(GetWayName(-1, category));
        m_pWay->setCurrentText(GetWayName(0, record->Way()));
        m_pBank->clear();
        QStringList lists[2];
        // Read again on each load, so banks added in the meantime appear. The items read "code
        // name", and the code is cut off again at the first blank.
        if (m_pDatabase)
            m_pDatabase->QueryStringColumns(QStringLiteral("Select KNO,NA From XmBank Order By KNO"), QString(),
                                            QVariantList(), lists, 2);
        for (int i = 0; i < lists[0].size(); ++i)
            m_pBank->addItem(lists[0][i] + u' ' + lists[1][i]);
        const QString bank = record->TextValue(CBk::kBank);
        int at = -1;
        for (int i = 0; i < m_pBank->count(); ++i) {
            if (m_pBank->itemText(i).section(u' ', 0, 0) == bank)
                at = i;
        }
        // A bank no longer in the table stays shown as its code, so that saving names it
        // rather than quietly taking another bank.
        if (at < 0 && !bank.isEmpty()) {
            m_pBank->addItem(bank);
            at = m_pBank->count() - 1;
        }
        if (at >= 0)
            m_pBank->setCurrentIndex(at);
    }
    for (const auto& f : kBkFields) {
        QString& value = record->TextValue(f.column);
        // "9012" is shown as "012" and saved as "9012" again. A blank field is saved as empty, not
        // as a lone "9", which would look like a unit code.
        if (f.column == CBk::kOwnerUnit) {
            // Shown without its group digit 9.
            QString shown = value.mid(1);
            DDX_Text(save, f.id, shown);
            if (save)
                value = shown.isEmpty() ? QString() : QStringLiteral("9") + shown;
        } else {
            DDX_Text(save, f.id, value);
        }
    }
    if (save) {
        record->Category() = ChosenCategory();
        record->Way() = FindWayCode(0, m_pWay->currentText());
        record->TextValue(CBk::kBank) = m_pBank->currentText().section(u' ', 0, 0);
    } else {
        // Called directly because the combo box signals only a changed index; a record of the same
        // category as the one before would otherwise keep old enabling.
        OnCategoryChanged();
    }
    return true;
}

// Category 5 has no bank details, 2 and 5 carry the ledger accounts and no choice of way, 0 and 1
// name an owner unit. For category 1, for example, way, bank and owner unit are open and both
// ledger accounts are closed. The note stays as it is, and disabling a field doesn't clear its
// text.
void CBkModifyDlg::OnCategoryChanged()
{
    const int category = ChosenCategory();
    const bool cash = category == 5;
    const bool own = category == 2 || category == 5;
    m_pWay->setEnabled(!own);
    m_pBank->setEnabled(!cash);
    for (const auto& f : kBkFields) {
        QWidget* control = GetDlgItem(f.id);
        if (!control)
            continue;
        if (f.column == CBk::kDoubleAccount || f.column == CBk::kSingleAccount)
            control->setEnabled(own);
        else if (f.column == CBk::kOwnerUnit)
            control->setEnabled(category == 0 || category == 1);
        else if (f.column != CBk::kNote)
            control->setEnabled(!cash);
    }
}

bool CBkModifyDlg::CheckAndSave()
{
    // Remembered before the base class saves, because CBkDlg::FollowEditedCategory compares it
    // with the current tab afterwards. It also becomes the category the next new account starts
    // with.
    m_nCategory = ChosenCategory();
    return CKxTabModifyDlg::CheckAndSave();
}

void CBkList::OnRecordsLoaded(int arg1, CKxTabArray& records, int arg2)
{
    if (m_nCategory >= 0) {
        // Runs backwards so that a removal doesn't shift the records still to be checked. The
        // filter comes before the base class call, which then sees only the chosen category; below
        // 0 nothing is removed.
        for (int i = records.GetSize() - 1; i >= 0; --i) {
            if (records[i].Group3Value(CBk::kCategory) != m_nCategory)
                records.RemoveAt(i);
        }
    }
    CKxTabList::OnRecordsLoaded(arg1, records, arg2);
}

CBkDlg::CBkDlg(CKxDatabase* db, int mode, int unitFilter, const QString& code, int category, QWidget* parent)
    : CKxTabDlg(mode, 760, db, 0, parent), m_nCategory(category)
{
    static CBk table;
    m_tabs.m_pTableClass = &table;
    // The list must be a CBkList, since OnTabChanged casts to it to pass the category on. The
    // factory is therefore set before CreateViews.
    m_tabs.m_listClass = [] { return new CBkList; };
    auto* editor = new CBkModifyDlg(m_pDatabase, nullptr);
    editor->m_nCategory = category;
    m_tabs.m_pRecordDlg = editor;
    m_nUnitFillMode = unitFilter;
    m_tabs.m_nViewMode = 0;
    m_tabs.m_nVariant = 0;
    m_tabs.CreateViews();
    if (GetTable())
        GetTable()->CodeValue() = code;
    setWindowTitle(QStringLiteral("银行账户"));
}

bool CBkDlg::OnInitDialog()
{
    if (!CKxTabDlg::OnInitDialog())
        return false;
    m_pTabs = new QTabBar(this);
    KxSetControlId(m_pTabs, 1300);
    m_tabCategories.clear();
    // The tab for all accounts (-1) would show excluded categories too, so it is left out as soon
    // as one is excluded. m_tabCategories runs parallel to the tabs and must get an entry with
    // each of them.
    if (m_excluded.isEmpty()) {
        m_pTabs->addTab(QStringLiteral("全部"));
        m_tabCategories.append(-1);
    }
    QList<int> codes;
    QStringList names;
    GetWayList(-1, &codes, &names);
    for (int i = 0; i < codes.size(); ++i) {
        if (m_excluded.contains(codes[i]))
            continue;
        m_pTabs->addTab(QString(names[i]).remove(QStringLiteral("账户")));
        m_tabCategories.append(codes[i]);
    }
    // A starting category without a tab falls back to the first tab's, or to -1 when there are no
    // tabs.
    if (!m_tabCategories.contains(m_nCategory))
        m_nCategory = m_tabCategories.value(0, -1);
    if (auto* area = findChild<QWidget*>(QStringLiteral("kxViewArea")))
        if (auto* box = qobject_cast<QVBoxLayout*>(area->layout()))
            box->insertWidget(0, m_pTabs);
    // Set before the signal is connected, so the first fill comes once, from the direct call
    // below.
    m_pTabs->setCurrentIndex(int(m_tabCategories.indexOf(m_nCategory)));
    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int index) { OnTabChanged(index); });
    OnTabChanged(m_pTabs->currentIndex());
    return true;
}

void CBkDlg::OnTabChanged(int index)
{
    const int category = m_tabCategories.value(index, -1);
    auto* list = dynamic_cast<CBkList*>(GetList());
    // Skips a second load when the list already shows this category. An empty list is loaded
    // again, which also covers the first call.
    if (list && list->m_nCategory == category && category == m_nCategory && list->GetRowCount() > 0)
        return;
    m_nCategory = category;
    if (list)
        list->m_nCategory = category;
    if (auto* editor = dynamic_cast<CBkModifyDlg*>(m_tabs.m_pRecordDlg))
        editor->m_nCategory = category;
    // Must come last: the list filters by its own m_nCategory while the records load.
    RefillCurrentView();
}

void CBkDlg::OnRecordSaved()
{
    FollowEditedCategory();
}

void CBkDlg::FollowEditedCategory()
{
    auto* editor = dynamic_cast<CBkModifyDlg*>(m_tabs.m_pRecordDlg);
    // Nothing to follow when the tab shows all categories or the saved one is already current.
    if (!editor || m_nCategory < 0 || editor->m_nCategory == m_nCategory)
        return;
    const int at = int(m_tabCategories.indexOf(editor->m_nCategory));
    // An excluded category has no tab: the list stays as it is.
    if (at >= 0)
        m_pTabs->setCurrentIndex(at);
}
