// Insert, modify, merge, delete and level-length changes of a coded table, with three
// tables that hold its codes: vouchers (unit column, and a column of other codes that must
// never change), budgets (no unit column) and a table whose check refuses some codes, so
// that a step can be made to fail halfway.

#include "CodeTableFixture.h"

#include "KxDataType.h"
#include "KxIncomTax.h"
#include "KxTextImport.h"

// Names the referring tables of the item table.
class CItemUserModule : public CKxDataType
{
public:
    // Registration lasts exactly as long as the object. The destructor takes the pointer out
    // again, so the context is not left pointing at a module that a finished test has destroyed.
    CItemUserModule() { KxContext().AddModule(this); }
    ~CItemUserModule() override { KxContext().RemoveModule(this); }
    // Appends to five parallel lists in which equal positions describe one reference, so each list
    // must grow by the same number of entries. The order also matters to the failure tests:
    // GUARDED comes after VOUCHER and BUDGET. VOUCHER.DEPT is not named, which is why its values
    // must survive every code change.
    void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override
    {
        if (table != QLatin1String("TITEM"))
            return;
        tables << QStringLiteral("VOUCHER") << QStringLiteral("BUDGET") << QStringLiteral("GUARDED")
               << QStringLiteral("TABOPR");
        columns << QStringLiteral("KM") << QStringLiteral("KM") << QStringLiteral("KM") << QStringLiteral("KNO");
        captions << QStringLiteral("凭证表") << QStringLiteral("预算表") << QStringLiteral("受控表")
                 << QStringLiteral("权限表");
        for (int i = 0; i < 4; ++i) {
            fileConditions << QString();
            serverConditions << QString();
        }
    }
};

// Runs the editing operations of a coded table whose codes nest by prefix: 0102 lies under 01.
// Tests fill TITEM with AddItems and the referring tables with Refer, call an operation, and
// compare the sorted columns with Values or the whole content with Snapshot. Questions and notices
// are queued on Prompt() in the order in which the operation raises them. The module member makes
// the referring tables known, so without it no reference would be carried, counted or cleared.
class CodeEditTest : public CodeTableTest
{
protected:
    void SetUpTables() override
    {
        CreateSystemTables();
        ASSERT_TRUE(CTestItemTab().CreateTable(Db(), 0));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table VOUCHER(HDO Char(14),KM Char(20),DEPT Char(20))")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table BUDGET(KM Char(20),NT Char(20))")));
        // Each refused code is the target of a step in the failure tests: 0101 for a first
        // sub-item and for a renumbering, 09 for a changed code, 03 for a hand-over to the parent
        // and 02001 for a widened level. Starting rows must avoid these codes.
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Create Table GUARDED(KM Char(20) Check (KM<>'0101' And KM<>'09' And KM<>'03' And KM<>'02001'))")));
    }

    // Adds one row per code. A voucher gets the code in KM and in DEPT as well, so that a later
    // comparison shows KM changed and DEPT untouched.
    void Refer(const char* table, std::initializer_list<const char*> codes)
    {
        for (const char* code : codes) {
            const QString t = QString::fromLatin1(table);
            const QString sql = t == QLatin1String("VOUCHER")
                                    ? QStringLiteral("Insert Into VOUCHER(HDO,KM,DEPT) Values('',?,?)")
                                    : QStringLiteral("Insert Into %1(KM) Values(?)").arg(t);
            const QVariantList params = t == QLatin1String("VOUCHER")
                                            ? QVariantList{QString::fromLatin1(code), QString::fromLatin1(code)}
                                            : QVariantList{QString::fromLatin1(code)};
            ASSERT_TRUE(Db()->Execute(sql, QString(), params));
        }
    }

    // The sorted, trimmed values of a column.
    QStringList Values(const char* table, const char* column)
    {
        QStringList lists[1];
        Db()->QueryStringColumns(
            QStringLiteral("Select %1 From %2").arg(QString::fromLatin1(column), QString::fromLatin1(table)), lists, 1);
        for (QString& v : lists[0])
            v = v.trimmed();
        // The query has no order, so the values are sorted to be comparable. Duplicates are kept,
        // which lets a test see that two rows now share a code.
        lists[0].sort();
        return lists[0];
    }

    // Every stored value of the item table and the referring tables.
    QStringList Snapshot()
    {
        QStringList all;
        for (const auto& [table, columns] :
             {std::pair{"TITEM", "KNO,FNO,NA,NT,PRICE,HDO"}, std::pair{"VOUCHER", "HDO,KM,DEPT"},
              std::pair{"BUDGET", "KM,NT"}, std::pair{"GUARDED", "KM"}, std::pair{"TABOPR", "KNO,OPR"}}) {
            // Six lists fit the widest entry above, that of TITEM. An entry with more columns
            // needs a larger array.
            QStringList lists[6];
            const QStringList names = QString::fromLatin1(columns).split(u',');
            Db()->QueryStringColumns(
                QStringLiteral("Select %1 From %2").arg(QString::fromLatin1(columns), QString::fromLatin1(table)),
                lists, int(names.size()));
            QStringList rows;
            for (int r = 0; r < lists[0].size(); ++r) {
                QStringList row;
                for (int c = 0; c < names.size(); ++c)
                    row.append(lists[c].value(r).trimmed());
                rows.append(row.join(u'|'));
            }
            rows.sort();
            all.append(QString::fromLatin1(table) + u':' + rows.join(u';'));
        }
        return all;
    }

    // The result of the load is not checked. For a code that does not exist the caller gets a
    // record without its data, and the mistake shows in the comparison that follows.
    CTestItemTab Stored(const char* code)
    {
        CTestItemTab item;
        item.LoadByKeyDefault(Db(), QString::fromLatin1(code), nullptr, CKxTab::MATCH_KEY, nullptr, 0);
        return item;
    }

    // As a member it is registered before SetUp runs and is removed when the fixture of the test
    // is destroyed.
    CItemUserModule m_module;
};

TEST_P(CodeEditTest, ReferencesAreCarriedCountedAndClearedPerTable)
{
    Refer("VOUCHER", {"01", "0105", "02"});
    Refer("BUDGET", {"0105", ""});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into TABOPR(HDO,TNA,KNO,OPR) Values('','TITEM','0105','102')")));
    CTestItemTab oldItem = MakeItem("01", "");
    CTestItemTab newItem = MakeItem("0301", "");

    // A filter leaves tables out or names the only ones.
    EXPECT_EQ(newItem.PropagateCodeChange(Db(), 0, oldItem, QStringLiteral("not voucher;tabopr"), true), 1);
    EXPECT_EQ(Values("VOUCHER", "KM"), (QStringList{"01", "0105", "02"}));
    EXPECT_EQ(Values("BUDGET", "KM"), (QStringList{"", "030105"}));
    // Two voucher rows change, 01 and 0105, yet the result is 1, so it is not a number of rows.
    EXPECT_EQ(newItem.PropagateCodeChange(Db(), 0, oldItem, QStringLiteral("VOUCHER"), true), 1);
    EXPECT_EQ(Values("VOUCHER", "KM"), (QStringList{"02", "0301", "030105"}));
    EXPECT_EQ(Values("TABOPR", "KNO"), QStringList{"0105"});

    // Counting skips the operator rows; clearing removes only theirs unless asked for all.
    QString captions;
    // Three rows lie at or below 0301, two in VOUCHER and one in BUDGET, and the count is 2: it
    // counts tables. BUDGET holds just 030105, so codes below the item are included. The captions
    // come back joined by line breaks.
    EXPECT_EQ(MakeItem("0301", "").CountReferences(Db(), 0, &captions), 2);
    EXPECT_EQ(captions, QStringLiteral("凭证表\n预算表"));
    CTestItemTab gone = MakeItem("0105", "");
    // 0105 is left only in TABOPR, which the count passes over.
    EXPECT_EQ(gone.CountReferences(Db(), 0, &captions), 0);
    EXPECT_EQ(gone.ClearReferences(Db(), 0, false), 1);
    EXPECT_TRUE(Values("TABOPR", "KNO").isEmpty());
    // All of them: the rows go, as the base class's reference action says.
    EXPECT_EQ(MakeItem("03", "").ClearReferences(Db(), 0, true), 1);
    EXPECT_EQ(Values("VOUCHER", "KM"), QStringList{"02"});
    EXPECT_EQ(Values("BUDGET", "KM"), QStringList{""});
}

TEST_P(CodeEditTest, FirstSubItemTakesOverItsParentsReferencesAndTheLastHandsThemBack)
{
    AddItems({{"01", "材料", ""}, {"02", "燃料", ""}});
    Refer("VOUCHER", {"01", "01", "02"});
    Refer("BUDGET", {"01"});

    // The first sub-item: asked about its length, then told that it inherits.
    Prompt().ExpectMessage(QStringLiteral("能够满足你的需要吗"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("由它继承"), IDOK, MB_ICONINFORMATION);
    CTestItemTab first = MakeItem("0101", "钢材");
    // A value given to the sub-item alone. It is looked for again on the parent after the last
    // sub-item has been deleted.
    first.NumValue(CTestItemTab::kPrice) = 12.5;
    ASSERT_EQ(first.InsertItem(Db(), 0, true), 1);
    EXPECT_EQ(Values("VOUCHER", "KM"), (QStringList{"0101", "0101", "02"}));
    EXPECT_EQ(Values("BUDGET", "KM"), QStringList{"0101"});
    // The other column of the vouchers holds other codes and keeps them.
    EXPECT_EQ(Values("VOUCHER", "DEPT"), (QStringList{"01", "01", "02"}));

    // A second sub-item takes nothing.
    QString message;
    CTestItemTab second = MakeItem("0102", "木材");
    // DoInsert hands its notice back through the pointer, whereas InsertItem above showed it as a
    // message box.
    ASSERT_EQ(second.DoInsert(Db(), 0, &message), 1);
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    EXPECT_EQ(Values("VOUCHER", "KM"), (QStringList{"0101", "0101", "02"}));

    // Deleting the unused one is plain; the last, used one hands back to its parent.
    ASSERT_EQ(second.DoDelete(Db(), 0, &message), 1);
    EXPECT_TRUE(message.isEmpty());
    // With 0102 gone this is the last item under 01, so its references cannot stay on a deleted
    // code and return from 0101 to 01.
    ASSERT_EQ(first.DoDelete(Db(), 0, &message), 1);
    EXPECT_TRUE(message.contains(QStringLiteral("由它的父项继承"))) << message.toStdString();
    EXPECT_EQ(Values("VOUCHER", "KM"), (QStringList{"01", "01", "02"}));
    EXPECT_EQ(Values("BUDGET", "KM"), QStringList{"01"});
    const CTestItemTab parent = Stored("01");
    EXPECT_EQ(parent.NameValue(), QStringLiteral("材料"));
    // The parent takes the price back from the deleted sub-item but keeps its own name 材料.
    EXPECT_DOUBLE_EQ(parent.NumValue(CTestItemTab::kPrice), 12.5);
    EXPECT_EQ(Values("TITEM", "KNO"), (QStringList{"01", "02"}));

    // A record that is gone already counts as deleted.
    ASSERT_EQ(first.DoDelete(Db(), 0, &message), 1);
    EXPECT_TRUE(message.contains(QStringLiteral("已经不存在了")));
}

TEST_P(CodeEditTest, ModifyMovesABranchAndCarriesItsCodesIntoTheReferringTables)
{
    // The underscore in 0_ stands for any character in a Like pattern. The budget code 0A01 is
    // there as the row that would be caught if the code were used as a pattern unescaped.
    AddItems({{"01", "材料", ""}, {"0102", "木材", ""}, {"010201", "松木", ""}, {"03", "备件", ""}, {"0_", "杂项", ""}});
    Refer("VOUCHER", {"0102", "010201", "01", "02", "0_"});
    Refer("BUDGET", {"010201", "0A01"});

    // Under its own child: refused before anything is written.
    const QStringList before = Snapshot();
    QString message;
    CTestItemTab item = Stored("01");
    // DoModify needs the record as it was stored next to the changed one, so the copy is taken
    // before any field is touched.
    CTestItemTab old = item;
    item.CodeValue() = QStringLiteral("0101");
    item.ParentValue() = QStringLiteral("01");
    EXPECT_EQ(item.DoModify(Db(), 0, old, false, &message), 0);
    EXPECT_TRUE(message.contains(QStringLiteral("不能从父位置往子位置移动")));
    EXPECT_EQ(Snapshot(), before);

    // 0102 moves under 03 (the first there: asked about its length) with its sub-item.
    Prompt().ExpectMessage(QStringLiteral("能够满足你的需要吗"), IDYES);
    item = Stored("0102");
    old = item;
    item.CodeValue() = QStringLiteral("0305");
    item.ParentValue() = QStringLiteral("03");
    item.NameValue() = QStringLiteral("木料");
    // The part after the moved code is kept: 0102 becomes 0305 and 010201 becomes 030501. The
    // parent of the sub-item changes with it, and so do the references in VOUCHER.KM and BUDGET.
    ASSERT_EQ(item.DoModify(Db(), 0, old, false, &message), 1) << message.toStdString();
    EXPECT_EQ(Values("TITEM", "KNO"), (QStringList{"01", "03", "0305", "030501", "0_"}));
    EXPECT_EQ(Stored("030501").ParentValue(), QStringLiteral("0305"));
    EXPECT_EQ(Stored("0305").ParentValue(), QStringLiteral("03"));
    EXPECT_EQ(Stored("0305").NameValue(), QStringLiteral("木料"));
    EXPECT_EQ(Values("VOUCHER", "KM"), (QStringList{"01", "02", "0305", "030501", "0_"}));
    // DEPT still holds 0102 and 010201, the codes from before the move.
    EXPECT_EQ(Values("VOUCHER", "DEPT"), (QStringList{"01", "0102", "010201", "02", "0_"}));
    EXPECT_EQ(Values("BUDGET", "KM"), (QStringList{"030501", "0A01"}));

    // A code with a wildcard character carries only its own references.
    item = Stored("0_");
    old = item;
    item.CodeValue() = QStringLiteral("04");
    ASSERT_EQ(item.DoModify(Db(), 0, old, false, &message), 1) << message.toStdString();
    EXPECT_EQ(Values("VOUCHER", "KM"), (QStringList{"01", "02", "0305", "030501", "04"}));
    EXPECT_EQ(Values("BUDGET", "KM"), (QStringList{"030501", "0A01"}));

    // A change of the name alone leaves every code where it is.
    const QStringList codes = Values("VOUCHER", "KM");
    item = Stored("03");
    old = item;
    item.NameValue() = QStringLiteral("备品备件");
    ASSERT_EQ(item.DoModify(Db(), 0, old, false, &message), 1);
    EXPECT_EQ(Stored("03").NameValue(), QStringLiteral("备品备件"));
    // Compared with the list taken before the change, because the vouchers have been rewritten
    // twice by now.
    EXPECT_EQ(Values("VOUCHER", "KM"), codes);
}

TEST_P(CodeEditTest, MergingTwoRecordsLeavesOneAndJoinsTheirReferences)
{
    AddItems({{"01", "材料", ""}, {"02", "原料", ""}, {"03", "燃料", ""}, {"0301", "煤", ""}});
    Refer("VOUCHER", {"01", "02", "03"});

    // Declined: nothing changes.
    const QStringList before = Snapshot();
    QString message;
    CTestItemTab item = Stored("02");
    CTestItemTab old = item;
    item.CodeValue() = QStringLiteral("01");
    Prompt().ExpectMessage(QStringLiteral("您是要将它们合并吗"), IDNO);
    // Code 01 is already taken, which is what turns the change of code into the question about
    // merging.
    EXPECT_EQ(item.DoModify(Db(), 0, old, false, &message), 0);
    EXPECT_EQ(Snapshot(), before);

    // Accepted: one row with the modified record's values; the references follow.
    Prompt().ExpectMessage(QStringLiteral("您是要将它们合并吗"), IDYES);
    // The same two records are used again, since the declined call changed nothing. The row 02
    // disappears, its name 原料 replaces 材料 on 01, and the voucher of 02 now reads 01 beside the one
    // that was there.
    ASSERT_EQ(item.DoModify(Db(), 0, old, false, &message), 1) << message.toStdString();
    EXPECT_EQ(Values("TITEM", "KNO"), (QStringList{"01", "03", "0301"}));
    EXPECT_EQ(Stored("01").NameValue(), QStringLiteral("原料"));
    EXPECT_EQ(Values("VOUCHER", "KM"), (QStringList{"01", "01", "03"}));

    // A record with sub-items is not merged; in the opening-balance state nothing is merged.
    item = Stored("03");
    old = item;
    item.CodeValue() = QStringLiteral("01");
    Prompt().ExpectMessage(QStringLiteral("您是要将它们合并吗"), IDYES);
    // The question is still asked and answered with Yes; the refusal follows because 03 has the
    // sub-item 0301.
    EXPECT_EQ(item.DoModify(Db(), 0, old, false, &message), 0);
    EXPECT_TRUE(message.contains(QStringLiteral("合并后可能会产生冲突")));
    // The fourth argument stands for the opening-balance state. No question is queued here, as
    // this refusal comes before the user is asked.
    EXPECT_EQ(item.DoModify(Db(), 0, old, true, &message), 0);
    EXPECT_TRUE(message.contains(QStringLiteral("年初余额")));
    EXPECT_EQ(Values("TITEM", "KNO"), (QStringList{"01", "03", "0301"}));
}

TEST_P(CodeEditTest, DeleteIsRefusedWhileOtherTablesUseTheCode)
{
    AddItems({{"02", "燃料", ""}, {"0201", "煤", ""}, {"0202", "油", ""}});
    Refer("VOUCHER", {"0201"});
    Refer("BUDGET", {"0201"});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into TABOPR(HDO,TNA,KNO,OPR) Values('','TITEM','0202','102')")));

    const QStringList before = Snapshot();
    QString message;
    CTestItemTab item = MakeItem("02", "");
    // 02 is not used itself. Its sub-item 0201 is, in two tables, and that is enough to keep the
    // parent. The message lists the captions of both; the operator rows of 0202 are not mentioned.
    EXPECT_EQ(item.DoDelete(Db(), 0, &message), 0);
    EXPECT_TRUE(message.contains(QStringLiteral("不能删除！\n凭证表\n预算表"))) << message.toStdString();
    EXPECT_EQ(Snapshot(), before);

    // The operator rows of a code never stop its delete; they go with it.
    item = MakeItem("0202", "");
    ASSERT_EQ(item.DeleteItem(Db(), 0, false), 1);
    EXPECT_TRUE(Values("TABOPR", "KNO").isEmpty());
    // Deleting the stored row leaves the object as it was, so the caller can still name what was
    // deleted.
    EXPECT_EQ(item.CodeValue(), QStringLiteral("0202"));

    // The last sub-item of a parent is deleted although it is used; with sub-items of its own
    // it is not.
    AddItems({{"020101", "无烟煤", ""}});
    item = MakeItem("0201", "");
    // After the delete of 0202 this is the last item under 02, which would allow deleting it
    // despite its references. The new sub-item 020101 is what stops it.
    EXPECT_EQ(item.DoDelete(Db(), 0, &message), 0);
    EXPECT_EQ(Values("TITEM", "KNO"), (QStringList{"02", "0201", "020101"}));
}

TEST_P(CodeEditTest, ALongerCodeWidensItsWholeLevelEverywhere)
{
    AddItems({{"02", "燃料", ""}, {"0201", "煤", ""}, {"020105", "无烟煤", ""}, {"03", "备件", ""}, {"0301", "轴承", ""}});
    Refer("VOUCHER", {"0201", "020105", "02", "0301"});

    // The stored second level has a part of two digits after 02, and 02002 has three. The insert
    // therefore asks before touching any other code.
    Prompt().ExpectMessage(QStringLiteral("从2扩大至3"), IDYES);
    QString message;
    CTestItemTab item = MakeItem("02002", "油");
    item.ParentValue() = QStringLiteral("02");
    ASSERT_EQ(item.DoInsert(Db(), 0, &message), 1) << message.toStdString();
    // A zero goes in right after the parent's code: 0201 becomes 02001 and 020105 becomes 0200105,
    // keeping its own last part. 0301 stays as it is, because the level that grows is the one
    // under 02.
    EXPECT_EQ(Values("TITEM", "KNO"), (QStringList{"02", "02001", "0200105", "02002", "03", "0301"}));
    EXPECT_EQ(Stored("0200105").ParentValue(), QStringLiteral("02001"));
    EXPECT_EQ(Values("VOUCHER", "KM"), (QStringList{"02", "02001", "0200105", "0301"}));

    // Declined: nothing written, no reason given.
    const QStringList before = Snapshot();
    // The level is now three digits wide, so the shorter 0203 raises the opposite question. The
    // user's No explains the result, which is why the message stays empty.
    Prompt().ExpectMessage(QStringLiteral("从3缩小至2"), IDNO);
    item = MakeItem("0203", "气");
    EXPECT_EQ(item.DoInsert(Db(), 0, &message), 0);
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(CodeEditTest, AShorterLevelDropsTheCharactersAfterTheParent)
{
    AddItems({{"02", "燃料", ""}, {"02001", "煤", ""}, {"0200105", "无烟煤", ""}, {"03", "备件", ""}});
    Refer("BUDGET", {"0200105", "03"});
    CTestItemTab item = MakeItem("0203", "气");
    CTestItemTab other = MakeItem("02001", "");
    // The item's own code gives the new length, four, and the 5 is the length the level has now.
    // In 02|001 the character after the parent goes, leaving 0201; 0200105 becomes 020105 in the
    // same way.
    ASSERT_EQ(item.ChangeLevelLength(Db(), 0, 5, &other), 1);
    // A record the caller is holding is brought along, so that its code still names a stored row
    // afterwards.
    EXPECT_EQ(other.CodeValue(), QStringLiteral("0201"));
    EXPECT_EQ(Values("TITEM", "KNO"), (QStringList{"02", "0201", "020105", "03"}));
    EXPECT_EQ(Stored("020105").ParentValue(), QStringLiteral("0201"));
    EXPECT_EQ(Values("BUDGET", "KM"), (QStringList{"020105", "03"}));
}

TEST_P(CodeEditTest, PublicAndPrivateRecordsDoNotShareAPosition)
{
    // Without units a record is stored public whatever unit it names.
    QString message;
    CTestItemTab item = MakeItem("06", "杂项", "0101");
    // The message pointer may be null when the caller does not want the reason.
    ASSERT_EQ(item.DoInsert(Db(), 0, nullptr), 1);
    EXPECT_EQ(Stored("06").UnitValue(), QString());

    AddUnits({{"01", "总部"}, {"0101", "一厂"}});
    KxContext().SetUnitCode(QStringLiteral("0101"));
    AddItems({{"0601", "钉", ""}});
    const QStringList before = Snapshot();
    // 0601 is stored without a unit and is therefore public. A record of unit 0101 beside it is
    // refused, while the same code without a unit passes below.
    item = MakeItem("0602", "螺丝", "0101");
    EXPECT_EQ(item.DoInsert(Db(), 0, &message), 0);
    EXPECT_TRUE(message.startsWith(QStringLiteral("此位置已有公有"))) << message.toStdString();
    EXPECT_EQ(Snapshot(), before);
    item = MakeItem("0602", "螺丝");
    EXPECT_EQ(item.DoInsert(Db(), 0, &message), 1) << message.toStdString();
}

TEST_P(CodeEditTest, AFailedStepLeavesEveryTableAsItWas)
{
    AddItems({{"01", "材料", ""}, {"02", "燃料", ""}, {"0201", "煤", ""}, {"0202", "油", ""}, {"04", "备件", ""},
              {"0401", "轴承", ""}});
    Refer("VOUCHER", {"01", "02", "0201", "0401"});
    Refer("BUDGET", {"01", "0401"});
    // GUARDED is handled after VOUCHER and BUDGET, so rows of those two may already have been
    // changed when it refuses. The comparison with the snapshot shows that such changes do not
    // remain.
    Refer("GUARDED", {"01", "02", "0201", "0401"});
    const QStringList before = Snapshot();
    QString message;
    const auto sqlError = [&] { Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错")); };

    // Insert: the first sub-item of 01 would write 0101 where it is refused.
    Prompt().ExpectMessage(QStringLiteral("能够满足你的需要吗"), IDYES);
    sqlError();
    CTestItemTab item = MakeItem("0101", "钢材");
    // The vouchers and budgets of 01 would move to 0101, and so would the guarded row, which its
    // check refuses. The new item must not stay behind without its references.
    EXPECT_EQ(item.DoInsert(Db(), 0, &message), 0);
    EXPECT_EQ(Snapshot(), before);

    // Modify: 02 becomes 09.
    sqlError();
    item = Stored("02");
    CTestItemTab old = item;
    item.CodeValue() = QStringLiteral("09");
    // 02 carries 0201 and its references with it. The guarded row refuses 09, and the renamed
    // branch has to return as a whole.
    EXPECT_EQ(item.DoModify(Db(), 0, old, false, &message), 0);
    EXPECT_EQ(Snapshot(), before);

    // Level-length change: 0201 would become 02001 in the guarded table.
    Prompt().ExpectMessage(QStringLiteral("从2扩大至3"), IDYES);
    sqlError();
    item = MakeItem("02003", "气");
    item.ParentValue() = QStringLiteral("02");
    // The answer Yes starts the widening before the new item is written. A failure there must undo
    // the codes of the level and prevent the insert as well.
    EXPECT_EQ(item.DoInsert(Db(), 0, &message), 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(CodeEditTest, DeleteWhoseHandOverFailsLeavesEveryTableAsItWas)
{
    AddItems({{"03", "备件", ""}, {"0301", "轴承", ""}});
    // 0301 is the last item under 03, so its delete hands the references to 03, which GUARDED
    // refuses. Both the item and the voucher must then still be there.
    Refer("VOUCHER", {"0301"});
    Refer("GUARDED", {"0301"});
    const QStringList before = Snapshot();
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
    QString message;
    CTestItemTab item = MakeItem("0301", "");
    EXPECT_EQ(item.DoDelete(Db(), 0, &message), 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(CodeEditTest, CodeRulesOfANewRecord)
{
    AddItems({{"01", "材料", ""}, {"0101", "钢材", ""}});
    // The rules look at the part after the parent. 01 under 01 leaves nothing. The second code
    // leaves 21 characters, over the general limit of 20. The third leaves exactly 20, but the
    // column holds 20 including the parent's two, hence the range of 1 to 18. 0902 names a parent
    // that is not stored.
    struct Case
    {
        const char* code;
        const char* parent;
        const char* refusal; // empty: passes
    } cases[] = {
        {"01", "01", "不能为空"},
        {"01123456789012345678901", "01", "长度太长"},
        // Twenty characters are not too long; here the column's width bounds them.
        {"0112345678901234567890", "01", "长度应在1～18位之间"},
        {"0103", "01", ""},
        {"01A", "01", "应该由数字构成"},
        {"0902", "09", "已被修改或删除"},
    };
    for (const Case& c : cases) {
        CTestItemTab item = MakeItem(c.code, "x");
        item.ParentValue() = QString::fromLatin1(c.parent);
        QString message;
        int level = -1;
        const int result = item.CheckCodeRules(Db(), 0, &level, &message);
        EXPECT_EQ(result, *c.refusal ? 0 : 1) << c.code;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.refusal))) << c.code << ": " << message.toStdString();
    }
    // A same-level code of another length passes and names its level's length.
    CTestItemTab item = MakeItem("01002", "x");
    item.ParentValue() = QStringLiteral("01");
    int level = 0;
    // 01002 has five characters, its neighbour 0101 four. The rules let it pass and report the 4,
    // from which the caller can see that the level's length would have to change.
    EXPECT_EQ(item.CheckCodeRules(Db(), 0, &level, nullptr), 1);
    EXPECT_EQ(level, 4);
}

TEST_P(CodeEditTest, IncomeTaxBracketsKeepTheirOrder)
{
    ASSERT_TRUE(CKxIncomTax().CreateTable(Db(), 0));
    ASSERT_TRUE(CKxIncomTax::InsertDefaultBrackets(Db()));
    CKxIncomTax bracket;
    ASSERT_EQ(bracket.LoadByKeyDefault(Db(), QStringLiteral("3"), nullptr, CKxTab::MATCH_KEY, nullptr, 0), 1);
    EXPECT_DOUBLE_EQ(bracket.StartAmount(), 8000);
    QString message;
    const CKxIncomTax stored = bracket;
    // The second bracket starts at 5000. A difference of 0.0005 counts as the same amount, so
    // amounts are not compared exactly.
    bracket.StartAmount() = 5000.0005;
    EXPECT_FALSE(bracket.CheckBeforeModify(Db(), 0, stored, false, &bracket, &message));
    EXPECT_EQ(message, QStringLiteral("起点金额数不能重复！"));
    // 4000 lies below the start of the second bracket while this is number 3, so the order of the
    // numbers and of the amounts would part.
    bracket.StartAmount() = 4000;
    EXPECT_FALSE(bracket.CheckBeforeModify(Db(), 0, stored, false, &bracket, &message));
    EXPECT_EQ(message, QStringLiteral("起点金额数和序号大小顺序不一致！"));
    bracket.StartAmount() = 9000;
    EXPECT_TRUE(bracket.CheckBeforeModify(Db(), 0, stored, false, &bracket, &message));
}

TEST_P(CodeEditTest, RearrangementRenumbersTheSubItemsInTheChosenOrder)
{
    AddItems({{"01", "材料", ""}, {"0101", "C", ""}, {"0103", "D", ""}, {"0109", "E", ""}, {"02", "燃料", ""},
              {"0201", "B", ""}, {"0202", "A", ""}});
    Refer("VOUCHER", {"0109", "0201"});

    CTestItemTab table;
    Prompt().ExpectChoice(QStringLiteral("请选择排序要素"), 0);
    Prompt().ExpectMessage(QStringLiteral("一共有2"), IDOK, MB_ICONINFORMATION);
    // Choice 0 sorts by code. 0101 is in place already, 0103 becomes 0102 and 0109 becomes 0103,
    // which makes two changes. The voucher of 0109 follows to 0103.
    EXPECT_EQ(table.RearrangeCodes(Db(), 0, QString(), QStringLiteral("01")), 2);
    EXPECT_EQ(Values("TITEM", "KNO"), (QStringList{"01", "0101", "0102", "0103", "02", "0201", "0202"}));
    EXPECT_EQ(Stored("0103").NameValue(), QStringLiteral("E"));
    EXPECT_EQ(Values("VOUCHER", "KM"), (QStringList{"0103", "0201"}));

    // By name: B holds A's target and is moved aside first.
    Prompt().ExpectChoice(QStringLiteral("请选择排序要素"), 1);
    Prompt().ExpectMessage(QStringLiteral("一共有2"), IDOK, MB_ICONINFORMATION);
    // Choice 1 sorts by name: A moves from 0202 to 0201 and B the other way. The voucher that
    // pointed to B at 0201 must point to 0202 afterwards.
    EXPECT_EQ(table.RearrangeCodes(Db(), 0, QString(), QStringLiteral("02")), 2);
    EXPECT_EQ(Stored("0201").NameValue(), QStringLiteral("A"));
    EXPECT_EQ(Stored("0202").NameValue(), QStringLiteral("B"));
    EXPECT_EQ(Values("VOUCHER", "KM"), (QStringList{"0103", "0202"}));

    // The top level of a table with parents is not renumbered; a cancelled choice does nothing.
    Prompt().ExpectMessage(QStringLiteral("这个位置不能执行重排"), IDOK, MB_ICONINFORMATION);
    EXPECT_EQ(table.RearrangeCodes(Db(), 0, QString(), QString()), 0);
    // -1 stands for a cancelled choice. No closing notice is queued, as none is shown then.
    Prompt().ExpectChoice(QStringLiteral("请选择排序要素"), -1);
    EXPECT_EQ(table.RearrangeCodes(Db(), 0, QString(), QStringLiteral("02")), 0);
    EXPECT_EQ(Stored("0201").NameValue(), QStringLiteral("A"));
}

TEST_P(CodeEditTest, ARenumberingThatFailsLeavesThatRecordAndGoesOn)
{
    AddItems({{"01", "材料", ""}, {"0102", "钢材", ""}, {"0105", "木材", ""}});
    Refer("VOUCHER", {"0102"});
    Refer("GUARDED", {"0102"});
    CTestItemTab table;
    Prompt().ExpectChoice(QStringLiteral("请选择排序要素"), 0);
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
    Prompt().ExpectMessage(QStringLiteral("一共有1"), IDOK, MB_ICONINFORMATION);
    // 0102 should become 0101, but the guarded row refuses that, so 钢材 stays where it is with its
    // references. The number it did not get goes to the next record: 0105 becomes 0101. One change
    // is reported.
    EXPECT_EQ(table.RearrangeCodes(Db(), 0, QString(), QStringLiteral("01")), 1);
    EXPECT_EQ(Values("TITEM", "KNO"), (QStringList{"01", "0101", "0102"}));
    EXPECT_EQ(Stored("0101").NameValue(), QStringLiteral("木材"));
    EXPECT_EQ(Stored("0102").NameValue(), QStringLiteral("钢材"));
    EXPECT_EQ(Values("VOUCHER", "KM"), QStringList{"0102"});
    EXPECT_EQ(Values("GUARDED", "KM"), QStringList{"0102"});
}

namespace {

// An item table whose write of the record 0502 fails.
class CFailingItemTab : public CTestItemTab
{
    KX_DECLARE_TAB(CFailingItemTab)

public:
    // Fails without calling the base class, so one chosen record of a batch is lost with no error
    // from the database and no message box to expect.
    bool InsertRecord(CKxDatabase* db, int variant, int options) override
    {
        if (CodeValue() == QLatin1String("0502"))
            return false;
        return CTestItemTab::InsertRecord(db, variant, options);
    }
};

} // namespace

TEST_P(CodeEditTest, PublicAndPrivateConversionKeepsRecordsOfUnitsWithSubUnits)
{
    AddUnits({{"01", "总部"}, {"0101", "一厂"}, {"0102", "二厂"}});
    AddItems({{"05", "五金", ""}, {"0501", "螺丝", "0101"}, {"0501", "螺钉", "0102"}, {"0502", "垫圈", "0101"},
              {"0503", "总部件", "01"}});
    // The items below 05 as code/unit, with nothing after the slash for a public record.
    const auto rows = [&] {
        QStringList lists[2];
        Db()->QueryStringColumns(QStringLiteral("Select KNO,HDO From TITEM Where KNO Like '05%' And KNO<>'05'"),
                                 lists, 2);
        QStringList out;
        for (int i = 0; i < lists[0].size(); ++i)
            out.append(lists[0][i].trimmed() + u'/' + lists[1][i].trimmed());
        out.sort();
        return out;
    };

    Prompt().ExpectMessage(QStringLiteral("不一致，还要执行吗"), IDYES);
    CTestItemTab table;
    // The last argument 1 makes private records public. Units 0101 and 0102 each have a 0501 with
    // a different name, which raises the question; after Yes the name of 0101 is the one that
    // remains. 0503 belongs to 01, a unit with units below it, and is not converted.
    ASSERT_TRUE(table.ConvertPublicPrivate(Db(), 0, QStringLiteral("05"), 1));
    EXPECT_EQ(rows(), (QStringList{"0501/", "0502/", "0503/01"}));
    EXPECT_EQ(Stored("0501").NameValue(), QStringLiteral("螺丝"));

    // A write that fails halfway leaves the branch as it was.
    const QStringList before = Snapshot();
    CFailingItemTab failing;
    // The argument 2 goes the other way. The write of 0502 fails, and the snapshot, which includes
    // the unit column, would show a branch converted by half.
    EXPECT_FALSE(failing.ConvertPublicPrivate(Db(), 0, QStringLiteral("05"), 2));
    EXPECT_EQ(Snapshot(), before);

    // Each public record becomes one record per unit without units below it, so 0501 and 0502 turn
    // into four rows.
    ASSERT_TRUE(table.ConvertPublicPrivate(Db(), 0, QStringLiteral("05"), 2));
    EXPECT_EQ(rows(), (QStringList{"0501/0101", "0501/0102", "0502/0101", "0502/0102", "0503/01"}));

    // Below a private record nothing is converted.
    KxContext().SetUnitCode(QStringLiteral("0101"));
    Prompt().ExpectMessage(QStringLiteral("应为公有"), IDOK, MB_ICONSTOP);
    // 0501 is private by now, so it cannot serve as the public position that the conversion starts
    // from.
    EXPECT_FALSE(table.ConvertPublicPrivate(Db(), 0, QStringLiteral("0501"), 1));
}

TEST_P(CodeEditTest, PasteCopiesUnderAnotherParentAndMovesWhenCut)
{
    AddItems({{"01", "材料", ""}, {"0102", "木材", ""}, {"010201", "松木", ""}, {"02", "燃料", ""}, {"03", "备件", ""},
              {"0301", "轴承", ""}});
    Refer("VOUCHER", {"0102", "02"});
    CTestItemTab working;

    // A copy under 03: the branch with its sub-item.
    working.ParentValue() = QStringLiteral("03");
    // The third entry is the parent the records come from and the ones after it are their own
    // parts: 01 and 02 name 0102. The first flag tells a cut from a copy. The part 02 is free
    // under 03, so the copy becomes 0302.
    EXPECT_EQ(working.PasteItem({"", "0", "01", "02"}, false, true, Db(), 0, Db()), 1);
    EXPECT_EQ(working.CodeValue(), QStringLiteral("0302"));
    EXPECT_EQ(working.ParentValue(), QStringLiteral("03"));
    EXPECT_EQ(Stored("030201").ParentValue(), QStringLiteral("0302"));
    EXPECT_EQ(Stored("030201").NameValue(), QStringLiteral("松木"));

    // A copy in place takes the next free number and is marked as a copy, once.
    working.ParentValue() = QStringLiteral("01");
    EXPECT_EQ(working.PasteItem({"", "0", "01", "02"}, false, true, Db(), 0, Db()), 1);
    EXPECT_EQ(working.CodeValue(), QStringLiteral("0103"));
    EXPECT_EQ(Stored("0103").NameValue(), QStringLiteral("木材(复件)"));
    // After a paste the working record is the pasted one, so the target parent is set afresh
    // before each call.
    working.ParentValue() = QStringLiteral("01");
    // Copies the copy: 0103 already carries the mark, and 0104 gets the same name without a second
    // one.
    EXPECT_EQ(working.PasteItem({"", "0", "01", "03"}, false, true, Db(), 0, Db()), 1);
    EXPECT_EQ(Stored("0104").NameValue(), QStringLiteral("木材(复件)"));

    // Cut in the same file moves, with the sub-item and the references.
    AddItems({{"04", "工具", ""}});
    working.ParentValue() = QStringLiteral("04");
    Prompt().ExpectMessage(QStringLiteral("能够满足你的需要吗"), IDYES);
    // The voucher follows from 0102 to 0402. Had the copies above added references, more than
    // these two vouchers would be listed.
    EXPECT_EQ(working.PasteItem({"", "0", "01", "02"}, true, true, Db(), 0, Db()), 1);
    EXPECT_EQ(working.CodeValue(), QStringLiteral("0402"));
    EXPECT_EQ(Stored("040201").ParentValue(), QStringLiteral("0402"));
    EXPECT_FALSE(Values("TITEM", "KNO").contains(QStringLiteral("0102")));
    EXPECT_EQ(Values("VOUCHER", "KM"), (QStringList{"02", "0402"}));

    // Not under a leaf that is used elsewhere.
    const QStringList before = Snapshot();
    working.ParentValue() = QStringLiteral("02");
    Prompt().ExpectMessage(QStringLiteral("为末级且已被引用"), IDOK, MB_ICONERROR);
    // 02 has no sub-items and a voucher uses it. A sub-item would leave that voucher on a code
    // that is no longer at the lowest level.
    EXPECT_EQ(working.PasteItem({"", "0", "01", "03"}, false, true, Db(), 0, Db()), 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(CodeEditTest, APasteThatFailsOnOneRecordKeepsTheOthersAndSaysSo)
{
    AddItems({{"01", "材料", ""}, {"0101", "钢材", ""}, {"0102", "木材", ""}, {"05", "五金", ""}, {"0509", "钉", ""}});
    CFailingItemTab working;
    working.ParentValue() = QStringLiteral("05");
    Prompt().ExpectMessage(QStringLiteral("有1个"), IDOK, MB_ICONERROR);
    // Two records are pasted. 0101 becomes 0501, and 0102 fails when it is written as 0502. The
    // result is still 1, so the notice and the list of codes in the working record are what tell
    // the caller that one is missing.
    EXPECT_EQ(working.PasteItem({"", "0", "01", "01", "02"}, false, true, Db(), 0, Db()), 1);
    EXPECT_EQ(working.CodeValue(), QStringLiteral("0501"));
    EXPECT_EQ(Values("TITEM", "KNO"), (QStringList{"01", "0101", "0102", "05", "0501", "0509"}));
}

KX_INSTANTIATE_BACKENDS(CodeEditTest);

TEST(IncomeTax, DefaultBracketsOnSeveralSalaries)
{
    CKxTabArray brackets;
    ASSERT_EQ(CKxIncomTax::GetDefaultBrackets(brackets), 7);
    // The same brackets in falling order, to show that the computation does not rely on how the
    // array is sorted.
    CKxTabArray reversed;
    for (int i = brackets.GetSize() - 1; i >= 0; --i)
        reversed.Add(brackets[i]);
    // Tax starts above 3500. 5000 gives 1500 at 3%, 45; 8000 adds 3000 at 10%, 345; 12500 adds
    // 4500 at 20%, 1245. In 4000.004 the fraction below a cent does not count, leaving 500 at 3%,
    // exactly 15.
    const std::pair<double, double> cases[] = {
        {0, 0}, {3500, 0}, {3500.0005, 0}, {5000, 45}, {8000, 345}, {12500, 1245}, {100000, 29920}, {4000.004, 15},
    };
    for (const auto& [amount, tax] : cases) {
        EXPECT_DOUBLE_EQ(CKxIncomTax::ComputeTax(amount, brackets), tax) << amount;
        EXPECT_DOUBLE_EQ(CKxIncomTax::ComputeTax(amount, reversed), tax) << amount;
    }
}

TEST(IncomeTax, RatesAndStartAmountsOfABracket)
{
    // A start amount of 0 is allowed. Both ends of the rate are excluded: 0 and 100 are refused
    // and 99.999 passes.
    const struct
    {
        double start;
        double rate;
        const char* refusal;
    } cases[] = {
        {0, 3, ""}, {-0.01, 3, "起点金额不能小于0.00元！"}, {100, 0, "税率应该大于0％！"},
        {100, 100, "税率应该小于100％！"}, {100, 99.999, ""},
    };
    for (const auto& c : cases) {
        CKxIncomTax bracket;
        bracket.CodeValue() = QStringLiteral("1");
        bracket.StartAmount() = c.start;
        bracket.Rate() = c.rate;
        QString message;
        // These checks look at the record alone, so they can be called without a database.
        EXPECT_EQ(bracket.BeforeSave(nullptr, 0, 1, nullptr, &message), !*c.refusal) << c.start << " " << c.rate;
        EXPECT_EQ(message, QString::fromUtf8(c.refusal));
    }
}

// Takes over the tables, the module and the helpers of CodeEditTest. The tests written for that
// class are not repeated here, as they belong to their own suite.
class CodeImportTest : public CodeEditTest
{
protected:
    // Reads the rows and maps the file columns to the captions named.
    void Load(CKxTextImport& import, CTestItemTab& working, const QString& text, const QStringList& headings)
    {
        // The captions have to be filled first, because the mapping is checked against them, and
        // the text has to be parsed before its columns can be mapped. An empty heading stands for
        // a column that is not chosen.
        ASSERT_TRUE(import.FillCaptions(Db(), working, 0, 0));
        for (const QString& h : headings)
            ASSERT_TRUE(h.isEmpty() || import.m_captions.contains(h)) << h.toStdString();
        ASSERT_TRUE(import.ParseText(text));
        ASSERT_TRUE(import.CheckMapping(headings));
    }
};

TEST_P(CodeImportTest, GeneratedCodesFollowTheNextFreeNumber)
{
    AddItems({{"02", "燃料", ""}, {"0207", "煤", ""}});
    CKxTextImport import;
    CTestItemTab working;
    working.ParentValue() = QStringLiteral("02");
    // Both kinds of line end are accepted, the blank line is skipped and blanks around a name are
    // cut, which leaves three rows. No column holds codes, so they are generated.
    Load(import, working, QStringLiteral("  油\r\n\n气 \r\n柴\n"), {QStringLiteral("名称")});
    Prompt().ExpectMessage(QStringLiteral("系统将重新自动编制"), IDYES);
    ASSERT_TRUE(import.Import(Db(), working, 0, 0, {}));
    // The numbering goes on after the existing 0207. The working record returns the new codes in
    // one string, separated by semicolons.
    EXPECT_EQ(working.CodeValue(), QStringLiteral("0208;0209;0210"));
    EXPECT_EQ(Stored("0210").NameValue(), QStringLiteral("柴"));
    EXPECT_EQ(Stored("0210").ParentValue(), QStringLiteral("02"));
    EXPECT_EQ(import.FailedCount(), 0);
}

TEST_P(CodeImportTest, FileCodesReplaceThePositionAndPutUsedRecordsBack)
{
    AddItems({{"05", "五金", ""}, {"0501", "A", ""}, {"050103", "B", ""}});
    Refer("VOUCHER", {"050103"});
    CKxTextImport import;
    CTestItemTab working;
    working.ParentValue() = QStringLiteral("05");
    // The codes in the file are relative to the parent 05, so 0101 means 050101. It is new, while
    // 01 and 0103 repeat codes that exist.
    Load(import, working, QStringLiteral("01\tA\n0101\tC\n0103\tB\n"), {QStringLiteral("代码"), QStringLiteral("名称")});
    Prompt().ExpectMessage(QStringLiteral("使用文件件中提供的"), IDYES);
    ASSERT_TRUE(import.Import(Db(), working, 0, 0, {}));
    EXPECT_EQ(working.CodeValue(), QStringLiteral("0501;050101;050103"));
    EXPECT_EQ(Values("TITEM", "KNO"), (QStringList{"05", "0501", "050101", "050103"}));
    EXPECT_EQ(Stored("050101").ParentValue(), QStringLiteral("0501"));
    EXPECT_EQ(Stored("050101").NameValue(), QStringLiteral("C"));
    // The used record came back to its place, and its references with it.
    EXPECT_EQ(Stored("050103").NameValue(), QStringLiteral("B"));
    EXPECT_EQ(Values("VOUCHER", "KM"), QStringList{"050103"});
}

TEST_P(CodeImportTest, RowsThatFailAreCountedAndNotReportedAsImported)
{
    AddItems({{"07", "杂项", ""}});
    CKxTextImport import;
    CTestItemTab working;
    working.ParentValue() = QStringLiteral("07");
    // The second code has 22 characters and does not fit under 07. It stands between two good rows
    // to show that the import goes on after it.
    Load(import, working, QStringLiteral("01\tX\n0112345678901234567890\tY\n02\tZ\n"),
         {QStringLiteral("代码"), QStringLiteral("名称")});
    Prompt().ExpectMessage(QStringLiteral("使用文件件中提供的"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("有1行未能导入"), IDOK, MB_ICONERROR);
    // The import returns true although a row failed, so a caller has to read FailedCount to know
    // whether the file came in completely.
    ASSERT_TRUE(import.Import(Db(), working, 0, 0, {}));
    EXPECT_EQ(import.FailedCount(), 1);
    EXPECT_EQ(working.CodeValue(), QStringLiteral("0701;0702"));
    EXPECT_EQ(Values("TITEM", "KNO"), (QStringList{"07", "0701", "0702"}));
}

TEST_P(CodeImportTest, FileProblemsAndMappingMistakesStopBeforeAnythingIsWritten)
{
    CKxTextImport import;
    CTestItemTab working;
    ASSERT_TRUE(import.FillCaptions(Db(), working, 0, 0));
    Prompt().ExpectMessage(QStringLiteral("字段数不正确！\na\tb\tc"), IDOK, MB_ICONERROR);
    // The first row sets the number of columns. The second has three instead of two, and the
    // message quotes it so that the user can find it.
    EXPECT_FALSE(import.ParseText(QStringLiteral("a\tb\na\tb\tc\n")));
    Prompt().ExpectMessage(QStringLiteral("资源文件是空文档！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(import.ParseText(QStringLiteral(" \r\n\n")));

    // A first column of digits maps to the first caption, else the mapping starts one later.
    ASSERT_TRUE(import.ParseText(QStringLiteral("01\tx\n02\ty\n")));
    EXPECT_EQ(import.DefaultHeadings(), (QStringList{import.m_captions.at(0), import.m_captions.at(1)}));
    ASSERT_TRUE(import.ParseText(QStringLiteral("a\tx\n02\ty\n")));
    // One value that is not a number, here in the first row, is enough to take the column for
    // names. value(2) gives an empty heading if there are just two captions, where at(2) would be
    // out of range.
    EXPECT_EQ(import.DefaultHeadings(), (QStringList{import.m_captions.at(1), import.m_captions.value(2)}));

    Prompt().ExpectMessage(QStringLiteral("被重复选择"), IDOK, MB_ICONERROR);
    // The mapping is checked against the two columns parsed last. A repeated heading and an
    // unknown one are errors; an unchosen column is merely a question, and No stops the import.
    EXPECT_FALSE(import.CheckMapping({QStringLiteral("名称"), QStringLiteral("名称")}));
    Prompt().ExpectMessage(QStringLiteral("不是所需的栏"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(import.CheckMapping({QStringLiteral("名称"), QStringLiteral("无此栏")}));
    Prompt().ExpectMessage(QStringLiteral("有未选择栏，继续吗？"), IDNO);
    EXPECT_FALSE(import.CheckMapping({QStringLiteral("名称"), QString()}));
}

// The derived suite needs its own instantiation; the one for CodeEditTest does not cover it.
KX_INSTANTIATE_BACKENDS(CodeImportTest);

TEST(TextImport, ParentsOfAFileCodeList)
{
    // The parent is the longest other code in the list with which a code begins: 010101 belongs to
    // 0101 and not to 01. A code without such a beginning, like 2, gets an empty parent.
    EXPECT_EQ(CKxTextImport::ComputeParents({"1", "11", "12", "2"}), (QStringList{"", "1", "1", ""}));
    EXPECT_EQ(CKxTextImport::ComputeParents({"01", "0101", "010101", "0102", "02"}),
              (QStringList{"", "01", "0101", "01", ""}));
}
