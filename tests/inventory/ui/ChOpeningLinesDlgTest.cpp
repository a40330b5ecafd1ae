// Dialog 821 driven offscreen by keys and clicks, with screenshots: lines per batch and expiry
// typed in big and small units with their tax, each refusal with its message, the total row,
// the duplicate rules by cost method, deleting after the question; and from dialog 816 the lines
// become the item's opening rows of the stock tables, saved with the item.

#include "AccountingPeriods.h"
#include "ChCatalogue.h"
#include "ChCatalogueDialogs.h"
#include "ChCodeTables.h"
#include "ChOpeningLinesDlg.h"
#include "InventoryFixture.h"
#include "KxLayout.h"
#include "KxListCtrl.h"
#include "KxPrompt.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using KxTest::ClickControl;
using KxTest::TypeInto;

namespace {
QString U8(const char* text) { return QString::fromUtf8(text); }

QStringList Rows(CChOpeningLinesDlg& dlg)
{
    QStringList rows;
    CKxListCtrl* list = dlg.List();
    for (int r = 0; r < list->GetRowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells.append(list->GetItemText(r, c));
        rows.append(cells.join(u'|'));
    }
    return rows;
}
} // namespace

class ChOpeningLinesDlgTest : public InventoryTest
{
protected:
    void PrepareDatabase() override { CreateCatalogueBook(true); }
    // An item in 个 and boxes of 12 with input tax 13 %, the given methods.
    static CCh Item(int costMethod, int otherMethod)
    {
        CCh item;
        item.CodeValue() = QStringLiteral("0001");
        item.NameValue() = U8("苹果");
        item.TextValue(CCh::kUnit) = U8("个");
        item.TextValue(CCh::kBigUnit) = U8("箱");
        item.NumValue(CCh::kFactor) = 12;
        item.NumValue(CCh::kInputTax) = 13;
        item.IntValue(CCh::kPriceDecimals) = 2;
        item.Group3Value(CCh::kCostMethod) = costMethod;
        item.Group3Value(CCh::kOtherMethod) = otherMethod;
        return item;
    }
    // 新增 (or the next line of an add), the texts typed, 确认.
    void Line(CChOpeningLinesDlg& dlg, const char* batch, const char* expiry, const char* qty, const char* amount,
              const char* refusal = nullptr)
    {
        if (!dlg.IsEditingLine())
            ClickControl(&dlg, 1047);
        if (KxFindControl(&dlg, 1015)->isEnabled())
            TypeInto(&dlg, 1015, QString::fromLatin1(batch));
        if (KxFindControl(&dlg, 1060)->isEnabled())
            TypeInto(&dlg, 1060, QString::fromLatin1(expiry));
        TypeInto(&dlg, 1024, QString::fromLatin1(qty));
        TypeInto(&dlg, 1028, QString::fromLatin1(amount));
        if (refusal)
            Prompt().ExpectMessage(U8(refusal));
        ClickControl(&dlg, IDOK);
        Prompt().Verify();
        EXPECT_TRUE(dlg.isVisible()) << "a line is confirmed in the dialog";
    }
};

TEST_P(ChOpeningLinesDlgTest, BatchesAndExpiriesEachWithTheirRefusals)
{
    StoreParam(0, 1);
    // First in, first out: a batch may come twice, but always with its one expiry.
    CChOpeningLinesDlg dlg(Db(), Item(1, 3), true);
    dlg.show();
    EXPECT_EQ(dlg.List()->GetRowCount(), 0);
    // 2/5 is two boxes and five: 29; the tax of 290 at 13 % is 33.36.
    Line(dlg, "A", "20051231", "2/5", "290");
    EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(&dlg, 1043))->text(), QString()) << "cleared for the next line";
    EXPECT_EQ(Rows(dlg), QStringList({U8("A|20051231|2/5|120/10|290.00|33.36")}));
    Line(dlg, "A", "20060101", "1", "10", "此批号有多个效期！");
    Line(dlg, "B", "20050230", "1", "10", "此效期不正确！");
    Line(dlg, "B", "2005013", "1", "10", "此效期不正确！");
    Line(dlg, "B", "", "1", "10", "未录入效期！");
    Line(dlg, "", "20051231", "1", "10", "未录入批号！");
    Line(dlg, "B", "20051231", "0", "0", "未录入有效的数量、或金额！");
    Line(dlg, "B", "20060301", "1", "12");
    // A plain quantity counts boxes. Two lines: a total row after them.
    EXPECT_EQ(Rows(dlg), QStringList({U8("A|20051231|2/5|120/10|290.00|33.36"),
                                      U8("B|20060301|1/0|12/1|12.00|1.38"), U8("合计||3/5||302.00|34.74")}));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("inventory_opening_lines"));
    // 取消 ends the editing only; the total row can be neither changed nor deleted alone.
    ClickControl(&dlg, IDCANCEL);
    EXPECT_TRUE(dlg.isVisible());
    dlg.List()->SelectRow(2);
    EXPECT_FALSE(KxFindControl(&dlg, 1048)->isEnabled());
    EXPECT_FALSE(KxFindControl(&dlg, 1049)->isEnabled());
    // A line changed in place, then one deleted after the question.
    dlg.List()->SelectRow(1);
    ClickControl(&dlg, 1048);
    TypeInto(&dlg, 1028, QStringLiteral("24"));
    ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.IsEditingLine());
    EXPECT_EQ(dlg.m_lines.amounts, QList<double>({290, 24}));
    dlg.List()->SelectRow(0);
    Prompt().ExpectMessage(U8("真的要删除吗？"), IDNO);
    ClickControl(&dlg, 1049);
    EXPECT_EQ(dlg.m_lines.size(), 2);
    Prompt().ExpectMessage(U8("真的要删除吗？"), IDYES);
    ClickControl(&dlg, 1049);
    Prompt().Verify();
    EXPECT_EQ(Rows(dlg), QStringList({U8("B|20060301|1/0|24/2|24.00|2.76")}));
    ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_lines.batches, QStringList({"B"}));
}

TEST_P(ChOpeningLinesDlgTest, DuplicateBatchesByCostMethodAndNoTaxForSmallTaxpayers)
{
    // Moving average refuses a batch twice; first in, first out takes it.
    for (const int cost : {0, 1}) {
        CChOpeningLinesDlg dlg(Db(), Item(cost, 1), true);
        dlg.show();
        EXPECT_FALSE(KxFindControl(&dlg, 1043)->isVisibleTo(&dlg)) << "no tax row without parameter 0";
        Line(dlg, "A", "", "1", "10");
        Line(dlg, "A", "", "2", "20", cost == 0 ? "此批号已存在！" : nullptr);
        EXPECT_EQ(dlg.m_lines.size(), cost == 0 ? 1 : 2) << cost;
        EXPECT_EQ(dlg.m_lines.taxes, QList<double>(dlg.m_lines.size(), 0.0));
        dlg.reject();
    }
    // Not editable: the lines only.
    CChOpeningLinesDlg shown(Db(), Item(0, 1), false);
    shown.m_lines.Append(QStringLiteral("A"), QString(), QString(), 1, 10, 0);
    shown.show();
    for (const int id : {1047, 1048, 1049, IDOK})
        EXPECT_FALSE(KxFindControl(&shown, id)->isEnabled()) << id;
    EXPECT_EQ(Rows(shown), QStringList({U8("A|0/1|120/10|10.00")}));
    shown.reject();
}

TEST_P(ChOpeningLinesDlgTest, SpecificIdentificationTakesOneIdentityNumberALine)
{
    StoreParam(0, 1);
    CChOpeningLinesDlg dlg(Db(), Item(2, 0), true);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    KxTest::Pump();
    // Neither quantity nor price: each identity number is one piece.
    EXPECT_FALSE(KxFindControl(&dlg, 1024)->isVisibleTo(&dlg));
    EXPECT_FALSE(KxFindControl(&dlg, 1026)->isVisibleTo(&dlg));
    EXPECT_TRUE(KxFindControl(&dlg, 1058)->isVisibleTo(&dlg));
    const auto line = [&](const char* identity, const char* amount, const char* refusal) {
        if (!dlg.IsEditingLine())
            ClickControl(&dlg, 1047);
        EXPECT_TRUE(KxFindControl(&dlg, 1058)->hasFocus()) << "the identity number is typed first";
        TypeInto(&dlg, 1058, QString::fromLatin1(identity));
        TypeInto(&dlg, 1028, QString::fromLatin1(amount));
        if (refusal)
            Prompt().ExpectMessage(U8(refusal));
        ClickControl(&dlg, IDOK);
        Prompt().Verify();
    };
    // 113 with its tax of 13 %: 13.00.
    line("1001", "113", nullptr);
    EXPECT_EQ(Rows(dlg), QStringList({U8("1001|113.00|13.00")}));
    line("1001", "50", "此身份号已存在！");
    line("", "50", "未录入身份号！");
    line("1002", "226", nullptr);
    EXPECT_EQ(Rows(dlg), QStringList({U8("1001|113.00|13.00"), U8("1002|226.00|26.00"), U8("合计|339.00|39.00")}));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("inventory_opening_identities"));
    ClickControl(&dlg, IDCANCEL);
    ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_lines.identities, QStringList({"1001", "1002"}));
    EXPECT_EQ(dlg.m_lines.quantities, QList<double>({1, 1}));
    EXPECT_EQ(dlg.m_lines.taxes, QList<double>({13, 26}));
}

// From the item dialog: 年初余额 opens the lines, and the item is saved with them as its
// opening rows in the stock tables.
TEST_P(ChOpeningLinesDlgTest, TheItemDialogSavesItsLinesAsOpeningRows)
{
    CAccountingPeriods periods(Db(), 7);
    ASSERT_TRUE(periods.CreateTable());
    OpenYear(GetAppEnvironment().m_nPY, 0);
    InstallItemOpeningBalances();
    AddFirstWarehouse();
    GrantRights({"0704", "0705"});
    const QString warehouse = QStringLiteral("01");
    CCh record;
    CChModifyDlg dlg(Db());
    dlg.SetFilters(&warehouse, nullptr, nullptr);
    dlg.AttachTable(&record, 0, 1, 1, 0);
    dlg.show();
    TypeInto(&dlg, 1406, QStringLiteral("0001"));
    TypeInto(&dlg, 1407, U8("苹果"));
    TypeInto(&dlg, 1009, U8("个"));
    TypeInto(&dlg, 1047, QStringLiteral("01"));
    auto* other = qobject_cast<QComboBox*>(KxFindControl(&dlg, 1051));
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Home);
    QTest::keyClick(other, Qt::Key_Down); // 批次
    ASSERT_TRUE(KxFindControl(&dlg, 1014)->isEnabled());
    KxTest::WhenModalShown([this](QWidget* w) {
        auto* lines = qobject_cast<CChOpeningLinesDlg*>(w);
        ASSERT_NE(lines, nullptr);
        Line(*lines, "P1", "", "3", "30");
        Line(*lines, "P2", "", "2", "24");
        ClickControl(lines, IDCANCEL);
        ClickControl(lines, IDOK);
    });
    ClickControl(&dlg, 1014);
    EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(&dlg, 1028))->text(), QStringLiteral("54"));
    Prompt().ExpectMessage(U8("第一种"), IDYES);
    ClickControl(&dlg, IDOK);
    Prompt().Verify();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(PNO) || ':' || Cast(Round(F*NU) As Integer) || ':' || "
                                    "Cast(Round(F*MY) As Integer) From PCH0 Where YW='' Order By PNO")),
              QStringLiteral("P1:3:30,P2:2:24"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From CH")), QStringLiteral("0001"));
}

KX_INSTANTIATE_BACKENDS(ChOpeningLinesDlgTest);
