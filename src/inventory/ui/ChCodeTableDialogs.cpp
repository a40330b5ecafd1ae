/*
 * Builds the record dialogs and table dialogs of the inventory code tables on a common pattern. A
 * record dialog's constructor builds the standard template, appends its own rows and moves the
 * buttons below them; its data exchange runs the base class first and then moves the extra fields
 * between the controls and the record's columns, as long as a record is attached. A table dialog
 * hands a static table object and a new record dialog to the tab views, then puts the caller's
 * code into the table that GetTable() returns. The trading partner dialog adds to this an opening
 * balance, which is read when the record is prepared and passed to the record for the duration of
 * the save.
 */
#include "ChCodeTableDialogs.h"

#include "ChCodeTables.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxNumber.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

// A labelled multi-line remarks edit at `row`.
void AddRemarks(QWidget* dlg, QGridLayout* grid, int& row, int id)
{
    auto* label = new QLabel(QStringLiteral("&Q.备    注："), dlg);
    auto* note = new QPlainTextEdit(dlg);
    KxSetControlId(note, id);
    note->setMaximumHeight(60);
    label->setBuddy(note);
    grid->addWidget(label, row, 0, Qt::AlignTop);
    grid->addWidget(note, row++, 1);
}

// Returns a reference into the record, so DDX_Text reads and writes the column's value in place.
// The name has to be a column of the record's table, as the index found is used directly.
QString& Column(CKxTab* record, const char* name) { return record->TextValue(record->FindColumn(QString::fromLatin1(name))); }

// The table, record dialog and variant reach CTableViewTabs::CreateViews() as members, so they
// have to be set before that call. The table is held by pointer and must outlive the dialog, hence
// the function statics the callers pass.
void CreateViews(CTableViewTabs& tabs, const CKxTab* table, CKxTabModifyDlg* recordDlg, int variant)
{
    tabs.m_pTableClass = table;
    tabs.m_pRecordDlg = recordDlg;
    tabs.m_nVariant = variant;
    tabs.CreateViews();
}

} // namespace

CChFunModifyDlg::CChFunModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(868, db, parent)
{
    BuildStandardTemplate();
    auto* grid = qobject_cast<QGridLayout*>(layout());
    // The own rows start below the template's last one. `row` moves on with each row added, so
    // PutButtonsLast gets the first free row.
    int row = grid->rowCount();
    AddRemarks(this, grid, row, 1025);
    PutButtonsLast(row);
}

bool CChFunModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (m_pRecord)
        DDX_Text(save, 1025, Column(m_pRecord, "NT"));
    return true;
}

// `contacts` decides here which rows exist; the exchange and InitForRecord test the same flag, so
// they touch 1002, 1050 and 1036 only where those were created.
CChLbModifyDlg::CChLbModifyDlg(bool contacts, CKxDatabase* db, QWidget* parent)
    : CKxTabModifyDlg(817, db, parent), m_bContacts(contacts)
{
    BuildStandardTemplate();
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    if (m_bContacts) {
        AddEditRow(row, 1002, QStringLiteral("&Z.负 责 人："));
        AddEditRow(row, 1050, QStringLiteral("&T.电    话："));
        AddRemarks(this, grid, row, 1036);
    }
    PutButtonsLast(row);
}

bool CChLbModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (!m_pRecord || !m_bContacts)
        return true;
    DDX_Text(save, 1002, Column(m_pRecord, "NGR"));
    DDX_Text(save, 1050, Column(m_pRecord, "TEL"));
    DDX_Text(save, 1036, Column(m_pRecord, "NT"));
    return true;
}

bool CChLbModifyDlg::InitForRecord()
{
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    if (!m_bContacts)
        return true;
    if (auto* manager = Item<CKxEdit>(1002))
        manager->SetValueSpec(QStringLiteral("MDBSTRING"), 20, -1);
    if (auto* phone = Item<CKxEdit>(1050))
        phone->SetValueSpec(QStringLiteral("MDBSTRING"), 30, -1);
    return true;
}

CChdModifyDlg::CChdModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(847, db, parent)
{
    BuildStandardTemplate();
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    AddRemarks(this, grid, row, 1071);
    PutButtonsLast(row);
}

bool CChdModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (m_pRecord)
        DDX_Text(save, 1071, Column(m_pRecord, "NT"));
    return true;
}

CChTaxRateModifyDlg::CChTaxRateModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(846, db, parent)
{
    BuildStandardTemplate();
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    AddEditRow(row, 1030, QStringLiteral("&R.税    率："));
    // AddEditRow has already moved `row` on, so the percent sign belongs to row - 1, in the column
    // to the right of the edit.
    grid->addWidget(new QLabel(QStringLiteral("％"), this), row - 1, 2);
    PutButtonsLast(row);
}

bool CChTaxRateModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (!m_pRecord)
        return true;
    // The rate is a number in the record but text in the edit. Loading formats it without group
    // commas; saving starts from an empty text that DDX_Text fills, and strips commas before
    // converting, so "1,000" is read as 1000. `value` is a reference, so the assignment changes
    // the record itself.
    double& value = m_pRecord->NumValue(CChTaxRate::kRate);
    QString text = save ? QString() : FormatNumber(value, 0, 0, 6).remove(u',');
    DDX_Text(save, 1030, text);
    if (save)
        value = TextToDouble(text.remove(u','));
    return true;
}

bool CChTaxRateModifyDlg::InitForRecord()
{
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    if (auto* rate = Item<CKxEdit>(1030))
        rate->SetValueSpec(QStringLiteral("NUMBER 0"), 2, 6);
    return true;
}

CChFunDlg::CChFunDlg(CKxDatabase* db, int kind, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
    // One table object per kind, built at first use and shared by later dialogs. A kind other than
    // 1 is treated as 0.
    static const CChFun tables[2] = {CChFun(0), CChFun(1)};
    const int k = kind == 1 ? 1 : 0;
    CreateViews(m_tabs, &tables[k], new CChFunModifyDlg(m_pDatabase, nullptr), k);
    GetTable()->CodeValue() = code;
}

CChLbDlg::CChLbDlg(CKxDatabase* db, int kind, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
    // Kinds 0 to 4 index this array; a kind outside that range, such as -1 or 7, falls back to
    // table 0.
    static const CChLb tables[5] = {CChLb(0), CChLb(1), CChLb(2), CChLb(3), CChLb(4)};
    const int k = kind >= 0 && kind < 5 ? kind : 0;
    CreateViews(m_tabs, &tables[k], new CChLbModifyDlg(true, m_pDatabase, nullptr), k);
    GetTable()->CodeValue() = code;
}

CChxDlg::CChxDlg(CKxDatabase* db, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
    static const CChx table;
    CreateViews(m_tabs, &table, new CChLbModifyDlg(false, m_pDatabase, nullptr), 0);
    GetTable()->CodeValue() = code;
}

CChdDlg::CChdDlg(CKxDatabase* db, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
    static const CChd table;
    CreateViews(m_tabs, &table, new CChdModifyDlg(m_pDatabase, nullptr), 0);
    GetTable()->CodeValue() = code;
}

CChTaxRateDlg::CChTaxRateDlg(CKxDatabase* db, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
    static const CChTaxRate table;
    CreateViews(m_tabs, &table, new CChTaxRateModifyDlg(m_pDatabase, nullptr), 0);
    GetTable()->CodeValue() = code;
}

CChDeshModifyDlg::CChDeshModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(819, db, parent)
{
    BuildStandardTemplate();
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    AddRemarks(this, grid, row, 1036);
    PutButtonsLast(row);
}

bool CChDeshModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (m_pRecord)
        DDX_Text(save, 1036, Column(m_pRecord, "NT"));
    return true;
}

CChDeshDlg::CChDeshDlg(CKxDatabase* db, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
    static const CChDesh table;
    CreateViews(m_tabs, &table, new CChDeshModifyDlg(m_pDatabase, nullptr), 0);
    GetTable()->CodeValue() = code;
}

namespace {
// One text row of the partner dialog: control id, label, record column and the size given to
// SetValueSpec. The constructor, the exchange and InitForRecord loop over the same table, so an
// entry added here is created, exchanged, limited and hidden with the rest; its column must exist
// in the partner table.
struct KhRow
{
    int id;
    const char* label;
    const char* column;
    int size;
};
// The contact and bank rows, hidden for a group.
const KhRow kKhRows[] = {
    {1057, "&Q.全    称：", "QA", 100},   {1011, "&A.地    址：", "ADR", 120},  {1008, "&W.网    址：", "WWW", 50},
    {1005, "&E.邮    箱：", "EMAIL", 50}, {1002, "&M.联 系 人：", "MGR", 20},  {1050, "&T.电    话：", "TEL", 30},
    {1056, "&S.税    号：", "TNO", 30},   {1051, "&B.账    号：", "BNO", 30},  {1052, "&H.银行户名：", "BHA", 60},
    {1053, "&K.开户行名：", "BNA", 60},   {1054, "&D.开户行址：", "BADR", 120},
};
} // namespace

CChKhModifyDlg::CChKhModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(818, db, parent)
{
    setWindowTitle(QStringLiteral("往来客户"));
    BuildStandardTemplate();
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    for (const KhRow& r : kKhRows)
        AddEditRow(row, r.id, QString::fromUtf8(r.label));
    // The limit and the balance are numbers kept as text in members of their own, so they stay out
    // of kKhRows and are handled one by one.
    AddEditRow(row, 1058, QStringLiteral("&X.信用额度："));
    AddEditRow(row, 1055, QStringLiteral("&Y.年初余额："));
    AddRemarks(this, grid, row, 1036);
    PutButtonsLast(row);
}

// Shows or hides an edit together with its label, which is found through its buddy; a label
// without that buddy would stay visible. An id without a control does nothing.
void CChKhModifyDlg::ShowRow(int id, bool show)
{
    if (auto* edit = Item<QWidget>(id)) {
        edit->setVisible(show);
        for (auto* label : findChildren<QLabel*>())
            if (label->buddy() == edit)
                label->setVisible(show);
    }
}

bool CChKhModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (!m_pRecord)
        return true;
    for (const KhRow& r : kKhRows)
        DDX_Text(save, r.id, Column(m_pRecord, r.column));
    DDX_Text(save, 1036, Column(m_pRecord, "NT"));
    DDX_Text(save, 1058, m_strLimit);
    // A group's credit limit is stored as 0, whatever the hidden edit holds.
    if (save)
        m_pRecord->IntValue(CChKh::kCreditLimit) = m_nSubCount > 0 ? 0 : m_strLimit.trimmed().toInt();
    // The balance stops in m_strBalance and is not written to the record here; CheckAndSave hands
    // it over.
    DDX_Text(save, 1055, m_strBalance);
    return true;
}

bool CChKhModifyDlg::InitForRecord()
{
    // The limit text is set before the base call, so that any exchange done there starts from this
    // record's limit and not from the text of the record before.
    auto* partner = dynamic_cast<CChKh*>(m_pRecord);
    if (partner)
        m_strLimit = QString::number(partner->IntValue(CChKh::kCreditLimit));
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    for (const KhRow& r : kKhRows)
        if (auto* edit = Item<CKxEdit>(r.id))
            edit->SetValueSpec(QStringLiteral("MDBSTRING"), r.size, -1);
    if (auto* limit = Item<CKxEdit>(1058))
        limit->SetValueSpec(QStringLiteral("NUMBER 0"), 16, 0);
    if (auto* balance = Item<CKxEdit>(1055))
        balance->SetValueSpec(QStringLiteral("NUMBER"), 16, 2);
    const bool group = m_nSubCount > 0;
    // Decides whether the balance row is shown, whether a balance is read below and whether
    // CheckAndSave passes one on. It can be true only for a CChKh record, so the code under it
    // uses `partner` without another test.
    m_bBalance = partner && !group && partner->MayEnterOpeningBalance();
    ShowRow(1055, m_bBalance);
    for (const KhRow& r : kKhRows)
        ShowRow(r.id, !group);
    ShowRow(1058, !group);
    if (group) {
        m_strLimit = QStringLiteral("0");
        if (auto* limit = Item<CKxEdit>(1058))
            limit->setText(m_strLimit);
    }
    m_strBalance.clear();
    if (m_bBalance) {
        // A new partner below a former leaf starts with that leaf's balance.
        QString code;
        // Mode 0 reads the balance of the record's own code. Otherwise the parent's code is used,
        // but only if the count gives 0 and `counted` is still true, so a failed count does not
        // pass for zero. For example, a new partner under the leaf 01 shows the balance of 01; at
        // the top level `code` stays empty and the balance is 0.
        if (m_nMode == 0)
            code = partner->CodeValue();
        else if (m_pParent && !m_pParent->CodeValue().isEmpty() && m_nSubCount == 0) {
            CChKh below(partner->m_nKind);
            below.CodeValue() = m_pParent->CodeValue();
            bool counted = true;
            if (below.CountWhere(m_pDatabase, partner->m_nKind, false, true, CKxTab::MATCH_KEY, nullptr, 0, &counted) == 0
                && counted)
                code = m_pParent->CodeValue();
        }
        double amount = 0;
        if (!code.isEmpty() && !partner->ReadOpeningBalance(m_pDatabase, code, &amount))
            amount = 0;
        m_strBalance = DoubleToText(amount);
    }
    // The balance text is made only after the base call, so it is put into the edit directly.
    if (auto* balance = Item<CKxEdit>(1055))
        balance->setText(m_strBalance);
    // The rows shown differ between a group and a single partner, so the height is fitted again
    // for each record.
    adjustSize();
    return true;
}

// The record receives a pointer to the local `amount`, which is valid only until this method
// returns. ClearDialogSave therefore has to follow the base call whether it succeeded or not. A
// null pointer is passed when the balance row was not offered.
bool CChKhModifyDlg::CheckAndSave()
{
    auto* partner = dynamic_cast<CChKh*>(m_pRecord);
    if (!partner)
        return CKxTabModifyDlg::CheckAndSave();
    const double amount = TextToDouble(m_strBalance);
    partner->SetDialogSave(m_bBalance ? &amount : nullptr);
    const bool saved = CKxTabModifyDlg::CheckAndSave();
    partner->ClearDialogSave();
    return saved;
}

CChKhDlg::CChKhDlg(CKxDatabase* db, int kind, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
    static const CChKh tables[2] = {CChKh(0), CChKh(1)};
    const int k = kind == 1 ? 1 : 0;
    // Has to be set before CreateViews, so that the views get a CChKhList, which knows the
    // opening-balance columns.
    m_tabs.m_listClass = [] { return new CChKhList; };
    CreateViews(m_tabs, &tables[k], new CChKhModifyDlg(m_pDatabase, nullptr), k);
    GetTable()->CodeValue() = code;
}

// Outside the opening-balance view the columns stay as they came in. The four lists are parallel:
// entry i of each describes column i, so a column must be added to all of them.
void CChKhList::OnColumnsBuilt(QStringList& captions, QList<int>& widths, QList<int>& formats, QList<int>& ids)
{
    if (!IsOpeningView())
        return;
    captions = {QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("信用额度"), QStringLiteral("年初余额")};
    widths = {60, 150, 80, 110};
    formats = {LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_RIGHT};
    ids = {2000, 2002, CChKh::kCreditLimit, CChKh::kOpeningBalance};
}

// The balances are filled into the records before the base handler receives them. They are read
// for the parent now shown; if the table is not a CChKh the records pass on unchanged.
void CChKhList::OnRecordsLoaded(int arg1, CKxTabArray& records, int arg2)
{
    if (IsOpeningView()) {
        if (const auto* partner = dynamic_cast<const CChKh*>(m_pTable))
            partner->FillOpeningBalances(GetDatabase(), CurrentParent(), records);
    }
    CKxTabList::OnRecordsLoaded(arg1, records, arg2);
}
