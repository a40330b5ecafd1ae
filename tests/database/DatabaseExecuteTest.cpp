// Statements, failures, transactions and the scalar queries, on every back end.

#include "DbFixture.h"
#include "KxDatabase.h"
#include "KxDatabaseState.h"
#include "KxTestEnv.h"
#include "KxTransaction.h"
#include "ScriptedPrompt.h"

#include <QSqlQuery>

#include <sqlite3.h>

// Pins down how statements, bound values, transactions, scalar queries, row reads and batches
// behave, with the same expectations for every back end. Most tests create the table T through
// MakeTable, change it through Db() and read it back, often with Rows. Failures are provoked with
// a table named Missing, a unique index or a Not Null column; where a message box is expected, a
// CScriptedPrompt has to be in place before the failing call. Two tests also collect Qt's log
// lines in g_logged. A last test outside the fixture looks at the SQLite lock state directly.
class DatabaseExecuteTest : public KxDbTest
{
protected:
    // A failed ASSERT leaves only this helper, not the test that called it, so a table that could
    // not be made shows up again in the checks that follow.
    void MakeTable()
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table T(KNO Char(10),NA Char(40),N Long,MY Double)")));
    }
    // QueryInt answers 0 for a failing query as well, so a 0 from here does not prove that the
    // table exists.
    int Rows() { return Db()->QueryInt(QStringLiteral("Select Count(*) From T")); }
};

TEST_P(DatabaseExecuteTest, AFailedStatementIsShownOnlyWhenAsked)
{
    MakeTable();
    {
        CScriptedPrompt prompt;
        // Only the beginning of the statement is given. IDOK is the answer the script returns for
        // the message.
        prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错！\nInsert Into Missing"), IDOK, MB_ICONHAND);
        EXPECT_FALSE(Db()->Execute(QStringLiteral("Insert Into Missing(KNO) Values('1')")));
        prompt.Verify();
    }
    {
        CScriptedPrompt prompt; // no message expected
        // The last argument switches the message off. The failure still comes back as the result
        // and in LastError(), and the connection stays usable for the insert below.
        EXPECT_FALSE(Db()->ExecuteWithOptions(QStringLiteral("Insert Into Missing(KNO) Values('1')"), QString(), 128, false));
        EXPECT_FALSE(Db()->LastError().isEmpty());
        EXPECT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,N) Values('1',1)")));
    }
}

// One value in braces is a value to bind, never the options of the statement without values.
TEST_P(DatabaseExecuteTest, OneBracedValueIsBound)
{
    MakeTable();
    const int n = 7;
    // In C++ a braced single int could also initialise a plain int parameter. Taken that way, the
    // question mark would have no value and the statement would not store 7.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,N) Values('a',?)"), QString(), {n}));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update T Set KNO='b' Where N=?"), QString(), {n}));
    EXPECT_EQ(Db()->GetRecordsAffected(), 1);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select N From T Where KNO='b'")), 7);
}

TEST_P(DatabaseExecuteTest, CountsTheRowsAStatementChanged)
{
    MakeTable();
    // One arg() call replaces both places of %1, so the rows are ('1',1) to ('5',5).
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,N) Values('%1',%1)").arg(i)));
    // N is 3, 4 and 5 in the rows that match, hence 3 rows changed.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update T Set N=N+10 Where N>2")));
    EXPECT_EQ(Db()->GetRecordsAffected(), 3);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From T Where KNO='none'")));
    // A statement that matches nothing sets the count to 0 rather than leaving the 3 from before.
    EXPECT_EQ(Db()->GetRecordsAffected(), 0);
}

TEST_P(DatabaseExecuteTest, StoresQuotesBarsAndChineseUnchanged)
{
    MakeTable();
    // Holds the characters that have a meaning somewhere on the way to the engine: quote, bar,
    // double quote, both Like wildcards and a backslash at the end.
    const QString text = QStringLiteral("O'Neil|账务 \"x\" 100%_\\");
    // The same text is stored once inside the statement, with its quotes doubled by QuoteText, and
    // once as a bound value. Both rows must read back identical.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,NA) Values('1','%1')").arg(Db()->QuoteText(text))));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,NA) Values(?,?)"), QString(), {QStringLiteral("2"), text}));
    QStringList na[1];
    ASSERT_EQ(Db()->QueryStringColumns(QStringLiteral("Select NA From T Order By KNO"), na, 1), 2);
    EXPECT_EQ(na[0], QStringList({text, text}));
    // A bound value is found again by a bound condition, and matches literally in Like.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From T Where NA=?"), QString(), {text}), 2);
    // The pattern ends in a single backslash that has to match the one ending the text, so no
    // engine may take it for an escape character. rtrim removes Char padding, which would
    // otherwise follow the backslash.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From T Where rtrim(NA) Like 'O''Neil|账务%\\'")), 2);
}

// An empty QString is an empty text on every engine, also when its data is null: the row is
// found again by "=''" and by the same value bound, in the transaction that wrote it and after.
// Only a null variant is NULL.
TEST_P(DatabaseExecuteTest, ANullQStringIsBoundAsTheEmptyText)
{
    MakeTable();
    const QString na = QStringLiteral("记账凭证");
    {
        CKxTransaction tx(Db());
        ASSERT_TRUE(tx.IsActive());
        for (int n = 1; n <= 2; ++n) // the second run reuses the prepared statement
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,NA,N) Values(?,?,?)"), QString(), {QString(), na, n}));
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From T Where KNO='' And NA=?"), QString(), {na}), 2);
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From T Where KNO=? And NA=?"), QString(), {QString(), na}), 2);
        // The null QString serves as the new value and as the condition in one statement. Both
        // count as the empty text, so the row with N=2 is found and its NA becomes empty, not
        // NULL.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update T Set NA=? Where KNO=? And N=2"), QString(), {QString(), QString()}));
        EXPECT_EQ(Db()->GetRecordsAffected(), 1);
        ASSERT_TRUE(tx.Commit());
    }
    // Checked again after the commit: no NULL was stored, and exactly one row has the emptied NA.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From T Where KNO Is Null Or NA Is Null")), 0);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From T Where NA=''")), 1);
    // The counterpart: an invalid variant and a null variant of type QString both arrive as NULL.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,NA,N) Values(?,?,3)"), QString(),
                              {QVariant(), QVariant(QMetaType(QMetaType::QString))}));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From T Where KNO Is Null And NA Is Null")), 1);
}

TEST_P(DatabaseExecuteTest, QuoteTextCutsWholeCharactersByByteWidth)
{
    // The width counts bytes. The first character fits into 3 bytes and the second would run over,
    // so it is left out whole instead of being cut in half.
    EXPECT_EQ(Db()->QuoteText(QStringLiteral("账务ab"), 3), QStringLiteral("账"));
    // The cut comes before the doubling: two bytes keep a and the quote, and the quote is then
    // doubled, so the result may be longer than the width.
    EXPECT_EQ(Db()->QuoteText(QStringLiteral("a'b"), 2), QStringLiteral("a''"));
    EXPECT_EQ(Db()->QuoteText(QStringLiteral("a'b|c")), QStringLiteral("a''b|c"));
}

TEST_P(DatabaseExecuteTest, NestedTransactionsUndoOnlyTheInnerPart)
{
    MakeTable();
    ASSERT_TRUE(Db()->BeginTrans());
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO) Values('outer')")));
    ASSERT_TRUE(Db()->BeginTrans());
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO) Values('inner')")));
    // Each BeginTrans adds a level, and each CommitTrans or Rollback closes only the innermost
    // one.
    EXPECT_EQ(Db()->GetTransDepth(), 2);
    // Takes back 'inner' alone. The outer transaction goes on, and a new inner one can be opened
    // in it.
    ASSERT_TRUE(Db()->Rollback());
    ASSERT_TRUE(Db()->BeginTrans());
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO) Values('kept')")));
    ASSERT_TRUE(Db()->CommitTrans());
    // Only this commit, which brings the depth to 0, ends the transaction as a whole.
    ASSERT_TRUE(Db()->CommitTrans());
    EXPECT_EQ(Db()->GetTransDepth(), 0);
    QStringList kno[1];
    Db()->QueryStringColumns(QStringLiteral("Select KNO From T Order By KNO"), kno, 1);
    EXPECT_EQ(kno[0], QStringList({QStringLiteral("kept"), QStringLiteral("outer")}));

    // The outer rollback takes everything back; nothing is left to commit afterwards.
    ASSERT_TRUE(Db()->BeginTrans());
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From T")));
    ASSERT_TRUE(Db()->Rollback());
    EXPECT_EQ(Rows(), 2);
    // With no transaction open both calls report failure instead of passing silently.
    EXPECT_FALSE(Db()->CommitTrans());
    EXPECT_FALSE(Db()->Rollback());
}

TEST_P(DatabaseExecuteTest, AFailingStatementInsideATransactionUndoesOnlyItself)
{
    MakeTable();
    // The unique index makes the second insert of '1' fail for a reason that lies in the data, not
    // in the SQL.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Unique Index TU On T(KNO)")));
    ASSERT_TRUE(Db()->BeginTrans());
    EXPECT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO) Values('1')")));
    EXPECT_FALSE(Db()->ExecuteWithOptions(QStringLiteral("Insert Into T(KNO) Values('1')"), QString(), 128, false));
    // PostgreSQL refuses further statements in a transaction after an error until it is rolled
    // back, at least to a savepoint. A failed query must therefore be undone by itself too, or the
    // insert of '2' would be lost.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From Missing")), 0); // a failing query too
    EXPECT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO) Values('2')")));
    ASSERT_TRUE(Db()->CommitTrans());
    EXPECT_EQ(Rows(), 2);
}

TEST_P(DatabaseExecuteTest, TheTransactionObjectRollsBackUnlessCommitted)
{
    MakeTable();
    {
        // The block ends without Commit(), so the destructor of tx takes the insert back.
        CKxTransaction tx(Db());
        ASSERT_TRUE(tx.IsActive());
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO) Values('lost')")));
    }
    EXPECT_EQ(Rows(), 0);
    {
        CKxTransaction tx(Db());
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO) Values('kept')")));
        EXPECT_TRUE(tx.Commit());
    }
    EXPECT_EQ(Rows(), 1);
}

TEST_P(DatabaseExecuteTest, ScalarQueriesAndCounts)
{
    MakeTable();
    // Max over no rows is NULL, which is read as 0.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Max(N) From T")), 0);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int count = -1;
    // The AndCount queries take the statement without its Select, and deliver the number of
    // matching rows beside the value.
    EXPECT_EQ(Db()->QueryIntAndCount(QStringLiteral("Max(N) From T"), QString(), &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("Max(NA) From T"), QString(), &count), QString());

    // N is 3, 4, 4 and MY adds up to 2.75; the expectations below follow from these three rows.
    const char* rows[][4] = {{"101", "现金", "3", "1.5"}, {"102", "银行存款", "4", "2.25"}, {"201", "应付", "4", "-1"}};
    for (const auto& r : rows) {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,NA,N,MY) Values(?,?,?,?)"), QString(),
                                  {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]).toInt(),
                                   QString::fromUtf8(r[3]).toDouble()}));
    }
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Max(N) From T")), 4);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select N From T Where KNO=?"), QString(), {QStringLiteral("101")}), 3);
    // \a and \b are control characters around the star. The pattern as a whole matches texts
    // beginning with 1, here 101 and 102, so the maximum is 4 and the count 2.
    EXPECT_EQ(Db()->QueryIntAndCount(QStringLiteral("Max(N) From T Where KNO Like '1\a*\b'"), QString(), &count), 4);
    EXPECT_EQ(count, 2);
    EXPECT_DOUBLE_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY) From T"), QString(), &count), 2.75);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("Max(NA) From T Where KNO=?"), QString(), {QStringLiteral("102")},
                                        &count),
              QStringLiteral("银行存款"));
    // A plain expression beside the count reads the value the rows share.
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("rtrim(NA) From T Where N=3"), QString(), &count),
              QStringLiteral("现金"));
    EXPECT_EQ(count, 1);
    // str may pad the number with blanks on the left, which is why the result is trimmed before
    // comparing.
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("str(max(N))+' '+max(NA) From T Where KNO='101'")).trimmed(),
              QStringLiteral("3 现金"));
    // The last argument limits the length of the text returned, here to its first two characters.
    // The count pointer may be null.
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("Max(NA) From T"), QString(), nullptr, 2), QStringLiteral("银行"));
    // A failing query answers 0 or empty, silently.
    EXPECT_EQ(Db()->QueryIntAndCount(QStringLiteral("Max(N) From Missing"), QString(), &count), 0);
    // The count was 1 from the earlier query, so a failing query resets it.
    EXPECT_EQ(count, 0);

    EXPECT_EQ(Db()->CountRecords(QStringLiteral("T")), 3);
    // The condition is passed with its own Where.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("T"), QString(), QStringLiteral("Where N=4")), 2);
    // With a column given, its distinct values are counted: N holds 3, 4 and 4, which makes 2.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("T"), QStringLiteral("N")), 2);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("Missing")), 0);
}

TEST_P(DatabaseExecuteTest, ReadsTextColumnsIntoListsWithoutTrailingBlanks)
{
    MakeTable();
    // Inserted in the reverse of the order read, one text with blanks at its end and the other
    // with a blank in front. Only the trailing ones are cut.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,NA,N) Values('2','乙  ',2)")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,NA,N) Values('1',' 甲',1)")));
    // The old entry must be gone afterwards: the lists are replaced, not appended to.
    QStringList cols[3] = {{QStringLiteral("old")}, {}, {}};
    EXPECT_EQ(Db()->QueryStringColumns(QStringLiteral("Select KNO,NA,N From T Order By KNO"), cols, 3), 2);
    EXPECT_EQ(cols[0], QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(cols[1], QStringList({QStringLiteral(" 甲"), QStringLiteral("乙")}));
    EXPECT_EQ(cols[2], QStringList({QStringLiteral("1"), QStringLiteral("2")}));

    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    EXPECT_EQ(Db()->QueryStringColumns(QStringLiteral("Select KNO From Missing"), cols, 1), 0);
    // A failed read empties the list as well, so no values of an earlier query can be mistaken for
    // its result.
    EXPECT_TRUE(cols[0].isEmpty());
}

TEST_P(DatabaseExecuteTest, TableListsEmptiedCheckedAndDropped)
{
    MakeTable();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table U(KNO Char(10))")));
    EXPECT_TRUE(Db()->AreTablesEmpty(QStringLiteral("T U")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into U(KNO) Values('1')")));
    // Names may be separated by blanks, tabs or line ends, and a separator at the end adds no
    // name. One filled table is enough for the answer to be false.
    EXPECT_FALSE(Db()->AreTablesEmpty(QStringLiteral("T\tU\n")));
    EXPECT_TRUE(Db()->ClearTables(QStringLiteral("T\r\nU")));
    EXPECT_TRUE(Db()->AreTablesEmpty(QStringLiteral("T U")));
    // A table that is not there holds nothing; one that cannot be read is never taken for empty.
    bool ok = false;
    // ok tells whether the answer can be relied on. It stays true for a missing table, but is set
    // to false on the closed database below, where nothing could be read.
    EXPECT_TRUE(Db()->AreTablesEmpty(QStringLiteral("T Missing"), &ok));
    EXPECT_TRUE(ok);
    CKxDatabase closed(Kind());
    EXPECT_FALSE(closed.AreTablesEmpty(QStringLiteral("T"), &ok));
    EXPECT_FALSE(ok);
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("Delete From Missing"));
        // Clearing reports a missing table as an error, whereas dropping one, below, counts as
        // done.
        EXPECT_FALSE(Db()->ClearTables(QStringLiteral("T Missing U")));
    }
    EXPECT_TRUE(Db()->DropTables(QStringLiteral("U Missing")));
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("U")));
    EXPECT_TRUE(Db()->TablesExist({QStringLiteral("T")}));
    // True only if all the tables named exist.
    EXPECT_FALSE(Db()->TablesExist({QStringLiteral("T"), QStringLiteral("U")}));
}

TEST_P(DatabaseExecuteTest, AnotherConnectionSeesOnlyCommittedWork)
{
    MakeTable();
    CKxDatabase* other = OpenSecond();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(Db()->BeginTrans());
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO) Values('1')")));
    // The read neither waits for the open transaction nor sees its row. As 0 is also the answer of
    // a failing query, the 1 after the commit confirms that this connection can read T.
    EXPECT_EQ(other->QueryInt(QStringLiteral("Select Count(*) From T")), 0);
    ASSERT_TRUE(Db()->CommitTrans());
    EXPECT_EQ(other->QueryInt(QStringLiteral("Select Count(*) From T")), 1);
}

TEST_P(DatabaseExecuteTest, DistinctValuesOfAColumnAndOfOneLineOfIt)
{
    MakeTable();
    // One value occurs twice, one is empty, and two have a second line, separated once by CR LF
    // and once by LF alone.
    for (const char* na : {"乙\r\n二", "甲\n一", "", "甲\n一", "丙"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(NA) Values(?)"), QString(), {QString::fromUtf8(na)}));
    QStringList values{QStringLiteral("kept")};
    // The empty value is left out and the repeated one counted once, which makes 3. They are added
    // after what the list already held, in the order of their character codes.
    EXPECT_EQ(Db()->FillDistinctValues(&values, QStringLiteral("NA"), QStringLiteral("T")), 3);
    EXPECT_EQ(values, QStringList({QStringLiteral("kept"), QStringLiteral("丙"), QStringLiteral("乙\r\n二"),
                                   QStringLiteral("甲\n一")}));
    values.clear();
    // Line numbers count from 0, so 1 asks for the second line. The value with a single line
    // contributes nothing, and the CR is not part of the result. The order is that of the whole
    // values, not of the lines taken from them.
    EXPECT_EQ(Db()->FillDistinctValues(&values, QStringLiteral("NA"), QStringLiteral("T"), 1), 2);
    EXPECT_EQ(values, QStringList({QStringLiteral("二"), QStringLiteral("一")}));
    // Something that is not a plain column name yields nothing.
    EXPECT_EQ(Db()->FillDistinctValues(&values, QStringLiteral("NA;x"), QStringLiteral("T")), 0);

    // A bound condition: the public rows and those of unit 01's tree; a quote in a value stays a value.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update T Set KNO=''")));
    // The third row's KNO is 01 followed by a quote, doubled here because it stands inside the
    // statement.
    for (const char* row : {"'0101','丁'", "'02','戊'", "'01''','己'"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,NA) Values(") + QString::fromUtf8(row) + u')'));
    const QString tree = QStringLiteral(" And (KNO='' Or KNO Like ?)");
    values.clear();
    // -1 asks for whole values. The three values with empty KNO, the one under 0101 and the one
    // under 01 with the quote make 5; the row of unit 02 is left out.
    EXPECT_EQ(Db()->FillDistinctValues(&values, QStringLiteral("NA"), QStringLiteral("T"), -1, tree, {QStringLiteral("01%")}),
              5);
    EXPECT_EQ(values, QStringList({QStringLiteral("丁"), QStringLiteral("丙"), QStringLiteral("乙\r\n二"),
                                   QStringLiteral("己"), QStringLiteral("甲\n一")}));
    values.clear();
    EXPECT_EQ(Db()->FillDistinctValues(&values, QStringLiteral("NA"), QStringLiteral("T"), -1,
                                       QStringLiteral(" And KNO=?"), {QStringLiteral("01'")}),
              1);
    EXPECT_EQ(values, QStringList({QStringLiteral("己")}));
}

TEST_P(DatabaseExecuteTest, RoundingBlankTextsAndTextsOfNumbersAgreeOnEveryEngine)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table R(K Long,MY Double,P Numeric(18,3),NA Char(10))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into R(K,MY,P,NA) Values(1,1.25,2.345,'')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into R(K,MY,P,NA) Values(2,-1.25,-2.345,' 12')")));
    const struct
    {
        // Each expression is evaluated for K=1 and K=2. Halves round away from zero, so 1.25 gives
        // 1.3 and -1.25 gives -1.3, where rounding to even would give 1.2. An empty text casts to
        // 0 and ' 12' to 12, and Left takes the number as text: 100 gives 10.
        const char* expression;
        double k1;
        double k2;
    } cases[] = {{"Round(MY,1)", 1.3, -1.3}, {"Round(P,2)", 2.35, -2.35}, {"Round(MY*2,0)", 3, -3},
                 {"Cast(NA As Int)", 0, 12}, {"Cast(NA As Int)+K", 1, 14}, {"Left(K*100,2)", 10, 20}};
    for (const auto& c : cases) {
        for (int k : {1, 2}) {
            bool ok = false;
            const double v = Db()->QueryDoubleAndCount(
                QStringLiteral("%1 From R Where K=?").arg(QLatin1String(c.expression)), QString(), {k}, nullptr, &ok);
            // Checked apart from the value, because 0 is a correct result here and also what a
            // failing query returns.
            EXPECT_TRUE(ok) << c.expression << ": " << Db()->LastError().toStdString();
            EXPECT_NEAR(v, k == 1 ? c.k1 : c.k2, 1e-9) << c.expression << " of row " << k;
        }
    }
}

namespace {

// Global because a Qt message handler is a plain function and cannot carry state. Each test that
// uses it clears it first.
QStringList g_logged;

// Stores the text and passes nothing on, so while it is installed the messages do not reach the
// previous handler.
void KeepMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_logged.append(text);
}

} // namespace

TEST_P(DatabaseExecuteTest, AFailedStatementShowsNoValueOfItsRow)
{
    // Binding NULL to the Not Null column makes the insert fail while the other value is already
    // in the row. A server may quote that whole row in its error.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table S(OPNO Char(3) Not Null,PSD Char(64))")));
    const QString secret = QStringLiteral("$argon2id$v=19$secret-hash");
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"), IDOK);
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(KeepMessage);
    const bool stored = Db()->Execute(QStringLiteral("Insert Into S(OPNO,PSD) Values(?,?)"), QString(),
                                      {QVariant(QMetaType(QMetaType::QString)), secret});
    // Put back before any check, so that a failing one cannot leave the collecting handler
    // installed.
    qInstallMessageHandler(previous);
    EXPECT_FALSE(stored);
    prompt.Verify();
    EXPECT_FALSE(Db()->LastError().isEmpty());
    EXPECT_FALSE(Db()->LastError().contains(QLatin1String("secret-hash"))) << Db()->LastError().toStdString();
    // What this layer logs (the ODBC driver of Qt logs the server's whole answer itself).
    g_logged = g_logged.filter(QStringLiteral("SQL failed"));
    // Exactly one line is expected, which also keeps the loop below from passing on an empty list.
    EXPECT_EQ(g_logged.size(), 1);
    for (const QString& line : std::as_const(g_logged))
        EXPECT_FALSE(line.contains(QLatin1String("secret-hash"))) << line.toStdString();
}

TEST_P(DatabaseExecuteTest, TheDriversOwnWarningsLoseTheRowValuesThroughTheOneHandler)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table S(OPNO Char(3) Not Null,PSD Char(64))")));
    const QString secret = QStringLiteral("$argon2id$v=19$secret-hash");
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"), IDOK);
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(KeepMessage);
    // Has to come after KeepMessage: the handler installed here receives each message first and
    // hands the stripped text to the one it found. In the other order KeepMessage would get the
    // raw text.
    CKxDatabase::InstallMessageHandler();
    const bool stored = Db()->Execute(QStringLiteral("Insert Into S(OPNO,PSD) Values(?,?)"), QString(),
                                      {QVariant(QMetaType(QMetaType::QString)), secret});
    // A warning shaped like the server's detail line, so that the stripping is exercised even
    // where the driver logs nothing of its own.
    qWarning("%s", "server said: DETAIL:  Failing row contains (null, secret-hash).");
    qInstallMessageHandler(previous);
    EXPECT_FALSE(stored);
    prompt.Verify();
    // Every line logged, the driver's own included, came through the handler stripped.
    ASSERT_FALSE(g_logged.isEmpty());
    for (const QString& line : std::as_const(g_logged))
        EXPECT_FALSE(line.contains(QLatin1String("secret-hash"))) << line.toStdString();
}

// The row reader hands out what a query through Qt's driver reads, on every engine: texts as
// stored (a server's padding kept), NULL as empty or 0, whole and decimal numbers; values
// bound; a stop from the caller ends the read as a success; a failing read is reported, and
// inside a transaction leaves the transaction's work in place.
TEST_P(DatabaseExecuteTest, TheRowReaderGivesWhatTheDriverGivesWithoutVariants)
{
    MakeTable();
    // 35 characters, long enough to nearly fill the column, with Chinese at both ends so that a
    // cut at the end is noticed.
    const QString wide = QStringLiteral("账务处理") + QString(30, u'x') + QStringLiteral("末");
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,NA,N,MY) Values(?,?,?,?)"), QString(),
                              {QStringLiteral("1"), QStringLiteral("现金 "), -7, 0.1}));
    // The largest 32-bit integer, and a decimal number whose whole part does not fit into 32 bits.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,NA,N,MY) Values(?,?,?,?)"), QString(),
                              {QStringLiteral("2"), wide, 2147483647, -12345678901.25}));
    // NA, N and MY stay NULL in this row.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO) Values('3')")));
    // Translated once, so that both ways of reading run the same SQL.
    const QString sql = Db()->TranslateSql(QStringLiteral("Select KNO,NA,N,MY From T Where KNO>=? Order By KNO"));

    QStringList expected;
    {
        QSqlQuery q;
        ASSERT_TRUE(Db()->OpenQuery(q, sql, {QStringLiteral("1")}, false));
        // The reference: each row becomes one text, with 17 digits for the double, enough to tell
        // any two doubles apart, and a mark that separates NULL from an empty text.
        while (q.next())
            expected << q.value(0).toString() + u'|' + q.value(1).toString() + u'|'
                            + QString::number(q.value(2).toInt()) + u'|' + QString::number(q.value(3).toDouble(), 'g', 17)
                            + u'|' + (q.isNull(1) ? u'N' : u'-');
    }
    ASSERT_EQ(expected.size(), 3);
    QStringList read;
    // The function is called once per row and returns true to go on. The last argument keeps a
    // failure from being shown.
    ASSERT_TRUE(Db()->ReadRows(sql, {QStringLiteral("1")}, [&](const CKxRowValues& v) {
        read << v.Text(0).toString() + u'|' + v.Text(1).toString() + u'|' + QString::number(v.Int(2)) + u'|'
                    + QString::number(v.Double(3), 'g', 17) + u'|' + (v.IsNull(1) ? u'N' : u'-');
        return true;
    }, false));
    EXPECT_EQ(read, expected);
    EXPECT_EQ(read.value(1).section(u'|', 1, 1).trimmed(), wide);
    // The row of NULLs: empty text, 0, 0 and the NULL mark.
    EXPECT_TRUE(read.value(2).endsWith(QStringLiteral("||0|0|N")));

    // Texts asked for in any order, and again, stay whole until the row is left.
    ASSERT_TRUE(Db()->ReadRows(sql, {QStringLiteral("2")}, [&](const CKxRowValues& v) {
        // The views do not own their characters. Asking for an earlier column, or for the same one
        // twice, must not overwrite what a view already handed out points to.
        const QStringView na = v.Text(1);
        const QStringView kno = v.Text(0);
        const QStringView again = v.Text(1);
        EXPECT_EQ(kno.trimmed(), u"2");
        EXPECT_EQ(na.trimmed(), wide);
        EXPECT_EQ(again.trimmed(), wide);
        return false;
    }, false));

    int seen = 0;
    // The first call returns true and the second false, so the third row is never delivered, yet
    // the read counts as successful.
    EXPECT_TRUE(Db()->ReadRows(sql, {QStringLiteral("1")}, [&](const CKxRowValues&) { return ++seen < 2; }, false));
    EXPECT_EQ(seen, 2);

    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错！\nSelect KNO From Missing"), IDOK, MB_ICONHAND);
        EXPECT_FALSE(Db()->ReadRows(QStringLiteral("Select KNO From Missing"), {}, [](const CKxRowValues&) { return true; },
                                    true));
        prompt.Verify();
        EXPECT_FALSE(Db()->LastError().isEmpty());
    }

    ASSERT_TRUE(Db()->BeginTrans());
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,N) Values('4',4)")));
    // Fails inside the transaction; the read that follows must still find the uncommitted row '4'.
    EXPECT_FALSE(Db()->ReadRows(QStringLiteral("Select KNO From Missing"), {}, [](const CKxRowValues&) { return true; },
                                false));
    int inside = 0;
    EXPECT_TRUE(Db()->ReadRows(sql, {QStringLiteral("4")}, [&](const CKxRowValues& v) {
        inside += v.Int(2);
        return true;
    }, false));
    // KNO>='4' matches that one row, whose N is 4.
    EXPECT_EQ(inside, 4);
    ASSERT_TRUE(Db()->CommitTrans());
    EXPECT_EQ(Rows(), 4);
}

// Statements run together leave what they would leave run one by one, in a transaction or
// outside one, the first time (statements prepared then) and again (kept statements).
TEST_P(DatabaseExecuteTest, StatementsRunTogetherAsOneByOne)
{
    MakeTable();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Unique Index TU On T(KNO)")));
    // A batch statement consists of the SQL, the values to bind, an optional function for the
    // rows, and the number of rows affected, which the run fills in.
    auto insert = [](const QString& kno) {
        return CKxBatchStatement{QStringLiteral("Insert Into T(KNO,N) Values(?,1)"), {kno}, {}, 0};
    };
    // The first round prepares the statements and the later passes find them kept. T is emptied
    // each time, so every pass must give the same result.
    for (int round = 0; round < 2; ++round) {
        for (const bool inTransaction : {true, false}) {
            SCOPED_TRACE(testing::Message() << "round " << round << (inTransaction ? ", in a transaction" : ""));
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From T")));
            // BeginTrans is called only if inTransaction is true; otherwise the condition holds
            // without it.
            ASSERT_TRUE(!inTransaction || Db()->BeginTrans());
            // Reads see the writes before them; a read stopped early still succeeds.
            QStringList seen;
            int count = -1;
            // 'a' and 'b' go in with N=1 and the update raises both to 2, so the count for N=2 is
            // 2. The second read stops after 'a', which must not keep 'c' from being inserted.
            QList<CKxBatchStatement> run{
                insert(QStringLiteral("a")),
                insert(QStringLiteral("b")),
                {QStringLiteral("Update T Set N=N+1 Where KNO<>?"), {QStringLiteral("none")}, {}, 0},
                {QStringLiteral("Select Count(*) From T Where N=?"), {2},
                 [&](const CKxRowValues& v) { count = v.Int(0); return true; }, 0},
                {QStringLiteral("Select KNO From T Order By KNO"), {},
                 [&](const CKxRowValues& v) { seen << v.Text(0).toString().trimmed(); return false; }, 0},
                insert(QStringLiteral("c")),
            };
            // Starts at a value that is neither -1 nor the index of a statement, so the -1 shows
            // that the call wrote it.
            int failed = 7;
            ASSERT_TRUE(Db()->RunTogether(run, &failed));
            EXPECT_EQ(failed, -1);
            EXPECT_EQ(run[0].affected, 1);
            EXPECT_EQ(run[2].affected, 2);
            EXPECT_EQ(run[3].affected, 0);
            EXPECT_EQ(count, 2);
            EXPECT_EQ(seen, QStringList{QStringLiteral("a")});

            // The first failure undoes itself alone and stops the run; the transaction goes on.
            bool readAfter = false;
            QList<CKxBatchStatement> failing{
                insert(QStringLiteral("d")),
                insert(QStringLiteral("a")), // taken
                {QStringLiteral("Select Count(*) From T"), {}, [&](const CKxRowValues&) { return readAfter = true; }, 0},
                insert(QStringLiteral("e")),
            };
            EXPECT_FALSE(Db()->RunTogether(failing, &failed));
            // The index, counted from 0, of the statement that failed: 'd' is stored, 'a' breaks
            // the unique index, and the read and 'e' are not run.
            EXPECT_EQ(failed, 1);
            EXPECT_FALSE(Db()->LastError().isEmpty());
            EXPECT_FALSE(readAfter);
            // A text no kind keeps stops the run where it stands.
            QList<CKxBatchStatement> unkeepable{insert(QStringLiteral("f")), insert(QStringLiteral("g") + QChar(0xD800))};
            EXPECT_FALSE(Db()->RunTogether(unkeepable, &failed));
            EXPECT_EQ(failed, 1);
            // Proves that the connection, and the transaction if there is one, still accepts work
            // after two failed runs.
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,N) Values('h',1)")));
            ASSERT_TRUE(!inTransaction || Db()->CommitTrans());
            QStringList stored;
            QList<CKxBatchStatement> read{{QStringLiteral("Select KNO From T Order By KNO"), {},
                                     [&](const CKxRowValues& v) { stored << v.Text(0).toString().trimmed(); return true; },
                                     0}};
            ASSERT_TRUE(Db()->RunTogether(read));
            // What came before each failure is there along with the later 'h', and 'e' and the
            // broken text are absent, in a transaction as well as outside one.
            EXPECT_EQ(stored.join(u','), QStringLiteral("a,b,c,d,f,h"));
        }
    }
}

// A kept read whose table has more columns since it was prepared is prepared anew.
TEST_P(DatabaseExecuteTest, AStatementRunTogetherAfterItsTableChangedReadsTheNewColumns)
{
    MakeTable();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,N) Values('a',1)")));
    // The pointer is captured by value because the function inside the list is called after
    // readAll has returned.
    auto readAll = [&](int* columns) {
        return QList<CKxBatchStatement>{
            {QStringLiteral("Select * From T Where KNO=?"), {QStringLiteral("a")},
             [columns](const CKxRowValues& v) {
                 *columns = 0;
                 // Counts columns from the left until one is NULL. An index past the last column
                 // reads as NULL too, and 10 is merely an upper bound.
                 while (*columns < 10 && !v.IsNull(*columns))
                     ++*columns;
                 return true;
             },
             0},
            {QStringLiteral("Update T Set N=2 Where KNO=?"), {QStringLiteral("a")}, {}, 0}};
    };
    int columns = 0;
    ASSERT_TRUE(Db()->BeginTrans());
    QList<CKxBatchStatement> first = readAll(&columns);
    // Leaves the Select * prepared while T has four columns. NA is NULL at this point, so the
    // count here is 1.
    ASSERT_TRUE(Db()->RunTogether(first));
    ASSERT_TRUE(Db()->CommitTrans());
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table T Add X2 Char(4)")));
    // Fills each column that was NULL, as the count would otherwise stop before reaching the new
    // one.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update T Set NA='n',MY=1,X2='x'")));
    ASSERT_TRUE(Db()->BeginTrans());
    QList<CKxBatchStatement> again = readAll(&columns);
    int failed = 7;
    EXPECT_TRUE(Db()->RunTogether(again, &failed)) << qPrintable(Db()->LastError());
    EXPECT_EQ(failed, -1);
    // KNO, NA, N, MY and the added X2. A statement still bound to the old columns could not
    // deliver the fifth.
    EXPECT_EQ(columns, 5);
    EXPECT_EQ(again[1].affected, 1);
    ASSERT_TRUE(Db()->CommitTrans());
}

KX_INSTANTIATE_BACKENDS(DatabaseExecuteTest);

// On the data file a transaction holds the write lock from its start, so that two writers
// never find out only at their first write that one of them must give up its work.
TEST(DatabaseFileTransactionTest, BeginTakesTheWriteLockAtOnce)
{
    const QString path = KxTest::TempPath(QStringLiteral("lock.vuz"));
    CKxDatabase db(0);
    // Creating the file also leaves it open on this object, so a transaction can begin at once.
    ASSERT_TRUE(db.CreateDatabase(path));
    ASSERT_TRUE(db.BeginTrans());
    sqlite3* handle = KxSqliteHandle(db.Connection());
    ASSERT_NE(handle, nullptr);
    // No statement has run yet. A plain Begin in SQLite is deferred and would still show no
    // transaction here. The null schema name asks for the highest state among all attached
    // databases.
    EXPECT_EQ(sqlite3_txn_state(handle, nullptr), SQLITE_TXN_WRITE);
    ASSERT_TRUE(db.CommitTrans());
    // The commit must give the lock back, or other writers would stay shut out.
    EXPECT_EQ(sqlite3_txn_state(handle, nullptr), SQLITE_TXN_NONE);
}
