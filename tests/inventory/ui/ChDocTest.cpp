// The stock document's entry document and view: the default form by type, the exchange of the
// date pieces, the save path from the rows to the stored document (and its refusals, also by
// the engine directly), and the moves through the document pool.

#include "../../forms/ui/PrintTestSupport.h"
#include "ChDoc.h"
#include "ChDocBrowseDlg.h"
#include "ChPickDlg.h"
#include "ChStocktakeRangeDlg.h"
#include "ChMxbFixture.h"
#include "ChView.h"
#include "ChxjRecord.h"
#include "KxDate.h"
#include "KxDw.h"
#include "KxCommandEvent.h"
#include "KxListCtrl.h"
#include "KxOperaters.h"
#include "KxTab.h"
#include "KxTabState.h"
#include "KxUnitChoiceDlg.h"
#include "KxUnitServices.h"
#include "PrintSettings.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <QTest>

#include <memory>

namespace {

// An entry form whose user has also shown the stocktaking columns.
class CEntryDoc : public CChDoc
{
public:
    // The view keeps a pointer to this document, so it is destroyed here, before the CChDoc part
    // of the object is taken down.
    ~CEntryDoc() override { view.reset(); }
    // Makes the view on the first call and hands back the same one afterwards, so the cursor and
    // other view state set through one call are still there at the next. A test that binds the
    // result to a reference may keep it for the document's lifetime.
    CChView& View()
    {
        if (!view) {
            view = std::make_unique<CChView>();
            view->SetDocument(this);
        }
        return *view;
    }
    // Lets CChDoc build its columns first and then raises types 40 and 41 by 100, so 40 becomes
    // 140 and 41 becomes 141. A column that already stands at 140 does not match and is not raised
    // twice. The stocktaking tests rely on this when they expect FindValueColumn(40) and
    // FindValueColumn(41) to find a column.
    void MakeDefaultColumns(CFormDefinition& definition) override
    {
        CChDoc::MakeDefaultColumns(definition);
        for (CFormItem& c : definition.aColumns)
            if (c.nType < 100 && QList<int>{40, 41}.contains(c.nType))
                c.nType += 100;
    }
    std::unique_ptr<CChView> view;
};

// Returns the first note of that name, or null when the form has none. The pointer goes into the
// definition's own list, so it must not be used after the notes are rebuilt or the definition is
// gone; ALongDocumentPrintsItsNumberWithThePage therefore searches again after printing.
const CFormHeadNote* FindNote(const CFormDefinition& definition, const QString& name)
{
    for (const CFormHeadNote& note : definition.aNotes)
        if (note.sNote == name)
            return &note;
    return nullptr;
}

} // namespace

class ChDocTest : public ChMxbTest
{
protected:
    void SetUp() override
    {
        ChMxbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function. Without
        // this check AddItems would go on to use a database that was not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        AddItems();
    }
    // A new document of the type, before its opening dialogs.
    void PrepareNew(CEntryDoc& doc, int docClass, int kind, int sign)
    {
        Open(doc, docClass, kind, sign, 1);
        doc.m_nTemplate = 150;
        // Mode 0 starts a new document, where OpenStored sets 1 to read an existing one.
        doc.m_nOpenMode = 0;
    }
    // A new document of the type, its form loaded.
    void OpenNew(CEntryDoc& doc, int docClass, int kind, int sign)
    {
        // CanOpen is left out on purpose of this path, so no opening dialog appears and the
        // calling test has none to answer. Tests of the dialogs call PrepareNew and then CanOpen
        // themselves.
        PrepareNew(doc, docClass, kind, sign);
        doc.LoadFormat();
    }
    // Stored purchases opened from a pool of their keys at `position`.
    void OpenStored(CEntryDoc& doc, const QStringList& keys, int position = 0)
    {
        Open(doc, 0, 0, 1, 1);
        doc.m_nTemplate = 150;
        doc.m_nOpenMode = 1;
        // The keys form the pool, and m_nPoolPos says which of them is read, counted from 0. The
        // position must therefore be below keys.size().
        doc.m_extraItems = keys;
        // A single key is opened as a document on its own; the pool flag is set from two keys
        // upwards.
        doc.m_bPoolFlag = keys.size() > 1 ? 1 : 0;
        doc.m_nPoolPos = position;
        // The order matters: the form is loaded first, then the records for the key at m_nPoolPos
        // are fetched, and LoadData and Rebuild bring them into that form.
        doc.LoadFormat();
        doc.FetchRecords();
        doc.LoadData();
        doc.Rebuild();
    }
    // The document's window shown offscreen.
    static void Show(CChView& view)
    {
        view.resize(900, 500);
        view.OnInitialUpdate();
        view.show();
        // A failing ASSERT leaves only this helper, not the test that called it. Callers check
        // HasFatalFailure() straight afterwards, so that they do not send keys or commands to a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // A new stocktaking order of this operator dated `date`, its first line holding item B02.
    void NewStocktakingOrder(CEntryDoc& doc, const char* date)
    {
        // Class 1, kind 6 and sign 1 make the stocktaking order. It is opened without CanOpen, so
        // the range dialog does not fill it and the lines start empty.
        OpenNew(doc, 1, 6, 1);
        doc.FetchRecords();
        doc.InitNewRows();
        // The date goes into the record unchecked. Callers use this to plant a bad one, such as
        // 20051305, and see the save refuse it.
        doc.m_docRecord.T = QString::fromLatin1(date);
        doc.m_docRecord.OPR[1] = QStringLiteral("101");
        // Direction 1 copies from the record to the notes, as it does in ExchangeNoteValue. It has
        // to follow the two assignments above, or the header cells would not show that date and
        // operator.
        doc.ExchangeAllNotes(1);
        // Only the item is entered, in row 0. The line has no quantity or amount yet, so a save at
        // this point is refused until the caller enters one.
        doc.View().OnItemCodeEntered(false, QStringLiteral("B02"), 0, doc.FindValueColumn(1));
    }
};

TEST_P(ChDocTest, TheDefaultFormPlacesTheDateNumberAndWorkflowRow)
{
    CEntryDoc doc;
    OpenNew(doc, 0, 0, 1);
    CFormDefinition definition;
    doc.MakeDefaultHeadNotes(definition);
    // A purchase: no second counterpart and no transfer unit, so all in header row 0.
    for (const char* name : {"开单年", "开单月", "开单日", "单据号"}) {
        const CFormHeadNote* note = FindNote(definition, QString::fromUtf8(name));
        ASSERT_TRUE(note) << name;
        EXPECT_EQ(note->nRow, 0) << name;
        EXPECT_EQ(note->bIsTail, 0) << name;
    }
    // The remainder by 100 is the left edge in percent: 439 stands at 39 % and 862 at 62 %, the
    // same places the sale test below expects for these two notes. The suffix note's 68 puts it
    // just right of the number.
    EXPECT_EQ(FindNote(definition, QStringLiteral("开单年"))->nColPecent, 439);
    EXPECT_EQ(FindNote(definition, QStringLiteral("单据号"))->nColPecent, 862);
    EXPECT_EQ(FindNote(definition, QStringLiteral("单据号后缀"))->nColPecent, 68);

    // The workflow row: the unit at the left, a gap, then the steps from the last to the first.
    QList<int> steps;
    // The list runs from the first step to the last, while the row shows them the other way round,
    // so steps.first() is looked for at the right end.
    CStockDocEngine::ListFlowSteps(2, 0, 0, 1, &steps);
    ASSERT_FALSE(steps.isEmpty());
    // The row is cut into equal slots, one for each step and two more for the unit and the gap.
    // With four steps n is 6: the unit takes slot 0, slot 1 stays free and the steps take slots 2
    // to 5.
    const int n = int(steps.size()) + 2;
    EXPECT_EQ(FindNote(definition, QStringLiteral("主体"))->nColPecent, 0);
    const QString first = CStockDocEngine::GetFlowStepName(0, 0, 1, steps.first(), 2);
    const CFormHeadNote* firstNote = FindNote(definition, first);
    ASSERT_TRUE(firstNote) << qPrintable(first);
    EXPECT_EQ(firstNote->bIsTail, 1);
    // Integer division, as the form does it. With four steps the first one starts at 100 * 5 / 6 =
    // 83.
    EXPECT_EQ(firstNote->nColPecent % 100, 100 * (n - 1) / n) << "the first step stands at the right";
    const QString last = CStockDocEngine::GetFlowStepName(0, 0, 1, steps.last(), 2);
    if (steps.last() != 1) {
        // The last step takes slot 2, so with four steps it starts at 100 * 2 / 6 = 33. Here the
        // whole value is compared, without the remainder by 100.
        EXPECT_EQ(FindNote(definition, last)->nColPecent, 100 * 2 / n) << "after the unit and the gap";
    }
}

// A sale with a customer, a sales department and a warehouse in use: the parties take two
// header rows, the date and number row 1, the department row 0 at 75 %.
TEST_P(ChDocTest, ASaleWithThreePartiesTakesTwoHeaderRows)
{
    const int c = 0, k = 0, s = -1;
    const QString w = GetWarehouseLabel(c, k, s), cl = GetCounterpartLabel(c, k, s),
                  sl = GetSecondCounterpartLabel(c, k, s);
    // An empty label would mean that this document type lacks the party. The three names are also
    // what the notes are looked up by below, so the test has no meaning without them.
    ASSERT_FALSE(w.isEmpty() || cl.isEmpty() || sl.isEmpty());
    int kind = 0;
    std::unique_ptr<CKxTab> tables[3] = {std::unique_ptr<CKxTab>(CreateWarehouseTable(w, c, k, s, &kind)), nullptr,
                                         nullptr};
    // Each Create call writes its table kind into the same variable. The value must be copied
    // before the next call overwrites it; the third is read directly into kinds[] below.
    const int warehouseKind = kind;
    tables[1].reset(CStockDocEngine::CreateCounterpartTable(cl, c, k, s, &kind));
    const int counterpartKind = kind;
    tables[2].reset(CreateSecondCounterpartTable(sl, c, k, s, &kind));
    const int kinds[3] = {warehouseKind, counterpartKind, kind};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(tables[i]);
        // One record in each table is enough to put that party in use. The records are stored
        // before the form is built, because the layout depends on which parties there are.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ") + tables[i]->GetTableName(kinds[i])
                                  + QStringLiteral("(KNO,NA) Values ('01','甲')")));
    }
    CEntryDoc doc;
    OpenNew(doc, c, k, s);
    CFormDefinition definition;
    doc.MakeDefaultHeadNotes(definition);
    const struct
    {
        QString name;
        int row, left;
    } expected[] = {{cl + QStringLiteral("前导"), 1, 0},
                    {sl + QStringLiteral("前导"), 0, 75},
                    {w + QStringLiteral("前导"), 1, 75},
                    {QStringLiteral("开单年"), 1, 39},
                    {QStringLiteral("单据号"), 1, 62}};
    for (const auto& e : expected) {
        const CFormHeadNote* note = FindNote(definition, e.name);
        ASSERT_TRUE(note) << qPrintable(e.name);
        EXPECT_EQ(note->nRow, e.row) << qPrintable(e.name);
        // Only the left edge is compared, so a value such as 439 counts as 39 here.
        EXPECT_EQ(note->nColPecent % 100, e.left) << qPrintable(e.name);
    }
}

TEST_P(ChDocTest, DatePiecesGoIntoTheRecordPaddedAndComeBackTrimmed)
{
    CEntryDoc doc;
    OpenNew(doc, 0, 0, 1);
    // ExchangeNoteValue takes the index of a note in m_def.aNotes, not its name, so both indexes
    // are searched for first.
    int month = -1, year = -1;
    for (int i = 0; i < doc.m_def.aNotes.size(); ++i) {
        if (doc.m_def.aNotes[i].sNote == QStringLiteral("开单月"))
            month = i;
        if (doc.m_def.aNotes[i].sNote == QStringLiteral("开单年"))
            year = i;
    }
    ASSERT_GE(month, 0);
    doc.m_docRecord.T = QStringLiteral("20041215");
    QString value = QStringLiteral("3");
    // Direction 0 writes the typed text into the record. The month replaces two characters of T,
    // so "3" goes in as " 3" and 20041215 becomes "2004 315". The blank keeps the day at its
    // place; a bare "3" would shift it by one.
    doc.ExchangeNoteValue(month, value, 0);
    EXPECT_EQ(doc.m_docRecord.T, QStringLiteral("2004 315"));
    // ValidateDateText changes its argument: it returns 0 for a good date and turns the blank into
    // a zero, giving 20040315. The test works on a copy so that the record can be compared before
    // and after.
    QString date = doc.m_docRecord.T;
    ASSERT_EQ(ValidateDateText(date), 0);
    EXPECT_EQ(date, QStringLiteral("20040315"));
    doc.m_docRecord.T = date;
    // Direction 1 reads the piece out of the record again. The month keeps the zero it got from
    // the validation, so the user who typed 3 sees 03.
    doc.ExchangeNoteValue(month, value, 1);
    EXPECT_EQ(value, QStringLiteral("03"));
    doc.ExchangeNoteValue(year, value, 1);
    EXPECT_EQ(value, QStringLiteral("2004"));
}

TEST_P(ChDocTest, AStocktakingOrderSavesCountedLessBookAndKeepsItsKey)
{
    CEntryDoc doc;
    NewStocktakingOrder(doc, "20050305");
    CChView& view = doc.View();
    const int counted = doc.FindValueColumn(40), book = doc.FindValueColumn(41);
    // FindValueColumn gives a negative number for a column that is not on the form. Both are there
    // because CEntryDoc raised their types, and entering a quantity at -1 would test nothing.
    ASSERT_GE(counted, 0);
    ASSERT_GE(book, 0);
    // The two quantities go into row 0, the line made by NewStocktakingOrder. What is stored as
    // the line's quantity is the difference, 10 - 7 = 3.
    view.OnQuantityOrAmountEntered(QStringLiteral("10"), 0, counted);
    view.OnQuantityOrAmountEntered(QStringLiteral("7"), 0, book);

    // No message is announced, so the save is expected to run without a question. If it does fail,
    // the assertion prints what was shown.
    CScriptedPrompt prompt;
    QString message;
    const bool saved = doc.SaveData(0);
    prompt.Verify();
    ASSERT_TRUE(saved) << qPrintable(prompt.Shown().join(u'\n'));
    EXPECT_FALSE(doc.IsNew());
    // Five characters are compared, "B02:3", so the result does not depend on whether a backend
    // writes decimals after the 3.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) || ':' || NU From PCH1 Where YW='6'")).left(5),
              QStringLiteral("B02:3"));
    // A successful save puts the key of the new document into m_extraItems. That makes it a stored
    // document, which can be opened again by this key, as the header field test below does.
    ASSERT_EQ(doc.m_extraItems.size(), 1);
    EXPECT_EQ(doc.m_extraItems.first(), doc.m_docRecord.GetDocKeyText(1));
}

// The additional header fields of a stocktaking order: typed by their field in the notes, checked
// and normalised on the save, stored in the NT columns and shown formatted when opened again.
TEST_P(ChDocTest, AdditionalHeaderFieldsAreTypedCheckedSavedAndShown)
{
    ASSERT_TRUE(CBookCardField::CreateTable(Db(), 7));
    struct Field
    {
        // The number of the field links everything in this test: it is the name of its note ("0"
        // to "3"), its index in NT and the digit of its column NT0 to NT3.
        int rn;
        const char* caption;
        // For the numeric field dot gives the decimals. For the text field it limits the length,
        // with a Chinese character counting as two: of 车号ABCDEF a limit of 4 leaves 车号.
        int type, dot;
    } fields[] = {{0, "重量", CBookCardField::Numeric, 2}, {1, "车号", CBookCardField::Text, 4},
                  {2, "到货日", CBookCardField::Date, 0}, {3, "运费", CBookCardField::Amount, 0}};
    for (const Field& f : fields) {
        CBookCardField def;
        def.KNO = QStringLiteral("D1611");
        def.rn = f.rn;
        def.NA = QString::fromUtf8(f.caption);
        def.lb = f.type;
        def.dot = f.dot;
        ASSERT_TRUE(def.Insert(Db(), 7));
    }
    // The definitions were inserted directly into the table. The cache is emptied before a
    // document is opened, so that what it held earlier cannot hide them.
    ResetInventoryParamCache();
    CEntryDoc doc;
    NewStocktakingOrder(doc, "20050305");
    CChView& view = doc.View();
    view.OnQuantityOrAmountEntered(QStringLiteral("10"), 0, doc.FindValueColumn(40));
    view.OnQuantityOrAmountEntered(QStringLiteral("7"), 0, doc.FindValueColumn(41));
    struct Note
    {
        const char* name;
        const char* spec;
        // -1 means that the decimals are not compared. The amount field was defined with dot 0 and
        // is still expected to have two decimals.
        int decimals;
        const char* typed;
    } notes[] = {{"0", "NUMBER", 2, "12.345"},
                 {"1", "MDBSTRING", -1, "车号ABCDEF"},
                 {"2", "STRING DIGIT", -1, "20050310"},
                 {"3", "NUMBER", 2, "7.5"}};
    // Finds the note in the form of `doc` and returns its row, its position in the row and whether
    // it is in the footer. The three results are set only when the note is found, so the callers
    // assert the return value first.
    const auto place = [&doc](const char* name, int* line, int* position, int* footer) {
        return doc.FindNoteByName(QString::fromUtf8(name), *line, *position, *footer);
    };
    const auto area = [](int footer) { return footer ? QStringLiteral("TAIL") : QStringLiteral("HEAD"); };
    for (const Note& n : notes) {
        int line = 0, position = 0, footer = 0;
        ASSERT_TRUE(place(n.name, &line, &position, &footer)) << n.name;
        QString text, spec;
        int width = 0, decimals = -1;
        view.GetCellInfo(line, position, area(footer), text, spec, width, decimals);
        EXPECT_EQ(spec, QString::fromLatin1(n.spec)) << n.name;
        if (n.decimals >= 0) {
            EXPECT_EQ(decimals, n.decimals) << n.name;
        }
        // Typing takes two steps here: SetCellText puts the text into the cell, and OnCellChanged
        // commits it to the record. With the first alone the record would still hold the old
        // value.
        doc.SetCellText(line, position, area(footer), QString::fromUtf8(n.typed));
        view.OnCellChanged(QString::fromUtf8(n.typed), line, position, area(footer));
    }
    EXPECT_EQ(doc.m_docRecord.NT[0], QStringLiteral("12.345")) << "taken as typed until the save checks it";

    // A value its field refuses stops the save on that note.
    {
        int line = 0, position = 0, footer = 0;
        ASSERT_TRUE(place("2", &line, &position, &footer));
        // Month 13 and day 40 have the right number of digits, so the entry takes the text, and
        // only the check in the save refuses it. The empty DCH1 shows that the refusal comes
        // before anything is written.
        doc.SetCellText(line, position, area(footer), QStringLiteral("20051340"));
        view.OnCellChanged(QStringLiteral("20051340"), line, position, area(footer));
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("不是有效日期！"));
        EXPECT_FALSE(doc.SaveData(0));
        prompt.Verify();
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From DCH1")), QStringLiteral("0"));
        // The good date is put back, or the second save would stop at the same note.
        doc.SetCellText(line, position, area(footer), QStringLiteral("20050310"));
        view.OnCellChanged(QStringLiteral("20050310"), line, position, area(footer));
    }
    {
        CScriptedPrompt prompt;
        // The save brings each value into the form of its field before writing it: 12.345 is
        // rounded to 12.35, the text is cut to 车号, and the date and 7.5 stay as they are.
        const bool saved = doc.SaveData(0);
        prompt.Verify();
        ASSERT_TRUE(saved) << qPrintable(prompt.Shown().join(u'\n'));
    }
    // The header's fields live in the directory row.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(NT0) || '|' || rtrim(NT1) || '|' || rtrim(NT2) || '|' || "
                                    "rtrim(NT3) From DCH1")),
              QStringLiteral("12.35|车号|20050310|7.5"));

    // Opened again, the notes show the stored values in their fields' forms.
    CEntryDoc stored;
    // Opened step by step because OpenStored opens purchases only. The key comes from the first
    // document, which received it when it was saved.
    Open(stored, 1, 6, 1, 1);
    stored.m_nTemplate = 150;
    stored.m_nOpenMode = 1;
    stored.m_extraItems = doc.m_extraItems;
    stored.LoadFormat();
    stored.FetchRecords();
    stored.LoadData();
    stored.Rebuild();
    CBookCardField date, weight;
    ASSERT_TRUE(stored.FindHeaderField(QStringLiteral("2"), &date));
    ASSERT_TRUE(stored.FindHeaderField(QStringLiteral("0"), &weight));
    // The expected texts are made by the field's own FormatValue, so the loop checks that the view
    // uses it. The date form itself is pinned down after the loop.
    for (const auto& [name, shown] : {std::pair{"0", weight.FormatValue(QStringLiteral("12.35"))},
                                      std::pair{"2", date.FormatValue(QStringLiteral("20050310"))}}) {
        int line = 0, position = 0, footer = 0;
        // The place is looked up in the first document and used in the second. This holds because
        // both have the same type and template and therefore the same notes in the same cells.
        ASSERT_TRUE(place(name, &line, &position, &footer)) << name;
        EXPECT_EQ(stored.View().NoteDisplayText(line, position, area(footer), false, 1), shown) << name;
    }
    EXPECT_EQ(date.FormatValue(QStringLiteral("20050310")), QStringLiteral("2005年03月10日"));
    EXPECT_FALSE(stored.FindHeaderField(QStringLiteral("4"), &date)) << "no field of that number";
}

// A plain new document (no source to pick) asks for the accounting unit among the operator's
// units; the choice becomes the current unit and the document's. Without units nothing is asked.
TEST_P(ChDocTest, APlainNewDocumentTakesTheUnitChosenInTheSelection)
{
    // Declared before anything else, so that the unit services are there for the whole test and
    // are removed after the documents are gone.
    CKxUnitServiceInstaller service;
    ASSERT_TRUE(CKxDw().CreateTable(Db(), 0));
    ASSERT_TRUE(CKxOperaters().CreateTable(Db(), 0));
    // 101 may use every unit.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into OPR(OPNO,NA) Values ('101','管理员')")));
    GrantRights({"0702", "0710", "0711", "0712", "0713", "0714", "0715", "0716", "0717", "0720", "0721", "0738",
                 "0739", "0740", "0741", "0742", "0743", "0744", "0745", "0746", "0750", "0751"});
    for (const auto& [code, name] : {std::pair{"01", "总部"}, std::pair{"02", "分厂"}}) {
        CKxDw unit;
        unit.CodeValue() = QString::fromUtf8(code);
        unit.NameValue() = QString::fromUtf8(name);
        unit.TextValue(unit.FindColumn(QStringLiteral("JA"))) = QString::fromUtf8(name);
        ASSERT_TRUE(unit.InsertRecord(Db(), 0));
    }
    // The dialog offers the units held in the shared tab state and not those of the table, so the
    // list has to be read after the two inserts.
    CKxDw().SelectRecords(Db(), 0, QString(), QString(), &KxTabState().Units());
    // Without a current unit at the start, the 02 found below can only come from the dialog.
    SetCurrentUnit(QString());
    // Unlike OpenNew this goes through CanOpen, which shows the opening dialogs and returns false
    // when the user cancels one.
    const auto openNew = [this](CEntryDoc& doc) {
        PrepareNew(doc, 0, 5, -1);
        return doc.CanOpen(0);
    };
    {
        CEntryDoc doc;
        // The handler is registered before CanOpen is called. The call does not return while the
        // dialog is open, so a handler set afterwards would come too late to close it.
        KxTest::WhenModalShown([](QWidget* w) {
            ASSERT_NE(qobject_cast<CUnitChoiceDlg*>(w), nullptr) << w->metaObject()->className();
            KxTest::ClickControl(w, IDCANCEL);
        });
        EXPECT_FALSE(openNew(doc)) << "cancelled";
    }
    {
        CEntryDoc doc;
        QStringList offered;
        KxTest::WhenModalShown([&offered](QWidget* w) {
            auto* dlg = qobject_cast<CUnitChoiceDlg*>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(w->windowTitle(), QStringLiteral("选择"));
            ASSERT_NE(dlg->m_pUnitSelector, nullptr);
            ASSERT_TRUE(KxTest::ChooseInDropDown(dlg->m_pUnitSelector, QStringLiteral("分厂"), &offered));
            KxTest::SaveScreenshot(w, QStringLiteral("inventory_document_unit_choice"));
            KxTest::ClickControl(w, IDOK);
        });
        ASSERT_TRUE(openNew(doc));
        // Operator 101 may use every unit, so the list has an entry for all of them beside the two
        // single units.
        EXPECT_TRUE(offered.join(u'|').contains(QStringLiteral("全部"))) << offered.join(u'|').toStdString();
        EXPECT_EQ(GetCurrentUnitCode(), QStringLiteral("02"));
        EXPECT_EQ(doc.GetUnitCode(), QStringLiteral("02"));
        doc.FetchRecords();
        // The chosen unit reaches the record only with FetchRecords; before that it is known to
        // the document through GetUnitCode().
        EXPECT_EQ(doc.m_docRecord.HDO, QStringLiteral("02"));
    }
    // The tab state and the current unit outlive this test's documents. Clearing them sets up the
    // case without units and also keeps the two units from leaking into later tests.
    KxTabState().Units().RemoveAll();
    SetCurrentUnit(QString());
    {
        CEntryDoc doc;
        EXPECT_TRUE(openNew(doc)) << "no units: nothing to choose";
    }
}

// The opening dialogs as the user runs them: browser 824 opening the document clicked and
// creating a new one, which an open order sends through pick 825 (新单 draws from it, 原单 opens
// the order itself under its own type), and range 882 filling a stocktaking order with the book.
TEST_P(ChDocTest, TheOpeningDialogsOpenDrawAndFillAsClicked)
{
    CKxUnitServiceInstaller units;
    ASSERT_TRUE(CKxOperaters().CreateTable(Db(), 0));
    GrantRights({"0702", "0710", "0711", "0712", "0713", "0714", "0715", "0716", "0717", "0720", "0721", "0738",
                 "0739", "0740", "0741", "0742", "0743", "0744", "0745", "0746", "0750", "0751"});
    // The two purchases serve twice: the browser lists them, and their quantities, 1 and 2, are
    // the book of B02 that the stocktaking order reads at the end.
    Stored(0, Doc(0, 1, "0001"), {Line("B02", 1, 10)});
    Stored(0, Doc(0, 1, "0002"), {Line("B02", 2, 20)});
    // Clicks the first row whose first column contains the number, as a user would with the mouse.
    // When there is no such row, the failure lists the texts that were there.
    const auto clickRow = [](CKxListCtrl* list, const char* number) {
        QStringList seen;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            seen.append(item->text(0));
            if (!item->text(0).contains(QString::fromLatin1(number)))
                continue;
            // visualItemRect gives the place of the row within the visible part of the list. A row
            // scrolled out of view would be clicked outside the viewport, so it is brought into
            // view first.
            list->scrollToItem(item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
            return true;
        }
        ADD_FAILURE() << number << " not among " << seen.join(u'|').toStdString();
        return false;
    };
    const auto openPurchase = [this](CEntryDoc& doc) { PrepareNew(doc, 0, 0, 1); };
    {
        CEntryDoc doc;
        openPurchase(doc);
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* d = qobject_cast<CChDocBrowseDlg*>(w);
            ASSERT_NE(d, nullptr);
            ASSERT_TRUE(clickRow(d->m_pList, "0002"));
            KxTest::SaveScreenshot(w, QStringLiteral("inventory_document_browser_open"));
            KxTest::ClickControl(w, IDOK);
        });
        // With 1 the browser comes first. The blocks that call CanOpen(0) skip it and go straight
        // to the dialog for a new document.
        ASSERT_TRUE(doc.CanOpen(1));
        EXPECT_FALSE(doc.IsNew());
        doc.LoadFormat();
        doc.FetchRecords();
        EXPECT_EQ(doc.m_docRecord.DH, QStringLiteral("0002"));
    }
    // Stored only now, after the first block. From here on a new purchase has an open order to
    // draw from, which is what brings up the pick dialog.
    CStockDocEngine order = Doc(0, 1, "0007");
    Stored(1, order, {Line("B02", 3, 30)});
    {
        CEntryDoc doc;
        openPurchase(doc);
        bool picked = false;
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* d = qobject_cast<CChDocBrowseDlg*>(w);
            ASSERT_NE(d, nullptr);
            // The order pick follows the browser's new document.
            KxTest::WhenModalShown([&](QWidget* p) {
                auto* pick = qobject_cast<CChPickDlg*>(p);
                ASSERT_NE(pick, nullptr);
                picked = true;
                ASSERT_TRUE(clickRow(pick->m_pList, "0007"));
                KxTest::SaveScreenshot(p, QStringLiteral("inventory_document_pick_order"));
                KxTest::ClickControl(p, IDOK);
            });
            // The frame's 新建 command (43004) reaches the dialog.
            KxSendCommand(d, ID_KX_NEW);
        });
        ASSERT_TRUE(doc.CanOpen(1));
        // The flag is set inside the inner handler. It shows that the pick really appeared, and
        // that the new document did not come about without it.
        EXPECT_TRUE(picked);
        EXPECT_TRUE(doc.IsNew());
        // Drawing from the order leaves the document a new purchase of class 0. The order is kept
        // as m_sourceRecord, and its line arrives with item B02 and the full quantity 3.
        EXPECT_EQ(doc.m_nDocClass, 0);
        doc.LoadFormat();
        doc.FetchRecords();
        EXPECT_EQ(doc.m_sourceRecord.DH, QStringLiteral("0007"));
        ASSERT_EQ(doc.m_records.size(), 1);
        EXPECT_EQ(doc.m_records[0].KNO, QStringLiteral("B02"));
        EXPECT_DOUBLE_EQ(doc.m_records[0].NU, 3);
    }
    {
        CEntryDoc doc;
        openPurchase(doc);
        KxTest::WhenModalShown([&](QWidget* p) {
            ASSERT_NE(qobject_cast<CChPickDlg*>(p), nullptr);
            ASSERT_TRUE(clickRow(qobject_cast<CChPickDlg*>(p)->m_pList, "0007"));
            // 1036 is the button 原单. Where IDOK draws a new purchase from the order, this one
            // makes the document turn into the order.
            KxTest::ClickControl(p, 1036);
        });
        ASSERT_TRUE(doc.CanOpen(0));
        EXPECT_FALSE(doc.IsNew()) << "原单 opens the order itself";
        // The document was prepared as class 0 and is now class 1, and its entry's form number has
        // to follow. Otherwise the form loaded next would be that of a purchase.
        EXPECT_EQ(doc.m_nDocClass, 1);
        EXPECT_EQ(doc.m_entry.nForm, CStockDocEngine::EncodeDocType(1, 1, 0));
        doc.LoadFormat();
        doc.FetchRecords();
        EXPECT_EQ(doc.m_docRecord.DH, QStringLiteral("0007"));
    }
    {
        CEntryDoc doc;
        PrepareNew(doc, 1, 6, 1);
        KxTest::WhenModalShown([](QWidget* w) {
            ASSERT_NE(qobject_cast<CChStocktakeRangeDlg*>(w), nullptr);
            KxTest::SaveScreenshot(w, QStringLiteral("inventory_document_stocktake_range_open"));
            KxTest::ClickControl(w, IDOK);
        });
        ASSERT_TRUE(doc.CanOpen(0));
        EXPECT_TRUE(doc.IsNew());
        doc.LoadFormat();
        doc.FetchRecords();
        // The book of B02: the two purchases, 1 + 2.
        ASSERT_EQ(doc.m_records.size(), 1);
        EXPECT_EQ(doc.m_records[0].KNO, QStringLiteral("B02"));
        EXPECT_DOUBLE_EQ(doc.m_records[0].KNU1, 3);
        // Nothing has been counted yet, so the quantity is 0 less the book of 3. The user's count
        // replaces the 0 later.
        EXPECT_DOUBLE_EQ(doc.m_records[0].NU, -3);
    }
}

TEST_P(ChDocTest, ARefusedLineLeavesTheDocumentNewAndUnsaved)
{
    CEntryDoc doc;
    NewStocktakingOrder(doc, "20050305");
    CScriptedPrompt prompt;
    // The line holds its item and no figures, just as NewStocktakingOrder leaves it, and that is
    // the reason for the refusal.
    prompt.ExpectMessage(QStringLiteral("数量、金额不能全为零！"));
    EXPECT_FALSE(doc.SaveData(0));
    prompt.Verify();
    EXPECT_TRUE(doc.IsNew());
    // The key is added only by a save that succeeds. A key left here would make an unsaved
    // document look stored.
    EXPECT_TRUE(doc.m_extraItems.isEmpty());
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From DCH1")), QStringLiteral("0"));
}

TEST_P(ChDocTest, TheEngineRefusesToRewriteADocumentReviewedMeanwhile)
{
    CStockDocEngine head = Doc(0, 1, "0001");
    head.HDO.clear();
    CStockDocEngine stored = Stored(0, head, {Line("B02", 2, 20)});
    // The state as this window read it. SaveDocument gets it beside the edited header, so that the
    // engine can tell that the stored document has changed since.
    const CStockDocEngine loaded = stored;
    // Another operator reviews it after this window loaded it.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set OPR6='102'")));
    CStockDocEngine edited = loaded;
    QString message;
    // Straight to the engine: the window's checks are not asked.
    CStockDocEngineArray lines{Line("B02", 3, 30)};
    // The result 0 means that nothing was saved, and the reason is in message. The stored line
    // keeps its quantity 2 instead of the 3 handed over here.
    EXPECT_EQ(edited.SaveDocument(Db(), 0, lines, CStockDocEngine(), false, loaded, &message), 0);
    EXPECT_TRUE(message.contains(QStringLiteral("已经复核了"))) << qPrintable(message);
    EXPECT_EQ(Column(QStringLiteral("Select NU From PCH0")).left(1), QStringLiteral("2"));
}

TEST_P(ChDocTest, NextAndPreviousStopAtTheEndsOfThePool)
{
    // The tests that show the window create the three tables of the print settings beforehand.
    ASSERT_TRUE(CPrintSettings::EnsureFontTable(Db()));
    ASSERT_TRUE(CPrintSettings::EnsurePageSetTable(Db()));
    ASSERT_TRUE(CPrintSettings::EnsureFieldWidthTable(Db()));
    CStockDocEngine a = Stored(0, Doc(0, 1, "0001"), {Line("B02", 1, 10)});
    CStockDocEngine b = Stored(0, Doc(0, 1, "0002"), {Line("B02", 2, 20)});
    CEntryDoc doc;
    OpenStored(doc, {a.GetDocKeyText(0), b.GetDocKeyText(0)});
    CChView& view = doc.View();
    Show(view);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(doc.m_docRecord.DH, QStringLiteral("0001"));
    {
        // Ctrl+PageUp on the first document shows the message and does not go round to the last.
        // Printing the pool does go round; see ThePoolPrintsRoundFromTheCurrentDocument.
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("当前单据已经是最前一张单据！"));
        QTest::keyClick(&view, Qt::Key_PageUp, Qt::ControlModifier);
        prompt.Verify();
    }
    QTest::keyClick(&view, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(doc.m_docRecord.DH, QStringLiteral("0002"));
    // The line of the first document must be gone: one record and not two after the move.
    EXPECT_EQ(doc.m_records.size(), 1);
    KxTest::SaveScreenshot(&view, QStringLiteral("inventory_document_entry"));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("当前单据已经是最后一张单据！"));
        QTest::keyClick(&view, Qt::Key_PageDown, Qt::ControlModifier);
        prompt.Verify();
    }
    // The refused move leaves the position at the last index, 1, so that a later move back starts
    // from the right place.
    EXPECT_EQ(doc.m_nPoolPos, 1);
    view.hide();
}

TEST_P(ChDocTest, TheEngineRefusesASalePriceOffTheListWithoutRight84)
{
    ASSERT_TRUE(CChxjRecord::CreateTable(Db(), 0));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into Chx(KNO,NA) Values ('1','零售价')")));
    QString message;
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into Chxj(KNO,CHZ,CHD,DW,T,CHX,PR,OPR0,OPR1) "
                                             "Values ('B02','1','','0','20050101','1',12,'101','')")));
    const auto sale = [](const char* dh, double gross) {
        CStockDocEngine line = Line("A01", 1, 0, 5);
        line.MYM = 5;
        CStockDocEngine listed = Line("B02", 2, 0, gross);
        listed.MYM = gross;
        return std::pair{Doc(0, -1, dh), CStockDocEngineArray{line, listed}};
    };
    struct Case
    {
        const char* dh;
        double gross;
        // The list price is 12 and the quantity 2, so a gross amount of 24 matches it, while 25
        // means a price of 12.5 and is refused.
        int result;
    } cases[] = {{"0001", 24, 1}, {"0002", 25, 0}};
    for (const Case& c : cases) {
        // Copies are taken for each case, because SaveDocument works on the header it is called
        // on.
        auto [head, lines] = sale(c.dh, c.gross);
        message.clear();
        // Straight to the engine: the window locks the price cells only.
        EXPECT_EQ(head.SaveDocument(Db(), 0, lines, CStockDocEngine(), true, CStockDocEngine(), &message), c.result)
            << c.dh << " " << qPrintable(message);
        if (c.result == 0) {
            EXPECT_TRUE(message.contains(QStringLiteral("第2行"))) << qPrintable(message);
        }
    }
    // Only the first sale is in the table, so the refused one left no header behind.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(DH) From DCH0")), QStringLiteral("0001"));
}

TEST_P(ChDocTest, ASaveRefusedByTheHeaderPutsTheCursorOnTheBadNote)
{
    CEntryDoc doc;
    // Month 13 in an otherwise complete date, so the month note is the one to blame.
    NewStocktakingOrder(doc, "20051305");
    CChView& view = doc.View();
    // With a quantity the line is acceptable, which leaves the header as the only reason to
    // refuse.
    view.OnQuantityOrAmountEntered(QStringLiteral("4"), 0, doc.FindValueColumn(40));
    // The cursor is placed in the lines first. When it is found in the header afterwards, the save
    // must have moved it.
    view.SetCurrentCell(0, doc.FindValueColumn(1), QStringLiteral("TEXT"));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("月份超界"));
    EXPECT_FALSE(doc.SaveData(0));
    prompt.Verify();
    ASSERT_EQ(view.m_cur.sArea, QStringLiteral("HEAD"));
    // Turns the header row and position of the cursor back into a note index. A cell without a
    // note gives -1, which the assertion catches.
    const int note = doc.m_headNotePositions.value(view.m_cur.nRow).value(view.m_cur.nColumn, -1);
    ASSERT_GE(note, 0);
    EXPECT_EQ(doc.m_def.aNotes[note].sNote, QStringLiteral("开单月"));
}

TEST_P(ChDocTest, ATransferInLocksItsLinesAndParties)
{
    CEntryDoc doc;
    // Kind 3 with sign 1 is the receiving side of a transfer. Its lines and parties come from the
    // sending side, so they may not be edited here.
    OpenNew(doc, 0, 3, 1);
    doc.FetchRecords();
    doc.InitNewRows();
    CChView& view = doc.View();
    struct Case
    {
        int id;
        bool editable;
    } cases[] = {{1, false}, {9, false}, {11, false}, {20, false}, {19, true}};
    for (const Case& c : cases) {
        const int column = doc.FindValueColumn(c.id);
        // A column that the default form does not show has no cell to ask about and is passed
        // over.
        if (column < 0)
            continue;
        EXPECT_EQ(view.IsCellEditable(0, column, QStringLiteral("TEXT")), c.editable) << c.id;
    }
    // The counterpart note (the other warehouse) is the transfer-out's.
    int line = 0, position = 0, footer = 0;
    const QString counterpart = GetCounterpartLabel(0, 3, 1);
    // The note is checked only where the form has it in the header; a form without it, or with it
    // in the footer, is accepted.
    if (doc.FindNoteByName(counterpart, line, position, footer) && !footer) {
        EXPECT_FALSE(view.IsCellEditable(line, position, QStringLiteral("HEAD")));
    }
    // The date stays the user's.
    ASSERT_TRUE(doc.FindNoteByName(QStringLiteral("开单日"), line, position, footer));
    EXPECT_TRUE(view.IsCellEditable(line, position, QStringLiteral("HEAD")));
}

// A warehouse committed on a new purchase whose numbers run per warehouse takes that series'
// next number; a stored purchase keeps its number. One authorised supplier fills its note
// without a list; a header that fails its checks generates no number.
TEST_P(ChDocTest, HeaderEntryNumbersFillsAndRefusesAsTheHeaderStands)
{
    // Two warehouses give the stored purchase one to move to. The single supplier below is what
    // lets its note be filled without a list.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ChLb(HDO,KNO,NA) Values ('','01','一库'),('','02','二库')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CHKH0(HDO,KNO,NA) Values ('','S1','供方')")));
    // Sets parameter 6 so that purchase numbers run per warehouse. Only then does choosing a
    // warehouse decide the number.
    ChangeParam(6, 2);
    // These two bring the series to 0002, so the next number is 0003.
    Stored(0, Doc(0, 1, "0001"), {Line("B02", 1, 10)});
    Stored(0, Doc(0, 1, "0002"), {Line("B02", 1, 10)});
    CEntryDoc doc;
    OpenNew(doc, 0, 0, 1);
    doc.FetchRecords();
    doc.InitNewRows();
    doc.m_docRecord.OPR[1] = QStringLiteral("101");
    doc.ExchangeAllNotes(1);
    CChView& view = doc.View();
    view.m_bEditable = 1;
    // Finds a note's cell and accepts it only in the header, as the calls below pass "HEAD" as the
    // area.
    const auto cell = [&doc](const QString& name, int* line, int* position) {
        int footer = 0;
        return doc.FindNoteByName(name, *line, *position, footer) && footer == 0;
    };
    int line = 0, position = 0;
    const QString warehouse = GetWarehouseLabel(0, 0, 1);
    ASSERT_TRUE(cell(warehouse, &line, &position));
    doc.SetCellText(line, position, QStringLiteral("HEAD"), QStringLiteral("01"));
    // Committing the warehouse does two things: it looks up its name for the note and, on a new
    // document, takes the next number of its series.
    view.OnCellChanged(QStringLiteral("01"), line, position, QStringLiteral("HEAD"));
    EXPECT_EQ(doc.m_docRecord.DH, QStringLiteral("0003")) << "the next of warehouse 01's series";
    EXPECT_EQ(doc.m_noteNames[0], QStringLiteral("一库"));
    // The cell received the code 01 but shows the name 一库.
    EXPECT_EQ(view.NoteDisplayText(line, position, QStringLiteral("HEAD"), false, 1), QStringLiteral("一库"));

    ASSERT_TRUE(cell(GetCounterpartLabel(0, 0, 1), &line, &position));
    int handled = 0;
    QSize size;
    // The result is false because there is no list to open. With one supplier to choose from, the
    // call writes its code into the record itself.
    EXPECT_FALSE(view.GetCellChoices(0, handled, size, line, position, QStringLiteral("HEAD")));
    EXPECT_EQ(doc.m_docRecord.FNO, QStringLiteral("S1")) << "the one supplier, without a list";

    ASSERT_TRUE(cell(QStringLiteral("开单月"), &line, &position));
    // The month is put into the cell without OnCellChanged, so it is still uncommitted when the
    // number is asked for. The request has to look at the cells to notice it.
    doc.SetCellText(line, position, QStringLiteral("HEAD"), QStringLiteral("13"));
    ASSERT_TRUE(cell(QStringLiteral("单据号"), &line, &position));
    {
        CScriptedPrompt prompt;
        // The reason follows the colon in the message and is not spelled out here.
        prompt.ExpectMessage(QStringLiteral("不能生成单据号，原因："));
        EXPECT_FALSE(view.GetCellChoices(0, handled, size, line, position, QStringLiteral("HEAD")));
        prompt.Verify();
    }
    EXPECT_EQ(doc.m_docRecord.DH, QStringLiteral("0003")) << "kept";

    // A stored purchase moved to warehouse 02 keeps its number.
    CEntryDoc stored;
    // The key is built from an equal header and not taken from the stored document. Type, period
    // and number are the same, so it finds the first purchase.
    OpenStored(stored, {Doc(0, 1, "0001").GetDocKeyText(0)});
    ASSERT_EQ(stored.m_docRecord.DH, QStringLiteral("0001"));
    int footer = 0;
    ASSERT_TRUE(stored.FindNoteByName(warehouse, line, position, footer));
    stored.SetCellText(line, position, QStringLiteral("HEAD"), QStringLiteral("02"));
    stored.View().OnCellChanged(QStringLiteral("02"), line, position, QStringLiteral("HEAD"));
    EXPECT_EQ(stored.m_docRecord.LNO, QStringLiteral("02"));
    // The warehouse has changed in the record, but the number has not. A new document would have
    // taken the next number of warehouse 02 here.
    EXPECT_EQ(stored.m_docRecord.DH, QStringLiteral("0001"));
}

TEST_P(ChDocTest, AVoidStampWinsOverAReviewOne)
{
    CEntryDoc doc;
    OpenNew(doc, 0, 0, 1);
    CChView& view = doc.View();
    struct Case
    {
        int state;
        const char* reviewer;
        const char* stamp;
    } cases[] = {{0, "", ""}, {0, "102", "审核"}, {4, "102", "作废"}, {4, "", "作废"}};
    // StampText is derived from the record as it stands, so the cases need no saving or reloading.
    // State 4 is a voided document and OPR[6] its reviewer; the third case has both, and the void
    // stamp wins.
    for (const Case& c : cases) {
        doc.m_docRecord.DOCASE = c.state;
        doc.m_docRecord.OPR[6] = QString::fromLatin1(c.reviewer);
        EXPECT_EQ(view.StampText(), QString::fromUtf8(c.stamp)) << c.state << " " << c.reviewer;
    }
}

// The review run from the window: asked with its title, written, the window reading the document
// again (with its stamp); taken back by its reviewer; a review the engine refuses because the
// document was voided meanwhile names the operation in "%s失败！".
TEST_P(ChDocTest, TheReviewIsAskedWrittenTakenBackAndItsFailureNamed)
{
    const CStockDocEngine stored = Stored(0, Doc(0, 1, "0001"), {Line("B02", 1, 10)});
    CEntryDoc doc;
    OpenStored(doc, {stored.GetDocKeyText(0)});
    CChView& view = doc.View();
    // The name of step 6, the review, is asked from the engine because the questions and the
    // failure message contain it.
    const QString review = CStockDocEngine::GetFlowStepName(0, 0, 1, 6, 2);
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("真的要执行该单据的“") + review + QStringLiteral("”操作吗？"), IDYES);
        // The same command works both ways. It carries out the review when OPR[6] is empty and
        // takes it back when the reviewer's code stands there, so the second run below asks the
        // other question.
        view.RunFlowStepCommand(43037);
        prompt.Verify();
    }
    EXPECT_EQ(doc.m_docRecord.OPR[6], QStringLiteral("101"));
    EXPECT_EQ(view.StampText(), QStringLiteral("审核"));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("真的要取消该单据的“") + review + QStringLiteral("”操作吗？"), IDYES);
        view.RunFlowStepCommand(43037);
        prompt.Verify();
    }
    EXPECT_TRUE(doc.m_docRecord.OPR[6].isEmpty());
    // Voided by another window after this one read it.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set DOCASE='4'")));
    // Header and line tables both carry the state, so both are changed. The window is not told and
    // still holds the old state, which is why it asks its question before the engine refuses.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update PCH0 Set DOCASE='4'")));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("真的要执行该单据的“") + review + QStringLiteral("”操作吗？"), IDYES);
        prompt.ExpectMessage(QStringLiteral("执行该单据的“") + review + QStringLiteral("”操作失败！"));
        view.RunFlowStepCommand(43037);
        prompt.Verify();
    }
    // The refused review must leave no trace in the header, so the reviewer column is still empty.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(OPR6) From DCH0")), QString());
}

namespace {

// Each print of a run into its own file.
class CPoolPrintSeam : public CTestPrintSeam
{
public:
    CPoolPrintSeam() : CTestPrintSeam(QStringLiteral("pool.pdf")) {}
    // Called once for each document printed. The number in the name is the count of files so far,
    // giving pool0.pdf, pool1.pdf and so on, and files lists them in the order of printing.
    QString AskOutputFile(QPrinter& printer, QWidget* parent) override
    {
        Q_UNUSED(printer);
        Q_UNUSED(parent);
        files.append(KxTest::TempDir() + QStringLiteral("/pool%1.pdf").arg(files.size()));
        // A file left by an earlier run, for example on the other backend, is deleted. Otherwise
        // it could be read as the result of a print that wrote nothing.
        QFile::remove(files.last());
        return files.last();
    }
    QStringList files;
};

} // namespace

// A pool of four printed from the third: the third, fourth, first and second after one print
// dialog, and the third shown again.
TEST_P(ChDocTest, ThePoolPrintsRoundFromTheCurrentDocument)
{
    ASSERT_TRUE(CPrintSettings::EnsureFontTable(Db()));
    ASSERT_TRUE(CPrintSettings::EnsurePageSetTable(Db()));
    ASSERT_TRUE(CPrintSettings::EnsureFieldWidthTable(Db()));
    QStringList keys;
    for (const char* dh : {"0001", "0002", "0003", "0004"})
        keys.append(Stored(0, Doc(0, 1, dh), {Line("B02", 1, 10)}).GetDocKeyText(0));
    CEntryDoc doc;
    // Position 2 is the third key, 0003.
    OpenStored(doc, keys, 2);
    CChView& view = doc.View();
    Show(view);
    if (HasFatalFailure())
        return;
    CPoolPrintSeam seam;
    // 57607 is the standard print command of MFC.
    view.OnCommand(57607);
    // The dialog is asked once for the whole run and its answer serves all four documents.
    EXPECT_EQ(seam.dialogs, 1);
    ASSERT_EQ(seam.files.size(), 4);
    // From position 2 the run visits 2, 3, 0 and 1, going past the end of the pool to its start.
    const char* order[] = {"0003", "0004", "0001", "0002"};
    for (int i = 0; i < 4; ++i) {
        const QString text = PageText(ReadPdfWords(seam.files[i]), 1);
        EXPECT_TRUE(text.contains(QString::fromLatin1(order[i]))) << i << "\n" << text.toStdString();
    }
    // Printing loads each document in turn, so the window has to return to the one it showed
    // before.
    EXPECT_EQ(doc.m_nPoolPos, 2);
    EXPECT_EQ(doc.m_docRecord.DH, QStringLiteral("0003"));
    view.hide();
}

// A document longer than a page prints its number with the page on every page; its stored
// layout keeps the suffix note where it was.
TEST_P(ChDocTest, ALongDocumentPrintsItsNumberWithThePage)
{
    ASSERT_TRUE(CPrintSettings::EnsureFontTable(Db()));
    ASSERT_TRUE(CPrintSettings::EnsurePageSetTable(Db()));
    ASSERT_TRUE(CPrintSettings::EnsureFieldWidthTable(Db()));
    CStockDocEngineArray lines;
    // Ninety lines are enough to need more than one page, which the assertion on the page count
    // confirms.
    for (int i = 0; i < 90; ++i)
        lines.append(Line("B02", 1, 10));
    const CStockDocEngine stored = Stored(0, Doc(0, 1, "0007"), lines);
    CEntryDoc doc;
    OpenStored(doc, {stored.GetDocKeyText(0)});
    CChView& view = doc.View();
    Show(view);
    if (HasFatalFailure())
        return;
    const CFormHeadNote* suffix = FindNote(doc.m_def, QStringLiteral("单据号后缀"));
    ASSERT_TRUE(suffix);
    // The number is copied and not read through the pointer later, since printing may change the
    // note or rebuild the list it stands in.
    const int position = suffix->nColPecent;
    CTestPrintSeam seam(QStringLiteral("long.pdf"));
    view.OnCommand(57607);
    ASSERT_EQ(seam.dialogs, 1);
    const int pages = view.GetPageCount(true);
    ASSERT_GT(pages, 1);
    const QList<PdfWord> words = ReadPdfWords(seam.File());
    for (int page = 1; page <= pages; ++page) {
        const QString text = PageText(words, page);
        // The number is followed by the page and the page count in brackets: on the second of
        // three pages it reads 0007(2/3).
        EXPECT_TRUE(text.contains(QStringLiteral("0007(") + QString::number(page) + u'/' + QString::number(pages) + u')')) << page << "\n"
                                                                                      << text.toStdString();
    }
    EXPECT_EQ(FindNote(doc.m_def, QStringLiteral("单据号后缀"))->nColPecent, position);
    view.hide();
}

// Runs the tests above once on each database backend. Tests written with TEST_P do not run without
// such an instantiation.
KX_INSTANTIATE_BACKENDS(ChDocTest);
