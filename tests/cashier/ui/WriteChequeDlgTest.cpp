// 812 "开支票" offscreen, driven by keys and clicks: the form of a new cash cheque, switching
// its way, the payee name taken from the chosen account, a refusal that keeps the dialog open
// and a save that stores the cheque, and the form of a receipt and payment document.

#include "SlipFixture.h"
#include "UiTestSupport.h"
#include "BankDlg.h"
#include "CurrentUnitGuard.h"
#include "KxListCtrl.h"
#include "PrintTestSupport.h"
#include "JkGrid.h"
#include "CwPrjDlg.h"
#include "XmZpDlg.h"

#include "KxLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Tests of one modal document dialog, run against a database that SetUp fills with four accounts.
// A test constructs the dialog, shows it with Open, sends key and mouse events to controls found
// by number, and then compares widget contents or rows of YsMoney. The expected combo lists and
// the number of Down presses follow from the account rows, so a change there reaches many tests.
// Answers to message boxes are queued on Prompt() and handlers for modal windows are registered
// before the click that brings them up, because that click does not return until they are closed.
class WriteChequeDlgTest : public SlipTest
{
protected:
    void SetUp() override
    {
        SlipTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so without this
        // check the code below would go on to use a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        StartWorkSession();
        // The third value is the category that sorts accounts into the combos. The cash accounts
        // 0005 and 0006 have 5 and are parties of a cash cheque; 0001 with 2 is the unit's own
        // bank account; 0002 with 0 is an outside party and appears for a transfer.
        AddFunds({"'0001','基本户','2','0','01','101'", "'0005','现金','5','0','',''", "'0006','备用金','5','0','',''",
                  "'0002','甲公司','0','0','01',''"});
        // The payee name is made different from the account name, 备用金户 against 备用金, so that a test
        // can tell which of the two columns the dialog copied.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsBank Set BkHA=NA||'户' Where jb<>'9'")));
    }
    static QStringList Entries(QComboBox* combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts.append(combo->itemText(i));
        return texts;
    }
    // Opens a new document of `kind` dated in the book year, as the register's loop does.
    static void Open(CXmZpDlg& dlg)
    {
        dlg.m_doc.T = QStringLiteral("20050315");
        dlg.show();
        // Keyboard focus belongs to the active window. Without activation
        // QApplication::focusWidget() would not return the dialog's controls, and the helpers that
        // look up an in-place editor that way would find nothing.
        QApplication::setActiveWindow(&dlg);
        KxTest::Pump();
    }
    // Replaces the whole text of a combo: select, Delete, then one commit event carrying the new
    // string. The combo must be editable, since lineEdit() is null otherwise. No Return or focus
    // change follows, so a reaction checked right after the call, such as the account name in
    // 1024, has to come from the text change itself.
    static void TypeInCombo(CXmZpDlg& dlg, int id, const QString& text)
    {
        QLineEdit* edit = dlg.Item<QComboBox>(id)->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // Chinese arrives as an input method's commit.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    }
    // In the chart-of-accounts picker: the code it opened on, then `code` chosen by a click in
    // the view that shows it and "打开".
    static void PickInChart(QWidget* w, const QString& code, QString* offered)
    {
        auto* picker = qobject_cast<CCwPrjDlg*>(w);
        ASSERT_NE(picker, nullptr);
        KxTest::Pump();
        *offered = picker->Chart() ? picker->Chart()->CodeValue() : QString();
        QTreeWidget* view = nullptr;
        QTreeWidgetItem* row = nullptr;
        QStringList shown;
        // The picker holds several trees and just the visible ones are searched. The first match
        // ends the search. A row matches on the bare code or on the code followed by a blank, so
        // 5003 finds "5003 name" but not 500301. The texts passed on the way are kept for the
        // failure message.
        for (QTreeWidget* v : picker->findChildren<QTreeWidget*>()) {
            if (!v->isVisible())
                continue;
            for (QTreeWidgetItemIterator it(v); *it && !row; ++it) {
                shown.append((*it)->text(0));
                if ((*it)->text(0) == code || (*it)->text(0).startsWith(code + u' ')) {
                    view = v;
                    row = *it;
                }
            }
        }
        // The dialog is closed before the assertion leaves this function; otherwise its modal loop
        // would keep running and the test would hang instead of failing.
        if (!row)
            picker->reject();
        ASSERT_NE(row, nullptr) << code.toStdString() << " among " << shown.join(u',').toStdString();
        // visualItemRect gives viewport coordinates, so the row has to be scrolled into view first
        // or the click would land outside the visible area.
        view->scrollToItem(row);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(), view->visualItemRect(row).center());
        KxTest::ClickControl(picker, 1411);
    }
    // The cheques as one comparable string, number/way/party code/payee/amount, joined by commas
    // in number order. The amount goes through a double and two decimals because backends may
    // return the same number as different text: 301 and 301.0000 both become 301.00.
    QString StoredCheques()
    {
        QStringList c[5];
        Db()->QueryStringColumns(QStringLiteral("Select Rtrim(DH),Fs,Rtrim(MNO1),Rtrim(MNA1),My From YsMoney Where LB='1' "
                                                "Order By DH"),
                                 QString(), QVariantList(), c, 5);
        QStringList texts;
        for (int i = 0; i < c[0].size(); ++i)
            texts.append(c[0][i] + u'/' + c[1][i] + u'/' + c[2][i] + u'/' + c[3][i] + u'/'
                         + QString::number(c[4][i].toDouble(), 'f', 2));
        return texts.join(u',');
    }
};

TEST_P(WriteChequeDlgTest, NewCashChequeSwitchesWayTakesThePayeeAndSaves)
{
    const QString year = QStringLiteral("2005");
    // Cheque numbers run per way over all units: another unit's cash cheque 9 counts here.
    CYsMoneyRecord earlier = Slip(1, 1, "20050301", "00000007", 10);
    earlier.MNO[0] = QStringLiteral("0001");
    ASSERT_TRUE(earlier.InsertRow(QString(), 0, Db()));
    CYsMoneyRecord otherUnits = Slip(1, 0, "20050302", "00000009", 10);
    otherUnits.MNO[0] = QStringLiteral("0001");
    ASSERT_TRUE(otherUnits.InsertRow(QStringLiteral("02"), 0, Db()));
    // The highest stored cash number is 9, from unit 02, which gives 10. The highest transfer
    // number is 7, which gives 8. Both are filled with zeros to eight digits.
    const QString cashNumber = QStringLiteral("00000010");
    const QString transferNumber = QStringLiteral("00000008");

    // The third argument is the document kind, stored as LB, and the fourth the way, stored as Fs.
    // Here they are 1 and 0; the transfer cheque further down passes 1 and 1.
    CXmZpDlg dlg(Db(), 1, 1, 0, year, QString());
    Open(dlg);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("新开") + GetSlipTypeName(1, -1));
    EXPECT_EQ(dlg.Item<QComboBox>(1005)->currentText(), GetWayName(1, 0));
    EXPECT_EQ(dlg.Item<QLineEdit>(1313)->text(), cashNumber);
    EXPECT_TRUE(dlg.Item<QLineEdit>(1316)->text().isEmpty());
    EXPECT_EQ(Entries(dlg.Item<QComboBox>(1015)), (QStringList{QStringLiteral("0005 现金"), QStringLiteral("0006 备用金")}));
    EXPECT_EQ(Entries(dlg.Item<QComboBox>(1003)), QStringList{QStringLiteral("0001 基本户")});
    EXPECT_FALSE(dlg.GetDlgItem(1007)->isHidden());
    EXPECT_TRUE(dlg.GetDlgItem(1321)->isHidden());
    EXPECT_TRUE(dlg.GetDlgItem(1020)->isHidden());

    // To 转账 and back by keys: each way takes its own next number and its party accounts.
    auto* ways = dlg.Item<QComboBox>(1005);
    ways->setFocus();
    QTest::keyClick(ways, Qt::Key_Down);
    EXPECT_EQ(dlg.Item<QLineEdit>(1313)->text(), transferNumber);
    EXPECT_EQ(Entries(dlg.Item<QComboBox>(1015)),
              (QStringList{QStringLiteral("0001 基本户"), QStringLiteral("0002 甲公司")}));
    QTest::keyClick(ways, Qt::Key_Up);
    // The cash number is 10 again after the detour, so showing a number in the form does not use
    // it up.
    EXPECT_EQ(dlg.Item<QLineEdit>(1313)->text(), cashNumber);

    auto* account = dlg.Item<QComboBox>(1003);
    account->setFocus();
    QTest::keyClick(account, Qt::Key_Down);
    auto* party = dlg.Item<QComboBox>(1015);
    party->setFocus();
    QTest::keyClick(party, Qt::Key_Down);
    // Down stops at the last entry, so two presses end on 0006 in this list of two whether or not
    // an entry was selected at the start.
    QTest::keyClick(party, Qt::Key_Down);
    EXPECT_EQ(party->currentText(), QStringLiteral("0006 备用金"));
    EXPECT_EQ(dlg.Item<QComboBox>(1007)->currentText(), QStringLiteral("备用金户"));
    // Typing over the name that came with the account leaves the account chosen; the saved row is
    // expected to hold 0006 together with 张三.
    TypeInCombo(dlg, 1007, QStringLiteral("张三"));
    KxTest::TypeInto(&dlg, 1314, QStringLiteral("301"));

    // No purpose yet: the engine refuses, the dialog stays open at the purpose.
    Prompt().ExpectMessage(QStringLiteral("未录入") + GetSummaryCaption(1) + QStringLiteral("！"));
    KxTest::ClickControl(&dlg, 1317);
    KxTest::Pump();
    EXPECT_TRUE(dlg.isVisible());
    QWidget* focus = QApplication::focusWidget();
    // 1008 is an editable combo, so the focus may be reported on the combo or on the line edit
    // inside it. Both count as being at the purpose.
    EXPECT_TRUE(focus == dlg.GetDlgItem(1008) || dlg.GetDlgItem(1008)->isAncestorOf(focus));
    // Just the two prepared cheques are there, so the refused save wrote nothing. Their party
    // fields are empty because only MNO[0] was filled.
    EXPECT_EQ(StoredCheques(), QStringLiteral("00000007/1///10.00,00000009/0///10.00"));

    TypeInCombo(dlg, 1008, QStringLiteral("备用金"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("write_cheque_cash"));
    KxTest::ClickControl(&dlg, 1317);
    KxTest::Pump();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.m_printMode, 0);
    EXPECT_EQ(StoredCheques().toStdString(),
              QStringLiteral("00000007/1///10.00,00000009/0///10.00,00000010/0/0006/张三/301.00").toStdString());
    // The caller learns from m_stored which record was saved; its number is the one the form had
    // offered.
    EXPECT_EQ(dlg.m_stored.DH, cashNumber);
}

TEST_P(WriteChequeDlgTest, ReceiptAndPaymentDocumentHasNoPartyAccountNorPaymentCode)
{
    CXmZpDlg dlg(Db(), 1, 2, 0, QStringLiteral("2005"), QString());
    Open(dlg);
    // isHidden reads the control's own flag and does not depend on whether its parents are shown.
    // The id is streamed so that a failure names the control.
    for (const int id : {1015, 1322, 1323, 1316, 1011, 1020})
        EXPECT_TRUE(dlg.GetDlgItem(id)->isHidden()) << id;
    EXPECT_FALSE(dlg.GetDlgItem(1321)->isHidden());
    EXPECT_FALSE(dlg.GetDlgItem(1007)->isHidden());
    // Own cash accounts are offered beside the bank account.
    EXPECT_EQ(Entries(dlg.Item<QComboBox>(1003)).size(), 3);
    KxTest::SaveScreenshot(&dlg, QStringLiteral("write_cheque_receipt"));
}

TEST_P(WriteChequeDlgTest, CashDepositSlipSumsTheTypedNoteCounts)
{
    CXmZpDlg dlg(Db(), 1, 3, 0, QStringLiteral("2005"), QString());
    Open(dlg);
    auto* notes = dlg.Item<CXmZpNoteList>(1324);
    ASSERT_EQ(notes->GetRowCount(), 13);
    EXPECT_EQ(notes->GetItemText(5, 1), QStringLiteral("5角"));
    EXPECT_EQ(notes->GetItemText(12, 1), QStringLiteral("100元"));
    // The note list is shut until 1327 is clicked. From then on the amount is computed from the
    // counts, which is why the amount field becomes read-only.
    EXPECT_FALSE(notes->isEnabled());
    KxTest::ClickControl(&dlg, 1327);
    EXPECT_TRUE(notes->isEnabled());
    EXPECT_TRUE(dlg.Item<QLineEdit>(1314)->isReadOnly());

    // F2 opens the in-place editor, which takes the focus and is found through it; Return commits
    // the count. A failed ASSERT leaves just the lambda, so the test itself continues.
    const auto typeCount = [&](int row, const QString& text) {
        notes->setFocus();
        notes->SelectRow(row);
        QTest::keyClick(notes, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        KxTest::Pump();
    };
    // Three notes of 100元 and two of 5角 make 300 + 1 = 301.00.
    typeCount(12, QStringLiteral("3"));
    typeCount(5, QStringLiteral("2"));
    EXPECT_EQ(dlg.Item<QLineEdit>(1314)->text(), QStringLiteral("301.00"));
    // Input that is not a whole number is dropped entirely: the count stays 2 instead of becoming
    // 4, and the total does not move.
    typeCount(5, QStringLiteral("4x"));
    EXPECT_EQ(notes->GetItemText(5, 0), QStringLiteral("2"));
    EXPECT_EQ(dlg.Item<QLineEdit>(1314)->text(), QStringLiteral("301.00"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("write_cheque_cash_deposit"));
}

TEST_P(WriteChequeDlgTest, PaymentInFormSplitsItsAmountOverTheAccountsItems)
{
    Store(Account(1, "5001", "无辅助"));
    // The last argument ties the account to the auxiliary group 3, whose items 301 and 302 are
    // stored below. Within the grid and its chooser an item goes by the part after the group, so
    // 01 means 301.
    Store(Account(1, "5003", "按部门", "", "3"));
    Store(Account(-1, "3", "部门"));
    Store(Account(-1, "301", "办公室"), "3");
    Store(Account(-1, "302", "财务部"), "3");
    // The paying-in account of an earlier form is offered first.
    CYsMoneyRecord earlier = Slip(6, 0, "20050301", "7", 10);
    // The length of a form number depends on the kind and the database, so the 7 is filled with
    // leading zeros to whatever length applies here.
    earlier.DH = earlier.DH.rightJustified(CYsMoneyRecord::NumberLength(6, Db()), u'0');
    earlier.KNO = QStringLiteral("5003");
    earlier.MNO[1] = QStringLiteral("0002");
    MustSave(earlier);

    CXmZpDlg dlg(Db(), 1, 6, 0, QStringLiteral("2005"), QString());
    Open(dlg);
    auto* account = dlg.Item<QComboBox>(1023);
    auto* grid = dlg.Item<CJkGrid>(1016);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(account->currentText(), QStringLiteral("5003"));
    EXPECT_EQ(dlg.Item<QLineEdit>(1024)->text(), QStringLiteral("按部门"));
    EXPECT_TRUE(grid->isEnabled());
    // An account without an auxiliary group leaves the grid shut.
    TypeInCombo(dlg, 1023, QStringLiteral("5001"));
    EXPECT_EQ(dlg.Item<QLineEdit>(1024)->text(), QStringLiteral("无辅助"));
    EXPECT_FALSE(grid->isEnabled());
    // "…" opens the chart on what was typed and takes the account chosen there.
    TypeInCombo(dlg, 1023, QStringLiteral("5001"));
    QString offered;
    // Registered before the click, since the click blocks in the chart's modal loop until
    // PickInChart has closed it.
    KxTest::WhenModalShown([&](QWidget* w) { PickInChart(w, QStringLiteral("5003"), &offered); });
    KxTest::ClickControl(&dlg, 1328);
    KxTest::Pump();
    // The chart was the active window. The dialog has to be activated again before typeCell can
    // find an editor through the focus.
    QApplication::setActiveWindow(&dlg);
    EXPECT_EQ(offered, QStringLiteral("5001"));
    EXPECT_EQ(account->currentText(), QStringLiteral("5003"));
    EXPECT_EQ(dlg.Item<QLineEdit>(1024)->text(), QStringLiteral("按部门"));
    ASSERT_TRUE(grid->isEnabled());

    // The first character typed on a selected cell opens the editor, the rest goes into that
    // editor and Return commits. The text must therefore be non-empty and start with a Latin
    // character. Column 1 is the code, 2 the name and 3 the amount.
    const auto typeCell = [&](int row, int column, const QString& text) {
        grid->setFocus();
        grid->SelectCell(row, column);
        QTest::keyClick(grid, text.at(0).toLatin1());
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        KxTest::Pump();
    };
    typeCell(1, 1, QStringLiteral("01"));
    EXPECT_EQ(grid->GetCellText(1, 2), QStringLiteral("办公室"));
    EXPECT_FALSE(account->isEnabled()) << "the account is fixed under typed items";
    typeCell(1, 3, QStringLiteral("1000.5"));
    // Code 09 would be item 309, which the group lacks. The row stays with an empty name and no
    // amount, and the save below stumbles over it.
    typeCell(2, 1, QStringLiteral("09"));
    EXPECT_EQ(grid->GetCellText(2, 2), QString()) << "no such item";
    EXPECT_EQ(dlg.Item<QLineEdit>(1314)->text(), QStringLiteral("1000.5"));

    auto* party = dlg.Item<QComboBox>(1015);
    party->setFocus();
    // The number of entries bounds the presses, so a list without 0002 ends the loop and does not
    // spin forever.
    for (int i = 0; i < party->count() && !party->currentText().startsWith(QStringLiteral("0002")); ++i)
        QTest::keyClick(party, Qt::Key_Down);
    auto* own = dlg.Item<QComboBox>(1003);
    own->setFocus();
    QTest::keyClick(own, Qt::Key_Down);
    TypeInCombo(dlg, 1008, QStringLiteral("上缴"));
    // The second row has no amount: refused there.
    Prompt().ExpectMessage(QStringLiteral("未录入有效的金额！"));
    KxTest::ClickControl(&dlg, 1317);
    KxTest::Pump();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(grid->GetRow(), 2);
    EXPECT_EQ(grid->GetCol(), 3);

    // Enter in an emptied code cell opens the chooser on the items of the account's group.
    grid->setFocus();
    grid->SelectCell(2, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    qobject_cast<QLineEdit*>(editor)->clear();
    KxTest::WhenModalShown([&](QWidget* w) { PickInChart(w, QStringLiteral("02"), &offered); });
    QTest::keyClick(editor, Qt::Key_Return);
    KxTest::Pump();
    QApplication::setActiveWindow(&dlg);
    // The chart opens on the group itself, although the row picked in it is shown as 02.
    EXPECT_EQ(offered, QStringLiteral("3"));
    EXPECT_EQ(grid->GetCellText(2, 1), QStringLiteral("02"));
    EXPECT_EQ(grid->GetCellText(2, 2), QStringLiteral("财务部"));
    typeCell(2, 3, QStringLiteral("200"));
    // 1000.5 from the first row and 200 from the second.
    EXPECT_EQ(dlg.Item<QLineEdit>(1314)->text(), QStringLiteral("1200.5"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("write_cheque_payment_in"));
    KxTest::ClickControl(&dlg, 1317);
    KxTest::Pump();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    // RN above 0 selects the rows of the grid. K0 keeps the full item code, group and typed part
    // together: 3 and 01 give 301.
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(K0) From YsMoney Where LB='6' And RN>0 Order By DH,RN")),
              QStringLiteral("301,302"));
}

TEST_P(WriteChequeDlgTest, EarlierValuesOfTheUnitsTreeAreOfferedWhenDropped)
{
    AddUnits({{"01", "总部"}, {"0101", "分部"}, {"02", "外单位"}});
    // Unit 01 has 0101 below it, while 02 lies outside that tree. The repeated 办公费 and the second
    // note line 乙, present in two rows, show that equal values are offered once.
    const struct
    {
        const char* unit;
        const char* number;
        const char* purpose;
        const char* notes;
    } earlier[] = {{"01", "00000001", "办公费", "甲\n乙\n丙"},
                   {"0101", "00000002", "差旅费", ""},
                   {"01", "00000003", "办公费", "\n乙"},
                   {"02", "00000004", "外单位的", "\n外"}};
    for (const auto& e : earlier) {
        CYsMoneyRecord r = Slip(1, 0, "20050301", e.number, 10);
        r.Mry = QString::fromUtf8(e.purpose);
        r.NT = QString::fromUtf8(e.notes);
        MustSave(r, QString::fromLatin1(e.unit));
    }
    CCurrentUnitGuard unit(QStringLiteral("01"));
    CXmZpDlg dlg(Db(), 1, 1, 0, QStringLiteral("2005"), QString());
    Open(dlg);
    // Opens the list with Alt+Down and reads the entries while it is still dropped, since they are
    // filled in at that moment. Escape goes to the list's view and closes it without a choice.
    const auto dropped = [&](int id) {
        auto* combo = dlg.Item<QComboBox>(id);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
        KxTest::Pump();
        const QStringList offered = Entries(combo);
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        KxTest::Pump();
        return offered;
    };
    EXPECT_EQ(dropped(1008), (QStringList{QStringLiteral("办公费"), QStringLiteral("差旅费")}));
    // 1013 takes the second line of the notes: 乙 from both rows of unit 01, nothing from the empty
    // notes of 0101, and 外 is left out with unit 02.
    EXPECT_EQ(dropped(1013), QStringList{QStringLiteral("乙")});
    EXPECT_EQ(dropped(1007), QStringList()) << "no payee typed before";
    EXPECT_TRUE(dlg.Item<QComboBox>(1008)->currentText().isEmpty()) << "dropping chooses nothing";
}

TEST_P(WriteChequeDlgTest, PartyChosenOrAddedAmongTheAccountsThatFit)
{
    CXmZpDlg dlg(Db(), 1, 1, 0, QStringLiteral("2005"), QString());
    Open(dlg);
    // A cash cheque's party is own cash: the chooser leaves the other categories out.
    bool chosen = false;
    KxTest::WhenModalShown([&](QWidget* modal) {
        auto* bank = dynamic_cast<CBkDlg*>(modal);
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(bank->m_excluded, (QList<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ(bank->Category(), 5);
        for (auto* list : modal->findChildren<CKxListCtrl*>()) {
            if (!list->isVisible())
                continue;
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Home);
            // The cursor walks down from the first row and the current row is compared, as a user
            // would search. The row count bounds the walk if 0006 is missing.
            for (int r = 0; r < list->GetRowCount() && !chosen; ++r) {
                if (list->GetItemText(list->indexOfTopLevelItem(list->currentItem()), 0).trimmed()
                    == QStringLiteral("0006")) {
                    chosen = true;
                    KxTest::ClickControl(modal, 1411);
                    break;
                }
                QTest::keyClick(list, Qt::Key_Down);
            }
        }
        // A dialog in which nothing was found must still be closed, or the click that opened it
        // would not return.
        if (!chosen)
            KxTest::ClickControl(modal, IDCANCEL);
    });
    KxTest::ClickControl(&dlg, 1322);
    KxTest::Pump();
    // A failed ASSERT in the handler just leaves the handler. The flag carries the outcome out
    // here, and it also stays false if no dialog appeared.
    ASSERT_TRUE(chosen);
    EXPECT_EQ(dlg.Item<QComboBox>(1015)->currentText(), QStringLiteral("0006 备用金"));
    EXPECT_EQ(dlg.Item<QComboBox>(1007)->currentText(), QStringLiteral("备用金户"));

    // "增" opens the account editor on a new own cash account; cancelling keeps the party.
    bool added = false;
    KxTest::WhenModalShown([&](QWidget* modal) {
        auto* editor = dynamic_cast<CBkModifyDlg*>(modal);
        // The type is noted before cancelling, and cancel is clicked whatever window came up, so
        // an unexpected one is reported and not left open.
        added = editor != nullptr;
        if (editor) {
            EXPECT_EQ(editor->m_nCategory, 5);
        }
        KxTest::ClickControl(modal, IDCANCEL);
    });
    KxTest::ClickControl(&dlg, 1323);
    KxTest::Pump();
    EXPECT_TRUE(added);
    EXPECT_EQ(dlg.Item<QComboBox>(1015)->currentText(), QStringLiteral("0006 备用金"));
}

TEST_P(WriteChequeDlgTest, ATransferChequePrintsOnSaveThenOffersItsDepositSlip)
{
    CTestPrintSeam seam(QStringLiteral("transfer-cheque.pdf"));
    CXmZpDlg dlg(Db(), 1, 1, 1, QStringLiteral("2005"), QString());
    Open(dlg);
    ASSERT_EQ(dlg.Item<QComboBox>(1005)->currentText(), GetWayName(1, 1));
    auto* own = dlg.Item<QComboBox>(1003);
    own->setFocus();
    QTest::keyClick(own, Qt::Key_Down);
    auto* party = dlg.Item<QComboBox>(1015);
    party->setFocus();
    for (int i = 0; i < party->count() && !party->currentText().startsWith(QStringLiteral("0002")); ++i)
        QTest::keyClick(party, Qt::Key_Down);
    TypeInCombo(dlg, 1008, QStringLiteral("货款"));
    KxTest::TypeInto(&dlg, 1314, QStringLiteral("88"));
    // "保存并套打": saved, printed, then the deposit slip made with it is offered for printing.
    Prompt().ExpectMessage(QStringLiteral("系统同时为你生成了这张支票的转账进账单，单号为："), IDYES);
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.m_stored.PR, 1);
    // Nothing was stored before, so these are the rows of this one save: the cheque with LB 1 and
    // its deposit slip with LB 4. Both have PR 1 because the question was answered with Yes.
    EXPECT_EQ(Column(QStringLiteral("Select LB||':'||PR From YsMoney Order By LB")), QStringLiteral("1:1,4:1"));
}

// TEST_P only defines the tests; this line supplies the backends they run on.
KX_INSTANTIATE_BACKENDS(WriteChequeDlgTest);

} // namespace
