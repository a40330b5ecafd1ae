/*
 * Writes one month's typed workload into the lines of an existing workload business. The editing
 * check and the asset list can serve a caller before typing; the save repeats both itself, because
 * the stored data may have changed since. It takes the run lock, opens a transaction, reloads the
 * lines, changes UY2 in memory, then deletes the lines and inserts them again. A refusal leaves
 * the inner lambda without a successful commit, and the outcome is handed to the caller in one
 * place at the end.
 */
#include "GdGzlEntry.h"

#include "GdDepreciation.h"
#include "GdRunLock.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"

#include <QHash>

namespace {
// The function-local static is built on first use, so the seam can be set at any point of
// start-up. An unset seam tests as false and is skipped.
std::function<void()>& WorkloadSaveSeam()
{
    static std::function<void()> seam;
    return seam;
}
} // namespace

void SetGdWorkloadSaveSeam(std::function<void()> seam)
{
    WorkloadSaveSeam() = std::move(seam);
}

bool CanEditGdWorkload(const CGdBusinessRecord& business, QString* reason)
{
    QString text;
    if (!business.CheckYear(&text) || !business.CheckOwner(&text)) {
        if (reason)
            *reason = text;
        return false;
    }
    // A month already closed keeps its workload.
    const int year = TextToInt(business.T.left(4));
    const int month = TextToInt(business.T.mid(4, 2));
    // With m_nPY 2024 and m_nMM 3, January to March 2024 are refused and April is allowed. Other
    // years are not judged by this test.
    if (year == GetAppEnvironment().m_nPY && month <= GetAppEnvironment().m_nMM) {
        if (reason)
            *reason = QStringLiteral("本月已经月结");
        return false;
    }
    return true;
}

int LoadGdWorkloadAssets(CKxDatabase* db, const CGdBusinessRecord& business, CGdBusinessArray& assets)
{
    return CGdBusinessRecord::ListDepreciableAssets(db, gdWorkloadMethod, business.HDO, business.T, assets);
}

bool SaveGdWorkload(CKxDatabase* db, const CGdBusinessRecord& business, const QList<GdGzlEntry>& rows,
                    QString* message, int* failedRow)
{
    QString text;
    int failed = -1;
    // The lock is declared before the transaction, so on every return the transaction object is
    // destroyed first and the lock released after it.
    const bool saved = [&] {
        if (!RequireRight(21, QStringLiteral("10"), &text) || !CanEditGdWorkload(business, &text))
            return false;
        CGdRunLock lock(db, QStringLiteral("录入工作量"));
        if (!lock.Held()) {
            text = QStringLiteral("不能锁定数据");
            return false;
        }
        CKxTransaction tx(db);
        if (!tx.IsActive()) {
            text = db->LastError();
            return false;
        }
        // The business as stored now: another machine may have reviewed it meanwhile.
        CGdBusinessArray lines;
        bool ok = false;
        CGdBusinessRecord stored;
        // A result of 0 with `ok` true means that the business is gone; `ok` false means that it
        // could not be read, and the database's own error is reported.
        if (stored.LoadByNumber(db, 0, business.HDO, business.T, business.DH, &lines, &ok) == 0 || !ok) {
            text = ok ? business.Describe() + QStringLiteral("已不存在！") : db->LastError();
            return false;
        }
        if (stored.yw != gdWorkload) {
            text = business.Describe() + QStringLiteral("不是工作量业务！");
            return false;
        }
        if (!CanEditGdWorkload(stored, &text))
            return false;
        CGdBusinessArray assets;
        if (LoadGdWorkloadAssets(db, stored, assets) < 0) {
            text = db->LastError();
            return false;
        }
        // Both maps lead from an asset code to an index; a code that is absent comes back as -1
        // below.
        QHash<QString, int> assetAt, lineAt;
        for (int i = 0; i < assets.size(); ++i)
            assetAt.insert(assets[i].KNO, i);
        for (int i = 0; i < lines.size(); ++i)
            lineAt.insert(lines[i].KNO, i);
        for (int r = 0; r < rows.size(); ++r) {
            const int a = assetAt.value(rows[r].asset, -1);
            const int l = lineAt.value(rows[r].asset, -1);
            if (a < 0 || l < 0) {
                failed = r;
                text = QStringLiteral("此行的固定资产代码发生了变化！");
                return false;
            }
            const int workload = rows[r].workload;
            // The limit is what remains of the total: with UY0 120 and UY1 100, a workload of 20
            // passes and 21 is refused. Zero is allowed.
            if (workload < 0 || workload > assets[a].UY0 - assets[a].UY1) {
                failed = r;
                text = QStringLiteral("此行本月工作量超界！");
                return false;
            }
            // Stored lines without a typed row keep their old UY2. If an asset is typed twice, the
            // later row wins.
            lines[l].UY2 = workload;
        }
        // The lines must be loaded before this point, since the insert below writes back those
        // same copies.
        const bool deleted = stored.DeleteRows(db);
        if (deleted && WorkloadSaveSeam())
            WorkloadSaveSeam()();
        if (!deleted || !CGdBusinessRecord::InsertMany(db, 0, lines)) {
            text = db->LastError();
            if (text.isEmpty())
                text = QStringLiteral("保存工作量失败！");
            return false;
        }
        CKxLogTask(21, 10, QStringLiteral("录入工作量：") + stored.Describe());
        if (!tx.Commit()) {
            text = db->LastError();
            return false;
        }
        return true;
    }();
    // The row stays -1 unless a row check refused, so a caller can tell a bad row from a general
    // failure.
    if (failedRow)
        *failedRow = failed;
    if (message)
        *message = saved ? QString() : text;
    return saved;
}
