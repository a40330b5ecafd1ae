/*
 * Gives the calculator dialogs a common button row and a common way from typed input to a kept
 * result. The compute button only runs the derived class's Compute, while CheckData runs it again
 * and stores ResultText when it succeeds.
 */
#include "CalcResultDlg.h"

#include "KxLayout.h"

#include <QHBoxLayout>
#include <QPushButton>

CCalcResultDlg::CCalcResultDlg(int templateId, int bWritable, int computeId, QWidget* parent)
    : CKxDlg(templateId, parent), m_bWritable(bWritable), m_nComputeId(computeId)
{
}

CCalcResultDlg::~CCalcResultDlg() = default;

QBoxLayout* CCalcResultDlg::MakeButtons()
{
    auto* compute = new QPushButton(QStringLiteral("&C.计算"), this);
    KxSetControlId(compute, m_nComputeId);
    auto* ok = new QPushButton(QStringLiteral("&S.确认"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(m_bWritable ? QStringLiteral("&X.取消") : QStringLiteral("&X.关闭"), this);
    KxSetControlId(cancel, IDCANCEL);
    // Hidden rather than left out, so the control still exists under its id; OnInitDialog also
    // disables it.
    ok->setVisible(m_bWritable != 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(compute);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

bool CCalcResultDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    // Derived classes call MakeButtons themselves, so the button may be absent here.
    if (auto* ok = Item<QPushButton>(IDOK); ok && !m_bWritable)
        ok->setEnabled(false);
    UpdateData(false);
    return true;
}

bool CCalcResultDlg::CheckData()
{
    // Computed anew because the input may have changed since the compute button was last used.
    if (!Compute(true))
        return false;
    m_strResult = ResultText();
    return true;
}

bool CCalcResultDlg::OnCommand(int id)
{
    if (id == m_nComputeId) {
        Compute();
        return true;
    }
    return CKxDlg::OnCommand(id);
}
