// The application dialog bases: the period boxes and their check, the unit selector through
// the unit service, buttons that mirror the commands of the main list, and the dialog that
// keeps its place.

#include "KxLayout.h"
#include "DropDownTree.h"
#include "KxApp.h"
#include "KxAppDlg.h"
#include "KxCommandEvent.h"
#include "KxComboHelpers.h"
#include "KxDialogPlacement.h"
#include "KxListCtrl.h"
#include "KxUnitService.h"
#include "KxVrkDlg.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include "KxClock.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// A condition dialog with the unit row, a single date and a from/to period.
class CConditionDlg : public CKxVrkDlg
{
public:
    // Builds the controls with the ids by which the base class finds them; the base does the
    // filling and checking.
    explicit CConditionDlg(int templateId = 850) : CKxVrkDlg(templateId)
    {
        setWindowTitle(QString::fromUtf8("查询条件"));
        auto* grid = new QGridLayout(this);
        auto* unitLabel = new QLabel(QString::fromUtf8("单位："), this);
        // Label 2000 and combo 2001 form the unit row. InitUnitSelector either replaces the combo
        // and captions the label, or hides both.
        KxSetControlId(unitLabel, 2000);
        auto* unit = new QComboBox(this);
        KxSetControlId(unit, 2001);
        grid->addWidget(unitLabel, 0, 0);
        grid->addWidget(unit, 0, 1, 1, 3);
        const char* rowCaptions[] = {"日期：", "从：", "到："};
        for (int row = 0; row < 3; ++row) {
            grid->addWidget(new QLabel(QString::fromUtf8(rowCaptions[row]), this), row + 1, 0);
            for (int part = 0; part < 3; ++part) {
                auto* combo = new QComboBox(this);
                // Three rows of year, month and day give nine ids in a row: 2004 to 2006 for the
                // single date, 2007 to 2009 for the start and 2010 to 2012 for the end. Row 2,
                // part 1 is 2011, the end month.
                KxSetControlId(combo, 2004 + row * 3 + part);
                grid->addWidget(combo, row + 1, part + 1);
            }
        }
        auto* range = new QCheckBox(QString::fromUtf8("至"), this);
        // While this box is off, the end row is not checked.
        KxSetControlId(range, 2013);
        grid->addWidget(range, 4, 1);
        auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
        KxSetControlId(ok, IDOK);
        auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
        KxSetControlId(cancel, IDCANCEL);
        grid->addWidget(ok, 5, 2);
        grid->addWidget(cancel, 5, 3);
    }
    QComboBox* Box(int id) { return Item<QComboBox>(id); }
    // Counts the calls of CheckData, which shows whether OK got past the checks of the base class.
    int m_ownChecks = 0;

protected:
    // Accepts everything, so a refused OK must come from the period or the unit check.
    bool CheckData() override
    {
        ++m_ownChecks;
        return true;
    }
};

// Picks an entry as a user would, by the start of its text: "05" finds "05月".
void ChoosePeriodEntry(QComboBox* combo, const QString& prefix)
{
    for (int i = 0; i < combo->count(); ++i) {
        const QString t = combo->itemText(i);
        // Each text starts with an empty prefix, so an empty prefix is compared for an empty
        // entry; otherwise it would pick the first entry, whatever it is.
        if (prefix.isEmpty() ? t.isEmpty() : t.startsWith(prefix)) {
            combo->setCurrentIndex(i);
            // Setting the index in code does not emit activated, and the dialog reacts to that
            // signal.
            emit combo->activated(i);
            return;
        }
    }
    // FAIL leaves this helper but not the calling test, which runs on with the box unchanged.
    FAIL() << "no entry " << prefix.toStdString();
}

// Units 01 (with 0101 and 0102) and 02; the current unit is what the selector shows.
class CTestUnits final : public IKxUnitService
{
public:
    // Registers itself and keeps the service it displaces, which the destructor puts back. An
    // object of this class therefore has to live as long as the dialogs that use it.
    CTestUnits() { m_previous = SetKxUnitService(this); }
    ~CTestUnits() override { SetKxUnitService(m_previous); }
    // Parents stand before their children, as full paths. The first entry is the root for all
    // units, and FillUnitSelector relies on that when it makes the first choice.
    QStringList m_units = {QString::fromUtf8(" 全部"), QString::fromUtf8(" 全部\n01 总部"),
                           QString::fromUtf8(" 全部\n01 总部\n01 一厂"), QString::fromUtf8(" 全部\n01 总部\n02 二厂"),
                           QString::fromUtf8(" 全部\n02 分部")};
    QString m_current;
    // Stays at -1 until the service is asked, so that 0 is proof of a call.
    int m_fillMode = -1;

    bool FillUnitSelector(CDropDownTree* selector, int fillMode, const QString&, const QString&) override
    {
        m_fillMode = fillMode;
        // Emptied first so that a second filling does not add to the first.
        selector->DeleteAllItems();
        for (const QString& path : m_units)
            selector->AddPathText(path);
        selector->SelectItemByText(m_units.first());
        // Fill mode 0 means that there is no unit to choose, and the dialog hides the row on a
        // false result.
        return fillMode != 0;
    }
    // The root has an empty code, so choosing all units returns 0 and a real unit returns 1.
    int TakeUnitFromSelector(CDropDownTree* selector) override
    {
        m_current = CollectLineCodes(selector);
        return m_current.isEmpty() ? 0 : 1;
    }
    bool ValidateUnitChoice(QWidget*, int mode) override
    {
        // Mode 0 demands a unit without children. An empty code (all units) and 01, which has 0101
        // and 0102 below it, are refused; 0102 and 02 pass. Other modes accept any choice.
        if (mode == 0 && (m_current.isEmpty() || m_current == QStringLiteral("01"))) {
            KxError(QString::fromUtf8("这不是一个末级单位！"));
            return false;
        }
        return true;
    }

private:
    IKxUnitService* m_previous = nullptr;
};

} // namespace

TEST(KxVrkDlg, PeriodBoxesAreFilledFromTheTextsAndReadBack)
{
    KxClock::Scoped clock(QDateTime(QDate(2024, 2, 10), QTime(9, 0)));
    CConditionDlg dlg;
    // The texts go in before the dialog is shown, because showing it fills the boxes and selects
    // these entries.
    dlg.m_strYear = QStringLiteral("2024");
    dlg.m_strMonth = QStringLiteral("02");
    dlg.m_strDay = QStringLiteral("29");
    dlg.show();
    EXPECT_EQ(dlg.Box(2004)->currentText(), QString::fromUtf8("2024年"));
    EXPECT_EQ(dlg.Box(2005)->currentText(), QString::fromUtf8("02月"));
    EXPECT_EQ(dlg.Box(2006)->currentText(), QString::fromUtf8("29日"));
    EXPECT_EQ(dlg.Box(2006)->count(), 30) << "an empty entry and the 29 days of February 2024";
    EXPECT_EQ(dlg.Box(2005)->count(), 12) << "months are not optional by default: no empty entry";

    // A month with 31 days: the day box follows.
    ChoosePeriodEntry(dlg.Box(2005), QStringLiteral("03"));
    EXPECT_EQ(dlg.Box(2006)->count(), 32);
    EXPECT_EQ(dlg.m_strMonth, QStringLiteral("03"));
    EXPECT_EQ(dlg.m_strDay, QStringLiteral("29"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("KxVrkDlg-period"));
}

TEST(KxVrkDlg, PeriodCheckRefusesIncompleteDatesAndFocusesTheBox)
{
    struct Case
    {
        // An optional part has an empty entry in its box; without the flag there would be nothing
        // empty to choose.
        bool yearOptional, monthOptional, dayOptional;
        const char* year;
        const char* month;
        const char* day;
        const char* message; // empty: passes
        // Id of the box that must have the focus after a refusal; 0 where the case passes.
        int focus;
    };
    // A period may stop early but may not have a gap. 2024 with 05, or 2024 alone, is complete as
    // far as it goes. A month without a year and a day without a month are refused, and the focus
    // goes to the part that has nothing above it.
    const Case cases[] = {
        {false, false, true, "2024", "05", "", "", 0},
        {false, true, true, "2024", "", "", "", 0},
        {true, true, true, "", "05", "", "未选择年度时，不能选择月份！", 2005},
        {false, true, true, "2024", "", "07", "未选择月份时，不能选择日期！", 2006},
    };
    KxClock::Scoped clock(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    for (const Case& c : cases) {
        CScriptedPrompt prompt;
        CConditionDlg dlg;
        // The flags must be set before show, when the boxes get their entries.
        dlg.m_bYearOptional = c.yearOptional;
        dlg.m_bMonthOptional = c.monthOptional;
        dlg.m_bDayOptional = c.dayOptional;
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        // Year, month and day are chosen in this order because a change of month refills the day
        // box.
        ChoosePeriodEntry(dlg.Box(2004), QString::fromLatin1(c.year));
        ChoosePeriodEntry(dlg.Box(2005), QString::fromLatin1(c.month));
        ChoosePeriodEntry(dlg.Box(2006), QString::fromLatin1(c.day));
        const bool passes = *c.message == 0;
        if (!passes)
            prompt.ExpectMessage(QString::fromUtf8(c.message), IDOK, MB_ICONHAND);
        KxTest::ClickControl(&dlg, IDOK);
        prompt.Verify();
        // An accepted OK closes the dialog; a refused one leaves it open for correction.
        EXPECT_EQ(dlg.isVisible(), !passes) << c.message;
        if (!passes) {
            EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(c.focus)) << c.message;
            EXPECT_EQ(dlg.m_ownChecks, 0) << "the dialog's own check runs only after the period passed";
        } else {
            EXPECT_EQ(dlg.m_strYear, QString::fromLatin1(c.year));
            EXPECT_EQ(dlg.m_ownChecks, 1);
        }
    }
}

TEST(KxVrkDlg, EndOfPeriodCountsOnlyWithTheRangeBox)
{
    KxClock::Scoped clock(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    CScriptedPrompt prompt;
    CConditionDlg dlg;
    // Gives the end month an empty entry, which both halves of the test need for their incomplete
    // end date.
    dlg.m_bMonthOptional = true;
    dlg.show();
    ChoosePeriodEntry(dlg.Box(2011), QString()); // no end month, and no year for a month either
    ChoosePeriodEntry(dlg.Box(2012), QStringLiteral("05"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.isVisible()) << "without 至 the end boxes are not checked";

    CConditionDlg ranged;
    ranged.m_bMonthOptional = true;
    ranged.show();
    QApplication::setActiveWindow(&ranged);
    // The end row holds the same gap as before, day 05 without a month. Ticking the box is what
    // makes it count, and OK is now refused.
    ranged.Item<QCheckBox>(2013)->setChecked(true);
    ChoosePeriodEntry(ranged.Box(2011), QString());
    ChoosePeriodEntry(ranged.Box(2012), QStringLiteral("05"));
    prompt.ExpectMessage(QString::fromUtf8("未选择月份时，不能选择日期！"));
    KxTest::ClickControl(&ranged, IDOK);
    prompt.Verify();
    EXPECT_TRUE(ranged.isVisible());
    // The member has taken over the state of the check box even though the dialog stayed open.
    EXPECT_EQ(ranged.m_bRange, 1);
}

TEST(KxVrkDlg, PeriodCheckPassesWhileNoPeriodIsGiven)
{
    CScriptedPrompt prompt;
    CConditionDlg dlg;
    dlg.m_bYearOptional = true;
    dlg.m_bMonthOptional = true;
    // Switches the period check off as a whole. The day chosen below has no month or year chosen
    // with it, and OK still closes the dialog.
    dlg.m_bPeriodGiven = 0;
    dlg.show();
    ChoosePeriodEntry(dlg.Box(2006), QStringLiteral("03"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(KxVrkDlg, UnitSelectorReplacesTheComboAndChecksTheChoice)
{
    class CUnitApp : public CKxApp
    {
    public:
        QString GetUnitCaption() const override { return QString::fromUtf8("独立核算单位"); }
    } app;
    // Declared before the dialog, so the service is still registered when the dialog is destroyed.
    CTestUnits units;
    CScriptedPrompt prompt;
    CConditionDlg dlg;
    // With the period check off, the unit check alone can stop OK.
    dlg.m_bPeriodGiven = 0;
    dlg.show();
    // The last argument reaches the service as the fill mode; 1 makes it report that there are
    // units to choose. The 0 before it asks for a leaf unit on OK.
    ASSERT_TRUE(dlg.InitUnitSelector(-1, -1, 0, 1));
    // Looked up by id only now, because the control behind 2001 has been exchanged.
    auto* selector = qobject_cast<CDropDownTree*>(dlg.GetDlgItem(2001));
    ASSERT_NE(selector, nullptr) << "the combo gave way to a drop-down tree";
    // The caption comes from the application object, and the dialog adds the colon.
    EXPECT_EQ(dlg.Item<QLabel>(2000)->text(), QString::fromUtf8("独立核算单位："));
    // The item text begins with a blank, which the closed control does not show.
    EXPECT_EQ(selector->GetShownText(), QString::fromUtf8("全部"));

    // All units are no leaf unit: OK refuses; a leaf unit passes.
    prompt.ExpectMessage(QString::fromUtf8("这不是一个末级单位！"));
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.m_ownChecks, 0);

    // The unit is taken when the pop-up closes, so it has to be open first; selecting alone would
    // leave m_current as it was.
    selector->ShowDropDown();
    selector->SelectItemByText(QString::fromUtf8(" 全部\n01 总部\n02 二厂"));
    selector->HideDropDown(); // the close-up takes the unit
    // The codes 01 and 02 along the path make 0102, a unit without children, so OK goes through
    // this time.
    EXPECT_EQ(units.m_current, QStringLiteral("0102"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.isVisible());
    KxTest::SaveScreenshot(selector, QStringLiteral("DropDownTree-unit"));
}

TEST(KxVrkDlg, WithoutUnitsTheSelectorRowIsHidden)
{
    CConditionDlg dlg;
    dlg.show();
    // No unit service is registered at this point, so the row has nothing to offer and goes away
    // together with its label.
    EXPECT_FALSE(dlg.InitUnitSelector(-1, -1, 0, 1));
    EXPECT_FALSE(dlg.GetDlgItem(2000)->isVisible());
    EXPECT_FALSE(dlg.GetDlgItem(2001)->isVisible());

    CTestUnits units;
    CConditionDlg hidden;
    hidden.show();
    // This time a service exists but is asked with fill mode 0, answers false, and the row is
    // hidden just the same.
    EXPECT_FALSE(hidden.InitUnitSelector(-1, -1, -1, 0));
    // The value has moved from -1 to 0, so the service was really asked and the dialog did not
    // decide on its own.
    EXPECT_EQ(units.m_fillMode, 0);
    EXPECT_FALSE(hidden.GetDlgItem(2000)->isVisible());
}

TEST(KxVrkDlg, WithoutTheUnitServiceTheAccessCheckRefuses)
{
    CScriptedPrompt prompt;
    CConditionDlg dlg;
    dlg.m_bPeriodGiven = 0;
    dlg.show();
    // The 2 asks for a check of the unit on OK. The row is hidden without a service, yet the
    // demand stays.
    dlg.InitUnitSelector(-1, -1, 2, 1);
    prompt.ExpectMessage(QString::fromUtf8("无法检查当前操作员的单位数据访问权！"));
    // Nobody can answer the access question, and the dialog refuses instead of letting the choice
    // pass unchecked.
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());
}

TEST(KxVrkDlg, ButtonsFollowAndDriveTheMainList)
{
    class CRowList : public CKxListCtrl
    {
    public:
        using CKxListCtrl::CKxListCtrl;
        QStringList m_calls;
        // Supplies the rows when Refresh is called on the list; until then it is empty.
        void LoadRows() override
        {
            AddRow({QStringLiteral("A")});
            AddRow({QStringLiteral("B")});
        }
        // Records the texts of the selection, so the test sees which row the command worked on and
        // not just that it ran.
        void OnModify() override { m_calls << GetSelectedTexts(); }
    };
    class CListDlg : public CKxVrkDlg
    {
    public:
        CListDlg() : CKxVrkDlg(851)
        {
            auto* layout = new QVBoxLayout(this);
            m_list = new CRowList(this);
            KxSetControlId(m_list, 1022);
            m_list->SetColumns({QString::fromUtf8("编码")}, {80});
            layout->addWidget(m_list);
            auto* modify = new QPushButton(QString::fromUtf8("&M.修改"), this);
            KxSetControlId(modify, 1409);
            layout->addWidget(modify);
        }
        CKxListCtrl* GetMainList() const override { return m_list; }
        // The two lists run in parallel: the command at one position belongs to the button at the
        // same position. An entry added to one needs its partner in the other.
        void GetCommandButtons(QList<int>& commands, QList<int>& buttons) const override
        {
            commands << ID_KX_MODIFY;
            buttons << 1409;
        }
        // Owned by the dialog as its Qt parent, so it is not deleted here.
        CRowList* m_list;
    } dlg;
    dlg.show();
    dlg.m_list->Refresh();
    QWidget* modify = dlg.GetDlgItem(1409);
    EXPECT_FALSE(modify->isEnabled()) << "no row selected";
    // Selecting a row is enough to enable the button; the test calls nothing on the dialog to
    // update it.
    dlg.m_list->FindAndSelect(QStringLiteral("B"));
    EXPECT_TRUE(modify->isEnabled());
    // The click turns into the list's modify command, which runs on row B.
    KxTest::ClickControl(&dlg, 1409);
    EXPECT_EQ(dlg.m_list->m_calls, QStringList{QStringLiteral("B")});
    dlg.m_list->clearSelection();
    EXPECT_FALSE(modify->isEnabled());
}

namespace {

class CMemoryPlacement final : public IKxDialogPlacement
{
public:
    // Places by dialog id, so both dialogs below, which use 861, share one entry.
    QHash<int, QPoint> m_places;
    int m_saved = 0;
    bool RestoreWindowPos(int id, QWidget* dialog) override
    {
        // A dialog without a remembered place is not moved, and false tells the caller so.
        if (!m_places.contains(id))
            return false;
        dialog->move(m_places.value(id));
        return true;
    }
    bool PlaceDialog(int id, QWidget* dialog, int, bool, QWidget*) override { return RestoreWindowPos(id, dialog); }
    void SaveWindowPos(int id, QWidget* dialog) override
    {
        ++m_saved;
        // The frame's corner is stored because move places a window by its frame. Storing the
        // inner corner would shift the dialog by the title bar each time it is opened.
        m_places.insert(id, dialog->frameGeometry().topLeft());
    }
};

} // namespace

TEST(KxAppDlg, OpensWhereItWasLeftAndStaysOnTheScreen)
{
    CKxApp app;
    CMemoryPlacement placement;
    app.SetDialogPlacement(&placement);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    {
        class CPlacedDlg : public CKxAppDlg
        {
        public:
            CPlacedDlg() : CKxAppDlg(861)
            {
                auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
                KxSetControlId(ok, IDOK);
                resize(200, 100);
            }
        } dlg;
        // This dialog has no period boxes, so the period check is switched off before OK is used.
        dlg.m_bPeriodGiven = 0;
        // Entered before show, since opening the dialog is what restores the place.
        placement.m_places.insert(861, work.topLeft() + QPoint(40, 30));
        dlg.show();
        EXPECT_EQ(dlg.frameGeometry().topLeft(), work.topLeft() + QPoint(40, 30));
        dlg.move(work.topLeft() + QPoint(60, 50));
        // OK stores the place the dialog has at that moment, (60, 50) from the corner of the work
        // area, over the (40, 30) it was opened at.
        KxTest::ClickControl(&dlg, IDOK);
        EXPECT_EQ(placement.m_saved, 1);
        EXPECT_EQ(placement.m_places.value(861), work.topLeft() + QPoint(60, 50));
    }
    {
        // A place off the screen: the dialog comes back into the work area; Cancel remembers nothing.
        CKxAppDlg dlg(861);
        dlg.resize(200, 100);
        // Far beyond the bottom right corner, so no part of the dialog would be visible if the
        // place were used as it is.
        placement.m_places.insert(861, work.bottomRight() + QPoint(500, 500));
        dlg.show();
        EXPECT_TRUE(work.contains(dlg.frameGeometry().center()));
        dlg.reject();
        // Still the one save from the first dialog; leaving by reject adds none.
        EXPECT_EQ(placement.m_saved, 1);
    }
    // The placement object is destroyed before the application object, so its pointer is taken
    // back first.
    app.SetDialogPlacement(nullptr);
}
