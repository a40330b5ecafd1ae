#pragma once
// The surroundings of the data-file tests: the test's database as the application's, an
// operating environment of the application on it, and the system-management module
// registered as the application registers it.

#include "DbFixture.h"
#include "GlDataType.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "KxTestEnv.h"
#include "ModuleBroadcasts.h"
#include "OperatingEnvironment.h"
#include "SystemTables.h"

#include <QDir>

#include <memory>
#include <vector>

class AppDbTest : public KxDbTest
{
protected:
    void SetUp() override
    {
        m_savedHooks = CSystemTables::Hooks();
        KxDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_env = std::make_unique<COperatingEnvironment>();
        m_env->AttachDatabase(Db());
        m_env->m_connectInfo = ConnectInfo(Params());
        m_env->m_strDataName = Params().database;
        m_previousEnv = SetAppEnvironment(m_env.get());
        m_gl = std::make_unique<CGlDataType>();
        m_gl->Register();
        KxTabState().Clear();
    }
    void TearDown() override
    {
        for (auto& db : m_yearDbs)
            db->Close();
        for (const QString& name : m_yearNames) {
            CKxDatabase year(Kind());
            if (year.DatabaseExists(name, ConnectInfo(Params()))) {
                EXPECT_TRUE(year.DropDatabase(name, ConnectInfo(Params()))) << name.toStdString();
            }
        }
        m_yearDbs.clear();
        m_gl.reset();
        if (m_env) {
            SetAppEnvironment(m_previousEnv);
            m_env.reset();
        }
        CSystemTables::Hooks() = m_savedHooks;
        KxTabState().Clear();
        KxDbTest::TearDown();
    }

    COperatingEnvironment& Env() { return *m_env; }
    // Makes the test's database a brand-new book of `year`, the environment's year with it.
    void MakeNewBook(int year)
    {
        ASSERT_TRUE(CreateAllModuleTables(Db()));
        ASSERT_TRUE(InitNewDataFile(Db(), year));
        m_env->m_nPY = year;
    }
    // Rows of a table under a clause.
    int Rows(const QString& table, const QString& clause = QString())
    {
        return Db()->CountRecords(table, QString(), clause);
    }

    // A data file or database of this back end named after `year` (the book folder "book" for
    // a file, the test's database name followed by "y" and the year on a server); created
    // empty, or only named with `create` false. Dropped after the test.
    QString YearDataName(int year)
    {
        if (Kind() == 0) {
            QDir().mkpath(KxTest::TempPath(QStringLiteral("book")));
            return KxTest::TempPath(QStringLiteral("book/%1.vuz").arg(year));
        }
        return Params().database + QStringLiteral("y%1").arg(year);
    }
    CKxDatabase* MakeYearDatabase(int year)
    {
        const QString name = YearDataName(year);
        auto db = std::make_unique<CKxDatabase>(Kind());
        if (!db->CreateDatabase(name, ConnectInfo(Params()))) {
            ADD_FAILURE() << "Cannot create " << name.toStdString() << ": " << db->LastError().toStdString();
            return nullptr;
        }
        m_yearNames.append(name);
        m_yearDbs.push_back(std::move(db));
        return m_yearDbs.back().get();
    }
    // Remembers a database made by the code under test, to drop it after the test.
    void DropAfterTest(const QString& name) { m_yearNames.append(name); }

private:
    QStringList m_yearNames;
    std::vector<std::unique_ptr<CKxDatabase>> m_yearDbs;
    std::unique_ptr<COperatingEnvironment> m_env;
    COperatingEnvironment* m_previousEnv = nullptr;
    std::unique_ptr<CGlDataType> m_gl;
    // The hooks the test program installed, back after each test.
    KxSystemTableHooks m_savedHooks;
};

#include <ostream>

// Texts in failure messages as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
