#include "ChJsBaseDlg.h"

#include "ChCodeTableDialogs.h"
#include "KxComboHelpers.h"
#include "KxEdit.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxUnitServices.h"

#include <QComboBox>
#include <QLabel>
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
}

CChJsBaseDlg::~CChJsBaseDlg() = default;

bool CChJsBaseDlg::DoDataExchange(bool save)
{
    if (!CKxVrkDlg::DoDataExchange(save))
        return false;
    if (save) {
        m_record.FNO = m_pCustomer->text().trimmed();
        m_record.JNO = m_pAccount->currentIndex() < 0 ? QString() : m_pAccount->currentData().toString();
    } else {
        m_pCustomer->setText(m_record.FNO);
    }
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
    m_nAccountCount = list.GetSize();
    int selected = m_nAccountCount > 0 ? 0 : -1;
    for (int i = 0; i < list.GetSize(); ++i) {
        m_pAccount->addItem(list[i].GetCodeNameText(), list[i].CodeValue());
        if (list[i].CodeValue() == m_record.JNO)
            selected = i;
    }
    m_pAccount->setCurrentIndex(selected);
}

bool CChJsBaseDlg::OnCustomerChanged()
{
    UpdateData(true);
    m_customers = CChKh(CustomerKind());
    bool found = false;
    if (!m_record.FNO.isEmpty()) {
        const QString unit = GetCurrentUnitCode();
        QString ignored;
        found = m_customers.LoadByCode(m_pDatabase, m_customers.m_nKind, &unit, m_record.FNO, false, &ignored) == 1;
    }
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
    UpdateData(true);
    CChKhDlg dlg(m_pDatabase, CustomerKind(), m_nCustomerPickMode ? 2 : 1, m_record.FNO);
    if (dlg.DoModal() != IDOK || !dlg.GetTable())
        return;
    m_record.FNO = dlg.GetTable()->CodeValue();
    m_pCustomer->setText(m_record.FNO);
    OnCustomerChanged();
}

void CChJsBaseDlg::RefillUnitCombo()
{
    CKxVrkDlg::RefillUnitCombo();
    if (m_pOwnerUnit)
        *m_pOwnerUnit = GetCurrentUnitCode();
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
