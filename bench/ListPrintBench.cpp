// A list of 50,000 rows printed to PDF as a ruled table with the default page set-up (27 rows
// a page, about 1,850 pages), beside QPainter writing the same texts, 27 rows a page, into a
// QPdfWriter. The ratio of the two is the price of the list job: settings, rules, clipping
// and page macros.

#include "FormLayer.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxListCtrl.h"
#include "ListPrintJob.h"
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

// Each text depends on r alone, so both benchmarks write identical cells and can be compared. Row
// 12345 gives V012345, 2026-10-26 (12345 % 12 = 9 and 12345 % 28 = 25, each plus 1), summary
// number 381 and amount 12345.45. Months and days are not padded to two digits.
QStringList ListRow(int r)
{
    return {QStringLiteral("V%1").arg(r, 6, 10, QLatin1Char('0')), QStringLiteral("2026-%1-%2").arg(r % 12 + 1).arg(r % 28 + 1),
            QStringLiteral("摘要第%1行").arg(r % 997), QStringLiteral("%1.%2").arg(r % 100000).arg(r % 100, 2, 10, QLatin1Char('0')),
            QStringLiteral("张三")};
}

std::unique_ptr<CKxDatabase> g_file;

// Builds the data file on the first call and hands out the same object afterwards. A failed build
// leaves g_file null and is not tried again, so later calls return null too and the caller has to
// check.
CKxDatabase* Database()
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        g_file = std::make_unique<CKxDatabase>(0);
        const QString path = TempDirPath() + QStringLiteral("/2026listprint.vuz");
        QFile::remove(path);
        if (!g_file->CreateDatabase(path) || !CSystemTables::CreateTables(g_file.get()))
            g_file.reset();
    }
    // Runs on every call, also after a failure, when it sets the context's database to null.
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
    QString file = TempDirPath() + QStringLiteral("/list-print.pdf");
};

// The list is filled before the timed loop, so the measurement covers making the job, its settings
// and the printing, but not the building of rows.
void BM_PrintList(benchmark::State& state)
{
    const int rows = int(state.range(0));
    CKxDatabase* db = Database();
    if (!db) {
        state.SkipWithError("no data file");
        return;
    }
    CKxListCtrl list;
    list.SetColumns({QStringLiteral("凭证号"), QStringLiteral("日期"), QStringLiteral("摘要"), QStringLiteral("金额"),
                     QStringLiteral("制单")},
                    {80, 90, 220, 110, 70});
    for (int r = 0; r < rows; ++r)
        list.AddRow(ListRow(r));
    CFileSeam seam;
    // The seam is a local object, so the previous one must be put back before this function
    // returns, or the print code would keep a pointer to a dead object.
    IKxPrintSeam* previous = SetKxPrintSeam(&seam);
    bool printed = true;
    int pages = 0;
    for (auto _ : state) {
        CListPrintJob job(&list, db);
        job.m_settings.Number = 4242;
        job.m_settings.Texts[0] = QStringLiteral("凭证清单");
        // Once a print has failed, the && keeps later iterations from printing, and the failure is
        // reported after the loop.
        printed = printed && job.PrintPages(ID_FILE_PRINT_DIRECT);
        pages = job.m_nPages;
    }
    SetKxPrintSeam(previous);
    if (!printed)
        state.SkipWithError("not printed");
    state.counters["pages"] = pages;
    state.counters["pdf_bytes"] = double(QFileInfo(seam.file).size());
}

// The same texts, 27 rows of 5 cells a page, with QPainter alone.
void BM_ListTextsOnly(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QList<QStringList> texts;
    for (int r = 0; r < rows; ++r)
        texts.append(ListRow(r));
    const QString file = TempDirPath() + QStringLiteral("/list-texts-only.pdf");
    for (auto _ : state) {
        // Writer and painter are made anew for each iteration. The painter is declared second and
        // so destroyed first, which ends the painting while the writer still exists; the file is
        // complete before its size is read below.
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(600);
        QPainter painter(&writer);
        QFont font(QStringLiteral("宋体"));
        font.setPointSize(9);
        painter.setFont(font);
        const int width = painter.device()->width() / 5;
        // The page is cut into 30 slots, of which the rows use 1 to 27; one stays free above them
        // and two below.
        const int height = painter.device()->height() / 30;
        for (int r = 0; r < rows; ++r) {
            // The writer starts with a page of its own, so row 0 must not ask for one. Row 27 is
            // the first to do so and goes back to slot 1.
            if (r > 0 && r % 27 == 0)
                writer.newPage();
            const int y = (r % 27 + 1) * height;
            for (int c = 0; c < 5; ++c)
                painter.drawText(QRect(c * width, y, width, height), Qt::AlignLeft | Qt::AlignVCenter, texts[r][c]);
        }
    }
    state.counters["pdf_bytes"] = double(QFileInfo(file).size());
}

} // namespace

BENCHMARK(BM_PrintList)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ListTextsOnly)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // Qt reads the platform when QApplication is constructed, so this must come first. A platform
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", TempDirPath().toUtf8());
    qputenv("HOME", TempDirPath().toUtf8());
    QApplication app(argc, argv);
    InitFormLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the database while the QApplication still exists; as a global it would otherwise be
    // destroyed only after main has returned.
    g_file.reset();
    return 0;
}
