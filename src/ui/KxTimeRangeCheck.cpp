/*
 * Derives m_bPeriodGiven from box 1124 and m_bRange from 2013, then enables the period boxes by
 * these flags.
 */
#include "KxLayout.h"
#include "KxPeriodControls.h"

#include <QAbstractButton>
#include <QWidget>

void CKxPeriodControls::OnTimeRangeCheck(QWidget* window)
{
    // A box the window lacks counts as unchecked.
    auto checked = [window](int id) {
        auto* box = qobject_cast<QAbstractButton*>(KxFindControl(window, id));
        return box && box->isChecked();
    };
    m_bPeriodGiven = checked(1124) ? 1 : 0;
    m_bRange = checked(2013) ? 1 : 0;
    for (int id = 2004; id <= 2013; ++id) {
        if (QWidget* control = KxFindControl(window, id)) {
            const bool end = id == 2011 || id == 2012;
            control->setEnabled(m_bPeriodGiven && (!end || m_bRange));
        }
    }
}
