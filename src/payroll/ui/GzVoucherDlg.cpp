/*
 * Fills the kind combo, keeps its index in m_nKind and hands that index to the payroll engine when
 * the lines are built.
 */
#include "GzVoucherDlg.h"

#include "GzVoucher.h"
#include "KxUnitServices.h"

#include <QComboBox>

CGzVoucherDlg::CGzVoucherDlg(CKxDatabase* db, QWidget* parent) : CVoucherGenDlg(807, 1, db, 2, parent)
{
    if (auto* kind = Item<QComboBox>(2003))
        connect(kind, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) { m_nKind = index; });
}

void CGzVoucherDlg::InitExtraControls()
{
    auto* kind = Item<QComboBox>(2003);
    if (!kind)
        return;
    kind->clear();
    for (int type = 0; type < 4; ++type)
        kind->addItem(GetGzVoucherTypeText(type));
    kind->setCurrentIndex(0);
    m_nKind = 0;
}

bool CGzVoucherDlg::BuildLines()
{
    // qMax turns the unset kind -1 into 0; an engine result other than 1 counts as failure.
    return BuildGzVoucherLines(m_pDatabase, qMax(0, m_nKind), GetCurrentUnitCode(), m_header.TT, m_lines, &m_strMessage)
           == 1;
}
