// The table dialog (760) on the 50,550-record customer list, offscreen, on SQLite (kind 0)
// and PostgreSQL (kind 2), beside the bare select of the same rows:
//   - the dialog opened on the tree page (树型);
//   - opened on the multi-level list (多级列表);
//   - opened for a mnemonic search ("KJSY", the initials of 科技实业, which about 40 customers
//     hold: the list shows those rows);
//   - the list reloaded after one record was inserted;
//   - the bare select of every record into a record array.

#include "CustomerTable.h"
#include "KxContext.h"
#include "KxTabDlg.h"
#include "KxTabListCtrl.h"
#include "KxTabTreeCtrl.h"
#include "KxUiSettings.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

using namespace KxBench;

class CEditableCustomerTab : public CCustomerTab
{
    KX_DECLARE_TAB(CEditableCustomerTab)

public:
    CEditableCustomerTab() { InitValueArrays(); }
    int GetOption(QObject*, int question) const override { return question == 1 ? 1 : 0; }
};

#define KX_BENCH_DB(kind)                                                   \
    CKxDatabase* db = TableOn(kind);                                        \
    if (!db) {                                                              \
        state.SkipWithError("no database of this kind");                    \
        return;                                                             \
    }                                                                       \
    KxContext().SetDatabase(db);

// Opens and closes the dialog on `page`, with the mnemonic search text `mnemonic`.
void OpenDialog(benchmark::State& state, int kind, int page, const QString& mnemonic)
{
    KX_BENCH_DB(kind)
    const CEditableCustomerTab cls;
    int rows = 0;
    for (auto _ : state) {
        if (!KxWriteUiSetting(QString(), QStringLiteral("Tab760_Index"), QString::number(page)))
            state.SkipWithError("settings not writable");
        CKxTabDlg dlg(0, 760, db, 1, nullptr, &cls);
        dlg.m_tabs.m_strMnemonic = mnemonic;
        dlg.GetTable()->CodeValue() = QStringLiteral("250599");
        dlg.show();
        rows = page == 2 ? dlg.GetTree()->topLevelItem(0)->childCount() : dlg.GetList()->GetRowCount();
        dlg.reject();
    }
    state.counters["rows"] = rows;
}

void BM_OpenTree(benchmark::State& state, int kind)
{
    OpenDialog(state, kind, 2, QString());
}

void BM_OpenMultiLevelList(benchmark::State& state, int kind)
{
    OpenDialog(state, kind, 1, QString());
}

void BM_OpenMnemonicSearch(benchmark::State& state, int kind)
{
    OpenDialog(state, kind, 1, QStringLiteral("KJSY"));
}

void BM_ReloadAfterInsert(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    const CEditableCustomerTab cls;
    if (!KxWriteUiSetting(QString(), QStringLiteral("Tab760_Index"), QStringLiteral("1")))
        state.SkipWithError("settings not writable");
    CKxTabDlg dlg(0, 760, db, 1, nullptr, &cls);
    dlg.show();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CEditableCustomerTab record;
        record.CodeValue() = QStringLiteral("9901%1").arg(n++, 4, 10, QLatin1Char('0'));
        record.ParentValue() = QStringLiteral("9901");
        record.NameValue() = NameOf(n);
        const bool inserted = record.InsertRecord(db, 0);
        state.ResumeTiming();
        if (!inserted) {
            state.SkipWithError("insert failed");
            break;
        }
        dlg.GetTable()->CodeValue() = record.CodeValue();
        dlg.GetList()->Reload();
        dlg.GetList()->RestoreSelection();
    }
    state.counters["rows"] = dlg.GetList()->GetRowCount();
    dlg.reject();
    if (!db->Execute(QStringLiteral("Delete From KHBENCH Where KNO Like '9901%'")))
        state.SkipWithError("clean-up failed");
}

void BM_BareSelect(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    CEditableCustomerTab t;
    CKxTabArray records;
    const QString unit;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.LoadByKey(db, 0, QString(), &records, CKxTab::MATCH_BRANCH, &unit, 0));
    state.counters["rows"] = records.GetSize();
}

} // namespace

BENCHMARK_CAPTURE(BM_OpenTree, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenTree, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenMultiLevelList, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenMultiLevelList, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenMnemonicSearch, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenMnemonicSearch, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReloadAfterInsert, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReloadAfterInsert, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSelect, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSelect, postgres, 2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Offscreen, with the window settings in a folder of the run's own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", TempDirPath().toUtf8());
    qputenv("HOME", TempDirPath().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxBench::g_server.reset();
    KxBench::g_file.reset();
    return 0;
}
