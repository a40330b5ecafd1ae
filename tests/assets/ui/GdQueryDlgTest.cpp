// Dialog 873 of the fixed-asset reports, offscreen with screenshots and driven by clicks and
// keys: the controls of each report kind, the six refusals of OK, and the conditions going
// to the report document and back.

#include "GdReportsFixture.h"

#include "GdQueryDlg.h"
#include "GdYwDoc.h"
#include "KxDocTemplate.h"
#include "KxDw.h"
#include "KxLayout.h"
#include "KxTabArray.h"
#include "ScriptedPrompt.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QTest>

// Runs the query dialog once per case and works it from inside the modal handler. Run shows the
// dialog, takes the screenshot and hands the window to the test's own function, which presses
// controls by their ids; the dialog's members are checked after DoModal has returned. The last
// test goes through a report document instead, whose CanOpen opens the dialog itself. National
// categories, the unit list and the current unit are set outside the dialog and change what it
// offers or refuses.
class GdQueryDlgTest : public GdReportsTest
{
protected:
    // Chooses entry `index` of a combo with keys, as a user would.
    static void Choose(QWidget* dlg, int id, int index)
    {
        QComboBox* box = nullptr;
        for (QComboBox* c : dlg->findChildren<QComboBox*>()) {
            if (KxControlId(c) == id)
                box = c;
        }
        // An ASSERT leaves only this helper, so a combo that is not found marks the test failed
        // while the caller goes on with its next step.
        ASSERT_NE(box, nullptr);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        // Catches a list shorter than expected: the Down keys would stop at its last entry and a
        // wrong choice would go unnoticed.
        ASSERT_EQ(box->currentIndex(), index);
    }
    static bool Shown(QWidget* dlg, int id)
    {
        for (QWidget* w : dlg->findChildren<QWidget*>()) {
            // isHidden asks whether the control itself was hidden, whatever the state of its
            // parents. An id that does not exist counts as not shown.
            if (KxControlId(w) == id)
                return !w->isHidden();
        }
        return false;
    }
    // Runs the dialog of `kind`; `drive` works it and ends with OK or Cancel.
    int Run(CGdQueryDlg& dlg, const char* screenshot, const std::function<void(QWidget*)>& drive)
    {
        // The screenshot comes before `drive`, so it shows the dialog as opened. `drive` must
        // close the dialog, or DoModal below would not return.
        KxTest::WhenModalShown([&](QWidget* w) {
            KxTest::SaveScreenshot(w, QString::fromLatin1(screenshot));
            drive(w);
        });
        return dlg.DoModal();
    }
};

TEST_P(GdQueryDlgTest, ControlsOfEachKind)
{
    // With national categories on there are seven classes to choose from, which the size check in
    // the loop relies on.
    Param(1, "1");
    const struct
    {
        int kind;
        const char* title;
        bool range, retirement, types, rows, columns;
    } cases[] = {
        {0, "打开固定资产明细表", false, false, false, false, false},
        {1, "打开固定资产业务明细表", true, true, true, false, false},
        {2, "打开固定资产变动情况表", true, true, false, true, false},
        {3, "打开固定资产分类汇总表", true, true, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CGdQueryDlg dlg(Db(), c.kind, 0);
        dlg.m_strYear = dlg.m_strYear1 = QStringLiteral("2004");
        dlg.m_strMonth1 = QStringLiteral("01");
        QString title;
        QStringList classes;
        bool seen[5] = {};
        // The temporary byte array behind constData() lives until the whole expression ends, so
        // the name stays valid while the dialog runs.
        EXPECT_EQ(Run(dlg, QStringLiteral("GdQueryDlg_kind%1").arg(c.kind).toLatin1().constData(),
                      [&](QWidget* w) {
                          title = w->windowTitle();
                          // Visibility has to be read while the dialog is up. The five slots
                          // follow the order of the flags in the table: range, retirement, types,
                          // rows, columns.
                          seen[0] = Shown(w, 2013);
                          seen[1] = Shown(w, 1208);
                          seen[2] = Shown(w, 1151);
                          seen[3] = Shown(w, 1152);
                          seen[4] = Shown(w, 1153);
                          KxTest::ClickControl(w, IDCANCEL);
                      }),
                  IDCANCEL);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(seen[0], c.range);
        EXPECT_EQ(seen[1], c.retirement);
        EXPECT_EQ(seen[2], c.types);
        EXPECT_EQ(seen[3], c.rows);
        EXPECT_EQ(seen[4], c.columns);
        EXPECT_EQ(dlg.m_classNames.size(), 7);
    }
    // Without national categories: no filter, no 国标分类, the other numbers kept.
    Param(1, "0");
    CGdQueryDlg dlg(Db(), 3, 0);
    dlg.m_strYear = dlg.m_strYear1 = QStringLiteral("2004");
    bool national = true;
    Run(dlg, "GdQueryDlg_no_national", [&](QWidget* w) {
        national = Shown(w, 1117);
        KxTest::ClickControl(w, IDCANCEL);
    });
    EXPECT_FALSE(national);
    // Class 1 drops out and the others keep their numbers, so a position in the list is no longer
    // the class number: position 1 now holds class 2.
    EXPECT_EQ(dlg.m_classes, QList<int>({0, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(dlg.m_classNames.contains(QStringLiteral("国标分类")));
}

// A refused OK leaves the dialog open, so each block goes through its refusals in a single run,
// correcting one thing at a time. The scripted messages must match that order, and the final OK
// gives IDOK.
TEST_P(GdQueryDlgTest, RefusalsOfOk)
{
    CScriptedPrompt prompt;
    const auto year = [](CGdQueryDlg& dlg) {
        dlg.m_strYear = dlg.m_strYear1 = dlg.m_strYear2 = QStringLiteral("2004");
        dlg.m_strMonth1 = QStringLiteral("01");
        dlg.m_strMonth2 = QStringLiteral("12");
    };
    {
        CGdQueryDlg dlg(Db(), 1, 0);
        year(dlg);
        prompt.ExpectMessage(QStringLiteral("没有选择业务类型！"));
        EXPECT_EQ(Run(dlg, "GdQueryDlg_no_types",
                      [&](QWidget* w) {
                          // The four type boxes start ticked, so one click on each clears them all
                          // and OK is refused. Ticking 1212 again sets slot 1212 - 1210 = 2, hence
                          // {0, 0, 1, 0}.
                          for (int id = 1210; id <= 1213; ++id)
                              KxTest::ClickControl(w, id);
                          KxTest::ClickControl(w, IDOK);
                          KxTest::ClickControl(w, 1212);
                          KxTest::ClickControl(w, IDOK);
                      }),
                  IDOK);
        EXPECT_EQ(QList<int>(dlg.m_bTypes, dlg.m_bTypes + 4), QList<int>({0, 0, 1, 0}));
    }
    {
        // No row output, then 明细到资产 on a unit with sub-units, then a leaf unit.
        CKxDw parent, child;
        // 0101 lies below 01, which makes 01 a unit with sub-units and 0101 a leaf.
        parent.CodeValue() = QStringLiteral("01");
        child.CodeValue() = QStringLiteral("0101");
        KxTabState().Units().Add(parent);
        KxTabState().Units().Add(child);
        KxContext().SetUnitCode(QStringLiteral("01"));
        CGdQueryDlg dlg(Db(), 2, 0);
        year(dlg);
        prompt.ExpectMessage(QStringLiteral("没有选择行输出模式！"))
            .ExpectMessage(QStringLiteral("非末级核算单位，不能选择明细到资产！"));
        EXPECT_EQ(Run(dlg, "GdQueryDlg_change_statement",
                      [&](QWidget* w) {
                          KxTest::ClickControl(w, IDOK);
                          KxTest::ClickControl(w, 1214);
                          KxTest::ClickControl(w, IDOK);
                          // The unit is switched while the dialog is open and the same choice then
                          // passes: the check uses the unit current when OK is pressed.
                          KxContext().SetUnitCode(QStringLiteral("0101"));
                          KxTest::ClickControl(w, IDOK);
                      }),
                  IDOK);
        EXPECT_EQ(dlg.m_bDetail, 1);
        // Detail down to the asset stands in place of a row class, which therefore stays -1.
        EXPECT_EQ(dlg.m_nRowClass, -1);
        // The unit list and the current unit outlive the dialog; left in place they would reach
        // the dialogs opened after this block.
        KxTabState().Units().RemoveAll();
        KxContext().SetUnitCode(QString());
    }
    {
        CGdQueryDlg dlg(Db(), 3, 0);
        year(dlg);
        // Starts without a figure so that the second refusal can come up.
        dlg.m_nColFigure = -1;
        prompt.ExpectMessage(QStringLiteral("没有选择栏输出模式！"))
            .ExpectMessage(QStringLiteral("没有选择栏值类别！"))
            .ExpectMessage(QStringLiteral("行、栏不能选择同一个属性要素！"));
        EXPECT_EQ(Run(dlg, "GdQueryDlg_summary",
                      [&](QWidget* w) {
                          Choose(w, 1215, 3); // 使用部门: national categories are off
                          KxTest::ClickControl(w, IDOK);
                          Choose(w, 1147, 2);
                          KxTest::ClickControl(w, IDOK);
                          Choose(w, 1148, 5);
                          KxTest::ClickControl(w, IDOK);
                          // Column position 2 is class 3 (0, 2, 3 with national categories off),
                          // the same as the row class, which caused the refusal just before.
                          // Position 3 is class 4 and passes.
                          Choose(w, 1147, 3);
                          Choose(w, 1206, 2);
                          KxTest::ClickControl(w, IDOK);
                      }),
                  IDOK);
        EXPECT_EQ(dlg.m_nRowClass, 3);
        EXPECT_EQ(dlg.m_nColClass, 4);
        EXPECT_EQ(dlg.m_nColFigure, 5);
        EXPECT_EQ(dlg.m_cond.BULD, QStringLiteral("02"));
    }
}

TEST_P(GdQueryDlgTest, ConditionsToTheReportAndBack)
{
    CKxDocTemplate docTemplate{307, nullptr, nullptr, 302, false};
    // The list must have exactly 19 entries, as a document drops one of another length whole.
    // Slots 0 and 1 are the dates, 5 the GB filter and 11 to 14 the four business types, the last
    // being retirement.
    docTemplate.m_openModes = QStringList(19, QString());
    docTemplate.m_openModes[0] = QStringLiteral("20040101");
    docTemplate.m_openModes[1] = QStringLiteral("20041231");
    docTemplate.m_openModes[2] = QStringLiteral("1");
    docTemplate.m_openModes[5] = QStringLiteral("02");
    for (int i = 11; i <= 14; ++i)
        docTemplate.m_openModes[i] = QStringLiteral("1");
    CGdYwDoc doc;
    // The template carries the stored conditions, so it and the database are set before
    // InitDocument.
    doc.m_pTemplate = &docTemplate;
    doc.m_pDb = Db();
    doc.InitDocument();
    QStringList seen;
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = static_cast<CGdQueryDlg*>(w);
        seen << dlg->m_strYear1 << dlg->m_strMonth1 << dlg->m_strDay1 << dlg->m_strMonth2 << dlg->m_strDay2
             << dlg->m_cond.GB;
        // Unticks the fourth type, stored as "1" in slot 14, so that m_bRetire turning 0 proves
        // the dialog's answer reached the document.
        KxTest::ClickControl(w, 1213);
        KxTest::ClickControl(w, IDOK);
    });
    ASSERT_TRUE(doc.CanOpen(1));
    // The stored dates arrive split into the dialog's fields: 20041231 gives month 12 and day 31.
    EXPECT_EQ(seen, QStringList({"2004", "01", "01", "12", "31", "02"}));
    EXPECT_EQ(doc.m_sDateFrom, QStringLiteral("20040101"));
    EXPECT_EQ(doc.m_sDateTo, QStringLiteral("20041231"));
    EXPECT_EQ(doc.m_bRetire, 0);
    EXPECT_EQ(doc.m_Cond.GB, QStringLiteral("02"));

    // Cancel leaves the conditions as they were.
    KxTest::WhenModalShown([](QWidget* w) { KxTest::ClickControl(w, IDCANCEL); });
    // Cancel makes CanOpen return false, and the 0 from the accepted run before is still there.
    EXPECT_FALSE(doc.CanOpen(1));
    EXPECT_EQ(doc.m_bRetire, 0);
}

KX_INSTANTIATE_BACKENDS(GdQueryDlgTest);
