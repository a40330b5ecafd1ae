// Operators: their table and the rights tables, stored passwords, the administrator, and the
// granting and revoking of function, unit and menu rights.

#include "CodeTableFixture.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxOperaters.h"
#include "KxLogTask.h"
#include "KxPasswordHash.h"
#include "KxRights.h"

#include <gtest/gtest.h>

namespace {

// A module with three function rights, one of them given in full.
class CRightsModule : public CKxDataType
{
public:
    // The type becomes the two-digit front of the module's right codes: type 1 with function 01 is
    // stored as 0101, type 6 with function 02 as 0602.
    explicit CRightsModule(int type)
    {
        m_nType = type;
        m_strName = QStringLiteral("模块%1").arg(type);
    }
    // Codes and names are parallel lists, matched by position. The two-digit codes get the
    // module's number put in front, while 9999 is stored exactly as given, so two modules that
    // both offer it share a single row in PWR.
    void GetFunctionRights(QStringList& codes, QStringList& names) override
    {
        codes << QStringLiteral("01") << QStringLiteral("02") << QStringLiteral("9999");
        names << QStringLiteral("录入") << QStringLiteral("审核") << QStringLiteral("特别");
    }
};

} // namespace

// Runs each test on fresh system tables inside an open work session. The helpers read the rights
// back with plain SQL instead of the functions under test, so a wrong write cannot be hidden by an
// equally wrong read.
class OperatersTest : public CodeTableTest
{
protected:
    // The base SetUp calls this last, and not at all when the test is skipped. The tables have to
    // exist before the work session begins on the database.
    void SetUpTables() override
    {
        CreateSystemTables();
        ASSERT_TRUE(BeginWorkSession(Db()));
    }
    // The session is closed before the base class verifies the prompt, restores the previous state
    // and takes the database down. A skipped test never reached SetUpTables, so it has no session
    // to end.
    void TearDown() override
    {
        if (!::testing::Test::IsSkipped()) {
            EXPECT_TRUE(EndWorkSession());
        }
        CodeTableTest::TearDown();
    }

    // The notes of the rights changes in the operation log (operation 10 of module 0).
    QStringList LoggedNotes()
    {
        // Rows come back in no promised order, so the notes are sorted; a test has to sort its
        // expected list the same way before comparing.
        QStringList notes;
        Db()->QueryStringColumns(QStringLiteral("Select sNote From KxLog Where nTaskID=10"), &notes, 1);
        notes.sort();
        return notes;
    }

    // One entry per stored row, trimmed and in code order. A right granted twice would therefore
    // show up as a repeated entry and fail the comparison.
    QStringList Rights(const char* op)
    {
        QStringList rows;
        Db()->QueryStringColumns(QStringLiteral("Select rtrim(PWR) From PWR Where OPNO='%1' Order By PWR")
                                     .arg(QString::fromUtf8(op)),
                                 &rows, 1);
        return rows;
    }
    // The unit is in CsNa and the operator in CsVal, the same layout GrantUnit writes. No rows at
    // all means the operator is unrestricted, while a single row with an empty unit means no unit
    // is allowed, so an empty list and a list holding one empty string are opposite results.
    QStringList UnitRows(const char* op)
    {
        QStringList rows;
        Db()->QueryStringColumns(QStringLiteral("Select rtrim(CsNa) From SysCsTab Where Cs=4000 And CsN=1 And "
                                                "CsVal='%1' Order By CsNa")
                                     .arg(QString::fromUtf8(op)),
                                 &rows, 1);
        return rows;
    }

};

TEST_P(OperatersTest, CreatesTheRightsTables)
{
    for (const char* table : {"OPR", "PWR", "NOMENU"})
        EXPECT_TRUE(Db()->TableExists(QString::fromUtf8(table))) << table;
    EXPECT_TRUE(Db()->Execute(QStringLiteral("Insert Into NOMENU(OPNO,nTyp,nFlag,nForm) Values('101',7,0,0)")));
    // The password column must hold a complete hash; a cut one could never be verified again.
    int width = 0;
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("OPR"), QStringLiteral("PSD"), &width));
    EXPECT_GE(width, KxPasswordHashWidth());
}

TEST_P(OperatersTest, PasswordsAreStoredAsHashes)
{
    CKxOperaters op;
    op.CodeValue() = QStringLiteral("102");
    op.NameValue() = QStringLiteral("张三");
    op.PasswordValue() = QStringLiteral("abc123");
    ASSERT_TRUE(op.InsertRecord(Db(), 0));

    // Max turns the column into a single value, which works because 102 is the only operator in
    // the table here.
    const QString stored = Db()->QueryStringAndCount(QStringLiteral("Max(rtrim(PSD)) From OPR"));
    EXPECT_TRUE(KxIsPasswordHash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("abc123"), Qt::CaseInsensitive));
    EXPECT_FALSE(stored.contains(QStringLiteral("ABC123")));

    CKxOperaters read;
    ASSERT_EQ(read.LoadByKeyDefault(Db(), QStringLiteral("102"), nullptr, 0, nullptr, 0), 1);
    EXPECT_TRUE(read.VerifyPassword(QStringLiteral("ABC123"))); // letters without regard to case
    EXPECT_TRUE(read.VerifyPassword(QStringLiteral("abc123")));
    EXPECT_FALSE(read.VerifyPassword(QStringLiteral("abc12")));
    EXPECT_FALSE(read.VerifyPassword(QString()));

    // Saving the record again keeps the stored form; the same password hashes differently.
    read.NameValue() = QStringLiteral("张三丰");
    // The record was loaded, so its password field already holds the hash. Saving must recognise
    // that and not hash it a second time, or the password would stop verifying.
    ASSERT_TRUE(read.UpdateRecord(Db(), 0, read));
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("Max(rtrim(PSD)) From OPR")), stored);
    ASSERT_TRUE(CKxOperaters::ChangePassword(QStringLiteral("102"), QStringLiteral("abc123"), Db()));
    const QString again = Db()->QueryStringAndCount(QStringLiteral("Max(rtrim(PSD)) From OPR"));
    EXPECT_NE(again, stored);
    // The object still carries the hash from before ChangePassword, which wrote straight to the
    // table, so it is loaded again before verifying.
    read.LoadByKeyDefault(Db(), QStringLiteral("102"), nullptr, 0, nullptr, 0);
    EXPECT_TRUE(read.VerifyPassword(QStringLiteral("Abc123")));

    // An empty password is a password like any other.
    ASSERT_TRUE(CKxOperaters::ChangePassword(QStringLiteral("102"), QString(), Db()));
    read.LoadByKeyDefault(Db(), QStringLiteral("102"), nullptr, 0, nullptr, 0);
    EXPECT_TRUE(read.VerifyPassword(QString()));
    EXPECT_FALSE(read.VerifyPassword(QStringLiteral("abc123")));
}

TEST_P(OperatersTest, AFailedPasswordWriteShowsNoHash)
{
    // A check that no stored form passes makes the write fail on every engine.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table OPRNARROW(OPNO Char(3),PSD Char(128) Check (PSD=''))")));
    // The table with the check takes the place of OPR under its name, so ChangePassword runs
    // unchanged and fails only when the database rejects the new value. The row for 101 passes the
    // check because its password is empty.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table OPR")));
    ASSERT_TRUE(Db()->RenameObject(QStringLiteral("OPRNARROW"), QStringLiteral("OPR")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into OPR(OPNO,PSD) Values('101','')")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
    EXPECT_FALSE(CKxOperaters::ChangePassword(QStringLiteral("101"), QStringLiteral("SECRET1"), Db()));
    ASSERT_FALSE(Prompt().Shown().isEmpty());
    const QString shown = Prompt().Shown().join(u'\n');
    // The error message quotes the failed statement. With the hash passed as a bound value, the
    // text shows the placeholder PSD=? and nothing of the hash itself.
    EXPECT_FALSE(shown.contains(QStringLiteral("$argon2"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("PSD=?"))) << shown.toStdString();
}

TEST_P(OperatersTest, IllegalPasswordsAreRefusedWithoutShowingThem)
{
    // The expected message has to be queued before the call that raises it. It names the operator
    // code but not the password.
    Prompt().ExpectMessage(QStringLiteral("操作员(102)的密码中有非法字符！"), IDOK, MB_ICONHAND);
    EXPECT_FALSE(CKxOperaters::ChangePassword(QStringLiteral("102"), QStringLiteral("pa ss!"), Db()));
    for (const QString& shown : Prompt().Shown())
        EXPECT_FALSE(shown.contains(QStringLiteral("pa ss!")));

    Prompt().ExpectMessage(QStringLiteral("操作员(103)的密码中有非法字符！"), IDOK, MB_ICONHAND);
    CKxOperaters op;
    op.CodeValue() = QStringLiteral("103");
    op.PasswordValue() = QStringLiteral("密码");
    EXPECT_FALSE(op.InsertRecord(Db(), 0));
    // The refusal comes before anything is written: the insert leaves no row behind, not even one
    // without a password.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("OPR")), 0);
    EXPECT_FALSE(op.ConvertPassword(false)); // the stored form has no way back
}

TEST_P(OperatersTest, OlderPlainPasswordsAreHashedOnUpgrade)
{
    // An operators table of an older data file: a narrow password column in plain forms.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table OPR")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table OPR(OPNO Char(3),NA Char(8),PSD Char(10))")));
    // Three older forms beside the unmarked text of 101: character 8 followed by the readable
    // password, character 7 alone for an empty password, and character 7 followed by text for an
    // encoded one. The control characters go in as bound values, not inside the SQL text.
    const QString marked = QString(QChar(8)) + QStringLiteral("pw1");
    const QString empty = QString(QChar(7));
    const QString encoded = QString(QChar(7)) + QStringLiteral("X9Q");
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into OPR(OPNO,NA,PSD) Values('101','a','plain')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into OPR(OPNO,NA,PSD) Values('102','b',?)"), QString(),
                              QVariantList{marked}));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into OPR(OPNO,NA,PSD) Values('103','c',?)"), QString(),
                              QVariantList{empty}));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into OPR(OPNO,NA,PSD) Values('104','d',?)"), QString(),
                              QVariantList{encoded}));

    // Before the upgrade the plain forms still verify.
    CKxOperaters op;
    op.LoadByKeyDefault(Db(), QStringLiteral("102"), nullptr, 0, nullptr, 0);
    EXPECT_TRUE(op.VerifyPassword(QStringLiteral("PW1")));

    // On a table that already exists, CreateTable brings it up to date: the narrow PSD column has
    // to become wide enough for a hash, and the readable passwords are converted in place.
    ASSERT_TRUE(CKxOperaters().CreateTable(Db(), 0));
    struct Case
    {
        const char* code;
        QString typed;
        bool hashed;
    } cases[] = {
        {"101", QStringLiteral("PLAIN"), true},
        {"102", QStringLiteral("pw1"), true},
        {"103", QString(), true},
        {"104", QStringLiteral("X9Q"), false}, // an encoded form cannot be read back: left as it was
    };
    // One flag serves both checks. For 101 to 103 the stored value is now a hash and the typed
    // password fits it; for 104 it is still no hash, and typing the encoded text does not log in
    // either.
    for (const Case& c : cases) {
        ASSERT_EQ(op.LoadByKeyDefault(Db(), QString::fromUtf8(c.code), nullptr, 0, nullptr, 0), 1);
        EXPECT_EQ(KxIsPasswordHash(op.PasswordValue()), c.hashed) << c.code;
        EXPECT_EQ(op.VerifyPassword(c.typed), c.hashed) << c.code;
    }
}

TEST_P(OperatersTest, TheAdministratorCannotBeDeleted)
{
    CKxOperaters op;
    QString message;
    // No operator has been stored, so the answer depends on the code alone.
    op.CodeValue() = QStringLiteral("101");
    EXPECT_FALSE(op.CanDelete(Db(), 0, &message));
    EXPECT_EQ(message, QStringLiteral("代码为101的操作员是系统管理员，不能删除！"));
    op.CodeValue() = QStringLiteral("102");
    EXPECT_TRUE(op.CanDelete(Db(), 0, &message));
    // The table name is given in lower case on purpose: it must match whatever its case.
    EXPECT_EQ(op.GetReferenceAction(0, QStringLiteral("pwr")), 3);
    EXPECT_EQ(op.GetReferenceAction(0, QStringLiteral("TABOPR")), 2);
}

TEST_P(OperatersTest, OperatorListLookups)
{
    AddOperators({{"101", "管理员"}, {"102", "张三"}});
    EXPECT_EQ(GetOperatorName(QStringLiteral("102")), QStringLiteral("张三"));
    // An unknown code is returned as its own name, so callers always have something to display.
    EXPECT_EQ(GetOperatorName(QStringLiteral("109")), QStringLiteral("109"));
    CKxTabArray found;
    // A branch match takes every code that begins with 10, here 101 and 102. A key match needs the
    // whole code, and no operator is called 10.
    EXPECT_EQ(LookupOperator(QStringLiteral("10"), nullptr, CKxTab::MATCH_BRANCH, &found), 2);
    EXPECT_EQ(LookupOperator(QStringLiteral("10"), nullptr, CKxTab::MATCH_KEY, nullptr), 0);
}

TEST_P(OperatersTest, FunctionRightsAreGrantedOnceAndRevoked)
{
    CRightsModule ledger(1), payroll(6);
    KxContext().AddModule(&ledger);
    KxContext().AddModule(&payroll);

    ASSERT_TRUE(SetFunctionRights(true, QStringLiteral("102"), QStringLiteral("0101"), QStringLiteral("录入"), Db()));
    // A two-digit code stands for the whole module. 0101 is already held, so only 0102 and the
    // shared 9999 are added.
    ASSERT_TRUE(SetFunctionRights(true, QStringLiteral("102"), QStringLiteral("01"), QStringLiteral("账务"), Db()));
    EXPECT_EQ(Rights("102"), (QStringList{"0101", "0102", "9999"}));
    // An empty code stands for all modules. This adds 0601 and 0602; 9999 is offered by module 6
    // too but stays a single row.
    ASSERT_TRUE(SetFunctionRights(true, QStringLiteral("102"), QString(), QString(), Db()));
    EXPECT_EQ(Rights("102"), (QStringList{"0101", "0102", "0601", "0602", "9999"}));
    // Revoking a module removes the codes that start with its number, so 9999 survives until
    // everything is revoked by the empty code.
    ASSERT_TRUE(SetFunctionRights(false, QStringLiteral("102"), QStringLiteral("06"), QStringLiteral("工资"), Db()));
    EXPECT_EQ(Rights("102"), (QStringList{"0101", "0102", "9999"}));
    ASSERT_TRUE(SetFunctionRights(false, QStringLiteral("102"), QStringLiteral("0102"), QStringLiteral("审核"), Db()));
    EXPECT_EQ(Rights("102"), (QStringList{"0101", "9999"}));
    ASSERT_TRUE(SetFunctionRights(false, QStringLiteral("102"), QString(), QString(), Db()));
    EXPECT_TRUE(Rights("102").isEmpty());
    // A code of three digits is neither a module nor a function. It is refused and leaves no note,
    // so the log holds just the six successful changes.
    EXPECT_FALSE(SetFunctionRights(true, QStringLiteral("102"), QStringLiteral("123"), QString(), Db()));
    QStringList expected{"授予操作员“102”录入权限", "授予操作员“102”账务权限", "授予操作员“102”全部权限",
                         "收回操作员“102”工资权限", "收回操作员“102”审核权限", "收回操作员“102”全部权限"};
    expected.sort();
    EXPECT_EQ(LoggedNotes(), expected);
    KxContext().RemoveModule(&ledger);
    KxContext().RemoveModule(&payroll);
}

TEST(OperatorRights, RightsAreHeldAsWholeCodes)
{
    CKxTabState state;
    CKxTabState* previous = SetKxTabState(&state);
    // Rights are held as one text of codes parted by blanks, and the doubled blank must do no
    // harm.
    state.SetRightsText(QStringLiteral("0101 0709  1203"));
    struct Case
    {
        int module;
        const char* code;
        bool held;
    } cases[] = {{1, "01", true}, {7, "09", true}, {12, "03", true}, {7, "", true},
                 {1, "0", false}, {10, "10", false}, {0, "10", false}, {70, "9", false}};
    // The refused cases look for matches that a plain text search might find: module 1 with 0
    // gives 010, the start of 0101, and module 70 with 9 gives 709, the tail of 0709.
    for (const Case& c : cases)
        EXPECT_EQ(HasModuleRight(c.module, QString::fromUtf8(c.code)), c.held) << c.module << " " << c.code;
    EXPECT_TRUE(HasRight(QString()));
    EXPECT_FALSE(HasRight(QStringLiteral("010")));

    // The units table may be changed by the holders of right 09 of system management.
    EXPECT_EQ(CKxDw().GetOption(nullptr, 1), 0);
    state.SetRightsText(QStringLiteral("0101 0009"));
    EXPECT_EQ(CKxDw().GetOption(nullptr, 1), 1);
    // The state is a local object, so the previous one is put back before it goes out of scope.
    SetKxTabState(previous);
}

TEST_P(OperatersTest, UnitRights)
{
    AddUnits({{"01", "总部"}, {"0101", "一厂"}, {"0102", "二厂"}, {"02", "分部"}});
    // Revoking one unit from an unrestricted operator keeps every other leaf unit.
    ASSERT_TRUE(SetUnitRights(2, 0, QStringLiteral("102"), QStringLiteral("0101"), Db()));
    EXPECT_EQ(UnitRows("102"), (QStringList{"0102", "02"}));
    // Granting 01 is spread over its leaves 0101 and 0102. The second is already there and is not
    // stored twice.
    ASSERT_TRUE(SetUnitRights(2, 1, QStringLiteral("102"), QStringLiteral("01"), Db()));
    EXPECT_EQ(UnitRows("102"), (QStringList{"0101", "0102", "02"}));
    // Revoking the last unit leaves the operator with none, not with all of them.
    ASSERT_TRUE(SetUnitRights(2, 0, QStringLiteral("102"), QStringLiteral("01"), Db()));
    ASSERT_TRUE(SetUnitRights(2, 0, QStringLiteral("102"), QStringLiteral("02"), Db()));
    EXPECT_EQ(UnitRows("102"), (QStringList{""}));
    ReloadUnits();
    CKxDw units;
    EXPECT_EQ(units.GetOperatorUnitRights(1, QString(), QStringLiteral("102"), nullptr, nullptr), 0);
    // Any mode but 2 gives every unit back, whatever the grant flag says.
    ASSERT_TRUE(SetUnitRights(0, 0, QStringLiteral("102"), QString(), Db()));
    EXPECT_TRUE(UnitRows("102").isEmpty());
    EXPECT_FALSE(SetUnitRights(2, 5, QStringLiteral("102"), QStringLiteral("01"), Db()));
    const QStringList notes = LoggedNotes();
    // Five successful calls give five notes; the call with grant flag 5 was refused and wrote
    // none.
    EXPECT_EQ(notes.size(), 5);
    EXPECT_TRUE(notes.contains(QStringLiteral("授予操作员“102”全部单位权限")));
    EXPECT_TRUE(notes.contains(QStringLiteral("收回操作员“102”单位“0101”的权限")));
    EXPECT_TRUE(notes.contains(QStringLiteral("授予操作员“102”单位“01”的权限")));
}

TEST_P(OperatersTest, MenuRights)
{
    // NOMENU lists the menus an operator may not use, so refusing a right inserts a row and
    // granting it deletes that row. The repeated refusal adds nothing: three calls leave two rows.
    ASSERT_TRUE(SetMenuRight(Db(), false, QStringLiteral("102"), 7, 3, 0));
    ASSERT_TRUE(SetMenuRight(Db(), false, QStringLiteral("102"), 7, 3, 0));
    ASSERT_TRUE(SetMenuRight(Db(), false, QStringLiteral("102"), 1, 0, 0));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("NOMENU")), 2);
    ASSERT_TRUE(SetMenuRight(Db(), true, QStringLiteral("102"), 7, 3, 0));
    // The row left over is the one of type 1, so the grant removed only the menu it named.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("NOMENU"), QString(), QStringLiteral("Where nTyp=1")), 1);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("NOMENU")), 1);
}

KX_INSTANTIATE_BACKENDS(OperatersTest);
