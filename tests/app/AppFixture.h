#pragma once
// The surroundings of the data-file tests: the test's database as the application's, an
// operating environment of the application on it, and the system-management module
// registered as the application registers it.

#include "DbFixture.h"
#include "GlDataType.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"
#include "SystemTables.h"

#include <memory>

class AppDbTest : public KxDbTest
{
protected:
    void SetUp() override
    {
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
        m_gl.reset();
        if (m_env) {
            SetAppEnvironment(m_previousEnv);
            m_env.reset();
        }
        CSystemTables::Hooks() = KxSystemTableHooks();
        KxTabState().Clear();
        KxDbTest::TearDown();
    }

    COperatingEnvironment& Env() { return *m_env; }
    // Rows of a table under a clause.
    int Rows(const QString& table, const QString& clause = QString())
    {
        return Db()->CountRecords(table, QString(), clause);
    }

private:
    std::unique_ptr<COperatingEnvironment> m_env;
    COperatingEnvironment* m_previousEnv = nullptr;
    std::unique_ptr<CGlDataType> m_gl;
};

#include <ostream>

// Texts in failure messages as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
