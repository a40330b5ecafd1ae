// The voucher directory: its rows and filters, the keys it hands back, and its commands over
// many vouchers (delete, review, renumber, shift, copy and paste), offscreen, driven by keys
// and clicks, on every back end.

#include "KxCommandEvent.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxRecordset.h"
#include "UiTestSupport.h"
#include "VoucherDirDlg.h"
#include "VoucherRowsFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

// Counts the progress bars shown while it lives.
class ProgressWatch : public QObject
{
public:
    // A filter on the application object sees the events of all widgets in its thread, so a bar
    // counts whichever window holds it. The application must exist by then.
    ProgressWatch() { qApp->installEventFilter(this); }
    // Ends the count with the scope, so a test can put braces around just the click it measures.
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    // Returning false lets every event go on to its receiver; the watch must not change what the
    // dialogs do.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<QProgressBar*>(watched))
            ++shown;
        return false;
    }
};

// Gives each test an open database in the shared context, a book year of 2008 closed up to March,
// operator rights and a running work session. The context outlives the test, so TearDown puts back
// what SetUp and the tests changed. The helpers store vouchers, fill the dialog's parameters and
// read back list rows and table columns in a fixed order.
class VoucherDirTest : public VoucherRowsTest
{
protected:
    void SetUp() override
    {
        VoucherRowsTest::SetUp();
        // A skip or failed assertion in the base only returns from the base's SetUp, so it has to
        // be asked for here. Returning now leaves m_previousDb at its marker and m_logging false,
        // and TearDown then undoes nothing that was not done.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousDb = KxContext().GetDatabase();
        KxContext().SetDatabase(Db());
        // January to March are closed, in the table the engine reads and in the environment.
        ASSERT_TRUE(Db()->DropTables(QStringLiteral("SysTab")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long,NA Char(40),KJ Char(20),"
                                                 "AN Char(20),JT Char(20),T1 Char(20),T13 Char(20))")));
        // The values have no column list, so they depend on the column order of the table above:
        // PY is 2008, MM is 3.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab Values(2008,3,'','','','','','')")));
        GrantRights({"0101", "0103", "0105", "0112", "0113", "0138", "0140", "0205", "0212", "0213", "0238"});
        ASSERT_TRUE(BeginWorkSession(Db()));
        // Set last, because a failed assertion above leaves SetUp early and TearDown may end only
        // a session that has begun.
        m_logging = true;
    }
    void TearDown() override
    {
        // The marker -1 means that no database was ever saved. A null pointer could not say that,
        // as it may be the real former value.
        if (m_previousDb != reinterpret_cast<CKxDatabase*>(-1))
            KxContext().SetDatabase(m_previousDb);
        // The review test works as operator 102; the next test expects 101 again.
        KxContext().SetOperator(QStringLiteral("101"), QString());
        // An EXPECT and not an ASSERT, since a failing ASSERT would return here and leave out the
        // base's TearDown.
        if (m_logging) {
            EXPECT_TRUE(EndWorkSession());
        }
        VoucherRowsTest::TearDown();
    }

    // A voucher of two lines with its directory row made by `maker` and reviewed by `reviewer`.
    void Made(const char* tt, const char* cer, const char* maker = "101", const char* reviewer = "", double credit = 10)
    {
        // Every voucher is dated the 15th of its month: 200805 gives 20080515, which the list
        // shows as 05.15.
        const QString t = QString::fromLatin1(tt) + QStringLiteral("15");
        // Held in a variable because the calls below take a pointer into it.
        const QByteArray date = t.toLatin1();
        Dir(1, tt, cer, date.constData());
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWDIR1 Set OPP=?,OPN=? Where TT=? And CER=?"), QString(),
                                  BoundValues({QString::fromLatin1(maker), QString::fromLatin1(reviewer),
                                               QString::fromLatin1(tt), QString::fromUtf8(cer)})));
        // A debit of 10 on 1001 against a credit on 5101. With the default of 10 the voucher
        // balances; a credit of 9.99 or 9 gives a draft that does not.
        Row(1, {tt, date.constData(), cer, "1001", 1, 10, "摘要", "0"}, 1);
        Row(1, {tt, date.constData(), cer, "5101", -1, credit, "摘要", "0"}, 2);
    }
    // Twenty options, all empty except period and class; an empty option does not filter. The
    // period has six digits for a month, as in 200805, or four for a whole year.
    QStringList Params(const char* period, const char* cls = "")
    {
        QStringList p;
        for (int i = 0; i < 20; ++i)
            p.append(QString());
        p[VOP_PERIOD] = QString::fromLatin1(period);
        p[VOP_CLASS] = QString::fromUtf8(cls);
        return p;
    }
    // The row keys, in code-point order whatever the back end's collation.
    static QStringList Keys(CVoucherDirList* list)
    {
        QStringList keys;
        for (int r = 0; r < list->GetRowCount(); ++r)
            keys.append(list->GetItemText(r, 0));
        keys.sort();
        return keys;
    }
    static void Select(CVoucherDirList* list, const QStringList& keys)
    {
        list->setFocus();
        list->SelectKeys(keys);
    }
    // The stored voucher keys, in code-point order whatever the back end's collation.
    QString Numbers()
    {
        QStringList lists[2];
        Db()->QueryStringColumns(QStringLiteral("Select TT,CER From CWDIR1"), QString(), QVariantList(), lists, 2);
        QStringList keys;
        // The stored codes are trimmed before joining, so period and number meet as in
        // 200805_记0001 without column padding.
        for (int i = 0; i < lists[0].size(); ++i)
            keys.append(lists[0].at(i).trimmed() + u'_' + lists[1].at(i).trimmed());
        // In code-point order 收 (U+6536) comes before 记 (U+8BB0), which is the order the expected
        // lists are written in.
        keys.sort();
        return keys.join(u',');
    }
    // A column name cannot be a bound parameter, so it is joined into the statement and must be a
    // literal from the test. A missing row and an empty value both give an empty string.
    QString DirColumn(const char* column, const char* tt, const char* cer)
    {
        QStringList lists[1];
        Db()->QueryStringColumns(QStringLiteral("Select ") + QString::fromLatin1(column)
                                     + QStringLiteral(" From CWDIR1 Where TT=? And CER=?"),
                                 QString(), {QString::fromLatin1(tt), QString::fromUtf8(cer)}, lists, 1);
        return lists[0].join(u',');
    }
    static void Combo(QWidget* dlg, int id, const QString& text)
    {
        auto* box = qobject_cast<QComboBox*>(KxFindControl(dlg, id));
        ASSERT_NE(box, nullptr);
        // An exact match by default, so an empty text finds the empty entry, the one that lifts
        // the filter.
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // Qt emits activated only for a user's choice and not for setCurrentIndex, so it is sent
        // by hand to reach code connected to that signal.
        emit box->activated(index);
    }
    // The id must name a check box, because the cast result is used without a test for null.
    static bool Checked(QWidget* dlg, int id) { return qobject_cast<QCheckBox*>(KxFindControl(dlg, id))->isChecked(); }

    // Starts at the marker value that TearDown compares with.
    CKxDatabase* m_previousDb = reinterpret_cast<CKxDatabase*>(-1);
    bool m_logging = false;
};

TEST_P(VoucherDirTest, RowsFiltersAndTheKeysHandedBack)
{
    Made("200805", "记0003");
    Made("200805", "收0001", "102", "101");
    Made("200805", "收款0001", "101", "", 9.99);
    Made("200806", "记0001");
    CVoucherDirDlg dlg(1, Params("200805"), 0, false, nullptr);
    dlg.show();
    CVoucherDirList* list = dlg.List();
    // A row key is the month, an underscore and the voucher number. The June voucher is left out
    // by the period.
    EXPECT_EQ(Keys(list), (QStringList{"05_收0001", "05_收款0001", "05_记0003"}));
    // The row is looked up by key, so the column checks don't depend on how the list is sorted.
    // Column 1 is the date, 2 the maker, 3 the reviewer and 7 the balance mark.
    const int row = list->FindAndSelect(QStringLiteral("05_收0001"));
    EXPECT_EQ(list->GetItemText(row, 1), QStringLiteral("05.15"));
    EXPECT_EQ(list->GetItemText(row, 2), QStringLiteral("102"));
    EXPECT_EQ(list->GetItemText(row, 3), QStringLiteral("101"));
    EXPECT_EQ(list->columnCount(), 8);
    // The unbalanced draft is marked, the balanced vouchers are not.
    EXPECT_EQ(list->GetItemText(row, 7), QString());
    EXPECT_EQ(list->GetItemText(list->FindAndSelect(QStringLiteral("05_收款0001")), 7), QStringLiteral("不平"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("voucher_directory"));

    // A class is its own word: 收 does not take 收款.
    Combo(&dlg, 1002, QStringLiteral("收"));
    EXPECT_EQ(Keys(list), QStringList{QStringLiteral("05_收0001")});
    Combo(&dlg, 1002, QString());
    // The empty month lists the year; the keys keep their months.
    Combo(&dlg, 1001, QString());
    EXPECT_EQ(Keys(list), (QStringList{"05_收0001", "05_收款0001", "05_记0003", "06_记0001"}));

    // Each check box clears the two it contradicts.
    struct Case
    {
        // The control to click; the fields after it are the state expected once the click has been
        // handled.
        int click;
        bool on1003, on1004, on1008, on1007;
        QStringList keys;
    };
    // The cases run in order on one dialog, each starting from the boxes the last one left. 1003
    // and 1008 can be on together, as in the third case; 1007 then clears both, and 1008 clears
    // 1007 again. With 1008 alone the three unreviewed vouchers are listed.
    const Case cases[] = {
        {1004, false, true, false, false, {"05_收0001"}},
        {1003, true, false, false, false, {}}, // 101 made the others and may not review them
        {1008, true, false, true, false, {}},
        {1007, false, false, false, true, {"05_收0001"}},
        {1008, false, false, true, false, {"05_收款0001", "05_记0003", "06_记0001"}},
    };
    for (const Case& c : cases) {
        KxTest::ClickControl(&dlg, c.click);
        EXPECT_EQ(Checked(&dlg, 1003), c.on1003) << c.click;
        EXPECT_EQ(Checked(&dlg, 1004), c.on1004) << c.click;
        EXPECT_EQ(Checked(&dlg, 1008), c.on1008) << c.click;
        EXPECT_EQ(Checked(&dlg, 1007), c.on1007) << c.click;
        EXPECT_EQ(Keys(list), c.keys) << c.click;
    }

    // Enter opens the selection: keys with the year in front and the (empty) unit behind.
    Select(list, {QStringLiteral("05_记0003"), QStringLiteral("06_记0001")});
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // 06_记0001 gains its year and becomes 200806_记0001_. The last underscore stays even without a
    // unit, so the key always has three parts.
    EXPECT_EQ(dlg.GetSelectionText(), QStringLiteral("200805_记0003_;200806_记0001_"));
    const QStringList params = dlg.GetOpenParams();
    // The twenty options come first and the chosen keys follow from index 20, so two selected
    // vouchers make 22 and the second key is at 21.
    ASSERT_EQ(params.size(), 22);
    // Only the year is handed back, because the month box was left empty.
    EXPECT_EQ(params[VOP_PERIOD], QStringLiteral("2008"));
    EXPECT_EQ(params[VOP_UNREVIEWED], QStringLiteral("1"));
    EXPECT_EQ(params[VOP_FLAG], QStringLiteral("-1"));
    EXPECT_EQ(params[21], QStringLiteral("200806_记0001_"));
    EXPECT_FALSE(dlg.IsNewChosen());

    // The next directory of the document starts there, check boxes cleared, selection kept.
    CVoucherDirDlg again(1, params, 0, true, nullptr);
    again.show();
    EXPECT_FALSE(Checked(&again, 1008));
    // The keys come in with year and unit slot and are cut back to the row form before they are
    // matched.
    EXPECT_EQ(again.List()->GetSelectedTexts(), (QStringList{"05_记0003", "06_记0001"}));
    EXPECT_TRUE(KxFindControl(&again, 1205)->isHidden());
    again.reject();
}

TEST_P(VoucherDirTest, NewAndTheYearsOnOffer)
{
    Made("200805", "记0001");
    // A period of another year falls back to the book year.
    CVoucherDirDlg dlg(1, Params("200305"), 0, false, nullptr);
    dlg.show();
    // The year 2003 is not added to the choice. Only the year of the period is replaced: its month
    // 05 stays, so the May voucher of 2008 is listed.
    auto* year = qobject_cast<QComboBox*>(KxFindControl(&dlg, 1009));
    EXPECT_EQ(year->count(), 2);
    EXPECT_EQ(year->itemText(0), QStringLiteral("2008"));
    EXPECT_EQ(year->itemText(1), QStringLiteral("2009"));
    EXPECT_EQ(Keys(dlg.List()), QStringList{QStringLiteral("05_记0001")});
    EXPECT_FALSE(KxFindControl(&dlg, IDOK)->isEnabled()) << "nothing selected";
    // A new voucher needs no selection, so this shortcut closes the dialog as accepted although
    // the OK button is disabled. The caller tells the two outcomes apart by IsNewChosen.
    QTest::keyClick(dlg.List(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.IsNewChosen());
    EXPECT_EQ(dlg.GetOpenParams()[VOP_PERIOD], QStringLiteral("200805"));
}

TEST_P(VoucherDirTest, TheBillDirectoryShowsFourColumnsAndNoClassOrCashFlow)
{
    // Bills are stored under kind 2 and their numbers have no class word. Passing 记 as the class
    // would hide this row if the filter applied.
    Dir(2, "200805", "0001", "20080512");
    CVoucherDirDlg dlg(2, Params("200805", "记"), 0, false, nullptr);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("单据目录"));
    EXPECT_EQ(dlg.List()->columnCount(), 4);
    EXPECT_EQ(Keys(dlg.List()), QStringList{QStringLiteral("05_0001")}) << "the class filter is ignored";
    for (int id : {1002, 1212, 1209})
        EXPECT_TRUE(KxFindControl(&dlg, id)->isHidden()) << id;
    // A row is selected first, so the commands below cannot be disabled merely for want of a
    // selection.
    dlg.List()->SelectKeys({QStringLiteral("05_0001")});
    EXPECT_FALSE(dlg.List()->IsCommandEnabled(ID_EDIT_COPY));
    EXPECT_FALSE(dlg.List()->IsCommandEnabled(ID_VD_CASH_FLOW));
    dlg.reject();
}

TEST_P(VoucherDirTest, UnitsInTheKeys)
{
    AddUnits({{"01", "总部"}, {"0101", "一分"}});
    // An operator without unit rights of his own may use every unit.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into OPR(OPNO,NA) Values('101','管理员')")));
    // Fills the unit list kept in memory, after the rows have been stored, so that it contains
    // both units.
    CKxDw().SelectRecords(Db(), 0, QString(), QString(), &State().Units());
    Dir(1, "200805", "记0003", "20080515", "0101");
    struct Case
    {
        const char* current;
        const char* row;
        const char* key;
    };
    // The voucher belongs to unit 0101 in both cases. The row names the unit only where it differs
    // from the current one, while the key handed back names it either way.
    const Case cases[] = {{"01", "05_记0003_0101", "200805_记0003_0101"}, {"0101", "05_记0003", "200805_记0003_0101"}};
    for (const Case& c : cases) {
        // Set before the dialog is built, since the form of its row keys depends on the current
        // unit.
        KxContext().SetUnitCode(QString::fromLatin1(c.current));
        CVoucherDirDlg dlg(1, Params("200805"), 0, false, nullptr);
        dlg.show();
        EXPECT_EQ(Keys(dlg.List()), QStringList{QString::fromUtf8(c.row)}) << c.current;
        Select(dlg.List(), {QString::fromUtf8(c.row)});
        KxTest::ClickControl(&dlg, IDOK);
        EXPECT_EQ(dlg.GetSelectionText(), QString::fromUtf8(c.key)) << c.current;
    }
}

TEST_P(VoucherDirTest, DeleteRefusesBeforeAskingThenDeletesInOneGo)
{
    // Each voucher is there for one rule: January is closed, 记0002 and 记0003 belong to 102, 记0004
    // is already reviewed. 记0001 and 记0005 are the current operator's own unreviewed ones and are
    // deleted at the end.
    Made("200801", "记0001");
    Made("200805", "记0001");
    Made("200805", "记0002", "102");
    Made("200805", "记0003", "102");
    Made("200805", "记0004", "101", "102");
    Made("200805", "记0005");
    struct Case
    {
        const char* period;
        QStringList keys;
        const char* message;
    };
    // The selections separate the checks. 记0001 with 记0002 mixes two makers; 记0002 with 记0003 has
    // one maker, but not operator 101; 记0001 with 记0004 is all his own, with one reviewed.
    const Case cases[] = {
        {"200801", {"01_记0001"}, "200801月份记0001号凭证已经月结！"},
        {"200805", {"05_记0001", "05_记0002"}, "所选择凭证的操作员不一致！"},
        {"200805", {"05_记0002", "05_记0003"}, "所选择凭证非你所做，不能由你来删除！"},
        {"200805", {"05_记0001", "05_记0004"}, "所选择凭证，有的已经复核！"},
    };
    for (const Case& c : cases) {
        CVoucherDirDlg dlg(1, Params(c.period), 0, false, nullptr);
        dlg.show();
        Select(dlg.List(), c.keys);
        // Only the refusal is queued and no question, so a confirmation asked first would not fit.
        Prompt().ExpectMessage(QString::fromUtf8(c.message));
        QTest::keyClick(dlg.List(), Qt::Key_Delete);
        Prompt().Verify();
        dlg.reject();
    }
    // Five commas separate six keys, so all six vouchers are still stored.
    EXPECT_EQ(Numbers().count(u','), 5) << "nothing was deleted";

    CVoucherDirDlg dlg(1, Params("200805"), 0, false, nullptr);
    dlg.show();
    Select(dlg.List(), {QStringLiteral("05_记0001"), QStringLiteral("05_记0005")});
    Prompt().ExpectMessage(QStringLiteral("真的要删除所选择凭证吗？"), IDYES);
    // The button runs the same deletion that the cases above started with the Delete key.
    KxTest::ClickControl(&dlg, 1206);
    Prompt().Verify();
    EXPECT_EQ(Keys(dlg.List()), (QStringList{"05_记0002", "05_记0003", "05_记0004"}));
    // The voucher lines must go along with the directory rows, or they would stay in CWBOOK1
    // without a voucher.
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWBOOK1 Where TT='200805' And CER In ('记0001','记0005')")),
              QStringLiteral("0"));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From KxLog Where sNote Like '删除：200805月份记0005号凭证%'")),
              QStringLiteral("1"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("voucher_directory_after_delete"));
}

TEST_P(VoucherDirTest, ReviewGoesOnPastAFailureAndKeepsItSelected)
{
    Made("200805", "记0001");
    Made("200805", "记0002", "101", "", 9); // does not balance
    Made("200805", "记0003");
    Made("200805", "记0004");
    Made("200805", "记0005");
    // The vouchers were made by 101, and a maker may not review his own, so another operator takes
    // over.
    KxContext().SetOperator(QStringLiteral("102"), QStringLiteral("复核员"));
    CVoucherDirDlg dlg(1, Params("200805"), 0, false, nullptr);
    dlg.show();
    CVoucherDirList* list = dlg.List();
    Select(list, {QStringLiteral("05_记0001"), QStringLiteral("05_记0002"), QStringLiteral("05_记0003")});
    EXPECT_TRUE(KxFindControl(&dlg, 1207)->isEnabled());
    EXPECT_FALSE(KxFindControl(&dlg, 1208)->isEnabled());
    // One prompt for the whole run, shown with the reason for the failure; 记0003 comes after the
    // failing voucher and is still reviewed.
    Prompt().ExpectMessage(QStringLiteral("借贷不平！\n所选择凭证没有被完全复核！"));
    {
        ProgressWatch watch;
        KxTest::ClickControl(&dlg, 1207);
        EXPECT_EQ(watch.shown, 0) << "three vouchers: no progress window";
    }
    Prompt().Verify();
    EXPECT_EQ(DirColumn("OPN", "200805", "记0001"), QStringLiteral("102"));
    EXPECT_EQ(DirColumn("OPN", "200805", "记0002"), QString());
    EXPECT_EQ(DirColumn("OPN", "200805", "记0003"), QStringLiteral("102"));
    // Two reviewed vouchers of two lines each make four lines with mark 4, so the review reaches
    // the lines as well as the directory.
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWBOOK1 Where MK='4' And CER In ('记0001','记0003')")),
              QStringLiteral("4"));
    // The reviewed ones drop out of the selection, so what stays selected is what still needs
    // attention.
    EXPECT_EQ(list->GetSelectedTexts(), QStringList{QStringLiteral("05_记0002")});

    // Four at once: every one reviewed, then their reviews cancelled; the selection stays.
    const QStringList four{"05_记0001", "05_记0003", "05_记0004", "05_记0005"};
    // Reviews the remaining two, so all four now carry 102 and can be cancelled together by the
    // same operator.
    Select(list, {QStringLiteral("05_记0004"), QStringLiteral("05_记0005")});
    KxTest::ClickControl(&dlg, 1207);
    Select(list, four);
    EXPECT_TRUE(KxFindControl(&dlg, 1208)->isEnabled());
    {
        ProgressWatch watch;
        KxTest::ClickControl(&dlg, 1208);
        // Together with the run of three above, this fixes the limit: three vouchers show no bar,
        // four show one.
        EXPECT_EQ(watch.shown, 1) << "four vouchers: a progress window";
    }
    EXPECT_EQ(list->GetSelectedTexts(), four);
    // Counts the whole directory: 记0002 was never reviewed and the other four have just been
    // cancelled.
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWDIR1 Where OPN<>''")), QStringLiteral("0"));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From KxLog Where sNote Like '取消复核：200805月份%'")),
              QStringLiteral("4"));

    // Another operator's reviews cannot be cancelled here.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWDIR1 Set OPN='103' Where CER='记0001'")));
    // The reviewer was changed by SQL behind the dialog's back, so the list has to be read again
    // before its buttons can reflect it.
    list->Refresh();
    Select(list, {QStringLiteral("05_记0001")});
    EXPECT_FALSE(KxFindControl(&dlg, 1208)->isEnabled());
    dlg.reject();
}

TEST_P(VoucherDirTest, RenumberingWritesItsComparisonFileOrSaysNothingChanged)
{
    // The comparison file is written to the backup folder, so the setting points to a temporary
    // one where a count of files is reliable.
    QTemporaryDir backups;
    ASSERT_TRUE(GetAppEnvironment().SaveBackupSettings(0, 1, backups.path()));
    GetAppEnvironment().AttachDatabase(Db());
    // The numbers 2 and 5 leave gaps in front of both vouchers. They become 1 and 2, which is why
    // the prompt speaks of two changed numbers.
    Made("200805", "记0002");
    Made("200805", "记0005");
    CVoucherDirDlg dlg(1, Params("200805", "记"), 0, false, nullptr);
    dlg.show();
    // Both prompts come from one command, so they are queued together in the order they appear:
    // first the question, then the result.
    Prompt().ExpectMessage(QStringLiteral("真的要重排2008年05月记字凭证的凭证号吗"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("重排2008年05月记字凭证，有2张凭证的凭证号被改变，"));
    KxSendCommand(dlg.List(), ID_VD_RENUMBER);
    Prompt().Verify();
    EXPECT_EQ(Numbers(), QStringLiteral("200805_记0001,200805_记0002"));
    const QStringList files = QDir(backups.path()).entryList({QStringLiteral("凭证号重排*.txt")});
    ASSERT_EQ(files.size(), 1);
    QFile file(QDir(backups.path()).filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("重排2008年05月记字凭证\n操作：(101)"))) << text.toStdString();
    // The old number must be in the file, as the table no longer holds it after the renumbering.
    EXPECT_TRUE(text.contains(QStringLiteral("记0005"))) << text.toStdString();
    file.close();

    // Continuous numbers: no file is left behind.
    Prompt().ExpectMessage(QStringLiteral("真的要重排"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("重排2008年05月记字凭证，凭证号无变动。"));
    KxSendCommand(dlg.List(), ID_VD_RENUMBER);
    Prompt().Verify();
    // Still the one file from the first run.
    EXPECT_EQ(QDir(backups.path()).entryList({QStringLiteral("凭证号重排*.txt")}).size(), 1);
    // The environment is shared beyond this test, and the temporary folder is deleted at its end,
    // so the database and the path are taken out again.
    GetAppEnvironment().AttachDatabase(nullptr);
    EXPECT_TRUE(GetAppEnvironment().SaveBackupSettings(1, 1, QString()));
    dlg.reject();
}

TEST_P(VoucherDirTest, ShiftingMakesRoomAfterTheChosenVoucher)
{
    Made("200805", "记0001");
    Made("200805", "记0002");
    Made("200805", "收0001");
    CVoucherDirDlg dlg(1, Params("200805"), 0, false, nullptr);
    dlg.show();
    Select(dlg.List(), {QStringLiteral("05_记0001")});
    Prompt().ExpectMessage(QStringLiteral("真的要从2008年05月记0001起，将本月、记字凭证的凭证序号后移一张吗？"), IDYES);
    // Only the end of the message is given; the expected text may be a part of the one shown.
    Prompt().ExpectMessage(QStringLiteral("，移动完毕！"));
    KxSendCommand(dlg.List(), ID_VD_SHIFT);
    Prompt().Verify();
    // The chosen voucher moves too: 记0001 becomes 记0002 and the old 记0002 becomes 记0003, which
    // leaves number 1 free. 收0001 belongs to another class and keeps its number.
    EXPECT_EQ(Numbers(), QStringLiteral("200805_收0001,200805_记0002,200805_记0003"));
    dlg.reject();
}

TEST_P(VoucherDirTest, PastingStoresCopiesAsNewUnreviewedVouchers)
{
    // Made and reviewed by two operators other than 101, so a copy that kept either name would be
    // noticed.
    Made("200805", "记0001", "102", "103");
    CVoucherDirDlg source(1, Params("200805"), 0, false, nullptr);
    source.show();
    Select(source.List(), {QStringLiteral("05_记0001")});
    QTest::keyClick(source.List(), Qt::Key_C, Qt::ControlModifier);
    // The source dialog is closed before anything is pasted, so the copied vouchers must not
    // depend on it.
    source.reject();

    struct Case
    {
        const char* period;
        const char* cls;
        const char* message;
        const char* pasted;
    };
    // The order matters, because each paste changes what the next one finds. The first is refused,
    // as no number can be formed without a class. The second puts 记0001 into June, which makes
    // June the latest month in use when the last case pastes into the whole year.
    const Case cases[] = {
        {"200806", "", "未选择目标位置的凭证类别字！", ""},
        {"200806", "记", nullptr, "06_记0001"},
        {"200805", "记", nullptr, "05_记0002"}, // the same month: a second voucher under a new number
        // A whole year: its latest month in use, where the number is taken: the class's next.
        {"2008", "收", nullptr, "06_收0001"},
    };
    for (const Case& c : cases) {
        CVoucherDirDlg dlg(1, Params(c.period, c.cls), 0, false, nullptr);
        dlg.show();
        if (c.message)
            Prompt().ExpectMessage(QString::fromUtf8(c.message));
        QTest::keyClick(dlg.List(), Qt::Key_V, Qt::ControlModifier);
        Prompt().Verify();
        // The refused paste has no new key, so its selection is not checked.
        if (*c.pasted) {
            EXPECT_EQ(dlg.List()->GetSelectedTexts(), QStringList{QString::fromUtf8(c.pasted)}) << c.period;
        }
        dlg.reject();
    }
    // The original and three copies; the refused paste stored nothing.
    EXPECT_EQ(Numbers(), QStringLiteral("200805_记0001,200805_记0002,200806_收0001,200806_记0001"));
    // The copy belongs to the operator who pasted it, not to the maker of the original.
    EXPECT_EQ(DirColumn("OPP", "200806", "记0001"), QStringLiteral("101"));
    EXPECT_EQ(DirColumn("OPN", "200806", "记0001"), QString());
    EXPECT_EQ(DirColumn("OPN", "200805", "记0001"), QStringLiteral("103")) << "the copied voucher stays";
    // Both lines were copied, and their mark is 0, where reviewed lines carry 4.
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWBOOK1 Where TT='200806' And CER='记0001' And MK='0'")),
              QStringLiteral("2"));

    // A closed year takes nothing.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=12")));
    // Built after the closing month was set to 12; June, which took a paste a moment ago, is now
    // refused with the year.
    CVoucherDirDlg closed(1, Params("200806", "记"), 0, false, nullptr);
    closed.show();
    Prompt().ExpectMessage(QStringLiteral("本年度已做年结！"));
    QTest::keyClick(closed.List(), Qt::Key_V, Qt::ControlModifier);
    Prompt().Verify();
    // This value lives in the shared environment and would outlast the test; 3 is the closed month
    // that SetUp stores.
    GetAppEnvironment().m_nMM = 3;
    closed.reject();
}

KX_INSTANTIATE_BACKENDS(VoucherDirTest);
