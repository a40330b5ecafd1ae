// Copying a table between databases of any kinds.

#include "CopyDatabaseTable.h"
#include "DbFixture.h"
#include "KxDatabase.h"
#include "KxRecordset.h"
#include "ScriptedPrompt.h"

#include <QSqlQuery>

#include <cmath>
#include <limits>

namespace {

// The same statement runs on source and target of every kind, and its columns cover text, integer,
// floating point and binary data.
const char* const kCreate = "Create Table CpT(KNO Char(20),NA Char(60),N Long,MY Double,PIC LongBinary)";

// QVariant members can carry a typed NULL; kno is a plain string because it is the sort key that
// pairs rows when two databases are compared.
struct CopyRow
{
    QString kno;
    QVariant na;  // text or NULL
    QVariant n;   // int or NULL
    QVariant my;  // double or NULL
    QVariant pic; // bytes or NULL
};

QList<CopyRow> SampleRows()
{
    // 1000 bytes run through all 256 values almost four times, zero bytes included.
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.append(char(i % 256));
    // Values are chosen to upset a copy that passes through text: quotes, separators, tabs, line
    // breaks, backslashes, and a literal \N, which some bulk load formats read as NULL. Row 3 has
    // empty text where row 4 has NULL. The length 7 is given explicitly because the bytes contain
    // a zero, and it includes the literal's terminator.
    return {
        {QStringLiteral("1"), QStringLiteral("现金 O'Neil|x"), 1, 1.25, bytes},
        {QStringLiteral("2"), QStringLiteral("tab\there\nline\\back\rcr"), -2147483647, -0.1, QByteArray("\\x00\0\xff", 7)},
        {QStringLiteral("3"), QStringLiteral(""), 0, 1.0 / 3.0, QByteArray()},
        {QStringLiteral("4"), QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<int>()),
         QVariant(QMetaType::fromType<double>()), QVariant(QMetaType::fromType<QByteArray>())},
        {QStringLiteral("5"), QStringLiteral("\\N"), 2147483647, 123456789.123456789, QByteArray(1, '\0')},
        {QStringLiteral("6"), QStringLiteral("账务处理系统数据"), 7, std::numeric_limits<double>::max(), QByteArray("x")},
    };
}

// ASSERT_TRUE returns from this function only, so a failed insert marks the test as failed but the
// caller carries on.
void Fill(CKxDatabase* db, const QList<CopyRow>& rows)
{
    for (const CopyRow& r : rows) {
        ASSERT_TRUE(db->Execute(QStringLiteral("Insert Into CpT(KNO,NA,N,MY,PIC) Values(?,?,?,?,?)"), QString(),
                                {r.kno, r.na, r.n, r.my, r.pic}));
    }
}

// Every row as read back, in key order, with NULLs kept apart from empty values.
QStringList ReadAll(CKxDatabase* db)
{
    QStringList out;
    // Columns 2 and 3 receive the 'null' markers for NA and PIC, since a NULL read as a string
    // could look like an empty one.
    QStringList cols[4];
    db->QueryStringColumns(QStringLiteral("Select KNO,NA,iif(NA Is Null,'null',''),iif(PIC Is Null,'null','') "
                                          "From CpT Order By KNO"),
                           cols, 4);
    // Numbers come from a second query, matched to the strings by position. Both queries must keep
    // the same Order By, and KNO must be unique.
    CKxRecordset rs(1, 1, 0, db);
    rs.Open(QStringLiteral("Select N,MY From CpT Order By KNO"));
    for (int i = 0; i < cols[0].size(); ++i, rs.MoveNext()) {
        // 17 significant digits identify a double exactly, so a copy of 1/3 that is off in its
        // last bit shows as a difference.
        out.append(QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(cols[0][i], cols[1][i])
                       .arg(rs.GetInt(0))
                       .arg(rs.GetDouble(0), 0, 'g', 17)
                       .arg(cols[2][i], cols[3][i]));
    }
    return out;
}

// Pictures are compared as raw bytes, outside the joined text of ReadAll, in the same key order.
QList<QByteArray> ReadPictures(CKxDatabase* db)
{
    QList<QByteArray> out;
    QSqlQuery q;
    db->OpenQuery(q, QStringLiteral("SELECT PIC FROM CpT ORDER BY KNO"), {}, true);
    while (q.next())
        out.append(q.value(0).toByteArray());
    return out;
}

} // namespace

// Each test copies CpT between the fixture's Db() and a second database that it opens itself, then
// compares contents or counts.
class CopyTableTest : public KxDbTest {};

TEST_P(CopyTableTest, CopiesEveryValueFromTheFileEngineAndBack)
{
    // One body for each server kind as the target: kind 0 copies into a second data file.
    const KxBackendParams fileParams = Kind() == 0 ? MakeExtraDatabase() : MakeDatabaseOfKind(0);
    CKxDatabase* file = OpenDatabase(fileParams);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Execute(QString::fromLatin1(kCreate)));
    Fill(file, SampleRows());
    ASSERT_TRUE(Db()->Execute(QString::fromLatin1(kCreate)));

    ASSERT_TRUE(CopyDatabaseTable(file, Db(), QStringLiteral("CpT"), QString()));
    EXPECT_EQ(ReadAll(Db()).join(u'\n').toStdString(), ReadAll(file).join(u'\n').toStdString());
    EXPECT_EQ(ReadPictures(Db()), ReadPictures(file));

    // And back into an empty file, also with a condition.
    ASSERT_TRUE(file->Execute(QStringLiteral("Delete From CpT")));
    ASSERT_TRUE(CopyDatabaseTable(Db(), file, QStringLiteral("CpT"), QStringLiteral("Where KNO<>'3'")));
    EXPECT_EQ(file->QueryInt(QStringLiteral("Select Count(*) From CpT")), 5);
    // Adds the missing row to the five already there, which must survive. It arrives last, but
    // ReadAll sorts by key, so the full comparison still holds.
    ASSERT_TRUE(CopyDatabaseTable(Db(), file, QStringLiteral("CpT"), QStringLiteral("Where KNO='3'"),
                                  QStringLiteral("Where KNO='3'")));
    EXPECT_EQ(ReadAll(file).join(u'\n').toStdString(), ReadAll(Db()).join(u'\n').toStdString());
    EXPECT_EQ(ReadPictures(file), ReadPictures(Db()));
}

TEST_P(CopyTableTest, CopiesTheColumnsBothTablesHave)
{
    const KxBackendParams other = MakeExtraDatabase();
    CKxDatabase* target = OpenDatabase(other);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(Db()->Execute(QString::fromLatin1(kCreate)));
    Fill(Db(), SampleRows().mid(0, 2));
    // KNO and MY are the shared columns. NA, N and PIC have no place in the target, and EXTRA has
    // no source, so it must end up NULL in both rows.
    ASSERT_TRUE(target->Execute(QStringLiteral("Create Table CpT(KNO Char(20),MY Double,EXTRA Char(5))")));
    ASSERT_TRUE(CopyDatabaseTable(Db(), target, QStringLiteral("CpT"), QString()));
    // The first two sample rows hold 1.25 and -0.1, which add up to 1.15.
    EXPECT_DOUBLE_EQ(target->QueryDoubleAndCount(QStringLiteral("Sum(MY) From CpT")), 1.15);
    EXPECT_EQ(target->QueryInt(QStringLiteral("Select Count(*) From CpT Where EXTRA Is Null")), 2);
}

TEST_P(CopyTableTest, RefusesAMissingTableAndReportsFailingRows)
{
    const KxBackendParams other = MakeExtraDatabase();
    CKxDatabase* target = OpenDatabase(other);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(Db()->Execute(QString::fromLatin1(kCreate)));
    Fill(Db(), SampleRows());
    // The target has no CpT yet, so this copy fails on the target side; the next one names a table
    // that neither database has.
    EXPECT_FALSE(CopyDatabaseTable(Db(), target, QStringLiteral("CpT"), QString()));
    EXPECT_FALSE(CopyDatabaseTable(Db(), target, QStringLiteral("Missing"), QString()));

    ASSERT_TRUE(target->Execute(QString::fromLatin1(kCreate)));
    // With the unique index, the keys '2' and '5' stored beforehand make exactly two of the six
    // source rows fail.
    ASSERT_TRUE(target->Execute(QStringLiteral("Create Unique Index CpT On CpT(KNO)")));
    ASSERT_TRUE(target->Execute(QStringLiteral("Insert Into CpT(KNO) Values('2')")));
    ASSERT_TRUE(target->Execute(QStringLiteral("Insert Into CpT(KNO) Values('5')")));

    QString messages;
    EXPECT_FALSE(CopyDatabaseTable(Db(), target, QStringLiteral("CpT"), QString(), QString(), &messages));
    // One message per failing row. The other four rows still go in beside the two already there,
    // giving 6.
    EXPECT_EQ(messages.count(QStringLiteral("复制表[CpT]出错！")), 2);
    EXPECT_EQ(target->QueryInt(QStringLiteral("Select Count(*) From CpT")), 6);

    // Without a message text the user is asked whether to go on reporting; No stops the
    // questions, not the copy.
    ASSERT_TRUE(target->Execute(QStringLiteral("Delete From CpT Where KNO<>'2' And KNO<>'5'")));
    CScriptedPrompt prompt;
    // A single question is scripted for two failing rows: after No to the first, the second must
    // not ask. Rows 3, 4 and 6 come after the first failure and must still arrive.
    prompt.ExpectMessage(QStringLiteral("继续报错吗？"), IDNO);
    EXPECT_FALSE(CopyDatabaseTable(Db(), target, QStringLiteral("CpT"), QString()));
    EXPECT_EQ(target->QueryInt(QStringLiteral("Select Count(*) From CpT")), 6);
}

KX_INSTANTIATE_BACKENDS(CopyTableTest);
