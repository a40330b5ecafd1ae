// The settlement windows, offscreen, by keys and clicks: entry dialog 830 (a new receipt with
// its number refused and corrected, Enter running OK, the balances; a change that no longer
// counts the settlement's own amount after the customer changed, and one reviewed meanwhile),
// the list of the receipt window (numbers, total row, columns by the ledger link, the command
// refusals over a selection, delete and review, an existing voucher handed to form 101) and
// the voucher dialog of settlements (dated by the last one, a refused mark undoing the voucher).

#include "ChJsDoc.h"
#include "ChJsEntryDlg.h"
#include "ChVoucherGenDlg.h"
#include "DropDownTree.h"
#include "KxCommandEvent.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxOperaters.h"
#include "KxUnitChoiceDlg.h"
#include "LedgerBookSetup.h"
#include "SettlementFixture.h"
#include "ToZwLink.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <memory>

class ChJsWindowTest : public SettlementTest
{
protected:
    void PrepareDatabase() override
    {
        SettlementTest::PrepareDatabase();
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")));
        ASSERT_TRUE(CKxOperaters().CreateTable(Db(), 0));
        ASSERT_TRUE(CAccountingPeriods(Db(), 7).CreateTable());
    }
    void SetUp() override
    {
        SettlementTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        units = std::make_unique<CKxUnitServiceInstaller>();
    }
    void TearDown() override
    {
        view.reset();
        doc.reset();
        units.reset();
        SettlementTest::TearDown();
    }
    static QString Text(QWidget* dlg, int id)
    {
        if (auto* l = KxFindControl(dlg, id); auto* label = qobject_cast<QLabel*>(l))
            return label->text();
        if (auto* e = qobject_cast<QLineEdit*>(KxFindControl(dlg, id)))
            return e->text();
        return QString();
    }
    static void PressEnter(QWidget* dlg, int id)
    {
        QWidget* w = KxFindControl(dlg, id);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        KxTest::Pump();
    }
    // A sale of 300 to C1, so that C1 owes 300 before any receipt.
    void AddSaleToC1()
    {
        CStockDocEngine sale = Doc(0, -1, "0001");
        sale.FNO = QStringLiteral("C1");
        sale.RN = 1;
        CStockDocEngine line = sale;
        line.KNO = QStringLiteral("A");
        line.NU = 1;
        line.MYS = 300;
        sale.MYS = 300;
        ASSERT_TRUE(sale.InsertRecord(Db(), 0, true));
        ASSERT_TRUE(line.InsertRecord(Db(), 0, false));
    }
    // The receipt window with its filters: `month` empty lists the year.
    CChJsList& OpenReceipts(const char* month)
    {
        doc = std::make_unique<CChJsDoc>();
        doc->m_pDb = Db();
        doc->m_entry.nForm = 1;
        doc->InitDocument();
        doc->OpenTexts() = {QStringLiteral("2005"), QString::fromLatin1(month), QString(), QString(), QString(),
                            QString(), QString()};
        view = std::make_unique<CChJsView>(doc.get());
        view->resize(900, 400);
        view->InitialUpdate();
        view->show();
        KxTest::Pump();
        return *view->GetList();
    }
    QStringList Rows(int column = 0) const
    {
        QStringList texts;
        for (int i = 0; i < view->GetList()->GetRowCount(); ++i)
            texts.append(view->GetList()->GetItemText(i, column));
        return texts;
    }
    void Select(const QStringList& rows)
    {
        view->GetList()->clearSelection();
        view->GetList()->SelectRows(rows);
    }
    std::unique_ptr<CKxUnitServiceInstaller> units;
    std::unique_ptr<CChJsDoc> doc;
    std::unique_ptr<CChJsView> view;
};

TEST_P(ChJsWindowTest, ANewReceiptIsCheckedByOkAndShowsTheBalances)
{
    ChangeParam(8, 2);
    AddSaleToC1();
    CStockDocEngine record;
    record.YW = 7;
    record.F = -1;
    record.FNO = QStringLiteral("C1");
    record.JNO = QStringLiteral("J1");
    record.T = QStringLiteral("200503");
    CChJsEntryDlg dlg(Db(), 1, record);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    KxTest::Pump();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("新增收款单据"));
    // Only year and month given: the day is today's.
    EXPECT_EQ(dlg.Item<QComboBox>(2004)->currentText(), QStringLiteral("2005年"));
    EXPECT_EQ(dlg.Item<QComboBox>(2005)->currentText(), QStringLiteral("03月"));
    EXPECT_EQ(dlg.Item<QComboBox>(2006)->currentText().size(), 3);
    EXPECT_EQ(dlg.Item<QComboBox>(2005)->findText(QString()), -1) << "no empty month to choose";
    EXPECT_EQ(Text(&dlg, 1061), QStringLiteral("000001"));
    EXPECT_EQ(Text(&dlg, 1073), QStringLiteral("300.00"));
    EXPECT_TRUE(dlg.GetDlgItem(1075)->isHidden());
    // The summary proposes itself on entering the field.
    dlg.Item<QComboBox>(1056)->setFocus();
    KxTest::Pump();
    EXPECT_EQ(dlg.Item<QComboBox>(1056)->currentText(), QStringLiteral("收取甲客户货款"));
    KxTest::TypeInto(&dlg, 1058, QStringLiteral("100"));
    EXPECT_EQ(Text(&dlg, 1074), QStringLiteral("200.00"));
    KxTest::TypeInto(&dlg, 1061, QStringLiteral("12"));
    Prompt().ExpectMessage(QStringLiteral("单据号长度应为6位！"));
    PressEnter(&dlg, 1058);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(1061));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("inventory_settlement_entry"));
    KxTest::TypeInto(&dlg, 1061, QStringLiteral("000012"));
    PressEnter(&dlg, 1058);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Settlements(), QStringLiteral("000012:C1:10000:101:"));
    EXPECT_EQ(dlg.m_record.DH, QStringLiteral("000012"));
}

TEST_P(ChJsWindowTest, AChangeCountsItsOwnAmountOnlyForItsCustomerAndIsRefusedOnceReviewed)
{
    const CStockDocEngine own = Stored(Settlement(-1, "0001", 100));
    CStockDocEngine other = Settlement(-1, "0002", 40);
    other.FNO = QStringLiteral("C2");
    Stored(other);
    CStockDocEngine key;
    key.SetKeyFromKeyText(0, 7, -1, own.GetDocKeyText(0));
    CChJsEntryDlg dlg(Db(), 0, key);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    KxTest::Pump();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("修改收款单据"));
    EXPECT_EQ(Text(&dlg, 1058), QStringLiteral("100"));
    // C1 has received 100 in this settlement itself, which is being changed.
    EXPECT_EQ(Text(&dlg, 1073), QStringLiteral("0.00"));
    KxTest::TypeInto(&dlg, 1052, QStringLiteral("C2"));
    EXPECT_EQ(Text(&dlg, 1069), QStringLiteral("乙客户"));
    EXPECT_EQ(Text(&dlg, 1073), QStringLiteral("-40.00"));
    EXPECT_EQ(Text(&dlg, 1074), QStringLiteral("-140.00"));
    // Another machine reviews it while the dialog is open.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update PCH0 Set OPR6='102' Where DH='0001'")));
    Prompt().ExpectMessage(QStringLiteral("原单据已经被复核！"));
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Settlements(), QStringLiteral("0001:C1:10000:101:102,0002:C2:4000:101:"));
    dlg.reject();
}

// Confirming a sale's receipt: the whole amount proposed, the document's remaining balance
// following the amount, the credit limit enforced by the engine unless the operator holds
// right "86", and a part of the amount spread over the sale.
TEST_P(ChJsWindowTest, ASalesReceiptIsConfirmedAgainstTheCreditLimit)
{
    AddSaleToC1();
    CStockDocEngine sale = Doc(0, -1, "0001");
    sale.FNO = QStringLiteral("C1");
    CStockDocEngine key = KeyOf(sale);
    key.JNO = QStringLiteral("J1");
    for (bool beyondLimit : {false, true}) {
        if (beyondLimit)
            GrantRights({"0702", "0710", "0711", "0712", "0713", "0714", "0715", "0716", "0717", "0720", "0721",
                         "0740", "0741", "0742", "0743", "0744", "0745", "0746", "0750", "0751", "0739", "0786"});
        CChJsEntryDlg dlg(Db(), 0, key);
        dlg.m_bConfirmation = 1;
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        KxTest::Pump();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("收货款"));
        EXPECT_EQ(Text(&dlg, 1075), QStringLiteral("300"));
        EXPECT_EQ(Text(&dlg, 1058), QStringLiteral("300"));
        EXPECT_TRUE(dlg.GetDlgItem(1061)->isHidden()) << "no number of its own";
        KxTest::TypeInto(&dlg, 1058, QStringLiteral("100"));
        EXPECT_EQ(Text(&dlg, 1076), QStringLiteral("200.00"));
        if (!beyondLimit) {
            // C1 has no credit: owing 200 afterwards is refused.
            Prompt().ExpectMessage(QStringLiteral("超过信用额度"));
            KxTest::ClickControl(&dlg, IDOK);
            KxTest::Pump();
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(Column(QStringLiteral("Select Cast(WLK*100 As Integer) From DCH0")), QStringLiteral("0"));
            KxTest::SaveScreenshot(&dlg, QStringLiteral("inventory_settlement_confirmation"));
            dlg.reject();
            continue;
        }
        KxTest::ClickControl(&dlg, IDOK);
        KxTest::Pump();
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_EQ(Column(QStringLiteral("Select Cast(WLK*100 As Integer) || ':' || rtrim(OPR5) || ':' || rtrim(JNO) "
                                    "From DCH0")),
              QStringLiteral("10000:101:J1"));
    EXPECT_EQ(Column(QStringLiteral("Select Cast(WLK*100 As Integer) From PCH0 Where YW='0'")), QStringLiteral("10000"));
}

TEST_P(ChJsWindowTest, TheListNumbersTotalsAndColumns)
{
    Stored(Settlement(-1, "0001", 100));
    CChJsList& list = OpenReceipts("");
    // A year without month: the month before the number; no account filter: the account after it.
    EXPECT_EQ(Rows(), QStringList({QStringLiteral("03_0001_J1")}));
    EXPECT_EQ(list.columnCount(), 7);
    Stored(Settlement(-1, "0002", 50.5, "20050310"));
    list.LoadRows();
    EXPECT_EQ(Rows(), QStringList({QStringLiteral("03_0001_J1"), QStringLiteral("03_0002_J1"), QString()}));
    EXPECT_EQ(Rows(2).last(), QStringLiteral("    合计"));
    EXPECT_EQ(Rows(4), QStringList({QStringLiteral("100.00"), QStringLiteral("50.50"), QStringLiteral("150.50")}));
    EXPECT_EQ(Rows(3).first(), QStringLiteral("C1 甲客户"));
    // An account chosen: the numbers no longer carry it; J2 has none of them.
    KxTest::ChooseInCombo(view.get(), 1050, 1);
    EXPECT_EQ(view->m_filter.JNO, QStringLiteral("J1"));
    EXPECT_EQ(Rows(), QStringList({QStringLiteral("03_0001"), QStringLiteral("03_0002"), QString()}));
    KxTest::ChooseInCombo(view.get(), 1050, 2);
    EXPECT_EQ(Rows(), QStringList());
    KxTest::ChooseInCombo(view.get(), 1050, 0);
    EXPECT_EQ(view->m_filter.JNO, QString());
    // The total row can be neither opened nor deleted.
    list.SelectRow(2);
    EXPECT_FALSE(list.IsCommandEnabled(ID_KX_DELETE));
    EXPECT_FALSE(list.IsCommandEnabled(ID_KX_MODIFY));
    // With the ledger link: the voucher column and command.
    ChangeParam(1, 1);
    list.LoadRows();
    EXPECT_EQ(list.columnCount(), 8);
    list.SelectRow(0);
    std::unique_ptr<QMenu> menu(list.BuildContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        texts.append(a->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("生成记账凭证"))) << qPrintable(texts.join(u'|'));
    EXPECT_TRUE(texts.contains(QStringLiteral("复核")));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("inventory_settlement_list"));
}

TEST_P(ChJsWindowTest, CommandsRefuseMixedSelectionsAndTheEngineDecidesEachSettlement)
{
    ChangeParam(1, 1);
    GrantRights({"0702", "0720", "0721", "0740", "0741", "0742", "0743", "0744", "0745", "0746", "0747", "0750",
                 "0751", "0739", "0710", "0711", "0712", "0713", "0714", "0715", "0716", "0717", "0112"});
    Stored(Settlement(-1, "0001", 100));
    CStockDocEngine reviewed = Settlement(-1, "0002", 20);
    reviewed.OPR[6] = QStringLiteral("101");
    Stored(reviewed);
    CStockDocEngine foreign = Settlement(-1, "0003", 30);
    foreign.OPR[5] = QStringLiteral("102");
    Stored(foreign);
    CChJsList& list = OpenReceipts("03");
    ASSERT_EQ(Rows().size(), 4);
    struct Case
    {
        QStringList rows;
        int command;
        const char* message;
    };
    const QList<Case> cases = {
        {{"0002_J1"}, ID_KX_DELETE, "所选择单据已复核！"},
        {{"0001_J1", "0002_J1"}, ID_KX_DELETE, "所选择单据有的已复核！"},
        {{"0003_J1"}, ID_KX_DELETE, "所选择单据不是你制作的,不能由你来执行删除！"},
        {{"0001_J1", "0002_J1"}, 43037, "所选择单据复核状态或复核员参差不齐！"},
        {{"0001_J1", "0002_J1"}, 43047, "所选择单据，有的还未复核！"},
        {{"0001_J1"}, 43047, "所选择单据，还未复核！"},
    };
    for (const Case& c : cases) {
        Select(c.rows);
        Prompt().ExpectMessage(QString::fromUtf8(c.message));
        list.OnCommand(c.command);
        Prompt().Verify();
    }
    EXPECT_EQ(Rows().size(), 4);

    // Review: another machine deletes 0001 meanwhile; the engine refuses it, 0003 is reviewed.
    Select({QStringLiteral("0001_J1"), QStringLiteral("0003_J1")});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From PCH0 Where DH='0001'")));
    Prompt().ExpectMessage(QStringLiteral("真的要复核所选择单据吗？"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("所选择单据没有被完全复核！"));
    list.OnCommand(43037);
    EXPECT_EQ(Settlements(), QStringLiteral("0002:C1:2000:101:101,0003:C1:3000:102:101"));
    // Another reviewer's review is not taken back.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update PCH0 Set OPR6='102' Where DH='0003'")));
    list.LoadRows();
    Select({QStringLiteral("0003_J1")});
    Prompt().ExpectMessage(QStringLiteral("所选择单据不是你复核的,不能由你来取消复核！"));
    list.OnCommand(43037);

    // The engine refuses a review taken back by someone else than the reviewer, too.
    CStockDocEngine direct;
    direct.SetKeyFromKeyText(0, 7, -1, foreign.GetDocKeyText(0));
    EXPECT_FALSE(direct.ExecuteFlowStep(Db(), 0, false, 6, QString(), 0, false));

    // An existing voucher opens in the ledger's voucher window.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update PCH0 Set OPR7='101',TT0='200503',CER0='0007' Where DH='0002'")));
    list.LoadRows();
    QStringList opened;
    auto previous = CChJsList::SetFormOpener([&](int form, const QStringList& parameters) {
        opened.append(QString::number(form) + u':' + parameters.join(u'|'));
        return true;
    });
    Select({QStringLiteral("0002_J1")});
    list.OnCommand(43047);
    CChJsList::SetFormOpener(previous);
    EXPECT_EQ(opened, QStringList({QStringLiteral("101:200503_0007_")}));
    // A closed month stops every command before anything is asked.
    OpenYear(2005, 3);
    Select({QStringLiteral("0002_J1")});
    Prompt().ExpectMessage(QStringLiteral("<2005年03月、J1收款账户、收0002号单据>已经月结！"));
    list.OnCommand(43037);
}

// The customer filter is a tree of the customer groups: a group lists its customers' settlements;
// several kept codes each count with their sub-codes; a code with a wildcard character is taken
// as it stands.
TEST_P(ChJsWindowTest, TheCustomerTreeFiltersByGroupAndByEachOfSeveralCodes)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CHKH1(HDO,KNO,FNO,NA) Values ('','G','','甲组'),"
                                             "('','G01','G','甲一'),('','G02','G','甲二'),('','G_1','','乙')")));
    int n = 0;
    for (const char* customer : {"G01", "G02", "C1", "G_1", "GX1"}) {
        CStockDocEngine r = Settlement(-1, QByteArray::number(++n).rightJustified(4, '0').constData(), 10);
        r.FNO = QString::fromLatin1(customer);
        Stored(r);
    }
    OpenReceipts("03");
    const auto customers = [this] {
        QStringList codes;
        for (const QString& text : Rows(3))
            if (!text.trimmed().isEmpty())
                codes.append(text.section(u' ', 0, 0));
        return codes.join(u',');
    };
    EXPECT_EQ(customers(), QStringLiteral("G01,G02,C1,G_1,GX1"));
    auto* tree = qobject_cast<CDropDownTree*>(KxFindControl(view.get(), 1052));
    ASSERT_NE(tree, nullptr) << "the customer filter is a drop-down tree";
    QStringList offered;
    ASSERT_TRUE(KxTest::ChooseInDropDown(tree, QStringLiteral("甲组"), &offered));
    KxTest::Pump();
    KxTest::SaveScreenshot(view.get(), QStringLiteral("inventory_settlement_customer_tree"));
    EXPECT_EQ(view->m_filter.FNO, QStringLiteral("G"));
    EXPECT_EQ(customers(), QStringLiteral("G01,G02,G_1,GX1")) << offered.join(u'|').toStdString();
    struct Case
    {
        const char* codes;
        const char* listed;
    } cases[] = {
        {"G02;C1", "G02,C1"},
        {"G_;C1", "C1,G_1"},     // "_" is a character of the code, not any character
        {"G01;G01;", "G01"},      // repeated and empty entries add nothing
        {"", "G01,G02,C1,G_1,GX1"},
    };
    for (const Case& c : cases) {
        view->m_filter.FNO = QString::fromLatin1(c.codes);
        view->GetList()->ReloadSelecting({});
        EXPECT_EQ(customers(), QString::fromLatin1(c.listed)) << c.codes;
    }
}

TEST_P(ChJsWindowTest, DeletingTheWholeSelectionMovesToTheNextRow)
{
    for (const char* dh : {"0001", "0002", "0003"})
        Stored(Settlement(-1, dh, 10));
    CChJsList& list = OpenReceipts("03");
    Select({QStringLiteral("0001_J1"), QStringLiteral("0002_J1")});
    Prompt().ExpectMessage(QStringLiteral("真的要删除所选择单据吗？"), IDYES);
    list.OnCommand(ID_KX_DELETE);
    EXPECT_EQ(Settlements(), QStringLiteral("0003:C1:1000:101:"));
    EXPECT_EQ(list.GetSelectedTexts().size(), 1);
    EXPECT_EQ(list.GetItemText(list.GetSelectedIndex(), 0), QStringLiteral("0003_J1"));
}

TEST_P(ChJsWindowTest, ANewSettlementEnteredFromTheListMovesTheMonthFilter)
{
    CChJsList& list = OpenReceipts("03");
    EXPECT_EQ(Rows(), QStringList());
    bool shownAgain = false;
    std::function<void(QWidget*)> enter = [&](QWidget* w) {
        auto* dlg = qobject_cast<CChJsEntryDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        KxTest::ChooseByKeys(dlg, 2005, QStringLiteral("04月"));
        KxTest::TypeInto(dlg, 1052, QStringLiteral("C1"));
        KxTest::TypeInto(dlg, 1056, QStringLiteral("预收"));
        KxTest::TypeInto(dlg, 1058, QStringLiteral("25"));
        // The dialog comes back for the next settlement, the customer kept, the number moved on.
        KxTest::WhenModalShown([&](QWidget* next) {
            shownAgain = true;
            EXPECT_EQ(Text(next, 1061), QStringLiteral("0002"));
            EXPECT_EQ(Text(next, 1052), QStringLiteral("C1"));
            qobject_cast<CChJsEntryDlg*>(next)->reject();
        });
        KxTest::ClickControl(dlg, IDOK);
    };
    KxTest::WhenModalShown(enter);
    list.OnCommand(ID_KX_NEW);
    KxTest::Pump();
    EXPECT_TRUE(shownAgain);
    EXPECT_EQ(Settlements(), QStringLiteral("0001:C1:2500:101:"));
    EXPECT_EQ(view->m_strMonth, QStringLiteral("04"));
    EXPECT_EQ(Rows(), QStringList({QStringLiteral("0001_J1")}));
    EXPECT_EQ(list.GetSelectedTexts().size(), 1);
}

class ChJsVoucherTest : public ChJsWindowTest
{
protected:
    void SetUp() override
    {
        ChJsWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2005,0)")));
        ASSERT_TRUE(KxTest::CreateLedgerVoucherBook(Db()));
        ASSERT_TRUE(KxTest::AddLedgerAccounts(Db(), {{"1002", "银行存款"}, {"1131", "应收账款"}}));
        ASSERT_TRUE(CreateToZwTable(Db()));
        for (const auto& [kind, code, account] : {std::tuple{706, "C1", "1131"}, {707, "J1", "1002"}})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,KNO3,ZNO) "
                                                     "Values (?,'',?,'','','',?)"),
                                      QString(),
                                      {kind, QString::fromLatin1(code), QString::fromLatin1(account)}));
        GrantRights({"0702", "0710", "0711", "0712", "0713", "0714", "0715", "0716", "0717", "0720", "0721", "0740",
                     "0741", "0742", "0743", "0744", "0745", "0746", "0747", "0750", "0751", "0739", "0112"});
        ChangeParam(1, 1);
        for (const auto& [dh, date] : {std::pair{"0001", "20050305"}, std::pair{"0002", "20050412"}}) {
            CStockDocEngine r = Settlement(-1, dh, 100, date);
            r.OPR[6] = QStringLiteral("101");
            Stored(r);
            m_keys.append(r.GetDocKeyText(0));
        }
    }
    QString Marks()
    {
        return Column(QStringLiteral("Select rtrim(DH) || ':' || rtrim(TT0) || rtrim(CER0) From PCH0 Order By DH"));
    }
    QStringList m_keys;
};

TEST_P(ChJsVoucherTest, ReceiptsOfTwoMonthsMakeOneVoucherDatedByTheLast)
{
    CChVoucherGenDlg dlg(Db(), 7, -1, 7, m_keys);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    KxTest::Pump();
    EXPECT_EQ(dlg.Item<CKxEdit>(1001)->text() + dlg.Item<CKxEdit>(1002)->text() + dlg.Item<CKxEdit>(1003)->text(),
              QStringLiteral("20050430"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("inventory_voucher_dialog"));
    KxTest::TypeInto(&dlg, 1004, QStringLiteral("0001"));
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    EXPECT_FALSE(dlg.isVisible()) << qPrintable(dlg.m_strMessage);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWDIR1")), 1);
    const QString cer = dlg.m_header.CER;
    EXPECT_EQ(Marks(), QStringLiteral("0001:200504") + cer + QStringLiteral(",0002:200504") + cer);
}

TEST_P(ChJsVoucherTest, ARefusedMarkLeavesNeitherVoucherNorMarks)
{
    class CRacedDlg : public CChVoucherGenDlg
    {
    public:
        using CChVoucherGenDlg::CChVoucherGenDlg;
        bool AfterWrite(int lineCount) override
        {
            // Another program puts the second receipt on a voucher while this one is written.
            if (!m_pDatabase->Execute(QStringLiteral("Update PCH0 Set OPR7='102',TT0='200504',CER0='0099' "
                                                     "Where DH='0002'")))
                return false;
            return CChVoucherGenDlg::AfterWrite(lineCount);
        }
    };
    CRacedDlg dlg(Db(), 7, -1, 7, m_keys);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    KxTest::Pump();
    KxTest::TypeInto(&dlg, 1004, QStringLiteral("0001"));
    Prompt().ExpectMessage(QStringLiteral("已生成了成本凭证！"));
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWDIR1")), 0);
    EXPECT_EQ(Marks(), QStringLiteral("0001:,0002:"));
    dlg.reject();
}

// The marks fail in the database after the voucher was written (the second receipt's row
// cannot be updated): the voucher goes with them, and the dialog stays open to try again.
TEST_P(ChJsVoucherTest, AFailingMarkLeavesNeitherVoucherNorMarks)
{
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("PCH0"), QStringLiteral("DH"), QStringLiteral("0002"), true));
    CChVoucherGenDlg dlg(Db(), 7, -1, 7, m_keys);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    KxTest::Pump();
    KxTest::TypeInto(&dlg, 1004, QStringLiteral("0001"));
    // The failing statement, then the database's own message (the trigger's text).
    Prompt().ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错！"));
    Prompt().ExpectMessage(QStringLiteral("refused"));
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    Prompt().Verify();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWDIR1")), 0);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWBOOK1")), 0);
    EXPECT_EQ(Marks(), QStringLiteral("0001:,0002:"));

    // Without the fault the same dialog writes the voucher and marks both.
    ASSERT_TRUE(RemoveFailingTrigger(QStringLiteral("PCH0")));
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    EXPECT_FALSE(dlg.isVisible()) << qPrintable(dlg.m_strMessage);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWDIR1")), 1);
    EXPECT_EQ(Marks(), QStringLiteral("0001:200504") + dlg.m_header.CER + QStringLiteral(",0002:200504")
                           + dlg.m_header.CER);
}

KX_INSTANTIATE_BACKENDS(ChJsWindowTest);
KX_INSTANTIATE_BACKENDS(ChJsVoucherTest);
