/*
 * Runs the shared part of the payment dialogs: choosing a unit, an account, a customer and the
 * operators, and moving them between the boxes and m_record. A change of unit refills the accounts
 * and looks the customer up again; typing or picking a customer does only the lookup. m_customers
 * keeps the last customer found and supplies the name shown beside the code. Since each lookup
 * first reads the boxes into m_record, they must already hold the record's values when it runs.
 * Query mode allows an empty account and a customer prefix, which a settlement does not.
 */
#include "ChJsBaseDlg.h"

#include "ChCodeTableDialogs.h"
#include "ChYeDlg.h"
#include "KxComboHelpers.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "StockReportCombos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

CChJsBaseDlg::CChJsBaseDlg(CKxDatabase* db, int templateId, QWidget* parent) : CKxVrkDlg(templateId, db, parent, 128)
{
    m_bEnterMovesFocus = false;
    m_bMonthOptional = true;
    m_pCustomer = new CKxEdit(this);
    KxSetControlId(m_pCustomer, 1052);
    m_pAccount = new QComboBox(this);
    KxSetControlId(m_pAccount, 1050);
    connect(m_pCustomer, &QLineEdit::textEdited, this, [this] {
        if (!m_bInitializing)
            OnCustomerChanged();
    });
    // Only template 837 gets its layout here. The customer and account boxes exist for every
    // template, because the other methods use them without a null test.
    if (templateId == 837)
        BuildQueryLayout();
}

void CChJsBaseDlg::BuildQueryLayout()
{
    // Has to be set before OnInitDialog, where FillAccounts and OnCustomerChanged already behave
    // differently for a query.
    m_bQuery = true;
    setWindowTitle(QStringLiteral("货款收取明细表"));
    AddReportRowLabel(this, 1070, "&U.单位：", 7);
    PlaceReportControl(new QComboBox(this), 2001, ReportDialogUnits(49, 7, 150, 12));
    AddReportRowLabel(this, 1049, "&Z.账户：", 23);
    // The account and customer boxes received their ids in the constructor, so 0 is passed for
    // them here. The rows stand 16 units apart, from 7 down to 103.
    PlaceReportControl(m_pAccount, 0, ReportDialogUnits(49, 23, 150, 12));
    AddReportRowLabel(this, 1051, "&K.客户：", 39);
    PlaceReportControl(m_pCustomer, 0, ReportDialogUnits(49, 39, 60, 12));
    PlaceReportControl(new QPushButton(QStringLiteral("…"), this), 1068, ReportDialogUnits(111, 39, 14, 12));
    auto* name = new QLabel(this);
    name->setFrameShape(QFrame::StyledPanel);
    PlaceReportControl(name, 1069, ReportDialogUnits(127, 39, 154, 12));
    AddReportRowLabel(this, 0, "&T.时间：", 55);
    PlaceReportControl(new QComboBox(this), 2004, ReportDialogUnits(49, 55, 40, 12));
    PlaceReportControl(new QComboBox(this), 2008, ReportDialogUnits(91, 55, 30, 12));
    PlaceReportControl(new QComboBox(this), 2009, ReportDialogUnits(123, 55, 30, 12));
    PlaceReportControl(new QCheckBox(QStringLiteral("至"), this), 2013, ReportDialogUnits(155, 55, 18, 12));
    PlaceReportControl(new QComboBox(this), 2011, ReportDialogUnits(175, 55, 30, 12));
    PlaceReportControl(new QComboBox(this), 2012, ReportDialogUnits(207, 55, 30, 12));
    AddReportRowLabel(this, 1425, "&Z.账簿：", 71);
    PlaceReportControl(new QComboBox(this), 2015, ReportDialogUnits(49, 71, 150, 12));
    AddReportRowLabel(this, 1060, "&C.收款：", 87);
    PlaceReportControl(new QComboBox(this), 1426, ReportDialogUnits(49, 87, 150, 12));
    AddReportRowLabel(this, 0, "&F.复核：", 103);
    PlaceReportControl(new QComboBox(this), 1427, ReportDialogUnits(49, 103, 150, 12));
    auto* ok = new QPushButton(QStringLiteral("&S.确定"), this);
    ok->setDefault(true);
    PlaceReportControl(ok, IDOK, ReportDialogUnits(195, 122, 42, 14));
    PlaceReportControl(new QPushButton(QStringLiteral("&X.取消"), this), IDCANCEL, ReportDialogUnits(239, 122, 42, 14));
    // The height is the top of the buttons, 122, plus their height of 14 and a margin of 16, which
    // makes 152 units.
    resize(ReportDialogUnits(0, 0, 288, 122 + 14 + 16).size());
}

bool CChJsBaseDlg::OnInitDialog()
{
    CKxVrkDlg::OnInitDialog();
    // While this is set, the edit handler connected in the constructor starts no lookup.
    m_bInitializing = 1;
    const QString side = GetPayReceiveChar(m_record.F);
    setWindowTitle(FormatString("打开实%s货款明细表", side));
    if (auto* l = Item<QLabel>(1060))
        l->setText(FormatString("&C.%s款：", side));
    // The length of the customer box comes from the size of the code column in the customer table.
    m_pCustomer->SetValueSpec(QStringLiteral("STRING DIGIT"),
                              m_customers.GetColumnSize(m_customers.FindColumn(m_customers.GetCodeColumn())), -1);
    // Puts the record's customer into its box before RefillUnitCombo runs. That call ends in a
    // lookup which reads the box back, and an empty box would wipe m_record.FNO.
    UpdateData(false);
    const bool selector = InitUnitSelector(1070, 2001, 0, 2, QString(), QStringLiteral("全部"));
    RefillUnitCombo();
    if (!selector) {
        // Without a unit to choose the rows close up under the top edge; so does the
        // account row when there is no account to choose.
        QWidget* top = GetDlgItem(2001);
        // The count was set by FillAccounts inside RefillUnitCombo, so this test cannot move above
        // that call.
        if (m_nAccountCount == 0) {
            ShowItemRange(1049, 1050, SW_HIDE, 0);
            AlignRowsWith(GetDlgItem(1052), top, 20);
        } else {
            AlignRowsWith(GetDlgItem(1050), top, 20);
        }
        StretchWindowTo(this, GetDlgItem(IDOK), 30, 16);
    }
    // The boxes from here on are looked up by id and skipped if the template has none. Entry 5 of
    // OPR belongs to the payment box and entry 6 to the review box, the same pairs as in
    // CheckAndSave.
    if (auto* combo = Item<QComboBox>(1426))
        FillOperatorComboOf(combo, m_pDatabase, m_record.OPR[5], true);
    if (auto* combo = Item<QComboBox>(1427))
        FillOperatorComboOf(combo, m_pDatabase, m_record.OPR[6], true);
    if (auto* combo = Item<QComboBox>(2015))
        FillLedgerKindCombo(*combo, m_nLedgerKind, false, m_pDatabase);
    UpdateData(false);
    OnCustomerChanged();
    m_bInitializing = 0;
    return true;
}

bool CChJsBaseDlg::CheckAndSave()
{
    if (!CKxVrkDlg::CheckAndSave())
        return false;
    if (GetDlgItem(1425)) {
        // The ledger kind is the first character of the chosen entry, so an entry that starts with
        // 2 gives 2.
        if (auto* combo = Item<QComboBox>(2015))
            m_nLedgerKind = TextToInt(GetComboSelText(combo).left(1));
    }
    const std::pair<int, int> operators[] = {{1426, 5}, {1427, 6}};
    for (const auto& [id, step] : operators) {
        if (auto* combo = Item<QComboBox>(id))
            GetComboOperatorCode(combo, m_record.OPR[step], true);
    }
    return true;
}

CChJsBaseDlg::~CChJsBaseDlg() = default;

bool CChJsBaseDlg::DoDataExchange(bool save)
{
    if (!CKxVrkDlg::DoDataExchange(save))
        return false;
    if (save) {
        m_record.FNO = m_pCustomer->text().trimmed();
        // The code is kept as the entry's data, since the shown text also holds the name. No
        // selection gives an empty account. The other direction leaves the account box alone,
        // because FillAccounts selects its entry.
        m_record.JNO = m_pAccount->currentIndex() < 0 ? QString() : m_pAccount->currentData().toString();
    } else {
        m_pCustomer->setText(m_record.FNO);
    }
    // The name appears only while the customer last found has exactly the code in the record.
    // After an edit it stays blank until the next lookup succeeds, and a prefix in a query shows
    // no name here.
    if (auto* name = Item<QLabel>(1069))
        name->setText(m_customers.CodeValue() == m_record.FNO && !m_record.FNO.isEmpty() ? m_customers.NameValue()
                                                                                         : QString());
    return true;
}

void CChJsBaseDlg::FillAccounts()
{
    const QSignalBlocker block(m_pAccount);
    m_pAccount->clear();
    CChDesh accounts;
    CKxTabArray list;
    const QString unit = GetCurrentUnitCode();
    accounts.LoadByKeyDefault(m_pDatabase, QString(), &list, CKxTab::MATCH_BRANCH, &unit, 0);
    // Counts the real accounts only, without the empty entry of a query, because OnInitDialog
    // hides the account row when it is 0.
    m_nAccountCount = list.GetSize();
    // A query offers every account through an empty first entry.
    if (m_bQuery)
        m_pAccount->addItem(QString(), QString());
    // Entry 0 is the default, or -1 when the list will be empty. In a query with three accounts, a
    // record naming the second selects entry 2, after the empty entry. An account that is not
    // listed falls back to entry 0, which the next save exchange writes into m_record.JNO.
    int selected = m_pAccount->count() + m_nAccountCount > 0 ? 0 : -1;
    for (int i = 0; i < list.GetSize(); ++i) {
        m_pAccount->addItem(list[i].GetCodeNameText(), list[i].CodeValue());
        if (list[i].CodeValue() == m_record.JNO)
            selected = m_pAccount->count() - 1;
    }
    m_pAccount->setCurrentIndex(selected);
}

// Reads the boxes, looks the code up within the current unit and shows the name and, where the
// dialog has the label, the credit limit. Returns whether a customer was found; an empty code
// counts as not found.
bool CChJsBaseDlg::OnCustomerChanged()
{
    UpdateData(true);
    m_customers = CChKh(CustomerKind());
    bool found = false;
    if (!m_record.FNO.isEmpty()) {
        const QString unit = GetCurrentUnitCode();
        QString ignored;
        // A query may name a group of customers (a prefix); a settlement needs one customer.
        found = m_bQuery ? m_customers.LoadByKey(m_pDatabase, m_customers.m_nKind, m_record.FNO, nullptr,
                                                 CKxTab::MATCH_KEY, &unit, 0)
                               > 0
                         : m_customers.LoadByCode(m_pDatabase, m_customers.m_nKind, &unit, m_record.FNO, false,
                                                  &ignored)
                               == 1;
    }
    // Drops whatever a failed lookup left behind, so that DoDataExchange cannot match it later.
    if (!found)
        m_customers = CChKh(CustomerKind());
    if (auto* name = Item<QLabel>(1069))
        name->setText(found ? m_customers.NameValue() : QString());
    if (auto* limit = Item<QLabel>(1072))
        limit->setText(found ? FormatNumber(m_customers.IntValue(CChKh::kCreditLimit), 0, 2, 2) : QString());
    return found;
}

void CChJsBaseDlg::OnPickCustomer()
{
    // Brings the typed code into the record, so that the picker starts from it.
    UpdateData(true);
    CChKhDlg dlg(m_pDatabase, CustomerKind(), m_nCustomerPickMode ? 2 : 1, m_record.FNO);
    if (dlg.DoModal() != IDOK || !dlg.GetTable())
        return;
    m_record.FNO = dlg.GetTable()->CodeValue();
    // The box must be set before the lookup, which reads it back into the record. Setting text
    // from code does not raise textEdited, hence the direct call below.
    m_pCustomer->setText(m_record.FNO);
    OnCustomerChanged();
}

void CChJsBaseDlg::RefillUnitCombo()
{
    CKxVrkDlg::RefillUnitCombo();
    if (m_pOwnerUnit)
        *m_pOwnerUnit = GetCurrentUnitCode();
    // The accounts depend on the unit and come before the lookup, whose exchange reads the
    // selected account; an unfilled box would clear m_record.JNO.
    FillAccounts();
    OnCustomerChanged();
}

bool CChJsBaseDlg::OnCommand(int id)
{
    if (id == 1068) {
        OnPickCustomer();
        return true;
    }
    return CKxVrkDlg::OnCommand(id);
}
