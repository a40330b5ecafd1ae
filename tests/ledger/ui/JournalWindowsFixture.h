#pragma once
// The single-entry journal tests' set-up: a ledger year 2026 with no month closed, the
// single-entry rights, the accounts 1001 and 1002, and the journal document with its view
// shown offscreen, with helpers to click and type into its cells.

#include "KxContext.h"
#include "LedgerWindowsFixture.h"
#include "OperatingEnvironment.h"
#include "SystemTables.h"
#include "FormViewKeys.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <memory>

template <class Doc, class View>
class JournalWindowsTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysTab")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM,NA) Values(2026,0,'')")));
        COperatingEnvironment& env = GetAppEnvironment();
        m_nSavedYear = env.m_nPY;
        m_nSavedMonth = env.m_nMM;
        env.m_nPY = 2026;
        env.m_nMM = 0;
        GrantRights({"0201", "0202", "0212", "0230"});
        Store(Account(2, "1001", "现金"));
        Store(Account(2, "1002", "银行存款"));
    }
    void TearDown() override
    {
        view.reset();
        doc.reset();
        if (m_nSavedYear >= 0) {
            GetAppEnvironment().m_nPY = m_nSavedYear;
            GetAppEnvironment().m_nMM = m_nSavedMonth;
        }
        LedgerWindowsTest::TearDown();
    }

    // A new document of the template, initialised on the test database (the view closed).
    void NewDocument(int templateId)
    {
        view.reset();
        doc = std::make_unique<Doc>();
        doc->m_nTemplate = templateId;
        doc->m_pDb = Db();
        doc->InitDocument();
    }
    // Loads the opened document and shows it in a view of `width` pixels.
    void ShowDocument(int width)
    {
        view = std::make_unique<View>();
        ASSERT_TRUE(KxTest::ShowFormDocument(*doc, *view, width, 460));
    }
    QString Cell(int row, int id) const { return doc->m_rows.value(row).value(doc->Column(id)); }
    void Click(int row, int id) { KxTest::ClickFormCell(*view, row, doc->Column(id)); }
    void TypeCell(int row, int id, const QString& text) { KxTest::TypeFormCell(*view, row, doc->Column(id), text); }

    std::unique_ptr<Doc> doc;
    std::unique_ptr<View> view;
    int m_nSavedYear = -1;
    int m_nSavedMonth = 0;
};
