#pragma once
// The workload of one month typed per asset: the workload-method assets in service in the
// month of a workload business, and the save that rewrites the business's lines with the
// typed quantities — checked against each asset's remaining workload, in one transaction
// under the write lock, with the right and the business's state checked again inside.

#include "GdBusinessRecord.h"

#include <QList>
#include <functional>
#include <QString>

struct GdGzlEntry
{
    QString asset;
    int workload = 0;
};

// Whether the operator may type the workload of the business: its month not closed, the
// operator's own, not reviewed; FALSE with the reason.
bool CanEditGdWorkload(const CGdBusinessRecord& business, QString* reason = nullptr);

// The workload-method assets of the business's unit in service before its month, each as
// its totals (UY0 total workload, UY1 the workload depreciated). -1 when unread.
int LoadGdWorkloadAssets(CKxDatabase* db, const CGdBusinessRecord& business, CGdBusinessArray& assets);

// Writes the month's workload of each row into the business's stored lines (GdBk0), all or
// nothing. Refused (FALSE, `message` set, `failedRow` the row or -1, nothing written) without
// right 21 "10", when the business may not be edited, when the lock is refused, when a row's
// asset is no workload asset in service or has no stored line ("此行的固定资产代码发生了变化！"),
// when a workload is negative or above the asset's remaining workload ("此行本月工作量超界！"),
// or when a statement fails (the stored lines stay as they were).
[[nodiscard]] bool SaveGdWorkload(CKxDatabase* db, const CGdBusinessRecord& business,
                                  const QList<GdGzlEntry>& rows, QString* message, int* failedRow);

// Test seam: runs inside the save after the stored lines are deleted and before the new ones
// are written (a program killed there must leave the stored lines).
void SetGdWorkloadSaveSeam(std::function<void()> seam);
