// The grid form document: its format, rows, calculated columns, number scaling, checks, the
// abbreviated format and the checks before saving.

#include "FormChildFrm.h"
#include "FormsFixture.h"
#include "KxDoc.h"
#include "KxClock.h"
#include "KxDocTemplate.h"
#include "KxLogTask.h"
#include "KxText.h"
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace {

// A ledger-like form: 摘要 (identity 1, required), 借方 and 贷方 (NUMBER), 差额 calculated.
class CTestGridDoc : public CKxDoc
{
public:
    // One heading row is enough here. Both values also stand in for a stored form whose nTopNum is
    // 0, which the stored-format test relies on with its form 4.
    void MakeDefaultDefinition(CFormDefinition& d) override
    {
        d.sName = QStringLiteral("明细账");
        d.nTopNum = 1;
    }
    void MakeDefaultColumns(CFormDefinition& d) override
    {
        // The hundreds of a type mark a shown column and the last two digits give its identity, so
        // 101 is shown with identity 1. The width 1212 holds two numbers, display width 1212 / 100
        // = 12 and edit width 1212 % 100 = 12. The fourth argument is the number of decimals.
        d.AddColumn(101, 1212, 0, 0, QStringLiteral("摘要/STRING/LEFT/1000"));
        d.AddColumn(102, 1212, 2, 2, QStringLiteral("借方/NUMBER/RIGHT/0010"));
        d.AddColumn(103, 1212, 2, 2, QStringLiteral("贷方/NUMBER/RIGHT/0010"));
        // Identity 0 (100 % 100) leaves this column without a fixed meaning. In the formula #c2
        // and #c3 count shown columns from 1, so they are 借方 and 贷方 and not the cells at index 2
        // and 3.
        d.AddColumn(100, 1212, 2, 2, QStringLiteral("差额/NUMBER/RIGHT/0012/0/#c2-#c3"));
        CKxDoc::MakeDefaultColumns(d);
    }
    int GetColumnKind(const CFormDefinition& d, int position) override
    {
        // Kind 1 makes a column required: without it a stored format gives way to the defaults and
        // a save is refused. Type 101 gives 101 % 100 = 1 and so kind 1, while 102, 103 and 100
        // give 2, 3 and 0 and so kind 2.
        return d.aColumns[position].nType % 100 == 1 ? 1 : 2;
    }
    void MakeDefaultHeadNotes(CFormDefinition& d) override
    {
        // The first argument puts a note in the head (0) or the foot (1), the second gives its
        // line. The fifth is 0 for this note, so it stays out of the list of head positions, while
        // 制表员 with 1 is listed as note 1 of the foot.
        d.AddHeadNote(0, 0, 0, 1, 0, QStringLiteral("主体名"), QStringLiteral("单位：#co_name"));
        d.AddHeadNote(1, 0, 450, 1, 1, QStringLiteral("制表员"), QString());
    }
    bool ValidateCellInput(int, int column, QString& text, QString&) override
    {
        // Each bad text is refused in one column only, 坏 at index 1 and 错 at index 0, so a check
        // that mixed up the columns would report different cells.
        return !(column == 1 && text == QStringLiteral("坏")) && !(column == 0 && text == QStringLiteral("错"));
    }
    bool IsReadOnly() override { return false; }
    bool SaveData(int) override
    {
        // The rows are copied as they are at the moment of saving, which lets a test tell whether
        // blanked texts were put back before the save and not just after it.
        saved = m_rows;
        return true;
    }
    QList<QStringList> saved;
};

// Notes over several lines of both sides: some are not the system's, one lies above the first
// line, one is not in use (its line still counts).
class CNotesGridDoc : public CTestGridDoc
{
public:
    void MakeDefaultHeadNotes(CFormDefinition& d) override
    {
        // The notes get places 0 to 7 in the order they are added, head and foot counted together,
        // and the position lists hold these places. The sides and lines are mixed on purpose so
        // that a place in a line differs from a place in the definition.
        d.AddHeadNote(0, 1, 10, 1, 1, QStringLiteral("甲"), QString());
        d.AddHeadNote(0, 0, 20, 1, 0, QStringLiteral("乙"), QStringLiteral("乙："));
        d.AddHeadNote(1, 0, 30, 1, 1, QStringLiteral("丙"), QString());
        d.AddHeadNote(0, 1, 40, 1, 1, QStringLiteral("丁"), QString());
        d.AddHeadNote(0, -1, 50, 1, 1, QStringLiteral("戊"), QString());
        d.AddHeadNote(0, 3, 60, 0, 1, QStringLiteral("己"), QString());
        d.AddHeadNote(1, 2, 70, 1, 1, QStringLiteral("庚"), QString());
        d.AddHeadNote(1, 2, 80, 1, 1, QStringLiteral("辛"), QString());
    }
};

// A view that only keeps a modified flag.
class CTestView : public IKxDocView
{
public:
    bool IsFormView() const override { return true; }
    bool IsModified() const override { return modified; }
    void SetModified(bool m) override { modified = m; }
    // Public so that a test can set it before a save and see the save clear it.
    bool modified = false;
};

class KxDocTest : public FormsDbTest
{
protected:
    // The template, form and database must be set before LoadFormat, which uses them to look for a
    // stored format. Form 0 has none saved by these tests, so it gives the defaults of
    // CTestGridDoc; the other form numbers are saved by the test that asks for them.
    std::unique_ptr<CTestGridDoc> MakeDoc(int form = 0)
    {
        auto doc = std::make_unique<CTestGridDoc>();
        doc->m_nTemplate = 104;
        doc->m_entry.nForm = form;
        doc->m_entry.sName = QStringLiteral("明细账");
        doc->m_pDb = Db();
        doc->LoadFormat();
        return doc;
    }
    // ResetRows first makes the rows, then the given cells are written over them. A short or empty
    // inner list leaves the remaining cells as ResetRows made them. The format must be loaded
    // before, since writing to m_rows[r][c] needs a row that already has that column.
    static void SetRows(CKxDoc& doc, const QList<QStringList>& rows)
    {
        doc.ResetRows(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows[r].size(); ++c)
                doc.m_rows[r][c] = rows[r][c];
        }
    }
    // value() gives an empty string for a row too short to have the column, so a missing cell and
    // a blank one look the same here.
    static QStringList Column(const CKxDoc& doc, int n)
    {
        QStringList cells;
        for (const QStringList& row : doc.m_rows)
            cells << row.value(n);
        return cells;
    }
};

TEST(ColumnRanges, ExpandIntoSums)
{
    // The brackets keep the range whole inside a larger formula: without them #c2:4*2 would become
    // #c2+#c3+#c4*2 and double the last column alone. A range that runs backwards, #c3:1, leaves
    // just its end, and a colon that does not follow a #c number is not touched.
    const struct
    {
        const char* formula;
        const char* expanded;
    } cases[] = {
        {"#c1:3", "(#c1+#c2+#c3)"},       {"#c3:1", "(#c1)"},
        {"a:b", "a:b"},                   {"#c2:4*2", "(#c2+#c3+#c4)*2"},
        {"#c1:2+#c5:6", "(#c1+#c2)+(#c5+#c6)"}, {"x+#c10:11", "x+(#c10+#c11)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKxDoc::ExpandColumnRanges(QString::fromUtf8(c.formula)), QString::fromUtf8(c.expanded)) << c.formula;
}

// Default heading blocks as made one by one: a shown column's title split to the width of the
// document's own column of that place (10 when that is none).
QList<CFormItem> HeadingBlocksMadeAfresh(const CFormDefinition& definition, const CFormDefinition& own)
{
    // A plain second way to the same result, worked out from the definition on each call, so that
    // it can be held against blocks the document may have kept from an earlier call.
    QList<CFormItem> blocks;
    // Counts shown columns from 1, while p runs over the hidden ones too. With a hidden column
    // first, the second column has p = 1 but still gets block column 1.
    int c = 0;
    for (int p = 0; p < definition.aColumns.size(); ++p) {
        if (definition.aColumns[p].nType < 100)
            continue;
        QString title = definition.aColumns[p].GetColumnTitle();
        // A title that already has a backslash or a line break is taken as cut by hand and kept as
        // it is, whatever the width.
        if (!title.contains(u'\\') && !title.contains(u'\n') && !title.contains(u'\r')) {
            // The width is looked up by p, the place among all columns, in the document's own
            // definition and not in the one the blocks are for. Width 412 gives 4. Width 4 gives 4
            // / 100 = 0, and the next step then takes 4 % 100 = 4.
            int width = p < own.aColumns.size() ? own.aColumns[p].nFact / 100 : 0;
            if (width == 0 && p < own.aColumns.size())
                width = own.aColumns[p].nFact % 100;
            title = SplitTextEvenly(width == 0 ? 10 : width, title);
        }
        ++c;
        // The four numbers are first column, first row, last column and last row, so each block is
        // one column wide and reaches down over all heading rows.
        blocks.append(CFormItem(c, 1, c, definition.nTopNum, title));
    }
    return blocks;
}

TEST(DefaultHeadingBlocks, FollowTheColumnsTheirWidthsAndTheHeading)
{
    struct Column
    {
        int type;
        int fact;
        const char* spec;
    };
    struct Case
    {
        const char* what;
        int topNum;
        QList<Column> columns;
        // The document's own columns when the blocks are made for another definition.
        QList<Column> own;
        // When true, the blocks are made for a second definition while the widths still come from
        // doc.m_def. This shows whether kept blocks are told apart by the document's own widths as
        // well as by the target's columns.
        bool separate;
    };
    const QList<Case> cases = {
        {"split to the display width", 1, {{101, 412, "借方金额/NUMBER"}, {102, 1010, "摘要/STRING"}}, {}, false},
        {"one title changed", 1, {{101, 412, "贷方金额/NUMBER"}, {102, 1010, "摘要/STRING"}}, {}, false},
        {"another display width", 1, {{101, 812, "借方金额/NUMBER"}, {102, 1010, "摘要/STRING"}}, {}, false},
        {"the edit width when no display width", 1, {{101, 4, "借方金额/NUMBER"}, {102, 1010, "摘要/STRING"}}, {}, false},
        {"10 without any width", 1, {{101, 0, "一二三四五六七八/NUMBER"}}, {}, false},
        {"two heading rows", 2, {{101, 412, "借方金额/NUMBER"}, {102, 1010, "摘要/STRING"}}, {}, false},
        {"a hidden column", 1, {{1, 412, "借方金额/NUMBER"}, {102, 1010, "摘要/STRING"}}, {}, false},
        {"titles already cut", 1, {{101, 412, "借方\\金额/NUMBER"}, {102, 412, "借方\n金额"}, {103, 412, "甲乙丙丁戊\r"}},
         {}, false},
        {"widths of the document's own columns", 1, {{101, 1010, "借方金额/NUMBER"}, {102, 1010, "贷方金额/NUMBER"}},
         {{101, 412, "x"}, {102, 612, "y"}}, true},
        {"the same columns, other own widths", 1, {{101, 1010, "借方金额/NUMBER"}, {102, 1010, "贷方金额/NUMBER"}},
         {{101, 212, "x"}}, true},
    };
    const auto fill = [](CFormDefinition& d, const QList<Column>& columns) {
        // Without the clearing, a case that is not separate would get its columns twice, because
        // target is then doc.m_def itself and is filled a second time.
        d.aColumns.clear();
        for (const Column& c : columns)
            d.AddColumn(c.type, c.fact, 0, 0, QString::fromUtf8(c.spec));
    };
    const auto check = [&](const Case& c) {
        CKxDoc doc;
        CFormDefinition separate;
        CFormDefinition& target = c.separate ? separate : doc.m_def;
        fill(doc.m_def, c.separate ? c.own : c.columns);
        fill(target, c.columns);
        target.nTopNum = c.topNum;
        // Worked out before the call, so nothing the document does to the definition can leak into
        // the expected blocks.
        const QList<CFormItem> expected = HeadingBlocksMadeAfresh(target, doc.m_def);
        doc.MakeDefaultHeadingBlocks(target);
        EXPECT_EQ(target.aBlocks, expected) << c.what;
    };
    // Made, then made again from what is kept, in the other order, and once more after so
    // many other sets that the first ones were let go.
    for (const Case& c : cases)
        check(c);
    for (auto it = cases.crbegin(); it != cases.crend(); ++it)
        check(*it);
    for (int n = 0; n < 100; ++n) {
        // Column holds a bare pointer to its text, so the bytes need a named owner that lives
        // until check returns. The title changes with n, the display width runs from 1 to 7 and
        // the heading rows from 1 to 3; n = 8 gives width 212 and 3 rows.
        const QByteArray spec = "栏" + QByteArray::number(n) + "/NUMBER";
        check({"many sets", 1 + n % 3, {{101, 100 * (1 + n % 7) + 12, spec.constData()}}, {}, false});
    }
    for (const Case& c : cases)
        check(c);

    // The same rule checked against a written-out result that does not lean on the helper above. A
    // Chinese character takes two units, so a display width of 4 holds two of them and 借方金额 is cut
    // after 借方.
    CKxDoc doc;
    doc.m_def.nTopNum = 1;
    doc.m_def.AddColumn(101, 412, 0, 0, QStringLiteral("借方金额/NUMBER"));
    doc.MakeDefaultHeadingBlocks(doc.m_def);
    EXPECT_EQ(doc.m_def.aBlocks, QList<CFormItem>({CFormItem(1, 1, 1, 1, QStringLiteral("借方\\金额"))}));
    // Without a shown column the blocks there are left as they are.
    CFormDefinition hidden;
    // Type 1 is below 100, so the column is hidden although its identity is that of the required
    // one.
    hidden.AddColumn(1, 412, 0, 0, QStringLiteral("借方金额/NUMBER"));
    hidden.aBlocks = {CFormItem(1, 1, 1, 1, QStringLiteral("旧"))};
    doc.MakeDefaultHeadingBlocks(hidden);
    EXPECT_EQ(hidden.aBlocks, QList<CFormItem>({CFormItem(1, 1, 1, 1, QStringLiteral("旧"))}));
}

TEST_P(KxDocTest, LoadsTheDefaultFormatAndAnswersCells)
{
    auto doc = MakeDoc();
    EXPECT_EQ(doc->m_nShownColumns, 4);
    EXPECT_EQ(doc->m_def.sName, QStringLiteral("明细账"));
    EXPECT_EQ(doc->m_def.aBlocks.size(), 4);
    EXPECT_EQ(doc->m_displayWidths, QList<int>({12, 12, 12, 12}));
    EXPECT_EQ(doc->m_footNotePositions, QList<QList<int>>({{1}}));
    EXPECT_TRUE(doc->m_headNotePositions.value(0).isEmpty());
    doc->SetCellText(0, 0, QStringLiteral("FOOT"), QStringLiteral("张三"));
    QString text, type;
    int width = 0, decimals = 0;
    doc->GetCellInfo(0, 0, QStringLiteral("FORMFOOT"), text, type, width, decimals);
    EXPECT_EQ(text, QStringLiteral("张三"));
    EXPECT_EQ(width, 4);
    int line = -1, position = -1, footer = -1;
    EXPECT_TRUE(doc->FindNoteByName(QStringLiteral("制表员"), line, position, footer));
    EXPECT_EQ(footer, 1);

    doc->ResetRows(3);
    doc->SetCellText(1, 1, QStringLiteral("TEXT"), QStringLiteral("12"));
    doc->GetCellInfo(1, 1, QStringLiteral("TEXT"), text, type, width, decimals);
    EXPECT_EQ(text, QStringLiteral("12"));
    // The type and the decimals come from the definition of column 1, not from the text that was
    // just set.
    EXPECT_EQ(type, QStringLiteral("NUMBER"));
    EXPECT_EQ(decimals, 2);
    EXPECT_EQ(doc->FindValueColumn(103), 2);
    // 103 and 203 lead to the same column, so the search goes by the identity in the last two
    // digits and not by the hundreds.
    EXPECT_EQ(doc->FindValueColumn(203), 2);
    int first = -1, last = -1;
    doc->GetLabelColumns(first, last);
    // Column 0 is the one STRING column in front of three NUMBER columns, so the label range
    // starts and ends there.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);

    // Taking 5 rows from 3 would leave -2; the document stops at one row, and adding 0 afterwards
    // changes nothing.
    doc->AddRows(-5);
    EXPECT_EQ(doc->m_rows.size(), 1);
    doc->AddRows(0);
    EXPECT_EQ(doc->m_rows.size(), 1);
    SetRows(*doc, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
    // Rows 1 to 2 go down by one: b and c land on rows 2 and 3, d is overwritten and the row left
    // behind is blank. The second call moves c from row 3 up to row 2 over b and leaves row 3
    // blank.
    doc->MoveRows(1, 2, 1);
    EXPECT_EQ(Column(*doc, 0), QStringList({"a", "", "b", "c", "e"}));
    doc->MoveRows(3, 3, -1);
    EXPECT_EQ(Column(*doc, 0), QStringList({"a", "", "c", "", "e"}));
}

TEST_P(KxDocTest, ListsTheSystemNotesOfEachLineInTheirOrder)
{
    CNotesGridDoc doc;
    doc.m_nTemplate = 104;
    doc.m_entry.sName = QStringLiteral("明细账");
    doc.m_pDb = Db();
    doc.LoadFormat();
    EXPECT_EQ(doc.m_headNotePositions, QList<QList<int>>({{}, {0, 3}, {}, {5}}));
    EXPECT_EQ(doc.m_headNoteTexts, QList<QStringList>({{}, {QString(), QString()}, {}, {QString()}}));
    // One character for each listed note, so a line with two notes has 00 and a line without notes
    // an empty string.
    EXPECT_EQ(doc.m_headNoteFlags, QStringList({QString(), QStringLiteral("00"), QString(), QStringLiteral("0")}));
    EXPECT_EQ(doc.m_footNotePositions, QList<QList<int>>({{2}, {}, {6, 7}}));
    EXPECT_EQ(doc.m_footNoteTexts, QList<QStringList>({{QString()}, {}, {QString(), QString()}}));
    EXPECT_EQ(doc.m_footNoteFlags, QStringList({QStringLiteral("0"), QString(), QStringLiteral("00")}));
    // The texts bound to the notes are kept per line and place.
    doc.SetCellText(1, 1, QStringLiteral("HEAD"), QStringLiteral("丁的"));
    EXPECT_EQ(doc.m_headNoteTexts.value(1), QStringList({QString(), QStringLiteral("丁的")}));
}

TEST_P(KxDocTest, StoredFormatsTheirReferencesAndMissingRequiredColumns)
{
    CFormDefinition stored(Db(), 104, 2);
    stored.sName = QStringLiteral("自定义");
    stored.nTopNum = 2;
    stored.AddColumn(101, 1010, 0, 0, QStringLiteral("摘要/STRING"));
    stored.AddColumn(100, 1010, 0, 2, QStringLiteral("甲/NUMBER/RIGHT/0012/0/1:#c1+1//注释"));
    // @02 takes in the formula of the second column, in brackets and without its order prefix and
    // comment, so 1:#c1+1//注释 comes in as (#c1+1). @03 names this very column and is left as
    // written, which keeps the replacement from going round for ever.
    stored.AddColumn(100, 1010, 0, 2, QStringLiteral("乙/NUMBER/RIGHT/0012/0/@02*2+@03"));
    // The first block covers all three columns in row 1, the others one column each in row 2.
    // Together they fill the 3 x 2 heading, so it counts as complete and is kept.
    stored.aBlocks = {CFormItem(1, 1, 3, 1, QStringLiteral("合")), CFormItem(1, 2, 1, 2, QString()),
                      CFormItem(2, 2, 2, 2, QString()), CFormItem(3, 2, 3, 2, QString())};
    ASSERT_TRUE(stored.SaveToDatabase(Db(), 104, 2, true));
    auto doc = MakeDoc(2);
    EXPECT_EQ(doc->m_def.sName, QStringLiteral("自定义"));
    EXPECT_EQ(doc->m_nShownColumns, 3);
    EXPECT_EQ(doc->m_formulas.value(2), QStringLiteral("(#c1+1)*2+@03"));
    EXPECT_EQ(doc->m_def.aBlocks.size(), 4);
    // Value notes that differ from the defaults give way in memory.
    EXPECT_EQ(doc->m_def.aNotes.size(), 2);

    // A stored format without the required column: the defaults hold in memory, the stored
    // rows stay in the data file.
    CFormDefinition lacking(Db(), 104, 3);
    lacking.sName = QStringLiteral("缺栏");
    lacking.nTopNum = 1;
    // Identity 2 is of kind 2, so the one column stored here does not make up for the missing
    // identity 1.
    lacking.AddColumn(102, 1010, 0, 2, QStringLiteral("借方/NUMBER"));
    ASSERT_TRUE(lacking.SaveToDatabase(Db(), 104, 3, true));
    auto other = MakeDoc(3);
    EXPECT_EQ(other->m_nShownColumns, 4);
    EXPECT_EQ(Rows(QStringLiteral("KxFormFormula"), QStringLiteral("Where nFlag=104 And nForm=3")), 1);

    // A stored form with nTopNum 0 takes the module's name and heading rows.
    CFormDefinition flat(Db(), 104, 4);
    flat.sName = QStringLiteral("无栏头");
    flat.AddColumn(101, 1010, 0, 0, QStringLiteral("摘要/STRING"));
    ASSERT_TRUE(flat.SaveToDatabase(Db(), 104, 4, true));
    auto third = MakeDoc(4);
    // Name and heading rows come from the defaults, but the columns do not: the stored form keeps
    // its single one.
    EXPECT_EQ(third->m_def.sName, QStringLiteral("明细账"));
    EXPECT_EQ(third->m_def.nTopNum, 1);
    EXPECT_EQ(third->m_nShownColumns, 1);
}

TEST_P(KxDocTest, CalculatesColumnsInPrefixOrderAndScalesNumbers)
{
    CFormDefinition stored(Db(), 104, 5);
    stored.sName = QStringLiteral("运算");
    stored.nTopNum = 1;
    stored.AddColumn(101, 1010, 0, 0, QStringLiteral("摘要/STRING"));
    stored.AddColumn(100, 1010, 0, 2, QStringLiteral("输入/NUMBER/RIGHT/0010/0"));
    // Columns run by prefix and not by place, the one without a prefix first. For the first row
    // #c5 = 3 * 2 = 6, then #c4 = 6 * 10 = 60, then #c3 = 60 + 1 = 61, and last #c6 = 3 + 61 + 60
    // + 6 = 130. Run from left to right, #c3 would read #c4 while it is still empty.
    stored.AddColumn(100, 1010, 0, 2, QStringLiteral("后/NUMBER/RIGHT/0012/0/2:#c4+1"));
    stored.AddColumn(100, 1010, 0, 2, QStringLiteral("中/NUMBER/RIGHT/0012/0/1:#c5*10 {十倍}"));
    stored.AddColumn(100, 1010, 0, 2, QStringLiteral("先/NUMBER/RIGHT/0012/0/#c2*2 /* 无前缀 */"));
    // The first colon ends the order prefix and the second one makes a range, so this is the sum
    // of #c2 to #c5, run third.
    stored.AddColumn(100, 1010, 0, 2, QStringLiteral("和/NUMBER/RIGHT/0012/0/3:#c2:5"));
    stored.AddColumn(100, 1010, 0, 0, QStringLiteral("序/MDBSTRING/MID/0002/0/#kxorder"));
    // With an empty formula the column is not calculated, and its cell must come through the
    // rebuild unchanged.
    stored.AddColumn(100, 1010, 0, 0, QStringLiteral("留/STRING/LEFT/0002/0/"));
    ASSERT_TRUE(stored.SaveToDatabase(Db(), 104, 5, true));
    auto doc = MakeDoc(5);
    ASSERT_EQ(doc->m_nShownColumns, 8);
    SetRows(*doc, {{"甲", "3", "", "", "", "", "", "原样"}, {"乙", "1,000", "", "", "", "", "", ""}});
    doc->Rebuild();
    EXPECT_EQ(doc->m_rows[0], QStringList({"甲", "3", "61", "60", "6", "130", "1", "原样"}));
    // The input 1,000 loses its comma before it is used, so the calculation starts from 1000:
    // 2000, 20000, 20001 and the sum 43001.
    EXPECT_EQ(doc->m_rows[1], QStringList({"乙", "1000", "20001", "20000", "2000", "43001", "2", ""}));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#dy")), QStringLiteral("2026"));

    // An unclosed quote stops the whole recalculation.
    doc->m_formulas[2] = QStringLiteral("\"open");
    doc->m_rows[0][2] = QStringLiteral("keep");
    CScriptedPrompt prompt;
    // The answer must be lined up before the call that raises the message.
    prompt.ExpectMessage(QStringLiteral("栏公式：“\"open”出错！"));
    doc->RecalcFormulaColumns();
    EXPECT_EQ(doc->m_rows[0][2], QStringLiteral("keep"));
}

// The date variables are those of the day each build runs on, across a change of day and year.
TEST_P(KxDocTest, PrintDateVariablesAreThoseOfTheDayOfEachBuild)
{
    auto doc = MakeDoc();
    // Reads the values the last build left in the document; it does not build anything itself.
    const auto date = [&]() {
        return doc->GetPrintVariable(QStringLiteral("#yy")) + u'|' + doc->GetPrintVariable(QStringLiteral("#mm")) + u'|'
               + doc->GetPrintVariable(QStringLiteral("#dd"));
    };
    {
        // The clock stands still until the end of the block, so the rebuild has to run inside it.
        // The same document is then built again two seconds later, in the next year, where a date
        // kept from the first build would show up.
        KxClock::Scoped fixed(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
        doc->Rebuild();
        EXPECT_EQ(date(), QStringLiteral("2026|12|31"));
    }
    {
        KxClock::Scoped fixed(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1)));
        doc->Rebuild();
        EXPECT_EQ(date(), QStringLiteral("2027|01|01"));
    }
}

TEST_P(KxDocTest, ScalesAndRoundsNumberCells)
{
    // The last field of the spec is a power of ten: 1,234.5 with -3 is 1.2345 and gives 1.23 at
    // two decimals. -1.005 with 2 is -100.5 and rounds away from zero to -101, although a double
    // holds 1.005 slightly too small. Text that is no number loses its commas but is otherwise
    // kept, and a plain 0 is not padded to 0.00.
    const struct
    {
        const char* spec;
        int decimals;
        const char* in;
        const char* out;
    } cases[] = {
        {"n/NUMBER/RIGHT/0010/0", 0, "1,234.5", "1235"},   {"n/NUMBER/RIGHT/0010/-3", 2, "1,234.5", "1.23"},
        {"n/NUMBER/RIGHT/0010/2", 0, "-1.005", "-101"},     {"n/NUMBER/RIGHT/0010/0", 2, "abc,d", "abcd"},
        {"n/NUMBER/RIGHT/0010/0", 2, "", ""},              {"n/NUMBER/RIGHT/0010/0", 2, "abc", "abc"},
        {"n/NUMBER/RIGHT/0010/0", 2, " 12", " 12"},        {"n/NUMBER/RIGHT/0010/1", 1, "0.25", "2.5"},
        {"n/NUMBER/RIGHT/0010/0", 2, "0", "0"},
    };
    for (const auto& c : cases) {
        // A plain CKxDoc, so the required column of CTestGridDoc plays no part and the single
        // stored column is accepted.
        CKxDoc doc;
        doc.m_def.nTopNum = 1;
        doc.m_def.AddColumn(100, 1010, 0, c.decimals, QString::fromUtf8(c.spec));
        // One block over the single column makes the heading complete before the format is stored
        // and loaded again.
        doc.m_def.aBlocks = {CFormItem(1, 1, 1, 1, QString())};
        ASSERT_TRUE(doc.m_def.SaveToDatabase(Db(), 900, 1, true));
        doc.m_nTemplate = 900;
        doc.m_entry.nForm = 1;
        doc.m_pDb = Db();
        doc.LoadFormat();
        SetRows(doc, {{QString::fromUtf8(c.in)}});
        doc.NormalizeNumberCells();
        EXPECT_EQ(doc.m_rows[0][0], QString::fromUtf8(c.out)) << c.in << " " << c.spec;
    }
}

TEST_P(KxDocTest, ChecksCellsAndBlanksRepeatedTexts)
{
    auto doc = MakeDoc();
    SetRows(*doc, {{}, {}});
    // The argument decides whether the result is shown. An empty document passes either way, and
    // with true it also says that it is empty.
    EXPECT_TRUE(doc->CheckCells(false));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("空文档！"), IDOK, MB_ICONINFORMATION);
        EXPECT_TRUE(doc->CheckCells(true));
    }
    SetRows(*doc, {{"a", "坏"}, {"b", "1"}, {"错", "坏"}, {}});
    EXPECT_FALSE(doc->CheckCells(false));
    EXPECT_EQ(doc->GetCheckMessage(), QStringLiteral("下列单元格出错：\n1行：2栏\n3行：1栏、2栏\n"));
    // One character for each shown column, 1 for a bad cell. The flags count from 0 while the
    // message counts rows and columns from 1, so flag row 2 is the message's row 3.
    EXPECT_EQ(doc->m_rowFlags, QStringList({"0100", "0000", "1100", "0000"}));

    SetRows(*doc, {{"A", "1"}, {"A", "2"}, {"B", "3"}, {"B", "4"}, {"A", "5"}});
    CTestView view;
    doc->AddView(&view);
    EXPECT_TRUE(doc->IsCommandEnabled(43415));
    EXPECT_TRUE(doc->RouteCommand(43415));
    // A text is blanked when it equals the one in the row above. The last A follows a B, so it
    // stays.
    EXPECT_EQ(Column(*doc, 0), QStringList({"A", "", "B", "", "A"}));
    EXPECT_TRUE(doc->IsCompactFormatChecked());
    // A save restores the texts, saves the full rows and blanks them again.
    view.modified = true;
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_EQ(doc->saved.value(1).value(0), QStringLiteral("A"));
    EXPECT_EQ(Column(*doc, 0), QStringList({"A", "", "B", "", "A"}));
    EXPECT_FALSE(view.modified);
    doc->ToggleCompactFormat();
    EXPECT_EQ(Column(*doc, 0), QStringList({"A", "A", "B", "B", "A"}));

    // Rows whose numbers are all zero go.
    SetRows(*doc, {{"x", "0.00000005"}, {"y", "1"}, {"z", ""}});
    doc->RemoveBlankRows();
    EXPECT_EQ(Column(*doc, 0), QStringList({"y"}));
    QList<double> sums(4, 0.0);
    // Column 1 adds up to 1.5 + 2 = 3.5, and in column 2 the x adds nothing to the 2. These values
    // are exact in binary, so the lists can be compared without a tolerance. The text column stays
    // 0.
    SetRows(*doc, {{"a", "1.5", "2"}, {"b", "2", "x"}});
    for (const QStringList& row : doc->m_rows)
        doc->AddRowToTotals(row, sums);
    EXPECT_EQ(sums, QList<double>({0, 3.5, 2, 0}));
    // The view is destroyed before the document, so it must be taken off first or the document
    // would be left with a dangling pointer.
    doc->RemoveView(&view);
}

TEST_P(KxDocTest, RefusesToSaveWithoutItsRequiredColumnsOrNotes)
{
    auto doc = MakeDoc();
    // Taken away after loading, because loading a format without this column would bring the
    // defaults back and hide the case.
    doc->m_def.aColumns.removeFirst();
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("编辑栏不全！"), IDOK, MB_ICONERROR);
        EXPECT_FALSE(doc->DoFileSave());
    }
    doc = MakeDoc();
    // The last note is 制表员, the system's note in the foot; the columns are whole again in this new
    // document.
    doc->m_def.aNotes.removeLast();
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("表头、表尾编辑项目不全！"), IDOK, MB_ICONERROR);
        EXPECT_FALSE(doc->DoFileSave());
    }
    int first = -1;
    QList<int> found;
    // Identities 2 and 3 stand side by side at places 1 and 2, so first becomes 1. Identities 1
    // and 3 are both there too, but 借方 stands between them and the check fails.
    EXPECT_TRUE(doc->CheckColumnsByList(doc->m_def, first, found, {2, 3}));
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(doc->CheckColumnsByList(doc->m_def, first, found, {1, 3}));
}

TEST_P(KxDocTest, OffersToRestoreABrokenHeading)
{
    CFormDefinition stored(Db(), 104, 6);
    stored.sName = QStringLiteral("坏栏头");
    stored.nTopNum = 1;
    stored.AddColumn(101, 1010, 0, 0, QStringLiteral("摘要/STRING"));
    stored.AddColumn(102, 1010, 0, 2, QStringLiteral("借方/NUMBER"));
    // One block for two shown columns leaves the second without a heading. Loading raises no
    // message; the question comes with the rebuild.
    stored.aBlocks = {CFormItem(1, 1, 1, 1, QStringLiteral("摘要"))};
    ASSERT_TRUE(stored.SaveToDatabase(Db(), 104, 6, true));
    auto doc = MakeDoc(6);
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("栏头单元块未定义完备！\n要恢复默认栏头吗？"), IDYES);
    doc->Rebuild();
    EXPECT_EQ(doc->m_def.aBlocks.size(), 2);
    // The restored blocks go to the data file as well as into memory, where one row was stored
    // before.
    EXPECT_EQ(Rows(QStringLiteral("KxFormTopWord"), QStringLiteral("Where nFlag=104 And nForm=6")), 2);
    EXPECT_EQ(doc->m_nTotalRows, 0);
}

TEST_P(KxDocTest, OpensNewAndSavesThroughItsTemplateAndFrame)
{
    // The session has to be open before the document is made, since the current operator's code is
    // one of its print variables. It is ended after all documents are closed.
    ASSERT_TRUE(BeginWorkSession(Db()));
    CTestGridDoc* made = nullptr;
    // The factory keeps a bare pointer to the document it makes, to reach the members of
    // CTestGridDoc. The test does not own it and must not use it after CloseAllDocuments.
    CKxDocTemplate docTemplate(
        307, [&made]() -> CVrkDoc* { return made = new CTestGridDoc; }, CFormChildFrm::Factory<CFormChildFrm>(), 104,
        true);
    CFormEntry entry;
    entry.nModule = 3;
    entry.nKey = entry.nTemplate = 104;
    entry.sName = QStringLiteral("明细账");
    entry.nIcon = 130;
    CVrkDoc* doc = docTemplate.OpenFormEntry(entry, 0, true);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc, made);
    EXPECT_EQ(made->m_rows.size(), 1);
    EXPECT_EQ(made->m_nShownColumns, 4);
    EXPECT_EQ(made->GetPrintVariable(QStringLiteral("#cur_opr_code")), QStringLiteral("101"));
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("Max(sNote) From KxLog Where nTaskID=12")),
              QStringLiteral("新建文档：明细账"));
    made->m_rows[0][0] = QStringLiteral("期初");
    // The routed command ends in SaveData, which fills saved with the row edited above.
    EXPECT_TRUE(made->RouteCommand(57603));
    EXPECT_EQ(made->saved.value(0).value(0), QStringLiteral("期初"));
    docTemplate.CloseAllDocuments();
    EXPECT_TRUE(EndWorkSession());
}

// Without this line the TEST_P cases would have no back end to run on. The plain TEST cases above
// need no database and run once.
KX_INSTANTIATE_BACKENDS(KxDocTest);

} // namespace
