// The report catalogue in the function box: the items, the month command, command states
// with a closed year, deleting with its log note, hidden reports; and the save dialog driven
// by keys and clicks. Screenshots of the tree and the dialog are saved.

#include "FormTreeCtrl.h"
#include "KxDataType.h"
#include "KxLogEntry.h"
#include "KxLogTask.h"
#include "KxTreeCtrl.h"
#include "KxDw.h"
#include "SysCsParam.h"
#include "KxUnitChoiceDlg.h"
#include "KxUnitServices.h"
#include "KxbbChildFrm.h"
#include "DropDownTree.h"
#include "ReportFixture.h"
#include "ReportSaveDlg.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItem>

#include <functional>

namespace {

// Stands in for the function box of the main window with a bare tree, so that the module can fill
// its catalogue without one.
class CReportFunctionBox : public IKxFunctionBox
{
public:
    CReportFunctionBox() { tree.setColumnCount(1); }
    // Returns the module's top-level item without children, and makes it on the first request. The
    // item itself survives a refresh, but its children are deleted, so a pointer to a catalogue
    // item must not be used after the next refresh.
    QTreeWidgetItem* ClearModuleItem(int type, CKxTreeCtrl** out) override
    {
        *out = &tree;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree.topLevelItem(i);
            if (item->data(0, Qt::UserRole + 7).toInt() == type) {
                // takeChildren detaches the children and hands their ownership to the caller, so
                // they have to be deleted here.
                qDeleteAll(item->takeChildren());
                return item;
            }
        }
        // Constructing the item with the tree as parent appends it and gives the tree its
        // ownership.
        auto* item = new QTreeWidgetItem(&tree, QStringList(QString::fromUtf8("报表")));
        item->setData(0, Qt::UserRole + 7, type);
        return item;
    }
    CKxTreeCtrl tree;
};

// Connects a module to the test tree through global pointers and runs each test within a work
// session. Tests call Fill to refresh the tree and get its texts, then Item to reach an entry by
// its path.
class ReportFunctionBoxTest : public ReportDbTest
{
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        // After a skipped or failed base setup nothing is installed here, and m_module stays null,
        // which is how TearDown knows there is nothing to undo.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_bridge = InitFormWindows();
        m_bridge->SetFunctionTree(&m_box.tree);
        // The box installed before is kept, so that TearDown can put it back.
        m_previousBox = SetKxFunctionBox(&m_box);
        m_module = std::make_unique<CBbDataType>();
        m_module->Register();
        ASSERT_TRUE(BeginWorkSession(Db()));
    }
    void TearDown() override
    {
        // The session ends while the module still exists. The global pointers are then taken off
        // m_box, which dies with the fixture, and the base is torn down last. EXPECT is used so
        // that a failure to end the session does not stop the rest.
        if (m_module) {
            EXPECT_TRUE(EndWorkSession());
            m_module.reset();
            SetKxFunctionBox(m_previousBox);
            m_bridge->SetFunctionTree(nullptr);
            SetKxFormTree(nullptr);
        }
        ReportDbTest::TearDown();
    }
    // Rebuilds the catalogue and returns one line per entry, parents before their children, with
    // two blanks for each level. The module's own item is left out, so a report starts without
    // blanks and its sub-report with two.
    QStringList Fill()
    {
        m_module->RefreshFunctionTree();
        QStringList lines;
        // A std::function, because the lambda has to call itself by name.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int level) {
            for (int i = 0; i < item->childCount(); ++i) {
                lines << QString(level * 2, QLatin1Char(' ')) + item->child(i)->text(0);
                walk(item->child(i), level + 1);
            }
        };
        walk(m_box.tree.topLevelItem(0), 0);
        return lines;
    }
    // Follows the texts down from the module's item. An empty path gives that item, and a missing
    // step gives null, which the loop condition carries through the remaining steps. Fill must
    // have run first, or there is no top-level item.
    QTreeWidgetItem* Item(const QStringList& path)
    {
        QTreeWidgetItem* item = m_box.tree.topLevelItem(0);
        for (const QString& text : path) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; item && i < item->childCount(); ++i)
                if (item->child(i)->text(0) == text)
                    next = item->child(i);
            item = next;
        }
        return item;
    }

    CReportFunctionBox m_box;
    CFormTreeCtrl* m_bridge = nullptr;
    IKxFunctionBox* m_previousBox = nullptr;
    std::unique_ptr<CBbDataType> m_module;
};

TEST_P(ReportFunctionBoxTest, MonthSubReportsShowInNumericOrderAndAClosedYearLeavesOpeningAndCopying)
{
    CKxbbData a = MakeSheet(2, 2, QStringLiteral("资产表"));
    Store(a, 3);
    EXPECT_EQ(Fill(), QStringList{QStringLiteral("(3)资产表")});
    // Adds twelve sub-reports, one for each month. They show in the tree only after the next
    // refresh.
    ASSERT_TRUE(m_module->CreateMonthSubReports(Item({QStringLiteral("(3)资产表")})));
    const QStringList lines = Fill();
    // One report and twelve months. Index 0 is the report, so in numeric order the index equals
    // the month; sorted as text, 10 would come before 2.
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[1], QString::fromUtf8("  (1)月"));
    EXPECT_EQ(lines[10], QString::fromUtf8("  (10)月"));
    EXPECT_EQ(lines[12], QString::fromUtf8("  (12)月"));
    m_box.tree.expandAll();
    m_box.tree.resize(320, 420);
    m_box.tree.show();
    KxTest::SaveScreenshot(&m_box.tree, QStringLiteral("report_function_box"));

    QTreeWidgetItem* month = Item({QStringLiteral("(3)资产表"), QString::fromUtf8("(5)月")});
    ASSERT_TRUE(month);
    EXPECT_TRUE(m_module->OnUpdateTreeCommand(43007, month));
    // With m_nMM at 12 the year counts as closed. Command 43007 was enabled for the same item a
    // moment ago and is now refused.
    Env().m_nMM = 12;
    for (int command : {43004, 43006, 43007, 33355, 57637, 43351})
        EXPECT_FALSE(m_module->OnUpdateTreeCommand(command, month)) << command;
    for (int command : {43005, 57634, 43002, 43028, 57670})
        EXPECT_TRUE(m_module->OnUpdateTreeCommand(command, month)) << command;
    // The closed month refuses the change where it runs too.
    Env().m_nMM = 5;
    // With m_nMM at 5, month 5 is closed. Only this message is scripted, so the refusal has to
    // come without asking whether to delete.
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("202605已经月结！"));
    EXPECT_EQ(m_module->DeleteTreeItem(month), 0);
    prompt.Verify();
}

TEST_P(ReportFunctionBoxTest, OpeningTheModuleItemShowsItsCatalogue)
{
    CKxbbData assets = MakeSheet(2, 2, QStringLiteral("资产表"));
    CKxbbData profit = MakeSheet(2, 2, QStringLiteral("利润表"));
    Store(assets, 3);
    Store(profit, 4);
    ASSERT_EQ(Fill().size(), 2);
    QTreeWidgetItem* module = m_box.tree.topLevelItem(0);
    // Collapsed and selected on purpose: opening the module item must then both expand it and move
    // the selection to its first report.
    module->setExpanded(false);
    m_box.tree.setCurrentItem(module);
    EXPECT_FALSE(m_module->OpenTreeItem(module)) << "nothing to count as a use";
    EXPECT_TRUE(module->isExpanded());
    ASSERT_EQ(m_box.tree.selectedItems().size(), 1);
    EXPECT_EQ(m_box.tree.selectedItems().first(), Item({QStringLiteral("(3)资产表")}));
    EXPECT_TRUE(KxOpenReportDocuments().isEmpty());
}

TEST_P(ReportFunctionBoxTest, DeletingASubReportLogsItsPathAndHiddenReportsStayOut)
{
    // The same sheet is stored as report 3 and as report 7, so that one can be hidden while the
    // other stays.
    CKxbbData a = MakeSheet(1, 1, QStringLiteral("A"));
    Store(a, 3);
    Store(a, 7);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(3,'01','年','')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(3,'01\\05','x','')")));
    Env().m_menuRights = {QStringLiteral("3/7/0")};
    // Report 7 is missing because of the entry in m_menuRights. The backslash in a sub-report
    // number separates levels, so 01\05 appears below 01 and shows only its last part, 05.
    EXPECT_EQ(Fill(), (QStringList{QStringLiteral("(3)A"), QString::fromUtf8("  (01)年"), QStringLiteral("    (05)x")}));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("真的要删除此表吗？"), IDYES);
    EXPECT_EQ(m_module->DeleteTreeItem(Item({QStringLiteral("(3)A"), QString::fromUtf8("(01)年"), QStringLiteral("(05)x")})),
              1);
    prompt.Verify();
    QStringList notes[1];
    Db()->QueryStringColumns(QStringLiteral("Select sNote From KxLog Where nTaskID<>0"), QString(), {}, notes, 1);
    // The note holds the report number followed by the full path, not just the (05) the tree
    // shows.
    EXPECT_TRUE(notes[0].contains(QString::fromUtf8("删除：3\\01\\05"))) << notes[0].join(QLatin1Char('|')).toStdString();
    // Without the catalogue right nothing is deleted.
    SetRights(QStringLiteral("0302"));
    prompt.ExpectMessage(QString::fromUtf8("你没有报表目录操作权！"));
    // The return value is 0 when nothing was deleted and 1 after the deletion above. The row count
    // below confirms that report 3 is still stored.
    EXPECT_EQ(m_module->DeleteTreeItem(Item({QStringLiteral("(3)A")})), 0);
    prompt.Verify();
    EXPECT_EQ(Rows(QStringLiteral("bbInfo"), QStringLiteral("Where nNo=3")), 1);
}

TEST_P(ReportFunctionBoxTest, SaveDialogProposesTheNextSubReportAndRefusesBadNumbers)
{
    // The stored numbers 1, 2 and 12 leave a gap. The dialog must propose 13, one above the
    // highest, and not 3.
    CKxbbData a = MakeSheet(1, 1, QStringLiteral("A"));
    Store(a, 3);
    for (const char* s : {"1", "2", "12"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(3,?,?,'')"),
                                  QString(), {QString::fromLatin1(s), QString::fromUtf8("月")}));
    CReportSaveDlg dlg(2, 3, QString());
    // This only registers the steps; they run once DoModal shows the dialog. The prompt created
    // further down is therefore in place before the first refusal.
    KxTest::WhenModalShown([](QWidget* w) {
        auto* sub = KxFindControl(w, 1048);
        auto* edit = qobject_cast<QLineEdit*>(sub);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->text(), QStringLiteral("13"));
        EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(w, 1049))->text(), QString::fromUtf8("月"));
        EXPECT_FALSE(KxFindControl(w, 1045)->isEnabled());
        KxTest::SaveScreenshot(w, QStringLiteral("report_save_dialog"));
        // "1\\\\2" is refused, then a child of a missing parent, then a good one.
        edit->setFocus();
        edit->selectAll();
        // The literal types 1\\2, whose two adjacent backslashes leave an empty level between
        // them. After a refusal the dialog stays open, so the same field is selected and typed
        // over.
        QTest::keyClicks(edit, QStringLiteral("1\\\\2"));
        KxTest::ClickControl(w, IDOK);
        KxTest::Pump();
        edit->selectAll();
        // Sub-report 9 is not stored, so 9\1 has no parent. 12\1 below is accepted because 12
        // exists.
        QTest::keyClicks(edit, QStringLiteral("9\\1"));
        KxTest::ClickControl(w, IDOK);
        KxTest::Pump();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("12\\1"));
        KxTest::ClickControl(w, IDOK);
    });
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("子表号不正确！"));
    prompt.ExpectMessage(QString::fromUtf8("该子表无父级！"));
    ASSERT_EQ(dlg.DoModal(), IDOK);
    prompt.Verify();
    // The accepted number is left in m_sub for the caller, together with the report number the
    // dialog was opened with.
    EXPECT_EQ(dlg.m_sub.sSubNo, QStringLiteral("12\\1"));
    EXPECT_EQ(dlg.m_sub.nNo, 3);
}

// The report file dialog: two files chosen with the read-only box ticked open both read-only;
// cancelling opens nothing and says nothing.
TEST_P(ReportFunctionBoxTest, FileDialogOpensTheChosenFilesReadOnlyWhenTheBoxIsTicked)
{
    QTemporaryDir dir;
    CKxbbData a = MakeSheet(2, 2, QStringLiteral("甲"));
    CKxbbData b = MakeSheet(3, 2, QStringLiteral("乙"));
    ASSERT_TRUE(a.SaveToFile(dir.filePath(QStringLiteral("a.VRK"))));
    ASSERT_TRUE(b.SaveToFile(dir.filePath(QStringLiteral("b.VRK"))));
    InitReportWindows(); // the report dialogs answer from here on
    KxTest::WhenModalShown([&](QWidget* w) {
        // The steps need Qt's own file dialog, since a native one has no child widgets to find.
        // fileNameEdit is the object name Qt gives to its name field.
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->setDirectory(dir.path());
        QTest::qWait(300); // the file list loads in the background
        auto* box = w->findChild<QCheckBox*>(QStringLiteral("1089"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString::fromUtf8("以只读方式打开"));
        EXPECT_FALSE(box->isChecked());
        auto* name = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        // Several files are entered as quoted names with a blank between them, relative to the
        // directory set above.
        QTest::keyClicks(name, QStringLiteral("\"a.VRK\" \"b.VRK\""));
        // Space toggles the box only while it has the focus. The focus then goes back to the name
        // field, where Return accepts the dialog.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_TRUE(box->isChecked());
        name->setFocus();
        KxTest::SaveScreenshot(w, QStringLiteral("report_file_dialog"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    CScriptedPrompt prompt;
    ASSERT_TRUE(m_module->OpenReportFiles());
    prompt.Verify();
    // A copy of the list, so the loop that closes the documents is not disturbed as they leave the
    // open ones.
    const QList<CKxbbDoc*> docs = KxOpenReportDocuments();
    ASSERT_EQ(docs.size(), 2);
    QStringList names;
    for (CKxbbDoc* doc : docs) {
        names << QFileInfo(doc->GetPathName()).fileName();
        EXPECT_TRUE(doc->bReadOnly) << doc->GetPathName().toStdString();
    }
    // Sorted because the order in which the files were opened is not part of what is tested.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.VRK"), QStringLiteral("b.VRK")}));

    for (CKxbbDoc* doc : docs)
        ASSERT_TRUE(CloseReportDocument(doc, false));
    // Their windows go with them: none is left to paint or take the focus on a deleted document.
    for (QWidget* w : QApplication::allWidgets())
        EXPECT_EQ(qobject_cast<CKxbbChildFrm*>(w), nullptr);
    // The second run is cancelled with Escape. The prompt has no message scripted, so Verify holds
    // the cancelled run to saying nothing.
    KxTest::WhenModalShown([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_FALSE(m_module->OpenReportFiles());
    prompt.Verify();
    EXPECT_TRUE(KxOpenReportDocuments().isEmpty());
}

// Opening a sub-report from the catalogue asks for the unit first: the chosen unit's values
// are opened; cancelling opens nothing.
TEST_P(ReportFunctionBoxTest, SubReportOpensForTheUnitChosenFirst)
{
    // Lives to the end of the test, so both openings below find the unit services.
    CKxUnitServiceInstaller units;
    ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
    for (const auto& [code, name] : {std::pair{"01", "总部"}, std::pair{"02", "分厂"}}) {
        CKxDw unit;
        unit.CodeValue() = QString::fromUtf8(code);
        unit.NameValue() = QString::fromUtf8(name);
        unit.TextValue(unit.FindColumn(QStringLiteral("JA"))) = QString::fromUtf8(name);
        ASSERT_TRUE(unit.InsertRecord(Db(), 0));
        CSysCsParam grant(Db()); // the operator may use the unit
        grant.Set(4000, 1, QString::fromUtf8(code), QStringLiteral("101"));
        ASSERT_TRUE(grant.Insert());
    }
    // The units are read into the tab state after both have been inserted; the choice dialog
    // further down offers them.
    CKxDw().SelectRecords(Db(), 0, QString(), QString(), &KxTabState().Units());
    CKxbbData a = MakeSheet(2, 2, QStringLiteral("资产表"));
    Store(a, 3);
    // Both units hold a value for the same cell of the same sub-report, so the text shown tells
    // whose values were opened.
    StoreValues(3, QStringLiteral("1"), QStringLiteral("01"), {{{0, 0}, QStringLiteral("总部值")}});
    StoreValues(3, QStringLiteral("1"), QStringLiteral("02"), {{{0, 0}, QStringLiteral("分厂值")}});
    // Storing values does not put the sub-report into the catalogue. Without this row Item would
    // find no month entry.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(3,'1',?,'')"), QString(),
                              {QString::fromUtf8("月")}));
    Fill();
    QTreeWidgetItem* month = Item({QStringLiteral("(3)资产表"), QString::fromUtf8("(1)月")});
    ASSERT_TRUE(month);
    InitReportWindows();

    // The first opening is cancelled in the unit dialog, so OpenTreeItem must return false and
    // leave no document behind.
    KxTest::WhenModalShown([](QWidget* w) {
        auto* dlg = qobject_cast<CUnitChoiceDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        KxTest::SaveScreenshot(w, QStringLiteral("report_unit_choice"));
        KxTest::ClickControl(w, IDCANCEL);
    });
    EXPECT_FALSE(m_module->OpenTreeItem(month));
    EXPECT_TRUE(KxOpenReportDocuments().isEmpty());

    KxTest::WhenModalShown([](QWidget* w) {
        auto* dlg = qobject_cast<CUnitChoiceDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        ASSERT_NE(dlg->m_pUnitSelector, nullptr);
        // An ASSERT that fails in here leaves only the lambda, before the dialog's button is
        // clicked.
        ASSERT_TRUE(KxTest::ChooseInDropDown(dlg->m_pUnitSelector, QString::fromUtf8("分厂")));
        KxTest::ClickControl(w, IDOK);
    });
    ASSERT_TRUE(m_module->OpenTreeItem(month));
    ASSERT_EQ(KxOpenReportDocuments().size(), 1);
    CKxbbDoc* doc = KxOpenReportDocuments().first();
    // The choice also becomes the current unit of the context. Part 3 of the cell is the
    // sub-report's value, here that of unit 02.
    EXPECT_EQ(KxContext().GetUnitCode(), QStringLiteral("02"));
    EXPECT_EQ(doc->GetCellText(0, 0, 3), QString::fromUtf8("分厂值"));
}

KX_INSTANTIATE_BACKENDS(ReportFunctionBoxTest);

} // namespace
