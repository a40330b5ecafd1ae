// Asset cards saved and deleted through the coded-table framework with the business they
// carry, on every back end: the opening balance written with the card, a category change
// followed into the rows, deletion with the rows and pictures, and the refusals.

#include "AssetsFixture.h"

#include "Gd.h"
#include "GdBis.h"
#include "GdFun.h"
#include "GdLb.h"
#include "GdUs.h"
#include "KxDw.h"
#include "KxNumber.h"
#include "SysCsParam.h"
#include "ImageStore.h"
#include "ScriptedPrompt.h"

#include <QProcess>

// A card to be saved carries its business in a GdCardSaveContext: Card makes the bare card,
// Context or Opening the business, and DoInsert or DoModify writes both. The tests then count rows
// in Gd for cards, GdBk0 for businesses, GdBk1 for their lines and GdImage for pictures.
class GdCardTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends only that function, so this one has to
        // stop by itself before it touches the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Both rights are granted here. SaveRefusedWithoutTheRight leaves out 2110 and expects the
        // save to be refused.
        KxTabState().SetRightsText(QStringLiteral("2109 2110"));
        // The book's units: the cards' unit 01 is a leaf and the current one; 02 has the
        // sub-unit 0201.
        // Operator 101 has no unit-rights rows: every unit is open to it.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table OPR(OPNO Char(3),NA Char(8),PSD Char(10))")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into OPR(OPNO,NA,PSD) Values('101','管理员','')")));
        ASSERT_TRUE(CKxDw().CreateTable(Db(), 0));
        for (const auto& [code, name] : {std::pair{"01", "总部"}, {"02", "分厂"}, {"0201", "一车间"}})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into KXDW(KNO,NA) Values(?,?)"), QString(),
                                      {QString::fromLatin1(code), QString::fromUtf8(name)}));
        // Loads the three units just written into the shared unit list, so it has to come after
        // the inserts. The result is the number of units read.
        ASSERT_EQ(CKxDw().SelectRecords(Db(), 0, QString(), QString(), &KxTabState().Units()), 3);
        // Set again for every test, because CardsBelongToLeafUnits switches the current unit and
        // does not switch it back.
        KxContext().SetUnitCode(QStringLiteral("01"));
        CreateItemTables();
        // The assertions inside CreateItemTables leave only that function, so its failure is
        // tested for here.
        if (HasFatalFailure())
            return;
        // The picture calls in the tests pass the same 21, which leads them to the table created
        // here.
        ASSERT_TRUE(CImageStore::CreateTable(Db(), 21));
        // MATD is 1 for category 03 alone. That is the workload category: its cards need a
        // workload unit, and an imported life is not turned into months.
        for (const char* sql : {"Insert Into GDLB(KNO,NA,FNO,NT,MATD) Values('01','房屋','','','0')",
                                "Insert Into GDLB(KNO,NA,FNO,NT,MATD) Values('02','机器','','','0')",
                                "Insert Into GDLB(KNO,NA,FNO,NT,MATD) Values('03','车辆','','','1')",
                                "Insert Into GDUS(KNO,NA,NT,ZJ) Values('01','使用中','','1')",
                                "Insert Into GDBIS(KNO,NA,NT) Values('01','购入','')",
                                "Insert Into GDFUN(KNO,NA,NT) Values('1','生产','')",
                                "Create Table GdDep(KNO Char(20),NA Char(100),FNO Char(20))",
                                "Insert Into GdDep(KNO,NA,FNO) Values('D1','一车间','')"})
            ASSERT_TRUE(Db()->Execute(QString::fromUtf8(sql)));
    }
    // The start lies in 2003 by default because an opening balance of 2004 is accepted only for an
    // asset of an earlier year. The name is built from the code, so card 1 can be found later as
    // 资产1. The caller still has to attach a business if one is to be saved.
    static CGd Card(const char* code, const char* lb = "01", const char* start = "20030115")
    {
        CGd card;
        card.UnitValue() = QStringLiteral("01");
        card.CodeValue() = QString::fromLatin1(code);
        card.NameValue() = QStringLiteral("资产") + card.CodeValue();
        card.TextValue(CGd::kLb) = QString::fromLatin1(lb);
        card.TextValue(CGd::kStart) = QString::fromLatin1(start);
        card.TextValue(CGd::kMeasure) = QStringLiteral("台");
        return card;
    }
    // A business of one asset (one way "01", department D1 at 100 %) to save with its card.
    static std::shared_ptr<GdCardSaveContext> Context(int kind, const char* date, const char* number, double cost)
    {
        auto context = std::make_shared<GdCardSaveContext>();
        context->business.yw = kind;
        context->business.T = QString::fromLatin1(date);
        context->business.DH = QString::fromLatin1(number);
        context->business.OPR0 = QStringLiteral("101");
        // An opening balance is given its reviewer at once; for the other kinds OPR1 stays unset,
        // since a filled OPR1 makes a business count as reviewed.
        if (kind == gdOpening)
            context->business.OPR1 = QStringLiteral("101");
        context->business.NU = 1;
        context->business.UY0 = 120;
        // One way and one department at 100 % form the smallest pair of lists that the line checks
        // accept.
        context->shares[0] = {Line("01", cost)};
        context->shares[1] = {Dep("D1", 100)};
        return context;
    }
    static std::shared_ptr<GdCardSaveContext> Opening(double cost) { return Context(gdOpening, "20040101", "", cost); }
    // Returns an empty text on success and the message on refusal. A refusal without a message
    // becomes "(refused)", so it cannot be mistaken for success.
    QString Insert(CGd& card)
    {
        QString message;
        return card.DoInsert(Db(), 0, &message) ? QString() : message.isEmpty() ? QStringLiteral("(refused)") : message;
    }
};

// Follows one card from its insert through a change of category to its deletion, checking after
// each step that the business rows went along with the card.
TEST_P(GdCardTest, CardSavedAndDeletedWithItsOpeningBalance)
{
    CGd card = Card("1");
    card.SetSaveContext(Opening(12000));
    ASSERT_EQ(Insert(card), QString());
    EXPECT_EQ(Count("Gd"), 1);
    EXPECT_EQ(Count("GdBk0", "Where KNO='1' And YW='0'"), 1);
    EXPECT_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY0) From GdBk1 Where KNO='1'")), 12000);

    // A new category reaches the asset's rows.
    CGd old = card;
    CGd moved = card;
    // No business goes with this change, so the new category in GdBk0 and GdBk1 must come from
    // saving the card alone.
    moved.SetSaveContext(nullptr);
    moved.TextValue(CGd::kLb) = QStringLiteral("02");
    QString message;
    ASSERT_TRUE(moved.DoModify(Db(), 0, old, false, &message)) << message.toStdString();
    EXPECT_EQ(Count("GdBk0", "Where LB='02'"), 1);
    EXPECT_EQ(Count("GdBk1", "Where LB='02'"), 1);

    // Deleting the card takes its rows and pictures; another asset's stay.
    CGd other = Card("2");
    // Asset 2 is there to show that the deletion is limited to one asset: its row in GdBk0 has to
    // remain.
    other.SetSaveContext(Opening(500));
    ASSERT_EQ(Insert(other), QString());
    ASSERT_TRUE(CImageStore::WriteItemImages(Db(), 21, {CImageData(QStringLiteral("png"), QByteArray("x"))},
                                             QStringLiteral("1"), card.UnitValue()));
    // Taken from moved and not from card, because the stored card has category 02 by now.
    CGd gone = moved;
    ASSERT_TRUE(gone.DoDelete(Db(), 0, &message)) << message.toStdString();
    EXPECT_EQ(Count("GdBk0", "Where KNO='1'"), 0);
    EXPECT_EQ(Count("GdBk1", "Where KNO='1'"), 0);
    EXPECT_EQ(Count("GdImage"), 0);
    EXPECT_EQ(Count("GdBk0", "Where KNO='2'"), 1);
}

TEST_P(GdCardTest, Refusals)
{
    struct Case
    {
        const char* name;
        std::function<void(CGd&)> edit;
        const char* message;
    };
    // 20031301 fails as a date, having a thirteenth month. 20040105 is a real date, but it lies in
    // the year of the opening balance itself. Category 03 works by workload, so the empty workload
    // unit, accepted for 01, is refused.
    const QList<Case> cases = {
        {"no category", [](CGd& c) { c.TextValue(CGd::kLb).clear(); }, "内部类别不能为空"},
        {"unknown category", [](CGd& c) { c.TextValue(CGd::kLb) = "09"; }, "内部类别不存在"},
        {"no measure", [](CGd& c) { c.TextValue(CGd::kMeasure).clear(); }, "单位不能为空"},
        {"bad start", [](CGd& c) { c.TextValue(CGd::kStart) = "20031301"; }, "启用(取得)时间不正确"},
        {"opening balance of this year", [](CGd& c) { c.TextValue(CGd::kStart) = "20040105"; },
         "启用(取得)时间应为以前年度"},
        {"workload without its unit", [](CGd& c) { c.TextValue(CGd::kLb) = "03"; }, "工作量单位不能为空"},
        {"business without department", [](CGd& c) { c.SaveContext()->shares[1].clear(); },
         "没有指定固定资产的使用情况"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGd card = Card("1");
        card.SetSaveContext(Opening(100));
        // Must follow SetSaveContext, since the last case reaches into the attached business to
        // clear its departments.
        c.edit(card);
        EXPECT_EQ(Insert(card), QString::fromUtf8(c.message));
        // A refused insert may leave neither a card nor a business row behind.
        EXPECT_EQ(Count("Gd"), 0);
        EXPECT_EQ(Count("GdBk0"), 0);
    }
    // A card with businesses beyond its opening balance stays.
    CGd card = Card("1");
    card.SetSaveContext(Opening(100));
    ASSERT_EQ(Insert(card), QString());
    ASSERT_EQ(Count("Gd"), 1);
    // The framework gives the card its unit; the business follows it.
    const QByteArray unit = card.UnitValue().toLatin1();
    // Written directly to the business tables, so that the card now has a business besides its
    // opening balance.
    ASSERT_TRUE(Business(unit.constData(), "1", gdChange, "20040301", "0001", 5).Insert(Db(), 0));
    QString message;
    CGd gone = card;
    const int deleted = gone.DoDelete(Db(), 0, &message);
    EXPECT_EQ(deleted, 0) << message.toStdString();
    EXPECT_EQ(message, QStringLiteral("该固定资产已发生业务，不能删除！"));
    EXPECT_EQ(Count("Gd"), 1);
}

// A card belongs to a leaf unit of the book, whichever way it reaches the check (the
// framework's insert gives it the current unit; an import or the card dialog brings its own).
TEST_P(GdCardTest, CardsBelongToLeafUnits)
{
    // 02 is refused because 0201 lies below it, 03 because the book has no such unit. 020 is the
    // beginning of an existing code but not a unit itself, so matching by prefix alone would be
    // wrong.
    const struct
    {
        const char* unit;
        bool accepted;
    } cases[] = {{"01", true}, {"0201", true}, {"02", false}, {"03", false}, {"", false}, {"020", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        CGd card = Card("1");
        card.UnitValue() = QString::fromLatin1(c.unit);
        QString message;
        EXPECT_EQ(card.ValidateCard(Db(), true, nullptr, gdOpening, nullptr, &message), c.accepted);
        EXPECT_EQ(message, c.accepted ? QString() : QStringLiteral("独立核算单位不是末级"));
    }
    // Saved under the leaf 0201; refused under its parent 02.
    KxContext().SetUnitCode(QStringLiteral("0201"));
    CGd leaf = Card("7");
    leaf.UnitValue() = QStringLiteral("0201");
    leaf.SetSaveContext(Opening(100));
    ASSERT_EQ(Insert(leaf), QString());
    EXPECT_EQ(Count("Gd", "Where HDO='0201' And KNO='7'"), 1);
    EXPECT_EQ(Count("GdBk0", "Where HDO='0201' And KNO='7' And YW='0'"), 1);
    KxContext().SetUnitCode(QStringLiteral("02"));
    CGd parent = Card("8");
    parent.UnitValue() = QStringLiteral("02");
    parent.SetSaveContext(Opening(100));
    EXPECT_EQ(Insert(parent), QStringLiteral("独立核算单位不是末级"));
    // The refusal under the parent unit must come before anything is written to either table.
    EXPECT_EQ(Count("Gd", "Where KNO='8'"), 0);
    EXPECT_EQ(Count("GdBk0", "Where KNO='8'"), 0);
}

// Rows of a text file: the check pass and the insert of each card with its opening balance.
TEST_P(GdCardTest, ImportedRowsBecomeCardsWithTheirOpeningBalance)
{
    const QStringList captions = {"名称", "内部类别", "启用(取得)日期", "单位", "工作量单位", "取得方式", "使用部门",
                                  "用途", "使用状态", "数量", "使用年限", "原值", "累计折旧", "残值率(％)"};
    // Runs parallel to the captions and to the fields of each row, so the same index means the
    // same column in all three.
    const QList<int> ids = {2001, 2006, 2008, 2009, 2010, 2080, 2081, 2082, 2083, 1080, 80, 1081, 1082, 1084};
    struct Case
    {
        const char* name;
        QStringList fields;
        // False leaves the life column, id 80, out of the mapping, as if the file did not have it.
        bool lifeMapped;
        const char* message; // empty: imported
        int life;
    };
    // A life of 10 years in category 01 is stored as 120 months, while the 50000 of workload
    // category 03 stays as it is. With the life unmapped, the 5 in the row is ignored and 120 is
    // stored. Refusals found by the card checks begin with the card's name, a bad number with its
    // column.
    const QList<Case> cases = {
        {"years of a time method", {"车床", "01", "20030115", "台", "", "01", "D1", "1", "01", "2", "10", "12000", "1000", "5"},
         true, "", 120},
        {"workload stays", {"卡车", "03", "20030115", "辆", "公里", "01", "D1", "1", "01", "1", "50000", "300000", "0", "4"},
         true, "", 50000},
        {"default life in months", {"机床", "02", "20030115", "台", "", "01", "D1", "1", "01", "1", "5", "8000", "0", "0"},
         false, "", 120},
        {"no number", {"车床", "01", "20030115", "台", "", "01", "D1", "1", "01", "1", "10", "12a", "0", "0"}, true,
         "原值中“12a”不是数值型！", 0},
        {"checked as saved", {"车床", "01", "20040115", "台", "", "01", "D1", "1", "01", "1", "10", "100", "0", "0"}, true,
         "车床：启用(取得)时间应为以前年度！", 0},
        {"unknown category named", {"车床", "09", "20030115", "台", "", "01", "D1", "1", "01", "1", "10", "100", "0", "0"},
         true, "车床：内部类别不存在！", 0},
    };
    int code = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row gets a code of its own, because the cards of earlier cases stay in the tables;
        // the counts below are limited to that code.
        const QString asset = QString::number(++code);
        QList<int> mapping;
        // Each column maps to its own position in the fields; -1 marks a column without a field.
        for (int i = 0; i < ids.size(); ++i)
            mapping.append(ids.at(i) == 80 && !c.lifeMapped ? -1 : i);
        CScriptedPrompt prompt;
        const QString message = QString::fromUtf8(c.message);
        // A refused row reports through the prompt, so the text has to be announced before the
        // check runs.
        if (!message.isEmpty())
            prompt.ExpectMessage(message);
        CGd card;
        card.UnitValue() = QStringLiteral("01");
        card.CodeValue() = asset;
        const bool checked = card.SetImportedValues(Db(), 0, 0, captions, ids, mapping, c.fields, nullptr, 0);
        EXPECT_EQ(checked, message.isEmpty());
        EXPECT_FALSE(card.SaveContext()) << "the check pass leaves nothing attached";
        const QString where = QStringLiteral("Where KNO='") + asset + u'\'';
        EXPECT_EQ(Count("GdBk0", where), 0) << "the check pass writes nothing";
        if (!message.isEmpty())
            continue;
        ASSERT_TRUE(card.ImportRows(Db(), 0, 0, true, captions, ids, mapping, c.fields, nullptr, 0));
        prompt.Verify();
        EXPECT_EQ(Count("Gd", where), 1);
        EXPECT_EQ(Count("GdBk0", where + QStringLiteral(" And YW='0' And UY0=") + QString::number(c.life)), 1);
        // Index 11 is the original value and index 12, used next, the accumulated depreciation, as
        // in the captions above.
        EXPECT_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY0) From GdBk1 ") + where),
                  TextToDouble(c.fields.at(11)));
        EXPECT_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY1) From GdBk1 ") + where),
                  TextToDouble(c.fields.at(12)));
        // The file has no share column, so the single department must have been given 100.
        EXPECT_EQ(Count("GdBk1", where + QStringLiteral(" And BULD='01' And DEP='D1' And USEP=100")), 1);
    }
}

// Time methods count in months: 30 is two years and six months, and six months left over are
// written as a half, while 14 gives one year and two months. Method 1 puts the workload unit after
// the number instead. Zero gives an empty text.
TEST_P(GdCardTest, PeriodsAsText)
{
    struct Case
    {
        int value;
        int method;
        const char* text;
    };
    const Case cases[] = {{6, 0, "半年"}, {30, 2, "2年半"}, {14, 0, "1年2个月"}, {12, 3, "1年"}, {0, 0, ""},
                          {5, 0, "5个月"}, {18, 0, "1年半"}, {500, 1, "500公里"}};
    for (const Case& c : cases)
        EXPECT_EQ(CGd::FormatPeriod(c.value, c.method, QStringLiteral("公里")), QString::fromUtf8(c.text)) << c.value;
}

TEST_P(GdCardTest, ImportColumnsFollowTheParameters)
{
    struct Case
    {
        const char* name;
        bool depreciation;
        QList<int> ids;
    };
    // With depreciation off four columns disappear: 2010, 81, 1082 and 1084. The order of the
    // cases matters, because the second one stores the parameter and the first needs it unset.
    const QList<Case> cases = {
        {"depreciation computed", true,
         {2000, 2001, 2002, 2003, 2004, 2005, 2006, 2008, 2080, 2081, 2082, 2083, 1080, 2009, 80, 2010, 1081, 81, 1082,
          1084, 2011}},
        {"depreciation off", false,
         {2000, 2001, 2002, 2003, 2004, 2005, 2006, 2008, 2080, 2081, 2082, 2083, 1080, 2009, 80, 1081, 2011}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.depreciation) {
            CSysCsParam p(Db());
            p.Set(4210, 0, QString(), QStringLiteral("0"));
            ASSERT_TRUE(p.Insert());
        }
        CGd card;
        QStringList captions;
        QList<int> ids, required;
        EXPECT_EQ(card.CollectNames(Db(), 0, captions, ids, required, 0), c.ids.size());
        EXPECT_EQ(ids, c.ids);
        QList<int> needed;
        // The required flags run parallel to the ids. Only the name, the category and the start
        // date are required, with depreciation on or off.
        for (int i = 0; i < ids.size(); ++i)
            if (required.value(i))
                needed.append(ids.at(i));
        EXPECT_EQ(needed, QList<int>({2001, 2006, 2008}));
        EXPECT_EQ(captions.value(ids.indexOf(80)), QStringLiteral("使用年限(年限法时为年数)"));
        if (c.depreciation)
            continue;
        // Without the periods column the life is still made months.
        QList<int> mapping;
        for (int i = 0; i < ids.size(); ++i)
            mapping.append(i);
        // One field for each of the 17 columns of the second case, in the order of its ids. The 10
        // stands under id 80, the life, and has to arrive as 120 months.
        const QStringList fields = {"9", "车床", "", "", "", "", "01", "20030115", "01", "D1", "1", "01", "1", "台",
                                    "10", "5000", ""};
        card.UnitValue() = QStringLiteral("01");
        card.CodeValue() = QStringLiteral("9");
        ASSERT_TRUE(card.ImportRows(Db(), 0, 0, true, captions, ids, mapping, fields, nullptr, 0));
        EXPECT_EQ(Count("GdBk0", QStringLiteral("Where KNO='9' And UY0=120")), 1);
    }
}

TEST_P(GdCardTest, ListColumnsByKind)
{
    // The position in this list is the kind passed to BuildListColumns: 0 is the full list, while
    // 1 to 4 each keep a selection that begins with 2000 and 2001 and ends with 2011.
    const QList<QList<int>> kinds = {
        {2000, 2001, 2002, 2003, 2004, 2005, 2006, 2080, 2081, 2082, 2083, 2084, 2008, 1080, 80, 1081, 81, 1082, 1084,
         2011},
        {2000, 2001, 2002, 2003, 2004, 2005, 2011},
        {2000, 2001, 2006, 2080, 2084, 2011},
        {2000, 2001, 2081, 2082, 2083, 2011},
        {2000, 2001, 2008, 1080, 80, 1081, 81, 1082, 1084, 2011},
    };
    for (int kind = 0; kind < kinds.size(); ++kind) {
        SCOPED_TRACE(kind);
        CGd card;
        QStringList defs, captions;
        QList<int> ids, widths, aligns;
        card.GetListColumns(0, defs, ids, 0);
        // as_const keeps the range loop from detaching the Qt list.
        for (const int id : std::as_const(ids)) {
            captions.append(card.GetColumnDefField(id, 1));
            widths.append(card.GetColumnDefField(id, 6).toInt());
            aligns.append(0);
        }
        // Cuts down all four lists in place and returns the number of columns left, so captions,
        // widths and alignments must still match the ids one to one.
        EXPECT_EQ(CGd::BuildListColumns(Db(), kind, captions, widths, aligns, ids), kinds.at(kind).size());
        EXPECT_EQ(ids, kinds.at(kind));
        // Fatal on purpose: the lookups below use an index found in ids to read the other lists.
        ASSERT_EQ(captions.size(), ids.size());
        ASSERT_EQ(widths.size(), ids.size());
        if (kind == 0) {
            EXPECT_EQ(captions.at(ids.indexOf(81)), QStringLiteral("已提折旧期"));
            EXPECT_EQ(widths.at(ids.indexOf(1080)), 60);
            EXPECT_EQ(aligns.at(ids.indexOf(1081)), 1);
            EXPECT_EQ(aligns.at(ids.indexOf(2080)), 0);
            EXPECT_EQ(captions.at(ids.indexOf(2006)), QStringLiteral("内部类别"));
        }
    }
}

// The description gives way, department, use and state by their codes. The life of 120 months
// appears as 10 years, amounts have thousands separators and two decimals, and the measure follows
// the quantity. An asset that does not exist gives an empty text.
TEST_P(GdCardTest, DescriptionOfACard)
{
    CGd card = Card("1");
    auto opening = Opening(12000);
    opening->business.CZ = 5;
    opening->shares[0] = {Line("01", 12000, 1000)};
    card.SetSaveContext(opening);
    ASSERT_EQ(Insert(card), QString());
    EXPECT_EQ(CGd::DescribeCard(Db(), card.UnitValue(), QStringLiteral("1")),
              QStringLiteral("代码：1\n名称：资产1\n内部类别：01\n取得方式：01\n使用部门：D1\n用途：1\n使用状态：01\n"
                             "启用(取得)日期：2003.01.15\n数量：1.00台\n使用年限：10年\n原值：12,000.00\n"
                             "累计折旧：1,000.00\n残值率：5.00％"));
    EXPECT_EQ(CGd::DescribeCard(Db(), card.UnitValue(), QStringLiteral("2")), QString());
}

// A change that changes nothing of the books is refused; when only the card's texts differ
// the message says where those are changed.
TEST_P(GdCardTest, ChangeWithoutChangeRefused)
{
    CGd card = Card("1");
    card.SetSaveContext(Opening(12000));
    ASSERT_EQ(Insert(card), QString());
    struct Case
    {
        const char* name;
        const char* newName; // empty: the stored one
        const char* message;
    };
    const Case cases[] = {
        {"nothing changed", "", "固定资产账簿信息没有发生变更"},
        {"only the name", "新名称",
         "固定资产账簿信息没有发生变更，仅仅是目录信息发生了变更，，修改目录信息请使用“固定资产目录”的修改功能"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGd edited = card;
        if (*c.newName)
            edited.NameValue() = QString::fromUtf8(c.newName);
        // The same value, quantity, life, way and department as the opening balance, so the books
        // would show no difference after this change.
        edited.SetSaveContext(Context(gdChange, "20040301", "", 12000));
        CGd stored = card;
        stored.SetSaveContext(nullptr);
        QString message;
        EXPECT_EQ(edited.DoModify(Db(), 0, stored, false, &message), 0);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        // Only the opening balance may be there, and in the second case the new name must not have
        // been stored either.
        EXPECT_EQ(Count("GdBk0"), 1);
        EXPECT_EQ(Count("Gd", QStringLiteral("Where NA='资产1'")), 1);
    }
}

// Pictures are kept with the card in its save: written with a new card, replaced on a change,
// and left as they were when the save fails after the business rows.
TEST_P(GdCardTest, PicturesReplacedWithinTheSave)
{
    // The bytes are short texts rather than real images, so that stored can compare contents as
    // plain strings.
    const auto pictures = [](std::initializer_list<const char*> bytes) {
        auto array = std::make_shared<CImageDataArray>();
        for (const char* b : bytes)
            array->append(CImageData(QStringLiteral("png"), QByteArray(b)));
        return array;
    };
    // Without depreciation a change needs no month's depreciation before it.
    Param(0, "0");
    CGd card = Card("1");
    // Reads the pictures back from the database and joins them with commas, so one comparison
    // covers their number, order and contents.
    const auto stored = [&] {
        CImageDataArray read;
        CImageStore::ReadItemImages(Db(), 21, read, QStringLiteral("1"), card.UnitValue());
        QStringList texts;
        for (const CImageData& p : read)
            texts << QString::fromLatin1(p.m_data);
        return texts.join(u',');
    };
    card.SetSaveContext(Opening(1000));
    card.SetPictures(pictures({"a", "b"}));
    ASSERT_EQ(Insert(card), QString());
    EXPECT_EQ(stored(), QStringLiteral("a,b"));

    // The value passed has to differ from the opening balance of 1000, because a change that
    // alters nothing in the books is refused.
    const auto change = [](double cost) { return Context(gdChange, "20040301", "0001", cost); };
    // A change whose business row cannot be written keeps the card, its rows and pictures.
    {
        CGd edited = card;
        edited.NameValue() = QStringLiteral("新名称");
        edited.SetSaveContext(change(1200));
        edited.SetPictures(pictures({"c"}));
        CGd before = card;
        before.SetSaveContext(nullptr);
        before.SetPictures(nullptr);
        // Makes the writing of the business row fail during the save. It is switched off right
        // after the call, or the successful save below would fail as well.
        SetGdInsertFaultAt(1);
        QString message;
        EXPECT_EQ(edited.DoModify(Db(), 0, before, false, &message), 0);
        SetGdInsertFaultAt(0);
        // Card, business rows and pictures are checked together, as each of them would have been
        // altered by this save.
        EXPECT_EQ(Count("Gd", QStringLiteral("Where NA='资产1'")), 1);
        EXPECT_EQ(Count("GdBk0"), 1);
        EXPECT_EQ(stored(), QStringLiteral("a,b"));
    }
    CGd edited = card;
    edited.SetSaveContext(change(1200));
    edited.SetPictures(pictures({"c"}));
    CGd before = card;
    before.SetSaveContext(nullptr);
    before.SetPictures(nullptr);
    QString message;
    ASSERT_TRUE(edited.DoModify(Db(), 0, before, false, &message)) << message.toStdString();
    // The opening balance and the change.
    EXPECT_EQ(Count("GdBk0"), 2);
    EXPECT_EQ(stored(), QStringLiteral("c"));
    // Without pictures given, the stored ones stay; an empty array deletes them.
    CGd plain = edited;
    plain.SetSaveContext(nullptr);
    // A null pointer and an empty array mean different things: null leaves the stored pictures
    // alone, an empty array replaces them with nothing.
    plain.SetPictures(nullptr);
    plain.NameValue() = QStringLiteral("又一名称");
    ASSERT_TRUE(plain.DoModify(Db(), 0, edited, false, &message)) << message.toStdString();
    EXPECT_EQ(stored(), QStringLiteral("c"));
    CGd emptied = plain;
    emptied.SetPictures(pictures({}));
    emptied.NameValue() = QStringLiteral("名称三");
    ASSERT_TRUE(emptied.DoModify(Db(), 0, plain, false, &message)) << message.toStdString();
    EXPECT_EQ(stored(), QString());
}

// The save itself asks for the right to keep asset businesses ("10"), whatever the window did.
TEST_P(GdCardTest, SaveRefusedWithoutTheRight)
{
    KxTabState().SetRightsText(QStringLiteral("2109"));
    CGd card = Card("1");
    card.SetSaveContext(Opening(1000));
    EXPECT_NE(Insert(card), QString());
    EXPECT_EQ(Count("Gd"), 0);
    EXPECT_EQ(Count("GdBk0"), 0);
}

// A program killed while it saves a change of a card (its business rows written, its pictures
// being written) leaves the card, its rows and its pictures as they were, or all of them new.
TEST_P(GdCardTest, KilledSaveLeavesTheOldCardBusinessAndPictures)
{
    Param(0, "0");
    CGd card = Card("1");
    card.SetSaveContext(Opening(1000));
    auto pictures = std::make_shared<CImageDataArray>();
    pictures->append(CImageData(QStringLiteral("png"), QByteArray("old")));
    card.SetPictures(pictures);
    ASSERT_EQ(Insert(card), QString());
    // A second card: the code rules then ask nothing about the code length.
    CGd second = Card("2");
    second.SetSaveContext(Opening(500));
    ASSERT_EQ(Insert(second), QString());
    QProcess helper;
    // The helper's error output goes straight to the test's own, which leaves standard output for
    // the lines read below.
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(KX_GD_RUN_HELPER), {QString::number(Params().kind), Params().database, Params().server,
                                                     Params().user, QStringLiteral("cardsave")});
    ASSERT_TRUE(helper.waitForStarted(10000));
    QByteArray line;
    // Skips other output until the helper says that the save has started or was refused.
    while (!line.startsWith("started") && !line.startsWith("refused")) {
        // canReadLine is asked first because the line may be buffered already, and
        // waitForReadyRead would then wait for new data that need not come.
        ASSERT_TRUE(helper.canReadLine() || helper.waitForReadyRead(60000));
        line = helper.readLine().trimmed();
    }
    ASSERT_EQ(line, QByteArray("started"));
    helper.kill(); // in the middle of the save, no clean-up of any kind
    // kill does not wait for the process to end, so the counting starts only after this.
    helper.waitForFinished(10000);
    const int named = Count("Gd", QStringLiteral("Where NA='新名称'"));
    const int rows = Count("GdBk0", QStringLiteral("Where KNO='1'"));
    const int shares = Count("GdBk1", QStringLiteral("Where KNO='1'"));
    const int stored = Count("GdImage", QStringLiteral("Where KNO='1'"));
    // The old state is the opening balance with its one line and the one picture. The new one has
    // the new name, two businesses with a line each, and 200 pictures. A mixture, such as two
    // businesses with one picture, matches neither and fails.
    const bool old = named == 0 && rows == 1 && shares == 1 && stored == 1;
    const bool saved = named == 1 && rows == 2 && shares == 2 && stored == 200;
    EXPECT_TRUE(old || saved) << named << " " << rows << " " << shares << " " << stored;
    // Whichever way the save ended, both cards must still be there.
    EXPECT_EQ(Count("Gd"), 2);
}

KX_INSTANTIATE_BACKENDS(GdCardTest);
