// Pictures of the main dialog bases and controls, for a reviewer to look at: each is saved
// as a PNG under the test's folder (and under KX_SCREENSHOT_DIR when set). The test checks
// that a picture was written and that its Chinese text was not drawn as empty boxes.

#include "KxLayout.h"
#include "BusyWindow.h"
#include "ChooseOptionDlg.h"
#include "KxAppDlg.h"
#include "KxChildFrm.h"
#include "KxCommandEvent.h"
#include "KxDlg.h"
#include "KxListCtrl.h"
#include "KxTreeCtrl.h"
#include "ListFindDlg.h"
#include "UiTestSupport.h"

#include "KxClock.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>

namespace {

// Reads the saved file back from disk, so a picture that was not written or cannot be decoded
// shows up as a null image. A failed ASSERT leaves only this helper, and the test goes on to its
// next picture.
void ExpectPicture(QWidget* widget, const QString& name)
{
    const QString path = KxTest::SaveScreenshot(widget, name);
    const QImage image(path);
    ASSERT_FALSE(image.isNull()) << path.toStdString();
    // Rejects a picture of a widget that was saved before it got a real size.
    EXPECT_GT(image.width(), 50);
    // The font in use has the glyphs of the dialog's Chinese texts.
    EXPECT_TRUE(QFontMetrics(widget->font()).inFont(QChar(0x786E))) << "确 has no glyph in " << widget->font().family().toStdString();
}

// A record dialog of the kind the modules build on the application dialog base.
class CSampleAppDlg : public CKxAppDlg
{
public:
    // Builds the controls in code and gives them numeric ids, the way KxFindControl looks them up
    // elsewhere. Everything is a child of the dialog and is deleted with it.
    CSampleAppDlg() : CKxAppDlg(805)
    {
        setWindowTitle(QString::fromUtf8("凭证查询条件"));
        auto* grid = new QGridLayout(this);
        auto* unitLabel = new QLabel(QString::fromUtf8("独立核算单位："), this);
        KxSetControlId(unitLabel, 2000);
        auto* unit = new QComboBox(this);
        KxSetControlId(unit, 2001);
        unit->addItem(QString::fromUtf8("全部"));
        grid->addWidget(unitLabel, 0, 0);
        // Spans columns 1 to 3, so the box lines up with the three period boxes in the row below.
        grid->addWidget(unit, 0, 1, 1, 3);
        grid->addWidget(new QLabel(QString::fromUtf8("会计期间："), this), 1, 0);
        // Column 0 holds the label, so box i goes into column i + 1: ids 2004, 2005 and 2006 stand
        // in columns 1, 2 and 3.
        for (int i = 0; i < 3; ++i) {
            auto* combo = new QComboBox(this);
            KxSetControlId(combo, 2004 + i);
            grid->addWidget(combo, 1, i + 1);
        }
        auto* range = new QCheckBox(QString::fromUtf8("至"), this);
        KxSetControlId(range, 2013);
        grid->addWidget(range, 2, 0);
        // Ids 2010 to 2012. The check box in front already has 2013, so a fourth box here would
        // share its id.
        for (int i = 0; i < 3; ++i) {
            auto* combo = new QComboBox(this);
            KxSetControlId(combo, 2010 + i);
            grid->addWidget(combo, 2, i + 1);
        }
        grid->addWidget(new QLabel(QString::fromUtf8("摘要包含："), this), 3, 0);
        auto* summary = new QLineEdit(QString::fromUtf8("收到货款"), this);
        KxSetControlId(summary, 1001);
        grid->addWidget(summary, 3, 1, 1, 3);
        auto* ok = new QPushButton(QString::fromUtf8("&S.确定"), this);
        KxSetControlId(ok, IDOK);
        auto* cancel = new QPushButton(QString::fromUtf8("&X.取消"), this);
        KxSetControlId(cancel, IDCANCEL);
        grid->addWidget(ok, 4, 2);
        grid->addWidget(cancel, 4, 3);
        // The inherited period fields are set before the dialog is shown: 2024 and 03 for the
        // first period, 2024 and 05 for the second.
        m_strYear = m_strYear2 = QStringLiteral("2024");
        m_strMonth = QStringLiteral("03");
        m_strMonth2 = QStringLiteral("05");
    }
};

} // namespace

TEST(Screenshots, DialogBases)
{
    // Fixes the date for the whole test, so a control that shows the current day looks the same on
    // every run.
    KxClock::Scoped clock(QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
    {
        // Each dialog lives in its own block and is destroyed before the next one is built, so no
        // window is left over in the following picture.
        CSampleAppDlg dlg;
        dlg.show();
        ExpectPicture(&dlg, QStringLiteral("CKxAppDlg"));
    }
    {
        CChooseOptionDlg dlg({QString::fromUtf8("按科目汇总"), QString::fromUtf8("按部门汇总")}, QString::fromUtf8("选择"),
                             QString::fromUtf8("&C.请选择："), 0);
        dlg.show();
        ExpectPicture(&dlg, QStringLiteral("ChooseOption"));
    }
    {
        // Declared before the find dialog, so it is destroyed after it and the owner pointer stays
        // valid. It is not shown itself.
        CKxDlg owner(759);
        owner.setWindowTitle(QString::fromUtf8("任务表"));
        CListFindDlg dlg(&owner, QString::fromUtf8("应收"));
        dlg.show();
        ExpectPicture(&dlg, QStringLiteral("CListFindDlg"));
    }
    {
        CBusyWindow busy;
        // No show() is needed here: the constructor of CBusyWindow has already made the dialog
        // that GetDialog returns.
        ExpectPicture(busy.GetDialog(), QStringLiteral("CBusyWindow"));
    }
}

TEST(Screenshots, ListTreeAndFrame)
{
    auto* frame = new CKxChildFrm;
    frame->setWindowTitle(QString::fromUtf8("科目余额表"));
    // The tree and the list are created with the splitter as parent, which places them in the
    // order of creation: tree on the left, list on the right.
    auto* split = new QSplitter(frame);
    auto* tree = new CKxTreeCtrl(split);
    QTreeWidgetItem* root = tree->InsertItem(QString::fromUtf8(" 全部"));
    tree->InsertItem(QString::fromUtf8("1001 现金"), -1, root);
    // Kept in a variable because the next item is inserted under it, giving the tree a third
    // level.
    QTreeWidgetItem* bank = tree->InsertItem(QString::fromUtf8("1002 银行存款"), -1, root);
    tree->InsertItem(QString::fromUtf8("01 工商银行"), -1, bank);
    tree->expandAll();
    auto* list = new CKxListCtrl(split);
    // One width for each heading, in the same order: 80, 120 and 100.
    list->SetColumns({QString::fromUtf8("科目编码"), QString::fromUtf8("科目名称"), QString::fromUtf8("借方余额")}, {80, 120, 100});
    list->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    list->AddRow({QStringLiteral("1001"), QString::fromUtf8("现金"), QStringLiteral("1,250.00")});
    list->AddRow({QStringLiteral("1002"), QString::fromUtf8("银行存款"), QStringLiteral("86,400.00")});
    // Finds the second row, so the picture also shows how a selected row is drawn.
    list->FindAndSelect(QStringLiteral("1002"));
    // The frame takes over the splitter, and with it the tree and the list.
    frame->setCentralWidget(split);
    frame->CreateToolBar({ID_KX_NEW, ID_KX_MODIFY, ID_KX_DELETE, 0, ID_FILE_PRINT});
    frame->resize(520, 260);
    frame->show();
    ExpectPicture(frame, QStringLiteral("CKxChildFrm"));
    frame->close();
}
