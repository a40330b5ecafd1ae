#pragma once
// The inventory tests' set-up: a data file with the system parameter, log and lock tables,
// the operator "101" holding the rights a test gives, the parameter cache emptied before and
// after each test, and a helper that reads one column as a comma-joined text.

#include "AccountingPeriods.h"
#include "BookCardField.h"
#include "ChCodeTables.h"
#include "ChDataType.h"
#include "DbFixture.h"
#include "InventoryParams.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"
#include "ScriptedPrompt.h"
#include "SysCsParam.h"

#include <initializer_list>
#include <memory>

class InventoryTest : public KxDbTest
{
protected:
    void SetUp() override
    {
        KxDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousState = SetKxTabState(&m_state);
        m_previousOperator = KxContext().GetOperatorCode();
        KxContext().SetOperator(QStringLiteral("101"), QStringLiteral("管理员"));
        GrantRights({"0702"});
        m_prompt = std::make_unique<CScriptedPrompt>();
        m_ready = true;
        ResetInventoryParamCache();
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        ASSERT_TRUE(CreateLogTables(Db()));
        ASSERT_TRUE(Db()->CreateLockTable());
    }
    void TearDown() override
    {
        if (m_prompt)
            m_prompt->Verify();
        m_prompt.reset();
        if (m_yearSet) {
            GetAppEnvironment().m_nPY = m_year;
            GetAppEnvironment().m_nMM = m_month;
        }
        if (m_ready) {
            SetKxTabState(m_previousState);
            KxContext().SetOperator(m_previousOperator, QString());
        }
        ResetInventoryParamCache();
        KxDbTest::TearDown();
    }

    void GrantRights(std::initializer_list<const char*> codes)
    {
        QStringList list;
        for (const char* c : codes)
            list.append(QString::fromLatin1(c));
        m_state.SetRightsText(list.join(u' '));
    }
    // Makes `year` the open year with its months up to `closedMonth` closed, until the test ends.
    void OpenYear(int year, int closedMonth)
    {
        if (!m_yearSet) {
            m_year = GetAppEnvironment().m_nPY;
            m_month = GetAppEnvironment().m_nMM;
            m_yearSet = true;
        }
        GetAppEnvironment().m_nPY = year;
        GetAppEnvironment().m_nMM = closedMonth;
    }
    // Stores a parameter row as another workstation would, and reads the values afresh.
    void StoreParam(int index, int value)
    {
        CSysCsParam row(Db());
        row.Set(4070, 10, QString::number(index), QString::number(value));
        ASSERT_TRUE(row.Insert());
        GetInventoryParam(0, Db());
    }
    QString Column(const QString& sql)
    {
        QStringList lists[1];
        Db()->QueryStringColumns(sql, QString(), QVariantList(), lists, 1);
        return lists[0].join(u',');
    }

    // A book for the catalogue: the module's tables, the zero tax rate and, when asked, the
    // category "01 食品".
    void CreateCatalogueBook(bool withCategory)
    {
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        CChDataType module;
        ASSERT_TRUE(module.CreateTables(Db()));
        ASSERT_TRUE(CChTaxRate::InsertZeroRate(Db()));
        if (withCategory)
            AddCategory("01", "食品");
    }
    void AddCategory(const char* code, const char* name)
    {
        CChd category;
        category.CodeValue() = QString::fromLatin1(code);
        category.NameValue() = QString::fromUtf8(name);
        ASSERT_TRUE(category.InsertRecord(Db(), 0));
    }
    // Warehouse "01 总库", added as its dialog would (the operators' table made for it).
    void AddFirstWarehouse()
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")));
        GrantRights({"0703"});
        AddWarehouse("01", "总库");
    }
    // Stores a warehouse as its code table's window does; the first one is confirmed.
    void AddWarehouse(const char* code, const char* name)
    {
        CChLb w(0);
        w.CodeValue() = QString::fromLatin1(code);
        w.NameValue() = QString::fromUtf8(name);
        if (Db()->CountRecords(w.GetTableName(0)) == 0)
            Prompt().ExpectMessage(QStringLiteral("这是第一个"), IDYES);
        QString message;
        ASSERT_TRUE(w.DoInsert(Db(), 0, &message)) << qPrintable(message);
    }

    CScriptedPrompt& Prompt() { return *m_prompt; }

    // A text field of 20 characters in an additional-field set of the stock documents (card
    // table 7), its key "D" + class, kind, side and part.
    void AddCardField(const char* key, int rn, const char* caption)
    {
        CBookCardField f;
        f.KNO = QString::fromLatin1(key);
        f.rn = rn;
        f.NA = QString::fromUtf8(caption);
        f.lb = CBookCardField::Text;
        f.dot = 20;
        ASSERT_TRUE(f.Insert(Db(), 7));
    }

    // The module's tables and the accounting periods, which date the opening rows.
    void CreateModuleTables()
    {
        CChDataType module;
        ASSERT_TRUE(module.CreateTables(Db()));
        CAccountingPeriods periods(Db(), 7);
        ASSERT_TRUE(periods.CreateTable());
    }

private:
    CKxTabState m_state;
    CKxTabState* m_previousState = nullptr;
    QString m_previousOperator;
    bool m_ready = false;
    bool m_yearSet = false;
    int m_year = 0, m_month = 0;
    std::unique_ptr<CScriptedPrompt> m_prompt;
};
