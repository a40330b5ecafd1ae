// The dialogs that open account books and the auxiliary-ledger report, on the ledger's
// benchmark book (LedgerBookGenerator.h: KX_BENCH_ROWS lines, 1,000,000 by default, 2,000 leaf
// accounts of which 300 keep auxiliary items of group 3), SQLite (kind 0) and PostgreSQL
// (kind 2), each beside the raw SQL that reads what it needs:
//   - the activity book's record filter (772) shown: its group lists come from which groups
//     the lines carry in each position; beside one distinct query of the five group digits;
//   - the auxiliary-ledger report's open dialog (779) shown and confirmed with one report per
//     unit (group 3 the output column, January); beside that distinct query and the distinct
//     units of the report's lines;
//   - a batch opening through the account book dialog (771): every first-level account with
//     its sub-accounts (all 2,000 leaves), OK pressed and the question answered Yes, without
//     and with auxiliary books; beside the grouped query of the accounts (and their items)
//     that have lines in the period.
// Each runs five times; compare the medians. A small book (KX_BENCH_ROWS=20000) runs in seconds.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER (and KX_TEST_PGPASSWORD), as
// bench/run sets them; without them the PostgreSQL cases are skipped.

#include "AuxLedgerOpenDlg.h"
#include "BookFilterDlg.h"
#include "BookStyleDlg.h"
#include "CwPrj.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxTabState.h"
#include "KxUnitChoiceDlg.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include "BenchSupport.h"
#include "LedgerBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

using namespace KxBench;

// Nobody sits at the screen: every question takes its default answer (Yes to the batch's
// question), and the last text is kept for the error report.
class CBookDialogsBenchPrompt final : public IKxPromptService
{
public:
    int MessageBox(const QString& text, const QString&, unsigned type) override
    {
        last = text;
        return KxDefaultAnswer(type);
    }
    int ChooseItem(const QStringList&, const QString&, const QString&, int) override { return -1; }
    bool AskText(const QString&, const QString&, QString&, bool) override { return false; }
    QString AskOpenFile(const QString&, const QString&, const QString&) override { return QString(); }
    QString AskSaveFile(const QString&, const QString&, const QString&) override { return QString(); }
    QString AskFolder(const QString&, const QString&) override { return QString(); }
    void BeginBusy() override {}
    void EndBusy() override {}
    void BeginProgress(const QString&, int) override {}
    bool SetProgress(int, const QString&) override { return true; }
    void EndProgress() override {}

    QString last;
};

CBookDialogsBenchPrompt g_bookDialogsPrompt;
std::unique_ptr<CKxDatabase> g_bookDialogsBooks[3];
COperatingEnvironment g_bookDialogsEnv;

CKxDatabase* BookDialogsBookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    if (!tried[kind]) {
        tried[kind] = true;
        if (kind == 2 && !HavePg())
            return nullptr;
        auto db = std::make_unique<CKxDatabase>(kind);
        CLedgerBookSpec spec;
        spec.lines = Rows();
        QString message;
        if (!OpenLedgerBenchBook(*db, kind, spec, &message)) {
            fprintf(stderr, "benchmark book of kind %d: %s\n", kind, qPrintable(message));
            return nullptr;
        }
        // The book dialog lists the carry-over flags: the book gets their table as a ledger has it.
        CLedgerBookContext ctx(db.get(), 1);
        bool ok = true;
        if (!db->TableExists(QStringLiteral("CWBZ"), &ok) && ok
            && (!ctx.CreateTemplateTables() || !ctx.InitCarryOverFlags())) {
            fprintf(stderr, "carry-over flags of kind %d: %s\n", kind, qPrintable(db->LastError()));
            return nullptr;
        }
        g_bookDialogsBooks[kind] = std::move(db);
    }
    return g_bookDialogsBooks[kind].get();
}

#define KX_BOOK_DIALOGS_BOOK(kind)                             \
    CKxDatabase* db = BookDialogsBookOn(kind);                 \
    if (!db) {                                                 \
        state.SkipWithError("no benchmark book of this kind"); \
        return;                                                \
    }                                                          \
    KxContext().SetDatabase(db);                               \
    g_bookDialogsEnv.AttachDatabase(db);

void PressButton(QWidget* dialog, int id)
{
    if (auto* button = qobject_cast<QAbstractButton*>(KxFindControl(dialog, id)))
        button->click();
}

// The raw read behind the group lists: which group digits the lines with auxiliary items
// carry in each position, in one pass.
int RawAuxUsage(CKxDatabase* db)
{
    CKxRecordset rs(0, 0, 5, db);
    if (!rs.Open(QStringLiteral("Select distinct Left(K0,1),Left(K1,1),Left(K2,1),Left(K3,1),Left(K4,1) From CWBOOK1 "
                                "Where K0<>'' Or K1<>'' Or K2<>'' Or K3<>'' Or K4<>''")))
        return -1;
    int n = 0;
    for (; !rs.IsEOF(); rs.MoveNext())
        ++n;
    return n;
}

// --- 772 ---------------------------------------------------------------------------------------

void BM_FilterDialogOpen(benchmark::State& state, int kind)
{
    KX_BOOK_DIALOGS_BOOK(kind)
    int offered = 0;
    for (auto _ : state) {
        CBookFilterDlg dlg(db, 1, CVoucherLine(), QString(), QString(), QString(), QStringLiteral("2024"),
                           QStringLiteral("01"), QStringLiteral("12"), QString(), QString(), 0, 0, 1);
        dlg.show();
        offered = 0;
        for (int group : dlg.m_groups)
            offered += group >= 0 ? 1 : 0;
        dlg.hide();
    }
    state.counters["positions"] = offered;
}

void BM_FilterDialogRaw(benchmark::State& state, int kind)
{
    KX_BOOK_DIALOGS_BOOK(kind)
    int n = 0;
    for (auto _ : state) {
        n = RawAuxUsage(db);
        if (n < 0) {
            state.SkipWithError("query failed");
            return;
        }
    }
    state.counters["rows"] = n;
}

// --- 779 ---------------------------------------------------------------------------------------

// January, group 3 at the first position as the one output column, one report per unit.
void SetUpAuxReportOpening(CAuxReportOpenDlg& dlg)
{
    dlg.m_strTitle = QStringLiteral("辅助账明细表");
    dlg.m_strYear = QStringLiteral("2024");
    dlg.m_strMonth1 = dlg.m_strMonth2 = QStringLiteral("01");
    dlg.m_bRange = 0;
    dlg.m_groups[0] = 3;
    dlg.m_columnOrder[0] = 0;
    dlg.m_bEnumerateUnits = 1;
}

void BM_AuxReportDialogOpen(benchmark::State& state, int kind)
{
    KX_BOOK_DIALOGS_BOOK(kind)
    int reports = 0;
    for (auto _ : state) {
        CAuxReportOpenDlg dlg(db);
        SetUpAuxReportOpening(dlg);
        dlg.show();
        // The benchmark book keeps no operator list, so the unit choice stays hidden; its
        // enumeration box is ticked as an operator with several units would tick it.
        if (auto* units = qobject_cast<QAbstractButton*>(KxFindControl(&dlg, 1206)))
            units->setChecked(true);
        PressButton(&dlg, IDOK);
        if (dlg.result() != IDOK) {
            state.SkipWithError(("the dialog stayed open: " + g_bookDialogsPrompt.last.toStdString()).c_str());
            return;
        }
        reports = int(dlg.m_results[0].size());
    }
    state.counters["reports"] = reports;
}

void BM_AuxReportDialogRaw(benchmark::State& state, int kind)
{
    KX_BOOK_DIALOGS_BOOK(kind)
    CAuxLedgerQuery q;
    q.groups[0] = 3;
    q.dates[0] = q.dates[1] = QStringLiteral("202401");
    CLedgerBookContext ctx(db, 1);
    const QString units = QStringLiteral("Select distinct rtrim(HDO) From CWBOOK1 ") + ctx.BuildAuxLedgerWhere(q);
    int reports = 0;
    for (auto _ : state) {
        QStringList lists[1];
        const bool usage = RawAuxUsage(db) >= 0;
        bool ok = false;
        reports = db->QueryStringColumns(units, QString(), QVariantList(), lists, 1, &ok);
        if (!usage || !ok) {
            state.SkipWithError("query failed");
            return;
        }
    }
    state.counters["reports"] = reports;
}

// --- 771 ---------------------------------------------------------------------------------------

// The first-level accounts of the book's chart: with their sub-accounts, every leaf.
QString FirstLevelAccounts()
{
    QStringList codes{QString::fromLatin1(kCustomerParent)};
    const CLedgerBookSpec spec;
    for (int i = 0; i < spec.leafAccounts - spec.customers; i += 100)
        codes.append(LedgerBenchAccount(i).left(4));
    return codes.join(u';');
}

void BM_BatchOpen(benchmark::State& state, int kind, int auxBook)
{
    KX_BOOK_DIALOGS_BOOK(kind)
    const QString codes = FirstLevelAccounts();
    QList<CCwPrj> groups;
    CCwPrj::GetAuxGroups(db, groups);
    qsizetype books = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dlg = std::make_unique<CBookStyleDlg>(db, 1, codes);
        dlg->m_auxGroups = groups;
        dlg->m_bAuxBook = auxBook;
        dlg->m_bWithSubAccounts = 1;
        dlg->m_bPeriodGiven = 1;
        dlg->m_strYear = QStringLiteral("2024");
        dlg->m_strMonth1 = QStringLiteral("01");
        dlg->m_strMonth2 = QStringLiteral("12");
        dlg->m_bRange = 1;
        dlg->show();
        // The chosen accounts, as the chart's selection leaves them.
        dlg->Chart()->CodeValue() = codes;
        state.ResumeTiming();
        KxSendCommand(dlg.get(), IDOK);
        if (dlg->result() != IDOK) {
            state.SkipWithError(("the dialog stayed open: " + g_bookDialogsPrompt.last.toStdString()).c_str());
            return;
        }
        books = dlg->m_requests.size();
        state.PauseTiming();
        dlg.reset();
        state.ResumeTiming();
    }
    state.counters["books"] = double(books);
}

void BM_BatchOpenRaw(benchmark::State& state, int kind, int auxBook)
{
    KX_BOOK_DIALOGS_BOOK(kind)
    const QString sql = auxBook ? QStringLiteral("Select rtrim(KNO),rtrim(K0),rtrim(K1),rtrim(K2),rtrim(K3),rtrim(K4) From "
                                                 "CWBOOK1 Where jc='0' And MK='4' And TT<=? "
                                                 "Group By KNO,K0,K1,K2,K3,K4")
                                : QStringLiteral("Select rtrim(KNO) From CWBOOK1 Where jc='0' And MK='4' And TT<=? "
                                                 "Group By KNO");
    int rows = 0;
    for (auto _ : state) {
        QStringList lists[6];
        bool ok = false;
        rows = db->QueryStringColumns(sql, QString(), {QStringLiteral("202412")}, lists, auxBook ? 6 : 1, &ok);
        if (!ok) {
            state.SkipWithError("query failed");
            return;
        }
    }
    state.counters["rows"] = rows;
}

// The auxiliary books under their own names.
void BM_BatchOpenAux(benchmark::State& state, int kind, int auxBook)
{
    BM_BatchOpen(state, kind, auxBook);
}

void BM_BatchOpenAuxRaw(benchmark::State& state, int kind, int auxBook)
{
    BM_BatchOpenRaw(state, kind, auxBook);
}

#define KX_BOOK_DIALOGS_BOTH(fn, ...)                                                                              \
    BENCHMARK_CAPTURE(fn, sqlite, 0 __VA_OPT__(, ) __VA_ARGS__)                                                   \
        ->Unit(benchmark::kMillisecond)                                                                            \
        ->Repetitions(5)                                                                                           \
        ->ReportAggregatesOnly(true);                                                                              \
    BENCHMARK_CAPTURE(fn, postgres, 2 __VA_OPT__(, ) __VA_ARGS__)                                                 \
        ->Unit(benchmark::kMillisecond)                                                                            \
        ->Repetitions(5)                                                                                           \
        ->ReportAggregatesOnly(true);

KX_BOOK_DIALOGS_BOTH(BM_FilterDialogOpen)
KX_BOOK_DIALOGS_BOTH(BM_FilterDialogRaw)
KX_BOOK_DIALOGS_BOTH(BM_AuxReportDialogOpen)
KX_BOOK_DIALOGS_BOTH(BM_AuxReportDialogRaw)
KX_BOOK_DIALOGS_BOTH(BM_BatchOpen, 0)
KX_BOOK_DIALOGS_BOTH(BM_BatchOpenRaw, 0)
KX_BOOK_DIALOGS_BOTH(BM_BatchOpenAux, 1)
KX_BOOK_DIALOGS_BOTH(BM_BatchOpenAuxRaw, 1)

} // namespace

namespace {

// The offscreen platform's note on every shown window says nothing about the figures.
void BookDialogsMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("propagateSizeHints")))
        return;
    fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(BookDialogsMessages);
    // The dialogs are windows: offscreen, with their settings in a scratch folder.
    QTemporaryDir settings;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState state;
    CKxTabState* previous = SetKxTabState(&state);
    state.SetRightsText(QStringLiteral("0110"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    KxContext().SetUnitCode(QString());
    g_bookDialogsEnv.m_nPY = 2024;
    g_bookDialogsEnv.m_nMM = 0;
    g_bookDialogsEnv.SetOperatorCode(QStringLiteral("101"));
    SetAppEnvironment(&g_bookDialogsEnv);
    IKxPromptService* previousPrompt = SetKxPromptService(&g_bookDialogsPrompt);
    InstallLedgerSums();
    {
        CKxUnitServiceInstaller units;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    KxContext().SetDatabase(nullptr);
    for (auto& book : g_bookDialogsBooks)
        book.reset();
    SetKxPromptService(previousPrompt);
    SetKxTabState(previous);
    return 0;
}
