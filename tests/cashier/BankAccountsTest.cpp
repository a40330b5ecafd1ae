// Banks and fund accounts: their rules as the framework's saves and deletions meet them.

#include "SlipFixture.h"

#include "KxContext.h"

// Each helper builds a bank or account record in memory or passes one through the framework's
// DoInsert, DoModify or DoDelete. The outcome is reduced to a string, so a test can compare a
// refusal with its exact text.
class BankAccountsTest : public SlipTest
{
protected:
    static CXmBank Bank(const char* code, const char* name)
    {
        CXmBank b;
        b.CodeValue() = QString::fromLatin1(code);
        b.NameValue() = QString::fromUtf8(name);
        return b;
    }
    // The refusal of an insert, change or deletion; empty when done.
    QString Insert(CKxTab& record)
    {
        QString message;
        // A failure that leaves no message becomes "(refused)"; otherwise it would return the
        // empty string that stands for success.
        return record.DoInsert(Db(), 0, &message) ? QString() : message.isEmpty() ? QStringLiteral("(refused)") : message;
    }
    // `old` is the record as it was before the change and `record` carries the new values. The
    // rules need both, for instance to see that a category differs.
    QString Change(CKxTab& record, CKxTab& old)
    {
        QString message;
        return record.DoModify(Db(), 0, old, false, &message) ? QString()
               : message.isEmpty()                              ? QStringLiteral("(refused)")
                                                                : message;
    }
    QString Remove(CKxTab& record)
    {
        QString message;
        return record.DoDelete(Db(), 0, &message) ? QString() : message.isEmpty() ? QStringLiteral("(refused)") : message;
    }
    // The values form an account that is accepted as it stands with category 2 or 0, so a test
    // spoils just the field it is about. The default opening day lies before the 2006 limit
    // checked below.
    static CBk Account(const char* code, int category, const char* opened = "20050101")
    {
        CBk a;
        a.CodeValue() = QString::fromLatin1(code);
        a.NameValue() = QStringLiteral("账户") + a.CodeValue();
        a.Category() = category;
        a.Way() = 0;
        a.TextValue(CBk::kBank) = QStringLiteral("03");
        a.TextValue(CBk::kBankNo) = QStringLiteral("6222");
        a.TextValue(CBk::kHolder) = QStringLiteral("甲公司");
        a.TextValue(CBk::kOpened) = QString::fromLatin1(opened);
        return a;
    }
    CBk Stored(const char* code)
    {
        CBk a;
        a.CodeValue() = QString::fromLatin1(code);
        const QString unit;
        a.SelectWhere(Db(), 0, nullptr, false, CKxTab::MATCH_KEY, &unit, 0);
        return a;
    }
};

TEST_P(BankAccountsTest, DefaultBanksStayAndOnlyMissingOnesAreAdded)
{
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(KNO) From XmBank Order By KNO")), QStringLiteral("01,02,03,04,05"));
    // Plain SQL removes the row because DoDelete refuses codes below 10, as the test shows further
    // down.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From XmBank Where KNO='03'")));
    ASSERT_TRUE(LedgerCashier()->InsertDefaultBanks(Db()));
    // Five names in code order show that 03 came back and that the four banks still present were
    // not added twice.
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(NA) From XmBank Order By KNO")),
              QStringLiteral("工行,建行,农行,中行,农村信用社"));

    // 09 is the last reserved number and 10, inserted below, the first free one.
    CXmBank b = Bank("09", "甲银行");
    EXPECT_EQ(Insert(b), QStringLiteral("代码序数不能小于10！"));
    b = Bank("ab", "甲银行");
    EXPECT_NE(Insert(b), QString()); // letters are no code of this table
    b = Bank("10", "甲银行");
    EXPECT_EQ(Insert(b), QString());
    CXmBank old = Bank("01", "工行");
    CXmBank renamed = Bank("01", "工商银行");
    EXPECT_EQ(Change(renamed, old), QStringLiteral("代码序数小于10的是默认银行，不能操作！"));
    CXmBank five = Bank("05", "农村信用社");
    EXPECT_EQ(Remove(five), QStringLiteral("代码序数小于10的是默认银行，不能删除！"));
    // `b` still holds code 10 from the insert above, so the list returns to the five defaults.
    EXPECT_EQ(Remove(b), QString());
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(KNO) From XmBank Order By KNO")), QStringLiteral("01,02,03,04,05"));

    // A default bank shows its name even when its row is gone.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From XmBank Where KNO='03'")));
    EXPECT_EQ(CXmBank::LookupName(Db(), QStringLiteral("03")), QStringLiteral("农行"));
    // Without right 71 nothing changes.
    GrantRights({"0270"});
    // Code 11 is free and above the reserved range, so the refusal comes from the missing right.
    b = Bank("11", "乙银行");
    EXPECT_NE(Insert(b), QString());
}

TEST_P(BankAccountsTest, CategoriesDecideWhatAnAccountKeeps)
{
    // The record arrives with bank, account number, opening day and owner unit filled. For
    // category 5 the save has to blank all four and turn Way 0 into 3.
    CBk cash = Account("0001", 5);
    cash.TextValue(CBk::kOwnerUnit) = QStringLiteral("901");
    // The table is still empty, so the framework asks before the first account. The later inserts
    // in this test set up no such question.
    Prompt().ExpectMessage(QStringLiteral("这是第一个新增资金账户"), IDYES);
    ASSERT_EQ(Insert(cash), QString());
    CBk stored = Stored("0001");
    EXPECT_EQ(stored.TextValue(CBk::kBank), QString());
    EXPECT_EQ(stored.TextValue(CBk::kBankNo), QString());
    EXPECT_EQ(stored.TextValue(CBk::kOpened), QString());
    EXPECT_EQ(stored.TextValue(CBk::kOwnerUnit), QString());
    EXPECT_EQ(stored.Way(), 3);

    // Each row gives opening day, closing day and the expected refusal, empty when saved. The
    // edges are 2006 (allowed) against 2007, 30 February as an impossible date, an empty opening
    // day, and closing on the opening day (allowed) against one day before it.
    const struct
    {
        const char* opened;
        const char* closed;
        const char16_t* refusal;
    } dates[] = {{"20060101", "", u""},
                 {"20070101", "", u"开户时间不能在2006年之后！"},
                 {"20050230", "", u"开户时间不正确！"},
                 {"", "", u"开户时间不正确！"},
                 {"20050301", "20050301", u""},
                 {"20050301", "20050228", u"开户时间、销户时间倒置！"},
                 {"20050301", "20070101", u"销户时间不能在2006年之后！"}};
    int n = 10;
    for (const auto& d : dates) {
        // The counter gives codes 0010 to 0016, clear of 0001 to 0005 used elsewhere in this test.
        // The temporary byte array lives until the end of the full expression, so its pointer is
        // valid during the call.
        CBk a = Account(QByteArray::number(n++).rightJustified(4, '0').constData(), 2, d.opened);
        a.TextValue(CBk::kClosed) = QString::fromLatin1(d.closed);
        EXPECT_EQ(Insert(a), QString::fromUtf16(d.refusal)) << d.opened << '-' << d.closed;
    }

    // One record is corrected step by step: bank 66 is refused, then Way 7, and with bank 02 and
    // Way 1 it is saved. Category 3 does not keep kDoubleAccount, so 1002 is gone from the stored
    // row.
    CBk other = Account("0002", 3);
    other.TextValue(CBk::kBank) = QStringLiteral("66");
    EXPECT_EQ(Insert(other), QStringLiteral("行别不正确！"));
    other.TextValue(CBk::kBank) = QStringLiteral("02");
    other.TextValue(CBk::kDoubleAccount) = QStringLiteral("1002");
    other.Way() = 7;
    EXPECT_EQ(Insert(other), QStringLiteral("拨付方式不正确！"));
    other.Way() = 1;
    ASSERT_EQ(Insert(other), QString());
    EXPECT_EQ(Stored("0002").TextValue(CBk::kDoubleAccount), QString());

    // A used account keeps its own category; 0 to 1 passes.
    CBk own = Account("0003", 2);
    ASSERT_EQ(Insert(own), QString());
    CBk general = Account("0004", 0);
    ASSERT_EQ(Insert(general), QString());
    // Saving this slip is what puts both accounts, 0003 and 0004, in use. The category rule below
    // depends on it.
    CYsMoneyRecord slip = Slip(0, 0, "20050301", "00001");
    slip.MNO[0] = QStringLiteral("0003");
    slip.MNO[1] = QStringLiteral("0004");
    MustSave(slip);
    CBk oldOwn = Stored("0003");
    CBk changed = oldOwn;
    changed.Category() = 3;
    changed.Way() = 0;
    EXPECT_EQ(Change(changed, oldOwn), QStringLiteral("该账户已经被使用，不能修改它的类别！"));
    CBk oldGeneral = Stored("0004");
    changed = oldGeneral;
    changed.Category() = 1;
    EXPECT_EQ(Change(changed, oldGeneral), QString());
    EXPECT_EQ(Stored("0004").Category(), 1);
    // An unused one may change.
    CBk unused = Account("0005", 2);
    ASSERT_EQ(Insert(unused), QString());
    // The same step from 2 to 3 that was refused for 0003 passes here, because no slip names 0005.
    CBk oldUnused = Stored("0005");
    changed = oldUnused;
    changed.Category() = 3;
    EXPECT_EQ(Change(changed, oldUnused), QString());
}

KX_INSTANTIATE_BACKENDS(BankAccountsTest);
