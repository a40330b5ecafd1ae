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

QString& Column(CKxTab* record, const char* name) { return record->TextValue(record->FindColumn(QString::fromLatin1(name))); }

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
    grid->addWidget(new QLabel(QStringLiteral("％"), this), row - 1, 2);
    PutButtonsLast(row);
}

bool CChTaxRateModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (!m_pRecord)
        return true;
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
    static const CChFun tables[2] = {CChFun(0), CChFun(1)};
    const int k = kind == 1 ? 1 : 0;
    CreateViews(m_tabs, &tables[k], new CChFunModifyDlg(m_pDatabase, nullptr), k);
    GetTable()->CodeValue() = code;
}

CChLbDlg::CChLbDlg(CKxDatabase* db, int kind, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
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
