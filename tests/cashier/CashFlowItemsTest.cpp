// The cash-flow items on every back end: the standard items and the rules of the item table,
// the account links with their checks, and the seam as the ledger reaches it.

#include "CashFlowFixture.h"

#include "KxLogEntry.h"

namespace {

// Reads the item by its code. A missing item gives an empty name, which the deletion test uses as
// proof that the row is gone.
QString ItemName(CKxDatabase* db, const char* code)
{
    CCshf item;
    item.CodeValue() = QString::fromLatin1(code);
    return item.SelectWhere(db, 0, nullptr, false, CKxTab::MATCH_KEY, nullptr, 0) > 0 ? item.NameValue() : QString();
}

} // namespace

// Drives single items through the framework's DoInsert, DoModify and DoDelete. Insert and Modify
// return the refusal's text, with "(refused)" for one without words, while Delete hands the bare
// message back.
class CashFlowItemsTest : public CashFlowTest
{
protected:
    // `first`: the first item of its level, which the framework asks about.
    QString Insert(const char* parent, const char* code, bool first = false)
    {
        if (first)
            Prompt().ExpectMessage(QStringLiteral("这是本级第一个"), IDYES);
        CCshf item;
        item.ParentValue() = QString::fromLatin1(parent);
        item.CodeValue() = QString::fromLatin1(code);
        item.NameValue() = QStringLiteral("新项目");
        QString message;
        return item.DoInsert(Db(), 0, &message) ? QString() : (message.isEmpty() ? QStringLiteral("(refused)") : message);
    }
    // The stored row is read first and copied, so the old and the new record differ in nothing but
    // code and name. "(missing)" keeps a failed read apart from a refusal.
    QString Modify(const char* code, const char* newCode, const char* name)
    {
        CCshf old;
        old.CodeValue() = QString::fromLatin1(code);
        if (old.SelectWhere(Db(), 0, nullptr, false, CKxTab::MATCH_KEY, nullptr, 0) < 1)
            return QStringLiteral("(missing)");
        CCshf changed(old);
        changed.CodeValue() = QString::fromLatin1(newCode);
        changed.NameValue() = QString::fromUtf8(name);
        QString message;
        return changed.DoModify(Db(), 0, old, false, &message) ? QString()
                                                                : (message.isEmpty() ? QStringLiteral("(refused)") : message);
    }
    // An empty message does not prove a deletion, since a frame item is kept without any text.
    // `done` therefore reports the result itself.
    QString Delete(const char* code, bool* done = nullptr)
    {
        CCshf item;
        item.CodeValue() = QString::fromLatin1(code);
        item.SelectWhere(Db(), 0, nullptr, false, CKxTab::MATCH_KEY, nullptr, 0);
        QString message;
        const int result = item.DoDelete(Db(), 0, &message);
        if (done)
            *done = result != 0;
        return message;
    }
};

TEST_P(CashFlowItemsTest, StandardItemsKeepTheirNamesAndShape)
{
    CKxTabArray standard;
    const int count = CCshf::BuildStandardCashFlowItems(standard);
    // The table is compared with the list it was filled from, so the number is not repeated here.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlow")), count);
    EXPECT_EQ(CCshf::BuildDefaultCashFlowItems(standard), 11);
    EXPECT_EQ(ItemName(Db(), "1113"), QStringLiteral("收到的其他与经营流动有关的现金"));
    EXPECT_EQ(ItemName(Db(), "1213"), QStringLiteral("处置固定资、无形资产和其他资产收回的现金净额"));
    // The parent column holds the code without its last digit: 1322 lies under 132. 0 and 1 are
    // top items with an empty parent, hence the two leading commas.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(FNO) From CashFlow Where KNO In ('0','1','1322')")), QStringLiteral(",,132"));
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("CashFlowPrg")));
    // Creating again leaves both tables as they are.
    ASSERT_TRUE(CashFlowItems()->CreateTable(Db()));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlow")), count);
}

TEST_P(CashFlowItemsTest, ItemsGoOnlyWhereNoFrameItemLiesBelow)
{
    // New items are refused at the top and under 1, 11, 12 and 13, and accepted under 0, 111 and
    // 1111. `first` is set where the parent has no items yet: 0 and 1111 are empty, while 111
    // already holds 1111 to 1113, so 1114 raises no question.
    const struct
    {
        const char* parent;
        const char* code;
        bool allowed;
        bool first;
    } cases[] = {{"", "2", false, false},   {"1", "14", false, false},    {"11", "114", false, false},
                 {"12", "123", false, false}, {"13", "133", false, false}, {"0", "01", true, true},
                 {"111", "1114", true, false}, {"1111", "11111", true, true}};
    for (const auto& c : cases) {
        const QString refusal = Insert(c.parent, c.code, c.first);
        if (c.allowed)
            EXPECT_EQ(refusal, QString()) << c.code;
        else
            EXPECT_EQ(refusal, QStringLiteral("不能在此位置增加项目！")) << c.code;
    }
}

TEST_P(CashFlowItemsTest, DefaultItemsAreProtected)
{
    // Two degrees of protection: 111 must keep its code but may be renamed, while 0 may not be
    // modified at all, even when its code stays the same.
    EXPECT_EQ(Modify("111", "119", "经营活动产生的现金流入"), QStringLiteral("不能修改此默认项目的代码！"));
    EXPECT_EQ(Modify("0", "0", "现金"), QStringLiteral("不能修改此默认项目！"));
    EXPECT_EQ(Modify("111", "111", "经营流入"), QString());
    EXPECT_EQ(ItemName(Db(), "111"), QStringLiteral("经营流入"));

    // A frame item stays without a word; a standard leaf goes by the framework's rules.
    bool done = true;
    EXPECT_EQ(Delete("12", &done), QString());
    EXPECT_FALSE(done);
    EXPECT_EQ(ItemName(Db(), "12"), QStringLiteral("投资活动产生的现金流量"));
    EXPECT_EQ(Delete("1112", &done), QString());
    EXPECT_TRUE(done);
    EXPECT_EQ(ItemName(Db(), "1112"), QString());
}

TEST_P(CashFlowItemsTest, ItemsInUseStayAndCodeChangesCarryTheirLinks)
{
    // 11241 is the first item under 1124, so the insert raises the framework's question and the
    // helper answers it.
    ASSERT_EQ(Insert("1124", "11241", true), QString());
    MustLink("11241", 0, "5602");
    bool done = true;
    const QString refusal = Delete("11241", &done);
    EXPECT_FALSE(done);
    // The refusal names the table that still refers to the item.
    EXPECT_TRUE(refusal.contains(QStringLiteral("现金流量项目科目表"))) << refusal.toStdString();
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlowPrg")), 1);

    // 11241 is alone on its level, so giving it a new code raises the first-item question again.
    Prompt().ExpectMessage(QStringLiteral("这是本级第一个"), IDYES);
    EXPECT_EQ(Modify("11241", "11242", "其他支出"), QString());
    // The link was saved under 11241. It now stands under 11242, so no link is left pointing to a
    // code that is gone.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From CashFlowPrg")), QStringLiteral("11242"));
}

TEST_P(CashFlowItemsTest, LinkChecks)
{
    MustLink("0", -1, "1001");
    MustLink("1111", 0, "1122");
    // The cases run in order on one table, and a saved link stays for those after it. Between
    // items, a key equal to one on the same side is refused but a narrower one passes: 1122 fails
    // under 1113, 1122\301 does not. Within one item even the narrower key is refused, and a cash
    // account is closed to other items on both sides.
    const struct
    {
        const char* item;
        int side;
        const char* account;
        const char* refusal; // empty: saved
    } cases[] = {
        {"11", 0, "5602", "11：不是末级现金流量项目！"},
        {"1113", 0, "1122", "现金流量项目科目之间可以包含，但不能重复、交叉"},
        {"1113", 0, "1122\\301", ""},     // a more specific key inside a general one
        {"1121", 1, "1122", ""},          // the other side goes anywhere
        {"1113", 0, "5101", ""},          // no overlap
        {"1112", 0, "1001", "现金科目不能和其他项目科目重复、包含、交叉"},
        {"1112", 1, "1001", "现金科目不能和其他项目科目重复、包含、交叉"},
        {"1111", 0, "1122\\302", "同一项目的科目不能重复、包含、交叉"},
        {"1111", 1, "", "科目不能为空！"},
        {"1111", 1, "9999", "科目“9999”不存在！"},
        {"1119", 1, "6001", "1119：找不到所属现金流量项目！"},
    };
    for (const auto& c : cases) {
        const QString refusal = AddLink(c.item, c.side, c.account);
        if (*c.refusal)
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal))) << c.item << " " << c.account << ": "
                                                                         << refusal.toStdString();
        else
            EXPECT_EQ(refusal, QString()) << c.item << " " << c.account;
    }
    // A changed link passes over itself.
    const CVoucherLine old = Link("1111", 0, "1122");
    EXPECT_EQ(AddLink("1111", 0, "1122", &old), QString());
    // Two links from the start and three saved cases make five. The changed link adds none.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlowPrg")), 5);

    // The whole table passes the check; the cash link was stored with an empty side.
    QString finding;
    EXPECT_TRUE(CCshf::CheckLinkTable(Db(), &finding)) << finding.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(IDX) From CashFlowPrg Where KNO='0'")), QString());
}

TEST_P(CashFlowItemsTest, LinkChangesNeedTheRightAndBothSidesGoTogether)
{
    // GrantRights replaces the rights given before: 0141 came from SetUp and is now gone.
    GrantRights({"0140"});
    EXPECT_EQ(AddLink("1111", 1, "6001"), QStringLiteral("你没有现金流量项目的操作权！"));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlowPrg")), 0);
    GrantRights({"0140", "0141"});

    // Both sides: the debit and the credit link, or neither.
    QString message;
    // The last argument asks for both sides, so one call writes a row with side 0 and one with
    // side 1.
    ASSERT_TRUE(CCshf::SaveItemLink(Db(), Link("1113", 0, "1122"), nullptr, &message, true)) << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(IDX) From CashFlowPrg Order By IDX")), QStringLiteral("0,1"));
    MustLink("1121", 1, "6001");
    // The debit side of 6001 is free, but its credit side belongs to 1121. The pair is refused as
    // a whole and the count stays at three.
    EXPECT_FALSE(CCshf::SaveItemLink(Db(), Link("1111", 0, "6001"), nullptr, &message, true));
    EXPECT_TRUE(message.contains(QStringLiteral("不能重复、交叉"))) << message.toStdString();
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlowPrg")), 3);

    // Deleting names the link that went.
    const CVoucherLine debit = Link("1113", 0, "1122");
    // An empty new link together with an old one means deletion. It takes the debit row alone; the
    // credit row of the same account remains.
    ASSERT_TRUE(CCshf::SaveItemLink(Db(), CVoucherLine(), &debit, &message)) << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(IDX) From CashFlowPrg Where KNO='1113'")), QStringLiteral("1"));
    EXPECT_EQ(CCshf::DescribeLink(Link("1111", 1, "6001")), QStringLiteral("1111项目的贷方科目6001"));
}

TEST_P(CashFlowItemsTest, LinkWhereMatchesWildcardsLiterally)
{
    const QString where = CCshf::BuildLinkWhere(Db(), 0, QStringLiteral("11_2"), {QStringLiteral("3%")}, QString(), 1);
    EXPECT_TRUE(where.startsWith(QStringLiteral(" Where IDX=")));
    // The row is chosen so that an unescaped pattern would find it: "_" in 11_2 would match the
    // second 2 of 1122, and 3% would match 301.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CashFlowPrg(KNO,IDX,PNO,P0,P1,P2,P3,P4) "
                                             "Values('1111','0','1122','301','','','','')")));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlowPrg"), QString(), where), 0);
    // The same row is found by the plain beginnings 112 and 3, so the search goes by prefix, and
    // the zero above comes from the special characters.
    const QString plain = CCshf::BuildLinkWhere(Db(), 0, QStringLiteral("112"), {QStringLiteral("3")}, QString(), 1);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlowPrg"), QString(), plain), 1);
    // With side -1 and no other condition there is nothing to filter, and the clause is empty.
    EXPECT_EQ(CCshf::BuildLinkWhere(Db(), -1, QString(), {}, QString(), 1), QString());
}

TEST_P(CashFlowItemsTest, TwoMachinesLinkingOneAccountStoreOne)
{
    // A second connection to the same data plays the other machine.
    CKxDatabase other(Db()->GetType());
    ASSERT_TRUE(other.OpenSameAs(*Db()));
    // While one machine changes the links the other waits (here: gives up) ...
    ASSERT_TRUE(Db()->LockExclusiveWrite(QStringLiteral("CashFlowPrg"), QStringLiteral("增加现金流量项目科目")));
    // The other connection meets the lock and asks whether to go on waiting. Cancel ends the save
    // with false, so the test does not hang.
    Prompt().ExpectMessage(QStringLiteral("正在执行着下列操作"), IDCANCEL);
    QString message;
    EXPECT_FALSE(CCshf::SaveItemLink(&other, Link("1113", 0, "1122"), nullptr, &message));
    // The row is added by the connection that already holds the lock, before it is released.
    ASSERT_TRUE(CCshf::InsertItemLinks(Db(), QStringLiteral("1111"), 0, QStringLiteral("1122"), {}));
    Db()->UnlockExclusiveWrite();
    // ... and then finds the first machine's link.
    EXPECT_FALSE(CCshf::SaveItemLink(&other, Link("1113", 0, "1122"), nullptr, &message));
    EXPECT_TRUE(message.contains(QStringLiteral("现金流量项目科目之间可以包含，但不能重复、交叉"))) << message.toStdString();
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlowPrg")), 1);
    other.Close();
}

KX_INSTANTIATE_BACKENDS(CashFlowItemsTest);
