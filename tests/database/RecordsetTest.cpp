// The typed recordset and the binary recordset on every back end.

#include "DbFixture.h"
#include "KxBlobRecordset.h"
#include "KxDatabase.h"
#include "KxRecordset.h"
#include "ScriptedPrompt.h"

class RecordsetTest : public KxDbTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table V(KNO Char(10),NA Char(40),N Long,MY Double,PIC LongBinary)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into V(KNO,NA,N,MY) Values('1','现金  ',10,1.25)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into V(KNO,NA,N,MY) Values('2',' 银行',20,-2.5)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into V(KNO) Values('3')")));
    }
};

TEST_P(RecordsetTest, ReadsEachKindInSelectOrder)
{
    // Integers first, then decimals, then texts, whatever the columns are called.
    CKxRecordset rs(2, 1, 2, Db());
    ASSERT_TRUE(rs.Open(QStringLiteral("Select N,N*2,MY,KNO,NA From V Order By KNO")));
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
    ASSERT_TRUE(rs.Open(QStringLiteral("Select N From V Where NA Like ?"), QString(), {QStringLiteral("%银行%")}));
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetInt(0), 20);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());

    ASSERT_TRUE(rs.Open(QStringLiteral("Select N From V Where KNO='none'")));
    EXPECT_TRUE(rs.IsEOF());
}

TEST_P(RecordsetTest, AFailingQueryIsReported)
{
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错！\nSelect N From Missing"), IDOK, MB_ICONHAND);
    CKxRecordset rs(1, 0, 0, Db());
    EXPECT_FALSE(rs.Open(QStringLiteral("Select N From Missing")));
    EXPECT_TRUE(rs.IsEOF());
}

TEST_P(RecordsetTest, BinaryRecordsetAddsAndReadsPictures)
{
    QByteArray picture(70000, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 7) & 0xff);
    {
        CKxBlobRecordset rs(Db());
        ASSERT_TRUE(rs.Open(QStringLiteral("Select * From V Where KNO='none'")));
        EXPECT_TRUE(rs.IsEOF());
        EXPECT_FALSE(rs.SetString(QStringLiteral("KNO"), QStringLiteral("x"))); // no new row yet
        ASSERT_TRUE(rs.AddNew());
        EXPECT_TRUE(rs.SetString(QStringLiteral("kno"), QStringLiteral("9")));
        EXPECT_TRUE(rs.SetInt(QStringLiteral("N"), 99));
        EXPECT_TRUE(rs.SetDouble(QStringLiteral("MY"), 0.1));
        EXPECT_TRUE(rs.SetBinary(QStringLiteral("PIC"), picture));
        EXPECT_FALSE(rs.SetInt(QStringLiteral("Missing"), 1));
        EXPECT_TRUE(rs.Update());
        EXPECT_FALSE(rs.Update()); // the new row was written
    }
    CKxBlobRecordset rs(Db());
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
