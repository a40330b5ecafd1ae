// The chart queries: leaf checks, an account with its family, the auxiliary groups, the
// texts a list shows and the import of accounts with their year-begin balances.

#include "LedgerFixture.h"

// Every test here starts from the small chart stored in SetUp, and the expected counts, gaps and
// parents are worked out from it. An account added to SetUp can change results far away: a third
// child of 1122 would shift the temporary account number and the column list in the last test.
class ChartQueriesTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so control
        // still comes back here. Without this check the stores below would run on a fixture that
        // was not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Store takes the parent's code as its second argument. 1122 gets two children and 1221 a
        // single one, a difference the family test measures.
        Store(Account(1, "1122", "应收账款"));
        Store(Account(1, "112201", "甲公司"), "1122");
        Store(Account(1, "112202", "乙公司"), "1122");
        Store(Account(1, "1221", "其他应收款"));
        Store(Account(1, "122101", "职工"), "1221");
        // The third level gives a leaf with two accounts above it, 122101 and 1221.
        Store(Account(1, "12210101", "张三"), "122101");
        // Groups 2 and 5 have no name and 6 and 7 share one, so the group test can check both the
        // substitute names and the way equal names are told apart.
        Store(Account(-1, "2", ""));
        Store(Account(-1, "5", ""));
        Store(Account(-1, "6", "客户"));
        Store(Account(-1, "7", "客户"));
    }
};

// CheckLeafAccount answers 1 for a leaf, 2 for an account with sub-accounts and 0 when there is no
// account to use; the message says which refusal it was.
TEST_P(ChartQueriesTest, LeafChecks)
{
    CCwPrj chart(1);
    QString message;
    // A bare group digit in the auxiliary chart, 6 in book -1, is treated like an empty code
    // although a record with that code is stored. The message variable is shared by the rows, so a
    // refusal has to replace the text the row before it left.
    const struct { int book; const char* code; int result; const char* message; } cases[] = {
        {1, "112201", 1, ""}, {1, "1122", 2, "科目不是末级科目！"}, {1, "9999", 0, "科目不存在！"},
        {1, "", 0, "科目是空科目！"}, {-1, "6", 0, "科目是空科目！"}};
    for (const auto& c : cases) {
        const QString code = QString::fromUtf8(c.code);
        const QString unit;
        EXPECT_EQ(chart.CheckLeafAccount(Db(), c.book, &code, &unit, false, &message), c.result) << c.code;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.code;
    }
    const QString leaf = QStringLiteral("112201");
    // 112201 passes as a leaf above but has no auxiliary groups, so this check still answers 0,
    // with a message of its own.
    EXPECT_EQ(chart.CheckAuxAccount(Db(), 1, &leaf, nullptr, &message), 0);
    EXPECT_EQ(message, QStringLiteral("科目不带辅助核算！"));
}

// One read for many codes answers every code as its own leaf check would, in each unit's tree.
TEST_P(ChartQueriesTest, ALeafCacheFilledAtOnceAnswersAsTheSingleChecks)
{
    // A sub-account private to unit 02 makes 1123 a parent there only.
    Store(Account(1, "1123", "预付账款"));
    Store(Account(1, "112301", "丙公司", "", "", "02"), "1123");
    // 1122 stands here twice to show that a repeated code does no harm. 1_2% holds the wildcards
    // of SQL's LIKE: taken as a pattern it would match 1122 and 1221, so it must be compared
    // character by character.
    const QStringList codes{QStringLiteral("112201"), QStringLiteral("1122"),     QStringLiteral("9999"),
                            QStringLiteral("1123"),   QStringLiteral("12210101"), QStringLiteral("1_2%"),
                            QStringLiteral(""),       QStringLiteral("1122")};
    // Codes with letters (no range is added to their prefix match) and with a quote; more
    // than a few codes are first asked at once whether any has sub-accounts.
    Store(Account(1, "AB01", "字母"));
    // The child is in lower case under an upper-case parent. Whether the two match as a prefix can
    // depend on the database's collation, which is why no fixed result is written for them: the
    // single check on the same backend supplies it.
    Store(Account(1, "ab0101", "小写"), "AB01");
    Store(Account(1, "O'1", "引号"));
    Store(Account(1, "O'101", "引号下级"), "O'1");
    // A backslash and the escape character taken literally: "1\\3" has no sub-account, though
    // "1301" would match it were the backslash an escape.
    Store(Account(1, "1\\3", "反斜杠"));
    Store(Account(1, "1301", "一三〇一"));
    // Were the exclamation mark read as an escape, the prefix 1!3 would turn into 13, which finds
    // 1301 and misses the real child 1!301.
    Store(Account(1, "1!3", "叹号"));
    Store(Account(1, "1!301", "叹号下级"), "1!3");
    QStringList many = codes;
    many << QStringLiteral("AB01") << QStringLiteral("ab0101") << QStringLiteral("O'1") << QStringLiteral("O'101")
         << QStringLiteral("1\\3") << QStringLiteral("1!3");
    // Adds 8000 to 8015, which this test does not store. The long list then has 30 codes against 8
    // in the short one, so both ways of filling the cache are run.
    for (int i = 0; i < 16; ++i)
        many << QStringLiteral("8%1").arg(i, 3, 10, QLatin1Char('0'));
    for (const QStringList& list : {codes, many}) {
        for (const QString& unit : {QString(), QStringLiteral("01"), QStringLiteral("02")}) {
            SCOPED_TRACE(unit.toStdString() + " of " + std::to_string(list.size()) + " codes");
            // A new cache for each list and unit, so no answer can come from an earlier pass.
            CLeafAccountCache cache;
            ASSERT_TRUE(cache.Preload(Db(), 1, list, unit));
            for (const QString& code : list) {
                SCOPED_TRACE(code.toStdString());
                // The single check and the cache each fill a record of their own. Comparing name
                // and properties afterwards shows that the cache hands over the account's data as
                // well as the result number.
                CCwPrj single(1);
                QString singleMessage;
                const int expected = single.CheckLeafAccount(Db(), 1, &code, &unit, false, &singleMessage);
                CCwPrj cached(1);
                QString cachedMessage;
                EXPECT_EQ(cache.CheckLeaf(Db(), 1, cached, code, unit, &cachedMessage), expected);
                EXPECT_EQ(cachedMessage, singleMessage);
                EXPECT_EQ(cached.NameValue(), single.NameValue());
                EXPECT_EQ(cached.Text(CCwPrj::kProperties), single.Text(CCwPrj::kProperties));
            }
            CCwPrj parent(1);
            // 112301 belongs to unit 02, so 1123 is a leaf for unit 01 only. The empty unit counts
            // the private sub-account too and gets 2, like unit 02 itself.
            EXPECT_EQ(cache.CheckLeaf(Db(), 1, parent, QStringLiteral("1123"), unit), unit == QStringLiteral("01") ? 1 : 2);
        }
    }
    // One cache keeps a code's answers of each unit apart, whichever is asked first.
    CLeafAccountCache shared;
    for (const QString& unit : {QString(), QStringLiteral("01"), QStringLiteral("02")})
        ASSERT_TRUE(shared.Preload(Db(), 1, {QStringLiteral("1123")}, unit));
    // The units are asked in the reverse of the order they were loaded in. Answers kept by code
    // alone would give unit 01 the 2 that belongs to the others.
    for (const QString& unit : {QStringLiteral("02"), QStringLiteral("01"), QString()}) {
        CCwPrj parent(1);
        EXPECT_EQ(shared.CheckLeaf(Db(), 1, parent, QStringLiteral("1123"), unit), unit == QStringLiteral("01") ? 1 : 2)
            << unit.toStdString();
    }
    // Within a unit (as the voucher pane looks items up): 301 has sub-items, 5 is a group.
    QHash<QString, QPair<CCwPrj, bool>> found;
    Store(Account(-1, "501", "乙"), "5");
    Store(Account(-1, "301", "甲"), "3");
    Store(Account(-1, "30101", "甲一", "", "", "02"), "301");
    // ReadCodes fills a map from code to the record and a flag that says whether the item has
    // sub-items in the given unit.
    ASSERT_TRUE(CCwPrj::ReadCodes(Db(), -1, {QStringLiteral("301"), QStringLiteral("501"), QStringLiteral("509")},
                                  QStringLiteral("02"), 0, 0, &found));
    // 509 is not in the chart and gets no entry, so a caller recognises an unknown code by its
    // missing key, not by a blank record.
    ASSERT_EQ(found.size(), 2);
    EXPECT_TRUE(found.value(QStringLiteral("301")).second);
    EXPECT_FALSE(found.value(QStringLiteral("501")).second);
    EXPECT_EQ(found.value(QStringLiteral("501")).first.NameValue(), QStringLiteral("乙"));
    // Emptied so that the entry of unit 02, with its flag set, cannot be taken for the answer of
    // unit 01.
    found.clear();
    ASSERT_TRUE(CCwPrj::ReadCodes(Db(), -1, {QStringLiteral("301")}, QStringLiteral("01"), 0, 0, &found));
    EXPECT_FALSE(found.value(QStringLiteral("301")).second) << "the sub-item belongs to another unit";
}

// LoadAccountFamily answers 0 for an unknown code and 1 for a leaf, and more when there are
// children: the two of 1122 give 3, the single child of 1221 or of 601 gives 2. The grandchild
// 12210101 does not add to the result of 1221.
TEST_P(ChartQueriesTest, AnAccountWithItsFamily)
{
    Store(Account(-1, "601", "华东"), "6");
    Store(Account(-1, "60101", "甲客户"), "601");
    // The parents column counts the accounts above. In the auxiliary chart the group digit is not
    // one of them: 60101 has the one parent 601, and the joined name starts at 601, not at group
    // 6.
    const struct
    {
        int book;
        const char* code;
        int result;
        int parents;
        const char* name;
    } cases[] = {
        {1, "1122", 3, 0, "应收账款"},
        {1, "1221", 2, 0, "其他应收款"},
        {1, "12210101", 1, 2, "其他应收款/职工/张三"},
        {-1, "601", 2, 0, "华东"},
        {-1, "60101", 1, 1, "华东/甲客户"},
        // Codes the chart does not hold, though accounts around them exist: not found, not a leaf.
        {1, "112209", 0, 0, ""},
        {1, "1221010101", 0, 0, ""},
        {1, "11", 0, 0, ""},
        {-1, "60102", 0, 0, ""},
        {1, "1_2%", 0, 0, ""}, // a code's characters match literally
        {1, "", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CCwPrj a(c.book);
        // An old name is put in first, so a code that is not found has to clear it instead of just
        // leaving the record alone.
        a.NameValue() = QStringLiteral("上次");
        // Starts at -1, a count no row expects, so a call that forgets to set the number of
        // parents is noticed also where 0 is right.
        int parents = -1;
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(a.LoadAccountFamily(Db(), c.book, code, true, &parents), c.result);
        EXPECT_EQ(parents, c.parents);
        EXPECT_EQ(a.NameValue(), QString::fromUtf8(c.name)) << "no name is left over from before";
        // The record takes the code asked for even when the result is 0, as with 112209.
        EXPECT_EQ(a.CodeValue(), code);
    }
}

TEST_P(ChartQueriesTest, GroupsAndTheTextsOfAList)
{
    // The list is indexed by group digit and is not packed. The call returns 4 for the groups 2,
    // 5, 6 and 7, yet groups[7] must exist and groups[1] is a blank record.
    QList<CCwPrj> groups;
    EXPECT_EQ(CCwPrj::GetAuxGroups(Db(), groups), 4);
    // A group without a name is shown as 未命名 plus its digit.
    EXPECT_EQ(groups[2].NameValue(), QStringLiteral("未命名2"));
    EXPECT_EQ(groups[5].NameValue(), QStringLiteral("未命名5"));
    EXPECT_EQ(groups[6].NameValue(), QStringLiteral("客户"));
    // Group 6 keeps the shared name as it is; the later group 7 gets its digit added so that a
    // list can tell the two apart.
    EXPECT_EQ(groups[7].NameValue(), QStringLiteral("客户7"));
    EXPECT_TRUE(groups[1].CodeValue().isEmpty());

    // The groups text has one character for each position: blank, 6, blank, 2. The positions are
    // joined by backslashes with blank ones kept as empty parts, which gives the leading backslash
    // and the double one in the middle.
    CCwPrj a = Account(1, "1122", "应收账款", "", " 6 2");
    EXPECT_EQ(a.GetAuxGroupText(groups), QStringLiteral("\\6客户\\\\2未命名2"));
    QString text;
    a.Direction() = 0;
    a.GetValueText(text, Db(), 1, CCwPrj::kDirection, false);
    EXPECT_EQ(text, QStringLiteral("平"));
    // The unit is stored but the quantity property is not set, and the shown text follows the
    // property. The currency below is shown because P_FOREIGN is set first.
    a.Text(CCwPrj::kQuantityUnit) = QStringLiteral("吨");
    a.GetValueText(text, Db(), 1, CCwPrj::kQuantityUnit, false);
    EXPECT_EQ(text, QString()) << "no quantities kept";
    a.SetProperty(CCwPrj::P_FOREIGN, 1);
    a.Text(CCwPrj::kCurrency) = QStringLiteral("JPY");
    a.GetValueText(text, Db(), 1, CCwPrj::kCurrency, false);
    EXPECT_EQ(text, QStringLiteral("JPY")) << "a currency the table lacks shows its code";
    a.SetProperty(CCwPrj::P_CURRENT, 2);
    a.SetProperty(CCwPrj::P_INFO_ROOT, 1);
    // The two marks come out as one text joined by 、. The foreign currency switched on above does
    // not appear in it.
    a.GetValueText(text, Db(), 1, 2081, false);
    EXPECT_EQ(text, QStringLiteral("往来、附加信息"));
}

TEST_P(ChartQueriesTest, ImportedAccountsBringTheirYearBeginBalances)
{
    CCwPrj chart(1);
    QStringList captions;
    QList<int> ids, required;
    // CollectNames fills captions and ids in step; an id's index in ids is also its index in the
    // mapping built below.
    chart.CollectNames(Db(), 1, captions, ids, required, 0);
    const QList<int> amountColumns{1000, 1001, 1002};
    // A fatal check on purpose: for an id that is missing, indexOf gives -1, and the mapping below
    // would then be written outside its bounds.
    for (int id : amountColumns)
        ASSERT_TRUE(ids.contains(id)) << id;
    // Each entry holds the index of the file's field for the column at that place in ids, and -1
    // means that the file has no such column. Here column 1002 reads field 3, the amount.
    const QList<int> mapping = [&] {
        QList<int> m(ids.size(), -1);
        m[ids.indexOf(CCwPrj::kCode)] = 0;
        m[ids.indexOf(CCwPrj::kName)] = 1;
        m[ids.indexOf(CCwPrj::kDirection)] = 2;
        m[ids.indexOf(1002)] = 3;
        return m;
    }();
    CCwPrj row(1);
    row.CodeValue() = QStringLiteral("1001");
    EXPECT_TRUE(row.ImportRows(Db(), 1, 0, true, captions, ids, mapping,
                               {QStringLiteral("1001"), QStringLiteral("库存现金"), QStringLiteral("借"),
                                QStringLiteral("2500.5")},
                               nullptr, 0));
    // Rows with YE='0' hold year-begin balances, so the import has written to the book as well as
    // to the chart.
    EXPECT_EQ(Column(QStringLiteral("Select KNO From CWBOOK1 Where YE='0'")), QStringLiteral("1001"));

    // A refused text stops the row.
    CCwPrj bad(1);
    bad.CodeValue() = QStringLiteral("1002");
    // Announced before the call because the message appears while the import runs. 借 is an
    // accepted direction, 借方 is not.
    Prompt().ExpectMessage(QStringLiteral("方向“借方”无效！"));
    EXPECT_FALSE(bad.ImportRows(Db(), 1, 1, true, captions, ids, mapping,
                                {QStringLiteral("1002"), QStringLiteral("银行存款"), QStringLiteral("借方"),
                                 QStringLiteral("10")},
                                nullptr, 0));

    // An account whose balance cannot be written is not kept either.
    m_book.failYearBegin = true;
    CCwPrj other(1);
    other.CodeValue() = QStringLiteral("1012");
    // The direction field is empty, which an import accepts, so the false result can only be put
    // down to the balance that fails to be written.
    EXPECT_FALSE(other.ImportRows(Db(), 1, 2, true, captions, ids, mapping,
                                  {QStringLiteral("1012"), QStringLiteral("其他货币资金"), QString(),
                                   QStringLiteral("10")},
                                  nullptr, 0));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWPRG10 Where KNO='1012'")), 0);
}

TEST_P(ChartQueriesTest, ImportedAccountsTakeTheirDirectionFromTheFileElseFromTheirClass)
{
    CCwPrj chart(1);
    QStringList captions;
    QList<int> ids, required;
    chart.CollectNames(Db(), 1, captions, ids, required, 0);
    QList<int> mapping(ids.size(), -1);
    mapping[ids.indexOf(CCwPrj::kCode)] = 0;
    mapping[ids.indexOf(CCwPrj::kName)] = 1;
    mapping[ids.indexOf(CCwPrj::kDirection)] = 2;
    // The same mapping with the direction column taken out stands for a file that lacks it. That
    // is a different case from a mapped column with an empty cell.
    QList<int> withoutDirection = mapping;
    withoutDirection[ids.indexOf(CCwPrj::kDirection)] = -1;
    struct Case
    {
        const char* code;
        const char* parent;
        const char* name;
        const char* direction; // nullptr: no direction column
        int expected;
        int category;
    };
    // The category is the first digit of the code less one, so 6602 gives 5. The first digit does
    // not settle the direction in class 6, where 6001 and 6301 are credit and 6602 is debit.
    // Parents stand before their sub-accounts, as 2221 before 222101, because the rows are
    // imported in this order.
    const Case cases[] = {
        {"1001", "", "库存现金", nullptr, 1, 0},
        {"1231", "", "坏账准备", "贷", -1, 0},       // the file's direction wins over the class
        {"2202", "", "应付账款", nullptr, -1, 1},
        {"2221", "", "应交税费", "", -1, 1},          // an empty cell is no direction
        {"222101", "2221", "应交增值税", nullptr, -1, 1},
        {"3101", "", "衍生工具", nullptr, 1, 2},
        {"4001", "", "实收资本", nullptr, -1, 3},
        {"5001", "", "生产成本", nullptr, 1, 4},
        {"6001", "", "主营业务收入", nullptr, -1, 5},
        {"6301", "", "营业外收入", nullptr, -1, 5},
        {"6602", "", "管理费用", nullptr, 1, 5},
        {"660201", "6602", "办公费", nullptr, 1, 5},
    };
    int row = 0;
    for (const Case& c : cases) {
        CCwPrj a(1);
        a.CodeValue() = QString::fromUtf8(c.code);
        a.ParentValue() = QString::fromUtf8(c.parent);
        QStringList fields{a.CodeValue(), QString::fromUtf8(c.name), QString::fromUtf8(c.direction ? c.direction : "")};
        ASSERT_TRUE(a.ImportRows(Db(), 1, row++, true, captions, ids, c.direction ? mapping : withoutDirection, fields,
                                 nullptr, 0))
            << c.code;
        // Read back from the database, so the checks see what was stored and not what the import
        // left in the record.
        const CCwPrj stored = Load(1, a.CodeValue());
        EXPECT_EQ(stored.Direction(), c.expected) << c.code;
        EXPECT_EQ(stored.GetProperty(CCwPrj::P_CATEGORY), c.category) << c.code;
    }
}

TEST_P(ChartQueriesTest, TemporaryAccountsFamiliesAndColumns)
{
    // Leaves 112203 free between its neighbours for the gap search below.
    Store(Account(1, "112204", "丁公司"), "1122");
    CCwPrj a(1);
    // The result is 2 when a number had to be found, 1 when the code is an existing leaf and 0 for
    // an empty code. The code asked for, 112299, serves only to find the parent 1122; the number
    // comes from the gap among its children.
    EXPECT_EQ(a.FindOrMakeTemporaryAccount(Db(), 1, QString(), QStringLiteral("112299")), 2);
    EXPECT_EQ(a.CodeValue(), QStringLiteral("112203")) << "the first gap among 01, 02, 04";
    EXPECT_EQ(a.NameValue(), QStringLiteral("未知(临时)"));
    EXPECT_EQ(a.FindOrMakeTemporaryAccount(Db(), 1, QString(), QStringLiteral("12210101")), 1)
        << "an existing leaf is the account";
    EXPECT_EQ(a.CodeValue(), QStringLiteral("12210101"));
    EXPECT_EQ(a.FindOrMakeTemporaryAccount(Db(), 1, QString(), QStringLiteral("122109")), 2)
        << "children 01 only, no gap: the next number";
    EXPECT_EQ(a.CodeValue(), QStringLiteral("122102"));
    EXPECT_EQ(a.FindOrMakeTemporaryAccount(Db(), 1, QString(), QString()), 0);

    // Position 6 is the seventh character of LB, set to 3 below 122101 and to 1 above it. The
    // updates go straight to the table, so the rules of a save are not applied.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set LB='0000003' Where KNO='12210101'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set LB='0000001' Where KNO='1221'")));
    // 13 combines both sides of the family: the 1 of the parent 1221 in the tens and the 3 of the
    // child 12210101 in the units. The flags of the subtree on the next line look downwards only
    // and give 3.
    EXPECT_EQ(a.GetFamilyProperty(Db(), 1, QStringLiteral("122101"), 6), 13);
    EXPECT_EQ(a.GetSubtreeAccountingFlags(Db(), 1, QStringLiteral("122101")), 3);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set CK='1' Where KNO='112201'")));
    // The group that CK gives to 112201 shows in the parent's flags as 4.
    EXPECT_EQ(a.GetSubtreeAccountingFlags(Db(), 1, QStringLiteral("1122")), 4);

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set F=-1 Where KNO='112201'")));
    CKxTabArray columns;
    // Of the three accounts two are debit, and 2 comes back, which is also the index where the
    // credit accounts begin. The temporary number 112203 found earlier is not among them.
    EXPECT_EQ(a.LoadColumnAccounts(Db(), 1, QStringLiteral("1122"), &columns), 2);
    QStringList codes;
    for (const CKxTab& r : columns)
        codes.append(r.CodeValue());
    EXPECT_EQ(codes, (QStringList{"112202", "112204", "112201"})) << "credit accounts last";

    CKxTabArray all;
    CCwPrj(1).SelectRecords(Db(), 1, QString(), QStringLiteral("Order By KNO"), &all);
    // Only 112201 has a group. Its parent 1122 stays to keep the branch whole, while the siblings
    // and the tree of 1221 are dropped.
    CCwPrj::KeepAuxBranches(2, all);
    codes.clear();
    for (const CKxTab& r : all)
        codes.append(r.CodeValue());
    EXPECT_EQ(codes, (QStringList{"1122", "112201"}));

    Store(Account(-1, "601", "华为"), "6");
    // The account's names are joined by / and the auxiliary items follow, each after ×. 1X9 is not
    // in the chart, so its code appears without the leading group digit 1.
    EXPECT_EQ(CCwPrj::GetEntryDisplayName(Db(), 1, QStringLiteral("112201"), QString(),
                                          {QStringLiteral("601"), QStringLiteral("1X9")}),
              QStringLiteral("应收账款/甲公司×华为×X9"))
        << "a missing auxiliary account shows its code without the group digit";
}

// Tests written with TEST_P do not run until their suite is instantiated.
KX_INSTANTIATE_BACKENDS(ChartQueriesTest);
