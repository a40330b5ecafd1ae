#pragma once
// An up-down button pair beside its buddy edit: the buttons step the number in the edit within
// the range; what the user types stays as typed, so a dialog can read it and refuse a number
// outside the range with its own message. Without a buddy the buttons only report their step
// and the dialog changes its edits itself.

#include <QWidget>

class QLineEdit;

class CSpinButtonCtrl : public QWidget
{
    Q_OBJECT

public:
    CSpinButtonCtrl(QLineEdit* buddy, QWidget* parent = nullptr);

    void SetRange(int lower, int upper);
    int GetLower() const { return m_lower; }
    int GetUpper() const { return m_upper; }
    bool InRange(int value) const { return value >= m_lower && value <= m_upper; }
    // The position is the buddy's number.
    void SetPos(int pos);
    int GetPos() const;
    QLineEdit* GetBuddy() const { return m_buddy; }

signals:
    // Up is +1, down -1; sent instead of a change when there is no buddy.
    void Stepped(int delta);

private:
    void Step(int delta);

    QLineEdit* m_buddy;
    int m_lower = 0;
    int m_upper = 100;
};

// An edit for whole numbers with its spin buttons, in one row; `editId` and `spinId` are the
// control numbers.
QWidget* MakeSpinRow(QWidget* parent, int editId, int spinId, CSpinButtonCtrl** spin, int editWidth = 48);
