// What the formula engine keeps in and reads from a data file, on every back end: the
// variables of KXVAR, the data files a formula may switch to, and code conditions in SQL.

#include "CaculateChild.h"
#include "DbFixture.h"
#include "FormulaVarList.h"
#include "KxCodeList.h"
#include "KxDatabase.h"
#include "KxOtherBook.h"
#include "KxSqlText.h"
#include "KxTestEnv.h"
#include "ScriptedPrompt.h"

#include <QDir>

namespace {

// Every TEST_P here runs once per back end listed at the end of the file, so the SQL in the tests
// has to suit all of them. Db() is the open connection of the current run, and IsServer() splits
// off steps that only make sense for data files on disk.
class CalcDataTest : public KxDbTest
{
protected:
    // Kept apart from the tests because one of them needs a KXVAR of a different shape. The width
    // of SEXP matters: the too-long case relies on 200. A failed ASSERT returns from this helper
    // only, not from the calling test.
    void CreateVarTable()
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "CREATE TABLE KXVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE Long)")));
    }
};

TEST_P(CalcDataTest, VariablesRoundTripThroughKxvar)
{
    CreateVarTable();
    CFormulaVarList list(3, 7);
    list.RemoveAll();
    // RemoveAll can leave variables behind, so the count is taken as a baseline and not assumed to
    // be zero.
    const int builtIns = list.GetCount();
    // The expression carries a single quote, doubled double quotes and Chinese text, so a save
    // that mangled any of them would show up in the comparison or the evaluation below. It also
    // refers to #b, which is only set afterwards.
    list.SetVariable(QStringLiteral("#a"), QStringLiteral("iif(#b=\"x'y\",\"他说\"\"好\"\"\",\"z\")"), KX_TYPE_TEXT,
                     QStringLiteral("引号 ' 和 \""));
    list.SetVariable(QStringLiteral("#b"), QStringLiteral("1+2"), KX_TYPE_NUMBER, QString());
    list.SetVariable(QStringLiteral("#z"), QStringLiteral("\"other.vuz\""), KX_TYPE_TEXT, QStringLiteral("改过"));
    ASSERT_TRUE(list.Save(*Db()));
    // Only what the user made or changed is stored.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KXVAR Where nSoft=3 And nNo=7")), 3);

    // Another key's rows are left alone by a save.
    CFormulaVarList other(3, 8);
    // Same nSoft, different nNo. The first list is saved again after this one, so a save that
    // cleared rows by nSoft alone would lose #k, and loadedOther would notice.
    other.SetVariable(QStringLiteral("#k"), QStringLiteral("5"), KX_TYPE_NUMBER, QString());
    ASSERT_TRUE(other.Save(*Db()));
    ASSERT_TRUE(list.Save(*Db()));

    CFormulaVarList loaded(3, 7);
    ASSERT_TRUE(loaded.Load(*Db()));
    // Three variables were set and three rows stored, but the list grows by two only: one of the
    // names replaces a variable that RemoveAll had left in place.
    EXPECT_EQ(loaded.GetCount(), builtIns + 2);
    // This walks the whole source list, including the variables that were never stored, so a
    // loaded list must still hold those beside the rows it read.
    for (const CFormulaVar& var : list.Variables()) {
        CFormulaVar found;
        ASSERT_TRUE(loaded.Find(var.m_strName, &found)) << var.m_strName.toStdString();
        EXPECT_TRUE(found.IsEqual(var)) << var.m_strName.toStdString() << ": " << found.m_strExp.toStdString();
    }
    CFormulaVarList loadedOther(3, 8);
    ASSERT_TRUE(loadedOther.Load(*Db()));
    EXPECT_TRUE(loadedOther.Find(QStringLiteral("#k")));

    // The stored expression still evaluates.
    CCaculateChild calc;
    calc.m_varList = loaded;
    QString result;
    int type = 0;
    // #b evaluates to 3, which is not the text x'y, so iif takes its last argument and gives z.
    ASSERT_TRUE(calc.Calculate(QStringLiteral("#a"), result, type));
    EXPECT_EQ(result, QStringLiteral("z"));

    // A text longer than its column is refused and the table keeps what it had.
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("太长"));
    CFormulaVarList tooLong(3, 7);
    // 201 characters are one more than SEXP holds. The key is again 3 and 7, so a save that
    // deleted the old rows before it failed would leave fewer than the 3 counted below.
    tooLong.SetVariable(QStringLiteral("#long"), QString(201, u'1'), KX_TYPE_NUMBER, QString());
    EXPECT_FALSE(tooLong.Save(*Db()));
    prompt.Verify();
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KXVAR Where nSoft=3 And nNo=7")), 3);
}

TEST_P(CalcDataTest, AVariableTableThatCannotBeReadIsNotAnEmptyOne)
{
    // A table of an older layout: reading it fails, and that is not "no variables stored".
    ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE KXVAR(nSoft Long,nNo Long,SVAR CHAR(10))")));
    CFormulaVarList list(3, 7);
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错"));
    EXPECT_FALSE(list.Load(*Db()));
    prompt.Verify();
    // Without the table there is nothing to read either.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table KXVAR")));
    // Load reports failure in both cases, but a message is scripted only for the table that exists
    // and cannot be read.
    EXPECT_FALSE(list.Load(*Db()));
}

TEST_P(CalcDataTest, FormulasSwitchOnlyToDataFilesOfTheSuite)
{
    CCaculateChild calc;
    EXPECT_EQ(calc.GetDatabase(), Db());
    // An empty name and the name of the current database are both accepted, and both leave the
    // calculator on the fixture's connection.
    EXPECT_TRUE(calc.SelectDataFile(QString()));
    EXPECT_TRUE(calc.UseDataFile(Db()->GetDatabaseName()));
    EXPECT_EQ(calc.GetDatabase(), Db());
    QString result;
    int type = 0;
    // zw() returns the name of the data file that formulas read, so the rest of the test uses it
    // to see where a calculator really points.
    ASSERT_TRUE(calc.Calculate(QStringLiteral("zw()"), result, type));
    EXPECT_EQ(result, Db()->GetDatabaseName());

    // Another data file of the suite.
    QString other;
    if (IsServer()) {
        other = MakeExtraDatabase().database;
    } else {
        // The folder has to exist before the file is created in it. The maker object goes out of
        // scope before the calculator tries to open the file.
        QDir().mkpath(KxTest::TempPath(QStringLiteral("book2")));
        other = KxTest::TempPath(QStringLiteral("book2/2004.vuz"));
        CKxDatabase maker(0);
        ASSERT_TRUE(maker.CreateDatabase(other));
    }
    // Only through the application's gate, which opens the book read-only.
    EXPECT_FALSE(calc.UseDataFile(other));
    // The gate is global and its lambda captures this fixture for Kind() and Params(), so it must
    // not outlive the test. The previous gate is kept for that reason.
    const KxOtherBookGate previous = SetKxOtherBookGate(
        [this](const QString& name, int, const QString&, QString*) -> std::unique_ptr<CKxDatabase> {
            auto db = std::make_unique<CKxDatabase>(Kind());
            // A null return is how the gate refuses a name; otherwise the caller becomes the owner
            // of the opened database.
            if (!db->OpenReadOnly(name, ConnectInfo(Params())))
                return nullptr;
            return db;
        });
    // A destructor puts the gate back even when one of the ASSERTs below leaves the test early.
    struct Restore
    {
        KxOtherBookGate gate;
        ~Restore() { SetKxOtherBookGate(gate); }
    } restore{previous};
    ASSERT_TRUE(calc.UseDataFile(other));
    ASSERT_NE(calc.GetDatabase(), nullptr);
    EXPECT_NE(calc.GetDatabase(), Db());
    EXPECT_TRUE(calc.GetDatabase()->IsOpen());
    if (!IsServer()) {
        // Another year's data file is only read.
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错"));
        EXPECT_FALSE(calc.GetDatabase()->Execute(QStringLiteral("Create Table T (N Long)")));
    }
    ASSERT_TRUE(calc.Calculate(QStringLiteral("zw()"), result, type));
    EXPECT_EQ(result, calc.GetDatabase()->GetDatabaseName());
    // Nested copies read the same data file.
    ASSERT_TRUE(calc.CalculateInCopy(QStringLiteral("zw()"), result, type));
    EXPECT_EQ(result, calc.GetDatabase()->GetDatabaseName());
    // And back to the application's.
    ASSERT_TRUE(calc.UseDataFile(QString()));
    EXPECT_EQ(calc.GetDatabase(), Db());

    // Anything else is refused: a file that is no year file, a missing one, connection texts.
    QStringList refused{QStringLiteral("missing_db_x"), QStringLiteral("x;host=elsewhere"),
                        QStringLiteral("dbname=postgres user=postgres")};
    if (!IsServer()) {
        // A real database with another extension, closed again before it is tried, so the refusal
        // cannot be put down to unreadable contents. The 2005.vuz added below has the right
        // extension but does not exist.
        const QString plain = KxTest::TempPath(QStringLiteral("plain.db"));
        CKxDatabase maker(0);
        ASSERT_TRUE(maker.CreateDatabase(plain));
        maker.Close();
        refused << plain << KxTest::TempPath(QStringLiteral("book2/2005.vuz")) << QStringLiteral("/etc/passwd");
    }
    // The gate is still installed, so these names are not refused for want of one. Each refusal
    // must also leave the calculator on the database it had, here the fixture's.
    for (const QString& name : refused) {
        EXPECT_FALSE(calc.UseDataFile(name)) << name.toStdString();
        EXPECT_EQ(calc.GetError(), KXCALC_OPEN_DATABASE) << name.toStdString();
        EXPECT_EQ(calc.GetDatabase(), Db()) << name.toStdString();
    }
    QString text;
    calc.GetErrorText(text);
    EXPECT_TRUE(text.endsWith(QStringLiteral("打开数据库失败！"))) << text.toStdString();
}

TEST_P(CalcDataTest, AuxConditionsSelectByCodePrefixAndStayValues)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table AUXT (K0 CHAR(20), K1 CHAR(20))")));
    // Two K0 codes share the prefix 01, one contains quotes, and three contain % or _. They go in
    // as bound values, so the stored text is exactly what stands here.
    const char* rows[][2] = {{"0101", "01"}, {"0102", "02"}, {"02", "01"}, {"x' Or '1'='1", "9"},
                             {"0_9", "01"},   {"5%1", "01"},   {"5%2", "01"}};
    for (const auto& row : rows) {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into AUXT (K0,K1) Values (?,?)"), QString(),
                                  QVariantList{QString::fromUtf8(row[0]), QString::fromUtf8(row[1])}));
    }
    CCaculateChild calc;
    const QStringList columns{QStringLiteral("K0"), QStringLiteral("K1")};
    struct Case
    {
        const char* codes;
        int count;
    };
    // A backslash moves on to the next column and a semicolon gives alternatives. "01\02" needs K0
    // starting with 01 and K1 with 02, which only 0102 meets; "\01" leaves K0 open and finds the
    // five rows whose K1 is 01. Left as a wildcard, "0_" would match four rows instead of one.
    const Case cases[] = {
        {"01", 2}, {"01\\02", 1}, {"0101;02", 2}, {"\\01", 5}, {"x' Or '1'='1", 1}, {"0' Or K0 Like '", 0},
        // Wildcard characters of the engines are part of the code.
        {"0_", 1}, {"5%", 2}, {"5%1", 1}, {"%", 0}, {"_", 0},
    };
    for (const Case& c : cases) {
        QString condition = QString::fromUtf8(c.codes);
        // The argument works both ways: it brings the typed codes in and takes the SQL condition
        // out, so each case starts from a fresh string.
        ASSERT_TRUE(calc.BuildAuxCondition(condition, columns)) << c.codes;
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From AUXT Where ") + condition), c.count)
            << c.codes << " -> " << condition.toStdString();
    }
}

TEST_P(CalcDataTest, CodeListConditionsSelectExactlyTheTypedCodes)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table CODET (XM CHAR(20))")));
    const char* codes[] = {"01", "02", "03", "%1", "%5", "O'Brien", "Mid(1"};
    for (const char* code : codes) {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CODET (XM) Values (?)"), QString(),
                                  QVariantList{QString::fromUtf8(code)}));
    }
    // Literals are built for the connection under test, since the condition is run there as plain
    // SQL text.
    const KxSqlQuoter literal = [this](const QString& value) { return KxSqlLiteral(value, Db()); };
    struct Case
    {
        const char* text;
        int count;
    };
    // Here codes match whole, not by prefix. A semicolon lists codes and a colon spans a range:
    // "01:03" takes in 02 as well and gives 3. "Mid(1" looks like the start of a function call but
    // is an ordinary code.
    const Case cases[] = {
        {"01", 1}, {"01;03", 2}, {"01:03", 3}, {"%1", 1}, {"%1;%5", 2}, {"O'Brien", 1}, {"Mid(1", 1}, {"x' Or '1'='1", 0},
    };
    for (const Case& c : cases) {
        QString condition;
        ASSERT_TRUE(BuildCodeListCondition(QString::fromUtf8(c.text), QStringLiteral("XM"), false, 0, literal, condition))
            << c.text;
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CODET Where ") + condition), c.count)
            << c.text << " -> " << condition.toStdString();
    }
}

// The TEST_P bodies above are only patterns; this line turns them into tests, one set for each
// back end.
KX_INSTANTIATE_BACKENDS(CalcDataTest);

} // namespace
