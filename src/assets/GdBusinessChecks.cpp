// Checks of a business before it is written, moved or deleted.

#include "GdBusinessRecord.h"
#include "GdParams.h"

#include "KxContext.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

namespace {

bool Fail(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

} // namespace

bool CGdBusinessRecord::CheckYear(QString* message) const
{
    const int year = TextToInt(T.left(4));
    const int open = GetAppEnvironment().m_nPY;
    // With 2024 open, 2024 and 2025 pass; 2023 and 2026 are refused.
    if (year < open || year > open + 1)
        return Fail(message, QStringLiteral("业务时间超界"));
    if (yw == gdOpening && GetAppEnvironment().m_nMM != 0)
        return Fail(message, QStringLiteral("本年一月份已经月结，不能再操作年初余额"));
    QString reason;
    if (!CanEditYearData(T.left(4), &reason))
        return Fail(message, reason);
    return true;
}

bool CGdBusinessRecord::CheckOwner(QString* message) const
{
    // Opening balances are exempt: InitNew fills their OPR1 at once, so the test below would
    // refuse them as reviewed.
    if (yw == gdOpening)
        return true;
    if (OPR0 != KxContext().GetOperatorCode())
        return Fail(message, QStringLiteral("不能操作别人处理的业务"));
    if (!OPR1.isEmpty())
        return Fail(message, QStringLiteral("此业务已经复核"));
    return true;
}

// Tests the month of a business against the latest workload, depreciation, change and retirement
// of the unit. For an edited business the stored version is left out of the search, so it cannot
// block itself.
bool CGdBusinessRecord::CheckDepreciationOrder(CKxDatabase* db, bool isNew, const CGdBusinessRecord& old,
                                               QString* message) const
{
    CGdBusinessRecord refs[4];
    const int kinds[4] = {gdWorkload, gdDepreciation, gdChange, gdRetirement};
    for (int i = 0; i < 4; ++i)
        if (!FindLastOfKind(db, kinds[i], HDO, isNew, &old, &refs[i]))
            refs[i].T.clear();
    const QString month = T.left(6);
    const QString oldMonth = old.T.left(6);
    const QString d = refs[1].T.left(6);
    const char* const done[2] = {"录入工作量", "提折旧"};
    for (int i = 0; i < 2; ++i) {
        const QString ref = refs[i].T.left(6);
        if (ref.isEmpty())
            continue;
        const QString text = FormatDateText(ref) + QStringLiteral("，已") + QString::fromUtf8(done[i]) +
                             QStringLiteral("，不能再操作");
        if (yw == gdOpening)
            return Fail(message, text + QStringLiteral("年初余额"));
        // Both months count when editing, so a business can be moved neither into nor out of a
        // month before the last workload or depreciation. With depreciation in 202405, a change in
        // 202404 is refused, one in 202405 passes here.
        if (month < ref || (!isNew && oldMonth < ref))
            return Fail(message, text + QStringLiteral("此月之前的业务"));
    }
    if (yw == gdOpening || yw == gdAcquisition)
        return true;
    const bool depreciationType = yw == gdWorkload || yw == gdDepreciation;
    if (depreciationType) {
        for (int i = 2; i < 4; ++i) {
            // A workload or depreciation must fall in a later month than the last change or
            // retirement; the same month is refused too.
            if (!refs[i].T.isEmpty() && !(month > refs[i].T.left(6)))
                return Fail(message, QStringLiteral("由于有了业务：") + refs[i].Describe() +
                                         QStringLiteral("，不能操作它之前的折旧类业务：") + Describe());
        }
    }
    if (yw == gdWorkload && month == d)
        return Fail(message, QStringLiteral("本月已经计提折旧，不能再操作工作量业务"));
    // The remaining rules fix the sequence for new entries only.
    if (!isNew)
        return true;
    // With parameter 0 on, a change or retirement has to share the month of the last depreciation.
    if ((yw == gdChange || yw == gdRetirement) && GetFixedAssetParamInt(0, db) != 0 && month != d)
        return Fail(message, QStringLiteral("本月还未计提折旧"));
    if (depreciationType) {
        // A month's depreciation follows its workload: only another workload is refused by it.
        const char* const again[2] = {"录入工作量", "计提折旧"};
        for (int i = 0; i < 2; ++i) {
            const QString ref = refs[i].T.left(6);
            if (ref.isEmpty() || (i == 0 && yw == gdDepreciation))
                continue;
            if (!(month > ref))
                return Fail(message, FormatDateText(ref) + QStringLiteral("已经") + QString::fromUtf8(again[i]) +
                                         QStringLiteral("，不能再操作此月或之前的折旧类业务"));
        }
        // Leaves no gap: after depreciation for 202405 a new workload or depreciation has to be
        // for 202406. Without an earlier depreciation, any month passes here.
        if (!d.isEmpty() && month != GetNextDateCode(d))
            return Fail(message, QStringLiteral("上月还未计提折旧"));
    }
    return true;
}
