// The payroll module descriptor: templates, function tree and its functions, rights, logged
// operations, code references, print defaults, carry-over and the month-end answer.

#include "PayrollFixture.h"

#include "GzDataType.h"
#include "KxDocTemplate.h"
#include "PrintSettings.h"
#include "SystemModule.h"

#include <gtest/gtest.h>

namespace {

// Holds the payroll module descriptor CGzDataType to the exact numbers, names and orders it
// reports, and to its answers at month end and on new data files. Two helpers make its behaviour
// visible: a shell that replaces the program's own while it lives and notes the commands it gets,
// and a subclass that turns the function tree into lines of text. The GzDataType suite runs
// without a database; GzDataTypeTest runs on each instantiated back end, with the test database
// set in the context.
class CRecordingShell final : public IKxSystemShell
{
public:
    // SetKxSystemShell returns the shell it replaces. The destructor puts that one back, so the
    // global pointer does not outlive this object.
    CRecordingShell() : m_previous(SetKxSystemShell(this)) {}
    ~CRecordingShell() override { SetKxSystemShell(m_previous); }
    QString UnitCaption() const override { return QString(); }
    bool HasOpenDocument() const override { return documentOpen; }
    void SendCommand(int id) override { done.append(QStringLiteral("command %1").arg(id)); }
    void RunEntryWindow(int entry) override { done.append(QStringLiteral("window %1").arg(entry)); }

    bool documentOpen = false;
    // Calls in the order they came. Tests compare the whole list, which also rules out extra
    // calls.
    QStringList done;

private:
    IKxSystemShell* m_previous;
};

class CEntries : public CGzDataType
{
public:
    QStringList Lines()
    {
        m_entries.clear();
        AddEntries();
        QStringList lines;
        for (const CFormEntry& e : std::as_const(m_entries))
            lines.append(QStringLiteral("%1<%2 %3 %4 %5 %6")
                             .arg(e.nKey - (e.nKey >= kBase ? kBase : 0))
                             .arg(e.nParentKey ? e.nParentKey - kBase : -1)
                             .arg(e.sName, e.sRightCode)
                             .arg(e.nIcon)
                             .arg(e.bIsDocument ? e.nForm : -1));
        return lines;
    }
};

} // namespace

class GzDataTypeTest : public PayrollTest
{
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // A skip or a fatal failure in the base class only returns from its own SetUp, so it has
        // to be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousDb = KxContext().GetDatabase();
        // HandleRequest gets no database argument, so the rows a test puts in can reach it only
        // through the context.
        KxContext().SetDatabase(Db());
    }
    void TearDown() override
    {
        // The context is put back before the base class tears down the database it points to.
        // TearDown also runs after a SetUp that stopped early, and without a database there is
        // nothing to put back.
        if (Db())
            KxContext().SetDatabase(m_previousDb);
        PayrollTest::TearDown();
    }
    CKxDatabase* m_previousDb = nullptr;
};

TEST(GzDataType, IdentityTemplatesRightsAndLoggedOperations)
{
    CGzDataType gz;
    EXPECT_EQ(gz.m_nType, 6);
    EXPECT_EQ(gz.m_strName, QStringLiteral("工资"));
    EXPECT_EQ(gz.m_nResourceId, 312);
    EXPECT_EQ(CGzDataType::TemplateNumbers(), (QList<int>{145, 173, 146, 147, 148, 170, 171, 172, 174, 175, 176, 177,
                                                           178, 179, 180, 181, 182, 183, 184}));

    QStringList codes, names;
    gz.GetFunctionRights(codes, names);
    EXPECT_EQ(codes.join(u' '), QStringLiteral("01 11 02 15 03 05 04 13 25 12"));
    EXPECT_EQ(names.join(u' '),
              QStringLiteral("工资项目 工资表样式 工资部门 工资代发机构 员工名单 工资表查询 工资表编辑 工资条 未发工资情况表 会计连接"));

    QList<int> numbers;
    names.clear();
    gz.GetLogOperations(numbers, names);
    // Log numbers are not right codes: 工资项目 is 0 here but 01 among the rights, 工资部门 is 1 but 02,
    // and 员工名单 is 2 but 03.
    EXPECT_EQ(numbers, (QList<int>{0, 11, 1, 15, 2, 4, 13, 12}));
    EXPECT_EQ(names.join(u' '), QStringLiteral("工资项目 工资表样式 工资部门 工资代发机构 员工名单 工资数据维护 工资条 会计连接"));

    EXPECT_EQ(gz.GetDataTables(), QStringLiteral("GzBook GzXm GzXmc GzXmcs GzDep"));
    QStringList captions, tables;
    numbers.clear();
    gz.GetTableGroups(numbers, captions, tables);
    EXPECT_EQ(numbers, QList<int>{0});
    EXPECT_EQ(captions, QStringList{QStringLiteral("工资信息")});
    EXPECT_EQ(tables, QStringList{QStringLiteral("GzXm GzXmc GzXmcs GzDep GzPay GzEmpl")});
}

TEST(GzDataType, TemplatesRegisteredInOrderOnceEach)
{
    // The template list is shared by the whole program. It is cleared first so that only payroll's
    // templates are counted, and again at the end so that later tests do not find them.
    KxClearDocTemplates();
    CGzDataType gz;
    gz.RegisterTemplates();
    gz.RegisterTemplates(); // a number already registered is not registered twice
    QList<int> numbers;
    for (CKxDocTemplate* t : KxDocTemplates()) {
        numbers.append(t->m_nTemplate);
        EXPECT_EQ(t->m_nModule, 6);
        EXPECT_EQ(t->m_nResourceId, 312);
        EXPECT_EQ(t->m_nFlag, t->m_nTemplate == 184 ? 1 : 0) << t->m_nTemplate;
    }
    EXPECT_EQ(numbers, CGzDataType::TemplateNumbers());
    KxClearDocTemplates();
}

TEST(GzDataType, FunctionTreeEntriesInOrderWithRightsAndIcons)
{
    // key<parent name right icon form (-1: not a form); keys and parents relative to the base.
    const QStringList expected = {
        "0<-1 设置  0 -1",          "1<0 薪酬所得税税率  566 -1",   "2<0 工资项目 0601 516 -1",
        "3<0 工资表样式 0611 527 -1", "4<0 工资部门 0602 511 -1",     "5<0 工资代发机构 0615 554 -1",
        "6<0 员工名单 0603 551 -1",   "146<0 会计连接  565 0",        "145<-1 工资表编辑 0605 505 0",
        "7<-1 工资数据维护 0605 555 -1", "10<-1 工资表  0 -1",         "173<10 工资表 0605 532 0",
        "147<10 代发工资表 0605 543 0", "148<10 部门工资汇总表 0605 542 0", "174<10 代发工资汇总表 0605 547 0",
        "184<10 样式汇总表 0605 602 1", "20<-1 年度工资表  0 -1",     "170<20 工资表 0605 542 0",
        "171<20 部门工资汇总表 0605 530 0", "30<-1 复式工资表  0 -1",  "179<30 工资表 0605 522 0",
        "180<30 代发工资表 0605 537 0", "182<30 部门工资汇总表 0605 523 0", "183<30 代发工资汇总表 0605 315 0",
        "40<-1 年度单项工资表  0 -1", "175<40 工资表 0605 564 0",     "176<40 代发工资表 0605 529 0",
        "177<40 部门工资汇总表 0605 558 0", "178<40 代发工资汇总表 0605 568 0", "172<-1 工资条 0613 526 0",
        "181<-1 未发工资情况表 0625 531 0", "10623<-1 生成会计凭证  536 -1",
    };
    CEntries gz;
    // An entry without a right code shows two spaces after its name. The other codes are 06
    // followed by the two digits from GetFunctionRights: 工资表样式 has right 11 and shows 0611.
    EXPECT_EQ(gz.Lines(), expected);
}

TEST(GzDataType, FunctionsRefuseWhileADocumentIsOpenExceptTheTaxRates)
{
    CRecordingShell shell;
    CScriptedPrompt prompt;
    QList<int> ran;
    // The runner only notes the key instead of running the function. It refers to the local list
    // ran, so the previous runner must be back in place before the test ends.
    auto previous = CGzDataType::SetEntryRunner([&](int key) {
        ran.append(key);
        return true;
    });
    CGzDataType gz;
    const int B = CGzDataType::kBase;

    shell.documentOpen = true;
    gz.RunEntry(B + 1, -1);
    // The tax rates go to the shell as a command and not to the runner, and an open document does
    // not hinder them.
    EXPECT_EQ(shell.done, QStringList{QStringLiteral("command 43039")});
    // 10623 is an absolute key, not counted from the base, but it obeys the same rule.
    for (int key : {B + 2, B + 3, B + 4, B + 5, B + 6, B + 7, 10623}) {
        prompt.ExpectMessage(QStringLiteral("请关闭当前打开的文档，再执行此功能！"));
        gz.RunEntry(key, -1);
    }
    EXPECT_TRUE(ran.isEmpty());

    shell.documentOpen = false;
    for (int key : {B + 2, B + 3, B + 4, B + 5, B + 6, B + 7, 10623})
        gz.RunEntry(key, -1);
    EXPECT_EQ(ran, (QList<int>{B + 2, B + 3, B + 4, B + 5, B + 6, B + 7, 10623}));
    prompt.Verify();
    CGzDataType::SetEntryRunner(previous);
}

TEST(GzDataType, DefaultPrintSettingsOfThePayrollForms)
{
    const CPrintSettings builtIn;
    struct Case
    {
        int form;
        int portrait;
        int rows;
        int bottom;
        int bodyHeight;
    };
    const Case cases[] = {
        {145, 0, 22, 150, -12}, {172, 0, 22, 150, -12}, {178, 0, 22, 150, -12}, {179, 1, 22, 150, -12},
        {180, 1, 22, 150, -12},
    };
    CGzDataType gz;
    for (const Case& c : cases) {
        CPrintSettings s;
        // Differs from the expected width, so 2100 below shows that the width was really set.
        s.PageWidth = 1000;
        gz.SetDefaultPrintSettings(c.form, QStringLiteral("0"), &s);
        EXPECT_EQ(s.Portrait, c.portrait) << c.form;
        EXPECT_EQ(s.PageRow, c.rows) << c.form;
        EXPECT_EQ(s.PageBottom, c.bottom) << c.form;
        EXPECT_EQ(s.Fonts[2].lfHeight, c.bodyHeight) << c.form;
        EXPECT_EQ(s.PageWidth, 2100) << c.form;
        EXPECT_EQ(s.PageLength, 2970) << c.form;
    }
    // These forms have no payroll defaults, so the settings stay as constructed, with 25 rows and
    // not 22.
    for (int form : {173, 175, 176, 181, 184}) {
        CPrintSettings s;
        gz.SetDefaultPrintSettings(form, QStringLiteral("0"), &s);
        EXPECT_TRUE(s.Equals(builtIn)) << form;
        EXPECT_EQ(s.Portrait, 1);
        EXPECT_EQ(s.PageRow, 25);
    }
}

TEST(GzDataType, CarryingAnotherGroupTouchesNoFile)
{
    CGzDataType gz;
    QString message;
    // Neither file is there: group 1 must not reach for them.
    EXPECT_TRUE(gz.CarryToNewYear(1, nullptr, nullptr, &message));
    EXPECT_TRUE(message.isEmpty());
}

TEST_P(GzDataTypeTest, MonthEndAsksWhetherTheMonthHoldsPayroll)
{
    Put("200503", "01", "01", 100);
    CGzDataType gz;
    struct Case
    {
        int request;
        const char* month;
        bool free;
    };
    // Request 13 looks at the named month alone: rows in 200503 do not block 200502 or 200504.
    // Request 2 gets true even for the month that holds rows.
    const Case cases[] = {{13, "200503", false}, {13, "200504", true}, {13, "200502", true}, {2, "200503", true}};
    for (const Case& c : cases) {
        QString answer;
        EXPECT_EQ(gz.HandleRequest(c.request, QString::fromLatin1(c.month), &answer, QString()), c.free)
            << c.request << ' ' << c.month;
    }
}

TEST_P(GzDataTypeTest, MonthThatCannotBeCountedIsNotTakenForFree)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table GzBook")));
    CGzDataType gz;
    QString answer;
    // The count fails without the table. Taking that failure for zero rows would report the month
    // as empty.
    EXPECT_FALSE(gz.HandleRequest(13, QStringLiteral("200503"), &answer, QString()));
}

TEST_P(GzDataTypeTest, CodeReferencesOfThePayrollTables)
{
    CGzDataType gz;
    // Flattens the parallel lists into one text for each reference. One index reads them all, so a
    // reference must add an element to every list, even where it has nothing to say.
    const auto refs = [&](const char* table) {
        QStringList t, c, captions, f, s;
        gz.AddCodeReferences(QString::fromLatin1(table), t, c, captions, f, s);
        EXPECT_EQ(t.size(), s.size());
        QStringList out;
        for (int i = 0; i < t.size(); ++i)
            out.append(t[i] + u'.' + c[i] + u' ' + captions[i]);
        return out;
    };
    EXPECT_EQ(refs("KXDW"), (QStringList{"GzDep.HDO 1工资部门表", "GzBook.HDO 1工资表"}));
    // Units are matched as spelled; payroll tables whatever their case.
    EXPECT_TRUE(refs("kxdw").isEmpty());
    EXPECT_TRUE(refs("gzpay").contains(QStringLiteral("GzBook.BANK 工资表")));
    EXPECT_TRUE(refs("GzXmc").contains(QStringLiteral("GzXmcs.KNO 工资表样式")));
    EXPECT_TRUE(refs("GzXmc").contains(QStringLiteral("GzBook.XMC 工资表")));
    const QStringList items = refs("GZXM");
    // Only the first two are compared, because further references can follow, as the ToZw links do
    // for employees.
    EXPECT_EQ(items.mid(0, 2), (QStringList{"GzXmcs.XM 工资表样式", "GzBook.XM 工资表"}));
    const QStringList employees = refs("GzEmpl");
    EXPECT_EQ(employees.mid(0, 2), (QStringList{"GzBook.KNO 工资表", "GzImage.KNO 员工照片"}));
    EXPECT_EQ(refs("GzDep").value(0), QStringLiteral("GzBook.DW 工资表"));
    // The payroll links keyed by employee and by department guard those codes too.
    bool linkedEmployees = false, linkedDepartments = false;
    for (const QString& r : employees)
        linkedEmployees = linkedEmployees || r.startsWith(QStringLiteral("ToZw\n"));
    for (const QString& r : refs("GzDep"))
        linkedDepartments = linkedDepartments || r.startsWith(QStringLiteral("ToZw\n"));
    EXPECT_TRUE(linkedEmployees);
    EXPECT_TRUE(linkedDepartments);
}

TEST_P(GzDataTypeTest, CreatingTablesOnAFreshFileAndAgain)
{
    // Dropping the tables gives the fresh file. The second CreateTables then finds them all in
    // place and must still succeed.
    for (const char* t : {"GzBook", "GzXm", "GzXmc", "GzXmcs", "GzPay", "GzEmpl", "GzDep"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table %1").arg(QString::fromLatin1(t))));
    CGzDataType gz;
    ASSERT_TRUE(gz.CreateTables(Db()));
    ASSERT_TRUE(gz.CreateTables(Db()));
    for (const char* t : {"GzBook", "GzXm", "GzXmc", "GzXmcs", "GzPay", "GzEmpl", "GzDep"})
        EXPECT_TRUE(Db()->TableExists(QString::fromLatin1(t))) << t;
}



TEST_P(GzDataTypeTest, NewDataFileGetsThePayrollPrintDefaults)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table KXVAR(nSoft Long,nNo Long,SVAR Char(10),SEXP Char(200),"
                                             "SNOTE Char(60),NTYPE Long)")));
    CGzDataType gz;
    // Besides the variables, this call stores the print settings of forms 145 to 148, which the
    // rest of the test reads back.
    ASSERT_TRUE(gz.AddFormulaVariables(Db(), 2005));
    CPrintSettings linkForm;
    ASSERT_TRUE(linkForm.Load(Db(), 146, QStringLiteral("0")));
    EXPECT_EQ(linkForm.Portrait, 0);
    EXPECT_EQ(linkForm.PageRow, 22);
    EXPECT_EQ(linkForm.Fonts[2].lfHeight, -12);
    // Forms outside the four keep no stored settings of payroll's making.
    for (int form : {145, 146, 147, 148, 173}) {
        bool ok = true;
        // ok tells a failed query from a count of 0, which is the right answer for 173.
        const int rows = Db()->QueryInt(QStringLiteral("Select Count(*) From KXPAGESET Where nFlag=?"), QString(),
                                        {form}, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(rows, form == 173 ? 0 : 1) << form;
    }
}
KX_INSTANTIATE_BACKENDS(GzDataTypeTest);
