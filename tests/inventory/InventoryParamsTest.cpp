// The sixteen inventory parameters: defaults, cached reads, and a change stored with its
// log row under right "02", its side action in the same transaction.

#include "InventoryFixture.h"
#include "BookCardField.h"
#include "KxOperationBackup.h"

class InventoryParamsTest : public InventoryTest
{
protected:
    QStringList All()
    {
        QStringList values;
        for (int i = 0; i < kInventoryParamCount; ++i)
            values.append(GetInventoryParam(i));
        return values;
    }
    int StoredRows(int index)
    {
        return Db()->QueryInt(QStringLiteral("Select Count(*) From SysCsTab Where Cs=4070 And CsN=10 And CsNa=?"), QString(),
                              {QString::number(index)});
    }
};

TEST_P(InventoryParamsTest, DefaultsRowsAndTheCache)
{
    EXPECT_EQ(All(), QStringList({"0", "0", "0", "0", "0", "0", "3", "3", "0", "0", "0", "0", "1", "0", "1", "3"}));
    EXPECT_EQ(InventoryParamChoiceText(6, GetInventoryParamInt(6)), QStringLiteral("按月、仓库(资金账户)"));
    EXPECT_EQ(InventoryParamChoiceText(8, 2), QStringLiteral("6位"));
    EXPECT_EQ(InventoryParamChoiceText(8, 5), QString());
    QStringList names;
    InitInventoryParamTexts(&names, nullptr);
    EXPECT_EQ(names.size(), 32);

    // Rows out of range are ignored; of two rows of one number the last read wins.
    CSysCsParam row(Db());
    for (const auto& [na, val] : {std::pair{"16", "1"}, {"-1", "1"}, {"x", "1"}, {"2", "x"}, {"4", "1"}, {"4", "2"}}) {
        row.Set(4070, 10, QString::fromLatin1(na), QString::fromLatin1(val));
        ASSERT_TRUE(row.Insert());
    }
    EXPECT_EQ(GetInventoryParam(0), QStringLiteral("0")) << "cached before the rows came";
    EXPECT_EQ(GetInventoryParamInt(4, Db()), 2) << "a database given reads afresh";
    EXPECT_EQ(GetInventoryParamInt(2), 0) << "not a number reads 0";
    EXPECT_EQ(GetInventoryParam(2), QStringLiteral("x"));

    // A closed database gives empty values and leaves the cache unloaded, so the next read
    // of the open one reads the rows again.
    CKxDatabase closed;
    EXPECT_EQ(GetInventoryParam(6, &closed), QString());
    EXPECT_EQ(GetInventoryParam(6), QStringLiteral("3"));
}

TEST_P(InventoryParamsTest, AChangeIsStoredAndLoggedUnderTheRight)
{
    ASSERT_TRUE(BeginWorkSession(Db()));
    QString message;
    ASSERT_TRUE(SetInventoryParam(Db(), 8, 2, &message)) << message.toStdString();
    EXPECT_EQ(GetInventoryParamInt(8), 2);
    ASSERT_TRUE(SetInventoryParam(Db(), 8, 1, &message)) << message.toStdString();
    EXPECT_EQ(StoredRows(8), 1) << "the row is replaced";
    EXPECT_EQ(Column(QStringLiteral("Select sNote From KxLog Where sNote Like '设置核算参数%' Order By sNote")),
              QStringLiteral("设置核算参数(单号长度)：4位->6位,设置核算参数(单号长度)：6位->5位"));

    GrantRights({"0701"});
    EXPECT_FALSE(SetInventoryParam(Db(), 9, 1, &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(StoredRows(9), 0);
    GrantRights({"0702"});
    EXPECT_FALSE(SetInventoryParam(Db(), 8, 5, &message)) << "no choice 5";
    EXPECT_FALSE(SetInventoryParam(Db(), 16, 0, &message));
    ASSERT_TRUE(EndWorkSession());
}

TEST_P(InventoryParamsTest, SideActionsRunInTheChangeAndCanStopIt)
{
    QStringList asked;
    bool answer = false;
    const InventoryParamSideAction previous = SetInventoryParamSideAction([&](CKxDatabase*, int index, int from, int to) {
        asked.append(QStringLiteral("%1:%2->%3").arg(index).arg(from).arg(to));
        return answer;
    });
    QString message;
    // A declined renumbering leaves the value as it was.
    EXPECT_FALSE(SetInventoryParam(Db(), 6, 1, &message));
    EXPECT_EQ(GetInventoryParamInt(6, Db()), 3);
    EXPECT_EQ(StoredRows(6), 0);
    answer = true;
    EXPECT_TRUE(SetInventoryParam(Db(), 6, 1, &message));
    // Every change of the ledger link runs the unlink, and its failure does not stop the
    // change. Parameter 9 runs its renumbering only when switched on; parameter 2 has none.
    EXPECT_TRUE(SetInventoryParam(Db(), 1, 1, &message));
    answer = false;
    EXPECT_TRUE(SetInventoryParam(Db(), 1, 0, &message));
    EXPECT_EQ(GetInventoryParamInt(1, Db()), 0);
    answer = true;
    EXPECT_TRUE(SetInventoryParam(Db(), 9, 1, &message));
    EXPECT_TRUE(SetInventoryParam(Db(), 9, 0, &message));
    EXPECT_TRUE(SetInventoryParam(Db(), 2, 1, &message));
    EXPECT_EQ(asked, QStringList({"6:3->1", "6:3->1", "1:0->1", "1:1->0", "9:0->1"}));
    SetInventoryParamSideAction(previous);

    // A failed backup stops the change before anything is written.
    const KxBackupHook hook = SetKxBackupBeforeOperation([] { return false; });
    EXPECT_FALSE(SetInventoryParam(Db(), 0, 1, &message));
    SetKxBackupBeforeOperation(hook);
    EXPECT_EQ(StoredRows(0), 0);
}

// The additional-field sets of the stock documents: every set from one read of card table 7,
// each in field order, keys of another shape left out; the cache kept until the module's
// reset or a read from a named database.
TEST_P(InventoryParamsTest, AdditionalFieldSetsOfTheDocumentTypes)
{
    ASSERT_TRUE(CBookCardField::CreateTable(Db(), 7));
    const auto add = [this](const char* key, int rn, const char* caption) { AddCardField(key, rn, caption); };
    add("D0011", 3, "合同号");
    add("D0011", 1, "车号");
    add("D0010", 0, "产地");
    add("D1301", 0, "订单备注");
    for (const char* other : {"D0071", "D00111", "X0011", "D3011", "D0021"})
        add(other, 0, "不属于");
    const auto captions = [](const QList<CBookCardField>& fields) {
        QStringList out;
        for (const CBookCardField& f : fields)
            out.append(QString::number(f.rn) + f.NA);
        return out.join(u',');
    };
    struct Case
    {
        int docClass, kind, sign, part;
        const char* expected;
    } cases[] = {
        {0, 0, 1, 1, "1车号,3合同号"}, // purchase header, in field order
        {0, 0, 1, 0, "0产地"},         // its lines
        {0, 0, -1, 1, ""},             // the sale: the other side
        {1, 3, -1, 1, "0订单备注"},    // a side that is not positive counts as 0
        {0, 7, 1, 1, ""},              // settlements have no sets
    };
    for (const Case& c : cases)
        EXPECT_EQ(captions(GetStockDocCardFields(c.docClass, c.kind, c.sign, c.part, Db())).toStdString(),
                  std::string(c.expected))
            << c.docClass << c.kind << c.sign << c.part;
    // Read once: a row added later is seen after the reset or a read from the database only.
    add("D0011", 2, "司机");
    EXPECT_EQ(captions(GetStockDocCardFields(0, 0, 1, 1)), QStringLiteral("1车号,3合同号"));
    EXPECT_EQ(captions(GetCachedStockDocCardFields(0, 0, 1, 1, Db())), QStringLiteral("1车号,3合同号"));
    ResetInventoryParamCache();
    EXPECT_EQ(captions(GetCachedStockDocCardFields(0, 0, 1, 1, Db())), QStringLiteral("1车号,2司机,3合同号"));
    // Sets that could not be read are not kept as sets without fields: the next read asks again.
    ResetInventoryParamCache();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("ALTER TABLE BookCardTop7 RENAME COLUMN dot TO dot_away")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    EXPECT_TRUE(GetStockDocCardFields(0, 0, 1, 1, Db()).isEmpty());
    Prompt().Verify();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("ALTER TABLE BookCardTop7 RENAME COLUMN dot_away TO dot")));
    EXPECT_EQ(captions(GetCachedStockDocCardFields(0, 0, 1, 1, Db())), QStringLiteral("1车号,2司机,3合同号"));
}

// The additional fields of the stock document tables: each well-formed key's fields in their
// set, ordered by number; other keys left out; cached until a database is given or the caches
// are reset.
TEST_P(InventoryParamsTest, DocumentFieldSetsAreReadByTheirKeys)
{
    ASSERT_TRUE(CBookCardField::CreateTable(Db(), kStockDocFieldCards));
    const auto add = [&](const char* key, int rn, const char* name) {
        CBookCardField f;
        f.KNO = QString::fromLatin1(key);
        f.rn = rn;
        f.NA = QString::fromUtf8(name);
        f.lb = CBookCardField::Text;
        f.dot = 20;
        ASSERT_TRUE(f.Insert(Db(), kStockDocFieldCards));
    };
    add("D0011", 2, "车号");
    add("D0011", 0, "司机");
    add("D2600", 1, "用途");
    for (const char* other : {"D001", "D00111", "D3011", "D0071", "D0021", "X0011", "d0011"})
        add(other, 0, "不算");
    const auto names = [](const QList<CBookCardField>& fields) {
        QStringList list;
        for (const CBookCardField& f : fields)
            list.append(QString::number(f.rn) + f.NA);
        return list.join(u',');
    };
    const struct
    {
        int docClass, kind, sign, part;
        const char* fields;
    } cases[] = {
        {0, 0, 1, 1, "0司机,2车号"}, {0, 0, 5, 1, "0司机,2车号"}, {0, 0, -1, 1, ""}, {0, 0, 1, 0, ""},
        {2, 6, -1, 0, "1用途"},      {2, 6, 0, 0, "1用途"},       {3, 0, 1, 1, ""},  {0, 7, 1, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(GetStockDocCardFields(c.docClass, c.kind, c.sign, c.part, Db())), QString::fromUtf8(c.fields))
            << c.docClass << c.kind << c.sign << c.part;
    EXPECT_EQ(StockDocFieldSetKey(2, 6, -1, 0), QStringLiteral("D2600"));

    // Cached: a field stored meanwhile shows once a database is given or the caches were reset.
    add("D2600", 3, "备注");
    EXPECT_EQ(names(GetStockDocCardFields(2, 6, -1, 0)), QStringLiteral("1用途"));
    ResetInventoryParamCache();
    EXPECT_EQ(names(GetStockDocCardFields(2, 6, -1, 0)), QStringLiteral("1用途,3备注"));
    CKxDatabase closed;
    EXPECT_EQ(names(GetStockDocCardFields(2, 6, -1, 0, &closed)), QStringLiteral("1用途,3备注"));
}

KX_INSTANTIATE_BACKENDS(InventoryParamsTest);
