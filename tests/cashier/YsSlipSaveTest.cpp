// Saving an appropriation slip: the refusals in their order with the field they point at, the
// stored number in kind 0's length, the journal row only for a payer with a single-entry
// account, the log of a change, a reviewed slip refused, and the list's delete and review, on
// every back end.

#include "SlipFixture.h"
#include "YsSlipSave.h"

#include "KxContext.h"

namespace {

// Runs slip saving, review and deletion against a real database and reads the slips, the journal
// and the log back with SQL, so the tests judge what was stored as well as what was returned.
// SetUp opens a work session and adds four fund accounts; the tests then alter a slip from
// TypedSlip and pass it through Save, which turns the outcome into a text that is empty on
// success. Expected numbers go through Padded, because the stored width is asked from the
// database. Within a test the steps build on one another: later checks count on the rows and
// reviews left by earlier ones.
class YsSlipSaveTest : public SlipTest
{
protected:
    void SetUp() override
    {
        SlipTest::SetUp();
        // A skip or fatal failure in the base SetUp still returns here, so without this check the
        // session and accounts would be set up on a database that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        StartWorkSession();
        // Own bank accounts with and without a single-entry account, payees of ways 0 and 1.
        AddFunds({"'0001','基本户','2','0','01','101'", "'0003','专户','2','0','01',''", "'0002','甲公司','0','0','01',''",
                  "'0004','乙公司','1','1','01',''"});
        m_length = CYsMoneyRecord::NumberLength(0, Db());
    }
    // Returning the refusal's text lets a failed ASSERT_EQ(Save(e), QString()) show why the slip
    // was refused. The edit goes in by reference because a successful save writes the padded
    // number, the month and the stored slip back into it.
    QString Save(CYsSlipEdit& e, CYsSlipResult* out = nullptr)
    {
        CYsSlipResult saved;
        const bool ok = SaveYsSlip(Db(), QString(), e, saved);
        if (out)
            *out = saved;
        return ok ? QString() : saved.message;
    }
    // With a length of 5, Padded(12) gives 00012; a number already longer than the length is left
    // uncut.
    QString Padded(int n) const { return QString::number(n).rightJustified(m_length, u'0'); }
    int LogRows(const QString& note)
    {
        // The whole note must match, so a wrong month or number in it counts as 0 rows. The trim
        // removes blanks that fixed-width columns append.
        return Db()->QueryInt(QStringLiteral("Select Count(*) From KxLog Where rtrim(sNote)=?"), QString(), {note});
    }
    int m_length = 5;
};

TEST_P(YsSlipSaveTest, RefusalsInTheirOrderPointAtTheFieldAndWriteNothing)
{
    const struct
    {
        const char* name;
        std::function<void(CYsSlipEdit&)> change;
        QString message;
        YsSlipField field;
    } cases[] = {
        {"date outside the book", [](CYsSlipEdit& e) { e.doc.T = QStringLiteral("20090101"); },
         QStringLiteral("时间不在账套年度内！"), YsSlipField::Year},
        {"no number", [](CYsSlipEdit& e) { e.doc.DH.clear(); }, QStringLiteral("未录单号！"), YsSlipField::Number},
        {"number 0", [](CYsSlipEdit& e) { e.doc.DH = QStringLiteral("0"); }, QStringLiteral("单号应大于0！"),
         YsSlipField::Number},
        {"tiny amount", [](CYsSlipEdit& e) { e.doc.My = 0.0009; }, QStringLiteral("未录入有效的金额！"),
         YsSlipField::Amount},
        {"no purpose", [](CYsSlipEdit& e) { e.doc.Mry.clear(); }, QStringLiteral("未指明款项用途！"),
         YsSlipField::Purpose},
        {"no receiving account", [](CYsSlipEdit& e) { e.doc.typ = 2; }, QStringLiteral("未录入会计科目！"),
         YsSlipField::Account},
        {"unknown receiving account", [](CYsSlipEdit& e) { e.doc.typ = 2; e.doc.KNO = QStringLiteral("98765"); },
         QStringLiteral("会计科目不存在！"), YsSlipField::Account},
        {"no payer", [](CYsSlipEdit& e) { e.doc.MNO[0].clear(); }, QStringLiteral("未选择有效的付款账户！"),
         YsSlipField::Payer},
        {"unknown payer", [](CYsSlipEdit& e) { e.doc.MNO[0] = QStringLiteral("0009"); },
         QStringLiteral("付款账户不存在！"), YsSlipField::Payer},
        {"no payee", [](CYsSlipEdit& e) { e.doc.MNO[1].clear(); }, QStringLiteral("未选择有效的收款账户！"),
         YsSlipField::Payee},
        {"payer not own", [](CYsSlipEdit& e) { e.doc.MNO[0] = QStringLiteral("0004"); },
         QStringLiteral("付款账户不是拨款账户！"), YsSlipField::Payer},
        {"payee own", [](CYsSlipEdit& e) { e.doc.MNO[1] = QStringLiteral("0003"); },
         QStringLiteral("收款账户是拨款账户！"), YsSlipField::Payee},
    };
    for (const auto& c : cases) {
        CYsSlipEdit e = TypedSlip();
        c.change(e);
        // Copied after the case's change and before the save, so the comparison below catches a
        // refusal that leaves a half-prepared slip behind, for example a number already padded.
        const CYsMoneyRecord typed = e.doc;
        CYsSlipResult saved;
        EXPECT_EQ(Save(e, &saved), c.message) << c.name;
        EXPECT_EQ(saved.field, c.field) << c.name;
        EXPECT_TRUE(e.doc == typed) << c.name << ": what was typed stays";
    }
    // The month is closed only after the table has run, so that it cannot be the reason for a
    // refusal above. TypedSlip is dated in March 2005, which MM=3 closes.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=3")));
    CYsSlipEdit closed = TypedSlip();
    EXPECT_EQ(Save(closed), QStringLiteral("本月已作月结！"));
    // One count at the end covers the twelve table cases and the closed month together.
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From YsMoney")), QStringLiteral("0"));
}

TEST_P(YsSlipSaveTest, ANumberIsPaddedAndOnlyAPayerWithASingleAccountPosts)
{
    CYsSlipEdit first = TypedSlip("12");
    ASSERT_EQ(Save(first), QString());
    EXPECT_EQ(first.doc.DH, Padded(12));
    // The month is taken from the slip's date.
    EXPECT_EQ(first.doc.TT, QStringLiteral("200503"));
    EXPECT_EQ(Numbers(0), Padded(12));
    // The journal carries the slip's number behind the prefix 00, so with a length of 5 slip 12 is
    // listed as 0000012.
    EXPECT_EQ(JournalNumbers(), QStringLiteral("00") + Padded(12));
    EXPECT_EQ(LogRows(QStringLiteral("新增：№200503-") + Padded(12)), 1);

    // The same number again is refused; a payer without a single-entry account writes no journal row.
    CYsSlipEdit again = TypedSlip("12");
    EXPECT_EQ(Save(again), QStringLiteral("该单号已被使用！"));
    CYsSlipEdit plain = TypedSlip("13");
    // Account 0003 was added with an empty last column, where 0001 has 101. Slip 13 is therefore
    // stored, but the journal list must still hold slip 12 alone.
    plain.doc.MNO[0] = QStringLiteral("0003");
    ASSERT_EQ(Save(plain), QString());
    EXPECT_EQ(JournalNumbers(), QStringLiteral("00") + Padded(12));

    // The way follows the payee; a new slip drops the review, link and prints it was copied from.
    CYsSlipEdit remit = TypedSlip("14");
    remit.doc.MNO[1] = QStringLiteral("0004");
    // Review, link and print count are filled in as if copied from another slip; the query below
    // expects //0, meaning the first two are empty and the count is back to zero.
    remit.doc.OPNO[1] = QStringLiteral("999");
    remit.doc.KTT = QStringLiteral("200503");
    remit.doc.Cer = QStringLiteral("0001");
    remit.doc.PR = 2;
    ASSERT_EQ(Save(remit), QString());
    EXPECT_EQ(Column(QStringLiteral("Select Fs From YsMoney Where DH='") + Padded(14) + u'\''), QStringLiteral("1"));
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(OPNO1)||'/'||Rtrim(KTT)||'/'||PR From YsMoney Where DH='")
                     + Padded(14) + u'\''),
              QStringLiteral("//0"));
}

TEST_P(YsSlipSaveTest, AChangeIsLoggedAndAReviewedSlipIsRefusedKeepingTheValues)
{
    CYsSlipEdit e = TypedSlip("12");
    ASSERT_EQ(Save(e), QString());
    CYsSlipEdit changed;
    changed.change = true;
    // A change needs both sides: the slip as it is in the database and the new values. The first
    // save left the former in e.stored.
    changed.stored = e.stored;
    changed.doc = e.stored;
    changed.doc.T = QStringLiteral("20050402");
    changed.doc.DH = QStringLiteral("13");
    ASSERT_EQ(Save(changed), QString());
    // Date and number both change, so the note must name the old month with the old number and the
    // new month with the new one.
    EXPECT_EQ(LogRows(QStringLiteral("修改：№200503-%1～№200504-%2").arg(Padded(12), Padded(13))), 1);
    EXPECT_EQ(Numbers(0), Padded(13));
    EXPECT_EQ(JournalNumbers(), QStringLiteral("00") + Padded(13)) << "the old journal row went with the old slip";

    // The review is set directly in the table, so the copy in changed.stored is still unreviewed.
    // The refusal thus shows that the save looks at the database row, not only at the copy it is
    // handed.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsMoney Set OPNO1='102'")));
    CYsSlipEdit reviewed;
    reviewed.change = true;
    reviewed.stored = changed.stored;
    reviewed.doc = changed.stored;
    reviewed.doc.My = 800;
    const CYsMoneyRecord typed = reviewed.doc;
    EXPECT_EQ(Save(reviewed), QStringLiteral("单据(%1)已经复核！").arg(Padded(13)));
    EXPECT_TRUE(reviewed.doc == typed);
    EXPECT_EQ(Column(QStringLiteral("Select My From YsMoney")).toDouble(), 500);
}

TEST_P(YsSlipSaveTest, TheListDeletesWithJournalRowsAndReviewsSilentlySkippingRefusals)
{
    for (const char* n : {"1", "2", "3"}) {
        CYsSlipEdit e = TypedSlip(n);
        ASSERT_EQ(Save(e), QString());
    }
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsMoney Set OPNO1='102' Where DH=?"), QString(), {Padded(2)}));
    QStringList done;
    // False reviews and true cancels a review. The call succeeds even when a slip is skipped, so
    // only the returned list tells which slips were really handled.
    ASSERT_TRUE(ReviewYsSlips(Db(), QString(), QStringLiteral("200503"), {Padded(1), Padded(2), Padded(3)}, false, &done));
    EXPECT_EQ(done, QStringList({Padded(1), Padded(3)})) << "the reviewed one is left out, without a message";

    // Reviewed: refused; after the reviewer cancels, deleted with its journal row.
    QString message;
    // The question comes before the refusal, so Yes has to be queued even for a delete that will
    // fail.
    Prompt().ExpectMessage(QStringLiteral("真的要删除200503月份第"), IDYES);
    EXPECT_FALSE(DeleteYsSlip(Db(), QString(), QStringLiteral("200503"), Padded(1), &message));
    EXPECT_EQ(message, QStringLiteral("单据(%1)已经复核！").arg(Padded(1)));
    ASSERT_TRUE(ReviewYsSlips(Db(), QString(), QStringLiteral("200503"), {Padded(1)}, true, &done));
    // The list still held slips 1 and 3 from the first call; finding slip 1 alone shows that it is
    // replaced, not extended.
    EXPECT_EQ(done, QStringList({Padded(1)}));
    Prompt().ExpectMessage(QStringLiteral("真的要删除200503月份第"), IDYES);
    EXPECT_TRUE(DeleteYsSlip(Db(), QString(), QStringLiteral("200503"), Padded(1), &message)) << message.toStdString();
    EXPECT_EQ(Numbers(0), Padded(2) + u',' + Padded(3));
    EXPECT_EQ(JournalNumbers(), QStringLiteral("00%1,00%2").arg(Padded(2), Padded(3)));
    EXPECT_EQ(LogRows(QStringLiteral("删除第%1号单据").arg(Padded(1))), 1);

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=3")));
    // Slip 3 is still reviewed from the first call, yet the message is about the closed month, so
    // that check comes before the review check.
    EXPECT_FALSE(DeleteYsSlip(Db(), QString(), QStringLiteral("200503"), Padded(3), &message));
    EXPECT_EQ(message, QStringLiteral("本月已作月结，不能执行删除！"));
}

KX_INSTANTIATE_BACKENDS(YsSlipSaveTest);

} // namespace
