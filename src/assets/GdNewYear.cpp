// The fixed-asset businesses, cards and pictures carried into a new year's data file.

#include "GdBusinessRecord.h"

#include "CopyDatabaseTable.h"
#include "GdParams.h"
#include "KxDatabase.h"
#include "KxSqlText.h"
#include "KxTransaction.h"
#include "NewDataFile.h"

#include <cmath>

namespace {

// Keeps the first message: CopyDatabaseTable may already have written a more exact cause, which
// the general database error must not replace.
bool CarryFailed(QString* message, const QString& text)
{
    if (message && message->isEmpty())
        *message = text;
    return false;
}

} // namespace

// Fills the new file in one transaction: copies businesses, replaces the old history with opening
// rows or drops retired assets from it, then brings over cards and pictures. The source is only
// read here; its clean-up is left to the finisher registered at the end.
bool CGdBusinessRecord::CarryForwardYear(CKxDatabase* source, CKxDatabase* target, QString* message)
{
    if (message)
        message->clear();
    bool ok = true;
    // The new year comes from the target, so its SysTab must be filled before this call.
    const int y = target->QueryInt(QStringLiteral("Select Max(PY) From SysTab"), QString(), QVariantList(), &ok);
    if (!ok)
        return CarryFailed(message, target->LastError());
    if (y <= 0)
        return CarryFailed(message, QStringLiteral("新年度数据文件没有年度！"));
    const QString year = QString::number(y);
    // Parameter 2 chooses between two ways: keep the whole history, or copy only businesses
    // already dated in the new year and sum up the rest as openings.
    const bool keep = GetFixedAssetParamInt(2, source) != 0;
    const QString newYear = QStringLiteral("Where T Like ") + KxLikePrefix(year, source);

    CKxTransaction tx(target);
    if (!tx.IsActive())
        return CarryFailed(message, target->LastError());
    for (int table = 0; table < 2; ++table)
        if (!CopyDatabaseTable(source, target, GetGdBkTableName(table), keep ? QString() : newYear, QString(), message))
            return CarryFailed(message, target->LastError());

    // Each asset's state at the end of the old year, per share row in GdBk1.
    const QString upToOldYear = BuildCondition(source, 1, {{2087, QString::number(y - 1)}});
    // The pass number selects both the grouping of the query and the table that receives the
    // openings, so the two tables are summed separately from the same period.
    for (int pass = 0; pass < 2; ++pass) {
        const int mask = pass == 0 ? 0x6 : 0x1 | 0x2 | 0x4 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400;
        CGdBusinessArray rows;
        CGdBusinessRecord work;
        work.Query(source, mask, upToOldYear, QString(), &rows, &ok);
        if (!ok)
            return CarryFailed(message, source->LastError());
        CGdBusinessArray openings;
        for (CGdBusinessRecord& r : rows) {
            // Sums of fractions rarely end at exactly zero, hence the tolerance. Both amounts must
            // vanish: a fully depreciated asset still has its value in MY0 and is carried on.
            if (std::fabs(r.MY0) < 1e-6 && std::fabs(r.MY1) < 1e-6) {
                // A retired asset's history stays behind; only its own rows go.
                if (pass == 0 && keep) {
                    for (int table = 0; table < 2; ++table)
                        if (!target->Execute(QStringLiteral("Delete From ") + GetGdBkTableName(table) +
                                                 QStringLiteral(" Where HDO=? And KNO=?"),
                                             QString(), {r.HDO, r.KNO}))
                            return CarryFailed(message, target->LastError());
                }
                continue;
            }
            // The kept history already yields the balance; an opening row of 5000 on top of it
            // would make the asset count as 10000.
            if (keep)
                continue;
            // The summed row becomes an opening dated the first day of the new year, such as
            // 20250101, and drops the business number and voucher references, which belong to the
            // old year.
            r.T = year + QStringLiteral("0101");
            r.DH.clear();
            r.MRY = QStringLiteral("    上年结转");
            r.OPR0 = r.OPR1 = QStringLiteral("101");
            r.TT.clear();
            r.CER.clear();
            r.REMV.clear();
            r.yw = gdOpening;
            openings.append(r);
        }
        if (!InsertMany(target, pass, openings))
            return CarryFailed(message, target->LastError());
    }

    // Cards and pictures, then those of assets without any business in the new file.
    for (const char* table : {"Gd", "GdImage"}) {
        const QString name = QString::fromLatin1(table);
        if (!source->TableExists(name) || !target->TableExists(name))
            continue;
        if (!CopyDatabaseTable(source, target, name, QString(), QString(), message) ||
            !target->Execute(QStringLiteral("Delete From ") + name + QStringLiteral(
                                 " Where Not Exists (Select * From GdBk0 Where GdBk0.HDO=") +
                             name + QStringLiteral(".HDO And GdBk0.KNO=") + name + QStringLiteral(".KNO)")))
            return CarryFailed(message, target->LastError());
    }
    if (!tx.Commit())
        return CarryFailed(message, target->LastError());

    // The old year keeps its new-year businesses until the whole carry has succeeded.
    AddCarryForwardFinisher(QStringLiteral("assets"), [year](CKxDatabase* previous, QString* text) {
        for (int table = 0; table < 2; ++table)
            if (!previous->Execute(QStringLiteral("Delete From ") + GetGdBkTableName(table) +
                                       QStringLiteral(" Where T Like ?"),
                                   QString(), {year + u'%'}))
                return CarryFailed(text, previous->LastError());
        return true;
    });
    return true;
}
