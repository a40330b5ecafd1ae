// The typed recordset and the binary recordset on every back end.

#include "DbFixture.h"
#include "KxBlobRecordset.h"
#include "KxDatabase.h"
#include "KxRecordset.h"
#include "KxDatabaseState.h"
#include "ScriptedPrompt.h"

#include <QSqlQuery>

#include <cmath>

// Reads rows through CKxRecordset, which sorts columns by kind, and through CKxBlobRecordset,
// which addresses them by name and can add rows. The first fixture checks the basic contract:
// order, trimming, end of data and reported errors. RecordsetValuesTest, further down, compares
// each converted value with the same query read through QSqlQuery, then tests reads that overlap,
// fail in a transaction, meet a changed table or lose their connection. Db() supplies the
// connection, and CScriptedPrompt must be told of an expected message before the call that raises
// it.
class RecordsetTest : public KxDbTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table V(KNO Char(10),NA Char(40),N Long,MY Double,PIC LongBinary)")));
        // The blanks after the first name and before the second one show which side is trimmed
        // when reading; the third row leaves all but KNO NULL.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into V(KNO,NA,N,MY) Values('1','现金  ',10,1.25)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into V(KNO,NA,N,MY) Values('2',' 银行',20,-2.5)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into V(KNO) Values('3')")));
    }
};

TEST_P(RecordsetTest, ReadsEachKindInSelectOrder)
{
    // Integers first, then decimals, then texts, whatever the columns are called.
    CKxRecordset rs(2, 1, 2, Db());
    // The counts given to the constructor must match the select list: N and N*2 are the two
    // integers, MY the decimal, KNO and NA the two texts. Each reader's index starts at 0 within
    // its own kind, so GetString(0) is KNO, the fourth column.
    ASSERT_TRUE(rs.Open(QStringLiteral("Select N,N*2,MY,KNO,NA From V Order By KNO")));
    // Trailing blanks are cut and leading ones kept, while NULL reads as 0 or an empty text.
    struct Row
    {
        int n, n2;
        double my;
        const char* kno;
        const char* na;
    } expected[] = {{10, 20, 1.25, "1", "现金"}, {20, 40, -2.5, "2", " 银行"}, {0, 0, 0.0, "3", ""}};
    for (const Row& row : expected) {
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_EQ(rs.GetInt(0), row.n);
        EXPECT_EQ(rs.GetInt(1), row.n2);
        EXPECT_DOUBLE_EQ(rs.GetDouble(0), row.my);
        EXPECT_EQ(rs.GetDoubleValues().size(), 1);
        EXPECT_EQ(rs.GetString(0), QString::fromUtf8(row.kno));
        EXPECT_EQ(rs.GetString(1), QString::fromUtf8(row.na));
        // Past its kind's columns a reader answers 0 or empty.
        EXPECT_EQ(rs.GetInt(2), 0);
        EXPECT_TRUE(rs.GetString(2).isEmpty());
        rs.MoveNext();
    }
    EXPECT_TRUE(rs.IsEOF());
    rs.Close();
    EXPECT_FALSE(rs.IsOpen());
}

TEST_P(RecordsetTest, OpensWithBoundValuesAndTheContextDatabase)
{
    CKxRecordset rs(1, 0, 0); // the fixture made Db() the application's database
    // The empty second argument is the place for a separate server text; without one the first
    // text serves all back ends. The wildcards travel inside the bound value.
    ASSERT_TRUE(rs.Open(QStringLiteral("Select N From V Where NA Like ?"), QString(), {QStringLiteral("%银行%")}));
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetInt(0), 20);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());

    // Opened again without Close: the new result replaces the old one. A query without rows still
    // opens, and only IsEOF tells that it is empty.
    ASSERT_TRUE(rs.Open(QStringLiteral("Select N From V Where KNO='none'")));
    EXPECT_TRUE(rs.IsEOF());
}

TEST_P(RecordsetTest, AFailingQueryIsReported)
{
    CScriptedPrompt prompt;
    // The message has to contain the failing SQL after the line break.
    prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错！\nSelect N From Missing"), IDOK, MB_ICONHAND);
    CKxRecordset rs(1, 0, 0, Db());
    EXPECT_FALSE(rs.Open(QStringLiteral("Select N From Missing")));
    EXPECT_TRUE(rs.IsEOF());
}

TEST_P(RecordsetTest, BinaryRecordsetAddsAndReadsPictures)
{
    // More than 65536 bytes, so a length kept in 16 bits would cut the picture short.
    QByteArray picture(70000, '\0');
    // Multiples of 7 taken modulo 256 run through all byte values, zero and quote characters
    // included, so a write that treats the data as text would spoil it: byte 37 is 259 - 256 = 3.
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 7) & 0xff);
    {
        CKxBlobRecordset rs(Db());
        // The condition matches nothing on purpose: the recordset is opened only to learn the
        // columns of the row to be added.
        ASSERT_TRUE(rs.Open(QStringLiteral("Select * From V Where KNO='none'")));
        EXPECT_TRUE(rs.IsEOF());
        EXPECT_FALSE(rs.SetString(QStringLiteral("KNO"), QStringLiteral("x"))); // no new row yet
        ASSERT_TRUE(rs.AddNew());
        // Column names are matched without regard to case.
        EXPECT_TRUE(rs.SetString(QStringLiteral("kno"), QStringLiteral("9")));
        EXPECT_TRUE(rs.SetInt(QStringLiteral("N"), 99));
        EXPECT_TRUE(rs.SetDouble(QStringLiteral("MY"), 0.1));
        EXPECT_TRUE(rs.SetBinary(QStringLiteral("PIC"), picture));
        // An unknown column is refused without spoiling the pending row, which Update still
        // writes.
        EXPECT_FALSE(rs.SetInt(QStringLiteral("Missing"), 1));
        EXPECT_TRUE(rs.Update());
        EXPECT_FALSE(rs.Update()); // the new row was written
    }
    CKxBlobRecordset rs(Db());
    // A second recordset reads the row back, so the values come from the database and not from the
    // buffer of the one that wrote them.
    ASSERT_TRUE(rs.Open(QStringLiteral("Select KNO,N,MY,PIC From V Where N=99")));
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetString(QStringLiteral("KNO")), QStringLiteral("9"));
    EXPECT_EQ(rs.GetInt(QStringLiteral("n")), 99);
    EXPECT_DOUBLE_EQ(rs.GetDouble(QStringLiteral("MY")), 0.1);
    QByteArray read;
    ASSERT_TRUE(rs.GetBinary(QStringLiteral("PIC"), read));
    EXPECT_EQ(read, picture);
    EXPECT_FALSE(rs.GetBinary(QStringLiteral("Missing"), read));
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());

    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    EXPECT_FALSE(rs.Open(QStringLiteral("Select * From Missing")));
}

KX_INSTANTIATE_BACKENDS(RecordsetTest);

// Every column type and value read through a recordset converts as Qt's driver of the kind
// would have given it.
class RecordsetValuesTest : public KxDbTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Create Table W(K Long,I Long,S Short,B BigInt,D Double,R Real,N Numeric(18,4),Y Currency,C Char(10),"
            "VC VarChar(20),M Memo,T DateTime,P LongBinary)")));
        // The first row holds ordinary values with a BigInt beyond 32 bits, the second negatives
        // and texts that look like numbers, the third zeros, a tiny decimal and blank texts, and
        // the last NULL in all columns but the key. The lengths given to QByteArray matter, since
        // a zero byte inside would otherwise end the data.
        const QVariantList rows[] = {
            {1, 42, 7, 9000000000LL, 1.25, 0.5, 12.5, 3.1416, QStringLiteral("现金  "), QStringLiteral("  12 "),
             QStringLiteral("备注\n二行"), QStringLiteral("2024-03-05 10:20:30"), QByteArray("ab\0c", 4)},
            {2, -3, -1, -5, -2.5, -0.25, -0.0001, 0, QStringLiteral("3.7"), QStringLiteral("-8"), QStringLiteral(""),
             QStringLiteral("1999-12-31 23:59:59"), QByteArray("12")},
            {3, 0, 0, 0, 1e-7, 3.0, 2.5, 2.5, QStringLiteral(" "), QStringLiteral("x1"), QStringLiteral(" a "),
             QStringLiteral("2000-01-01 00:00:00"), QByteArray("\xff\x00\x01", 3)},
            {4, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), QVariant(), QVariant()},
        };
        for (const QVariantList& row : rows)
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into W(K,I,S,B,D,R,N,Y,C,VC,M,T,P) Values(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                                      QString(), row));
    }

    // One value of every row as an integer, a decimal and a text, as the recordset reads them.
    QStringList Read(const QString& sql, const QVariantList& params = {}, const QString& serverSql = QString())
    {
        // The SQL must select the same expression three times: the recordset takes the first
        // column as an integer, the second as a decimal and the third as a text.
        QStringList values;
        CKxRecordset rs(1, 1, 1, Db());
        // A failed open gives a list with one marker, which callers have to rule out because two
        // failures would compare equal.
        if (!rs.Open(sql, serverSql, params))
            return {QStringLiteral("failed")};
        for (; !rs.IsEOF(); rs.MoveNext())
            values << Row(rs.GetInt(0), rs.GetDouble(0), rs.GetString(0));
        return values;
    }

    // The same through Qt's driver.
    QStringList ReadThroughQt(const QString& sql, const QVariantList& params = {}, const QString& serverSql = QString())
    {
        QStringList values;
        QSqlQuery q;
        // This is the reference path: the same translated SQL and values, but fetched as QVariant
        // and converted by the KxValueTo functions.
        if (!Db()->OpenQuery(q, Db()->TranslateSql(sql, serverSql), params, false))
            return {QStringLiteral("failed")};
        while (q.next())
            values << Row(KxValueToInt(q.value(0)), KxValueToDouble(q.value(1)), KxValueToString(q.value(2)));
        return values;
    }

    // Seventeen significant digits tell any two different doubles apart, so even a difference in
    // the last bit shows. NULL texts are written as <null> to keep them distinct from empty ones.
    static QString Row(int n, double d, const QString& s)
    {
        return QString::number(n) + u'|' + (std::isnan(d) ? QStringLiteral("nan") : QString::number(d, 'g', 17)) + u'|'
             + (s.isNull() ? QStringLiteral("<null>") : s);
    }
};

TEST_P(RecordsetValuesTest, ConvertsEveryTypeAsQtsDriver)
{
    const char* expressions[] = {
        "I", "S", "B", "D", "R", "N", "Y", "C", "VC", "M", "T", "P",
        // Computed columns: a decimal from integers, an integer from a decimal, texts of numbers,
        // aggregates, comparisons, NULL and constants.
        "I*2.5", "D*2", "N+1", "I/2", "Sum(N)", "Count(*)", "Max(C)", "Min(T)", "Avg(I)", "Null", "'  12 '",
        "'3.7'", "1.5", "7", "I>0",
    };
    for (const char* e : expressions) {
        SCOPED_TRACE(e);
        const QString x = QString::fromLatin1(e);
        // A parenthesis marks the aggregates in this list. They give a single row, for which
        // ordering by K would make no sense, so the clause is left out.
        const bool aggregate = x.contains(u'(');
        const QString sql = QStringLiteral("Select %1,%1,%1 From W").arg(x)
                          + (aggregate ? QString() : QStringLiteral(" Order By K"));
        const QStringList read = Read(sql);
        EXPECT_EQ(read, ReadThroughQt(sql));
        // Equal lists alone would also pass if both reads had failed.
        EXPECT_NE(read.value(0), QStringLiteral("failed"));
    }
    // The server's own types, which no column of a book has.
    const char* serverExpressions[] = {
        "Cast('2024-03-05 10:20:30+08' As timestamptz)", "Cast('10:20:30' As time)", "Cast('10:20:30+08' As timetz)",
        "Cast('2024-03-05' As date)", "true", "Cast(9000000000 As int8)", "Cast(12 As oid)", "Cast('NaN' As numeric)",
        "Cast('-Infinity' As float8)", "Cast('1.5e300' As float8)", "Cast('\\x4142' As bytea)",
        "Cast('1 day' As interval)", "Cast(' 7' As char(4))",
    };
    // Only a server knows these types, so the loop stops at once on the file engine.
    for (const char* e : serverExpressions) {
        if (!Db()->IsServer())
            break;
        SCOPED_TRACE(e);
        const QString sql = QStringLiteral("Select %1,%1,%1").arg(QString::fromLatin1(e));
        // The expression goes in as the server text; the plain Select 1 in front is only the
        // general form the call requires.
        const QStringList read = Read(QStringLiteral("Select 1"), {}, sql);
        EXPECT_EQ(read, ReadThroughQt(QStringLiteral("Select 1"), {}, sql));
        EXPECT_EQ(read.size(), 1);
        EXPECT_NE(read.value(0), QStringLiteral("failed"));
    }
    // A bound value reads as it would through Qt's driver, on every row.
    const QString bound = QStringLiteral("Select C,C,C From W Where K>=? Order By K");
    EXPECT_EQ(Read(bound, {2}), ReadThroughQt(bound, {2}));
    // Rows 2, 3 and 4, the last with NULL, so the comparison above was not between empty lists.
    EXPECT_EQ(Read(bound, {2}).size(), 3);
}

TEST_P(RecordsetValuesTest, AFailingReadInsideATransactionLeavesItUsable)
{
    ASSERT_TRUE(Db()->BeginTrans());
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into W(K,I) Values(5,50)")));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错！\nSelect I From Missing Where K=?"), IDOK, MB_ICONHAND);
        CKxRecordset rs(1, 0, 0, Db());
        // The message scripted above shows the marker as written, not the value 5 bound to it.
        EXPECT_FALSE(rs.Open(QStringLiteral("Select I From Missing Where K=?"), QString(), {5}));
        EXPECT_FALSE(rs.IsOpen());
        prompt.Verify();
    }
    // A failure only while reading (a server divides by zero; the file reads NULL).
    const bool read = Db()->ReadRows(Db()->TranslateSql(QStringLiteral("Select 1/(I-I) From W Where K=5")), {},
                                     [](const CKxRowValues&) { return true; }, false);
    if (Db()->IsServer()) {
        EXPECT_FALSE(read);
    }
    // Some engines refuse all further statements in a transaction after an error. That the row
    // inserted before the failures can still be read shows that they were confined. C was not set
    // and is NULL.
    EXPECT_EQ(Read(QStringLiteral("Select I,I,C From W Where K=?"), {5}), QStringList{QStringLiteral("50|50|<null>")});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into W(K,I) Values(6,60)")));
    ASSERT_TRUE(Db()->CommitTrans());
    // Both inserts survived the commit: 50 + 60 = 110.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Sum(I) From W Where K>=5")), 110);
}

TEST_P(RecordsetValuesTest, NestedReadsOfOneTextEachKeepTheirPlace)
{
    const QString sql = QStringLiteral("Select K,I From W Where K>=? Order By K");
    QStringList pairs;
    CKxRecordset outer(2, 0, 0, Db());
    // The outer read visits K = 2, 3 and 4, and each reader inside starts from the current K with
    // the same SQL text. Sharing one prepared statement would reset the outer read.
    ASSERT_TRUE(outer.Open(sql, QString(), {2}));
    for (; !outer.IsEOF(); outer.MoveNext()) {
        // The same text while the outer read is under way, twice: a statement of its own.
        CKxRecordset inner(2, 0, 0, Db());
        ASSERT_TRUE(inner.Open(sql, QString(), {outer.GetInt(0)}));
        int rows = 0;
        for (; !inner.IsEOF(); inner.MoveNext())
            ++rows;
        int read = 0;
        ASSERT_TRUE(Db()->ReadRows(Db()->TranslateSql(sql), {outer.GetInt(0)}, [&](const CKxRowValues&) {
            ++read;
            return true;
        }, false));
        // A write between the outer read's rows.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update W Set S=? Where K=?"), QString(), {rows, outer.GetInt(0)}));
        pairs << QStringLiteral("%1:%2:%3").arg(outer.GetInt(0)).arg(rows).arg(read);
    }
    // From K = 2 there are three rows, from 3 two and from 4 one, counted alike by both inner
    // readers.
    EXPECT_EQ(pairs, (QStringList{QStringLiteral("2:3:3"), QStringLiteral("3:2:2"), QStringLiteral("4:1:1")}));
    // S was overwritten with the row counts: 3 + 2 + 1 = 6.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Sum(S) From W Where K>=2")), 6);

    // A read left open and one given up half way do not hold the statement from the next.
    CKxRecordset left(2, 0, 0, Db());
    ASSERT_TRUE(left.Open(sql, QString(), {1}));
    // Reads other rows while "left" still stands on its first one; the checks after it show that
    // it kept its place and can move on.
    EXPECT_EQ(Read(QStringLiteral("Select K,K,C From W Where K>=? Order By K"), {3}).size(), 2);
    EXPECT_EQ(left.GetInt(0), 1);
    left.MoveNext();
    EXPECT_EQ(left.GetInt(0), 2);
}

TEST_P(RecordsetValuesTest, AKeptStatementFollowsANewColumn)
{
    const QString sql = QStringLiteral("Select * From W Where K=?");
    CKxRecordset rs(13, 0, 0, Db());
    ASSERT_TRUE(rs.Open(sql, QString(), {1}));
    EXPECT_EQ(rs.GetInt(1), 42);
    rs.Close();
    // The new column goes to the end, position 13 counted from 0. The text of the query stays the
    // same, so a statement prepared earlier and reused with its old column list would miss it.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table W Add Z Long")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update W Set Z=77")));
    CKxRecordset wider(14, 0, 0, Db());
    ASSERT_TRUE(wider.Open(sql, QString(), {1}));
    EXPECT_EQ(wider.GetInt(13), 77);
    // Inside a transaction too.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table W Add Z2 Long")));
    ASSERT_TRUE(Db()->BeginTrans());
    // W now has 15 columns. Z is still at 13, and a statement outdated by the change must be
    // renewed without breaking the transaction.
    CKxRecordset again(15, 0, 0, Db());
    ASSERT_TRUE(again.Open(sql, QString(), {1}));
    EXPECT_EQ(again.GetInt(13), 77);
    EXPECT_TRUE(Db()->CommitTrans());
}

TEST_P(RecordsetValuesTest, ARecordsetOutlivesItsConnection)
{
    CKxRecordset rs(1, 0, 0, Db());
    ASSERT_TRUE(rs.Open(QStringLiteral("Select K From W Where K>=? Order By K"), QString(), {1}));
    // The connection is replaced while rs is still open on it.
    ASSERT_TRUE(Db()->Reopen());
    // What is left of the rows is the kind's affair; reading on and closing must be safe.
    for (int i = 0; i < 5 && !rs.IsEOF(); ++i)
        rs.MoveNext();
    rs.Close();
    // The new connection works in full and sees all four rows.
    EXPECT_EQ(Read(QStringLiteral("Select K,K,C From W Where K>=? Order By K"), {1}).size(), 4);
}

KX_INSTANTIATE_BACKENDS(RecordsetValuesTest);
