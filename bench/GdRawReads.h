#pragma once
// The raw side of the fixed-asset benchmarks: statements run as the database layer runs them,
// every value of every row fetched as text.

#include "KxDatabase.h"

#include <benchmark/benchmark.h>

#include <QSqlQuery>
#include <QSqlRecord>

// Runs the statements once per iteration; the rows of the last iteration, -1 (the benchmark
// skipped with the database's message) when one could not run.
template <int N>
int RunRawReads(benchmark::State& state, CKxDatabase* db, const QString (&statements)[N])
{
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const QString& sql : statements) {
            QSqlQuery q;
            if (!db->OpenQuery(q, db->TranslateSql(sql), QVariantList(), true)) {
                state.SkipWithError(qPrintable(db->LastError()));
                return -1;
            }
            const int columns = q.record().count();
            double sum = 0;
            while (q.next()) {
                for (int c = 0; c < columns; ++c)
                    sum += q.value(c).toString().size();
                ++rows;
            }
            benchmark::DoNotOptimize(sum);
        }
    }
    return rows;
}
