/*
 * Swaps the process-wide state the payroll code reads (current tab state, operator, unit, year and
 * month) for known values before each test and puts the old ones back afterwards. SetUp remembers
 * that state first, then replaces it, and creates the tables last, so a failure among the tables
 * still leaves something to restore. Tests queue expected questions on Prompt(), and TearDown
 * verifies that script before the base fixture shuts down. The store helpers write through Db()
 * and use fatal assertions, which end the helper but not the test that called it.
 */
#pragma once
// The payroll tests' set-up: a data file of 2005 (closed up to month 0) with the payroll
// tables, the income-tax brackets, the log and lock tables, the operator "101" holding the
// payroll rights a test gives, and helpers that store items, employees and payroll rows.

#include "DbFixture.h"
#include "GzBook.h"
#include "GzEmpl.h"
#include "GzLegacy.h"
#include "GzXm.h"
#include "GzXmc.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxIncomTax.h"
#include "KxLogTask.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"
#include "ScriptedPrompt.h"
#include "SysCsParam.h"

#include <initializer_list>
#include <memory>

class PayrollTest : public KxDbTest
{
protected:
    void SetUp() override
    {
        KxDbTest::SetUp();
        // A skipped back end or a failed base set-up leaves here with no global touched; m_ready
        // is still false, so TearDown restores nothing.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousState = SetKxTabState(&m_state);
        m_previousOperator = KxContext().GetOperatorCode();
        m_previousUnit = KxContext().GetUnitCode();
        m_previousYear = GetAppEnvironment().m_nPY;
        m_previousMonth = GetAppEnvironment().m_nMM;
        GetAppEnvironment().m_nPY = 2005;
        GetAppEnvironment().m_nMM = 0;
        KxContext().SetOperator(QStringLiteral("101"), QStringLiteral("管理员"));
        KxContext().SetUnitCode(QString());
        GrantRights({"0601", "0603", "0604", "0605", "0611", "0615"});
        m_prompt = std::make_unique<CScriptedPrompt>();
        // Set after the globals are replaced but before the first table is created: each ASSERT
        // below returns from SetUp at once, and TearDown must still restore the globals then.
        m_ready = true;
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        ASSERT_TRUE(CreateLogTables(Db()));
        ASSERT_TRUE(Db()->CreateLockTable());
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        // The same year and month as in the environment above, so that code reading either place
        // finds 2005 and month 0.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2005,0)")));
        ASSERT_TRUE(CKxIncomTax().CreateTable(Db(), 0));
        ASSERT_TRUE(CKxIncomTax::InsertDefaultBrackets(Db()));
        ASSERT_TRUE(CreateGzTables(Db()));
    }
    void TearDown() override
    {
        // Null when SetUp returned early, before a prompt existed.
        if (m_prompt)
            m_prompt->Verify();
        m_prompt.reset();
        if (m_ready) {
            SetKxTabState(m_previousState);
            // The operator's name was not saved with the code, so it comes back empty.
            KxContext().SetOperator(m_previousOperator, QString());
            KxContext().SetUnitCode(m_previousUnit);
            GetAppEnvironment().m_nPY = m_previousYear;
            GetAppEnvironment().m_nMM = m_previousMonth;
        }
        KxDbTest::TearDown();
    }

    // Replaces the rights held so far instead of adding to them: {"0601", "0604"} becomes the text
    // "0601 0604", and a right left out of the list is gone.
    void GrantRights(std::initializer_list<const char*> codes)
    {
        QStringList list;
        for (const char* c : codes)
            list.append(QString::fromLatin1(c));
        m_state.SetRightsText(list.join(u' '));
    }

    // Builds the item in memory and writes nothing. Names and formulas are read as UTF-8, codes as
    // Latin-1, so a code has to stay plain ASCII.
    static CGzXm Item(const char* code, const char* name, int type, int text = 0, int tax = 0, int copy = 1,
                      const char* formula = "")
    {
        CGzXm item;
        item.CodeValue() = QString::fromLatin1(code);
        item.NameValue() = QString::fromUtf8(name);
        item.Type() = type;
        item.IsText() = text;
        item.Taxable() = tax;
        item.CopyFlag() = copy;
        item.Formula() = QString::fromUtf8(formula);
        return item;
    }
    // Stored as given, without the table's rules.
    void StoreItem(CGzXm item) { ASSERT_TRUE(item.InsertRecord(Db(), 0)) << item.CodeValue().toStdString(); }
    // The name comes from the code, "03" giving 员工03, which tests compare against. The sex is
    // filled in because an employee without one fails the field check. tt0 and tt1 are the first
    // and last wage month as YYYYMM, empty for no limit.
    void StoreEmployee(const char* code, const char* tt0 = "", const char* tt1 = "")
    {
        CGzEmpl e;
        e.CodeValue() = QString::fromLatin1(code);
        e.NameValue() = QStringLiteral("员工") + e.CodeValue();
        e.TextValue(CGzEmpl::kSEX) = QStringLiteral("男");
        e.TextValue(CGzEmpl::kTT0) = QString::fromLatin1(tt0);
        e.TextValue(CGzEmpl::kTT1) = QString::fromLatin1(tt1);
        ASSERT_TRUE(e.InsertRecord(Db(), 0));
    }
    // Goes through DoInsert, unlike StoreItem, so the table's rules apply: the codes in items,
    // separated by semicolons, must exist already. The first style raises a question, which is
    // answered here.
    void StoreStyle(const char* code, const char* items)
    {
        CGzXmc s;
        s.CodeValue() = QString::fromLatin1(code);
        s.NameValue() = QStringLiteral("样式") + s.CodeValue();
        s.Items() = QString::fromLatin1(items);
        if (Db()->CountRecords(QStringLiteral("GzXmc")) == 0)
            Prompt().ExpectMessage(QStringLiteral("这是第一个"), IDYES);
        QString message;
        ASSERT_TRUE(s.DoInsert(Db(), 0, &message)) << message.toStdString();
    }
    void Put(const char* t, const char* kno, const char* xm, double my, const char* dw = "", const char* xmc = "",
             const char* bank = "", const char* hdo = "", const char* sy = "")
    {
        CGzBookRow r;
        r.T = QString::fromLatin1(t);
        r.KNO = QString::fromLatin1(kno);
        r.XM = QString::fromLatin1(xm);
        r.My = my;
        r.DW = QString::fromLatin1(dw);
        r.XMC = QString::fromLatin1(xmc);
        r.BANK = QString::fromLatin1(bank);
        r.HDO = QString::fromLatin1(hdo);
        r.SY = QString::fromUtf8(sy);
        r.BNO = QStringLiteral("ACC") + r.KNO;
        ASSERT_TRUE(r.Insert(Db()));
    }
    // Joins the first column of all rows with commas, in query order, so a test can compare a
    // whole list at once; no rows give an empty string. db defaults to the fixture's database.
    QString Column(const QString& sql, CKxDatabase* db = nullptr)
    {
        QStringList lists[1];
        (db ? db : Db())->QueryStringColumns(sql, QString(), QVariantList(), lists, 1);
        return lists[0].join(u',');
    }
    // where is the complete clause with its leading "Where", or empty for the whole table.
    double Sum(const QString& where)
    {
        return Db()->QueryDoubleAndCount(QStringLiteral("sum(MY) From GzBook ") + where);
    }

    CScriptedPrompt& Prompt() { return *m_prompt; }
    CKxTabState& State() { return m_state; }

private:
    // The global tab state points at this member while a test runs, so TearDown has to put the
    // previous pointer back before the fixture is destroyed.
    CKxTabState m_state;
    CKxTabState* m_previousState = nullptr;
    QString m_previousOperator;
    QString m_previousUnit;
    int m_previousYear = 0;
    int m_previousMonth = 0;
    bool m_ready = false;
    std::unique_ptr<CScriptedPrompt> m_prompt;
};
