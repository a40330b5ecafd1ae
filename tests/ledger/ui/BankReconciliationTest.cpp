// The bank balance reconciliation statement of the single-entry ledger, opened through its
// template as the function tree opens it, its dialog 775 answered by keys and clicks, shown
// offscreen on every back end.

#include "AccountPeriodDlg.h"
#include "CwYeTjDoc.h"
#include "DropDownTree.h"
#include "FormDataType.h"
#include "FormTreeCtrl.h"
#include "GridChildFrm.h"
#include "KxDocTemplate.h"
#include "KxDw.h"
#include "KxLayout.h"
#include "KxTemplateMakers.h"
#include "KxTreeCtrl.h"
#include "KxUnitChoiceDlg.h"
#include "KxUnitServices.h"
#include "LedgerWindowsFixture.h"
#include "OperatingEnvironment.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <functional>

// Each test stores a few book lines, opens the statement through Open, answers dialog 775 in a
// callback and compares the document's rows with literal text. Open arms the callback first,
// because the opening call stays inside the modal dialog until the callback closes it. Shown then
// puts the frame on screen and remembers it. Books, read before and after, tells whether the
// ledger changed. The amounts in a test's rows come from its own Item calls and the bank balance
// typed into the dialog.
class BankReconciliationTest : public LedgerWindowsTest
{
protected:
    // The base fixture goes first, and a skip or fatal failure there ends the set-up, since the
    // steps below need its database.
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        COperatingEnvironment& env = GetAppEnvironment();
        m_savedYear = env.m_nPY;
        // The year sets the dialog's first range, 20050101 to 20051231, and the bounds that the
        // refused dates are tested against. The old value is kept because the environment outlives
        // the test.
        env.m_nPY = 2005;
        m_units = std::make_unique<CKxUnitServiceInstaller>();
        // The grid reads its fonts, widths and page settings from the system tables.
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        // The order and shape of these accounts matter: 1001 is what the dialog proposes on its
        // first opening, 1002 has children and so must be refused, and 100201 and 100202 are
        // leaves whose lines must not mix.
        Store(Account(2, "1001", "现金"));
        Store(Account(2, "1002", "银行存款"));
        Store(Account(2, "100201", "工商银行"), "1002");
        Store(Account(2, "100202", "建设银行"), "1002");
        InstallBankReconciliationWindow();
        // The statement needs 0217; the tree test grants the other two alone to see it refused.
        GrantRights({"0201", "0202", "0217"});
        // The catalogue takes the operator's rights when it is built.
        m_xm->RebuildCatalogue();
        KxContext().SetUnitCode(QString());
    }
    void TearDown() override
    {
        // Documents are closed while their template is still registered; the makers for 137 are
        // cleared only afterwards, then the unit service goes, and the base fixture is torn down
        // last.
        if (CKxDocTemplate* t = CFormDataType::FindDocTemplate(137))
            t->CloseAllDocuments();
        SetKxTemplateMakers(137, nullptr, nullptr);
        m_units.reset();
        GetAppEnvironment().m_nPY = m_savedYear;
        LedgerWindowsTest::TearDown();
    }

    // Units the operator may use, and with `locked` one he may not.
    void AddUnitsWithAccess(std::initializer_list<std::pair<const char*, const char*>> units, const char* locked = "")
    {
        // The name goes into both the name and the JA column of each unit. A failed insert ends
        // only this helper, so the calling test goes on.
        for (const auto& [code, name] : units) {
            CKxDw unit;
            unit.CodeValue() = QString::fromUtf8(code);
            unit.NameValue() = QString::fromUtf8(name);
            unit.TextValue(unit.FindColumn(QStringLiteral("JA"))) = QString::fromUtf8(name);
            ASSERT_TRUE(unit.InsertRecord(Db(), 0));
        }
        // The units are read back into the shared state and the operator is then set on those rows
        // in memory only. The locked unit gets 102 and the others 101. With the default empty
        // `locked`, a unit that has a code never matches, so all of them get 101.
        CKxDw table;
        table.SelectRecords(Db(), 0, QString(), QString(), &State().Units());
        const int opr = table.FindColumn(QStringLiteral("OPR"));
        for (CKxTab& u : State().Units())
            u.TextValue(opr) = u.CodeValue() == QLatin1String(locked) ? QStringLiteral("102") : QStringLiteral("101");
    }

    // One line of the cashier's book on `code`: `dz` 1 only the book has it, 2 only the bank,
    // 0 reconciled; `ye` 0 a year-begin row.
    void Item(const char* unit, const char* date, int f, double my, int dz, const char* summary = "项",
              const char* code = "100201", int jc = 0, int ye = 1)
    {
        // Each call makes one voucher with one line. For a first call dated 20050105, TT becomes
        // 200501 and CER becomes 0001. An empty date leaves TT empty too, which is how the
        // year-begin rows are written.
        CLedgerBookContext ctx(Db(), 2);
        ctx.m_header.Clear();
        ctx.m_header.HDO = QString::fromUtf8(unit);
        ctx.m_header.T = QString::fromLatin1(date);
        ctx.m_header.TT = ctx.m_header.T.left(6);
        // The counter is raised here and used again in InsertLine below, so the voucher number and
        // the record number stay equal and no two lines of a test share either.
        ctx.m_header.CER = QStringLiteral("%1").arg(++m_rn, 4, 10, QLatin1Char('0'));
        ctx.m_header.MK = 4;
        ctx.m_line.Clear();
        ctx.m_line.KNO = QString::fromUtf8(code);
        // The direction is 1 for money in and -1 for money out; the amount itself stays positive.
        ctx.m_line.F = f;
        ctx.m_line.MY = my;
        ctx.m_line.MRY = QString::fromUtf8(summary);
        ctx.m_line.DZ = dz;
        ASSERT_TRUE(ctx.InsertLine(m_rn, ye, jc, false));
    }

    // What the books hold, to show that a statement wrote nothing.
    QString Books()
    {
        // The text starts with the row counts of four tables, so a row added to or removed from
        // one of them shows up even where its contents are not read.
        QString all;
        for (const char* table : {"CWBOOK1", "CWBOOK2", "CWDIR1", "CWDIR2"}) {
            QStringList lists[1];
            Db()->QueryStringColumns(QStringLiteral("Select Count(*) From ") + QString::fromLatin1(table), QString(),
                                     QVariantList(), lists, 1);
            all += lists[0].join(u',') + u';';
        }
        // Eight columns of CWBOOK2 follow, each joined by itself in RN order. The fixed order
        // makes two readings of the same data equal as text, so a plain comparison is enough.
        QStringList lists[8];
        Db()->QueryStringColumns(QStringLiteral("Select HDO,T,CER,KNO,F,MY,DZ,MRY From CWBOOK2 Order By RN"), QString(),
                                 QVariantList(), lists, 8);
        for (const QStringList& column : lists)
            all += column.join(u',') + u'|';
        return all;
    }

    // Types the dialog's fields; an empty text leaves its field as it is.
    static void Fill(CAccountPeriodDlg& d, const QString& from, const QString& to, const QString& account,
                     const QString& balance = QString())
    {
        // Dates come as eight digits and are cut 4-2-2 for three separate fields: 20050131 is
        // typed as 2005, 01 and 31.
        if (!from.isEmpty()) {
            KxTest::TypeInto(&d, 1105, from.left(4));
            KxTest::TypeInto(&d, 1221, from.mid(4, 2));
            KxTest::TypeInto(&d, 1223, from.mid(6, 2));
        }
        if (!to.isEmpty()) {
            KxTest::TypeInto(&d, 1220, to.left(4));
            KxTest::TypeInto(&d, 1222, to.mid(4, 2));
            KxTest::TypeInto(&d, 1224, to.mid(6, 2));
        }
        // Unlike the dates and the balance, the account is passed on even when empty; the
        // empty-account case depends on that.
        KxTest::TypeInto(&d, 1225, account);
        if (!balance.isEmpty())
            KxTest::TypeInto(&d, 1227, balance);
    }
    // The cast is not checked, so the id must belong to a line edit of this dialog.
    static QString Text(QWidget* dlg, int id) { return qobject_cast<QLineEdit*>(KxFindControl(dlg, id))->text(); }
    // Events are pumped after the click so that its effects, such as a moved focus, have settled
    // before the caller checks them.
    static void PressOk(QWidget* dlg)
    {
        KxTest::ClickControl(dlg, IDOK);
        KxTest::Pump();
    }
    // Chooses the unit whose item text contains `name` in the dialog's selector.
    static void ChooseUnit(CAccountPeriodDlg& d, const QString& name)
    {
        // The tree is filled and walked only after the drop-down is shown. The first item whose
        // text contains the name wins, so a name must not be part of an earlier item's text. The
        // texts passed on the way are kept for the failure message.
        CDropDownTree* selector = d.m_pUnitSelector;
        ASSERT_NE(selector, nullptr);
        selector->ShowDropDown();
        QTreeWidgetItem* found = nullptr;
        QStringList shown;
        for (QTreeWidgetItemIterator it(selector->GetTree()); *it && !found; ++it) {
            shown << (*it)->text(0);
            if ((*it)->text(0).contains(name))
                found = *it;
        }
        ASSERT_NE(found, nullptr) << name.toStdString() << " among " << shown.join(u',').toStdString();
        selector->GetTree()->setCurrentItem(found);
        // Return in the tree makes the choice, as a user would; setting the current item only
        // moves the highlight to it.
        QTest::keyClick(selector->GetTree(), Qt::Key_Return);
        KxTest::Pump();
    }

    // Opens the statement as its template opens it; `answer` drives dialog 775 and must close
    // it. Null when the statement did not open.
    CCwYeTjDoc* Open(std::function<void(CAccountPeriodDlg&)> answer)
    {
        // Both look-ups report their own failure, so a missing registration is not mistaken for a
        // cancelled dialog, which also gives null.
        CFormEntry entry;
        if (!CFormDataType::FindFormEntry(entry, 137, 137)) {
            ADD_FAILURE() << "no entry 137";
            return nullptr;
        }
        CKxDocTemplate* docTemplate = CFormDataType::FindDocTemplate(137);
        if (!docTemplate) {
            ADD_FAILURE() << "no template 137";
            return nullptr;
        }
        // This must stand before OpenFormEntry, which does not return until the dialog has been
        // answered.
        ExpectDialog(std::move(answer));
        return Shown(docTemplate->OpenFormEntry(entry, 1, true));
    }
    static void ExpectDialog(std::function<void(CAccountPeriodDlg&)> answer)
    {
        // The callback is captured by copy because it runs later, when this function has returned.
        // A window of another class is closed and reported, so that the modal loop ends.
        KxTest::WhenModalShown([answer](QWidget* w) {
            auto* d = qobject_cast<CAccountPeriodDlg*>(w);
            if (!d) {
                ADD_FAILURE() << "not dialog 775";
                w->close();
                return;
            }
            // The dialog is made active before it is answered, because the keys typed and the
            // focus checks rely on it.
            QApplication::setActiveWindow(d);
            KxTest::Pump();
            answer(*d);
            // An answer that forgot to close the dialog would leave the test waiting forever; it
            // is recorded as a failure and the dialog is rejected.
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                d->reject();
            }
        });
    }
    CCwYeTjDoc* Shown(CVrkDoc* opened)
    {
        // The cast gives null both for a refused opening and for a document of another class. A
        // document without a grid frame is still returned, but m_frame then keeps its former
        // value.
        auto* doc = dynamic_cast<CCwYeTjDoc*>(opened);
        if (!doc)
            return nullptr;
        if (auto* frame = dynamic_cast<CGridChildFrm*>(doc->m_pFrame)) {
            m_frame = frame;
            frame->resize(1200, 380);
            frame->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
            KxTest::Pump();
        }
        return doc;
    }

    // Each row as "own date|own text|own amount|other date|other text|other amount".
    static QStringList Rows(const CCwYeTjDoc* doc)
    {
        QStringList rows;
        for (const QStringList& row : doc->m_rows) {
            QStringList cells;
            // The ids are value columns, three for the own side and three for the other. A column
            // the format lacks is printed as "-", while a blank cell is printed as nothing, so the
            // two can be told apart in the expected rows.
            for (int id : {2, 3, 20, 4, 5, 21}) {
                const int c = doc->FindValueColumn(id);
                cells << (c >= 0 ? row.value(c) : QStringLiteral("-"));
            }
            rows << cells.join(u'|');
        }
        return rows;
    }

    // Not owned: the frame goes with its document, so the tests set this to null after closing one
    // they go on from.
    CGridChildFrm* m_frame = nullptr;
    int m_rn = 0;

private:
    std::unique_ptr<CKxUnitServiceInstaller> m_units;
    int m_savedYear = 0;
};

TEST_P(BankReconciliationTest, FirstOpeningStartsOnTheYearAndCashAndTheDialogRefusesWhatItCannotUse)
{
    // The operator may not use 上海: the selector does not offer it.
    AddUnitsWithAccess({{"01", "北京"}, {"02", "上海"}}, "02");
    const QString books = Books();
    // The cases run one after another in the same open dialog. A unit chosen in one stays for the
    // next, so 北京 from the first holds until the last case picks 全部. A focus of -1 means that the
    // focus is not checked.
    struct Case
    {
        const char* name;
        const char* from;
        const char* to;
        const char* account;
        const char* unit; // empty: keep the unit shown
        const char* message;
        int focus;
    } cases[] = {
        {"empty account", "20050101", "20051231", "", "北京", "应录入一个末级科目，请重输!", 1225},
        {"parent account", "20050101", "20051231", "1002", "", "应录入一个末级科目，请重输!", 1225},
        {"before the year", "20041231", "20051231", "100201", "", "时间早于账套年初日，请重输!", 1105},
        {"after the year", "20050101", "20060101", "100201", "", "时间晚于账套年末日，请重输!", 1220},
        // The order is checked before the year's bounds.
        {"reversed", "20060301", "20040101", "100201", "", "起止时间倒置！", -1},
        {"all units", "20050101", "20051231", "100201", "全部", "这不是一个末级单位！", -1},
    };
    // Set at the very end of the callback. Open also gives null when no dialog came up, so without
    // this flag the null check below could pass for the wrong reason.
    bool cancelled = false;
    CCwYeTjDoc* doc = Open([&](CAccountPeriodDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("余额调节"));
        EXPECT_EQ(Text(&d, 1105) + Text(&d, 1221) + Text(&d, 1223), QStringLiteral("20050101"));
        EXPECT_EQ(Text(&d, 1220) + Text(&d, 1222) + Text(&d, 1224), QStringLiteral("20051231"));
        EXPECT_EQ(Text(&d, 1225), QStringLiteral("1001"));
        EXPECT_EQ(Text(&d, 1228), QStringLiteral("现金"));
        EXPECT_DOUBLE_EQ(TextToDouble(Text(&d, 1227)), 0.0);
        QStringList units;
        for (QTreeWidgetItemIterator it(d.m_pUnitSelector->GetTree()); *it; ++it)
            units << (*it)->text(0);
        EXPECT_TRUE(units.join(u',').contains(QStringLiteral("北京")));
        EXPECT_FALSE(units.join(u',').contains(QStringLiteral("上海"))) << units.join(u',').toStdString();
        KxTest::SaveScreenshot(&d, QStringLiteral("bank_reconciliation_first_opening"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.unit[0])
                ChooseUnit(d, QString::fromUtf8(c.unit));
            Fill(d, QString::fromLatin1(c.from), QString::fromLatin1(c.to), QString::fromLatin1(c.account));
            // The message is announced before OK is clicked, because the refusal appears while the
            // click is being handled.
            Prompt().ExpectMessage(QString::fromUtf8(c.message));
            PressOk(&d);
            EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
            if (c.focus > 0) {
                EXPECT_EQ(d.focusWidget(), d.GetDlgItem(c.focus));
            }
        }
        KxTest::ClickControl(&d, IDCANCEL);
        KxTest::Pump();
        cancelled = true;
    });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(doc, nullptr) << "a cancelled dialog opens nothing";
    EXPECT_TRUE(CFormDataType::FindDocTemplate(137)->GetDocuments().isEmpty());
    EXPECT_TRUE(GetCurrentUnitCode().isEmpty()) << "the units chosen in the dialog were given back";
    EXPECT_EQ(Books(), books);
}

TEST_P(BankReconciliationTest, AnAccountWithoutOutstandingItemsBalancesAsItIsAndTheChoicesAreKept)
{
    Item("", "", 1, 500, 0, "年初", "100201", 0, 0);
    Item("", "20050110", 1, 100, 0);
    Item("", "20050111", -1, 0.5, 0);
    Item("", "20050112", 1, 77, 0, "项", "100202"); // another account
    const QString books = Books();
    CCwYeTjDoc* doc = Open([](CAccountPeriodDlg& d) {
        Fill(d, QStringLiteral("20050101"), QStringLiteral("20050131"), QStringLiteral("100201"),
             QStringLiteral("1234567.50"));
        PressOk(&d);
    });
    ASSERT_NE(doc, nullptr);
    // The own balance is 500 + 100 - 0.5 = 599.5; the 77 of account 100202 stays out. Nothing is
    // outstanding, so the sums to add and subtract are 0 and each side ends on the figure it began
    // with.
    EXPECT_EQ(Rows(doc), (QStringList{
                             "|调节前本账户余额|599.5||调节前对方账户余额|1234567.5",
                             "|加：未达收入|0||加：未达收入|0",
                             "|减：未达支出|0||减：未达支出|0",
                             "|调节后本账户余额|599.5||调节后对方账户余额|1234567.5",
                         }));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#book_prg_code")), QStringLiteral("100201"));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#book_prg_name")), QStringLiteral("银行存款/工商银行"));
    // A range within one month is shortened: the year and month are written once and the end is
    // given as a day only.
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#book_time")), QStringLiteral("2005年01月01日～31日"));
    EXPECT_TRUE(doc->IsReadOnly());
    if (m_frame)
        KxTest::SaveScreenshot(m_frame, QStringLiteral("bank_reconciliation_balanced"));

    // Closing keeps the choices; the next opening starts from them.
    doc->OnCloseDocument();
    m_frame = nullptr;
    // The choices lie in the template from index 3 on, the balance as text with six decimals. They
    // survive the closing of the document because the template holds them.
    EXPECT_EQ(CFormDataType::FindDocTemplate(137)->m_openModes.mid(3),
              (QStringList{"20050101", "20050131", "100201", "1234567.500000"}));
    bool asked = false;
    EXPECT_EQ(Open([&asked](CAccountPeriodDlg& d) {
                  asked = true;
                  EXPECT_EQ(Text(&d, 1220) + Text(&d, 1222) + Text(&d, 1224), QStringLiteral("20050131"));
                  EXPECT_EQ(Text(&d, 1228), QStringLiteral("银行存款/工商银行"));
                  EXPECT_DOUBLE_EQ(TextToDouble(Text(&d, 1227)), 1234567.5);
                  KxTest::ClickControl(&d, IDCANCEL);
              }),
              nullptr);
    EXPECT_TRUE(asked);
    EXPECT_EQ(Books(), books) << "the statement writes nothing";
}

TEST_P(BankReconciliationTest, OutstandingItemsOfTheChosenUnitOnBothSides)
{
    AddUnitsWithAccess({{"01", "北京"}, {"02", "上海"}});
    // This year-begin row has no unit, yet its 500 counts in the statement of unit 01 below.
    Item("", "", 1, 500, 0, "年初", "100201", 0, 0);
    // Only the bank has these: two receipts and a payment.
    Item("01", "20050105", 1, 10, 2, "利息");
    Item("01", "20050106", 1, 20, 2, "托收");
    Item("01", "20050107", -1, 7, 2, "手续费");
    // Only the book has these.
    Item("01", "20050108", 1, 40, 1, "存入");
    Item("01", "20050109", -1, 5, 1, "支票");
    Item("01", "20050110", -1, 9, 1, "外部", "100201", 1); // an external line counts nowhere
    Item("01", "20050301", 1, 99, 2, "以后"); // after the range
    Item("02", "20050108", 1, 1000, 1, "上海"); // another unit
    const QString books = Books();
    CCwYeTjDoc* doc = Open([](CAccountPeriodDlg& d) {
        ChooseUnit(d, QStringLiteral("北京"));
        Fill(d, QStringLiteral("20050101"), QStringLiteral("20050131"), QStringLiteral("100201"),
             QStringLiteral("480"));
        PressOk(&d);
    });
    ASSERT_NE(doc, nullptr);
    // The own balance is 500 + 40 - 5 = 535, without the bank's lines, and becomes 535 + 30 - 7 =
    // 558. The other side goes from 480 to 480 + 40 - 5 = 515. Each side lists its items under its
    // own headings, so with two receipts against one the payments start a row later on the left,
    // and the shorter right side is filled up with a blank row of amount 0.
    const QStringList expected{
        "|调节前本账户余额|535||调节前对方账户余额|480",
        "|加：未达收入|30||加：未达收入|40",
        "2005.01.05|利息|10|2005.01.08|存入|40",
        "2005.01.06|托收|20||减：未达支出|5",
        "|减：未达支出|7|2005.01.09|支票|5",
        "2005.01.07|手续费|7|||0",
        "|调节后本账户余额|558||调节后对方账户余额|515",
    };
    EXPECT_EQ(Rows(doc), expected);
    EXPECT_EQ(doc->GetUnitCode(), QStringLiteral("01"));
    EXPECT_TRUE(GetCurrentUnitCode().isEmpty()) << "the application keeps its unit";
    if (m_frame)
        KxTest::SaveScreenshot(m_frame, QStringLiteral("bank_reconciliation_items"));

    // A refresh under another current unit still reads the statement's own.
    SetCurrentUnit(QStringLiteral("02"));
    doc->Refresh();
    EXPECT_EQ(Rows(doc), expected);
    EXPECT_EQ(GetCurrentUnitCode(), QStringLiteral("02"));
    SetCurrentUnit(QString());
    EXPECT_EQ(Books(), books);
}

TEST_P(BankReconciliationTest, TheHeadingsGroupEachSideAndAMissingColumnLeavesTheOthersFilled)
{
    Item("", "20050105", 1, 10, 2, "利息");
    auto open = [this] {
        return Open([](CAccountPeriodDlg& d) {
            Fill(d, QString(), QString(), QStringLiteral("100201"), QStringLiteral("3"));
            PressOk(&d);
        });
    };
    CCwYeTjDoc* doc = open();
    ASSERT_NE(doc, nullptr);
    // Each block is written as left column, top row, right column, bottom row and caption.
    // "1,1-3,1" is therefore a heading over columns 1 to 3 in the first row, with the three single
    // headings below it in the second.
    QStringList blocks;
    for (const CFormItem& b : doc->m_def.aBlocks)
        blocks << QStringLiteral("%1,%2-%3,%4 %5").arg(b.nType).arg(b.nFact).arg(b.nLess).arg(b.nMore).arg(b.sFormula);
    EXPECT_EQ(blocks, (QStringList{"1,1-3,1 本 账 账 户", "1,2-1,2 日期", "2,2-2,2 摘     要", "3,2-3,2 金  额",
                                   "4,1-6,1 对 账 账 户", "4,2-4,2 日期", "5,2-5,2 摘     要", "6,2-6,2 金  额"}));
    QString message;
    EXPECT_TRUE(doc->m_def.ValidateHeadingBlocks(message)) << message.toStdString();
    doc->OnCloseDocument();
    m_frame = nullptr;

    // A stored format without the own side's summary: the six columns are required, so the
    // opening puts it back and fills it with the others.
    CFormDefinition format(Db(), 137, 137);
    {
        // The document serves only to build the default format and goes at the end of the block.
        // Index 1 is the own side's summary, between its date and its amount.
        CCwYeTjDoc maker;
        maker.MakeDefaultDefinition(format);
        maker.MakeDefaultColumns(format);
        format.aColumns.removeAt(1);
        maker.MakeDefaultHeadNotes(format);
    }
    ASSERT_TRUE(format.SaveToDatabase(Db(), 137, 137, true));
    doc = open();
    ASSERT_NE(doc, nullptr);
    // Row 2 holds the first item on the left. The right side has no receipts to list, so its
    // payments heading already stands there.
    EXPECT_EQ(Rows(doc).value(2), QStringLiteral("2005.01.05|利息|10||减：未达支出|0"));
    EXPECT_EQ(doc->m_def.aBlocks.size(), 8);
}

TEST_P(BankReconciliationTest, TheSingleEntryTreeOffersTheStatementUnderItsRight)
{
    CFormTreeCtrl* bridge = InitFormWindows();
    CKxTreeCtrl box;
    box.setColumnCount(1);
    auto* branch = new QTreeWidgetItem(&box, QStringList(QStringLiteral("出纳")));
    bridge->SetFunctionTree(&box);
    // The caption alone is not enough; the parent must be 对账 as well. The result is null when no
    // such item exists.
    auto find = [&box] {
        QTreeWidgetItem* found = nullptr;
        for (QTreeWidgetItemIterator it(&box); *it && !found; ++it) {
            if ((*it)->text(0) == QStringLiteral("余额调节表") && (*it)->parent()
                && (*it)->parent()->text(0) == QStringLiteral("对账"))
                found = *it;
        }
        return found;
    };
    m_xm->FillFunctionTree(&box, branch);
    QTreeWidgetItem* item = find();
    ASSERT_NE(item, nullptr) << "余额调节表 under 对账";
    box.setCurrentItem(item);
    ExpectDialog([](CAccountPeriodDlg& d) {
        Fill(d, QString(), QString(), QStringLiteral("100201"));
        PressOk(&d);
    });
    EXPECT_TRUE(m_xm->OpenTreeItem(item));
    const QList<CVrkDoc*> open = CFormDataType::FindDocTemplate(137)->GetDocuments();
    ASSERT_EQ(open.size(), 1);
    auto* doc = dynamic_cast<CCwYeTjDoc*>(open.first());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_account.CodeValue(), QStringLiteral("100201"));
    EXPECT_EQ(doc->m_rows.size(), 4);
    doc->OnCloseDocument();

    // Without right 17 the item does not open, and the document refuses on its own.
    GrantRights({"0201", "0202"});
    m_xm->RebuildCatalogue();
    box.clear();
    branch = new QTreeWidgetItem(&box, QStringList(QStringLiteral("出纳")));
    m_xm->FillFunctionTree(&box, branch);
    item = find();
    // The tree may leave the item out or show it; if it is there, opening it must fail.
    if (item) {
        EXPECT_FALSE(m_xm->OpenTreeItem(item));
    }
    CFormEntry entry;
    ASSERT_TRUE(CFormDataType::FindFormEntry(entry, 137, 137));
    // The entry is marked as permitted by hand, so that the refusal must come from the document's
    // own check and not from the entry.
    entry.bHasRight = 1;
    Prompt().ExpectMessage(QStringLiteral("当前操作员没有此项功能的操作权限！"));
    EXPECT_EQ(CFormDataType::FindDocTemplate(137)->OpenFormEntry(entry, 1, true), nullptr);
    // The tree is a local object, so the bridge must let go of it before it is destroyed.
    bridge->SetFunctionTree(nullptr);
}

KX_INSTANTIATE_BACKENDS(BankReconciliationTest);
