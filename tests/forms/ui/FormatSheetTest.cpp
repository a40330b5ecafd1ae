// The document-format sheet (文档属性) of a grid document, driven by keys and clicks: what OK
// checks, asks and stores, and the dialogs of its columns, heading-block and note pages.

#include "FormsFixture.h"
#include "KxDoc.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxPublicPage.h"
#include "KxPublicPage2.h"
#include "KxPublicPage3.h"
#include "KxPublicPage4.h"
#include "KxPublicSheet.h"
#include "PrintSettings.h"
#include "ScriptedPrompt.h"
#include "SpinButtonCtrl.h"
#include "SysCsParam.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace {

// A ledger-like form: 摘要 required (identity 1), 借方 and 贷方 optional, 差额 a calculated
// column; two heading rows' worth of default blocks; a plain header note and a value note.
class CSheetDoc : public CKxDoc
{
public:
    // Supplies the title and the single heading row that the tests then edit. The title 明细账 is
    // what the general page shows when the sheet opens.
    void MakeDefaultDefinition(CFormDefinition& d) override
    {
        d.sName = QStringLiteral("明细账");
        d.nTopNum = 1;
    }
    void MakeDefaultColumns(CFormDefinition& d) override
    {
        // Each column gives its type number, its width, two decimal limits and a text of title,
        // value kind, alignment and flags. 差额 also carries a formula over columns 2 and 3 and has
        // type 100, the type a formula column added by the user gets too.
        d.AddColumn(101, 1212, 0, 0, QStringLiteral("摘要/STRING/LEFT/1000"));
        d.AddColumn(102, 1212, 2, 2, QStringLiteral("借方/NUMBER/RIGHT/0010"));
        d.AddColumn(103, 1010, 2, 2, QStringLiteral("贷方/NUMBER/RIGHT/0010"));
        d.AddColumn(100, 1212, 2, 2, QStringLiteral("差额/NUMBER/RIGHT/0012/0/#c2-#c3"));
        // The base class runs last, with the four columns already in place; the column page test
        // still counts four rows afterwards.
        CKxDoc::MakeDefaultColumns(d);
    }
    // Sorts a column by the last two digits of its type: 101 % 100 is 1 and gives kind 1, the
    // required 摘要; 102, 103 and 100 give kind 2. Hiding 差额 turns its type from 100 to 0, and since
    // both leave remainder 0 its kind stays the same.
    int GetColumnKind(const CFormDefinition& d, int position) override
    {
        return d.aColumns[position].nType % 100 == 1 ? 1 : 2;
    }
    void MakeDefaultHeadNotes(CFormDefinition& d) override
    {
        // The third number packs length * 100 + position in per cent: 50 is length 0 at 50 %, 1200
        // is length 12 at 0 %. The fifth number marks a value note, which the note page treats
        // differently from a plain one.
        d.AddHeadNote(0, 0, 50, 1, 0, QStringLiteral("主体名"), QStringLiteral("单位：#co_name"));
        d.AddHeadNote(1, 0, 1200, 1, 1, QStringLiteral("制表员"), QStringLiteral("#cur_opr_name"));
    }
    // Records each question before answering it, so a refused part shows up in the lists too.
    // Returning false for a single part is enough to keep the sheet open.
    bool ApproveFormatChange(int flag, int part, int index, const CFormDefinition&, const CFormDefinition&) override
    {
        EXPECT_EQ(flag, 1);
        approvals.append(part);
        indexes.append(index);
        return part != refuse;
    }
    QList<int> approvals;
    QList<int> indexes;
    // No part asked about in these tests has this number, so by default everything is approved. A
    // test sets it to a part number, such as 3 for the title, to have that one refused.
    int refuse = -100;
};

// Types `text` over the line edit numbered `id` inside `parent`, key by key, and leaves it
// with Enter.
void TypeOver(QWidget* parent, int id, const QString& text)
{
    // The numbered control may be a plain line edit or a combo box; for a combo the keys must go
    // to the line edit inside it.
    QWidget* control = KxFindControl(parent, id);
    auto* combo = qobject_cast<QComboBox*>(control);
    auto* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(control);
    // The assertion returns from this helper and not from the calling test, which goes on after
    // the missing control is reported.
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    // Clearing with a key of its own makes an empty text work too: the old value is gone even when
    // the loop types nothing.
    QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar c : text) {
        // Characters beyond ASCII are sent with the unknown key and travel in the event's text
        // alone. ASCII letters use their upper-case code, which is how Qt numbers the letter keys,
        // while the text keeps the case as given.
        QKeyEvent press(QEvent::KeyPress, c.unicode() < 128 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown),
                        Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    QTest::keyClick(edit, Qt::Key_Return);
}

class FormatSheetTest : public FormsDbTest
{
protected:
    void PrepareForms() override { ASSERT_TRUE(BeginWorkSession(Db())); }
    // Builds a document of template 104. The numbers, the delete mark and the database are set
    // before LoadFormat, which fills m_def; while nothing is stored for the form, that is the
    // default definition made by CSheetDoc's overrides.
    std::unique_ptr<CSheetDoc> MakeDoc(int form = 0, bool storedCopy = false)
    {
        auto doc = std::make_unique<CSheetDoc>();
        doc->m_nTemplate = 104;
        doc->m_entry.nForm = form;
        doc->m_entry.bDeletable = storedCopy ? 1 : 0;
        doc->m_pDb = Db();
        doc->LoadFormat();
        return doc;
    }
    // Stores the document's current definition as form `form` of template 104.
    void StoreForm(CKxDoc& doc, int form)
    {
        // Saving goes through a copy, so that storing the same layout as form 3 cannot touch the
        // definition of a document opened as form 2.
        CFormDefinition d = doc.m_def;
        ASSERT_TRUE(d.SaveToDatabase(Db(), 104, form, true));
    }
    // Max picks the greatest note as text, so the result is the one meant as long as the test has
    // logged a single row under task 15.
    QString LastLogNote()
    {
        return Db()->QueryStringAndCount(QStringLiteral("Max(sNote) From KxLog Where nTaskID=15")).trimmed();
    }
    // Every stored row of template 104, as text, for before-and-after comparisons.
    QStringList StoredRows()
    {
        QStringList all;
        // Every query names three columns because the call below fills three lists; the last two
        // tables repeat their first column to make up the number. A table added here has to follow
        // the same pattern.
        for (const char* sql : {"Select nForm,sFna,nTopNum From KxFormList Where nFlag=104",
                                "Select nForm,sFormula,nType From KxFormFormula Where nFlag=104",
                                "Select nForm,sWords,nCol1 From KxFormTopWord Where nFlag=104",
                                "Select nForm,sNote,nColPecent From KxFormHeadNote Where nFlag=104",
                                "Select SFIELDMODE,LPO,SFIELDMODE From KXPAGESET Where nFlag=104",
                                "Select CsNa,CsVal,CsNa From SysCsTab Where Cs=9000"}) {
            QStringList lists[3];
            bool ok = false;
            Db()->QueryStringColumns(QString::fromLatin1(sql), QString(), {}, lists, 3, &ok);
            // A failed query could give an empty list both before and after, and the comparison
            // would pass; this check makes it count as an error.
            EXPECT_TRUE(ok) << sql;
            // The first 30 characters of a query hold its column names, which differ between the
            // six queries, so equal values from two tables stay distinct.
            for (int i = 0; i < lists[0].size(); ++i)
                all << QString::fromLatin1(sql).left(30) + lists[0][i].trimmed() + u'|' + lists[1][i].trimmed() + u'|'
                           + lists[2][i].trimmed();
        }
        // The queries ask for no order, so the rows are sorted to make two snapshots comparable.
        all.sort();
        return all;
    }
    CScriptedPrompt m_prompt;
};

TEST_P(FormatSheetTest, AnUnchangedOkStoresNothingAsksNothingAndStillLogs)
{
    auto doc = MakeDoc();
    CKxPublicSheet sheet(doc.get(), QStringLiteral("文档属性"));
    sheet.show();
    EXPECT_EQ(sheet.GetTabs()->count(), 4);
    KxTest::SaveScreenshot(&sheet, QStringLiteral("FormatSheetGeneral"));
    // OK with no edit passes the checks and closes the sheet. The empty approvals and the zero
    // form rows show that the format itself was left alone.
    KxTest::ClickControl(&sheet, IDOK);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_TRUE(doc->approvals.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("KxFormList"), QStringLiteral("Where nFlag=104")), 0);
    // The note reads template, old form number, new form number; both numbers are 0 because form 0
    // was opened and kept.
    EXPECT_EQ(LastLogNote(), QStringLiteral("设置：104(0--->0)"));
}

TEST_P(FormatSheetTest, TheDocumentsFormatCommandOpensTheSheet)
{
    auto doc = MakeDoc();
    bool shown = false;
    // The handler is registered first because RouteCommand does not come back until the modal
    // sheet has closed. It runs inside that call and has to close the sheet itself, here with
    // Cancel.
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* sheet = qobject_cast<CKxPublicSheet*>(w);
        ASSERT_NE(sheet, nullptr);
        shown = true;
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("文档属性"));
        EXPECT_EQ(sheet->m_pPage1->m_pTitleEdit->text(), QStringLiteral("明细账"));
        KxTest::ClickControl(sheet, IDCANCEL);
    });
    EXPECT_TRUE(doc->RouteCommand(43030));
    // Checks inside the handler count for nothing if it is not run, so the flag proves that the
    // sheet came up.
    EXPECT_TRUE(shown);
    EXPECT_TRUE(doc->approvals.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("KxLog"), QStringLiteral("Where nTaskID=15")), 0) << "cancel logs nothing";
}

TEST_P(FormatSheetTest, EveryChangedPartIsApprovedInOrderAndANewNumberTakesTheSettingsAlong)
{
    auto doc = MakeDoc(2, true);
    StoreForm(*doc, 2);
    // Settings of the form under two printers, and a parameter row of it.
    for (const QString& printer : {QStringLiteral("甲"), QStringLiteral("乙")}) {
        // Two rows for one form under different printer names: moving a single printer's settings
        // would leave the other behind.
        CPrintSettings settings;
        ASSERT_TRUE(settings.Save(Db(), 104, QStringLiteral("2\t2"), &printer));
    }
    CSysCsParam param(Db());
    // The arguments match the columns queried at the end: Cs 9000, CsN 104 and the form number as
    // text in CsNa. OK has to turn that 2 into a 5.
    param.Set(9000, 104, QStringLiteral("2"), QStringLiteral("x"));
    ASSERT_TRUE(param.Insert());

    CKxPublicSheet sheet(doc.get(), QStringLiteral("文档属性"));
    sheet.show();
    // The trailing blanks test the trimming: the stored name is 1, a tab and 总账. The 1 comes from
    // the box 1031 clicked below.
    TypeOver(sheet.m_pPage1, 1004, QStringLiteral("总账  "));
    TypeOver(sheet.m_pPage1, 1011, QStringLiteral("5"));
    TypeOver(sheet.m_pPage1, 1005, QStringLiteral("2"));
    KxTest::ClickControl(sheet.m_pPage1, 1031);
    // Columns: 差额 hidden by its box; blocks: the last one deleted; notes: 主体名 deleted.
    sheet.GetTabs()->setCurrentWidget(sheet.m_pPage2);
    CFormColumnList* columns = sheet.m_pPage2->m_pList;
    // Setting the check state sends the same item change as a click on the box, and the page takes
    // it into the working definition.
    columns->topLevelItem(3)->setCheckState(0, Qt::Unchecked);
    KxTest::SaveScreenshot(&sheet, QStringLiteral("FormatSheetColumns"));
    sheet.GetTabs()->setCurrentWidget(sheet.m_pPage3);
    CHeadingBlockList* blocks = sheet.m_pPage3->m_pList;
    blocks->SelectRow(blocks->GetRowCount() - 1);
    QTest::keyClick(blocks, Qt::Key_Delete);
    sheet.GetTabs()->setCurrentWidget(sheet.m_pPage4);
    CFormHeadNoteList* notes = sheet.m_pPage4->m_pList;
    notes->SelectRow(0);
    QTest::keyClick(notes, Qt::Key_Delete);
    EXPECT_EQ(notes->GetRowCount(), 1);
    KxTest::SaveScreenshot(&sheet, QStringLiteral("FormatSheetNotes"));

    // The answer must be queued before the click, since OK asks while it runs. The test of a
    // failing store, which changes just title and number, queues no such question.
    m_prompt.ExpectMessage(QStringLiteral("存盘吗？"), IDYES, MB_ICONQUESTION);
    KxTest::ClickControl(&sheet, IDOK);
    m_prompt.Verify();
    EXPECT_FALSE(sheet.isVisible());
    // Eight questions for seven edits, starting with part -1. Part 3 is the title; part 0 comes
    // with index 3, the hidden column; the last two, after a deleted block and a deleted note,
    // carry index -1.
    EXPECT_EQ(doc->approvals, (QList<int>{-1, 5, 3, 4, 6, 0, 1, 2}));
    EXPECT_EQ(doc->indexes, (QList<int>{0, 0, 0, 0, 0, 3, -1, -1}));

    // A new number moves the form rather than copying it, so nothing may remain under 2.
    EXPECT_EQ(Rows(QStringLiteral("KxFormList"), QStringLiteral("Where nFlag=104 And nForm=2")), 0);
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("Max(sFna) From KxFormList Where nFlag=104 And nForm=5")),
              QStringLiteral("1\t总账"))
        << "title without its trailing blanks, with the print flag";
    EXPECT_EQ(Rows(QStringLiteral("KxFormHeadNote"), QStringLiteral("Where nFlag=104 And nForm=5")), 1);
    EXPECT_EQ(Rows(QStringLiteral("KXPAGESET"), QStringLiteral("Where nFlag=104 And SFIELDMODE='5'")), 2)
        << "every printer's page set-up follows the form";
    EXPECT_EQ(Rows(QStringLiteral("KXPAGESET"), QStringLiteral("Where nFlag=104 And SFIELDMODE='2'")), 0);
    EXPECT_EQ(Rows(QStringLiteral("SysCsTab"), QStringLiteral("Where Cs=9000 And CsN=104 And CsNa='5'")), 1);
    EXPECT_EQ(LastLogNote(), QStringLiteral("设置：104(2--->5)"));
    EXPECT_EQ(doc->m_def.nForm, 2) << "the open document keeps what it loaded";
}

TEST_P(FormatSheetTest, RefusalsKeepTheSheetOpenAndStoreNothing)
{
    auto doc = MakeDoc(2, true);
    StoreForm(*doc, 2);
    // Form 3 is stored so that its number is already taken when the third case types it.
    StoreForm(*doc, 3);
    const QStringList before = StoredRows();
    // Each case types into one control and names the refusal: three blanks count as an empty
    // title, 11 heading rows are out of range, and 3 belongs to the other stored form.
    struct Case
    {
        int control;
        const char* typed;
        const char* message;
    } cases[] = {
        {1004, "   ", "标题名称不能为空，返回修改。"},
        {1005, "11", "栏头行数不合适，返回修改。"},
        {1011, "3", "文档模板的序号已被使用，返回修改！"},
    };
    for (const Case& c : cases) {
        // A new sheet for each case starts from the document's definition again, so a value
        // refused before cannot affect the next check.
        CKxPublicSheet sheet(doc.get(), QStringLiteral("文档属性"));
        sheet.show();
        TypeOver(sheet.m_pPage1, c.control, QString::fromUtf8(c.typed));
        m_prompt.ExpectMessage(QString::fromUtf8(c.message), IDOK, MB_ICONERROR);
        KxTest::ClickControl(&sheet, IDOK);
        m_prompt.Verify();
        EXPECT_TRUE(sheet.isVisible()) << c.message;
        sheet.reject();
    }
    // The document refuses the new title.
    doc->refuse = 3;
    {
        CKxPublicSheet sheet(doc.get(), QStringLiteral("文档属性"));
        sheet.show();
        // The title itself is valid, so the sheet stays open because of the document's answer; no
        // message is queued for it.
        TypeOver(sheet.m_pPage1, 1004, QStringLiteral("新名"));
        KxTest::ClickControl(&sheet, IDOK);
        EXPECT_TRUE(sheet.isVisible());
        sheet.reject();
    }
    // Compared once, after the four refusals, so a row written by one of them would show.
    EXPECT_EQ(StoredRows(), before);
    EXPECT_EQ(Rows(QStringLiteral("KxLog"), QStringLiteral("Where nTaskID=15")), 0);
}

TEST_P(FormatSheetTest, HeadingRowsThatABlockUsesCannotBeTakenAway)
{
    auto doc = MakeDoc();
    // Set before the sheet is built, because the sheet works on its own copy of the definition.
    doc->m_def.nTopNum = 3;
    // The four numbers are the first column and row, then the last column and row. Both blocks
    // reach row 3, so the lower limit of the spin button becomes 3 and the 2 typed below is
    // refused.
    doc->m_def.aBlocks = {CFormItem(1, 1, 1, 3, QStringLiteral("摘要")), CFormItem(2, 1, 4, 3, QStringLiteral("金额"))};
    CKxPublicSheet sheet(doc.get(), QStringLiteral("文档属性"));
    sheet.show();
    EXPECT_EQ(sheet.m_pPage1->m_pTopSpin->GetLower(), 3);
    TypeOver(sheet.m_pPage1, 1005, QStringLiteral("2"));
    m_prompt.ExpectMessage(QStringLiteral("栏头行数不合适，返回修改。"), IDOK, MB_ICONERROR);
    KxTest::ClickControl(&sheet, IDOK);
    EXPECT_TRUE(sheet.isVisible());
    sheet.reject();
}

TEST_P(FormatSheetTest, AStoreFailingAtALaterInsertChangesNoStoredRow)
{
    auto doc = MakeDoc(2, true);
    StoreForm(*doc, 2);
    CPrintSettings settings;
    const QString printer = QStringLiteral("甲");
    ASSERT_TRUE(settings.Save(Db(), 104, QStringLiteral("2\t2"), &printer));
    const QStringList before = StoredRows();
    // The trigger goes in last, since StoreForm writes the note 制表员 itself and would fail on it.
    // It targets the second of the two notes rather than the first row of the form.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("KxFormHeadNote"), QStringLiteral("sNote"), QStringLiteral("制表员")));

    CKxPublicSheet sheet(doc.get(), QStringLiteral("文档属性"));
    sheet.show();
    TypeOver(sheet.m_pPage1, 1004, QStringLiteral("总账"));
    // With a new number the old rows have to give way to new ones, so a half-done store would be
    // visible in the comparison below.
    TypeOver(sheet.m_pPage1, 1011, QStringLiteral("6"));
    m_prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK);
    KxTest::ClickControl(&sheet, IDOK);
    m_prompt.Verify();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(StoredRows(), before);
    sheet.reject();
}

// Parameterised tests run when their own suite is instantiated. The derived suite further down is
// not covered by this line and needs one of its own.
KX_INSTANTIATE_BACKENDS(FormatSheetTest);

// ===== The pages' dialogs, over the working definition =============================================

class FormatPagesTest : public FormatSheetTest
{
};

TEST_P(FormatPagesTest, HeadingBlocksAreProposedCellByCellAndMayNotOverlap)
{
    auto doc = MakeDoc();
    // The dialogs edit this copy through a pointer, so the results are read back from def and the
    // document stays as loaded.
    CFormDefinition def = doc->m_def;
    // One heading row over two columns gives exactly two cells, enough for the two proposed
    // blocks.
    def.nTopNum = 1;
    def.aColumns = {CFormItem(101, 1212, 0, 0, QStringLiteral("摘要/STRING/LEFT/1000")),
                    CFormItem(102, 1212, 2, 2, QStringLiteral("借方/NUMBER/RIGHT/0010"))};
    def.aBlocks.clear();
    // The first two blocks proposed are (1,1,1,1) and (2,1,2,1); then every cell is taken.
    for (const char* words : {"摘要", "借方"}) {
        // true with index -1 adds a block; false with an index, further down, changes the block at
        // that place.
        CHeadingBlockDlg dlg(true, &def, -1);
        dlg.show();
        EXPECT_FALSE(dlg.GetDlgItem(1031)->isEnabled()) << "one heading row";
        TypeOver(&dlg, 1028, QString::fromUtf8(words));
        KxTest::ClickControl(&dlg, IDOK);
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_EQ(def.aBlocks, (QList<CFormItem>{CFormItem(1, 1, 1, 1, QStringLiteral("摘要")),
                                              CFormItem(2, 1, 2, 1, QStringLiteral("借方"))}));
    {
        // With both cells taken there is nothing left to propose, so DoModal gives the message and
        // returns IDCANCEL without a key being pressed.
        m_prompt.ExpectMessage(QStringLiteral("栏头单元块已被定义完毕！"));
        CHeadingBlockDlg dlg(true, &def, -1);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        m_prompt.Verify();
    }
    // Changing a block onto its own cells is accepted; onto its neighbour's, or reversed, is not.
    def.nTopNum = 2;
    def.aBlocks = {CFormItem(1, 1, 1, 2, QStringLiteral("摘要")), CFormItem(2, 1, 2, 2, QStringLiteral("借方"))};
    // The cases retype the first and last column of block 0, which covers column 1, rows 1 to 2.
    // Columns 1 to 2 run into the neighbour; 2 to 1 is reversed; 3 lies beyond the two columns
    // and, though 3 to 1 is reversed too, the range message comes first.
    struct Case
    {
        const char* col1;
        const char* col2;
        const char* message;
    } cases[] = {{"1", "2", "当前定义的单元块与已定义的重叠！"}, {"2", "1", "单元块定义不合适！"}, {"3", "1", "左上角栏坐标超界！"}};
    for (const Case& c : cases) {
        CHeadingBlockDlg dlg(false, &def, 0);
        dlg.show();
        TypeOver(&dlg, 1029, QString::fromLatin1(c.col1));
        TypeOver(&dlg, 1033, QString::fromLatin1(c.col2));
        m_prompt.ExpectMessage(QString::fromUtf8(c.message), IDOK);
        KxTest::ClickControl(&dlg, IDOK);
        m_prompt.Verify();
        EXPECT_TRUE(dlg.isVisible()) << c.message;
        // Rejecting leaves def as it was, so each case starts from the same two blocks.
        dlg.reject();
    }
    CHeadingBlockDlg same(false, &def, 0);
    same.show();
    // Just the words change, so the block still covers its old cells; the overlap test has to
    // leave out the block being changed. The inner blank is kept.
    TypeOver(&same, 1028, QStringLiteral("摘 要"));
    KxTest::ClickControl(&same, IDOK);
    EXPECT_FALSE(same.isVisible());
    EXPECT_EQ(def.aBlocks[0], CFormItem(1, 1, 1, 2, QStringLiteral("摘 要")));
}

TEST_P(FormatPagesTest, NotesKeepTheirPlacesPromptsAndTheirModulesLengthLimit)
{
    auto doc = MakeDoc();
    CFormDefinition def = doc->m_def;
    ASSERT_EQ(def.aNotes.size(), 2);
    // A header note on line 1 at 50 % exists: a second is refused, a footer there is accepted.
    for (const auto& [tail, prompt, message] :
         {std::tuple{false, "日期", "该字域的位置已存在!"}, std::tuple{true, "主体名", "该字域提示已存在!"},
          std::tuple{true, "日期", ""}}) {
        // The second case goes to the footer, where the place is free, and is refused for its
        // prompt: prompts must be unique over header and footer together. The third has both a
        // free place and a free prompt.
        CHeadNoteFieldDlg dlg(true);
        dlg.m_pDoc = doc.get();
        dlg.m_pDef = &def;
        dlg.show();
        EXPECT_FALSE(dlg.GetDlgItem(1045)->isEnabled()) << "a new note keeps length 0";
        TypeOver(&dlg, 1047, QString::fromUtf8(prompt));
        TypeOver(&dlg, 1048, QStringLiteral("#date"));
        TypeOver(&dlg, 1041, QStringLiteral("50"));
        if (tail)
            KxTest::ClickControl(&dlg, 1038);
        const QString expected = QString::fromUtf8(message);
        if (!expected.isEmpty())
            m_prompt.ExpectMessage(expected, IDOK);
        KxTest::ClickControl(&dlg, IDOK);
        m_prompt.Verify();
        // A refusal leaves the dialog open and an accepted note closes it, so visibility must
        // match whether a message was due.
        EXPECT_EQ(dlg.isVisible(), !expected.isEmpty()) << prompt;
        dlg.reject();
    }
    ASSERT_EQ(def.aNotes.size(), 3);
    EXPECT_EQ(def.aNotes[2], CFormHeadNote(1, 0, 50, 1, 0, QStringLiteral("日期"), QStringLiteral("#date")));

    // The value note 制表员: its module gives length 12; its prompt and words stay.
    CHeadNoteFieldDlg value(false);
    value.m_pDoc = doc.get();
    value.m_pDef = &def;
    value.m_nIndex = 1;
    value.show();
    EXPECT_FALSE(value.GetDlgItem(1047)->isEnabled());
    EXPECT_FALSE(value.GetDlgItem(1048)->isEnabled());
    // The packed 1200 gives this note a length of 12, so 13 is one too many. The dialog stays open
    // after the message and takes the 4 next.
    TypeOver(&value, 1045, QStringLiteral("13"));
    m_prompt.ExpectMessage(QStringLiteral("编辑框长度不合适！"), IDOK);
    KxTest::ClickControl(&value, IDOK);
    m_prompt.Verify();
    TypeOver(&value, 1045, QStringLiteral("4"));
    TypeOver(&value, 1041, QStringLiteral("37"));
    KxTest::SaveScreenshot(&value, QStringLiteral("HeadNoteFieldDlg"));
    KxTest::ClickControl(&value, IDOK);
    EXPECT_FALSE(value.isVisible());
    // 4 * 100 + 37 = 437: length and position go back into the one packed field.
    EXPECT_EQ(def.aNotes[1].nColPecent, 437);
    EXPECT_EQ(def.aNotes[1].bIsSystem, 1);

    // Listed as 37 % and 4; delete is refused on the value note.
    CKxPublicSheet sheet(doc.get(), QStringLiteral("文档属性"));
    // Replaces the sheet's working copy before it is shown, so that the list is filled from the
    // edited notes and not from the document's.
    sheet.m_def = def;
    sheet.show();
    sheet.GetTabs()->setCurrentWidget(sheet.m_pPage4);
    CFormHeadNoteList* list = sheet.m_pPage4->m_pList;
    EXPECT_EQ(list->GetItemText(1, 4), QStringLiteral("37％"));
    EXPECT_EQ(list->GetItemText(1, 5), QStringLiteral("4"));
    list->SelectRow(1);
    // 43007 is the delete command: off for the value note, on for the plain one in row 0.
    EXPECT_FALSE(list->IsCommandEnabled(43007));
    list->SelectRow(0);
    EXPECT_TRUE(list->IsCommandEnabled(43007));
    sheet.reject();
}

TEST_P(FormatPagesTest, ColumnsAreShownAddedAndMovedAsTheModuleAllows)
{
    auto doc = MakeDoc();
    CKxPublicSheet sheet(doc.get(), QStringLiteral("文档属性"));
    sheet.show();
    sheet.GetTabs()->setCurrentWidget(sheet.m_pPage2);
    CFormColumnList* list = sheet.m_pPage2->m_pList;
    // A reference to the sheet's working copy, so changes made in the list can be read at once,
    // without pressing OK.
    CFormDefinition& def = sheet.m_def;
    ASSERT_EQ(list->GetRowCount(), 4);
    EXPECT_EQ(list->GetItemText(3, 3), QStringLiteral("运算栏"));

    // The required 摘要 stays ticked; 差额 (calculated) can be hidden.
    list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(def.aColumns[0].nType, 101);
    list->topLevelItem(3)->setCheckState(0, Qt::Unchecked);
    // A hidden column stays in the definition, with type 0 instead of 100.
    EXPECT_EQ(def.aColumns[3].nType, 0);
    list->SelectRow(1);
    EXPECT_FALSE(list->IsCommandEnabled(43007)) << "a module column is not deleted";

    // Added with the third row selected: a right-aligned 10-wide number formula column there.
    list->SelectRow(2);
    // RunCommand below blocks while the dialog is open, so the typing happens in this handler.
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CColumnPropertyDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("新增栏"));
        // A new column starts with the title and width of the selected one, 贷方 with 10.
        EXPECT_EQ(dlg->Item<QLineEdit>(1014)->text(), QStringLiteral("贷方"));
        EXPECT_EQ(dlg->Item<QLineEdit>(1020)->text(), QStringLiteral("10"));
        // Leaving the least decimals at 2: the most decimals may not exceed 4.
        TypeOver(dlg, 1024, QStringLiteral("2"));
        TypeOver(dlg, 1026, QStringLiteral("6"));
        // Queued right before the click that causes it. The dialog stays open, so the same handler
        // corrects the value and presses OK again.
        m_prompt.ExpectMessage(QStringLiteral("最多保留小数位数不合适！"), IDOK);
        KxTest::ClickControl(dlg, IDOK);
        TypeOver(dlg, 1026, QStringLiteral("2"));
        TypeOver(dlg, 1014, QStringLiteral("合计"));
        TypeOver(dlg, 1018, QStringLiteral("#c2+#c3"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("ColumnPropertyDlg"));
        KxTest::ClickControl(dlg, IDOK);
    });
    list->RunCommand(43004);
    m_prompt.Verify();
    ASSERT_EQ(def.aColumns.size(), 5);
    EXPECT_EQ(def.aColumns[2].nType, 100);
    EXPECT_EQ(def.aColumns[2].nFact, 1010);
    EXPECT_TRUE(def.aColumns[2].sFormula.startsWith(QStringLiteral("合计/NUMBER/RIGHT/"))) << def.aColumns[2].sFormula.toStdString();
    EXPECT_TRUE(def.aColumns[2].sFormula.endsWith(QStringLiteral("/#c2+#c3"))) << def.aColumns[2].sFormula.toStdString();
    // Inserted in front of 贷方, the new column takes its index 2 and is selected; 贷方 moves to 3 and
    // 差额 to 4, which the next step picks.
    EXPECT_EQ(list->GetSelectedIndex(), 2);

    // The last column moved to the front: the others shift one place back.
    list->SelectRow(4);
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CColumnPropertyDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        // Positions in the dialog count from 1, so 1 means index 0.
        TypeOver(dlg, 1010, QStringLiteral("1"));
        KxTest::ClickControl(dlg, IDOK);
    });
    list->RunCommand(43006);
    EXPECT_EQ(def.aColumns[0].GetColumnTitle(), QStringLiteral("差额"));
    EXPECT_EQ(def.aColumns[1].GetColumnTitle(), QStringLiteral("摘要"));
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    sheet.reject();
}

TEST_P(FormatPagesTest, BlocksAndNotesAreCopiedAndPastedWithEveryField)
{
    auto doc = MakeDoc();
    doc->m_def.nTopNum = 2;
    doc->m_def.aBlocks = {CFormItem(1, 1, 1, 2, QStringLiteral("摘要")), CFormItem(2, 1, 3, 1, QStringLiteral("金额"))};
    CKxPublicSheet sheet(doc.get(), QStringLiteral("文档属性"));
    sheet.show();
    CFormDefinition& def = sheet.m_def;

    sheet.GetTabs()->setCurrentWidget(sheet.m_pPage3);
    CHeadingBlockList* blocks = sheet.m_pPage3->m_pList;
    blocks->SelectRow(1);
    QTest::keyClick(blocks, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(blocks, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(def.aBlocks.size(), 3);
    // The copy lies exactly on its original. The block dialog would refuse that overlap, but
    // pasting takes the row as it is.
    EXPECT_EQ(def.aBlocks[2], def.aBlocks[1]) << "pasted blocks are not tested on the page";
    EXPECT_EQ(blocks->GetItemText(2, 2), QStringLiteral("(3,1)"));

    sheet.GetTabs()->setCurrentWidget(sheet.m_pPage4);
    CFormHeadNoteList* notes = sheet.m_pPage4->m_pList;
    notes->SelectRow(1);
    QTest::keyClick(notes, Qt::Key_C, Qt::ControlModifier);
    // Another row is selected before pasting, yet the copy goes to the end of the notes.
    notes->SelectRow(0);
    QTest::keyClick(notes, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(def.aNotes.size(), 3);
    EXPECT_EQ(def.aNotes[2], def.aNotes[1]) << "a value note stays one";
    EXPECT_EQ(def.aNotes[2].bIsSystem, 1);
    // A block's rows are not a note's: nothing is pasted across.
    sheet.GetTabs()->setCurrentWidget(sheet.m_pPage3);
    // The note copied last is still what would be pasted, so the block list has to recognise its
    // own kind of row and ignore the rest.
    QTest::keyClick(blocks, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(def.aBlocks.size(), 3);
    sheet.reject();
}

KX_INSTANTIATE_BACKENDS(FormatPagesTest);

} // namespace
