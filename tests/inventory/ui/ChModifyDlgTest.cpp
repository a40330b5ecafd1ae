// The catalogue item's record dialog driven offscreen by keys and clicks, with screenshots: an
// item typed in big and small units with its opening balance is saved with it in one
// transaction; 个别计价 clears and locks the big unit; batch items take their balance per line;
// without a warehouse, or without categories, rows are left out; with the stock engine the
// balance is the item's opening row, shown again in the catalogue's opening view.

#include "AccountingPeriods.h"
#include "ChCatalogue.h"
#include "ChCatalogueDialogs.h"
#include "ChCodeTables.h"
#include "ChDataType.h"
#include "InventoryFixture.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxListCtrl.h"
#include "KxPrompt.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"
#include "UiTestSupport.h"

#include "ImageStore.h"

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>

using KxTest::ClickControl;
using KxTest::TypeInto;

namespace {
// Turns the Chinese literals of the source into QString as UTF-8.
QString Ut8(const char* text) { return QString::fromUtf8(text); }
} // namespace

// Puts hooks of its own in place of the stock engine: balances go into m_opening instead of a
// stock table, so a test can see what the dialog handed over or make the storing fail. One test
// below installs the engine's hooks instead.
class ChModifyDlgTest : public InventoryTest
{
protected:
    void PrepareDatabase() override { CreateCatalogueBook(false); }
    void SetUp() override
    {
        InventoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenYear(GetAppEnvironment().m_nPY, 0);
        // The call hands back the hooks that were in force, which TearDown puts back.
        m_previous = SetChItemOpeningHooks(
            {[this](CKxDatabase*, const QString&, const QString&, const QString& item, double* q, double* a, double* t) {
                 // An item without a stored balance reads as three zeros, and the read still
                 // counts as a success.
                 const QList<double> f = m_opening.value(item, {0, 0, 0});
                 *q = f[0];
                 *a = f[1];
                 *t = f[2];
                 return true;
             },
             nullptr,
             [this](CKxDatabase*, const QString&, const QString& warehouse, const QString& item, int, double q,
                    double a, double t, QString* message) {
                 // Refuses before m_opening is touched, so a failed save leaves no balance behind
                 // in the map either.
                 if (m_storeFails) {
                     *message = Ut8("存不下");
                     return false;
                 }
                 m_opening[item] = {q, a, t};
                 m_warehouse = warehouse;
                 // Read inside the hook because the question is which operation holds the lock at
                 // this very moment; after the save it would be too late to see it.
                 m_lockOperation = Column(QStringLiteral("Select rtrim(sOp) From KxExcusive Where OP='Y'"));
                 return true;
             }});
        // Set once the old hooks are saved, so that a SetUp that was skipped or failed earlier
        // does not make TearDown install an empty set.
        m_hooked = true;
        GrantRights({"0708"});
        CChTaxRate rate;
        rate.CodeValue() = QStringLiteral("2");
        rate.NameValue() = Ut8("增值税");
        rate.Rate() = 13;
        ASSERT_TRUE(rate.InsertRecord(Db(), 0));
        AddFirstWarehouse();
        GrantRights({"0704", "0705"});
    }
    void TearDown() override
    {
        // The lambdas hold this fixture's address and must be out of use before it is destroyed.
        if (m_hooked)
            SetChItemOpeningHooks(m_previous);
        InventoryTest::TearDown();
    }
    // The dialog on a new item, opened from a list in its opening-balance view.
    std::unique_ptr<CChModifyDlg> Open(CCh& record, const QString* warehouse)
    {
        auto dlg = std::make_unique<CChModifyDlg>(Db());
        // The warehouse filter goes in before the record is attached and the dialog shown, as the
        // rows on view depend on it. The dialog is given the record's address, so callers declare
        // the record first and it outlives the dialog.
        dlg->SetFilters(warehouse, nullptr, nullptr);
        dlg->AttachTable(&record, 0, 1, 1, 0);
        dlg->show();
        return dlg;
    }
    // Item 0001 梨 in category 01, 3 斤 for 30 at the start of the year.
    static void TypePear(QWidget* dlg)
    {
        // The category typed here must already exist, so tests call AddCategory before this.
        TypeInto(dlg, 1406, QStringLiteral("0001"));
        TypeInto(dlg, 1407, Ut8("梨"));
        TypeInto(dlg, 1009, Ut8("斤"));
        TypeInto(dlg, 1047, QStringLiteral("01"));
        TypeInto(dlg, 1024, QStringLiteral("3"));
        TypeInto(dlg, 1028, QStringLiteral("30"));
    }
    // Asks whether the control would show within the dialog, so it reports a row that was left out
    // even if the dialog itself is closed. The control must exist, as the pointer is not tested.
    static bool Shown(QWidget* dlg, int id) { return KxFindControl(dlg, id)->isVisibleTo(dlg); }
    static bool Enabled(QWidget* dlg, int id) { return KxFindControl(dlg, id)->isEnabled(); }
    // For line edits; a combo box would give a null pointer here, so the tests read those with a
    // cast of their own.
    static QString Text(QWidget* dlg, int id) { return qobject_cast<QLineEdit*>(KxFindControl(dlg, id))->text(); }
    // Picks entry `index` with the arrow keys on the closed combo box.
    static void Choose(QWidget* dlg, int id, int index)
    {
        // Home goes to the first entry and each Down moves one on, so index 2 takes two presses.
        // The keys make the dialog react as it does to a user, and the final check catches a list
        // too short for the index.
        auto* combo = qobject_cast<QComboBox*>(KxFindControl(dlg, id));
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentIndex(), index);
    }

    // Quantity, amount and tax by item code, as last handed to the storing hook.
    QMap<QString, QList<double>> m_opening;
    // The write lock's operation while the balance was stored.
    QString m_lockOperation;
    // The warehouse that came with the last stored balance.
    QString m_warehouse;
    // Makes the storing hook refuse with 存不下; read at the time of the save, so it may be set after
    // the dialog is open.
    bool m_storeFails = false;

private:
    ChItemOpeningHooks m_previous;
    bool m_hooked = false;
};

TEST_P(ChModifyDlgTest, AnItemInBigAndSmallUnitsIsSavedWithItsOpeningBalance)
{
    AddCategory("01", "食品");
    StoreParam(0, 1);
    const QString warehouse = QStringLiteral("01");
    CCh record;
    auto dlg = Open(record, &warehouse);
    ASSERT_TRUE(dlg->MayEnterOpening());
    EXPECT_FALSE(Enabled(dlg.get(), 1014)) << "moving average without batches: the totals are typed";
    TypeInto(dlg.get(), 1406, QStringLiteral("0001"));
    TypeInto(dlg.get(), 1407, Ut8("苹果"));
    TypeInto(dlg.get(), 1009, Ut8("个"));
    TypeInto(dlg.get(), 1016, Ut8("箱"));
    // The label is put together from the two units just typed, big unit first.
    EXPECT_EQ(qobject_cast<QLabel*>(KxFindControl(dlg.get(), 1046))->text(), Ut8("箱/个"));
    TypeInto(dlg.get(), 1045, QStringLiteral("12"));
    TypeInto(dlg.get(), 1047, QStringLiteral("01"));
    Choose(dlg.get(), 1039, 2);
    TypeInto(dlg.get(), 1030, QStringLiteral("13"));
    TypeInto(dlg.get(), 1019, QStringLiteral("13"));
    // 2/1 is 25 units; 18 a box is 1.5 a unit.
    TypeInto(dlg.get(), 1024, QStringLiteral("2/1"));
    TypeInto(dlg.get(), 1026, QStringLiteral("18"));
    // The price of 18 for a box of 12 is 1.5 a unit, and 25 × 1.5 = 37.5.
    EXPECT_EQ(Text(dlg.get(), 1028), QStringLiteral("37.5"));
    TypeInto(dlg.get(), 1028, QStringLiteral("113"));
    EXPECT_EQ(Text(dlg.get(), 1043), QStringLiteral("13")) << "113 with 13% holds 13 of tax";
    // Typing the total works backwards to the price: 37.5 / 25 = 1.5 a unit and 1.5 × 12 = 18 a
    // box, shown as 18/1.5.
    TypeInto(dlg.get(), 1028, QStringLiteral("37.5"));
    EXPECT_EQ(Text(dlg.get(), 1026), QStringLiteral("18/1.5"));
    KxTest::SaveScreenshot(dlg.get(), QStringLiteral("inventory_item_new"));
    // The answers have to be queued before the click, because the whole save runs inside it;
    // Verify then checks the script against what was asked.
    Prompt().ExpectMessage(Ut8("第一种"), IDYES);
    ClickControl(dlg.get(), IDOK);
    Prompt().Verify();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(Column(QStringLiteral("SELECT rtrim(NA) || '|' || rtrim(DW) || '|' || rtrim(BDW) || '|' || rtrim(CHD) "
                                    "|| '|' || rtrim(CHZ) FROM CH")),
              Ut8("苹果|个|箱|01|0"));
    // 2 boxes of 12 and 1 single make 25. The tax follows the last total, not the 113 typed in
    // between: 37.5 × 13 / 113 = 4.31.
    EXPECT_EQ(m_opening.value("0001"), (QList<double>{25, 37.5, 4.31}));
    EXPECT_EQ(m_warehouse, warehouse);
}

TEST_P(ChModifyDlgTest, AnOpeningBalanceThatCannotBeStoredTakesTheItemBack)
{
    AddCategory("01", "食品");
    const QString warehouse = QStringLiteral("01");
    CCh record;
    auto dlg = Open(record, &warehouse);
    TypePear(dlg.get());
    m_storeFails = true;
    Prompt().ExpectMessage(Ut8("第一种"), IDYES);
    // The refusal comes after the question has been answered with yes, so the save is already
    // under way when the hook fails.
    Prompt().ExpectMessage(Ut8("存不下"), IDOK);
    ClickControl(dlg.get(), IDOK);
    Prompt().Verify();
    // The dialog stays open with the input, and no item may remain without its balance.
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CH")), 0);
    dlg->reject();
}

TEST_P(ChModifyDlgTest, WhileAnotherMachineWritesStockTheItemAndItsBalanceWait)
{
    AddCategory("01", "食品");
    const QString warehouse = QStringLiteral("01");
    CKxDatabase* other = OpenSecond();
    {
        // This prompt lives for the block alone, which keeps taking the lock on the second
        // connection apart from the expectations set on Prompt() below.
        CScriptedPrompt quiet;
        ASSERT_TRUE(other->LockExclusiveWrite(QStringLiteral("PCH0"), Ut8("保存单据")));
    }
    CCh record;
    auto dlg = Open(record, &warehouse);
    TypePear(dlg.get());
    // The lock names the other machine's operation; cancelled, nothing is saved or asked.
    Prompt().ExpectMessage(Ut8("保存单据"), IDCANCEL);
    ClickControl(dlg.get(), IDOK);
    Prompt().Verify();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CH")), 0);
    // The hook was not reached, so the lock is asked for before any balance is stored.
    EXPECT_TRUE(m_opening.isEmpty());
    // Once the other machine is done the same save goes through.
    EXPECT_EQ(other->UnlockExclusiveWrite(), 1);
    Prompt().ExpectMessage(Ut8("第一种"), IDYES);
    ClickControl(dlg.get(), IDOK);
    Prompt().Verify();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CH")), 1);
    // The hook found the dialog's own operation in the lock table, which shows that the balance is
    // written while the lock is held.
    EXPECT_EQ(m_lockOperation, Ut8("保存存货所初余额"));
}

TEST_P(ChModifyDlgTest, SpecificCostClearsTheBigUnitAndBatchesTakeTheBalancePerLine)
{
    AddCategory("01", "食品");
    const QString warehouse = QStringLiteral("01");
    CCh record;
    auto dlg = Open(record, &warehouse);
    // The big unit, its factor and the choice in 1034 are filled in first, so that there is
    // something to clear; once 1032 changes they are locked and could not be set any more.
    TypeInto(dlg.get(), 1009, Ut8("台"));
    TypeInto(dlg.get(), 1016, Ut8("箱"));
    TypeInto(dlg.get(), 1045, QStringLiteral("4"));
    Choose(dlg.get(), 1034, 2);
    Choose(dlg.get(), 1032, 2);
    EXPECT_EQ(qobject_cast<QComboBox*>(KxFindControl(dlg.get(), 1016))->currentText(), QString());
    EXPECT_EQ(Text(dlg.get(), 1045), QStringLiteral("0"));
    EXPECT_EQ(qobject_cast<QComboBox*>(KxFindControl(dlg.get(), 1034))->currentText(), QStringLiteral("0"));
    // Cleared and locked together: a value left in a locked control could not be taken out by the
    // user.
    for (const int id : {1016, 1045, 1034})
        EXPECT_FALSE(Enabled(dlg.get(), id)) << id;
    // Not moving average: the totals are read-only and the per-line button is offered.
    EXPECT_TRUE(Enabled(dlg.get(), 1014));
    EXPECT_FALSE(Enabled(dlg.get(), 1024));
    KxTest::SaveScreenshot(dlg.get(), QStringLiteral("inventory_item_specific_cost"));
    // Going back to the first entry withdraws the per-line button again, so the state follows the
    // choice in both directions. Batch accounting then brings the button back by itself, with the
    // cost method unchanged.
    Choose(dlg.get(), 1032, 0);
    EXPECT_FALSE(Enabled(dlg.get(), 1014));
    Choose(dlg.get(), 1051, 1);
    EXPECT_TRUE(Enabled(dlg.get(), 1014)) << "batch accounting";
    EXPECT_FALSE(Enabled(dlg.get(), 1028));
    dlg->reject();
}

TEST_P(ChModifyDlgTest, RowsAreLeftOutWithoutAWarehouseOrCategories)
{
    const QString none;
    const QString missing = QStringLiteral("09");
    // A missing code and a code that no warehouse has must lead to the same short dialog.
    for (const QString* warehouse : {&none, &missing}) {
        CCh record;
        auto dlg = Open(record, warehouse);
        EXPECT_FALSE(dlg->MayEnterOpening());
        // The three balance fields and the per-line button go together.
        for (const int id : {1024, 1026, 1028, 1014})
            EXPECT_FALSE(Shown(dlg.get(), id)) << id;
        EXPECT_FALSE(Shown(dlg.get(), 1047)) << "no categories";
        EXPECT_FALSE(Shown(dlg.get(), 1058)) << "bar codes off";
        dlg->reject();
    }
    CCh record;
    auto dlg = Open(record, &none);
    TypeInto(dlg.get(), 1406, QStringLiteral("0001"));
    TypeInto(dlg.get(), 1407, Ut8("枣"));
    TypeInto(dlg.get(), 1009, Ut8("斤"));
    KxTest::SaveScreenshot(dlg.get(), QStringLiteral("inventory_item_short"));
    Prompt().ExpectMessage(Ut8("第一种"), IDYES);
    ClickControl(dlg.get(), IDOK);
    Prompt().Verify();
    // Nothing follows the bar: with no categories to choose from, the item is saved without one.
    EXPECT_EQ(Column(QStringLiteral("SELECT rtrim(NA) || '|' || rtrim(CHD) FROM CH")), Ut8("枣|"));
    // With the balance rows left out, the save must not call the storing hook, not even with
    // zeros.
    EXPECT_TRUE(m_opening.isEmpty());
}

// Categories that could not be counted are not "no categories": the item keeps its own, and
// the save refuses rather than store it without one.
TEST_P(ChModifyDlgTest, UncountedCategoriesKeepTheItemsCategory)
{
    AddCategory("01", "食品");
    const QString none;
    {
        // The item is first saved normally, in a block of its own, so this dialog and its record
        // are gone before the table is renamed.
        CCh record;
        auto dlg = Open(record, &none);
        TypePear(dlg.get());
        Prompt().ExpectMessage(Ut8("第一种"), IDYES);
        ClickControl(dlg.get(), IDOK);
        Prompt().Verify();
    }
    ASSERT_EQ(Column(QStringLiteral("SELECT rtrim(NA) || '|' || rtrim(CHD) FROM CH")), Ut8("梨|01"));
    // With the table renamed, counting the categories fails instead of giving 0, which is the
    // difference this test is about.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("ALTER TABLE CHD RENAME TO CHD_away")));
    CCh record;
    ASSERT_EQ(record.LoadByKey(Db(), 0, QStringLiteral("0001"), nullptr, 0, nullptr, -1), 1);
    auto dlg = std::make_unique<CChModifyDlg>(Db());
    dlg->SetFilters(&none, nullptr, nullptr);
    // The third argument is 0 here, where Open passes 1 for a new item: this dialog changes the
    // record just loaded, which is why Open is not used.
    dlg->AttachTable(&record, 0, 0, 1, 0);
    dlg->show();
    // In the test above, where the count is a true zero, this row is left out.
    EXPECT_TRUE(Shown(dlg.get(), 1047));
    TypeInto(dlg.get(), 1407, Ut8("雪梨"));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    ClickControl(dlg.get(), IDOK);
    Prompt().Verify();
    EXPECT_TRUE(dlg->isVisible());
    dlg->reject();
    // Neither the new name 雪梨 nor an empty category got through; the stored row is as it was.
    EXPECT_EQ(Column(QStringLiteral("SELECT rtrim(NA) || '|' || rtrim(CHD) FROM CH")), Ut8("梨|01"));
}

// With the stock engine behind the dialog the typed balance becomes the item's opening row,
// and the catalogue dialog's opening view shows it again.
TEST_P(ChModifyDlgTest, TheBalanceIsStoredAsTheOpeningRowAndShownInTheCatalogue)
{
    AddCategory("01", "食品");
    CAccountingPeriods periods(Db(), 7);
    ASSERT_TRUE(periods.CreateTable());
    // Takes the place of the fixture's hooks, so m_opening plays no part in this test. TearDown
    // still restores the set saved in SetUp.
    InstallItemOpeningBalances();
    const QString warehouse = QStringLiteral("01");
    CCh record;
    auto dlg = Open(record, &warehouse);
    TypePear(dlg.get());
    Prompt().ExpectMessage(Ut8("第一种"), IDYES);
    ClickControl(dlg.get(), IDOK);
    Prompt().Verify();
    EXPECT_FALSE(dlg->isVisible());
    // The amounts are rounded and cast to integers so that the text compared does not depend on
    // how a backend prints decimals.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(LNO) || ':' || rtrim(KNO) || ':' || Cast(Round(F*NU) As Integer) || ':' "
                                    "|| Cast(Round(F*MY) As Integer) From PCH0 Where YW=''")),
              QStringLiteral("01:0001:3:30"));

    CChDlg catalogue(Db(), 1, false, warehouse, QString());
    catalogue.resize(720, catalogue.height());
    catalogue.show();
    catalogue.m_tabs.m_nOpeningBalance = 1;
    // Setting the member does not fill the list by itself; the refill makes the catalogue read its
    // rows for the opening view.
    catalogue.RefillCurrentView();
    auto* list = catalogue.GetList();
    QStringList rows;
    // Every row is joined into the text, so a surplus row fails the comparison as surely as a
    // wrong balance.
    for (int r = 0; r < list->GetRowCount(); ++r)
        rows.append(list->GetItemText(r, 0) + u'/' + list->GetItemText(r, 3) + u'/' + list->GetItemText(r, 5));
    EXPECT_EQ(rows.join(u'|'), QStringLiteral("0001/3/30.00"));
    KxTest::SaveScreenshot(&catalogue, QStringLiteral("inventory_catalogue_opening_rows"));
    catalogue.reject();
}

// A picture added with 增 comes under parameter 15's limit (100 KB by default) and is written
// with the item; when the item's save fails, neither is there.
TEST_P(ChModifyDlgTest, PicturesUnderTheSizeLimitAreSavedWithTheItem)
{
    AddCategory("01", "食品");
    // Random pixels hardly compress, which brings the PNG above the limit; a smooth picture of
    // this size could stay below it.
    QImage noise(700, 700, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            // A fixed seed gives the same picture on each run. The product wraps round in 32 bits,
            // which is well defined for unsigned numbers, and the shift leaves 24 bits for the
            // colour.
            seed = seed * 1103515245u + 12345u;
            noise.setPixel(x, y, seed >> 8);
        }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("pear.png"));
    ASSERT_TRUE(noise.save(path));
    // Checks the test's own premise: with a smaller file the limit would not come into play.
    ASSERT_GT(QFileInfo(path).size(), 102400);
    const QString warehouse = QStringLiteral("01");
    // The failing save comes first, so the second pass can use the code 0001 again and also shows
    // that nothing of the first is in its way.
    for (const bool fails : {true, false}) {
        CCh record;
        auto dlg = Open(record, &warehouse);
        TypePear(dlg.get());
        // Supplies the path for the file dialog that the click opens, so it must be queued
        // beforehand.
        Prompt().ExpectOpenFile(path);
        ClickControl(dlg.get(), 2020);
        KxTest::SaveScreenshot(dlg.get(), QStringLiteral("inventory_item_picture"));
        m_storeFails = fails;
        // The conversion message is expected ahead of the usual question, and the hook's refusal
        // last.
        Prompt().ExpectMessage(Ut8("转换成jpg格式"));
        Prompt().ExpectMessage(Ut8("第一种"), IDYES);
        if (fails)
            Prompt().ExpectMessage(Ut8("存不下"), IDOK);
        ClickControl(dlg.get(), IDOK);
        Prompt().Verify();
        CImageDataArray stored;
        // The picture table may not exist after a failed save, so it is read just when it is
        // there; otherwise the array stays empty and counts as no pictures.
        const bool table = Db()->TableExists(CImageStore::GetTableName(7));
        if (table)
            CImageStore::ReadItemImages(Db(), 7, stored, QStringLiteral("0001"));
        if (fails) {
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(stored.size(), 0);
            EXPECT_EQ(Db()->CountRecords(QStringLiteral("CH")), 0);
            dlg->reject();
        } else {
            EXPECT_FALSE(dlg->isVisible());
            ASSERT_EQ(stored.size(), 1);
            EXPECT_GT(stored[0].GetSize(), 0);
            // 102400 bytes is 100 KB. The file was larger than that, so what is stored must be the
            // reduced picture and not a copy of the file.
            EXPECT_LE(stored[0].GetSize(), 102400);
        }
    }
}

// Creates the runs of the parameterised tests above, one set per backend; without it they would
// have no parameter to run with.
KX_INSTANTIATE_BACKENDS(ChModifyDlgTest);
