// The sales price and stock-level windows (template 169) driven offscreen by keys and clicks,
// with screenshots: opened through dialogs 849 and 840 on a class, a new table showing the
// values in force (grey), an unchanged save storing nothing, typed prices stored against the
// earlier ones, other classes' rows left alone, big-unit levels stored in small units, the
// read-only states, a catalogue that could not be read never emptying the table, the columns
// rebuilt after a new price kind, and stepping between tables.

#include "ChCodeTables.h"
#include "ChxjDateDialogs.h"
#include "ChxjDoc.h"
#include "FormDefinition.h"
#include "InventoryFixture.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "PrintSettings.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTest>

#include <memory>

using KxTest::ClickControl;

class ChxjDocTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        ASSERT_TRUE(CChDataType().CreateTables(Db()));
        ASSERT_TRUE(CAccountingPeriods(Db(), 7).CreateTable());
        ASSERT_TRUE(CreateFormTables(Db()));
        ASSERT_TRUE(CPrintSettings::EnsureFontTable(Db()));
        ASSERT_TRUE(CPrintSettings::EnsurePageSetTable(Db()));
        ASSERT_TRUE(CPrintSettings::EnsureFieldWidthTable(Db()));
    }
    void SetUp() override
    {
        InventoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenYear(2005, 1);
        GrantRights({"0780", "0781", "0782", "0783"});
        // A01 in boxes of 12, B02 plain, both of class 1; C03 of class 2.
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Insert Into CH(KNO,NA,GG,DW,BDW,DWN,NUDOT,DJDOT,Ben,HS,CHZ) Values "
            "('A01','苹果','大','个','箱',12,0,2,'0','0','1'),('B02','梨','','斤','',0,2,2,'0','0','1'),"
            "('C03','铁','','吨','',0,2,2,'0','0','2')")));
        AddKind("1", "批发价");
        AddKind("2", "零售价");
        // February's prices: A01 10 a piece and 110 a box, B02 5, C03 70.
        Table(0, "20050215", {{"A01", 0, "1", 10}, {"A01", 1, "1", 110}, {"B02", 0, "1", 5}, {"C03", 0, "1", 70}});
    }
    void TearDown() override
    {
        view.reset();
        doc.reset();
        InventoryTest::TearDown();
    }
    void AddKind(const char* code, const char* name)
    {
        CChx kind;
        kind.CodeValue() = QString::fromLatin1(code);
        kind.NameValue() = QString::fromUtf8(name);
        ASSERT_TRUE(kind.InsertRecord(Db(), 0));
    }
    struct Value
    {
        const char* item;
        int unit;
        const char* kind;
        double value;
    };
    void Table(int kind, const char* date, std::initializer_list<Value> values, const char* reviewer = "")
    {
        CChxjRecordArray rows;
        for (const Value& v : values) {
            CChxjRecord r;
            r.KNO = QString::fromLatin1(v.item);
            r.DW = v.unit;
            r.CHX = QString::fromLatin1(v.kind);
            r.PR = v.value;
            r.T = QString::fromLatin1(date);
            r.CHZ = r.KNO == QLatin1String("C03") ? QStringLiteral("2") : QStringLiteral("1");
            r.OPR[0] = QStringLiteral("101");
            rows.append(r);
        }
        QString message;
        ASSERT_TRUE(CChxjRecord::SaveTable(Db(), kind, QString(), QString(), QString::fromLatin1(date), rows, &message))
            << qPrintable(message);
        if (*reviewer) {
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Update ") + CChxjRecord::GetTableName(kind)
                                          + QStringLiteral(" Set OPR1=? Where T=?"),
                                      QString(), {QString::fromLatin1(reviewer), QString::fromLatin1(date)}));
        }
    }
    // "item/unit/kind/value" of one date, in key order.
    QStringList Stored(int kind, const char* date)
    {
        QStringList lists[4];
        Db()->QueryStringColumns(QStringLiteral("Select KNO,DW,CHX,PR From ") + CChxjRecord::GetTableName(kind)
                                     + QStringLiteral(" Where T=? Order By KNO,DW,CHX"),
                                 QString(), {QString::fromLatin1(date)}, lists, 4);
        QStringList rows;
        for (int i = 0; i < lists[0].size(); ++i)
            rows.append(lists[0][i].trimmed() + u'/' + lists[1][i].trimmed() + u'/' + lists[2][i].trimmed() + u'/'
                        + DoubleToText(TextToDouble(lists[3][i])));
        return rows;
    }
    void Make(int kind)
    {
        view.reset();
        doc = std::make_unique<CChxjDoc>();
        doc->m_pTemplate = &docTemplate;
        doc->m_nTemplate = 169;
        doc->m_entry.nForm = kind;
        doc->m_nModule = 7;
        doc->m_pDb = Db();
        doc->InitDocument();
    }
    // Opens as the function tree does: 849 answered by `choose`, then the rows and the window.
    bool Open(int kind, const std::function<void(QWidget*)>& choose)
    {
        Make(kind);
        KxTest::WhenModalShown(choose);
        if (!doc->CanOpen(1))
            return false;
        Load();
        return true;
    }
    void Load()
    {
        doc->LoadFormat();
        doc->LoadData();
        doc->Rebuild();
        doc->RefreshReadOnly();
    }
    void Show(const char* screenshot)
    {
        view = std::make_unique<CChxjView>();
        view->SetDocument(doc.get());
        view->resize(900, 400);
        view->OnInitialUpdate();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        KxTest::Pump();
        KxTest::SaveScreenshot(view.get(), QString::fromLatin1(screenshot));
    }
    // The shown column of value kind `code`.
    int KindColumn(const QString& code) const
    {
        for (int k = 0; k < doc->m_nShownColumns; ++k)
            if (doc->IsValueColumn(k) && doc->m_def.aColumns[doc->m_columnPositions[k]].sFormula.endsWith(u'/' + code))
                return k;
        return -1;
    }
    QString At(int row, const char* kind) const { return doc->m_rows.value(row).value(KindColumn(QString::fromLatin1(kind))); }
    QString Code(int row) const { return doc->m_rows.value(row).value(doc->FindValueColumn(1)); }
    QString Unit(int row) const { return doc->m_rows.value(row).value(doc->FindValueColumn(5)); }
    void Type(int row, const char* kind, const QString& text)
    {
        view->SetCurrentCell(row, KindColumn(QString::fromLatin1(kind)), QStringLiteral("TEXT"));
        QTest::keyClick(view.get(), Qt::Key_End);
        QTest::keyClick(view.get(), Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(view.get(), Qt::Key_Delete);
        QTest::keyClicks(view.get(), text);
        QTest::keyClick(view.get(), Qt::Key_Return);
        KxTest::Pump();
    }
    // 849 on class 1: the class chosen with keys, then 新增 and in 840 the 1st of March.
    static void NewTableOfClassOne(QWidget* w)
    {
        auto* classes = qobject_cast<QComboBox*>(KxFindControl(w, 2002));
        ASSERT_NE(classes, nullptr);
        classes->setFocus();
        QTest::keyClick(classes, Qt::Key_Down);
        QTest::keyClick(classes, Qt::Key_Down);
        EXPECT_TRUE(classes->currentText().startsWith(QStringLiteral("1 "))) << qPrintable(classes->currentText());
        KxTest::SaveScreenshot(w, QStringLiteral("inventory_price_open_class"));
        KxTest::WhenModalShown([](QWidget* date) {
            auto* year = qobject_cast<QComboBox*>(KxFindControl(date, 2004));
            auto* month = qobject_cast<QComboBox*>(KxFindControl(date, 2005));
            auto* day = qobject_cast<QComboBox*>(KxFindControl(date, 2006));
            ASSERT_TRUE(year && month && day);
            year->setCurrentIndex(year->findText(QStringLiteral("2005"), Qt::MatchStartsWith));
            month->setCurrentIndex(month->findText(QStringLiteral("03月")));
            day->setCurrentIndex(day->findText(QStringLiteral("01日")));
            ClickControl(date, IDOK);
        });
        ClickControl(w, 1408);
    }
    // 849 opening the tables of these dates.
    static std::function<void(QWidget*)> OpenDates(QStringList dates)
    {
        return [dates](QWidget* w) {
            auto* dlg = qobject_cast<CChxjOpenDlg*>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->List()->clearSelection();
            dlg->List()->SelectRows(dates);
            ClickControl(w, IDOK);
        };
    }

    CKxDocTemplate docTemplate{307, nullptr, nullptr, 169, false};
    std::unique_ptr<CChxjDoc> doc;
    std::unique_ptr<CChxjView> view;
};

TEST_P(ChxjDocTest, ANewTableShowsThePricesInForceAndStoresOnlyWhatChanged)
{
    ASSERT_TRUE(Open(0, NewTableOfClassOne));
    EXPECT_EQ(doc->m_header.CHZ, QStringLiteral("1"));
    EXPECT_EQ(doc->m_header.T, QStringLiteral("20050301"));
    EXPECT_FALSE(doc->m_bExisting);
    EXPECT_FALSE(doc->m_bReadOnly);
    EXPECT_EQ(doc->m_def.sName, QStringLiteral("#co_name销售价格表"));
    // A01 twice (piece and box), B02 once; C03 is of another class.
    ASSERT_EQ(doc->m_rows.size(), 3);
    EXPECT_EQ(QStringList({Code(0), Code(1), Code(2)}), QStringList({"A01", "A01", "B02"}));
    EXPECT_EQ(QStringList({Unit(0), Unit(1), Unit(2)}), QStringList({"个", "箱", "斤"}));
    EXPECT_EQ(QStringList({At(0, "1"), At(1, "1"), At(2, "1"), At(0, "2")}), QStringList({"10", "110", "5", ""}));
    Show("inventory_price_window_new");
    // The prices in force are drawn grey; an empty cell and the item columns are not.
    const int wholesale = KindColumn(QStringLiteral("1"));
    EXPECT_EQ(view->GetCellTextColor(wholesale, 0, QStringLiteral("TEXT")), QColor(127, 127, 127));
    EXPECT_NE(view->GetCellTextColor(KindColumn(QStringLiteral("2")), 0, QStringLiteral("TEXT")), QColor(127, 127, 127));
    EXPECT_FALSE(view->IsCellEditable(0, doc->FindValueColumn(1), QStringLiteral("TEXT")));
    EXPECT_TRUE(view->IsCellEditable(0, wholesale, QStringLiteral("TEXT")));

    // Saved unchanged: nothing stored, and the window now shows a stored table.
    Prompt().ExpectMessage(QStringLiteral("与之前销售价格表相比，没有改变销售价格！"));
    EXPECT_TRUE(doc->RouteCommand(57603));
    Prompt().Verify();
    EXPECT_TRUE(Stored(0, "20050301").isEmpty());
    EXPECT_TRUE(doc->m_bExisting);

    // A new wholesale price a piece and a retail price a box; B02 cleared keeps its price.
    Type(0, "1", QStringLiteral("12"));
    Type(1, "2", QStringLiteral("150"));
    Type(2, "1", QStringLiteral("0"));
    EXPECT_NE(view->GetCellTextColor(wholesale, 0, QStringLiteral("TEXT")), QColor(127, 127, 127));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("inventory_price_window_typed"));
    EXPECT_TRUE(doc->RouteCommand(57603));
    EXPECT_EQ(Stored(0, "20050301"), QStringList({"A01/0/1/12", "A01/1/2/150"}));
    // The earlier table and the other class are untouched.
    EXPECT_EQ(Stored(0, "20050215"), QStringList({"A01/0/1/10", "A01/1/1/110", "B02/0/1/5", "C03/0/1/70"}));

    // Typed back to the earlier price, it leaves the date's table.
    Type(0, "1", QStringLiteral("10"));
    EXPECT_TRUE(doc->RouteCommand(57603));
    EXPECT_EQ(Stored(0, "20050301"), QStringList({"A01/1/2/150"}));
}

TEST_P(ChxjDocTest, ALevelOnABigUnitRowIsStoredInWholeBoxesOfTheItemsUnit)
{
    // Three boxes of A01 as the low level, 4 斤 of B02.
    Table(1, "20050215", {{"A01", 1, "1", 36}, {"B02", 0, "1", 4}});
    ASSERT_TRUE(Open(1, NewTableOfClassOne));
    EXPECT_EQ(doc->m_def.sName, QStringLiteral("#co_name计划储量表"));
    // One row an item; A01 on its big unit as stored, divided by the factor.
    ASSERT_EQ(doc->m_rows.size(), 2);
    EXPECT_EQ(QStringList({Unit(0), At(0, "1"), Unit(1), At(1, "1")}), QStringList({"箱", "3", "斤", "4"}));
    Show("inventory_level_window");
    Type(0, "1", QStringLiteral("2.4"));
    Type(1, "2", QStringLiteral("9.5"));
    EXPECT_TRUE(doc->RouteCommand(57603));
    EXPECT_EQ(Stored(1, "20050301"), QStringList({"A01/1/1/24", "B02/0/2/9.5"}));
    // Opened again, the stored level shows in boxes.
    ASSERT_TRUE(Open(1, OpenDates({"20050301"})));
    EXPECT_EQ(QStringList({Unit(0), At(0, "1")}), QStringList({"箱", "2"}));
}

TEST_P(ChxjDocTest, TheUnitListOfALevelRowOffersTheBigUnitOnlyWhereTheItemHasOne)
{
    ASSERT_TRUE(Open(1, NewTableOfClassOne));
    ASSERT_EQ(doc->m_rows.size(), 2);
    EXPECT_EQ(QStringList({Unit(0), Unit(1)}), QStringList({"个", "斤"}));
    Show("inventory_level_unit_cell");
    const int unitColumn = doc->FindValueColumn(5);
    const auto listed = [&](int row) {
        view->SetCurrentCell(row, unitColumn, QStringLiteral("TEXT"));
        QTest::keyClick(view.get(), Qt::Key_F2);
        KxTest::Pump();
        QStringList units;
        if (view->IsChoiceListVisible())
            for (int i = 0; i < view->Choices()->count(); ++i)
                units.append(view->Choices()->item(i)->text());
        return units;
    };
    // B02 has no big unit; A01 lists its piece and its box.
    EXPECT_EQ(listed(1), QStringList());
    EXPECT_EQ(listed(0), QStringList({"个", "箱"}));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("inventory_level_unit_list"));
    // Down and Return choose the box: the row's level is then in boxes.
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Return);
    KxTest::Pump();
    EXPECT_FALSE(view->IsChoiceListVisible());
    EXPECT_EQ(Unit(0), QStringLiteral("箱"));
    // Return on the chosen unit moves on without listing again.
    view->SetCurrentCell(0, unitColumn, QStringLiteral("TEXT"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    KxTest::Pump();
    EXPECT_FALSE(view->IsChoiceListVisible());
    Type(0, "1", QStringLiteral("2.4"));
    EXPECT_TRUE(doc->RouteCommand(57603));
    EXPECT_EQ(Stored(1, "20050301"), QStringList({"A01/1/1/24"}));

    // The price window has a row for each unit instead: its unit cell lists nothing.
    ASSERT_TRUE(Open(0, OpenDates({"20050215"})));
    Show("inventory_price_unit_cell");
    EXPECT_EQ(listed(1), QStringList());
}

TEST_P(ChxjDocTest, OnlyTheMakerEditsAnUnreviewedTableAndAnUnreadCatalogueNeverEmptiesIt)
{
    Table(0, "20050301", {{"A01", 0, "1", 12}});
    Table(0, "20050310", {{"A01", 0, "1", 13}}, "102");
    struct Case
    {
        const char* date;
        const char* operatorCode;
        bool operateRight;
        bool readOnly;
    } cases[] = {
        {"20050301", "101", true, false},
        {"20050301", "101", false, true},
        {"20050301", "102", true, true},
        {"20050310", "101", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.operatorCode);
        KxContext().SetOperator(QString::fromLatin1(c.operatorCode), QString());
        if (c.operateRight)
            GrantRights({"0780", "0781"});
        else
            GrantRights({"0780"});
        ASSERT_TRUE(Open(0, OpenDates({QString::fromLatin1(c.date)})));
        EXPECT_EQ(doc->m_bReadOnly != 0, c.readOnly);
        EXPECT_EQ(doc->m_header.OPR[0], QStringLiteral("101"));
    }
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GrantRights({"0780", "0781"});

    // A catalogue that cannot be read shows the failed statement and leaves the window empty
    // and read-only; a save then writes nothing, even once the catalogue is back.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("ALTER TABLE CH RENAME TO CH_AWAY")));
    Make(0);
    doc->m_header.T = QStringLiteral("20050301");
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    Load();
    Prompt().Verify();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("ALTER TABLE CH_AWAY RENAME TO CH")));
    EXPECT_TRUE(doc->m_bReadOnly);
    EXPECT_FALSE(doc->SaveData(0));
    EXPECT_EQ(Stored(0, "20050301"), QStringList({"A01/0/1/12"}));
}

TEST_P(ChxjDocTest, ANewPriceKindRebuildsTheStoredColumnsAndTablesAreSteppedThrough)
{
    Table(0, "20050301", {{"A01", 0, "1", 12}});
    Table(0, "20050310", {{"A01", 0, "2", 20}});
    ASSERT_TRUE(Open(0, OpenDates({"20050301"})));
    ASSERT_TRUE(doc->m_def.SaveFormulas(doc->GetFormId()));
    AddKind("3", "会员价");
    Prompt().ExpectMessage(QStringLiteral("销售价种发生了变化，系统重新生成了价格表栏！"));
    ASSERT_TRUE(Open(0, OpenDates({"20050301"})));
    Prompt().Verify();
    EXPECT_GE(KindColumn(QStringLiteral("3")), 0);
    EXPECT_EQ(At(0, "1"), QStringLiteral("12"));

    // One chosen table steps through every date of the kind; several step within themselves.
    Show("inventory_price_window_stored");
    EXPECT_TRUE(view->IsCommandEnabled(43012));
    QTest::keyClick(view.get(), Qt::Key_PageDown, Qt::ControlModifier);
    KxTest::Pump();
    EXPECT_EQ(doc->m_header.T, QStringLiteral("20050310"));
    EXPECT_EQ(QStringList({At(0, "1"), At(0, "2")}), QStringList({"12", "20"}));
    QTest::keyClick(view.get(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(doc->m_header.T, QStringLiteral("20050310")) << "no table after the last";
    QTest::keyClick(view.get(), Qt::Key_PageUp, Qt::ControlModifier);
    KxTest::Pump();
    EXPECT_EQ(doc->m_header.T, QStringLiteral("20050301"));

    ASSERT_TRUE(Open(0, OpenDates({"20050215", "20050310"})));
    EXPECT_EQ(doc->m_chosenDates, QStringList({"20050215", "20050310"}));
    EXPECT_FALSE(doc->CanStep(false));
    EXPECT_TRUE(doc->CanStep(true));
    EXPECT_TRUE(doc->Step(true));
    EXPECT_EQ(doc->m_header.T, QStringLiteral("20050310"));
    EXPECT_FALSE(doc->CanStep(true));
    // The open mode keeps the filters and the chosen dates.
    doc->SaveOpenMode();
    EXPECT_EQ(docTemplate.m_openModes.mid(3, 4), QStringList({"", "", "20050215", "20050310"}));
}

KX_INSTANTIATE_BACKENDS(ChxjDocTest);
