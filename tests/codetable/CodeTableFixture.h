#pragma once
// Small table classes and a database fixture for the coded-table tests.
//
// CTestItemTab is a unit-restricted item list with a mnemonic, a parent column and one column
// of every group:
//   ints   QTY 0, CLS 1 (framework)         doubles PRICE 1000
//   texts  KNO 2000, FNO 2001, NA 2002, ZJM 2003 (framework), NT 2004, HDO 2005 (framework)
//   choice KIND 3000

#include "DbFixture.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxOperaters.h"
#include "KxTab.h"
#include "KxTabState.h"
#include "ScriptedPrompt.h"
#include "SysCsParam.h"

#include <initializer_list>
#include <memory>
#include <tuple>
#include <utility>

class CTestItemTab : public CKxTab
{
    KX_DECLARE_TAB(CTestItemTab)

public:
    CTestItemTab() { InitValueArrays(); }

    QString GetTableName(int variant) const override
    {
        return variant == 1 ? QStringLiteral("TITEM1") : QStringLiteral("TITEM");
    }
    // The operator may change the table.
    int GetOption(QObject*, int question) const override { return question == 1 ? 1 : 0; }
    bool IsUnitRestricted() const override { return true; }
    bool HasMnemonic() const override { return true; }
    QString GetParentColumn() const override { return QStringLiteral("FNO"); }
    int DeclareIntColumns(QStringList* defs) const override
    {
        if (!defs)
            return 1;
        defs->append(QStringLiteral("QTY 数量 0 0 0 0 60 4 RIGHT"));
        return int(defs->size());
    }
    int DeclareNumColumns(QStringList* defs) const override
    {
        if (!defs)
            return 1;
        defs->append(QStringLiteral("PRICE 单价 0 12 22 0 80 3 RIGHT"));
        return int(defs->size());
    }
    int DeclareTextColumns(QStringList* defs) const override
    {
        if (!defs)
            return 4;
        defs->append(QStringLiteral("KNO 代码 0 20 0 0 80 0 LEFT"));
        defs->append(QStringLiteral("FNO 上级 0 20 0 0 0 0 LEFT"));
        defs->append(QStringLiteral("NA 名称 0 20 0 0 120 1 LEFT"));
        defs->append(QStringLiteral("NT 备注 0 40 0 1 100 5 LEFT"));
        return int(defs->size());
    }
    int DeclareGroup3Columns(QStringList* defs) const override
    {
        if (!defs)
            return 1;
        defs->append(QStringLiteral("KIND 类别 0 2 0 0 40 2 CENTER"));
        return int(defs->size());
    }

    static constexpr int kQty = 0;
    static constexpr int kLevel = 1;
    static constexpr int kPrice = 1000;
    static constexpr int kNote = 2004;
    static constexpr int kKind = 3000;
};

// Budget items kept per year: the year NY is a key column that every statement carries, and
// the name column is MC. Each change it is told of is recorded.
class CYearTab : public CKxTab
{
    KX_DECLARE_TAB(CYearTab)

public:
    CYearTab() { InitValueArrays(); }
    QString GetTableName(int) const override { return QStringLiteral("TYEAR"); }
    int GetOption(QObject*, int question) const override { return question == 1 ? 1 : 0; }
    bool IsUnitRestricted() const override { return true; }
    bool HasMnemonic() const override { return true; }
    QString GetParentColumn() const override { return QStringLiteral("FNO"); }
    QString GetNameColumn() const override { return QStringLiteral("MC"); }
    int GetKeyColumn(int k) const override { return k == 0 ? FindColumn(QStringLiteral("NY")) : -1; }
    int DeclareIntColumns(QStringList* defs) const override
    {
        if (!defs)
            return 1;
        defs->append(QStringLiteral("NY 年度 0 0 0 0 0 0 LEFT"));
        return int(defs->size());
    }
    int DeclareTextColumns(QStringList* defs) const override
    {
        if (!defs)
            return 3;
        defs->append(QStringLiteral("KNO 代码 0 10 0 0 80 0 LEFT"));
        defs->append(QStringLiteral("FNO 上级 0 10 0 0 0 0 LEFT"));
        defs->append(QStringLiteral("MC 项目 0 20 0 0 100 1 LEFT"));
        return int(defs->size());
    }
    void OnRecordChanged(CKxDatabase*, int, int kind, const CKxTab* other) override
    {
        m_changes.append(QStringLiteral("%1:%2").arg(kind).arg(other ? other->CodeValue() : QStringLiteral("-")));
    }

    int& Year() { return IntValue(0); }
    QStringList m_changes;
};

// An item whose parent is its code without the last two characters.
inline CTestItemTab MakeItem(const char* code, const char* name, const char* unit = "")
{
    CTestItemTab item;
    item.CodeValue() = QString::fromUtf8(code);
    const QString c = item.CodeValue();
    item.ParentValue() = c.size() > 2 ? c.left(c.size() - 2) : QString();
    item.NameValue() = QString::fromUtf8(name);
    item.UnitValue() = QString::fromUtf8(unit);
    return item;
}

class CodeTableTest : public KxDbTest
{
protected:
    void SetUp() override
    {
        KxDbTest::SetUp();
        if (IsSkipped())
            return;
        m_previousState = SetKxTabState(&m_state);
        m_previousOperator = KxContext().GetOperatorCode();
        m_previousUnit = KxContext().GetUnitCode();
        KxContext().SetOperator(QStringLiteral("101"), QStringLiteral("管理员"));
        KxContext().SetUnitCode(QString());
        m_prompt = std::make_unique<CScriptedPrompt>();
        SetUpTables();
    }
    // The tables a suite needs, made after the rest of the set-up.
    virtual void SetUpTables() {}
    void TearDown() override
    {
        if (m_prompt)
            m_prompt->Verify();
        m_prompt.reset();
        if (!IsSkipped()) {
            SetKxTabState(m_previousState);
            KxContext().SetOperator(m_previousOperator, QString());
            KxContext().SetUnitCode(m_previousUnit);
        }
        KxDbTest::TearDown();
    }

    CScriptedPrompt& Prompt() { return *m_prompt; }
    CKxTabState& State() { return m_state; }

    // The system tables the coded tables read: parameters, record operators, operators.
    void CreateSystemTables()
    {
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")));
        ASSERT_TRUE(CKxOperaters().CreateTable(Db(), 0));
        ASSERT_TRUE(CKxDw().CreateTable(Db(), 0));
    }

    // Operators with their names, stored and loaded into the application's list.
    void AddOperators(std::initializer_list<std::pair<const char*, const char*>> operators)
    {
        for (const auto& [code, name] : operators) {
            CKxOperaters op;
            op.CodeValue() = QString::fromUtf8(code);
            op.NameValue() = QString::fromUtf8(name);
            ASSERT_TRUE(op.InsertRecord(Db(), 0));
        }
        CKxOperaters().SelectRecords(Db(), 0, QString(), QString(), &State().Operators());
    }

    // Units by code and name (the short name is the name), then the unit list reloaded.
    void AddUnits(std::initializer_list<std::pair<const char*, const char*>> units)
    {
        for (const auto& [code, name] : units) {
            CKxDw unit;
            unit.CodeValue() = QString::fromUtf8(code);
            const QString c = unit.CodeValue();
            unit.ParentValue() = c.size() > 2 ? c.left(c.size() - 2) : QString();
            unit.NameValue() = QString::fromUtf8(name);
            unit.TextValue(unit.FindColumn(QStringLiteral("JA"))) = QString::fromUtf8(name);
            ASSERT_TRUE(unit.InsertRecord(Db(), 0));
        }
        ReloadUnits();
    }
    void ReloadUnits() { CKxDw().SelectRecords(Db(), 0, QString(), QString(), &State().Units()); }

    void GrantUnit(const char* op, const char* unit)
    {
        CSysCsParam row(Db());
        row.Set(4000, 1, QString::fromUtf8(unit), QString::fromUtf8(op));
        ASSERT_TRUE(row.Insert());
    }

    // Items of CTestItemTab: code, name, unit (empty: public).
    void AddItems(std::initializer_list<std::tuple<const char*, const char*, const char*>> items, int variant = 0)
    {
        for (const auto& [code, name, unit] : items) {
            CTestItemTab item = MakeItem(code, name, unit);
            item.BeforeSave(Db(), variant, 0, nullptr, nullptr);
            ASSERT_TRUE(item.InsertRecord(Db(), variant));
        }
    }

    static QStringList Codes(const CKxTabArray& records)
    {
        QStringList codes;
        for (const CKxTab& r : records)
            codes.append(r.CodeValue());
        return codes;
    }

private:
    CKxTabState m_state;
    CKxTabState* m_previousState = nullptr;
    QString m_previousOperator;
    QString m_previousUnit;
    std::unique_ptr<CScriptedPrompt> m_prompt;
};
