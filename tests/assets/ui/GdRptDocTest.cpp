// The classified summary on every back end, offscreen with a screenshot: the columns made
// from the items of the column kind (原0101 …) and their headings, the quantities filled only
// when the row kind is carried by the business rows, the regeneration question's three
// answers, and a regeneration failing after its first delete keeping the stored columns.

#include "GdReportsFixture.h"

#include "GdFseDoc.h"
#include "KxNumber.h"
#include "ScriptedPrompt.h"

class GdRptDocTest : public GdReportsTest
{
protected:
    // Categories 0101 and 0102 under 01; asset 1 (0101) over departments D1 and D2, asset 2
    // (0102) in D1, both held at the start of the year.
    void Book()
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GDLB(KNO,NA,FNO,NT,MATD) Values('0102','厂房','01','','0')")));
        Card("1", "一号楼", "", "0101");
        Card("2", "二号厂房", "", "0102");
        Reviewed(Business("01", "1", gdOpening, "20040101", "", 1000), {}, {Dep("D1", 60), Dep("D2", 40)});
        Reviewed(Business("01", "2", gdOpening, "20040101", "", 500), {}, {}, "0102");
    }
    // Rows by `rowClass`, columns by `colClass` with the filter code of that kind, figure 期末.
    void Summary(int rowClass, int colClass, const char* columnFilter = "")
    {
        modes = QStringList(19, QString());
        modes[0] = QStringLiteral("20040101");
        modes[1] = QStringLiteral("20041231");
        modes[4 + colClass] = QString::fromLatin1(columnFilter);
        modes[16] = QString::number(rowClass);
        modes[17] = QString::number(colClass);
        modes[18] = QStringLiteral("5");
        Make<CGdRptDoc>(304);
    }
    CGdRptDoc* Rpt() const { return static_cast<CGdRptDoc*>(doc.get()); }
    // The formula of each shown formula column.
    QStringList Formulas() const
    {
        QStringList formulas;
        for (int position : doc->m_columnPositions) {
            const QString spec = doc->m_def.aColumns[position].sFormula;
            if (spec.contains(QStringLiteral("/0011/0/")))
                formulas.append(spec.section(QStringLiteral("/0011/0/"), 1).section(u'/', 0, 0));
        }
        return formulas;
    }
    QString FirstItemName() const
    {
        for (int position : doc->m_columnPositions) {
            const QString spec = doc->m_def.aColumns[position].sFormula;
            if (spec.contains(QStringLiteral("/0011/0/")))
                return spec.section(u'/', 0, 0);
        }
        return QString();
    }
    int StoredColumns() { return Count("KxFormFormula", QStringLiteral("Where nForm=0")); }
};

TEST_P(GdRptDocTest, ColumnsFromTheItemsOfTheColumnKind)
{
    Book();
    Summary(3, 0, "01");
    Load();
    EXPECT_EQ(doc->m_nKind, 3);
    EXPECT_EQ(Formulas(), QStringList({"数0101", "原0101", "折0101", "净0101", "数0102", "原0102", "折0102", "净0102",
                                       "数", "原", "折", "净"}));
    // Item names on row 1 over their measures on rows 2 and 3.
    QStringList top;
    for (const CFormItem& block : doc->m_def.aBlocks) {
        if (block.nFact == 1 && block.nMore == 1)
            top.append(block.sFormula);
    }
    EXPECT_EQ(top, QStringList({"办公楼", "厂房", "合计"}));
    // Rows by department: values by line, quantities empty (the rows carry no department).
    ASSERT_EQ(doc->m_rows.size(), 2);
    EXPECT_EQ(doc->HiddenCell(0, 1), QStringLiteral("D1"));
    const auto cell = [this](int row, const char* formula) {
        const QStringList formulas = Formulas();
        const int index = int(formulas.indexOf(QString::fromUtf8(formula)));
        int seen = -1;
        for (int position = 0; position < doc->m_nShownColumns; ++position) {
            if (doc->m_def.aColumns[doc->m_columnPositions[position]].sFormula.contains(QStringLiteral("/0011/0/")) &&
                ++seen == index)
                return doc->m_rows[row][position];
        }
        return QString();
    };
    EXPECT_EQ(TextToDouble(cell(0, "原0101")), 600);
    EXPECT_EQ(TextToDouble(cell(0, "原0102")), 500);
    EXPECT_EQ(TextToDouble(cell(1, "原")), 400);
    EXPECT_TRUE(cell(0, "数0101").isEmpty());
    Show<CGdFseView>("GdRptView_by_department", 1200);

    // Rows by internal category: the quantities come from the business rows.
    Summary(0, 3);
    Load();
    ASSERT_GE(doc->m_rows.size(), 3);
    EXPECT_EQ(doc->HiddenCell(0, 1), QStringLiteral("01")) << "the parent's group row first";
    EXPECT_EQ(TextToDouble(cell(0, "数")), 2);
    EXPECT_EQ(TextToDouble(cell(0, "原")), 1500);
}

TEST_P(GdRptDocTest, RegenerationQuestionAndItsAnswers)
{
    Book();
    // Unchanged default columns of the old kind are made again without a question.
    Summary(3, 0);
    Load();
    ASSERT_TRUE(doc->m_def.SaveFormulas());
    {
        const auto runner = CGdBaseDoc::SetConditionRunner([](CGdBaseDoc* d) {
            d->m_nColClass = 2;
            return true;
        });
        Summary(3, 0);
        ASSERT_TRUE(doc->CanOpen(1));
        EXPECT_EQ(Rpt()->m_bRegenerate, 1);
        Load();
        EXPECT_EQ(FirstItemName(), QStringLiteral("购入"));
        CGdBaseDoc::SetConditionRunner(runner);
    }
    // The layout for internal categories as the operator stored it, one name changed.
    Summary(3, 0);
    Load();
    for (CFormItem& column : doc->m_def.aColumns)
        column.sFormula.replace(QStringLiteral("房屋/"), QStringLiteral("房屋及建筑物/"));
    ASSERT_TRUE(doc->m_def.SaveFormulas());
    ASSERT_TRUE(doc->m_def.SaveHeadingBlocks());
    const int stored = StoredColumns();
    ASSERT_GT(stored, 0);
    const QString question = QStringLiteral("原来的栏是按“固定资产内部类别”设计的，与你现在选择的栏属组不一致，"
                                            "若不重新生成栏，生成的报表数据与栏头标识不一致。需要重新生成报表栏吗？");
    int asked = 0;
    const auto previous = CGdBaseDoc::SetConditionRunner([&](CGdBaseDoc* d) {
        ++asked;
        d->m_nColClass = 2;
        return true;
    });
    const struct
    {
        const char* what;
        QList<int> answers;
        int dialogs;
        int regenerate;
    } cases[] = {
        {"No keeps the stored columns", {IDNO}, 1, 0},
        {"Cancel asks the conditions again", {IDCANCEL, IDNO}, 2, 0},
        {"Yes makes them again", {IDYES}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        asked = 0;
        Summary(3, 0);
        CScriptedPrompt prompt;
        for (int answer : c.answers)
            prompt.ExpectMessage(question, answer);
        ASSERT_TRUE(doc->CanOpen(1));
        EXPECT_EQ(asked, c.dialogs);
        EXPECT_EQ(Rpt()->m_bRegenerate, c.regenerate);
        Load();
        EXPECT_EQ(Rpt()->m_bRegenerate, 0) << "cleared once made again";
        if (c.regenerate) {
            EXPECT_EQ(StoredColumns(), 0);
            EXPECT_EQ(FirstItemName(), QStringLiteral("购入")) << "acquisition way 01";
        } else {
            EXPECT_EQ(StoredColumns(), stored);
            EXPECT_EQ(FirstItemName(), QStringLiteral("房屋及建筑物")) << "the stored internal-category columns";
        }
    }
    CGdBaseDoc::SetConditionRunner(previous);
}

TEST_P(GdRptDocTest, FailedRegenerationKeepsTheStoredColumns)
{
    Book();
    Summary(3, 0);
    Load();
    ASSERT_TRUE(doc->m_def.SaveFormulas());
    const int stored = StoredColumns();
    // The second delete fails: its table is gone.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table KxFormTopWord")));
    EXPECT_FALSE(Rpt()->DeleteStoredColumns(0));
    EXPECT_EQ(StoredColumns(), stored);
}

KX_INSTANTIATE_BACKENDS(GdRptDocTest);
