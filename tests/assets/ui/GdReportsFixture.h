/*
 * Drives one report document and one view of it through a test, on a database it fills first. A
 * test stores its cards and businesses, sets modes, then calls Make, Load and Show in that order:
 * Load and Show use the document that Make left in doc, without checking for null. The reading
 * helpers take headings, column ids and cells from that same document. The context's database and
 * the two view hooks live outside the fixture, so SetUp keeps the earlier ones and TearDown puts
 * them back.
 */
#pragma once
// The set-up of the fixed-asset report window tests: the card and item tables as their coded
// tables create them with a few items, unit 01 as the reports' unit, the drill-downs recorded
// instead of opened, and helpers that make, load and show a report document.

#include "AssetsFixture.h"

#include "Gd.h"
#include "GdBaseDoc.h"
#include "KxDocTemplate.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QTest>

class GdReportsTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it has to
        // be tested here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        // Each drop must succeed, so the three tables exist by now; they make way for the ones
        // created next.
        for (const char* table : {"Gd", "GDLB", "GDUS"})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table ") + QLatin1String(table)));
        ASSERT_TRUE(CGd().CreateTable(Db(), 0));
        // The variant comes back with the table class and must go to the same class's CreateTable,
        // so it starts at 0 again for each kind.
        for (int kind = 0; kind <= 6; ++kind) {
            int variant = 0;
            const auto table = GetGdItemTableClass(kind, &variant);
            ASSERT_TRUE(table->CreateTable(Db(), variant)) << kind;
        }
        for (const char* sql : {
                 "Insert Into GDLB(KNO,NA,FNO,NT,MATD) Values('01','房屋','','','0')",
                 "Insert Into GDLB(KNO,NA,FNO,NT,MATD) Values('0101','办公楼','01','','0')",
                 "Insert Into GDUS(KNO,NA,NT,ZJ) Values('01','使用中','','1')",
                 "Insert Into GDUS(KNO,NA,NT,ZJ) Values('02','闲置','','0')",
                 "Insert Into GDBIS(KNO,NA,NT) Values('01','购入','')",
                 "Insert Into GDBIS(KNO,NA,NT) Values('02','捐赠','')",
                 "Insert Into GDFUN(KNO,NA,NT) Values('1','生产','')",
                 "Insert Into GdDep(HDO,KNO,NA,FNO) Values('01','D1','一车间','')",
                 "Insert Into GdDep(HDO,KNO,NA,FNO) Values('','D2','二车间','')",
             })
            ASSERT_TRUE(Db()->Execute(QString::fromUtf8(sql)));
        m_previousDb = KxContext().GetDatabase();
        KxContext().SetDatabase(Db());
        // The hook captures this, so it must not outlive the fixture. A call with t 304, form 0
        // and parameters a and b is recorded as "304/0:a,b".
        m_previousOpener = CGdBaseView::SetDocumentOpener([this](int t, int form, const QStringList& parameters) {
            opened.append(QStringLiteral("%1/%2:%3").arg(t).arg(form).arg(parameters.join(u',')));
            return true;
        });
        m_previousViewer = CGdBaseView::SetBusinessViewer(
            [this](CKxDatabase*, const QString& unit, const QString& date, const QString& number) {
                opened.append(QStringLiteral("card:%1,%2,%3").arg(unit, date, number));
            });
        // Set last, so that after an early return TearDown doesn't install the still empty
        // m_previous values.
        m_ready = true;
    }
    void TearDown() override
    {
        // The view holds a plain pointer to the document and goes first.
        view.reset();
        doc.reset();
        if (m_ready) {
            CGdBaseView::SetDocumentOpener(m_previousOpener);
            CGdBaseView::SetBusinessViewer(m_previousViewer);
            KxContext().SetDatabase(m_previousDb);
        }
        AssetsTest::TearDown();
    }

    // The book year 2004 in the system table the fixture made, and category 02 车辆 of the
    // workload method.
    void YearWithWorkloadCategory()
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysTab")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2004,0)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GDLB(KNO,NA,FNO,NT,MATD) Values('02','车辆','','','1')")));
    }
    void Card(const char* code, const char* name, const char* spec, const char* lb = "0101")
    {
        CGd card;
        card.UnitValue() = QStringLiteral("01");
        card.CodeValue() = QString::fromLatin1(code);
        card.NameValue() = QString::fromUtf8(name);
        card.TextValue(CGd::kSpec) = QString::fromUtf8(spec);
        card.TextValue(CGd::kLb) = QString::fromLatin1(lb);
        card.TextValue(CGd::kStart) = QStringLiteral("20040110");
        card.TextValue(CGd::kMeasure) = QStringLiteral("台");
        ASSERT_TRUE(card.InsertRecord(Db(), 0));
    }
    // The record is a copy, so the caller's stays as it was. Its LB is overwritten by lb, so a
    // business of a card outside 0101 must name the category again, as for a card made with
    // "0102".
    void Reviewed(CGdBusinessRecord b, CGdBusinessArray ways = {}, CGdBusinessArray deps = {}, const char* lb = "0101")
    {
        b.OPR1 = QStringLiteral("101");
        b.LB = QString::fromLatin1(lb);
        Save(b, ways, deps);
    }
    // A test that needs a prepared document passes it in; otherwise a new Doc is made. The fields
    // are filled before InitDocument runs.
    template <class Doc>
    void Make(int templateNumber, std::unique_ptr<Doc> made = std::make_unique<Doc>())
    {
        // The old view points at the document that the assignment to doc destroys below.
        view.reset();
        // Handed over here, so changing modes later has no effect until the next Make.
        docTemplate.m_openModes = modes;
        made->m_pTemplate = &docTemplate;
        made->m_nTemplate = templateNumber;
        made->m_entry.nForm = 0;
        made->m_nModule = 21;
        made->m_pDb = Db();
        made->m_unit.CodeValue() = QStringLiteral("01");
        made->InitDocument();
        doc = std::move(made);
    }
    void Load()
    {
        doc->LoadFormat();
        doc->LoadData();
        doc->Rebuild();
    }
    // The fixture keeps owning the document, and the view must have it before OnInitialUpdate. A
    // window that is never exposed ends only this helper, not the calling test.
    template <class View>
    void Show(const char* screenshot, int width = 1000)
    {
        view = std::make_unique<View>();
        view->SetDocument(doc.get());
        view->resize(width, 360);
        view->OnInitialUpdate();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        KxTest::Pump();
        KxTest::SaveScreenshot(view.get(), QString::fromLatin1(screenshot));
    }
    // The notes of the header as "row/percent:words".
    QStringList HeadNotes() const
    {
        QStringList notes;
        for (const CFormHeadNote& n : doc->m_def.aNotes) {
            if (!n.bIsTail)
                notes.append(QStringLiteral("%1/%2:%3").arg(n.nRow).arg(n.nColPecent).arg(n.sWords));
        }
        return notes;
    }
    // Ids in the order of the definition, including columns that aren't shown.
    QList<int> ColumnIds() const
    {
        QList<int> ids;
        for (const CFormItem& c : doc->m_def.aColumns)
            ids.append(c.nType);
        return ids;
    }
    // Each position is an index into aColumns: positions 2 and 0 give the third column's id, then
    // the first's.
    QList<int> ColumnIdsShown() const
    {
        QList<int> ids;
        for (int position : doc->m_columnPositions)
            ids.append(doc->m_def.aColumns[position].nType);
        return ids;
    }
    QString Cell(int row, int id) const { return doc->Cell(row, id); }

    QStringList modes;
    // Both hooks append here in the order of their calls, and nothing in the fixture empties it
    // during a test.
    QStringList opened;
    CKxDocTemplate docTemplate{307, nullptr, nullptr, 302, false};
    // Declared after docTemplate, which it points to, and before view, since members are destroyed
    // in reverse order.
    std::unique_ptr<CGdBaseDoc> doc;
    std::unique_ptr<CGdBaseView> view;

private:
    bool m_ready = false;
    CKxDatabase* m_previousDb = nullptr;
    CGdBaseView::DocumentOpener m_previousOpener;
    CGdBaseView::BusinessViewer m_previousViewer;
};
