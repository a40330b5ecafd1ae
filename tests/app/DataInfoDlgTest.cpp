// The accounting-information dialog: the module's lines, an action only on a line that may
// run it, and the page's right checked before anything is filled.

#include "AppFixture.h"
#include "DataInfoDlg.h"
#include "DropDownTree.h"
#include "KxDataType.h"
#include "KxDw.h"
#include "KxUnitChoiceDlg.h"
#include "KxUnitServices.h"
#include "SysCsParam.h"
#include "KxLogTask.h"
#include "KxTreeCtrl.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Drives the accounting-information dialog with a test module whose three fixed lines and records
// of calls show what the dialog asked of it. The fixture makes a 2005 book, registers the module
// and begins a work session; the tests then set the rights text, open the dialog and read its
// list, its controls and the log. Because the module counts its fills and notes the actions run, a
// refused or skipped read can be told from a repeated one.
QString DitU(const char* text)
{
    return QString::fromUtf8(text);
}

class CInfoModule : public CKxDataType
{
public:
    void RegisterTemplates() override
    {
        // The type supplies the first two digits of a right: type 1 with the action right 05 is
        // the 0105 in the tests' rights text.
        m_nType = 1;
        m_strName = QString::fromUtf8("账务");
    }
    void FillDataInfoPage(CKxDatabase*, const QString& year, const QString& month, int&, QString&, QString& title,
                          QList<CDataInfoItem>& lines) override
    {
        ++fills;
        title = QString::fromUtf8("账务信息：") + year + month;
        CDataInfoItem line;
        const struct
        {
            int image;
            const char* topic;
            const char* details;
        } rows[] = {{0, "未记账凭证", "第一行\n第二行"}, {1, "断号", ""}, {2, "余额", ""}};
        for (const auto& r : rows) {
            // One line object serves all three rows, so it is reset before each of them.
            line.SetDefaults();
            line.nImage = r.image;
            line.sTopic = QString::fromUtf8(r.topic);
            line.sResult = QStringLiteral("3");
            line.sDetails = QString::fromUtf8(r.details);
            // Images 0 and 1 both claim an action, with the same right. The dialog still refuses
            // the one on image 1, which shows that a claimed action and its right are not enough.
            line.bHasAction = r.image < 2;
            line.sActionText = QString::fromUtf8("记账");
            line.sActionRight = QStringLiteral("05");
            // With module type 1 the test looks for operation 40 in the log as task 140.
            line.nLogOperation = 40;
            lines.append(line);
        }
    }
    bool RunDataInfoAction(const CDataInfoItem& line, const QString&, const QString&, CKxDatabase*) override
    {
        ran.append(line.sTopic);
        return true;
    }
    int fills = 0;
    QStringList ran;
};

} // namespace

class DataInfoDlgTest : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // An ASSERT that fails in the base set-up leaves only that function, so the result has to
        // be asked for here before the book is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeNewBook(2005);
        m_module.Register();
        // The unit test grants its units to this same operator code, 101.
        KxContext().SetOperator(QStringLiteral("101"), QString());
        ASSERT_TRUE(BeginWorkSession(Db()));
    }
    void TearDown() override
    {
        // A skipped test began no session, so there is none to end. ADD_FAILURE is used because an
        // ASSERT would return at once and leave out the base's own clean-up.
        if (!IsSkipped() && !EndWorkSession())
            ADD_FAILURE() << "the work session did not end";
        AppDbTest::TearDown();
    }
    // Counts over the whole log, so an expected 1 also proves that no second row was written.
    int LogRows(int operation)
    {
        return Db()->CountRecords(QStringLiteral("KxLog"), QString(), QStringLiteral("Where nTaskID=%1").arg(operation));
    }
    // Googletest builds a new fixture for each test, so the count of fills and the list of actions
    // start empty.
    CInfoModule m_module;
};

TEST_P(DataInfoDlgTest, LinesActionsAndThePagesRight)
{
    // Without the page's right nothing is filled and nothing logged.
    KxTabState().SetRightsText(QStringLiteral("0105"));
    CScriptedPrompt prompt;
    // The message comes up while the dialog opens, so it has to be scripted before that.
    prompt.ExpectMessage(DitU("你无数据信息查询权！"), IDOK, MB_ICONSTOP);
    {
        CDataInfoDlg dlg(Db(), &m_module);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    prompt.Verify();
    EXPECT_EQ(m_module.fills, 0);
    EXPECT_EQ(LogRows(122), 0);

    // Without a module the list stays empty.
    KxTabState().SetRightsText(QStringLiteral("0136 0105"));
    {
        CDataInfoDlg none(Db(), nullptr);
        none.show();
        EXPECT_EQ(none.findChild<CDataInfoList*>()->GetRowCount(), 0);
        none.close();
    }

    // The rights set for the dialog without a module still hold, so the page may be filled now.
    CDataInfoDlg dlg(Db(), &m_module);
    dlg.show();
    auto* list = dlg.findChild<CDataInfoList*>();
    ASSERT_EQ(list->GetRowCount(), 3);
    EXPECT_EQ(list->GetItemText(0, 0), DitU("未记账凭证"));
    // No row has been clicked yet: the details of the first line appear because it is selected on
    // opening.
    EXPECT_EQ(dlg.Item<QPlainTextEdit>(1198)->toPlainText(), DitU("第一行\n第二行"));
    EXPECT_TRUE(dlg.windowTitle().startsWith(DitU("账务信息：")));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("accounting_information"));

    // An action only on image 0, and only with its right.
    struct Case
    {
        int row;
        const char* rights;
        bool available;
    };
    // Row and image number are the same here. The last case takes away 0105 but keeps 0136, so the
    // page stays allowed while its action does not.
    const Case cases[] = {{0, "0136 0105", true}, {1, "0136 0105", false}, {2, "0136 0105", false}, {0, "0136", false}};
    for (const Case& c : cases) {
        // The rights change while the dialog is open, so an answer worked out once on opening
        // would fail the last case.
        KxTabState().SetRightsText(QLatin1String(c.rights));
        list->SelectRow(c.row);
        EXPECT_EQ(dlg.IsActionAvailable(), c.available) << c.row << " " << c.rights;
        // The dialog, the list's command and the context menu must agree, or an action could be
        // refused in one place and offered in another.
        EXPECT_EQ(list->IsCommandEnabled(43005), c.available) << c.row << " " << c.rights;
        // The caller owns the menu that was built; the pointer deletes it at the end of each pass.
        std::unique_ptr<QMenu> menu(list->BuildContextMenu());
        bool offered = false;
        for (QAction* a : menu->actions())
            offered = offered || a->text() == DitU("记账");
        EXPECT_EQ(offered, c.available) << c.row << " " << c.rights;
    }

    // The last case left only 0136, so the action's right is put back before Return is pressed.
    KxTabState().SetRightsText(QStringLiteral("0136 0105"));
    list->SelectRow(0);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(m_module.ran, QStringList({DitU("未记账凭证")}));
    EXPECT_EQ(LogRows(140), 1);
    KxTest::ClickControl(&dlg, IDCANCEL);
    EXPECT_EQ(LogRows(122), 1) << "looking is logged when leaving";
}

// With units to choose, the selector offers them under "全部(或公用)"; a unit chosen becomes the
// current one and fills the list again; choosing the same one again reads nothing.
TEST_P(DataInfoDlgTest, TheUnitChosenFillsThePageAgain)
{
    KxTabState().SetRightsText(QStringLiteral("0136"));
    {
        // A book without units (no unit service): the unit row stays hidden.
        CDataInfoDlg dlg(Db(), &m_module);
        dlg.show();
        EXPECT_FALSE(dlg.GetDlgItem(2000)->isVisible());
        EXPECT_FALSE(dlg.GetDlgItem(2001)->isVisible());
        dlg.close();
    }
    // Declared before the dialog and in the same scope, so the service is still there when the
    // dialog is destroyed.
    CKxUnitServiceInstaller service;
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
    // Reads the new units into the shared list before the dialog that offers them is made.
    CKxDw().SelectRecords(Db(), 0, QString(), QString(), &KxTabState().Units());
    SetCurrentUnit(QString());

    // The dialog without units has already been filled, so the count starts over.
    m_module.fills = 0;
    CDataInfoDlg dlg(Db(), &m_module);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    auto* selector = qobject_cast<CDropDownTree*>(dlg.GetDlgItem(2001));
    ASSERT_NE(selector, nullptr);
    EXPECT_TRUE(selector->isVisible());
    EXPECT_TRUE(dlg.GetDlgItem(2000)->isVisible());
    EXPECT_EQ(selector->GetShownText(), DitU("全部(或公用)"));
    EXPECT_EQ(m_module.fills, 1);

    // Picks a unit as a user would: opens the list, looks for the text at every depth of the tree
    // and confirms with Return. If several items contain the text, the last one found wins. A
    // failed ASSERT leaves only this lambda, not the test.
    auto choose = [selector](const char* name) {
        selector->ShowDropDown();
        QTreeWidgetItem* found = nullptr;
        // A std::function is needed because the lambda calls itself by name for the child items.
        std::function<void(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* item) {
            if (item->text(0).contains(QString::fromUtf8(name)))
                found = item;
            for (int i = 0; i < item->childCount(); ++i)
                find(item->child(i));
        };
        for (int i = 0; i < selector->GetTree()->topLevelItemCount(); ++i)
            find(selector->GetTree()->topLevelItem(i));
        ASSERT_NE(found, nullptr) << name;
        selector->GetTree()->setCurrentItem(found);
        QTest::keyClick(selector->GetTree(), Qt::Key_Return);
    };
    choose("分厂");
    EXPECT_EQ(GetCurrentUnitCode(), QStringLiteral("02"));
    EXPECT_EQ(m_module.fills, 2);
    KxTest::SaveScreenshot(&dlg, QStringLiteral("accounting_information_unit"));
    choose("分厂");
    EXPECT_EQ(m_module.fills, 2) << "the same unit again reads nothing";
    // Going back to all units is a change too: the current code becomes empty and the list is
    // filled a third time.
    choose("全部(或公用)");
    EXPECT_TRUE(GetCurrentUnitCode().isEmpty());
    EXPECT_EQ(m_module.fills, 3);
    KxTest::ClickControl(&dlg, IDCANCEL);
}

KX_INSTANTIATE_BACKENDS(DataInfoDlgTest);
