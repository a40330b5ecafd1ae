/*
 * Both arrows end in Step, which adds its delta to the number in the edit and writes the result
 * back through SetPos, clamped to the range. The edit's text is the only store of the position, so
 * GetPos parses it anew on each call. MakeSpinRow builds the usual pair of edit and buttons and
 * hands the buttons back through its pointer argument.
 */
#include "SpinButtonCtrl.h"

#include "KxLayout.h"
#include "KxNumber.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

CSpinButtonCtrl::CSpinButtonCtrl(QLineEdit* buddy, QWidget* parent) : QWidget(parent), m_buddy(buddy)
{
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        b->setFixedSize(16, 11);
        b->setAutoRepeat(true);
        // A click on an arrow leaves the focus where it is, so the edit does not lose it.
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up);
    layout->addWidget(down);
}

void CSpinButtonCtrl::SetRange(int lower, int upper)
{
    // The text in the edit is not touched: a number outside the new range stays until the next
    // step or SetPos.
    m_lower = lower;
    m_upper = upper;
}

void CSpinButtonCtrl::SetPos(int pos)
{
    if (!m_buddy)
        return;
    m_buddy->setText(QString::number(qBound(m_lower, pos, m_upper)));
}

int CSpinButtonCtrl::GetPos() const
{
    return m_buddy ? qBound(m_lower, TextToInt(m_buddy->text()), m_upper) : m_lower;
}

void CSpinButtonCtrl::Step(int delta)
{
    if (!m_buddy) {
        // With no edit to ask, the control's own enabled state decides.
        if (isEnabled())
            emit Stepped(delta);
        return;
    }
    if (!m_buddy->isEnabled())
        return;
    // With the range 0 to 100 and 500 typed, up makes 501 and SetPos writes 100.
    SetPos(TextToInt(m_buddy->text()) + delta);
}

QWidget* MakeSpinRow(QWidget* parent, int editId, int spinId, CSpinButtonCtrl** spin, int editWidth)
{
    auto* row = new QWidget(parent);
    auto* edit = new QLineEdit(row);
    // Far wider than a usual range, so that a number outside it can still be typed and read.
    edit->setValidator(new QIntValidator(-999999, 999999, edit));
    edit->setFixedWidth(editWidth);
    KxSetControlId(edit, editId);
    auto* buttons = new CSpinButtonCtrl(edit, row);
    KxSetControlId(buttons, spinId);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    layout->addStretch(1);
    *spin = buttons;
    return row;
}
