// The business detail list document: the conditions kept in the open mode with their
// first-open defaults, the form number of each column-switch combination, the default notes,
// the command states and the marks of the header-note checks.

#include "AccountingPeriods.h"
#include "ChDataType.h"
#include "ChMxbDoc.h"
#include "InventoryFixture.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxOperaters.h"
#include "KxUnitChoiceDlg.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include "ChCodeTables.h"
#include "StockDocEngine.h"

namespace {

// A list whose header holds the number, year and month notes of an entry form.
class CNotedList : public CChMxbDoc
{
public:
    // Three notes on row 0 and one on row 1. The marks follow this layout, one text for each row
    // and one character for each note, so the order number, year, month decides which character
    // the mark test looks at.
    void MakeDefaultHeadNotes(CFormDefinition& definition) override
    {
        definition.aNotes.clear();
        definition.AddHeadNote(0, 0, 0, 1, 1, QStringLiteral("单据号"), QString());
        definition.AddHeadNote(0, 0, 30, 1, 1, QStringLiteral("开单年"), QString());
        definition.AddHeadNote(0, 0, 40, 1, 1, QStringLiteral("开单月"), QString());
        definition.AddHeadNote(0, 1, 0, 1, 1, QStringLiteral("备注"), QString());
    }
    // With the stored format refused for every part, the notes made above are used whatever the
    // database holds.
    bool UseStoredFormat(int part) override
    {
        Q_UNUSED(part);
        return false;
    }
};

} // namespace

class ChMxbDocTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(CAccountingPeriods(Db(), 7).CreateTable());
        ASSERT_TRUE(CChDataType().CreateTables(Db()));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")));
        ASSERT_TRUE(CKxOperaters().CreateTable(Db(), 0));
    }
    // "name=value (caption)" of the document's print variables beginning with "#ch_".
    static QStringList Variables(const CChMxbDoc& doc)
    {
        QStringList list;
        // The variables keep the document's order; the tests rely on it when they take the first
        // as the time and skip it with mid(1).
        for (const CPrintVariable& v : doc.m_printVariables)
            if (v.sName.startsWith(QStringLiteral("#ch_")))
                list.append(v.sName + QLatin1Char('=') + v.sValue + QStringLiteral(" (") + v.sCaption + QLatin1Char(')'));
        return list;
    }
    // A document of the type as template 166 makes it, the open mode read.
    void Open(CChMxbDoc& doc, int docClass, int kind, int sign)
    {
        // The template, type, module and database must be set before InitDocument, which reads the
        // open mode from the template and picks defaults by type.
        doc.m_pTemplate = &docTemplate;
        // EncodeDocType takes the sign first, while this helper takes it last.
        doc.m_entry.nForm = CStockDocEngine::EncodeDocType(sign, docClass, kind);
        doc.m_nModule = 7;
        doc.m_pDb = Db();
        doc.InitDocument();
    }
    // Shared by all documents of one test, so what one of them saves is what the next one opens
    // with. Each test gets a fresh fixture and with it a fresh template.
    CKxDocTemplate docTemplate{313, nullptr, nullptr, 166, false};
};

TEST_P(ChMxbDocTest, AFirstOpenStartsWithTheDefaultsOfTheType)
{
    struct Case
    {
        int docClass, kind, sign;
        int showCost;
        const char* unitFilter; // element 32
        // Switch i adds 60 × 2^i to a base that depends on the type. By default switches 1, 3 and
        // 4 are on, 60 × 26 = 1560, and shown cost adds 60. The purchase has base 30, so 30 + 60 ×
        // 27 = 1650; the sales order has base 10 and hides cost, so 1570.
        int formId;             // with the default switches
    } cases[] = {
        {0, 0, -1, 0, "1", 60 * (2 + 8 + 16)},
        {0, 0, 1, 1, "1", 1650}, // a purchase: cost shown, switches 0, 1, 3, 4
        {0, 1, -1, 1, "1", 1 + 60 * (1 + 2 + 8 + 16)},
        {1, 0, -1, 0, "0", 10 + 60 * (2 + 8 + 16)}, // a sales order
    };
    for (const Case& c : cases) {
        // The stored list is one element short of the fifty expected after the open. No default
        // checked below is 9, so a value wrongly taken over would show up.
        docTemplate.m_openModes = QStringList(49, QStringLiteral("9")); // too short: started over
        CChMxbDoc doc;
        Open(doc, c.docClass, c.kind, c.sign);
        EXPECT_EQ(doc.m_bSwitches[CChMxbDoc::ShowCost], c.showCost) << c.docClass << c.kind << c.sign;
        EXPECT_EQ(doc.m_bSwitches[CChMxbDoc::ShowSales], 1);
        EXPECT_EQ(doc.m_bSwitches[CChMxbDoc::CostInclTax], 1);
        EXPECT_EQ(doc.m_bSwitches[CChMxbDoc::SalesInclTax], 1);
        EXPECT_EQ(doc.m_bSwitches[CChMxbDoc::ShowDiscount], 0);
        EXPECT_EQ(doc.m_bTotalInWords, 1);
        EXPECT_EQ(doc.m_condRecord.LNO, QStringLiteral("-1"));
        EXPECT_EQ(doc.m_condRecord.FDO, QString::fromLatin1(c.unitFilter));
        EXPECT_TRUE(doc.m_dateRange[0].isEmpty());
        EXPECT_EQ(doc.m_nExtraCells, 12);
        EXPECT_EQ(doc.GetFormId(), c.formId) << c.docClass << c.kind << c.sign;
        // The open writes the defaults back to the template at full length; the size is asserted
        // first because the next line indexes the list.
        ASSERT_EQ(docTemplate.m_openModes.size(), 50);
        EXPECT_EQ(docTemplate.m_openModes[22].size(), 8) << "the date of the first open";
    }
}

TEST_P(ChMxbDocTest, TheNextOpenRestoresTheConditionsAndTheExtras)
{
    docTemplate.m_openModes.clear();
    CChMxbDoc doc;
    Open(doc, 0, 0, -1);
    // The values set here differ from the first-open defaults, so a field that was not saved or
    // not read back cannot pass by chance. ShowSales and ShowYearToDate are the exceptions that
    // the next open overrules.
    doc.m_bSwitches[CChMxbDoc::ShowSales] = 0;
    doc.m_bSwitches[CChMxbDoc::ShowYearToDate] = 1;
    doc.m_bSwitches[CChMxbDoc::HasBatch] = 1;
    doc.m_dateRange[0] = QStringLiteral("2004");
    doc.m_dateRange[1] = QStringLiteral("200406");
    doc.m_condRecord.FNO = QStringLiteral("C01");
    doc.m_nFlowStep = 6;
    doc.m_bFlowStepDone = 1;
    doc.m_sFlowOperator = QStringLiteral("102");
    doc.m_sItemCode = QStringLiteral("A1");
    doc.m_sItemClass = QStringLiteral("1");
    doc.m_sBatch = QStringLiteral("B7");
    doc.m_expiryRange[1] = QStringLiteral("20061231");
    doc.m_sIdentity = QStringLiteral("X9");
    doc.m_bCondSwitch = 1;
    doc.m_extraItems = {QStringLiteral("extra1"), QStringLiteral("extra2")};
    doc.SaveOpenMode();
    // Fifty fixed elements and the two extra items make 52, behind the framework's three.
    ASSERT_EQ(docTemplate.m_openModes.size(), 3 + 52) << "the framework's three texts first";
    // An open counts its elements from the first condition, so the framework's texts are cut off
    // before the list is used again. Without this every index would be three too high.
    docTemplate.m_openModes = docTemplate.m_openModes.mid(3);
    EXPECT_EQ(docTemplate.m_openModes[38], QStringLiteral("2004"));
    // The fixed elements take 0 to 49, so the extra items begin at 50 and keep their order.
    EXPECT_EQ(docTemplate.m_openModes[50], QStringLiteral("extra1"));

    CChMxbDoc again;
    Open(again, 0, 0, -1);
    EXPECT_EQ(again.m_bSwitches[CChMxbDoc::ShowSales], 1) << "always on after an open";
    EXPECT_EQ(again.m_bSwitches[CChMxbDoc::ShowYearToDate], 0) << "only the summary keeps it";
    EXPECT_EQ(again.m_bSwitches[CChMxbDoc::HasBatch], 1);
    EXPECT_EQ(again.m_dateRange[0], QStringLiteral("2004"));
    EXPECT_EQ(again.m_dateRange[1], QStringLiteral("200406"));
    // Not set by this test: it is the first document's default, carried through the save.
    EXPECT_EQ(again.m_condRecord.LNO, QStringLiteral("-1"));
    EXPECT_EQ(again.m_condRecord.FNO, QStringLiteral("C01"));
    EXPECT_EQ(again.m_nFlowStep, 6);
    EXPECT_EQ(again.m_bFlowStepDone, 1);
    EXPECT_EQ(again.m_sFlowOperator, QStringLiteral("102"));
    EXPECT_EQ(again.m_sItemCode, QStringLiteral("A1"));
    EXPECT_EQ(again.m_sItemClass, QStringLiteral("1"));
    EXPECT_EQ(again.m_sBatch, QStringLiteral("B7"));
    EXPECT_EQ(again.m_expiryRange[1], QStringLiteral("20061231"));
    EXPECT_EQ(again.m_sIdentity, QStringLiteral("X9"));
    EXPECT_EQ(again.m_bCondSwitch, 1);
    EXPECT_EQ(again.m_extraItems, QStringList({QStringLiteral("extra1"), QStringLiteral("extra2")}));

    // The summary keeps its year-to-date block; each switch moves the form by 60 × 2^i.
    const int before = again.GetFormId();
    again.m_bSwitches[CChMxbDoc::ShowDiscount] = 1;
    // ShowDiscount is switch 2, so the number rises by 60 × 2^2 = 240.
    EXPECT_EQ(again.GetFormId() - before, 60 * 4);
    again.m_bSwitches[CChMxbDoc::ShowYearToDate] = 1;
    again.m_bSwitches[CChMxbDoc::HasBatch] = 0;
    // The mode is set on the saving document and, before Open, on the reading one as well, since
    // the year-to-date switch survives only when the reader already knows that it is a summary.
    again.m_nListMode = 2;
    again.SaveOpenMode();
    docTemplate.m_openModes = docTemplate.m_openModes.mid(3);
    CChMxbDoc summary;
    summary.m_nListMode = 2;
    Open(summary, 0, 0, -1);
    EXPECT_EQ(summary.m_bSwitches[CChMxbDoc::ShowYearToDate], 1);
}

TEST_P(ChMxbDocTest, TitleNotesAndCommandsFollowTheType)
{
    CChMxbDoc sale;
    Open(sale, 0, 0, -1);
    CFormDefinition definition;
    sale.MakeDefaultDefinition(definition);
    EXPECT_TRUE(definition.sName.endsWith(QStringLiteral("明细表"))) << qPrintable(definition.sName);
    EXPECT_EQ(definition.nTopNum, 1);

    // A transfer-out: warehouse and counterpart warehouse, no second counterpart.
    CChMxbDoc transfer;
    Open(transfer, 0, 3, -1);
    // The definition was filled by the sale before. The exact list below therefore also shows that
    // no note of the sale is left in it.
    transfer.MakeDefaultHeadNotes(definition);
    QStringList words;
    // Written as tail flag, row, slash, percentage and words: 10/88 is a note in row 0 of the
    // tail, 88 percent across.
    for (const CFormHeadNote& note : definition.aNotes)
        words.append(QString::number(note.bIsTail) + QString::number(note.nRow) + QLatin1Char('/')
                     + QString::number(note.nColPecent) + QLatin1Char(' ') + note.sWords);
    EXPECT_EQ(words, QStringList({QStringLiteral("00/45 #ch_time"), QStringLiteral("00/0 调入仓库：#ch_fna"),
                                  QStringLiteral("00/75 调出仓库：#ch_lna"),
                                  QStringLiteral("10/88 #normal_print第 #pp/#pt 页"), QStringLiteral("10/89 "),
                                  QStringLiteral("10/0 单位：#co_name"), QStringLiteral("10/50 主管：#co_manager"),
                                  QStringLiteral("10/70 打印：#cur_opr_name")}));

    struct Case
    {
        int command;
        const char* text;
        // The expected value of remove for each document. Only 43040 tells the two apart: it stays
        // for the sale and is withheld from the transfer.
        bool saleDisabled, transferDisabled;
    } cases[] = {
        {43040, "往来账", false, true}, {43044, "存货账", false, false}, {43047, "单据", false, false},
        {43050, "图片", false, false},   {43007, "", true, true},         {57637, "粘贴", true, true},
    };
    for (const Case& c : cases) {
        bool remove = false;
        QString text;
        sale.GetCommandText(c.command, remove, text);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.command;
        EXPECT_EQ(remove, c.saleDisabled) << c.command;
        transfer.GetCommandText(c.command, remove, text);
        EXPECT_EQ(remove, c.transferDisabled) << c.command;
    }
    // The same document was offered this command in the loop above, so the changed list mode alone
    // accounts for the refusal.
    sale.m_nListMode = 1;
    bool remove = false;
    QString text;
    sale.GetCommandText(43047, remove, text);
    EXPECT_TRUE(remove) << "the document command works in the detail list only";
}

TEST_P(ChMxbDocTest, HeaderNoteChecksMarkTheirNotes)
{
    OpenYear(2005, 0);
    CNotedList doc;
    Open(doc, 0, 0, 1);
    // Builds the notes and their marks; the marks checked below need it to have run after Open.
    doc.ReloadHeadNotes();
    ASSERT_EQ(doc.m_headNoteFlags.size(), 2);
    doc.m_docRecord.DH = QStringLiteral("12a");
    doc.m_docRecord.T = QStringLiteral("20051305");
    QString message;
    // Without stop all notes are checked, and the messages are joined by a line break in the order
    // of the notes.
    EXPECT_FALSE(doc.ValidateHeadNotes(message, false));
    EXPECT_EQ(message, QStringLiteral("单据号应为数字！\n月份超界"));
    // Number bad, year good, month bad: 12a is not all digits, and 20051305 has the year 2005 but
    // month 13.
    EXPECT_EQ(doc.m_headNoteFlags[0], QStringLiteral("101")) << "the bad month is marked on 开单月";
    EXPECT_EQ(doc.m_headNoteFlags[1], QStringLiteral("0")) << "a note without a check keeps its mark";

    doc.m_docRecord.DH = QStringLiteral("7");
    doc.m_docRecord.T = QStringLiteral("20050310");
    // A successful check also tidies the record: the number 7 is filled up to four digits, and TT
    // takes the year and month from the date.
    EXPECT_TRUE(doc.ValidateHeadNotes(message, true));
    EXPECT_EQ(doc.m_docRecord.DH, QStringLiteral("0007"));
    EXPECT_EQ(doc.m_docRecord.TT, QStringLiteral("200503"));
    EXPECT_EQ(doc.m_headNoteFlags[0], QStringLiteral("000")) << "a good date clears the month's mark";

    // With stop the first bad note ends the run; the later ones keep their marks.
    doc.m_docRecord.DH = QString();
    doc.m_docRecord.T = QStringLiteral("2005031");
    EXPECT_FALSE(doc.ValidateHeadNotes(message, true));
    EXPECT_EQ(message, QStringLiteral("未录入单据号！"));
    // The last 0 is left from the run before and does not mean that the seven-character date was
    // accepted.
    EXPECT_EQ(doc.m_headNoteFlags[0], QStringLiteral("100"));
}

TEST_P(ChMxbDocTest, PrintVariablesNameTheChosenCodesOfTheTypesColumns)
{
    GrantRights({"0703"});
    AddWarehouse("01", "主仓");

    CChMxbDoc order; // a sales order has no warehouse column
    Open(order, 1, 0, -1);
    order.m_dateRange[0] = QStringLiteral("2004");
    order.m_dateRange[1] = QStringLiteral("200406");
    // An empty code is still listed with an empty value, because the column belongs to the type.
    order.m_condRecord.FNO.clear();
    order.SetModulePrintVariables();
    const QStringList orderVariables = Variables(order);
    EXPECT_EQ(orderVariables.value(0), QStringLiteral("#ch_time=") + FormatDateRangeText(QStringLiteral("2004"), QStringLiteral("200406"))
                                           + QStringLiteral(" (时间)"));
    EXPECT_FALSE(orderVariables.join(u' ').contains(QStringLiteral("#ch_lno")));
    EXPECT_TRUE(orderVariables.contains(QStringLiteral("#ch_fno= (客户码)"))) << qPrintable(orderVariables.join(u'|'));

    CChMxbDoc stocktaking; // warehouse only
    Open(stocktaking, 1, 6, 1);
    stocktaking.m_condRecord.LNO = QStringLiteral("01");
    stocktaking.SetModulePrintVariables();
    // mid(1) leaves out the time, so the comparison also proves that this type gets no counterpart
    // variables.
    EXPECT_EQ(Variables(stocktaking).mid(1), QStringList({QStringLiteral("#ch_lno=01 (仓库码)"), QStringLiteral("#ch_lna=主仓 (仓库)")}));
    // The list is emptied so that the comparison sees only what the second call produces.
    stocktaking.m_printVariables.clear();
    stocktaking.m_condRecord.LNO = QStringLiteral("77");
    stocktaking.SetModulePrintVariables();
    EXPECT_EQ(Variables(stocktaking).mid(1), QStringList({QStringLiteral("#ch_lno=77 (仓库码)"), QStringLiteral("#ch_lna= (仓库)")}))
        << "an unknown code leaves the name empty";
}

TEST_P(ChMxbDocTest, OpeningAsksTheConditionsAndKeepsThemOnlyOnOk)
{
    OpenYear(2005, 0);
    // Declared before the document, so the unit service outlives it and is in place while the
    // condition dialog is open.
    CKxUnitServiceInstaller units;
    CChMxbDoc sale;
    docTemplate.m_openModes.clear();
    Open(sale, 0, 0, -1);
    // Announced before the call, since the refusal is shown inside CanOpen. The rights granted
    // afterwards let the same call go on to the dialog.
    Prompt().ExpectMessage(QStringLiteral("三个权限"));
    EXPECT_FALSE(sale.CanOpen(1)) << "no right to query sales";

    GrantRights({"0702", "0710", "0738", "0751"});
    sale.m_dateRange[0] = QStringLiteral("20050301");
    sale.m_sBatch = QStringLiteral("B1");
    QString offeredYear;
    // CanOpen does not return until its dialog closes, so the steps inside the dialog are
    // registered beforehand. They run during the call and fill offeredYear by reference.
    KxTest::WhenModalShown([&offeredYear](QWidget* w) {
        EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("明细表"))) << qPrintable(w->windowTitle());
        offeredYear = qobject_cast<QComboBox*>(KxFindControl(w, 2007))->currentText().left(4);
        EXPECT_EQ(qobject_cast<QComboBox*>(KxFindControl(w, 2008))->currentText().left(2), QStringLiteral("03"));
        KxTest::ChooseInCombo(w, 1033, 0);
        KxTest::SaveScreenshot(w, QStringLiteral("inventory_detail_open"));
        KxTest::ClickControl(w, IDOK);
    });
    ASSERT_TRUE(sale.CanOpen(1));
    // The year is compared with the one the dialog showed and not with a fixed 2005; the month
    // must be the 03 of the date set before.
    EXPECT_EQ(sale.m_dateRange[0].left(6), offeredYear + QStringLiteral("03"));
    EXPECT_TRUE(sale.m_dateRange[1].isEmpty());
    EXPECT_EQ(sale.m_nFlowStep, -1);
    EXPECT_TRUE(sale.m_sBatch.isEmpty()) << "no batches in use: the row was hidden and empties the filter";

    sale.m_sItemCode = QStringLiteral("A01");
    // The item code is set between the two dialogs, so the cancelled one has a value that it could
    // have lost.
    KxTest::WhenModalShown([](QWidget* w) { KxTest::ClickControl(w, IDCANCEL); });
    EXPECT_FALSE(sale.CanOpen(1));
    EXPECT_EQ(sale.m_sItemCode, QStringLiteral("A01")) << "a cancel changes nothing";
}

KX_INSTANTIATE_BACKENDS(ChMxbDocTest);
