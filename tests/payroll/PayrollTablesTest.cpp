// The payroll code lists on every back end: the items with their generated types and data
// types, the employees with their months and photos, and the sheet styles with their item rows.

#include "PayrollFixture.h"

#include "GzPay.h"
#include "ImageStore.h"

namespace {

// Saves changed over the record stored under oldCode. The old code is a separate argument so that
// a test can rename a record. Returns an empty string on success, otherwise the refusal's message;
// "(missing)" and "(refused)" stand for no such record and for a refusal without a message, so
// neither can pass as success.
QString Modify(CKxDatabase* db, CKxTab& changed, const QString& oldCode)
{
    std::unique_ptr<CKxTab> old(changed.CreateObject());
    old->CodeValue() = oldCode;
    if (old->SelectWhere(db, 0, nullptr, false, CKxTab::MATCH_KEY, nullptr, 0) < 1)
        return QStringLiteral("(missing)");
    QString message;
    return changed.DoModify(db, 0, *old, false, &message) ? QString() : (message.isEmpty() ? QStringLiteral("(refused)") : message);
}

// The framework asks about the code length of a table's first record.
QString Insert(CKxDatabase* db, CKxTab& record, CScriptedPrompt& prompt)
{
    // Queued only while the table is empty, because the question comes with the first record
    // alone; an answer queued for a later insert would be left over in the script.
    if (db->CountRecords(record.GetTableName(0)) == 0)
        prompt.ExpectMessage(QStringLiteral("这是第一个"), IDYES);
    QString message;
    return record.DoInsert(db, 0, &message) ? QString() : (message.isEmpty() ? QStringLiteral("(refused)") : message);
}

} // namespace

class PayrollTablesTest : public PayrollTest
{
};

// Types 30 and 51 may each be held by one item. The rule is tried through an insert, through a
// change of type, and through an edit of the item that already holds the type.
TEST_P(PayrollTablesTest, ASecondGeneratedTotalIsUndone)
{
    CGzXm first = Item("01", "应发合计", 30);
    EXPECT_EQ(Insert(Db(), first, Prompt()), QString());
    CGzXm second = Item("02", "合计二", 30);
    EXPECT_EQ(Insert(Db(), second, Prompt()), QStringLiteral("“应发合计”只能有一个项目！"));
    // The refused item must leave no row behind, so 01 is still alone in the table.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From GzXm")), QStringLiteral("01"));
    // Changing an earning into the second tax item is refused the same way.
    CGzXm tax = Item("03", "所得税", 51);
    EXPECT_EQ(Insert(Db(), tax, Prompt()), QString());
    CGzXm earning = Item("04", "工资", 10);
    EXPECT_EQ(Insert(Db(), earning, Prompt()), QString());
    // Item 04 is stored as type 10 and changed in memory only; item 03 already holds 51, so saving
    // the change has to fail.
    earning.Type() = 51;
    EXPECT_EQ(Modify(Db(), earning, QStringLiteral("04")), QStringLiteral("“扣所得税”只能有一个项目！"));
    // Editing the one total itself is fine.
    first.NameValue() = QStringLiteral("应发");
    // The check for a second total must not count the record being edited, or the one total could
    // never be renamed.
    EXPECT_EQ(Modify(Db(), first, QStringLiteral("01")), QString());
}

// The text flag decides how an item's payroll values are kept, so it is locked as long as GzBook
// holds a row of that item and free again once the rows are gone.
TEST_P(PayrollTablesTest, DataTypeStaysWhileTheItemHasPayrollData)
{
    StoreItem(Item("11", "备注", 90, 1));
    // A second item, so that the framework's first-of-level question stays away.
    StoreItem(Item("12", "其它", 90, 1));
    // Two rows whose month and employee orders agree, with the later one stored first. The refusal
    // names 005 in March, so the row reported is not the one with the lowest month or code.
    Put("200503", "005", "11", 0, "", "", "", "", "甲");
    Put("200502", "003", "11", 0, "", "", "", "", "乙");
    // The same item with the text flag 0 instead of 1, the one difference from what is stored.
    CGzXm item = Item("11", "备注", 90, 0);
    EXPECT_EQ(Modify(Db(), item, QStringLiteral("11")),
              QStringLiteral("“005”员工，2005年03月已经有此项目的工资数据，不能修改此项目的数据类型！"));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From GzBook")));
    EXPECT_EQ(Modify(Db(), item, QStringLiteral("11")), QString());
}

// Imported cells hold words, not codes. A type text that is not recognised falls back to 10, and
// so does "51", since a type is matched by its name and not by its number. The flag columns accept
// different words: "y" sets the copy flag, while "Yes" does not set the tax flag.
TEST_P(PayrollTablesTest, ImportedTextsSetTypesAndFlags)
{
    const struct
    {
        int id;
        const char* text;
        int expected;
    } cases[] = {
        {CGzXm::kLB, "xyz", 10},       {CGzXm::kLB, "扣所得税", 51}, {CGzXm::kLB, "51", 10},
        {CGzXm::kTAX, "√", 1},         {CGzXm::kTAX, "Yes", 0},      {CGzXm::kTAX, "应税", 1},
        {CGzXm::kCOPY, "复制", 1},     {CGzXm::kCOPY, "y", 1},       {CGzXm::kCOPY, "0", 0},
        {CGzXm::kSTR, "文字型", 1},    {CGzXm::kSTR, "TEXTS", 1},    {CGzXm::kSTR, "Char", 1},
        {CGzXm::kSTR, "数值", 0},
    };
    for (const auto& c : cases) {
        CGzXm item;
        ASSERT_TRUE(item.SetColumnText(Db(), 0, 0, QString(), c.id, QString::fromUtf8(c.text), nullptr));
        // The type has its own accessor; the three flags are read by column id through
        // Group3Value.
        const int value = c.id == CGzXm::kLB ? item.Type() : item.Group3Value(c.id);
        EXPECT_EQ(value, c.expected) << c.text;
    }
    // The way back, from values to shown text: 51 gives its type name, a set flag gives √, and a
    // cleared flag gives one full-width space, not an empty string.
    CGzXm shown = Item("01", "x", 51, 0, 1, 0);
    QString text;
    shown.GetValueText(text, Db(), 0, CGzXm::kLB, false);
    EXPECT_EQ(text, QStringLiteral("扣所得税"));
    shown.GetValueText(text, Db(), 0, CGzXm::kTAX, false);
    EXPECT_EQ(text, QStringLiteral("√"));
    shown.GetValueText(text, Db(), 0, CGzXm::kCOPY, false);
    EXPECT_EQ(text, QStringLiteral("　"));
}

TEST_P(PayrollTablesTest, WritesNeedTheirPayrollRight)
{
    // 0603 alone covers none of the three lists written below. All three tables are empty, yet no
    // answer is queued: the refusal has to come before the question about a first record.
    GrantRights({"0603"});
    CGzXm item = Item("01", "工资", 10);
    QString message;
    EXPECT_FALSE(item.DoInsert(Db(), 0, &message));
    CGzXmc style;
    style.CodeValue() = QStringLiteral("1");
    style.NameValue() = QStringLiteral("样式");
    style.Items() = QStringLiteral("01");
    EXPECT_FALSE(style.DoInsert(Db(), 0, &message));
    CGzPay agency;
    agency.CodeValue() = QStringLiteral("01");
    agency.NameValue() = QStringLiteral("银行");
    EXPECT_FALSE(agency.DoInsert(Db(), 0, &message));
    // The sum is 0 when none of the three refused inserts left a row.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzXm")) + Db()->CountRecords(QStringLiteral("GzXmc"))
                  + Db()->CountRecords(QStringLiteral("GzPay")),
              0);
}

// Each row gives one set of fields with the refusal it should meet. The months are tried at their
// edges: month 13, month 00, a year before 1900, and an end month equal to the start month, which
// is refused just like an earlier one. An end month without a start month is accepted.
TEST_P(PayrollTablesTest, EmployeeFieldsAreChecked)
{
    const struct
    {
        const char* sex;
        const char* tt0;
        const char* tt1;
        const char* mz;
        // Empty when the fields are acceptable.
        const char* refusal;
        // The id of the control that the editor should return to; compared for refused rows only,
        // so the 0 of accepted rows is not checked.
        int control;
    } cases[] = {
        {"男", "200501", "200512", "汉", "", 0},
        {"", "", "", "", "未选择性别!", 1041},
        {"女", "200513", "", "", "起薪月不正确！", 1410},
        {"女", "189912", "", "", "起薪月不正确！", 1410},
        {"女", "", "200500", "", "止薪月不正确！", 1411},
        {"女", "200503", "200503", "", "止薪月应该在起薪月之后！", 1411},
        {"女", "200503", "200502", "", "止薪月应该在起薪月之后！", 1411},
        {"女", "", "200503", "", "", 0},
        {"女", "", "", "汉'", "民族中含有禁用字符！", 1042},
    };
    for (const auto& c : cases) {
        CGzEmpl e;
        e.TextValue(CGzEmpl::kSEX) = QString::fromUtf8(c.sex);
        e.TextValue(CGzEmpl::kTT0) = QString::fromLatin1(c.tt0);
        e.TextValue(CGzEmpl::kTT1) = QString::fromLatin1(c.tt1);
        e.TextValue(CGzEmpl::kMZ) = QString::fromUtf8(c.mz);
        QString message;
        // Starts at a value that no row expects, so a check that forgets to set the control shows
        // up.
        int control = -1;
        // The first character of an empty refusal is the terminating zero, which makes the right
        // side true exactly for the accepted rows.
        EXPECT_EQ(e.CheckEmployeeFields(&message, &control), *c.refusal == 0) << c.tt0 << "-" << c.tt1;
        if (*c.refusal) {
            EXPECT_EQ(message, QString::fromUtf8(c.refusal));
            EXPECT_EQ(control, c.control);
        }
    }
    // The engine's save refuses what the editor would.
    CGzEmpl equal;
    equal.CodeValue() = QStringLiteral("001");
    equal.NameValue() = QStringLiteral("张三");
    equal.TextValue(CGzEmpl::kSEX) = QStringLiteral("男");
    equal.TextValue(CGzEmpl::kTT0) = QStringLiteral("200503");
    equal.TextValue(CGzEmpl::kTT1) = QStringLiteral("200503");
    QString message;
    // A null old record means a new employee, and the empty list means no photos.
    EXPECT_FALSE(equal.SaveWithPhotos(Db(), nullptr, {}, &message));
    EXPECT_EQ(message, QStringLiteral("止薪月应该在起薪月之后！"));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzEmpl")), 0);
}

// Follows one employee's photos through insert, edit, refused edit and delete. RN is the photo's
// place in the list, counted from 1, and is given anew with each save.
TEST_P(PayrollTablesTest, PhotosAreNumberedAndGoWithTheEmployee)
{
    // Stored first, so that saving 001 is not the table's first insert and raises no question. It
    // has no photos, which lets the last check count the whole photo table.
    StoreEmployee("002");
    CGzEmpl e;
    e.CodeValue() = QStringLiteral("001");
    e.NameValue() = QStringLiteral("张三");
    e.TextValue(CGzEmpl::kSEX) = QStringLiteral("女");
    const CImageDataArray three = {CImageData(QStringLiteral("png"), QByteArray("one")),
                                   CImageData(QStringLiteral("png"), QByteArray("two")),
                                   CImageData(QStringLiteral("jpg"), QByteArray("three"))};
    QString message;
    ASSERT_TRUE(e.SaveWithPhotos(Db(), nullptr, three, &message)) << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select RN From GzImage Where KNO='001' Order By RN")), QStringLiteral("1,2,3"));

    // The record as it stands in the table; SaveWithPhotos takes it as the old state next to the
    // edited copy.
    CGzEmpl stored;
    stored.CodeValue() = QStringLiteral("001");
    ASSERT_EQ(stored.SelectWhere(Db(), 0, nullptr, false, CKxTab::MATCH_KEY, nullptr, 0), 1);
    CImageDataArray photos;
    ASSERT_EQ(CGzEmpl::LoadPhotos(Db(), QStringLiteral("001"), photos), 3);
    // Removes the middle photo, so the places 1 and 3 that remain have to close up to 1 and 2.
    photos.removeAt(1);
    CGzEmpl edited(stored);
    edited.TextValue(CGzEmpl::kTEL) = QStringLiteral("123");
    ASSERT_TRUE(edited.SaveWithPhotos(Db(), &stored, photos, &message)) << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select RN From GzImage Where KNO='001' Order By RN")), QStringLiteral("1,2"));
    CImageDataArray back;
    ASSERT_EQ(CGzEmpl::LoadPhotos(Db(), QStringLiteral("001"), back), 2);
    // The rows 1,2 alone would also fit if the wrong photo had gone; the bytes show that the
    // former third photo moved up.
    EXPECT_EQ(back[1].m_data, QByteArray("three"));

    // A refused save writes neither the employee nor the photos.
    CGzEmpl twin(edited);
    twin.TextValue(CGzEmpl::kTEL) = QStringLiteral("456");
    // Drops 0603, which the employee save needs. The three photos passed next would give RN 1,2,3
    // if any of them were written, so 1,2 proves the old set untouched.
    GrantRights({"0601"});
    EXPECT_FALSE(twin.SaveWithPhotos(Db(), &edited, three, &message));
    EXPECT_EQ(Column(QStringLiteral("Select RN From GzImage Where KNO='001' Order By RN")), QStringLiteral("1,2"));
    // Given back because the delete below needs it as well.
    GrantRights({"0603"});

    EXPECT_TRUE(edited.DoDelete(Db(), 0, &message)) << message.toStdString();
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzImage")), 0);
}

// A style's items live in GzXmcs, one row for each item, and travel as one text of codes separated
// by semicolons. They come back in code order whatever order was saved.
TEST_P(PayrollTablesTest, StyleItemsAreKeptInCodeOrder)
{
    StoreItem(Item("01", "工资", 10));
    StoreItem(Item("02", "奖金", 10));
    StoreItem(Item("03", "扣款", 20));
    // Takes the first-record question and adds one item row, so the count below is 1 + 3 = 4.
    StoreStyle("9", "01");
    CGzXmc style;
    style.CodeValue() = QStringLiteral("1");
    style.NameValue() = QStringLiteral("样式");
    style.Items() = QStringLiteral("03;01;02");
    EXPECT_EQ(Insert(Db(), style, Prompt()), QString());
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzXmcs")), 4);
    CGzXmc back;
    ASSERT_TRUE(back.LoadStyleItems(Db(), false, QStringLiteral("1"), nullptr));
    EXPECT_EQ(back.Items(), QStringLiteral("01;02;03"));
    // Compared as sets: neither the order nor the repeated 01 matters, but a lacking 03 does.
    EXPECT_TRUE(back.HasSameItems(QStringLiteral("03;02;01;01")));
    EXPECT_FALSE(back.HasSameItems(QStringLiteral("01;02")));

    // Reused for three lists that must be refused before anything is stored: a code given twice,
    // no code at all, and a code that is not an item.
    CGzXmc bad(back);
    bad.Items() = QStringLiteral("01;01");
    EXPECT_EQ(Modify(Db(), bad, QStringLiteral("1")), QStringLiteral("“01”项目重复！"));
    bad.Items() = QString();
    EXPECT_EQ(Modify(Db(), bad, QStringLiteral("1")), QStringLiteral("未设置所需的项目！"));
    bad.Items() = QStringLiteral("01;09");
    EXPECT_EQ(Modify(Db(), bad, QStringLiteral("1")), QStringLiteral("“09”项目不存在！"));

    // Item 02 has data: it may not leave the style; adding is never refused.
    Put("200504", "007", "02", 5);
    CGzXmc fewer(back);
    fewer.Items() = QStringLiteral("01;03");
    // The payroll row put above names no style, and still its item is held in style 1: the check
    // does not depend on the row's style code.
    EXPECT_EQ(Modify(Db(), fewer, QStringLiteral("1")),
              QStringLiteral("“007”员工，2005年04月已经有“02”项目的工资数据，不能在此样式中删除此项目！"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(XM) From GzXmcs Where KNO='1' Order By XM")), QStringLiteral("01,02,03"));
    fewer.Items() = QStringLiteral("02;01;03");
    // A rename and a reordering in one save. The item rows have to move along to code 2, so
    // afterwards the groups are 2 and 9 and nothing is left under 1.
    fewer.CodeValue() = QStringLiteral("2");
    EXPECT_EQ(Modify(Db(), fewer, QStringLiteral("1")), QString());
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From GzXmcs Group By KNO Order By KNO")), QStringLiteral("2,9"));
    QString message;
    // Deleting the whole style is allowed although item 02 still has a payroll row that names no
    // style. Its three item rows go too, leaving the single row of style 9.
    ASSERT_TRUE(fewer.DoDelete(Db(), 0, &message)) << message.toStdString();
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzXmcs")), 1);
}

// What an empty style code means depends on the styles on file. With none, it stands for all
// items; once one exists, a code is required unless the second argument is true.
TEST_P(PayrollTablesTest, StyleToUseWithoutACode)
{
    StoreItem(Item("01", "工资", 10));
    StoreItem(Item("02", "奖金", 10));
    StoreItem(Item("03", "扣款", 20));
    CGzXmc style;
    QString error;
    ASSERT_TRUE(style.LoadStyleItems(Db(), false, QString(), &error));
    EXPECT_EQ(style.Items(), QStringLiteral("01;02;03"));
    // From here on a style exists, so the call that succeeded above fails with the same arguments.
    StoreStyle("1", "01");
    EXPECT_FALSE(style.LoadStyleItems(Db(), false, QString(), &error));
    EXPECT_EQ(error, QStringLiteral("未指定工资表样式！"));
    EXPECT_FALSE(style.LoadStyleItems(Db(), false, QStringLiteral("9"), &error));
    EXPECT_EQ(error, QStringLiteral("此工资表样式不存在！"));
    // The second argument lifts the need for a code: all three items load again, not just the 01
    // of the stored style.
    ASSERT_TRUE(style.LoadStyleItems(Db(), true, QString(), &error));
    EXPECT_EQ(style.Items(), QStringLiteral("01;02;03"));
}

KX_INSTANTIATE_BACKENDS(PayrollTablesTest);
