// Payslips of a month printed to PDF, SQLite (kind 0) and PostgreSQL (kind 2): 5,000 employees
// × 30 items of January 2024 (KX_BENCH_GZ_EMPLOYEES changes the employees), three pairs a line.
//   - the payslips (template 172) loaded and printed, every page, into a PDF file;
//   - beside the raw grouped query of the month's sums and the employees' names alone, and
//     that query followed by drawing the same texts and frames onto PDF pages directly.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without
// them those cases are skipped.

#include "GzSheetDoc.h"
#include "GzSheetView.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"
#include "PrintSettings.h"
#include "PrintJob.h"

#include "BenchSupport.h"
#include "PayrollBenchBook.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>

#include <memory>

namespace {

using namespace KxBench;
using namespace KxPayrollBench;

BookSet g_books;

CKxDatabase* BookOn(int kind)
{
    return g_books.On(kind, QStringLiteral("2024.vuz"), QStringLiteral("kxbench_payslips"),
                      [](CKxDatabase* db) {
                          return FillPayrollBook(db, 1) && CPrintSettings::EnsureFontTable(db)
                                 && CPrintSettings::EnsurePageSetTable(db) && CPrintSettings::EnsureFieldWidthTable(db);
                      });
}

// Prints go into one scratch file, without a dialog.
class CBenchPrintSeam : public IKxPrintSeam
{
public:
    bool PrintDialog(QPrinter&, KxPrintInfo&, QWidget*) override { return true; }
    QString AskOutputFile(QPrinter&, QWidget*) override { return File(); }
    static QString File() { return TempDirPath() + QStringLiteral("/payslips.pdf"); }
};


void BM_Payslips(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    CBenchPrintSeam seam;
    IKxPrintSeam* previous = SetKxPrintSeam(&seam);
    qsizetype slips = 0;
    for (auto _ : state) {
        CGzSheetDoc doc;
        doc.m_pDb = db;
        doc.m_nTemplate = 172;
        doc.InitDocument();
        if (!doc.m_xmc.LoadStyleItems(db, false, QStringLiteral("1"), nullptr)) {
            state.SkipWithError("no sheet style");
            break;
        }
        doc.m_nRepeat = 3;
        doc.AcceptSelection(QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("01"), false);
        doc.LoadFormat();
        doc.RefreshReadOnly();
        doc.LoadData();
        CGzSheetView view;
        view.SetDocument(&doc);
        view.resize(800, 600);
        view.OnInitialUpdate();
        if (!view.PrintSlips(ID_FILE_PRINT_DIRECT)) {
            state.SkipWithError("payslips not printed");
            break;
        }
        slips = doc.m_slips.size();
    }
    SetKxPrintSeam(previous);
    state.counters["payslips"] = double(slips);
}

struct RawSums
{
    QStringList c[4];
    QHash<QString, QString> names;
};

RawSums QueryRaw(CKxDatabase* db)
{
    RawSums raw;
    db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(XM),sum(my),max(SY) From GzBook Where T>='202401' "
                                          "And T<='202401' And XMC='1' Group By KNO,XM Order By KNO,XM"),
                           QString(), QVariantList(), raw.c, 4);
    QStringList e[2];
    db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(NA) From GzEmpl Order By KNO"), QString(),
                           QVariantList(), e, 2);
    for (qsizetype i = 0; i < e[0].size(); ++i)
        raw.names.insert(e[0][i], e[1][i]);
    return raw;
}

void BM_PayslipsRawQuery(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    qsizetype n = 0;
    for (auto _ : state)
        n = QueryRaw(db).c[0].size();
    state.counters["sums"] = double(n);
}

// The query, then per employee a title, code and name, a frame and the 30 names and values
// in a grid of three pairs a line, six payslips a page.
void BM_PayslipsRawQueryAndDraw(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    for (auto _ : state) {
        const RawSums raw = QueryRaw(db);
        QPdfWriter writer(CBenchPrintSeam::File());
        writer.setResolution(1200);
        QPainter painter(&writer);
        const int w = writer.width() / 2, h = writer.height() / 3, line = h / 14;
        int slip = -1;
        QString employee;
        int item = 0;
        QRect box;
        for (qsizetype r = 0; r < raw.c[0].size(); ++r) {
            if (raw.c[0][r] != employee) {
                employee = raw.c[0][r];
                ++slip;
                item = 0;
                if (slip > 0 && slip % 6 == 0)
                    writer.newPage();
                const int k = slip % 6;
                box = QRect((k % 2) * w, (k / 2) * h, w - 10, h - 10);
                painter.drawText(QRect(box.left(), box.top(), box.width(), line), Qt::AlignCenter,
                                 QStringLiteral("2024年01月工资单"));
                painter.drawText(QRect(box.left(), box.top() + line, box.width(), line), Qt::AlignLeft,
                                 QStringLiteral("代码：") + employee);
                painter.drawText(QRect(box.left(), box.top() + line, box.width(), line), Qt::AlignRight,
                                 QStringLiteral("姓名：") + raw.names.value(employee));
                painter.drawRect(box.adjusted(0, 2 * line, 0, 0));
            }
            const int x = box.left() + (item % 3) * (box.width() / 3), y = box.top() + (3 + item / 3) * line;
            painter.drawText(QRect(x, y, box.width() / 6, line), Qt::AlignLeft, QStringLiteral("项目") + raw.c[1][r]);
            painter.drawText(QRect(x + box.width() / 6, y, box.width() / 6, line), Qt::AlignRight, raw.c[2][r]);
            ++item;
        }
        painter.end();
    }
}

} // namespace

#define KX_PAYSLIP_BENCH(fn) KX_PAYROLL_BENCH_N(fn, 2)

KX_PAYSLIP_BENCH(BM_Payslips);
KX_PAYSLIP_BENCH(BM_PayslipsRawQuery);
KX_PAYSLIP_BENCH(BM_PayslipsRawQueryAndDraw);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    RunPayrollBenchmarks(argc, argv, QStringLiteral("0613"));
    g_books.Reset();
    QFile::remove(CBenchPrintSeam::File());
    return 0;
}
