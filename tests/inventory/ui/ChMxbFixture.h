#pragma once
// The detail list tests' book: the catalogue, form and document tables, four items and the
// sales of March 2005 (and one of 2004), and a list opened as template 166 opens it.

#include "ChMxbDoc.h"
#include "ChMxbView.h"
#include "FormDefinition.h"
#include "KxDocTemplate.h"
#include "PrintSettings.h"
#include "StockDocFixture.h"
#include "UiTestSupport.h"

#include <QTest>

#include <memory>

// A list whose user has also shown the name, date, counterpart and tracking columns.
class CShownList : public CChMxbDoc
{
public:
    void MakeDefaultColumns(CFormDefinition& definition) override
    {
        CChMxbDoc::MakeDefaultColumns(definition);
        for (CFormItem& c : definition.aColumns)
            if (QList<int>{2, 3, 90, 82, 83, 9, 10, 11}.contains(c.nType))
                c.nType += 100;
    }
};


class ChMxbTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        ASSERT_TRUE(CAccountingPeriods(Db(), 7).CreateTable());
        ASSERT_TRUE(CChDataType().CreateTables(Db()));
        ASSERT_TRUE(CreateFormTables(Db()));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")));
        StockDocTest::PrepareDatabase();
    }
    void Open(CChMxbDoc& doc, int docClass, int kind, int sign, int listMode = 0)
    {
        doc.m_pTemplate = &docTemplate;
        doc.m_nTemplate = 166;
        doc.m_entry.nForm = CStockDocEngine::EncodeDocType(sign, docClass, kind);
        doc.m_nModule = 7;
        doc.m_pDb = Db();
        doc.m_nListMode = listMode;
        doc.InitDocument();
        // As the condition dialog hands them over for a type without these columns.
        doc.m_nFlowStep = -1;
        doc.m_condRecord.LNO.clear();
        doc.m_condRecord.FDO.clear();
    }
    // Items: A01 in boxes of 12, B02 plain, C03 valued by identity with batches and expiry
    // dates kept (quantity 1 decimal, price 3), D04 with a big unit but no factor.
    void AddItems()
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Insert Into CH(KNO,NA,GG,DW,BDW,DWN,NUDOT,DJDOT,Ben,HS,CHZ) Values "
            "('A01','苹果','大','个','箱',12,0,2,'0','0','1'),('B02','梨','','斤','',1,2,2,'0','0','1'),"
            "('C03','电视','','台','',1,1,3,'2','3','1'),('D04','纸','','张','盒',0,0,2,'0','0','1')")));
    }
    // Sales 0001 and 0002 of March 2005 (two lines each, 0002 with an item no longer in the
    // catalogue) and 0003 of January 2004.
    void AddSales()
    {
        CStockDocEngineArray lines;
        const auto line = [&lines](const char* dh, const char* date, int rn, const char* item, double nu, double mys) {
            CStockDocEngine l = Doc(0, -1, dh, date);
            l.FNO = QStringLiteral("C1");
            l.RN = rn;
            l.KNO = QString::fromLatin1(item);
            l.NU = nu;
            l.MYS = mys;
            lines.append(l);
            return &lines.last();
        };
        line("0001", "20050305", 1, "A01", 24, 240)->DW = 1;
        line("0001", "20050305", 2, "B02", 0, 60);
        CStockDocEngine* tv = line("0002", "20050306", 1, "C03", 1, 90);
        tv->MYPERCENT = 10;
        tv->MNO = QStringLiteral("SN1");
        line("0002", "20050306", 2, "Z99", 3, 30);
        line("0002", "20050306", 3, "D04", 5, 10)->DW = 1;
        line("0003", "20040110", 1, "B02", 2, 20);
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    }
    // The sale list of March 2005 loaded as the window does.
    void LoadSales(CChMxbDoc& doc)
    {
        Open(doc, 0, 0, -1);
        doc.m_condRecord.LNO.clear();
        doc.m_dateRange[0] = QStringLiteral("200503");
        // As its template opens it.
        doc.BeforeLoad();
        doc.LoadFormat();
        doc.LoadData();
    }
    QString Cell(const CChMxbDoc& doc, int row, int id) const
    {
        const int column = doc.FindValueColumn(id);
        return column < 0 ? QStringLiteral("<hidden>") : doc.m_rows.value(row).value(column);
    }
    // The list shown in a window of the size, with the print tables it needs; the forms its
    // drill-downs open are written to `opened` ("template/form arguments"), the opener they
    // replaced into `previous`.
    void ShowInView(CChMxbDoc* doc, std::unique_ptr<CChMxbView>& view, QSize size, QStringList* opened,
                    CChMxbView::FormOpener* previous)
    {
        ASSERT_TRUE(CPrintSettings::EnsureFontTable(Db()));
        ASSERT_TRUE(CPrintSettings::EnsurePageSetTable(Db()));
        ASSERT_TRUE(CPrintSettings::EnsureFieldWidthTable(Db()));
        view = std::make_unique<CChMxbView>();
        view->SetDocument(doc);
        view->resize(size);
        view->OnInitialUpdate();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        KxTest::Pump();
        *previous = CChMxbView::SetFormOpener([opened](int t, int form, const QStringList& arguments) {
            opened->append(QString::number(t) + u'/' + QString::number(form) + u' ' + arguments.join(u'|'));
            return true;
        });
    }
    CKxDocTemplate docTemplate{313, nullptr, nullptr, 166, false};
};

