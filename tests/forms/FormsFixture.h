#pragma once
// The surroundings of the form tests: the test's database as the application's, with the
// system tables (form and print-setting tables included), an operating environment on it
// with the administrator logged in, and the system-management module registered.

#include "DbFixture.h"
#include "FormLayer.h"
#include "GlDataType.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "KxTestEnv.h"
#include "OperatingEnvironment.h"
#include "SystemTables.h"

#include <memory>
#include <ostream>

class FormsDbTest : public KxDbTest
{
protected:
    void SetUp() override
    {
        m_savedHooks = CSystemTables::Hooks();
        KxDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InitFormLayer();
        m_env = std::make_unique<COperatingEnvironment>();
        m_env->AttachDatabase(Db());
        m_env->m_strDataName = Params().database;
        m_env->m_nPY = 2026;
        m_env->SetOperatorCode(QStringLiteral("101"));
        m_env->SetOperatorName(QStringLiteral("管理员"));
        m_previousEnv = SetAppEnvironment(m_env.get());
        KxContext().SetOperator(QStringLiteral("101"), QStringLiteral("管理员"));
        KxContext().SetPrinterName(QString());
        KxTabState().Clear();
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        PrepareForms();
    }
    void TearDown() override
    {
        if (m_env) {
            SetAppEnvironment(m_previousEnv);
            m_env.reset();
        }
        CSystemTables::Hooks() = m_savedHooks;
        KxTabState().Clear();
        KxDbTest::TearDown();
    }
    // Runs at the end of SetUp.
    virtual void PrepareForms() {}

    COperatingEnvironment& Env() { return *m_env; }
    int Rows(const QString& table, const QString& clause = QString())
    {
        return Db()->CountRecords(table, QString(), clause);
    }

private:
    std::unique_ptr<COperatingEnvironment> m_env;
    COperatingEnvironment* m_previousEnv = nullptr;
    KxSystemTableHooks m_savedHooks;
};

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
