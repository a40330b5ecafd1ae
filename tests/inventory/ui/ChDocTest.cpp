// The stock document's entry document and view: the default form by type, the exchange of the
// date pieces, the save path from the rows to the stored document (and its refusals, also by
// the engine directly), and the moves through the document pool.

#include "ChDoc.h"
#include "ChMxbFixture.h"
#include "ChView.h"
#include "KxDate.h"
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
    ~CEntryDoc() override { view.reset(); }
    CChView& View()
    {
        if (!view) {
            view = std::make_unique<CChView>();
            view->SetDocument(this);
        }
        return *view;
    }
    void MakeDefaultColumns(CFormDefinition& definition) override
    {
        CChDoc::MakeDefaultColumns(definition);
        for (CFormItem& c : definition.aColumns)
            if (c.nType < 100 && QList<int>{40, 41}.contains(c.nType))
                c.nType += 100;
    }
    std::unique_ptr<CChView> view;
};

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
        if (IsSkipped() || HasFatalFailure())
            return;
        AddItems();
    }
    // A new document of the type, its form loaded.
    void OpenNew(CEntryDoc& doc, int docClass, int kind, int sign)
    {
        Open(doc, docClass, kind, sign, 1);
        doc.m_nTemplate = 150;
        doc.m_nOpenMode = 0;
        doc.LoadFormat();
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
    EXPECT_EQ(FindNote(definition, QStringLiteral("开单年"))->nColPecent, 439);
    EXPECT_EQ(FindNote(definition, QStringLiteral("单据号"))->nColPecent, 862);
    EXPECT_EQ(FindNote(definition, QStringLiteral("单据号后缀"))->nColPecent, 68);

    // The workflow row: the unit at the left, a gap, then the steps from the last to the first.
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(2, 0, 0, 1, &steps);
    ASSERT_FALSE(steps.isEmpty());
    const int n = int(steps.size()) + 2;
    EXPECT_EQ(FindNote(definition, QStringLiteral("主体"))->nColPecent, 0);
    const QString first = CStockDocEngine::GetFlowStepName(0, 0, 1, steps.first(), 2);
    const CFormHeadNote* firstNote = FindNote(definition, first);
    ASSERT_TRUE(firstNote) << qPrintable(first);
    EXPECT_EQ(firstNote->bIsTail, 1);
    EXPECT_EQ(firstNote->nColPecent % 100, 100 * (n - 1) / n) << "the first step stands at the right";
    const QString last = CStockDocEngine::GetFlowStepName(0, 0, 1, steps.last(), 2);
    if (steps.last() != 1)
        EXPECT_EQ(FindNote(definition, last)->nColPecent, 100 * 2 / n) << "after the unit and the gap";
}

TEST_P(ChDocTest, DatePiecesGoIntoTheRecordPaddedAndComeBackTrimmed)
{
    CEntryDoc doc;
    OpenNew(doc, 0, 0, 1);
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
    doc.ExchangeNoteValue(month, value, 0);
    EXPECT_EQ(doc.m_docRecord.T, QStringLiteral("2004 315"));
    QString date = doc.m_docRecord.T;
    ASSERT_EQ(ValidateDateText(date), 0);
    EXPECT_EQ(date, QStringLiteral("20040315"));
    doc.m_docRecord.T = date;
    doc.ExchangeNoteValue(month, value, 1);
    EXPECT_EQ(value, QStringLiteral("03"));
    doc.ExchangeNoteValue(year, value, 1);
    EXPECT_EQ(value, QStringLiteral("2004"));
}

TEST_P(ChDocTest, AStocktakingOrderSavesCountedLessBookAndKeepsItsKey)
{
    CEntryDoc doc;
    OpenNew(doc, 1, 6, 1);
    doc.FetchRecords();
    doc.InitNewRows();
    doc.m_docRecord.T = QStringLiteral("20050305");
    doc.m_docRecord.OPR[1] = QStringLiteral("101");
    doc.ExchangeAllNotes(1);
    CChView& view = doc.View();
    const int code = doc.FindValueColumn(1), counted = doc.FindValueColumn(40), book = doc.FindValueColumn(41);
    ASSERT_GE(counted, 0);
    ASSERT_GE(book, 0);
    view.OnItemCodeEntered(false, QStringLiteral("B02"), 0, code);
    view.OnQuantityOrAmountEntered(QStringLiteral("10"), 0, counted);
    view.OnQuantityOrAmountEntered(QStringLiteral("7"), 0, book);

    CScriptedPrompt prompt;
    QString message;
    const bool saved = doc.SaveData(0);
    prompt.Verify();
    ASSERT_TRUE(saved) << qPrintable(prompt.Shown().join(u'\n'));
    EXPECT_FALSE(doc.IsNew());
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) || ':' || NU From PCH1 Where YW='6'")).left(5),
              QStringLiteral("B02:3"));
    ASSERT_EQ(doc.m_extraItems.size(), 1);
    EXPECT_EQ(doc.m_extraItems.first(), doc.m_docRecord.GetDocKeyText(1));
}

TEST_P(ChDocTest, ARefusedLineLeavesTheDocumentNewAndUnsaved)
{
    CEntryDoc doc;
    OpenNew(doc, 1, 6, 1);
    doc.FetchRecords();
    doc.InitNewRows();
    doc.m_docRecord.T = QStringLiteral("20050305");
    doc.m_docRecord.OPR[1] = QStringLiteral("101");
    doc.ExchangeAllNotes(1);
    doc.View().OnItemCodeEntered(false, QStringLiteral("B02"), 0, doc.FindValueColumn(1));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("数量、金额不能全为零！"));
    EXPECT_FALSE(doc.SaveData(0));
    prompt.Verify();
    EXPECT_TRUE(doc.IsNew());
    EXPECT_TRUE(doc.m_extraItems.isEmpty());
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From DCH1")), QStringLiteral("0"));
}

TEST_P(ChDocTest, TheEngineRefusesToRewriteADocumentReviewedMeanwhile)
{
    CStockDocEngine head = Doc(0, 1, "0001");
    head.HDO.clear();
    CStockDocEngine stored = Stored(0, head, {Line("B02", 2, 20)});
    const CStockDocEngine loaded = stored;
    // Another operator reviews it after this window loaded it.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set OPR6='102'")));
    CStockDocEngine edited = loaded;
    QString message;
    // Straight to the engine: the window's checks are not asked.
    CStockDocEngineArray lines{Line("B02", 3, 30)};
    EXPECT_EQ(edited.SaveDocument(Db(), 0, lines, CStockDocEngine(), false, loaded, &message), 0);
    EXPECT_TRUE(message.contains(QStringLiteral("已经复核了"))) << qPrintable(message);
    EXPECT_EQ(Column(QStringLiteral("Select NU From PCH0")).left(1), QStringLiteral("2"));
}

TEST_P(ChDocTest, NextAndPreviousStopAtTheEndsOfThePool)
{
    ASSERT_TRUE(CPrintSettings::EnsureFontTable(Db()));
    ASSERT_TRUE(CPrintSettings::EnsurePageSetTable(Db()));
    ASSERT_TRUE(CPrintSettings::EnsureFieldWidthTable(Db()));
    CStockDocEngine a = Stored(0, Doc(0, 1, "0001"), {Line("B02", 1, 10)});
    CStockDocEngine b = Stored(0, Doc(0, 1, "0002"), {Line("B02", 2, 20)});
    CEntryDoc doc;
    Open(doc, 0, 0, 1, 1);
    doc.m_nTemplate = 150;
    doc.m_nOpenMode = 1;
    doc.m_extraItems = QStringList{a.GetDocKeyText(0), b.GetDocKeyText(0)};
    doc.m_bPoolFlag = 1;
    doc.m_nPoolPos = 0;
    doc.LoadFormat();
    doc.FetchRecords();
    doc.LoadData();
    doc.Rebuild();
    CChView& view = doc.View();
    view.resize(900, 500);
    view.OnInitialUpdate();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(doc.m_docRecord.DH, QStringLiteral("0001"));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("当前单据已经是最前一张单据！"));
        view.OnPreviousDocument();
        prompt.Verify();
    }
    view.OnNextDocument();
    EXPECT_EQ(doc.m_docRecord.DH, QStringLiteral("0002"));
    EXPECT_EQ(doc.m_records.size(), 1);
    KxTest::SaveScreenshot(&view, QStringLiteral("inventory_document_entry"));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("当前单据已经是最后一张单据！"));
        view.OnNextDocument();
        prompt.Verify();
    }
    EXPECT_EQ(doc.m_nPoolPos, 1);
    view.hide();
}

KX_INSTANTIATE_BACKENDS(ChDocTest);
