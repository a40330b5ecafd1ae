// Saving a cheque or deposit slip: the refusals in their order with the field they point at,
// the rows and journal rows of a saved document, the transfer deposit slip of a transfer
// cheque and a change that replaces both, on every back end.

#include "SlipFixture.h"
#include "YsNoteSave.h"

#include "KxContext.h"
#include "KxText.h"

#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include "UnattendedPrompt.h"

namespace {

// Builds an edit as the entry form would hold it, saves it through SaveYsNote and compares the
// message, the field pointed at and the rows left in YsMoney and CWBOOK2. Cheque() gives a valid
// cash cheque for the tests to alter, and Save() folds the result into one string. Further tests
// break a change at single statements, let two processes save the same number, and kill a process
// while it is saving. Those last two drive a helper program, so they see only what it really
// committed.
class YsNoteSaveTest : public SlipTest
{
protected:
    void SetUp() override
    {
        SlipTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tests pay from 0001, use 0005 as the cash payee and 0006 as the target of a
        // transfer, and take 0002 where a payee that is not a cash account is needed.
        AddFunds({"'0001','基本户','2','0','01','101'", "'0005','现金','5','0','','101'",
                  "'0006','一般户','2','0','02','101'", "'0002','甲公司','0','0','01',''"});
        // The length of a cheque number is asked of the database, so Number() pads to whatever it
        // accepts; at length 8, 12 becomes 00000012.
        m_length = CYsMoneyRecord::NumberLength(1, Db());
    }
    QString Number(int n) const { return QString::number(n).rightJustified(m_length, u'0'); }
    // A cash cheque of 301.00 from 0001 to the cash account 0005.
    CYsNoteEdit Cheque(int number) const
    {
        CYsNoteEdit e;
        e.doc.LB = 1;
        e.doc.Fs = 0;
        e.doc.DH = Number(number);
        e.doc.T = QStringLiteral("20050315");
        e.doc.My = 301;
        e.doc.Mry = QStringLiteral("备用金");
        e.doc.MNA1 = QStringLiteral("张三");
        e.accountText = QStringLiteral("0001 基本户");
        e.partyText = QStringLiteral("0005 现金");
        return e;
    }
    // Returns an empty string only when the save succeeded. A failure without a message becomes
    // "(declined)", so it cannot pass for success. The edit is passed by reference, which lets a
    // test look afterwards at what the save did to it.
    QString Save(CYsNoteEdit& e, const QString& unit = QString(), CYsNoteResult* out = nullptr)
    {
        CYsNoteResult saved;
        const bool ok = SaveYsNote(Db(), unit, e, saved);
        if (out)
            *out = saved;
        return ok ? QString() : saved.message.isEmpty() ? QStringLiteral("(declined)") : saved.message;
    }
    // Writes each journal row as row number, colon, document number and the sign of F, in row
    // order. A zero F would show as minus.
    QString JournalRows()
    {
        QStringList c[3];
        Db()->QueryStringColumns(QStringLiteral("Select RN,Rtrim(DH),F From CWBOOK2 Where LY='1' Order By RN"), QString(),
                                 QVariantList(), c, 3);
        QStringList texts;
        for (int i = 0; i < c[0].size(); ++i)
            texts.append(c[0][i] + u':' + c[1][i] + (c[2][i].toInt() > 0 ? u'+' : u'-'));
        return texts.join(u',');
    }
    int m_length = 8;
};

TEST_P(YsNoteSaveTest, RefusalsInTheirOrderKeepWhatWasTyped)
{
    const QString a = QString(100, u'a');
    // Receipts have their own number length. The number is padded to it so that the receipt case
    // is not refused for its length before its account is looked at.
    const QString receiptNumber = QString(CYsMoneyRecord::NumberLength(2, Db()) - 2, u'0') + QStringLiteral("12");
    // Each case starts from the valid cheque and changes only what its refusal needs, so the
    // message and the field can be put down to that change.
    const struct
    {
        const char* name;
        std::function<void(CYsNoteEdit&)> change;
        QString message;
        YsNoteField field;
    } cases[] = {
        {"short number", [](CYsNoteEdit& e) { e.doc.DH.chop(1); }, QStringLiteral("支票号码长度应为%1位！").arg(m_length),
         YsNoteField::Number},
        {"blank summary", [](CYsNoteEdit& e) { e.doc.Mry = QStringLiteral(" \n\t "); },
         QStringLiteral("未录入") + GetSummaryCaption(1) + QStringLiteral("！"), YsNoteField::Summary},
        {"quote in summary", [](CYsNoteEdit& e) { e.doc.Mry = QStringLiteral("a'b"); },
         GetSummaryCaption(1) + QStringLiteral("中有禁用字符“|[]'”！"), YsNoteField::Summary},
        {"tiny amount", [](CYsNoteEdit& e) { e.doc.My = 0.0009; }, QStringLiteral("未录入有效的金额！"), YsNoteField::Amount},
        {"no way", [](CYsNoteEdit& e) { e.doc.Fs = -1; }, QStringLiteral("未选择单据类别！"), YsNoteField::Way},
        {"no account", [](CYsNoteEdit& e) { e.accountText.clear(); }, QStringLiteral("未录入付款账户！"),
         YsNoteField::Account},
        {"same account", [](CYsNoteEdit& e) { e.partyText = QStringLiteral("0001 基本户"); },
         QStringLiteral("收款人、付款账户不能是同一个账户！"), YsNoteField::Party},
        {"extra 100+100+54", [a](CYsNoteEdit& e) { e.extra[0] = a; e.extra[1] = a; e.extra[2] = QString(54, u'c'); },
         QStringLiteral("所有附加信息的字符数不能超过253！"), YsNoteField::Extra1},
        {"bar in extra", [](CYsNoteEdit& e) { e.extra[1] = QStringLiteral("a|b"); },
         QStringLiteral("附加信息中含有禁用字符“|[]'”！"), YsNoteField::Extra2},
        {"unknown account", [](CYsNoteEdit& e) { e.accountText = QStringLiteral("0009"); },
         QStringLiteral("付款账户不存在！"), YsNoteField::Account},
        {"cash cheque to a bank", [](CYsNoteEdit& e) { e.partyText = QStringLiteral("0002 甲公司"); },
         QStringLiteral("收款人不是现金账户！"), YsNoteField::Party},
        {"transfer cheque to cash", [](CYsNoteEdit& e) { e.doc.Fs = 1; }, QStringLiteral("收款人不能是现金账户！"),
         YsNoteField::Party},
        {"receipt on a bank account", [receiptNumber](CYsNoteEdit& e) { e.doc.LB = 2; e.doc.DH = receiptNumber; e.partyText.clear(); },
         QStringLiteral("收款账户不是现金账户！"), YsNoteField::Account},
    };
    for (const auto& c : cases) {
        CYsNoteEdit e = Cheque(12);
        c.change(e);
        const CYsNoteEdit typed = e;
        CYsNoteResult saved;
        EXPECT_EQ(Save(e, QString(), &saved), c.message) << c.name;
        EXPECT_EQ(saved.field, c.field) << c.name;
        // A refused save must hand the third extra text back as typed, for instance all 54
        // characters of the case that is one over the limit (100 + 100 + 54 = 254).
        EXPECT_EQ(e.extra[2], typed.extra[2]) << c.name;
    }
    // None of the refused saves may have left a row. This must be read before the next save, which
    // succeeds.
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From YsMoney")), QStringLiteral("0"));

    // 100, 100 and 53 characters fit.
    CYsNoteEdit fits = Cheque(12);
    fits.extra[0] = a;
    fits.extra[1] = a;
    fits.extra[2] = QString(53, u'c');
    // This save also stores number 12, which the check for a used number below depends on.
    EXPECT_EQ(Save(fits), QString());

    // A number another unit uses; a closed month; the register's right.
    CYsNoteEdit other = Cheque(12);
    // Cheque 12 was saved under the empty unit, yet unit 02 is refused it: a number is taken for
    // all units.
    EXPECT_EQ(Save(other, QStringLiteral("02")), QStringLiteral("此单据号码已经被使用！"));
    // The cheques are dated 20050315, so closing month 3 is enough to refuse them.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=3")));
    CYsNoteEdit closed = Cheque(13);
    EXPECT_EQ(Save(closed), QStringLiteral("本月已作月结！"));
    // The month is opened again so that the next refusal can come only from the missing right.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=0")));
    GrantRights({"0201", "0250"});
    CYsNoteEdit noRight = Cheque(13);
    EXPECT_EQ(Save(noRight), QStringLiteral("你没有支票操作权限！"));
}

TEST_P(YsNoteSaveTest, ACashChequeWritesTwoJournalRowsAndATransferChequeItsDepositSlip)
{
    CYsNoteEdit cash = Cheque(12);
    ASSERT_EQ(Save(cash), QString());
    EXPECT_EQ(Numbers(1), Number(12));
    const QString journal = QStringLiteral("10") + Number(12);
    // One cash cheque gives two journal rows under the same number, one with a negative and one
    // with a positive F. Their row numbers lie on either side of 100000, a boundary the failure
    // test below uses to tell journal inserts apart.
    EXPECT_EQ(JournalRows(), QStringLiteral("10012:%1-,100120:%1+").arg(journal));

    CYsNoteEdit transfer = Cheque(13);
    transfer.doc.Fs = 1;
    transfer.partyText = QStringLiteral("0006 一般户");
    transfer.doc.MNA1 = QStringLiteral("本单位");
    CYsNoteResult saved;
    ASSERT_EQ(Save(transfer, QString(), &saved), QString());
    ASSERT_TRUE(saved.depositMade);
    EXPECT_TRUE(saved.ownTransfer);
    // The deposit slip remembers its cheque in PSD, in parts split by line feeds. Counted from
    // zero, part 0 is empty and part 3 is the cheque number; the kill test reads part 3 to pair
    // slip and cheque.
    EXPECT_EQ(saved.deposit.PSD, QStringLiteral("\n转账支票\n1\n%1\n1").arg(Number(13)));
    // The payee account of the cheque becomes the first account of its deposit slip.
    EXPECT_EQ(saved.deposit.MNO[0], QStringLiteral("0006"));
    const QString firstDeposit = saved.deposit.DH;
    EXPECT_EQ(Numbers(4), firstDeposit);

    // A change of the transfer cheque replaces its deposit slip by one with the next number.
    CYsNoteEdit changed = transfer;
    changed.change = true;
    changed.doc.My = 500;
    ASSERT_EQ(Save(changed, QString(), &saved), QString());
    // The total count shows that the old slip is gone, and the count by amount shows that the one
    // left carries the new 500.
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From YsMoney Where LB='4'")), QStringLiteral("1"));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From YsMoney Where LB='4' And My=500")), QStringLiteral("1"));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From YsMoney Where LB='1' And My=500")), QStringLiteral("1"));

    // The deposit slip cannot be changed by itself; a reviewed cheque cannot be changed.
    CYsNoteEdit deposit;
    // An edit for a change holds the document twice: stored is what the database had, doc is what
    // the user wants now.
    deposit.change = true;
    deposit.stored = saved.deposit;
    deposit.doc = saved.deposit;
    EXPECT_EQ(Save(deposit), QStringLiteral("这是由%1号支票生成的进账单，不能单独修改它！").arg(Number(13)));
    // A filled OPNO1 marks the cheque as reviewed, the same mark the register's review command
    // sets.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsMoney Set OPNO1='102' Where LB='1' And DH=?"), QString(),
                              {Number(12)}));
    CYsNoteEdit reviewed = cash;
    reviewed.change = true;
    EXPECT_EQ(Save(reviewed), QStringLiteral("原单据已经复核！"));
    EXPECT_EQ(reviewed.doc.My, 301);
}

// A payment-in form split over items: the paying-in account must carry one auxiliary group
// besides the unit group, every typed row an amount and an existing item of that group.
TEST_P(YsNoteSaveTest, PaymentInItemsAreCheckedThenStoredAsTheFormsLines)
{
    // The four paying-in accounts cover the possible group settings: none, the unit group alone,
    // one further group, and two further groups. Only 5003 is acceptable.
    Store(Account(1, "5001", "无辅助"));
    Store(Account(1, "5002", "按单位", "", "    5"));
    Store(Account(1, "5003", "按部门", "", "3"));
    Store(Account(1, "5004", "两项", "", "34"));
    // Group 3 and its items 301 and 302 are stored as accounts too. The form is given the item
    // without the group, so 01 stands for 301.
    Store(Account(-1, "3", "部门"));
    Store(Account(-1, "301", "办公室"), "3");
    Store(Account(-1, "302", "财务部"), "3");
    const auto form = [this](const char* account, QList<CYsNoteItemRow> rows) {
        CYsNoteEdit e;
        e.doc.LB = 6;
        e.doc.DH = QString(CYsMoneyRecord::NumberLength(6, Db()) - 1, u'0') + u'1';
        e.doc.T = QStringLiteral("20050315");
        // This total equals the two rows of the accepted form at the end, 1000.50 + 200.00.
        e.doc.My = 1200.5;
        e.doc.Mry = QStringLiteral("上缴");
        e.doc.KNO = QString::fromLatin1(account);
        e.accountText = QStringLiteral("0001 基本户");
        e.partyText = QStringLiteral("0002 甲公司");
        e.itemRows = rows;
        return e;
    };
    const struct
    {
        const char* account;
        QList<CYsNoteItemRow> rows;
        QString message; // empty: any text of the lookup
        YsNoteField field;
        // Rows count from 1, and column 1 is the item and column 3 the amount. Both are -1 when
        // the refusal is about the account and no grid cell is to blame.
        int row, column;
    } cases[] = {
        {"5001", {}, QStringLiteral("支出项目会计科目应该带辅助核算！"), YsNoteField::PayAccount, -1, -1},
        {"5002", {}, QStringLiteral("除了按单位核算外，支出项目会计科目还应该再带一项辅助核算！"), YsNoteField::PayAccount, -1, -1},
        {"5004", {}, QStringLiteral("除了按单位核算外，支出项目会计科目只能带一项辅助核算！"), YsNoteField::PayAccount, -1, -1},
        {"5999", {}, QString(), YsNoteField::PayAccount, -1, -1},
        {"5003", {{1, "01", "1"}, {2, "02", "0"}}, QStringLiteral("未录入有效的金额！"), YsNoteField::Item, 2, 3},
        {"5003", {{1, "", "5"}}, QStringLiteral("未录入缴款项目！"), YsNoteField::Item, 1, 1},
        {"5003", {{1, "09", "5"}}, QString(), YsNoteField::Item, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        CYsNoteEdit e = form(c.account, c.rows);
        CYsNoteResult saved;
        // SaveYsNote is called directly because the case table leaves some messages open, and the
        // return value alone must then show the refusal.
        EXPECT_FALSE(SaveYsNote(Db(), QString(), e, saved));
        if (!c.message.isEmpty()) {
            EXPECT_EQ(saved.message, c.message);
        }
        EXPECT_EQ(saved.field, c.field);
        EXPECT_EQ(saved.itemRow, c.row);
        EXPECT_EQ(saved.itemColumn, c.column);
    }
    // The item refusals come up while rows are being read, so a good first row, as in the case
    // with amount 0 in row 2, must not have been stored.
    EXPECT_EQ(Numbers(6), QString()) << "nothing stored";

    // Blank rows are skipped; thousands separators are read.
    CYsNoteEdit e = form("5003", {{1, "01", "1,000.50"}, {2, "", ""}, {3, "02", "200"}});
    EXPECT_EQ(Save(e), QString());
    QStringList c[3];
    // Ordering by RN gives the lines in the order they were typed. K0 holds the full item code,
    // group 3 and item 01 making 301.
    Db()->QueryStringColumns(QStringLiteral("Select Rtrim(K0),Rtrim(KNO),My From YsMoney Where LB='6' Order By RN"),
                             QString(), QVariantList(), c, 3);
    QStringList lines;
    for (int i = 0; i < c[0].size(); ++i)
        lines.append(c[0][i] + u':' + c[1][i] + u':' + QString::number(c[2][i].toDouble(), 'f', 2));
    EXPECT_EQ(lines.join(u','), QStringLiteral("301:5003:1000.50,302:5003:200.00"));
}

// A change of a transfer cheque failing at any of its statements keeps the cheque, its journal
// rows and its deposit slip as they were.
TEST_P(YsNoteSaveTest, AChangeFailingAtAnyStatementKeepsTheStoredCheque)
{
    if (GetParam() != 0)
        GTEST_SKIP() << "the failure is injected by a trigger of the file kind";
    CYsNoteEdit transfer = Cheque(13);
    transfer.doc.Fs = 1;
    transfer.partyText = QStringLiteral("0006 一般户");
    transfer.doc.MNA1 = QStringLiteral("本单位");
    ASSERT_EQ(Save(transfer), QString());
    // Puts every document and journal row into one string, so a single comparison notices a lost,
    // added or altered row. The || operator is used as the file kind's text joining.
    const auto stored = [this] {
        return Column(QStringLiteral("Select LB||'/'||Fs||'/'||Rtrim(DH)||'/'||My From YsMoney Order By LB,DH")) + u'|'
               + JournalRows();
    };
    const QString before = stored();
    // Without a deposit slip and journal rows in the snapshot, comparing it later would prove
    // nothing about them.
    ASSERT_TRUE(before.contains(QStringLiteral("4/0/"))) << before.toStdString();
    ASSERT_TRUE(before.contains(QStringLiteral("+"))) << "the journal rows of cheque and deposit slip";

    // The database layer reports a failing statement in a box of its own.
    class Quiet final : public KxHelperProgram::CUnattendedPrompt
    {
    public:
        // Answers OK whatever the text is, so the injected failures need no expectation of their
        // own.
        int MessageBox(const QString&, const QString&, unsigned) override { return IDOK; }
    } quiet;
    // Each entry stops one kind of statement in the change: the deletes of cheque, deposit slip
    // and journal, then the matching inserts. The two journal inserts are told apart by row
    // number, below 100000 or from there up.
    const char* failures[] = {
        "Before Delete On YsMoney When Old.LB='1'",       "Before Delete On YsMoney When Old.LB='4'",
        "Before Delete On CWBOOK2",                        "Before Insert On YsMoney When New.LB='1'",
        "Before Insert On YsMoney When New.LB='4'",        "Before Insert On CWBOOK2 When New.RN<100000",
        "Before Insert On CWBOOK2 When New.RN>=100000",
    };
    for (const char* failure : failures) {
        SCOPED_TRACE(failure);
        // The trigger name is the same in every round, so the trigger has to be dropped at the end
        // of each one before the next can be created.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Trigger Injected ") + QString::fromLatin1(failure)
                                  + QStringLiteral(" Begin Select Raise(Abort,'injected'); End")));
        CYsNoteEdit changed = transfer;
        changed.change = true;
        changed.doc.My = 500;
        EXPECT_NE(Save(changed), QString());
        EXPECT_EQ(changed.doc.My, 500) << "what was typed is kept";
        // Later failures hit after earlier statements have already run, so this holds only if
        // those are rolled back as well.
        EXPECT_EQ(stored(), before);
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Trigger Injected")));
    }
    // The same change goes through once no trigger is left, which shows that the refusals above
    // came from the triggers and not from the edit.
    CYsNoteEdit changed = transfer;
    changed.change = true;
    changed.doc.My = 500;
    EXPECT_EQ(Save(changed), QString());
    EXPECT_NE(stored(), before);
}

KX_INSTANTIATE_BACKENDS(YsNoteSaveTest);

// Two machines save a transfer cheque of the same number at once: one is stored, the other
// is told the number is taken.
TEST_P(YsNoteSaveTest, TwoMachinesSavingOneNumberStoreOne)
{
    if (!IsServer())
        GTEST_SKIP() << "two machines share a server";
    QProcess machines[2];
    // The password goes through the environment, not the argument list. It must be set before the
    // start, because a child process takes its copy of the environment then.
    qputenv("KX_HELPER_PASSWORD", Params().password.toLocal8Bit());
    for (QProcess& machine : machines) {
        // Error output goes straight to the test's own, which leaves standard output to the answer
        // alone.
        machine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Both processes are started before either is waited for, and both get number 7, so their
        // saves can overlap.
        machine.start(QStringLiteral(KX_TRANSFER_CHEQUE_HELPER),
                      {QString::number(Kind()), Params().database, Params().server, Params().user, QStringLiteral("7"),
                       QStringLiteral("once")});
    }
    QStringList answers;
    for (QProcess& machine : machines) {
        ASSERT_TRUE(machine.waitForFinished(60000));
        answers.append(QString::fromUtf8(machine.readAllStandardOutput()).trimmed());
    }
    // Either machine may win. Sorting puts "refused" before "stored", so the checks need not know
    // which one did.
    answers.sort();
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0], QStringLiteral("refused 此单据号码已经被使用！")) << answers.join(u'|').toStdString();
    EXPECT_EQ(answers[1], QStringLiteral("stored"));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From YsMoney Where LB='1'")), QStringLiteral("1"));
}

// A suite of its own lets the kill test be instantiated for the file back end alone while it keeps
// the fixture's helpers.
class YsNoteSaveKillTest : public YsNoteSaveTest
{
};

// A second program saving and changing transfer cheques, killed at random: every cheque is
// whole with its journal row and its deposit slip with that slip's journal row, all of one
// amount, and the file passes its integrity check.
TEST_P(YsNoteSaveKillTest, AKilledSaveLeavesEachTransferChequeWhole)
{
    // The helper opens the same file itself, so the test holds its own connection only long enough
    // to count between rounds.
    Db()->Close();
    int saves = 0;
    for (int round = 0; round < 100; ++round) {
        ASSERT_TRUE(Db()->Open(Params().database));
        // Gives the helper the first free number: with four cheques stored it is handed 5. Reading
        // here also makes SQLite roll back whatever the last kill left unfinished.
        const int next = Db()->QueryInt(QStringLiteral("Select Count(*) From YsMoney Where LB='1'")) + 1;
        Db()->Close();
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KX_TRANSFER_CHEQUE_HELPER),
                     {QStringLiteral("0"), Params().database, QString(), QString(), QString::number(next)});
        ASSERT_TRUE(helper.waitForStarted(10000));
        // Waits for a complete line, since output may arrive in pieces. The first "saved" proves
        // that the helper is past its start and at work before it is killed.
        while (!helper.canReadLine())
            ASSERT_TRUE(helper.waitForReadyRead(30000)) << "round " << round;
        const QByteArray first = helper.readLine();
        ASSERT_TRUE(first.startsWith("saved")) << first.constData();
        // Killed after a random number of further saves, somewhere inside the next one.
        const int further = QRandomGenerator::global()->bounded(0, 3);
        // The count is 0, 1 or 2, so the kill lands at different depths of the helper's work.
        for (int k = 0; k < further; ++k) {
            while (!helper.canReadLine())
                ASSERT_TRUE(helper.waitForReadyRead(30000)) << "round " << round;
            ASSERT_TRUE(helper.readLine().startsWith("saved"));
            ++saves;
        }
        helper.kill(); // no clean-up of any kind
        // The process must be gone before the next round opens the file and before its remaining
        // output is read.
        helper.waitForFinished(10000);
        // Adds the lines printed between the last read and the kill, and 1 for the first line,
        // which the loop did not count.
        saves += int(QString::fromLatin1(helper.readAllStandardOutput()).count(QStringLiteral("saved"))) + 1;
    }
    ASSERT_TRUE(Db()->Open(Params().database));
    EXPECT_EQ(Column(QStringLiteral("Pragma integrity_check")), QStringLiteral("ok"));
    QStringList cheques[2], deposits[3], journal[2];
    Db()->QueryStringColumns(QStringLiteral("Select Rtrim(DH),My From YsMoney Where LB='1'"), QString(), QVariantList(),
                             cheques, 2);
    Db()->QueryStringColumns(QStringLiteral("Select Rtrim(DH),PSD,My From YsMoney Where LB='4'"), QString(),
                             QVariantList(), deposits, 3);
    Db()->QueryStringColumns(QStringLiteral("Select Rtrim(DH),MY From CWBOOK2 Where LY='1'"), QString(), QVariantList(),
                             journal, 2);
    // Amounts are kept without sign, as a journal row may carry a negative one. A repeated number
    // would overwrite its entry here, so the row count is checked separately below.
    QHash<QString, double> journalAmounts;
    for (int i = 0; i < journal[0].size(); ++i)
        journalAmounts.insert(journal[0][i], std::abs(journal[1][i].toDouble()));
    QHash<QString, double> depositOf;
    for (int i = 0; i < deposits[0].size(); ++i) {
        const QString cheque = GetDelimitedField(deposits[1][i], 3, u'\n');
        EXPECT_FALSE(depositOf.contains(cheque)) << "two deposit slips of " << cheque.toStdString();
        depositOf.insert(cheque, deposits[2][i].toDouble());
        // The prefix 40 is kind 4 and way 0. The default of -1 can equal no real amount, so a
        // missing journal row fails the comparison too.
        EXPECT_EQ(journalAmounts.value(QStringLiteral("40") + deposits[0][i], -1), deposits[2][i].toDouble())
            << "the journal row of deposit slip " << deposits[0][i].toStdString();
    }
    ASSERT_GE(cheques[0].size(), 1);
    // Equal counts, together with the check for two slips of one cheque, rule out a slip whose
    // cheque is gone.
    EXPECT_EQ(deposits[0].size(), cheques[0].size());
    // Each transfer cheque accounts for two journal rows, its own and that of its deposit slip;
    // any more would be left over from a broken save.
    EXPECT_EQ(journal[0].size(), 2 * cheques[0].size());
    for (int i = 0; i < cheques[0].size(); ++i) {
        const double amount = cheques[1][i].toDouble();
        EXPECT_EQ(depositOf.value(cheques[0][i], -1), amount) << "the deposit slip of " << cheques[0][i].toStdString();
        // Here the prefix is 11, a cheque written as a transfer.
        EXPECT_EQ(journalAmounts.value(QStringLiteral("11") + cheques[0][i], -1), amount)
            << "the journal row of cheque " << cheques[0][i].toStdString();
    }
    // Every round adds at least its first save, so 100 rounds reach 100 when none was cut short.
    EXPECT_GE(saves, 100);
}

KX_INSTANTIATE_FILE_BACKEND(YsNoteSaveKillTest);

} // namespace
