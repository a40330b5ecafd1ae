/*
 * Builds a date, unit and number form in code, giving each control the numeric id by which the
 * dialog classes find it. The constructor splits the date into fields; OnInitDialog applies the
 * shown and enabled flags, fills the unit selector and copies the fields into the controls. The
 * caption, flags and number must therefore be set before OnInitDialog runs here.
 */
#include "GdPeriodDlg.h"

#include "KxEdit.h"
#include "KxLayout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

CGdPeriodDlg::CGdPeriodDlg(CKxDatabase* db, const QString& date, QWidget* parent) : CKxVrkDlg(845, db, parent, 128)
{
    // left and mid give empty strings past the end, so 202403 yields 2024, 03 and no day.
    m_strYear = date.left(4);
    m_strMonth = date.mid(4, 2);
    m_strDay = date.mid(6);
    m_bMonthOptional = true;
    auto* grid = new QGridLayout(this);
    const auto label = [&](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        KxSetControlId(l, id);
        return l;
    };
    const auto combo = [&](int id) {
        auto* c = new QComboBox(this);
        KxSetControlId(c, id);
        return c;
    };
    grid->addWidget(label(2000, QStringLiteral("独立核算单位：")), 0, 0);
    grid->addWidget(combo(2001), 0, 1, 1, 3);
    grid->addWidget(label(1184, QStringLiteral("时间：")), 1, 0);
    // Ids 2004, 2005 and 2006 are year, month and day, the order of the arrays in OnInitDialog.
    for (int i = 0; i < 3; ++i)
        grid->addWidget(combo(2004 + i), 1, 1 + i);
    grid->addWidget(label(1094, QStringLiteral("业务号：")), 2, 0);
    auto* number = new CKxEdit(this);
    KxSetControlId(number, 1095);
    grid->addWidget(number, 2, 1, 1, 3);
    auto* ok = new QPushButton(QStringLiteral("&O.打开"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("&X.关闭"), this);
    KxSetControlId(close, IDCANCEL);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    grid->addLayout(buttons, 3, 0, 1, 4);
}

bool CGdPeriodDlg::DoDataExchange(bool save)
{
    CKxVrkDlg::DoDataExchange(save);
    DDX_Text(save, 1095, m_strNumber);
    return true;
}

bool CGdPeriodDlg::OnInitDialog()
{
    CKxVrkDlg::OnInitDialog();
    setWindowTitle(m_strCaption);
    const int shown[3] = {m_bYearShown, m_bMonthShown, m_bDayShown};
    const int enabled[3] = {m_bYearEnabled, m_bMonthEnabled, m_bDayEnabled};
    for (int i = 0; i < 3; ++i)
        ShowItem(2004 + i, shown[i] ? SW_SHOW : SW_HIDE, enabled[i]);
    m_nUnitSelector = InitUnitSelector(-1, -1, -1, m_nUnitSelector, QString(), QStringLiteral("全部")) ? 1 : 0;
    // The laid-out rows close up behind what is hidden.
    if (!m_bShowNumber)
        for (int id : {1094, 1095})
            ShowItem(id, SW_HIDE);
    // The fields reach the controls once the selector is filled, and the resize comes last so that
    // the window fits the rows still visible.
    UpdateData(false);
    adjustSize();
    return true;
}
