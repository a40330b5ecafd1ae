// Formulas and consolidations read another book only through the application's gate: a book of
// the log-in tree whose operators include the current one with the report module's query right
// there, opened read-only; a differing password asked once per session. On every back end.

#include "AppFixture.h"
#include "CaculateChild.h"
#include "KxOperaters.h"
#include "KxOtherBook.h"
#include "OtherBookAccess.h"
#include "ScriptedPrompt.h"

#include <QRandomGenerator>

class OtherBookAccessTest : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousGate = SetKxOtherBookGate(&OpenOtherBook);
        ForgetOtherBookPasswords();
        Env().m_strRootDir = KxTest::TempPath(QStringLiteral("tree"));
        Env().m_strOperatorCode = QStringLiteral("101");
        Env().m_strOperatorPassword.clear();
    }
    void TearDown() override
    {
        if (m_other)
            m_other->Close();
        SetKxOtherBookGate(m_previousGate);
        ForgetOtherBookPasswords();
        AppDbTest::TearDown();
    }
    // Another book of the tree (or, with `inTree` false, beside it) with operator 101 holding
    // `rights` and the password `password` (empty: none).
    QString MakeBook(bool inTree, const QString& rights, const QString& password = QString())
    {
        QString name;
        if (Kind() == 0) {
            const QString folder = KxTest::TempPath(inTree ? QStringLiteral("tree/0002") : QStringLiteral("elsewhere"));
            QDir().mkpath(folder);
            name = folder + QStringLiteral("/2008.vuz");
        } else {
            name = QStringLiteral("vuz%1%2").arg(QString::number(QRandomGenerator::global()->bounded(1000, 9999)),
                                                 inTree ? QStringLiteral("2008") : QStringLiteral("20x8"));
        }
        m_other = std::make_unique<CKxDatabase>(Kind());
        if (!m_other->CreateDatabase(name, ConnectInfo(Params()))) {
            ADD_FAILURE() << m_other->LastError().toStdString();
            return name;
        }
        if (Kind() != 0)
            DropAfterTest(name);
        CKxOperaters op;
        EXPECT_TRUE(op.CreateTable(m_other.get(), 0));
        op.CodeValue() = QStringLiteral("101");
        op.NameValue() = QStringLiteral("管理员");
        op.PasswordValue() = password;
        EXPECT_TRUE(op.InsertRecord(m_other.get(), 0));
        for (const QString& r : rights.split(u' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(m_other->Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values('101',?)"), QString(), {r}));
        m_other->Close();
        return name;
    }
    QString Refusal(const QString& name)
    {
        QString error;
        std::unique_ptr<CKxDatabase> db = KxOpenOtherBook(name, &error);
        return db ? QString() : error;
    }

    std::unique_ptr<CKxDatabase> m_other;
    KxOtherBookGate m_previousGate;
};

TEST_P(OtherBookAccessTest, OnlyABookOfTheTreeWithTheOperatorsReadRightThere)
{
    const QString book = MakeBook(true, QStringLiteral("0301 0303"));
    EXPECT_TRUE(Refusal(book).contains(QStringLiteral("没有读取这些数据的权限"))) << Refusal(book).toStdString();

    {
        CKxDatabase writer(Kind());
        ASSERT_TRUE(writer.Open(book, ConnectInfo(Params())));
        ASSERT_TRUE(writer.Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values('101','0302')")));
    }
    QString error;
    std::unique_ptr<CKxDatabase> db = KxOpenOtherBook(book, &error);
    ASSERT_NE(db, nullptr) << error.toStdString();
    EXPECT_TRUE(db->IsReadOnly());

    // Another operator of this session is no operator of that book.
    Env().m_strOperatorCode = QStringLiteral("102");
    EXPECT_TRUE(Refusal(book).contains(QStringLiteral("不是账套"))) << Refusal(book).toStdString();
    Env().m_strOperatorCode = QStringLiteral("101");

    // A formula that names a book outside the tree shows why in its cell.
    const QString outside = MakeBook(false, QStringLiteral("0302"));
    EXPECT_TRUE(Refusal(outside).contains(QStringLiteral("不是本系统账套目录中的账套"))) << Refusal(outside).toStdString();
    CCaculateChild calc;
    EXPECT_FALSE(calc.UseDataFile(outside));
    QString text;
    calc.GetErrorText(text);
    EXPECT_TRUE(text.contains(QStringLiteral("不是本系统账套目录中的账套"))) << text.toStdString();
    EXPECT_EQ(calc.GetDatabase(), Db());

    // Without the application's gate no other book is read at all.
    SetKxOtherBookGate({});
    EXPECT_EQ(Refusal(book), QStringLiteral("不能读取其他账套的数据！"));
}

TEST_P(OtherBookAccessTest, ADifferingPasswordIsAskedOncePerSession)
{
    const QString book = MakeBook(true, QStringLiteral("0302"), QStringLiteral("abc123"));
    CScriptedPrompt prompt;
    prompt.ExpectText(QStringLiteral("中的口令"), QStringLiteral("wrong"));
    EXPECT_TRUE(Refusal(book).startsWith(QStringLiteral("口令不对"))) << Refusal(book).toStdString();
    prompt.Verify();
    prompt.ExpectText(QStringLiteral("中的口令"), QStringLiteral("abc123"));
    EXPECT_EQ(Refusal(book), QString());
    prompt.Verify();
    // Proved once: the session reads it again without asking.
    EXPECT_EQ(Refusal(book), QString());
    prompt.Verify();
}

KX_INSTANTIATE_BACKENDS(OtherBookAccessTest);
