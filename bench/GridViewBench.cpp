// The grid form view, offscreen, on a SQLite data file:
//   - one paint of a 100,000-row form of 12 columns with two total rows (the totals are summed
//     once after a change of the rows, not at each paint), beside the same visible cell texts
//     drawn by QPainter alone and beside the same form with 100 rows;
//   - a paste of 10,000 tab-separated rows as new rows.
// KX_BENCH_FORM_ROWS changes the large row count.

#include "FormDefinition.h"
#include "FormLayer.h"
#include "ForthView.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDoc.h"
#include "SystemTables.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <memory>

namespace {

using namespace KxBench;

// An unset or non-numeric variable converts to 0, so it gives the default of 100,000, as zero and
// negative values do.
int FormRows()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_FORM_ROWS");
    return n > 0 ? n : 100000;
}

// Seven texts, three summed amounts, two calculated amounts.
CFormDefinition BenchDefinition(CKxDatabase* db)
{
    CFormDefinition d(db, 104, 1);
    d.sName = QStringLiteral("明细账");
    d.nTopNum = 1;
    for (int i = 1; i <= 7; ++i)
        d.AddColumn(100 + i, 1010, 0, 0, QStringLiteral("文%1/STRING/LEFT/1000").arg(i));
    for (int i = 8; i <= 10; ++i)
        d.AddColumn(100 + i, 1212, 2, 2, QStringLiteral("数%1/NUMBER/RIGHT/0010").arg(i));
    // The two calculated columns share id 100 and carry a formula over other columns. For row 5,
    // c8 is 5.25 and c9 is 5.5, so this sum is 10.75.
    d.AddColumn(100, 1212, 2, 2, QStringLiteral("合计/NUMBER/RIGHT/0012/0/#c8+#c9"));
    d.AddColumn(100, 1212, 2, 2, QStringLiteral("比率/NUMBER/RIGHT/0022/0/#c9/#c10"));
    for (int c = 1; c <= 12; ++c)
        d.aBlocks.append(CFormItem(c, 1, c, 1, QStringLiteral("栏%1").arg(c)));
    return d;
}

QStringList BenchRow(int r)
{
    QStringList row;
    for (int i = 1; i <= 7; ++i)
        row << QStringLiteral("摘要%1-%2").arg(r % 97).arg(i);
    // The + 1 keeps the tenth cell, the divisor of the ratio column, between 1 and 71: row 70
    // gives 71, row 71 gives 1.
    row << QString::number(r % 1000 + 0.25) << QString::number(r % 313 + 0.5) << QString::number(r % 71 + 1);
    // Empty places for the two calculated columns, so that a row still has 12 cells.
    row << QString() << QString();
    return row;
}

std::unique_ptr<CKxDatabase> g_file;

CKxDatabase* Database()
{
    static bool tried = false;
    // One attempt per process: after a failure the function keeps returning null and the
    // benchmarks are skipped with "no form".
    if (!tried) {
        tried = true;
        g_file = std::make_unique<CKxDatabase>(0);
        const QString path = TempDirPath() + QStringLiteral("/2026.vuz");
        QFile::remove(path);
        if (!g_file->CreateDatabase(path) || !CSystemTables::CreateTables(g_file.get())
            || !BenchDefinition(g_file.get()).SaveToDatabase(g_file.get(), 104, 1, true))
            g_file.reset();
    }
    KxContext().SetDatabase(g_file.get());
    return g_file.get();
}

// Editable, because BM_PasteRows adds rows through the view.
class CBenchDoc : public CKxDoc
{
public:
    bool IsReadOnly() override { return false; }
};

// The document is declared before the view so that the view, which is given its address, is
// destroyed first.
struct CBenchForm
{
    CBenchDoc doc;
    std::unique_ptr<CForthView> view;

    bool Open(CKxDatabase* db, int rows)
    {
        doc.m_pDb = db;
        doc.m_nTemplate = 104;
        doc.m_entry.nForm = 1;
        // Needs the database, template and form set above, which name the definition saved by
        // Database(). The rows are then appended directly, with one flag string of 12 characters
        // each.
        doc.LoadFormat();
        doc.ResetRows(0);
        for (int r = 0; r < rows; ++r) {
            doc.m_rows.append(BenchRow(r));
            doc.m_rowFlags.append(QString(12, QLatin1Char('0')));
        }
        doc.m_nTotalRows = 2;
        view = std::make_unique<CForthView>();
        view->SetDocument(&doc);
        view->resize(1400, 900);
        view->OnInitialUpdate();
        view->show();
        QApplication::processEvents();
        view->UpdateScrollSizes(false);
        // Refuses a form that shows no rows or not exactly 12 columns, since its paint time would
        // not be comparable.
        return view->GetRowsPerPage() > 0 && doc.m_nShownColumns == 12;
    }
};

void PaintForm(benchmark::State& state, int rows)
{
    CKxDatabase* db = Database();
    CBenchForm form;
    if (!db || !form.Open(db, rows)) {
        state.SkipWithError("no form");
        return;
    }
    // Painting goes straight into an image of the viewport's size through DrawScreen, so opening
    // the form and delivering paint events stay out of the timing.
    QImage image(form.view->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        form.view->DrawScreen(painter);
    }
    state.counters["visible_rows"] = form.view->GetRowsPerPage();
}

void BM_PaintLargeForm(benchmark::State& state)
{
    PaintForm(state, FormRows());
}

void BM_PaintSmallForm(benchmark::State& state)
{
    PaintForm(state, 100);
}

// The visible cell texts alone, in the cells' rectangles, with QPainter.
void BM_PaintTextsOnly(benchmark::State& state)
{
    CKxDatabase* db = Database();
    CBenchForm form;
    if (!db || !form.Open(db, FormRows())) {
        state.SkipWithError("no form");
        return;
    }
    QImage image(form.view->viewport()->size(), QImage::Format_RGB32);
    // Fetched once before the loop; the timed part is the rectangle lookup, FormatCellText and the
    // drawing.
    const CKxFormLayout& L = form.view->Layout(false);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.setFont(font);
        // The second bound matters when KX_BENCH_FORM_ROWS asks for fewer rows than fit on a page.
        for (int r = 0; r < L.RowsPerPage() && r < form.doc.m_rows.size(); ++r)
            for (int c = 0; c < 12; ++c)
                painter.drawText(L.CellRect(r, c, QStringLiteral("TEXT")), Qt::AlignLeft | Qt::AlignVCenter,
                                 form.view->FormatCellText(r, c));
    }
}

void BM_PasteRows(benchmark::State& state)
{
    CKxDatabase* db = Database();
    CBenchForm form;
    if (!db || !form.Open(db, 10)) {
        state.SkipWithError("no form");
        return;
    }
    QString text;
    // Each line has 12 fields, the last two empty, so it ends in two tabs and a newline.
    for (int r = 0; r < 10000; ++r)
        text += BenchRow(r).join(QLatin1Char('\t')) + QLatin1Char('\n');
    QApplication::clipboard()->setText(text);
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed return to ten rows, so that each paste starts from the same form. Without it the
        // rows would pile up and the count check after the loop would fail from the second
        // iteration on.
        form.doc.ResetRows(10);
        form.view->ResetView();
        form.view->SetCurrentCell(0, 0, QStringLiteral("TEXT"));
        state.ResumeTiming();
        form.view->PasteClipboard();
    }
    // Ten rows kept by the reset plus 10,000 pasted; this looks at the result of the last
    // iteration.
    if (form.doc.m_rows.size() != 10010)
        state.SkipWithError("rows not pasted");
}

} // namespace

// No iteration count is fixed here or below, so the library repeats each benchmark until its time
// is long enough to measure.
BENCHMARK(BM_PaintLargeForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTextsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintSmallForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteRows)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", TempDirPath().toUtf8());
    qputenv("HOME", TempDirPath().toUtf8());
    // Must exist before the view and the clipboard are used. It also takes its own options out of
    // argv before the benchmark library parses the rest.
    QApplication app(argc, argv);
    InitFormLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_file.reset();
    return 0;
}
