// A grid form printed to PDF, offscreen, on a SQLite data file: 10,000 rows (about 400 pages)
// and 50,000 rows of 12 columns through the form's own print job, beside QPainter writing the
// same cell texts, 25 rows a page, into a QPdfWriter. The ratio of the two is the price of
// the form's page layout, print variables, rules and totals.

#include "FormDefinition.h"
#include "FormLayer.h"
#include "ForthView.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDoc.h"
#include "PrintJob.h"
#include "SystemTables.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>

#include <memory>

namespace {

using namespace KxBench;

// Describes the form stored as template 104, form 1, the same pair BM_PrintGridForm sets on its
// document: seven text columns (ids 101 to 107), then five number columns (108 to 112), with one
// block per column. BenchRow must return as many cells, in the same order.
CFormDefinition BenchDefinition(CKxDatabase* db)
{
    CFormDefinition d(db, 104, 1);
    d.sName = QStringLiteral("明细账");
    d.nTopNum = 1;
    for (int i = 1; i <= 7; ++i)
        d.AddColumn(100 + i, 1010, 0, 0, QStringLiteral("文%1/STRING/LEFT/1000").arg(i));
    for (int i = 8; i <= 12; ++i)
        d.AddColumn(100 + i, 1212, 2, 2, QStringLiteral("数%1/NUMBER/RIGHT/0010").arg(i));
    for (int c = 1; c <= 12; ++c)
        d.aBlocks.append(CFormItem(c, 1, c, 1, QStringLiteral("栏%1").arg(c)));
    return d;
}

// Builds a row from r alone, so both benchmarks print identical texts. Row 1000 starts with 摘要30-1
// (1000 % 97 = 30) and its first number is 200.25 (1000 % 800 + 0.25).
QStringList BenchRow(int r)
{
    QStringList row;
    for (int i = 1; i <= 7; ++i)
        row << QStringLiteral("摘要%1-%2").arg(r % 97).arg(i);
    // The largest value is 1199.25, which still fits the six significant digits QString::number
    // gives by default, so the fraction is not rounded away.
    for (int i = 8; i <= 12; ++i)
        row << QString::number(r % (100 * i) + 0.25);
    return row;
}

std::unique_ptr<CKxDatabase> g_file;

CKxDatabase* Database()
{
    // Set before the attempt, so a failed creation is not repeated: g_file stays null and later
    // calls return null, which the benchmark reports as an error.
    static bool tried = false;
    if (!tried) {
        tried = true;
        g_file = std::make_unique<CKxDatabase>(0);
        const QString path = TempDirPath() + QStringLiteral("/2026print.vuz");
        QFile::remove(path);
        // The order matters: first the file, then its system tables, then the form saved into
        // them. The first failure drops the database.
        if (!g_file->CreateDatabase(path) || !CSystemTables::CreateTables(g_file.get())
            || !BenchDefinition(g_file.get()).SaveToDatabase(g_file.get(), 104, 1, true))
            g_file.reset();
    }
    KxContext().SetDatabase(g_file.get());
    return g_file.get();
}

// Every print goes to one PDF file, with no dialog.
class CFileSeam : public IKxPrintSeam
{
public:
    bool PrintDialog(QPrinter&, KxPrintInfo&, QWidget*) override { return true; }
    QString AskOutputFile(QPrinter&, QWidget*) override { return file; }
    void Preview(QPrinter&, const std::function<void(QPrinter*)>&, QWidget*) override {}
    QString file = TempDirPath() + QStringLiteral("/grid-print.pdf");
};

class CBenchDoc : public CKxDoc
{
public:
    bool IsReadOnly() override { return true; }
    bool SaveData(int) override { return true; }
};

void BM_PrintGridForm(benchmark::State& state)
{
    const int rows = int(state.range(0));
    CKxDatabase* db = Database();
    if (!db) {
        state.SkipWithError("no data file");
        return;
    }
    CBenchDoc doc;
    doc.m_pDb = db;
    doc.m_nTemplate = 104;
    doc.m_entry.nForm = 1;
    doc.LoadFormat();
    doc.ResetRows(0);
    for (int r = 0; r < rows; ++r) {
        doc.m_rows.append(BenchRow(r));
        // One flag character per column; m_rowFlags must stay as long as m_rows.
        doc.m_rowFlags.append(QString(12, QLatin1Char('0')));
    }
    auto view = std::make_unique<CForthView>();
    view->SetDocument(&doc);
    view->resize(1000, 700);
    view->OnInitialUpdate();
    view->show();
    QApplication::processEvents();
    CFileSeam seam;
    // The seam lives on this stack frame, so the previous one has to be put back before the
    // function returns.
    IKxPrintSeam* previous = SetKxPrintSeam(&seam);
    bool printed = true;
    for (auto _ : state)
        printed = printed && view->OnCommand(ID_FILE_PRINT_DIRECT);
    SetKxPrintSeam(previous);
    if (!printed)
        state.SkipWithError("not printed");
    state.counters["pdf_bytes"] = double(QFileInfo(seam.file).size());
}

// The same texts, 25 rows of 12 cells a page, with QPainter alone.
void BM_PrintTextsOnly(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QList<QStringList> texts;
    for (int r = 0; r < rows; ++r)
        texts.append(BenchRow(r));
    const QString file = TempDirPath() + QStringLiteral("/texts-only.pdf");
    for (auto _ : state) {
        // Writer and painter are made inside the loop and the painter is destroyed first, so
        // finishing the PDF is part of the timed work.
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(600);
        QPainter painter(&writer);
        QFont font(QStringLiteral("宋体"));
        font.setPointSize(9);
        painter.setFont(font);
        const int width = painter.device()->width() / 12;
        // Of 27 slots, 25 hold rows and one stays blank at the top and bottom: rows 0 and 25 both
        // sit at y = height, row 24 at 25 * height.
        const int height = painter.device()->height() / 27;
        for (int r = 0; r < rows; ++r) {
            if (r > 0 && r % 25 == 0)
                writer.newPage();
            const int y = (r % 25 + 1) * height;
            for (int c = 0; c < 12; ++c)
                painter.drawText(QRect(c * width, y, width, height), Qt::AlignLeft | Qt::AlignVCenter, texts[r][c]);
        }
    }
    state.counters["pdf_bytes"] = double(QFileInfo(file).size());
}

} // namespace

// The argument is the row count, read through range(0); the iteration count is fixed, so a form is
// printed once per row count.
BENCHMARK(BM_PrintGridForm)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrintTextsOnly)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // A platform chosen by the caller is kept. This must come before QApplication is built, which
    // reads the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", TempDirPath().toUtf8());
    qputenv("HOME", TempDirPath().toUtf8());
    QApplication app(argc, argv);
    InitFormLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the database while QApplication still exists, not during static destruction after
    // main.
    g_file.reset();
    return 0;
}
