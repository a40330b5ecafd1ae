// The two ledger descriptors as the shell sees them: templates, the function tree, rights,
// operation names, where-used lists, accounting months and the new-year hooks.

#include "LedgerFixture.h"
#include "FormEntry.h"
#include "KxDataType.h"
#include "ModuleBroadcasts.h"
#include "ModuleLogNames.h"
#include "PrintSettings.h"
#include "RegistryKey.h"

namespace {

// "name(children)" of the top items, in catalogue order.
QStringList TreeShape(const CFormDataType& module)
{
    // Only direct children are counted: an entry two levels down carries the key of its own
    // parent, so it adds to no figure here. The result keeps the order of GetEntries, which lets a
    // test compare the whole menu with one list.
    QStringList shape;
    for (const CFormEntry& top : module.GetEntries()) {
        if (top.nParentKey != 0)
            continue;
        // The module is compared along with the key, so an entry of another module with the same
        // parent number is not counted. 设置(7) thus means seven entries whose parent key and module
        // are both those of 设置.
        int children = 0;
        for (const CFormEntry& e : module.GetEntries())
            children += e.nParentKey == top.nKey && e.nModule == top.nModule ? 1 : 0;
        shape.append(QStringLiteral("%1(%2)").arg(top.sName).arg(children));
    }
    return shape;
}

const CFormEntry* FindEntry(const CFormDataType& module, int key, int form)
{
    // Key and form are both needed, as they can differ: key 152 goes with form 153, key 100 with
    // form 120. The address belongs to the list that GetEntries gives, so look an entry up again
    // after RebuildCatalogue instead of keeping the pointer.
    for (const CFormEntry& e : module.GetEntries()) {
        if (e.nKey == key && e.nForm == form)
            return &e;
    }
    return nullptr;
}

} // namespace

class DescriptorTest : public LedgerTest
{
};

TEST_P(DescriptorTest, TemplatesAreRegisteredOnceByTheDoubleEntryKind)
{
    QList<int> numbers;
    for (CKxDocTemplate* t : KxDocTemplates()) {
        numbers.append(t->m_nTemplate);
        const int expected = t->m_nTemplate == 201 || t->m_nTemplate == 202 || t->m_nModule == 2 ? 310 : 309;
        EXPECT_EQ(t->m_nResourceId, expected) << t->m_nTemplate;
    }
    // The lists must agree in order and in length, so a template registered a second time by the
    // other ledger kind would appear twice and fail here.
    EXPECT_EQ(numbers, (QList<int>{100, 103, 101, 102, 108, 104, 106, 115, 113, 117, 110, 121, 122, 123, 131, 137,
                                   201, 202}));
    EXPECT_EQ(CFormDataType::FindDocTemplate(100)->m_nModule, 1);
    EXPECT_EQ(CFormDataType::FindDocTemplate(102)->m_nFlag, 1);
    EXPECT_EQ(CFormDataType::FindDocTemplate(101)->m_nFlag, 0);
}

TEST_P(DescriptorTest, TheUsersTabLabelRenamesTheDoubleEntryLedger)
{
    const QString key = QStringLiteral("Software\\zuzedad\\") + KxContext().GetProductKey();
    // The label has to be in the registry before the descriptor is made and registered. The name
    // check below is an EXPECT, so a wrong name still lets control reach the lines that clean up.
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("tablabel_1"), QStringLiteral("总账")));
    CZwDataType renamed;
    renamed.Register();
    EXPECT_EQ(renamed.m_strName, QStringLiteral("总账"));
    // The descriptor is a local object and has to leave the context before it goes out of scope,
    // or the context would keep a pointer to a dead object.
    KxContext().RemoveModule(&renamed);
    ASSERT_TRUE(CRegistryKey::DeleteValue(HKEY_CURRENT_USER, key, QStringLiteral("tablabel_1")));
    EXPECT_EQ(m_xm->m_strName, QStringLiteral("单式账"));
}

TEST_P(DescriptorTest, FunctionTreesOfBothKinds)
{
    // No fixed-asset or inventory module is registered, and a data file is open: their
    // detail ledgers are left out, the inventory payable and receivable ledgers stay.
    m_zw->RebuildCatalogue();
    m_xm->RebuildCatalogue();
    EXPECT_EQ(TreeShape(*m_zw), (QStringList{"设置(7)", "凭证(5)", "账簿(5)", "余额表(4)", "辅助账明细表(0)",
                                             "往来核算(2)", "现金流量表(3)", "数据管理及交换(5)"}));
    EXPECT_EQ(TreeShape(*m_xm), (QStringList{"设置(7)", "票据(9)", "记账(3)", "对账(2)", "账簿(3)", "余额表(4)",
                                             "辅助账明细表(0)", "往来核算(2)", "数据管理及交换(2)"}));
    EXPECT_EQ(FindEntry(*m_zw, 301, 301), nullptr);
    ASSERT_NE(FindEntry(*m_zw, 152, 153), nullptr);
    ASSERT_NE(FindEntry(*m_zw, 10101, 10101), nullptr);
    EXPECT_EQ(FindEntry(*m_zw, 10101, 10101)->sRightCode, QStringLiteral("0104"));
    EXPECT_EQ(FindEntry(*m_xm, 10101, 10101)->sRightCode, QStringLiteral("0204"));
    EXPECT_EQ(FindEntry(*m_xm, 100, 120)->sRightCode, QStringLiteral("0201"));
    EXPECT_EQ(FindEntry(*m_xm, 202, 6)->sRightCode, QStringLiteral("0261"));
    EXPECT_EQ(FindEntry(*m_xm, 202, 6)->sName, QStringLiteral("缴款单"));

    // Before the first log-in every item is there: 301 with its own module's code.
    KxContext().SetDatabase(nullptr);
    m_zw->RebuildCatalogue();
    // The data file goes back into the context before the first ASSERT, because a failed ASSERT
    // returns at once and would leave the context without a database.
    KxContext().SetDatabase(Db());
    ASSERT_NE(FindEntry(*m_zw, 301, 301), nullptr);
    EXPECT_EQ(FindEntry(*m_zw, 301, 301)->sRightCode, QStringLiteral("2120"));
    // The group grows from five entries to seven: the detail ledgers left out while a data file
    // was open are back.
    EXPECT_EQ(TreeShape(*m_zw).value(2), QStringLiteral("账簿(7)"));
}

TEST_P(DescriptorTest, RightsAndOperationNames)
{
    QStringList codes, names;
    CollectModuleRights(codes, names);
    EXPECT_EQ(codes.mid(0, 7), (QStringList{"0104", "0105", "0101", "0102", "0103", "0106", "0107"}));
    EXPECT_TRUE(codes.contains(QStringLiteral("0261")) && codes.contains(QStringLiteral("0262")));
    // The two lists run in parallel, so the place of a code in one is the place of its name in the
    // other.
    EXPECT_EQ(names[codes.indexOf(QStringLiteral("0261"))], QStringLiteral("缴款单查询"));
    EXPECT_EQ(names[codes.indexOf(QStringLiteral("0212"))], QStringLiteral("单据制作、记账"));
    EXPECT_EQ(codes.last(), QStringLiteral("0236"));

    // A name does not follow from the last two digits alone: 105 and 205 share one, but 130 has a
    // name where 230 has none, and likewise 103 and 203.
    const struct { int code; const char* name; } cases[] = {
        {105, "核算参数"}, {205, "核算参数"}, {130, "现金流量表"}, {230, ""}, {262, "缴款单"}, {203, ""}, {103, "外币汇率"}};
    for (const auto& c : cases)
        EXPECT_EQ(GetModuleLogFunctionName(c.code), QString::fromUtf8(c.name)) << c.code;
}

TEST_P(DescriptorTest, WhereUsedRowsByKey)
{
    QStringList lists[5];
    // The return value is the number of rows, and the lists hold the columns of those rows side by
    // side. A call starts them afresh: after nine rows for OPR the next call leaves exactly four.
    EXPECT_EQ(CollectCodeReferences(QStringLiteral("OPR"), lists), 9) << "five of book 1, four of book 2";
    // Only the tables the file has: the cash-flow and cashier tables come later.
    EXPECT_EQ(CollectCodeReferences(QStringLiteral("cwprg10"), lists), 4);
    EXPECT_EQ(lists[0], (QStringList{"CwBook1", "SysCsTab", "WBT", "ToZw"}));
    EXPECT_EQ(lists[3][1], QStringLiteral("Cs=4011"));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table YsMoney(KNO Char(30),typ Long)")));
    // Letter case does not matter: cwprg10 gave four rows, and CWPRG10 gives five because the
    // YsMoney table now exists. Its row comes last.
    EXPECT_EQ(CollectCodeReferences(QStringLiteral("CWPRG10"), lists), 5);
    EXPECT_EQ(lists[3].last(), QStringLiteral("typ = 1"));
    EXPECT_EQ(CollectCodeReferences(QStringLiteral("WBT"), lists), 2);
    EXPECT_EQ(lists[0], (QStringList{"CWPRG10", "CWPRG20"}));
    CollectCodeReferences(QStringLiteral("KXDW"), lists);
    EXPECT_TRUE(lists[2].contains(QStringLiteral("0会计科目表(复式账)")));
    EXPECT_EQ(lists[2].count(QStringLiteral("0辅助账科目表")), 1) << "the shared chart once";
}

TEST_P(DescriptorTest, AMonthBoundaryIsNotMovedOverAVoucher)
{
    // The voucher lies on 20250328. A move between 20250325 and 20250331 passes over it, one from
    // 20250328 starts on it, and both are refused. A move from 20250329 misses it and is allowed.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR1(HDO,T,TT,CER) Values('','20250328','202503','0001')")));
    QString name;
    EXPECT_EQ(m_zw->GetMonthSetting(&name), 204);
    EXPECT_EQ(name, QStringLiteral("会计月"));
    Prompt().ExpectMessage(QStringLiteral("修改前后时间内已有凭证，修改失败!"));
    EXPECT_FALSE(m_zw->CanChangePeriod(3, QStringLiteral("20250325"), QStringLiteral("20250331")));
    Prompt().ExpectMessage(QStringLiteral("修改前后时间内已有凭证，修改失败!"));
    EXPECT_FALSE(m_zw->CanChangePeriod(3, QStringLiteral("20250328"), QStringLiteral("20250330"))) << "on a boundary";
    EXPECT_TRUE(m_zw->CanChangePeriod(3, QStringLiteral("20250329"), QStringLiteral("20250331")));
    EXPECT_TRUE(m_xm->CanChangePeriod(3, QStringLiteral("20250325"), QStringLiteral("20250331"))) << "no bills";

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOK1(HDO,T,KNO,YE) Values('','20250101','1001','0')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOK1(HDO,T,KNO,YE) Values('','20250105','1001','1')")));
    // A change of month 2 leaves both rows alone. The change of month 1 below moves only the row
    // with YE 0, from 20250101 to 20241226, and the row of 20250105 keeps its date.
    EXPECT_TRUE(m_zw->OnPeriodChanged(2, QStringLiteral("20250126"), QStringLiteral("20250201")));
    EXPECT_EQ(Column(QStringLiteral("Select T From CWBOOK1 Order By YE")), QStringLiteral("20250101,20250105"));
    EXPECT_TRUE(m_zw->OnPeriodChanged(1, QStringLiteral("20241226"), QStringLiteral("20250101")));
    EXPECT_EQ(Column(QStringLiteral("Select T From CWBOOK1 Order By YE")), QStringLiteral("20241226,20250105"));
}

TEST_P(DescriptorTest, PrintDefaultsOfTheVoucherAndTheAgingTables)
{
    CPrintSettings voucher;
    m_zw->SetDefaultPrintSettings(101, QString(), &voucher);
    EXPECT_EQ(voucher.PageLeft, 650);
    EXPECT_EQ(voucher.PageRow, 30);
    EXPECT_EQ(voucher.ColumnWidths, (QList<int>{30, 40, 12, 12}));
    CPrintSettings aging;
    m_zw->SetDefaultPrintSettings(139, QString(), &aging);
    // A negative font height asks Windows for the height of the characters, not of the whole cell.
    EXPECT_EQ(aging.Fonts[2].lfHeight, -12);
    CPrintSettings other;
    // The value is read before the call, so the check holds whatever the default is: a number
    // without defaults of its own, such as 999, leaves it as it was.
    const int left = other.PageLeft;
    m_zw->SetDefaultPrintSettings(999, QString(), &other);
    EXPECT_EQ(other.PageLeft, left);
}

KX_INSTANTIATE_BACKENDS(DescriptorTest);
