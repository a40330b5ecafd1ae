// The catalogue dialog driven offscreen by keys and clicks, with screenshots: its class filter
// lists that class only and is kept between uses in mode 0 (not in mode 1); an item added in
// another class moves the filter with it; the list's opening view shows big/small units.

#include "ChCatalogue.h"
#include "ChCatalogueDialogs.h"
#include "ChCodeTables.h"
#include "ChDataType.h"
#include "InventoryFixture.h"
#include "KxLayout.h"
#include "KxListCtrl.h"
#include "KxPrompt.h"
#include "OperatingEnvironment.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
QString Cn(const char* text) { return QString::fromUtf8(text); }
} // namespace

class ChDlgTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        CreateCatalogueBook(true);
        // Two items of class 0 (one in boxes of 12), one of class 1.
        for (const auto& [code, name, unit, big, itemClass, factor] :
             {std::tuple{"0001", "苹果", "个", "", "0", 0}, {"0002", "梨", "个", "箱", "0", 12},
              {"0003", "钢材", "吨", "", "1", 0}}) {
            CCh item;
            item.CodeValue() = QString::fromLatin1(code);
            item.NameValue() = Cn(name);
            item.TextValue(CCh::kUnit) = Cn(unit);
            item.TextValue(CCh::kBigUnit) = Cn(big);
            item.TextValue(CCh::kClass) = QString::fromLatin1(itemClass);
            item.TextValue(CCh::kCategory) = QStringLiteral("01");
            item.NumValue(CCh::kFactor) = factor;
            item.IntValue(CCh::kPriceDecimals) = 2;
            ASSERT_TRUE(item.InsertRecord(Db(), 0));
        }
    }
    static QStringList Rows(CChDlg& dlg, int column = 0)
    {
        QStringList rows;
        auto* list = dlg.GetList();
        for (int r = 0; r < list->GetRowCount(); ++r)
            rows.append(list->GetItemText(r, column));
        return rows;
    }
    static void Choose(CChDlg& dlg, int id, int index)
    {
        auto* combo = qobject_cast<QComboBox*>(KxFindControl(&dlg, id));
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
    }
    // A new item of class 1 typed into the record dialog.
    static void TypeIntoItem(QWidget* w)
    {
        KxTest::TypeInto(w, 1406, QStringLiteral("0004"));
        KxTest::TypeInto(w, 1407, Cn("铜材"));
        KxTest::TypeInto(w, 1009, Cn("吨"));
        KxTest::TypeInto(w, 1047, QStringLiteral("01"));
        auto* combo = qobject_cast<QComboBox*>(KxFindControl(w, 2002));
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        QTest::keyClick(combo, Qt::Key_Down);
    }
    static QString Chosen(CChDlg& dlg, int id)
    {
        return qobject_cast<QComboBox*>(KxFindControl(&dlg, id))->currentText();
    }
};

TEST_P(ChDlgTest, TheClassFilterListsThatClassAndIsKeptInModeZeroOnly)
{
    GrantRights({"0704"});
    {
        CChDlg dlg(Db(), 0, false, QString(), QString());
        dlg.show();
        EXPECT_EQ(Rows(dlg).join(u','), QStringLiteral("0001,0002,0003"));
        Choose(dlg, 2002, 2); // 全部, 0 商品, 1 原材料
        EXPECT_EQ(Rows(dlg).join(u','), QStringLiteral("0003"));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("inventory_catalogue_class_filter"));
        dlg.reject();
    }
    {
        CChDlg again(Db(), 0, false, QString(), QString());
        again.show();
        EXPECT_EQ(Chosen(again, 2002), Cn("1 原材料"));
        EXPECT_EQ(Rows(again).join(u','), QStringLiteral("0003"));
        Choose(again, 2002, 1);
        again.reject();
    }
    // Picking from a document grid neither reads nor writes the kept filters.
    {
        CChDlg picking(Db(), 1, false, QString(), QString());
        picking.show();
        EXPECT_EQ(Chosen(picking, 2002), Cn("全部"));
        Choose(picking, 2002, 2);
        picking.reject();
    }
    CChDlg last(Db(), 0, false, QString(), QString());
    last.show();
    EXPECT_EQ(Chosen(last, 2002), Cn("0 商品"));
    EXPECT_EQ(Rows(last).join(u','), QStringLiteral("0001,0002"));
    last.reject();
}

TEST_P(ChDlgTest, AnItemAddedInAnotherClassTakesTheFilterWithIt)
{
    GrantRights({"0704"});
    CChDlg dlg(Db(), 1, false, QString(), QString());
    dlg.show();
    Choose(dlg, 2002, 1);
    ASSERT_EQ(Rows(dlg).join(u','), QStringLiteral("0001,0002"));
    KxTest::WhenModalShown([](QWidget* w) {
        TypeIntoItem(w);
        // The add command offers the next item at once, in the same dialog: it is declined.
        auto* watch = new QTimer(w);
        auto hidden = std::make_shared<bool>(false);
        QObject::connect(watch, &QTimer::timeout, w, [w, watch, hidden] {
            if (!w->isVisible()) {
                *hidden = true;
            } else if (*hidden) {
                watch->deleteLater();
                KxTest::ClickControl(w, IDCANCEL);
            }
        });
        watch->start(10);
        KxTest::ClickControl(w, IDOK);
    });
    KxTest::ClickControl(&dlg, 1408);
    EXPECT_EQ(Chosen(dlg, 2002), Cn("1 原材料"));
    EXPECT_EQ(Rows(dlg).join(u','), QStringLiteral("0003,0004"));
    dlg.reject();
}

TEST_P(ChDlgTest, TheOpeningViewShowsBigAndSmallUnits)
{
    GrantRights({"0704", "0705"});
    ChItemOpeningHooks hooks;
    hooks.fill = [](CKxDatabase*, const QString&, const QString& warehouse, CKxTabArray& records) {
        for (int i = 0; i < records.GetSize(); ++i)
            records[i].TextValue(CCh::kNote) = warehouse == QLatin1String("01") && records[i].CodeValue() == "0002"
                                                   ? QStringLiteral("25;37.5;0")
                                                   : QString();
        return true;
    };
    const ChItemOpeningHooks previous = SetChItemOpeningHooks(hooks);
    CChDlg dlg(Db(), 1, false, QStringLiteral("01"), QString());
    dlg.show();
    EXPECT_EQ(KxFindControl(&dlg, 1418), nullptr) << "the dialog has no opening-balance switch";
    // The catalogue window's command switches the list's view.
    dlg.m_tabs.m_nOpeningBalance = 1;
    dlg.RefillCurrentView();
    EXPECT_EQ(Rows(dlg, 3).join(u','), QStringLiteral("0,2/1,0"));
    EXPECT_EQ(Rows(dlg, 4).join(u','), QStringLiteral(",18/1.5,"));
    EXPECT_EQ(Rows(dlg, 2).join(u','), Cn("个,箱/个,吨"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("inventory_catalogue_opening"));
    dlg.reject();
    SetChItemOpeningHooks(previous);
}

// A production document's pick: raw materials and semi-finished goods for an issue, semi-finished
// and finished goods for a receipt, in the list and in the class filter alike.
TEST_P(ChDlgTest, AProductionPickListsOnlyItsClasses)
{
    GrantRights({"0704"});
    const struct
    {
        int subset;
        const char* rows;
        const char* classes;
    } cases[] = {{0, "0003", "全部,1 原材料,2 半成品"}, {1, "", "全部,2 半成品,3 产成品"}};
    for (const auto& c : cases) {
        CChDlg dlg(Db(), 1, false, QString(), QString());
        dlg.m_production[0] = 0;
        dlg.m_production[1] = 1;
        dlg.m_production[2] = c.subset;
        dlg.show();
        EXPECT_EQ(Rows(dlg).join(u','), QString::fromLatin1(c.rows)) << c.subset;
        auto* combo = qobject_cast<QComboBox*>(KxFindControl(&dlg, 2002));
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i)
            entries.append(combo->itemText(i));
        EXPECT_EQ(entries.join(u','), Cn(c.classes)) << c.subset;
        dlg.reject();
    }
    // Without the restriction every class.
    CChDlg all(Db(), 1, false, QString(), QString());
    all.show();
    EXPECT_EQ(Rows(all).join(u','), QStringLiteral("0001,0002,0003"));
    all.reject();
}

KX_INSTANTIATE_BACKENDS(ChDlgTest);
