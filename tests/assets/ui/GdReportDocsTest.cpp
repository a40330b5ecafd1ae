// The fixed-asset report grids on every back end, offscreen with screenshots: the header
// notes of the filters, the conditions kept between openings, the default columns under the
// parameters, the business detail report's rows, the balance table's rows, breakdowns and
// group headings, and the drill-downs of a row.

#include "GdReportsFixture.h"

#include "ImageStore.h"
#include "KxImageShow.h"
#include "KxImageShowDlg.h"

#include <QBuffer>
#include <QImage>

#include "GdYeDoc.h"
#include "GdYwDoc.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "ScriptedPrompt.h"
#include "../../forms/ui/PrintTestSupport.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

namespace {

// The balance table with its department code and name columns and the department breakdown
// shown, as a user would show them in the format sheet.
class ShownDepartmentsDoc : public CGdYeDoc
{
public:
    void MakeDefaultColumns(CFormDefinition& definition) override
    {
        CGdYeDoc::MakeDefaultColumns(definition);
        SetColumnsShown(definition, true, {13, 23, 84});
    }
};

} // namespace

class GdReportDocsTest : public GdReportsTest
{
protected:
    // The year 2004 with every flag on and no filter.
    void YearModes()
    {
        modes = QStringList(19, QStringLiteral("1"));
        modes[0] = QStringLiteral("20040101");
        modes[1] = QStringLiteral("20041231");
        for (int k = 4; k <= 10; ++k)
            modes[k].clear();
    }
    // Asset 1 bought over two ways and two departments, asset 2 bought and depreciated, asset
    // 3 bought and retired, a workload business of asset 2.
    void Book()
    {
        Card("1", "车床", "C6140");
        Card("2", "铣床", "");
        Card("3", "钻床", "");
        CGdBusinessRecord one = Business("01", "1", gdAcquisition, "20040110", "0001", 1000);
        one.MRY = QStringLiteral("购入车床");
        Reviewed(one, {Line("01", 700), Line("02", 300)}, {Dep("D1", 60), Dep("D2", 40, "02")});
        Reviewed(Business("01", "2", gdAcquisition, "20040110", "0002", 500));
        Reviewed(Business("01", "3", gdAcquisition, "20040112", "0003", 200));
        CGdBusinessRecord dep = Business("01", "2", gdDepreciation, "20040131", "0004", 0);
        dep.MY1 = 5;
        Reviewed(dep, {Line("01", 0, 5)});
        CGdBusinessRecord work = Business("01", "2", gdWorkload, "20040131", "0005", 0);
        Reviewed(work);
        Reviewed(Business("01", "3", gdRetirement, "20040220", "0006", -200));
    }

};

TEST_P(GdReportDocsTest, HeaderNotesFollowTheFilters)
{
    const struct
    {
        QStringList codes; // LB GB BULD DEP FUN US REMV
        QStringList notes;
    } cases[] = {
        {{"01", "", "01", "D1", "1", "", ""},
         {"0/0:内部类别：#gd_lb", "0/65:取得方式：#gd_buld", "1/0:使用或管理部门：#gd_dep", "1/65:用途：#gd_fun",
          "1/45:#gd_term"}},
        {{"01", "", "", "D1", "", "01", ""},
         {"0/0:内部类别：#gd_lb", "1/0:使用或管理部门：#gd_dep", "1/65:使用状态：#gd_us", "1/45:#gd_term"}},
        {{}, {"0/45:#gd_term"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes.join(u',').toStdString());
        modes = QStringList(19, QString());
        for (int k = 0; k < c.codes.size(); ++k)
            modes[4 + k] = c.codes[k];
        Make<CGdYwDoc>(302);
        Load();
        EXPECT_EQ(HeadNotes(), c.notes);
        // The footer notes stay after every load.
        EXPECT_EQ(doc->m_def.aNotes.size() - HeadNotes().size(), 5);
    }
    // A code kept in the open mode names its item; one no longer in its table shows itself.
    modes = QStringList(19, QString());
    modes[0] = QStringLiteral("20040101");
    modes[1] = QStringLiteral("20041231");
    modes[4] = QStringLiteral("0101");
    modes[7] = QStringLiteral("D9");
    Make<CGdYwDoc>(302);
    Load();
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#gd_lb")), QStringLiteral("办公楼"));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#gd_dep")), QStringLiteral("D9"));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#gd_term")), QStringLiteral("2004年01月01日～12月31日"));
    EXPECT_TRUE(doc->GetPrintVariable(QStringLiteral("#gd_us")).isEmpty());
}

TEST_P(GdReportDocsTest, ConditionsKeptBetweenOpenings)
{
    // A list of another length is dropped whole: every type on, nothing else.
    modes = QStringList(18, QStringLiteral("7"));
    Make<CGdYwDoc>(302);
    EXPECT_TRUE(doc->m_sDateFrom.isEmpty());
    EXPECT_EQ(doc->m_nRowClass, 0);
    EXPECT_TRUE(doc->m_bNew && doc->m_bChange && doc->m_bDepreciate && doc->m_bRetire);
    EXPECT_EQ(doc->m_nKind, 1);
    EXPECT_EQ(doc->m_nExtraCells, 4);

    doc->m_sDateFrom = QStringLiteral("20040101");
    doc->m_sDateTo = QStringLiteral("20040331");
    doc->m_Cond.DEP = QStringLiteral("D2");
    doc->m_Cond.REMV = QStringLiteral("9");
    doc->m_bChange = 0;
    doc->m_nColFigure = 5;
    doc->SaveOpenMode();
    // The framework puts its own three lines in front.
    const QStringList saved = docTemplate.m_openModes.mid(3);
    ASSERT_EQ(saved.size(), 19);
    EXPECT_EQ(saved[7], QStringLiteral("D2"));
    EXPECT_EQ(saved[10], QStringLiteral("9"));
    EXPECT_EQ(saved[12], QStringLiteral("0"));
    EXPECT_EQ(saved[18], QStringLiteral("5"));
    modes = saved;
    Make<CGdYeDoc>(300);
    EXPECT_EQ(doc->m_sDateTo, QStringLiteral("20040331"));
    EXPECT_EQ(doc->m_Cond.DEP, QStringLiteral("D2"));
    EXPECT_EQ(doc->m_bChange, 0);
    EXPECT_EQ(doc->m_nKind, 0);
    EXPECT_EQ(doc->m_nExtraCells, 1);

    // The condition dialog's answer decides the opening.
    bool answer = false;
    const auto previous = CGdBaseDoc::SetConditionRunner([&](CGdBaseDoc* d) {
        d->m_sDateFrom = QStringLiteral("20040201");
        return answer;
    });
    EXPECT_FALSE(doc->CanOpen(1));
    answer = true;
    EXPECT_TRUE(doc->CanOpen(1));
    EXPECT_EQ(doc->m_sDateFrom, QStringLiteral("20040201"));
    CGdBaseDoc::SetConditionRunner(previous);
}

TEST_P(GdReportDocsTest, DefaultColumnsFollowTheParameters)
{
    const auto has = [this](int id) { return ColumnIds().contains(id); };
    Param(1, "1");
    Make<CGdYwDoc>(302);
    Load();
    EXPECT_EQ(doc->m_def.sName, QStringLiteral("固定资产业务明细表"));
    EXPECT_EQ(doc->m_def.nTopNum, 3);
    for (int id : {170, 171, 172, 173, 101, 102, 3, 108, 10, 11, 12, 20, 21, 30, 35, 145, 146, 47, 148, 51, 52, 153,
                   154, 155, 156})
        EXPECT_TRUE(has(id)) << id;
    EXPECT_FALSE(has(50)) << "no workload category";
    EXPECT_EQ(doc->m_def.aColumns[ColumnIds().indexOf(13)].sFormula, QStringLiteral("使用和管理部门码/STRING DIGIT/LEFT"));
    EXPECT_EQ(doc->m_def.aColumns[ColumnIds().indexOf(12)].sFormula, QStringLiteral("取得方式码/STRING DIGIT/LEFT"));

    // National categories off: their columns go, the later kinds keep their ids.
    Param(1, "0");
    Make<CGdYwDoc>(302);
    Load();
    EXPECT_FALSE(has(11));
    EXPECT_FALSE(has(21));
    EXPECT_TRUE(has(12));
    EXPECT_TRUE(has(16));

    // Depreciation off: no residual rate, depreciation, periods done, method or flag.
    Param(0, "0");
    Make<CGdYeDoc>(300);
    Load();
    for (int id : {148, 156, 52, 154, 30, 35, 190, 91})
        EXPECT_FALSE(has(id)) << id;
    EXPECT_TRUE(has(180));
    EXPECT_TRUE(has(183));
}

TEST_P(GdReportDocsTest, BusinessDetailRows)
{
    Book();
    YearModes();
    modes[15] = modes[16] = modes[17] = modes[18] = QStringLiteral("0");
    Make<CGdYwDoc>(302);
    Load();
    // Asset 1: two ways over two departments, four lines; its date and number once.
    ASSERT_EQ(doc->m_rows.size(), 9);
    const struct
    {
        const char* date;
        const char* number;
        const char* kind;
        const char* summary;
        const char* asset;
    } rows[] = {
        {"01.10", "0001", "新增", "购入车床", "1"}, {"", "", "新增", "购入车床", "1"},
        {"", "", "新增", "购入车床", "1"},          {"", "", "新增", "购入车床", "1"},
        {"", "0002", "新增", "新增固定资产", "2"},  {"01.12", "0003", "新增", "新增固定资产", "3"},
        {"01.31", "0004", "折旧", "计提本月折旧", "2"}, {"", "0005", "工作量", "", "2"},
        {"02.20", "0006", "退役", "退役", "3"},
    };
    for (int r = 0; r < 9; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Cell(r, 70), QString::fromUtf8(rows[r].date));
        EXPECT_EQ(Cell(r, 71), QString::fromUtf8(rows[r].number));
        EXPECT_EQ(Cell(r, 72), QString::fromUtf8(rows[r].kind));
        EXPECT_EQ(Cell(r, 73), QString::fromUtf8(rows[r].summary));
        EXPECT_EQ(doc->AssetCode(r), QString::fromUtf8(rows[r].asset));
    }
    EXPECT_EQ(doc->HiddenCell(6, CGdYwDoc::CELL_DATE), QStringLiteral("20040131"));
    EXPECT_EQ(doc->HiddenCell(6, CGdYwDoc::CELL_NUMBER), QStringLiteral("0004"));
    EXPECT_EQ(doc->HiddenCell(6, CGdYwDoc::CELL_KIND), QStringLiteral("3"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("1"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("车床(C6140)"));
    EXPECT_EQ(Cell(4, 2), QStringLiteral("铣床"));
    EXPECT_EQ(Cell(0, 8), QStringLiteral("2004.01.10"));
    EXPECT_EQ(Cell(5, 45), QStringLiteral("1"));
    EXPECT_EQ(Cell(5, 46), QStringLiteral("台"));
    EXPECT_EQ(Cell(5, 53), QStringLiteral("10年"));
    double bought = 0;
    for (int r = 0; r < 4; ++r)
        bought += TextToDouble(Cell(r, 55));
    EXPECT_DOUBLE_EQ(bought, 1000) << "two ways over two departments";
    EXPECT_EQ(TextToDouble(Cell(6, 56)), 5);

    // Only the types asked for; the workload stays.
    modes[12] = modes[13] = QStringLiteral("0");
    Make<CGdYwDoc>(302);
    Load();
    EXPECT_EQ(doc->m_rows.size(), 8);
    EXPECT_EQ(Cell(6, 72), QStringLiteral("工作量"));
    Show<CGdYwView>("GdYwView_business_detail");
}

TEST_P(GdReportDocsTest, BalanceRowsBreakdownsAndHeadings)
{
    Book();
    modes = QStringList(19, QString());
    modes[0] = QStringLiteral("20041231");
    Make<ShownDepartmentsDoc>(300, std::make_unique<ShownDepartmentsDoc>());
    Load();
    // Asset 3 is retired to nothing.
    ASSERT_EQ(doc->m_rows.size(), 2);
    EXPECT_EQ(doc->AssetCode(0), QStringLiteral("1"));
    EXPECT_EQ(doc->AssetCode(1), QStringLiteral("2"));
    EXPECT_EQ(TextToDouble(Cell(0, 80)), 1000);
    EXPECT_EQ(TextToDouble(Cell(1, 90)), 5);
    // The item columns: ways 01 and 02, departments D1 and D2, each of its own part.
    QStringList ways, deps;
    for (int c = 0; c < doc->m_nShownColumns; ++c) {
        const CFormItem& column = doc->m_def.aColumns[doc->m_columnPositions[c]];
        if (column.nType == 183)
            ways.append(doc->m_rows[0][c]);
        if (column.nType == 184)
            deps.append(doc->m_rows[0][c]);
    }
    ASSERT_EQ(ways.size(), 2);
    EXPECT_EQ(TextToDouble(ways[0]), 700);
    EXPECT_EQ(TextToDouble(ways[1]), 300);
    ASSERT_EQ(deps.size(), 2) << ::testing::PrintToString(ColumnIdsShown());
    EXPECT_EQ(TextToDouble(deps[0]), 600);
    EXPECT_EQ(TextToDouble(deps[1]), 400);
    // An asset over two departments shows the first and "；…".
    EXPECT_EQ(Cell(0, 13), QStringLiteral("D1；…"));
    EXPECT_EQ(Cell(0, 23), QStringLiteral("一车间；…"));
    EXPECT_EQ(Cell(1, 13), QStringLiteral("D1"));

    // The group headings over the shown breakdown runs, on heading row 1.
    QStringList groups;
    for (const CFormItem& block : doc->m_def.aBlocks) {
        if (block.nFact == 1 && block.nMore == 1)
            groups.append(QStringLiteral("%1-%2:%3").arg(block.nType).arg(block.nLess).arg(block.sFormula));
    }
    const int first = int(ColumnIdsShown().indexOf(183)) + 1;
    EXPECT_EQ(groups, QStringList({QStringLiteral("%1-%2:原值(按取得方式列示)").arg(first).arg(first + 1),
                                   QStringLiteral("%1-%2:原值(按使用和管理部门列示)").arg(first + 2).arg(first + 3)}));
    Show<CGdYeView>("GdYeView_balances");
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    KxTest::Pump();
    KxTest::SaveScreenshot(view.get(), QStringLiteral("GdYeView_balances_breakdowns"));

    // Before the retirement asset 3 is there.
    modes[0] = QStringLiteral("20040131");
    Make<CGdYeDoc>(300);
    Load();
    EXPECT_EQ(doc->m_rows.size(), 3);
}

TEST_P(GdReportDocsTest, DrillDownsOfARow)
{
    Book();
    YearModes();
    Make<CGdYwDoc>(302);
    Load();
    Show<CGdYwView>("GdYwView_drill_downs");
    KxTabState().SetRightsText(QStringLiteral("2109 2120"));

    // A double click on a cell opens the asset's detail ledger.
    const QRect cell = view->GetCellRect(5, 0, QStringLiteral("TEXT"));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    KxTest::Pump();
    EXPECT_EQ(opened, QStringList({"301/0:01,3"}));

    // 查业务: the depreciation table, the workload entry, else the card.
    opened.clear();
    for (int row : {6, 7, 0}) {
        view->SetCurrentCell(row, 0, QStringLiteral("TEXT"));
        view->OnCommand(43044);
    }
    EXPECT_EQ(opened, QStringList({"309/0:01,20040131,0004", "308/0:01,20040131,0005", "card:01,20040110,0001"}));

    // Without the rights, and on a row that is no asset.
    opened.clear();
    KxTabState().SetRightsText(QStringLiteral("2110"));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("你没有固定资产明细账查询权限！"))
        .ExpectMessage(QStringLiteral("你没有固定资产业务查询权限！"))
        .ExpectMessage(QStringLiteral("不是一项固定资产！"));
    view->SetCurrentCell(0, 0, QStringLiteral("TEXT"));
    view->OnCommand(43043);
    view->OnCommand(43044);
    doc->m_rows[0][doc->m_nShownColumns] = QString();
    view->OnCommand(43043);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_P(GdReportDocsTest, BusinessDetailPrintedToPdf)
{
    Book();
    YearModes();
    Make<CGdYwDoc>(302);
    Load();
    Show<CGdYwView>("GdYwView_print");
    CTestPrintSeam seam(QStringLiteral("GdYw.pdf"));
    view->OnCommand(57607);
    ASSERT_EQ(seam.dialogs, 1);
    const QString text = PageText(ReadPdfWords(seam.File()), 1);
    for (const char* word : {"固定资产业务明细表", "购入车床", "车床(C6140)", "计提本月折旧", "合计"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n" << text.toStdString();
}

// F8 on a row shows the pictures of the row's asset; an asset without pictures shows nothing.
TEST_P(GdReportDocsTest, F8ShowsThePicturesOfTheRowsAsset)
{
    Book();
    ASSERT_TRUE(CImageStore::CreateTable(Db(), 21));
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    ASSERT_TRUE(CImageStore::WriteItemImages(Db(), 21, {CImageData(QStringLiteral("png"), bytes)}, QStringLiteral("1"),
                                             QStringLiteral("01")));
    YearModes();
    Make<CGdYwDoc>(302);
    Load();
    Show<CGdYwView>("GdYwView_pictures");
    int withPictures = -1, without = -1;
    for (int row = 0; row < doc->m_rows.size(); ++row) {
        if (doc->AssetCode(row) == QStringLiteral("1") && withPictures < 0)
            withPictures = row;
        if (doc->AssetCode(row) == QStringLiteral("2") && without < 0)
            without = row;
    }
    ASSERT_GE(withPictures, 0);
    ASSERT_GE(without, 0);
    EXPECT_FALSE(doc->ShowPictures(without));
    QSize shown;
    KxTest::WhenModalShown([&shown](QWidget* modal) {
        auto* viewer = qobject_cast<CKxImageShowDlg*>(modal);
        ASSERT_TRUE(viewer);
        shown = viewer->GetImageShow()->GetShownImage().size();
        KxTest::ClickControl(viewer, IDCANCEL);
    });
    view->SetCurrentCell(withPictures, 0, QStringLiteral("TEXT"));
    QTest::keyClick(view.get(), Qt::Key_F8);
    EXPECT_EQ(shown, QSize(30, 20));
}

KX_INSTANTIATE_BACKENDS(GdReportDocsTest);
