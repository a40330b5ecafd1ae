/*
 * Extends the voucher generation dialog with a counter account and fills its lines from calculated
 * interest. RunInterestVoucherDialog sets the request before the dialog runs; data exchange then
 * moves the account between edit 1301 and that request, and BuildLines turns the request into
 * lines.
 */
#include "InterestVoucherDlg.h"

#include "KxContext.h"
#include "KxEdit.h"
#include "KxLayout.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

// Any module other than 2 is treated as book 1.
CInterestVoucherDlg::CInterestVoucherDlg(CKxDatabase* db, int module, QWidget* parent)
    : CVoucherGenDlg(798, module == 2 ? 2 : 1, db, 0, parent)
{
}

CInterestVoucherDlg::~CInterestVoucherDlg() = default;

void CInterestVoucherDlg::InitExtraControls()
{
    // The counter account row, below the base's rows.
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    // The row is added only to a vertical box layout and only once; an existing edit 1301 makes a
    // further call do nothing.
    if (!layout || GetDlgItem(1301))
        return;
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&4.对方科目："), this);
    KxSetControlId(label, 1300);
    auto* edit = new CKxEdit(this);
    KxSetControlId(edit, 1301);
    edit->SetValueSpec(QStringLiteral("STRING DIGIT"), 30);
    label->setBuddy(edit);
    row->addWidget(label);
    row->addWidget(edit, 1);
    // Position 1 puts the row directly after the layout's first item.
    layout->insertLayout(1, row);
}

bool CInterestVoucherDlg::DoDataExchange(bool save)
{
    if (!CVoucherGenDlg::DoDataExchange(save))
        return false;
    // The typed account is trimmed on saving, so BuildLines does not see surrounding blanks.
    DDX_Text(save, 1301, m_request.counterAccount);
    if (save)
        m_request.counterAccount = m_request.counterAccount.trimmed();
    return true;
}

bool CInterestVoucherDlg::BuildLines()
{
    if (!BuildInterestVoucherLines(m_pDatabase, m_nBook, m_request, KxContext().GetOperatorCode(), m_lines,
                                   &m_strMessage))
        return false;
    // Without interest nothing is written at all: no empty voucher, no number used.
    if (m_lines.isEmpty()) {
        m_strMessage = QStringLiteral("没有生成有效的分录行！");
        return false;
    }
    return true;
}

void RunInterestVoucherDialog(CKxDatabase* db, int module, const CInterestVoucherRequest& request, QWidget* parent)
{
    CInterestVoucherDlg dlg(db, module, parent);
    // The dialog works on its own copy of the request, so the account typed there does not reach
    // the caller's.
    dlg.m_request = request;
    dlg.m_header.T = request.dates[1];
    dlg.DoModal();
}
