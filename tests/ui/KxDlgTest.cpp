// The common dialog base as a user meets it: OK, Enter, Esc, the check that keeps the dialog
// open, and the helpers that show, hide and move its controls.

#include "KxLayout.h"
#include "KxDlg.h"
#include "KxCommandEvent.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// A record dialog: a name (1001) that must not be empty, an amount (1002) that must be a
// number, and a note (1003). What it stores reaches `saved` only after every check passed.
class CRecordDlg : public CKxDlg
{
public:
    // The list belongs to the caller and must outlive the dialog, which keeps only the pointer and
    // appends to it on OK.
    explicit CRecordDlg(QStringList* saved) : CKxDlg(801), m_saved(saved)
    {
        setWindowTitle(QString::fromUtf8("记录"));
        auto* grid = new QGridLayout(this);
        const char* captions[] = {"名称：", "金额：", "备注："};
        // Row i gets label 2001 + i and edit 1001 + i, so the amount row is 2002 and 1002. The
        // edits are created from top to bottom, and Qt takes that as the tab order, which leads
        // from 1001 to 1002.
        for (int i = 0; i < 3; ++i) {
            auto* label = new QLabel(QString::fromUtf8(captions[i]), this);
            KxSetControlId(label, 2001 + i);
            auto* edit = new QLineEdit(this);
            KxSetControlId(edit, 1001 + i);
            grid->addWidget(label, i, 0);
            grid->addWidget(edit, i, 1);
        }
        auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
        KxSetControlId(ok, IDOK);
        auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
        KxSetControlId(cancel, IDCANCEL);
        grid->addWidget(ok, 3, 0);
        grid->addWidget(cancel, 3, 1);
    }

    QString m_name, m_amount, m_note;
    // Counts the runs of CheckAndSave, so that a test can show that none took place.
    int m_checks = 0;

protected:
    // One routine serves both directions: with save set the texts go from the controls to the
    // members, otherwise back. CheckAndSave reads only the members, so it depends on an exchange
    // with save set having run first.
    bool DoDataExchange(bool save) override
    {
        DDX_Text(save, 1001, m_name);
        DDX_Text(save, 1002, m_amount);
        DDX_Text(save, 1003, m_note);
        return true;
    }
    // The first failing check ends the run: FailAt names the control and the message, and its
    // result keeps the dialog open. Storing comes last, so a name that passed is not kept when the
    // amount fails.
    bool CheckAndSave() override
    {
        ++m_checks;
        if (m_name.trimmed().isEmpty())
            return FailAt(1001, QString::fromUtf8("名称不能为空！"));
        bool number = false;
        m_amount.toDouble(&number);
        if (!number)
            return FailAt(1002, QString::fromUtf8("金额必须是数字！"));
        *m_saved << m_name << m_amount << m_note;
        return true;
    }

private:
    QStringList* m_saved;
};

QLineEdit* RecordEdit(CKxDlg& dlg, int id)
{
    return dlg.Item<QLineEdit>(id);
}

} // namespace

TEST(KxDlg, SecondFailingCheckKeepsDialogOpenWithFocusOnItsControl)
{
    CScriptedPrompt prompt;
    QStringList saved;
    CRecordDlg dlg(&saved);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QTest::keyClicks(RecordEdit(dlg, 1001), QStringLiteral("Cash"));
    QTest::keyClicks(RecordEdit(dlg, 1002), QStringLiteral("12x"));

    // The name passes, so the only message to expect is the one for 12x.
    prompt.ExpectMessage(QString::fromUtf8("金额必须是数字！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.focusWidget(), RecordEdit(dlg, 1002));
    EXPECT_TRUE(saved.isEmpty()) << "nothing is stored before every check passed";
    KxTest::SaveScreenshot(&dlg, QStringLiteral("CKxDlg-check-failed"));

    RecordEdit(dlg, 1002)->setText(QStringLiteral("12.50"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);
    // The texts are stored as typed: 12.50 keeps its last zero, and the untouched note is stored
    // as an empty text.
    EXPECT_EQ(saved, (QStringList{QStringLiteral("Cash"), QStringLiteral("12.50"), QString()}));
}

TEST(KxDlg, FirstFailingCheckWinsAndOkDisabledDoesNothing)
{
    CScriptedPrompt prompt;
    QStringList saved;
    CRecordDlg dlg(&saved);
    dlg.show();
    // The name is still empty, so both checks would fail. Only the message for the name is queued,
    // because the second check must not be reached.
    RecordEdit(dlg, 1002)->setText(QStringLiteral("abc"));
    prompt.ExpectMessage(QString::fromUtf8("名称不能为空！"));
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_EQ(dlg.focusWidget(), RecordEdit(dlg, 1001));

    // Disabled OK: pressing Enter with focus moving off, or sending OK, runs no check.
    dlg.Item<QPushButton>(IDOK)->setEnabled(false);
    const int checks = dlg.m_checks;
    // OnOK is called directly, because a click on a disabled button would not get as far as the
    // dialog.
    dlg.OnOK();
    EXPECT_EQ(dlg.m_checks, checks);
    EXPECT_TRUE(dlg.isVisible());
}

TEST(KxDlg, EnterMovesFocusOrRunsOkAndEscCancels)
{
    CScriptedPrompt prompt;
    QStringList saved;
    CRecordDlg dlg(&saved);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    RecordEdit(dlg, 1001)->setFocus();
    // The amount is still empty here, so running OK would have raised a message; Enter only passes
    // the focus on.
    QTest::keyClick(RecordEdit(dlg, 1001), Qt::Key_Return);
    EXPECT_EQ(dlg.focusWidget(), RecordEdit(dlg, 1002));
    EXPECT_TRUE(dlg.isVisible());

    // With the flag off the same key runs OK, so both fields need valid texts for the dialog to
    // close.
    dlg.m_bEnterMovesFocus = false;
    RecordEdit(dlg, 1001)->setText(QStringLiteral("A"));
    RecordEdit(dlg, 1002)->setText(QStringLiteral("1"));
    QTest::keyClick(RecordEdit(dlg, 1002), Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);

    CRecordDlg other(&saved);
    other.show();
    QApplication::setActiveWindow(&other);
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(other.result(), IDCANCEL);
}

TEST(KxDlg, ShowItemLeavesStaticTextsEnabled)
{
    QStringList saved;
    CRecordDlg dlg(&saved);
    dlg.show();
    // The third argument 0 disables the control as well as hiding it, but a static text such as
    // 2001 stays enabled. Without that argument, as in the SW_SHOW call below, the control is
    // enabled again.
    dlg.ShowItem(2001, SW_HIDE, 0);
    dlg.ShowItem(1001, SW_HIDE, 0);
    EXPECT_FALSE(dlg.GetDlgItem(2001)->isVisible());
    EXPECT_TRUE(dlg.GetDlgItem(2001)->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(1001)->isEnabled());
    dlg.ShowItem(1001, SW_SHOW);
    EXPECT_TRUE(dlg.GetDlgItem(1001)->isVisible());
    EXPECT_TRUE(dlg.GetDlgItem(1001)->isEnabled());
}

TEST(KxDlg, ShowItemRangeTakesEveryControlInTheSpannedRectangle)
{
    QStringList saved;
    CRecordDlg dlg(&saved);
    dlg.show();
    // The range is found by position, so the layout must have placed the controls before it is
    // used.
    KxTest::Pump();
    // Name and amount rows, labels included; the note row and the buttons stay.
    dlg.ShowItemRange(2001, 1002, SW_HIDE, 0);
    // Only 2001 and 1002 were named. 1001 and 2002 are hidden because they lie in the rectangle
    // from the one to the other.
    for (int id : {2001, 1001, 2002, 1002})
        EXPECT_FALSE(dlg.GetDlgItem(id)->isVisible()) << id;
    for (int id : {2003, 1003, IDOK})
        EXPECT_TRUE(dlg.GetDlgItem(id)->isVisible()) << id;
}

TEST(KxDlg, AlignRowsWithMovesTheRowAndTheFollowingOnes)
{
    // Hand-placed children: three rows at 10, 40 and 70; the middle one is hidden and the
    // last row moves up into its place, taking nothing else with it.
    QDialog host;
    host.resize(300, 200);
    auto make = [&](int id, int x, int y) {
        auto* w = new QLineEdit(&host);
        KxSetControlId(w, id);
        w->setGeometry(x, y, 80, 20);
        return w;
    };
    QWidget* a = make(1, 10, 10);
    QWidget* b1 = make(2, 10, 40);
    QWidget* b2 = make(3, 100, 42); // same row within 5 pixels
    QWidget* c1 = make(4, 10, 70);
    QWidget* c2 = make(5, 100, 73);
    QWidget* d = make(6, 10, 100);
    b1->hide();
    b2->hide();
    // The row moves by the distance between the two given controls, 40 - 70 = -30. c2 goes from 73
    // to 43 and so keeps its offset of 3 within the row. The count 1 covers just this row, and d
    // stays.
    AlignControlRows(c1, b1, 1);
    EXPECT_EQ(c1->y(), 40);
    EXPECT_EQ(c2->y(), 43);
    EXPECT_EQ(d->y(), 100);
    EXPECT_EQ(a->y(), 10);
    // The count 2 takes the next row along by the same distance: c1 goes from 40 to 10 and d from
    // 100 to 70.
    AlignControlRows(c1, a, 2);
    EXPECT_EQ(c1->y(), 10);
    EXPECT_EQ(d->y(), 70);
}

TEST(KxDlg, ButtonsSendTheirCommandsAndCommandsReachTheDialog)
{
    class CCommandDlg : public CKxDlg
    {
    public:
        CCommandDlg() : CKxDlg(802)
        {
            // The button is not connected to anything here; its control id is enough for the base
            // to turn a click into a command.
            auto* b = new QPushButton(QStringLiteral("Go"), this);
            KxSetControlId(b, 1500);
        }
        QList<int> m_seen;

    protected:
        // The id is noted before the base handles it, so commands unknown to the base are recorded
        // too. The base's answer is passed on, as it becomes the result of KxSendCommand.
        bool OnCommand(int id) override
        {
            m_seen << id;
            return CKxDlg::OnCommand(id);
        }
    } dlg;
    dlg.show();
    KxTest::ClickControl(&dlg, 1500);
    // The base handles IDCANCEL and closes the dialog. The unknown 1234 still reaches OnCommand
    // after that, but is reported as not handled.
    EXPECT_TRUE(KxSendCommand(&dlg, IDCANCEL));
    EXPECT_FALSE(KxSendCommand(&dlg, 1234));
    EXPECT_EQ(dlg.m_seen, (QList<int>{1500, IDCANCEL, 1234}));
    EXPECT_FALSE(dlg.isVisible());
}
