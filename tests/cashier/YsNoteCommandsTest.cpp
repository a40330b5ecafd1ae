// The register's commands on a selection: every document is checked before any changes, the
// selection is written in one transaction, and a transfer cheque takes its deposit slip with
// it, on every back end.

#include "SlipFixture.h"
#include "YsNoteCommands.h"

#include "KxContext.h"

namespace {

// Seeds three unreviewed cash cheques, runs the delete and review commands on lists of displayed
// numbers, then reads the tables back to see what stayed. The helpers queue the answer to the
// confirmation, call the command and return its message, so one comparison covers both outcome and
// reason. Failures halfway through a selection are injected with SQLite triggers, which limits
// those parts to the file back end.
class YsNoteCommandsTest : public SlipTest
{
protected:
    void SetUp() override
    {
        SlipTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* number : {"00000001", "00000002", "00000003"})
            MustSave(Slip(1, 0, "20050310", number));
    }
    static const QStringList& Three()
    {
        static const QStringList shown{QStringLiteral("现00000001"), QStringLiteral("现00000002"),
                                       QStringLiteral("现00000003")};
        return shown;
    }
    // Returns an empty string on success and the refusal otherwise. A declined confirmation gives
    // no message and would look like success here.
    QString Delete(const QStringList& shown, int kind = 1)
    {
        Prompt().ExpectMessage(QStringLiteral("真的要删除所选择"), IDYES);
        QString message;
        return DeleteYsNotes(Db(), QString(), kind, QStringLiteral("2005"), shown, &message) ? QString() : message;
    }
    QString Review(const QStringList& shown, bool cancel)
    {
        Prompt().ExpectMessage(QStringLiteral("真的要"), IDYES);
        QString message;
        return ReviewYsNotes(Db(), 1, QStringLiteral("2005"), shown, cancel, &message) ? QString() : message;
    }
    // Joins the reviewers in number order, so an unreviewed cheque shows as an empty place between
    // commas.
    QString Reviewers() { return Column(QStringLiteral("Select Rtrim(OPNO1) From YsMoney Where LB='1' Order By DH")); }
};

TEST_P(YsNoteCommandsTest, ASelectionIsCheckedWholeBeforeAnyChange)
{
    GrantRights({"0201", "0250"});
    QString message;
    EXPECT_FALSE(DeleteYsNotes(Db(), QString(), 1, QStringLiteral("2005"), Three(), &message));
    EXPECT_EQ(message, QStringLiteral("你没有支票操作权限！"));
    GrantRights({"0201", "0250", "0252", "0258"});

    // The second is reviewed: none goes.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsMoney Set OPNO1='102' Where DH='00000002'")));
    // The unreviewed 00000001 comes first in the selection, so checking and deleting row by row
    // would already have removed it.
    EXPECT_EQ(Delete(Three()), QStringLiteral("现00000002已复核！"));
    EXPECT_EQ(Numbers(1), QStringLiteral("00000001,00000002,00000003"));
    EXPECT_EQ(Delete({QStringLiteral("现00000009")}), QStringLiteral("现00000009不存在！"));

    // Review needs all unreviewed; its undoing is the reviewer's.
    EXPECT_EQ(Review(Three(), false), QStringLiteral("现00000002已复核！"));
    EXPECT_EQ(Review({QStringLiteral("现00000002")}, true),
              QStringLiteral("现00000002不是你复核的,不能由你来取消复核！"));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsMoney Set OPNO1='' Where DH='00000002'")));
    const QString me = KxContext().GetOperatorCode();
    EXPECT_EQ(Review(Three(), false), QString());
    EXPECT_EQ(Reviewers(), QStringList({me, me, me}).join(u','));
    EXPECT_EQ(Review({QStringLiteral("现00000001"), QStringLiteral("现00000003")}, true), QString());
    // The first and third reviews are withdrawn and the second stays, which gives an empty place,
    // the operator's code and another empty place.
    EXPECT_EQ(Reviewers(), QStringLiteral(",") + me + u',');
    EXPECT_EQ(Delete({QStringLiteral("现00000001"), QStringLiteral("现00000003")}), QString());
    EXPECT_EQ(Numbers(1), QStringLiteral("00000002"));

    // Saying no changes nothing.
    Prompt().ExpectMessage(QStringLiteral("真的要删除所选择支票吗？"), IDNO);
    EXPECT_FALSE(DeleteYsNotes(Db(), QString(), 1, QStringLiteral("2005"), {QStringLiteral("现00000002")}, &message));
    // False with an empty message sets a declined question apart from a refusal. The command is
    // called directly because the helper would hide that difference.
    EXPECT_TRUE(message.isEmpty());
}

TEST_P(YsNoteCommandsTest, ATransferChequeTakesItsDepositSlipAlong)
{
    CYsMoneyRecord cheque = Slip(1, 1, "20050311", "00000012");
    cheque.MNO[1] = QStringLiteral("0006");
    MustSave(cheque);
    // The copy is turned into the deposit slip in place, so cheque keeps the values it was stored
    // with.
    CYsMoneyRecord deposit = cheque;
    ASSERT_TRUE(deposit.MakeTransferDepositSlip(Db(), QString()));
    MustSave(deposit);
    // A deposit slip, kind 4, is addressed by its bare number, while cheques carry 现 or 转 in
    // front.
    EXPECT_EQ(Delete({deposit.DH}, 4), deposit.DH + QStringLiteral("是由00000012号支票生成的进账单，不能单独删除它！"));
    EXPECT_EQ(Delete({QStringLiteral("转00000012")}), QString());
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From YsMoney Where LB='4'")), QStringLiteral("0"));
    EXPECT_EQ(Numbers(1), QStringLiteral("00000001,00000002,00000003"));
}

TEST_P(YsNoteCommandsTest, ADeleteFailingAtTheSecondDeletesNone)
{
    if (GetParam() != 0)
        GTEST_SKIP() << "the failure is injected by a trigger of the file kind";
    // In SQLite, Raise(Abort) undoes only the failing statement and leaves the transaction open,
    // so an earlier delete comes back only if the command rolls the transaction back.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Trigger FailDelete Before Delete On YsMoney "
                                             "When Old.DH='00000002' Begin Select Raise(Abort,'delete refused'); End")));
    EXPECT_TRUE(Delete(Three()).contains(QStringLiteral("delete refused")));
    EXPECT_EQ(Numbers(1), QStringLiteral("00000001,00000002,00000003"));
}

TEST_P(YsNoteCommandsTest, TheSelectionsJournalRowsGoAllOrNone)
{
    for (const char* number : {"00000004", "00000005", "00000006"})
        SaveWithJournal(Slip(1, 0, "20050312", number));
    // A journal number is the kind, the way and the document number: 1, 0 and 00000004 give
    // 1000000004.
    ASSERT_EQ(JournalNumbers(), QStringLiteral("1000000004,1000000005,1000000006"));
    const QStringList shown{QStringLiteral("现00000004"), QStringLiteral("现00000005"), QStringLiteral("现00000006")};
    if (GetParam() == 0) {
        // The journal's delete fails at the second document: the documents stay too.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Trigger FailJournal Before Delete On CWBOOK2 When "
                                                 "Old.DH='1000000005' Begin Select Raise(Abort,'journal refused'); End")));
        // Two boxes are expected, in this order: the question, then the report of the failed
        // statement.
        Prompt().ExpectMessage(QStringLiteral("真的要删除所选择"), IDYES);
        Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
        QString message;
        EXPECT_FALSE(DeleteYsNotes(Db(), QString(), 1, QStringLiteral("2005"), shown, &message));
        EXPECT_TRUE(message.contains(QStringLiteral("journal refused"))) << message.toStdString();
        EXPECT_EQ(Numbers(1), QStringLiteral("00000001,00000002,00000003,00000004,00000005,00000006"));
        EXPECT_EQ(JournalNumbers(), QStringLiteral("1000000004,1000000005,1000000006"));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Trigger FailJournal")));
    }
    // The middle document is left out, so its row and its journal row must survive the removal of
    // its neighbours.
    EXPECT_EQ(Delete({shown[0], shown[2]}), QString());
    EXPECT_EQ(Numbers(1), QStringLiteral("00000001,00000002,00000003,00000005"));
    EXPECT_EQ(JournalNumbers(), QStringLiteral("1000000005"));
}

KX_INSTANTIATE_BACKENDS(YsNoteCommandsTest);

} // namespace
