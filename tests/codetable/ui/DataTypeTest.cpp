// The module descriptor base: registration and tab labels, lookups among the registered
// modules, the broadcasts built on them, formula variables of a new data file, the
// carry-forward check and the refresh of a module's function-box item.

#include "CodeTableFixture.h"
#include "FormulaVarList.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "RegistryKey.h"

#include <QTreeWidgetItem>

#include <gtest/gtest.h>

namespace {

// A module with fixed answers to each broadcast; two instances that differ in type and name are
// enough to show how the answers are merged.
class CTestModule : public CKxDataType
{
public:
    CTestModule(int type, const QString& name) : m_type(type) { m_strName = name; }

    void RegisterTemplates() override
    {
        // The type given to the constructor reaches m_nType only here, during registration. A test
        // that skips Register has to set m_nType itself.
        m_nType = m_type;
        m_nResourceId = 300 + m_type;
    }
    void GetFunctionRights(QStringList& codes, QStringList& names) override
    {
        // One code of each form: "01" is relative and gets the module's number in front, while
        // "0799" is already complete and is passed on unchanged.
        codes << QStringLiteral("01") << QStringLiteral("0799");
        names << QStringLiteral("一") << QStringLiteral("二");
    }
    void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override
    {
        // The comparison is case-sensitive, yet the broadcast test asks for "opr", so the
        // collecting function has to hand over the name in upper case.
        if (table != QLatin1String("OPR"))
            return;
        // The five lists run in parallel: entry n of each describes the same place, so every list
        // must grow by the same number of entries, with empty strings where there is no condition.
        // The PWR entry is equal for all instances, while the SysCsTab entry differs by the module
        // type in its condition.
        tables << QStringLiteral("PWR") << QStringLiteral("SysCsTab");
        columns << QStringLiteral("OPNO") << QStringLiteral("CsVal");
        captions << m_strName + QStringLiteral("权限表") << m_strName + QStringLiteral("单位表");
        fileConditions << QString() << QStringLiteral("Cs=4000 And CsN=%1").arg(m_type);
        serverConditions << QString() << QString();
    }
    void AddOwnFormulaVariables(CFormulaVarList& list) override
    {
        list.SetVariable(QStringLiteral("#gz"), QStringLiteral("gzze()"), 4, QStringLiteral("工资总额"));
    }
    void FillFunctionTree(CKxTreeCtrl* tree, QTreeWidgetItem* item) override
    {
        m_filled.append(item);
        Q_UNUSED(tree);
    }

    QList<QTreeWidgetItem*> m_filled;

private:
    int m_type;
};

// A function box that has an item for type 6 only and records which types it was asked for, so a
// module without an item can be told from one that never asked.
class CTestFunctionBox : public IKxFunctionBox
{
public:
    QTreeWidgetItem* ClearModuleItem(int type, CKxTreeCtrl** tree) override
    {
        m_asked.append(type);
        *tree = nullptr;
        return type == 6 ? &m_item : nullptr;
    }
    QTreeWidgetItem m_item;
    QList<int> m_asked;
};

// Keeps the context's module list as it was.
class CModulesGuard
{
public:
    CModulesGuard() : m_modules(KxContext().GetModules()) {}
    ~CModulesGuard()
    {
        for (CKxDataType* m : KxContext().GetModules())
            KxContext().RemoveModule(m);
        // Added back in the saved order, because the list is ordered: a newly registered module
        // goes to its end.
        for (CKxDataType* m : m_modules)
            KxContext().AddModule(m);
    }

private:
    QList<CKxDataType*> m_modules;
};

} // namespace

TEST(DataType, RegistrationTakesTheUsersTabLabel)
{
    CModulesGuard guard;
    const QString key = QStringLiteral("Software\\zuzedad\\") + KxContext().GetProductKey();
    // The label must be in the registry before Register runs, since that is when it replaces
    // m_strName. Type 1 gets no label here and therefore keeps the name from its constructor.
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("tablabel_6"), QStringLiteral("薪资")));
    CTestModule payroll(6, QStringLiteral("工资")), ledger(1, QStringLiteral("账务"));
    payroll.Register();
    ledger.Register();
    EXPECT_EQ(payroll.m_nType, 6);
    EXPECT_EQ(payroll.m_nResourceId, 306);
    EXPECT_EQ(payroll.m_strName, QStringLiteral("薪资"));
    EXPECT_EQ(ledger.m_strName, QStringLiteral("账务"));
    ASSERT_GE(KxContext().GetModules().size(), 2);
    EXPECT_EQ(KxContext().GetModules().last(), &ledger);

    // With true the lookup skips disabled modules, with false it returns them as well; an unknown
    // type gives a null pointer either way.
    EXPECT_EQ(FindModuleDataType(6, true), &payroll);
    payroll.m_bEnabled = 0;
    EXPECT_EQ(FindModuleDataType(6, false), &payroll);
    EXPECT_EQ(FindModuleDataType(6, true), nullptr);
    EXPECT_EQ(FindModuleDataType(9, false), nullptr);
}

TEST(DataType, BroadcastsOverTheRegisteredModules)
{
    CModulesGuard guard;
    CTestModule ledger(1, QStringLiteral("账务")), payroll(6, QStringLiteral("工资"));
    ledger.Register();
    payroll.Register();

    // The same place named twice counts once, whatever its caption.
    QStringList lists[5];
    // Two modules name two places each, four in all. Both PWR entries are equal in table, column
    // and conditions, so one is dropped and 3 remain; the caption kept is that of the module
    // registered first.
    EXPECT_EQ(CollectCodeReferences(QStringLiteral("opr"), lists), 3);
    EXPECT_EQ(lists[0], (QStringList{"PWR", "SysCsTab", "SysCsTab"}));
    EXPECT_EQ(lists[2], (QStringList{"账务权限表", "账务单位表", "工资单位表"}));
    EXPECT_EQ(CollectCodeReferences(QStringLiteral("KXDW"), lists), 0);

    QStringList codes, names;
    CollectModuleRights(codes, names);
    // Relative "01" becomes "0101" for module 1 and "0601" for module 6. Unlike code references,
    // rights are not merged, so "0799" appears twice.
    EXPECT_EQ(codes, (QStringList{"0101", "0799", "0601", "0799"}));
    EXPECT_EQ(names.size(), 4);

    // The module refreshes its own item of the function box, when there is one.
    payroll.RefreshFunctionTree();
    EXPECT_TRUE(payroll.m_filled.isEmpty());
    CTestFunctionBox box;
    IKxFunctionBox* previous = SetKxFunctionBox(&box);
    payroll.RefreshFunctionTree();
    ledger.RefreshFunctionTree();
    // The box lives on this test's stack, so the previous one is put back before the scope ends;
    // otherwise the global pointer would outlive its object.
    SetKxFunctionBox(previous);
    EXPECT_EQ(box.m_asked, (QList<int>{6, 1}));
    EXPECT_EQ(payroll.m_filled, (QList<QTreeWidgetItem*>{&box.m_item}));
    // The ledger did ask the box, as the 1 in m_asked shows, but got a null item, and then
    // FillFunctionTree is not called.
    EXPECT_TRUE(ledger.m_filled.isEmpty());
}

class DataTypeDbTest : public CodeTableTest
{
};

TEST_P(DataTypeDbTest, NewDataFilesAndCarryForward)
{
    ASSERT_TRUE(Db()->Execute(
        QStringLiteral("CREATE TABLE KXVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE Long)")));
    CTestModule payroll(6, QStringLiteral("工资"));
    // Set by hand because this module is not registered, which also leaves the context's module
    // list untouched.
    payroll.m_nType = 6;
    ASSERT_TRUE(payroll.AddFormulaVariables(Db(), 0));
    // A second list loaded from the table, so the variable found below must really have been
    // stored and not merely kept in memory.
    CFormulaVarList read(6, 0);
    ASSERT_TRUE(read.Load(*Db()));
    CFormulaVar var;
    ASSERT_TRUE(read.Find(QStringLiteral("#gz"), &var));
    EXPECT_EQ(var.m_strExp, QStringLiteral("gzze()"));

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table GZ1(A Long)")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table GZ2(A Long)")));
    // Starts with old text to show that a passed check clears the message instead of leaving what
    // an earlier check wrote.
    QString message = QStringLiteral("旧");
    EXPECT_EQ(payroll.CheckCarryForward(0, QStringLiteral("工资"), QStringLiteral("GZ1 GZ2"), 0, Db(), &message), 0);
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(payroll.CheckCarryForward(0, QStringLiteral("工资"), QString(), 0, Db(), &message), 0);
    // A table the new file does not have holds nothing to be overwritten.
    EXPECT_EQ(payroll.CheckCarryForward(0, QStringLiteral("工资"), QStringLiteral("GZ1 GZ9"), 0, Db(), &message), 0);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GZ2(A) Values(1)")));
    // The table names may be separated by a tab as well as by a space. GZ1 is still empty, so the
    // single row in GZ2 is enough to refuse the carry-forward, and the message starts with the
    // title passed in.
    EXPECT_EQ(payroll.CheckCarryForward(0, QStringLiteral("工资"), QStringLiteral("GZ1\tGZ2"), 0, Db(), &message), -1);
    EXPECT_EQ(message, QStringLiteral("工资：已有内容，不能结转！"));
}

KX_INSTANTIATE_BACKENDS(DataTypeDbTest);
