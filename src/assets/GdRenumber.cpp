// Batch renumbering of a year's business numbers.

#include "GdBusinessRecord.h"

#include "GdRunLock.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxTransaction.h"

#include <algorithm>

namespace {

struct Renumber
{
    QString unit, date, from, to;
};

int RenumberRefused(const QString& text, QString* message)
{
    if (message)
        *message = text;
    else
        KxError(text);
    return -1;
}

} // namespace

int CGdBusinessRecord::RenumberBusinesses(CKxDatabase* db, const QString& date, const QString& start,
                                          const QString& unit, int shift, QString* message)
{
    if (message)
        message->clear();
    CGdRunLock lock(db, QStringLiteral("成批操作业务号"));
    if (!lock.Held())
        return -1;
    const QString year = date.left(4);
    bool ok = true;
    // Numbers belong to a unit: each unit holding businesses of the year is its own series.
    QStringList units;
    db->QueryStringColumns(QStringLiteral("Select distinct rtrim(HDO) From GdBk0") +
                               BuildCondition(db, 1, {{2012, unit}, {2085, year}, {3081, 0}}) +
                               QStringLiteral(" Order By rtrim(HDO)"),
                           QString(), QVariantList(), &units, 1, &ok);
    if (!ok)
        return RenumberRefused(db->LastError(), message);
    QList<Renumber> moves;
    for (const QString& u : std::as_const(units)) {
        QString where = BuildCondition(db, 1, {{gdExactUnit, u}, {2085, year}, {3081, 0}});
        if (shift != 0)
            where += QStringLiteral(" And DH>=") + KxSqlLiteral(start, db);
        QStringList rows[2];
        db->QueryStringColumns(QStringLiteral("Select rtrim(T),rtrim(DH) From GdBk0") + where +
                                   QStringLiteral(" Group By T,DH Order By T,DH"),
                               QString(), QVariantList(), rows, 2, &ok);
        if (!ok)
            return RenumberRefused(db->LastError(), message);
        const int n = int(rows[0].size());
        for (int i = 0; i < n; ++i) {
            const long target = shift == 0 ? i + 1 : TextToLong(rows[1][i]) + shift;
            if (target < 1 || target > 9999 || n > 9999)
                return RenumberRefused(QStringLiteral("执行此操作后，业务号超界！"), message);
            const QString to = ZeroPadInt(int(target), 4);
            if (to != rows[1][i])
                moves.append({u, rows[0][i], rows[1][i], to});
        }
    }
    // A number may only land where no business of that unit and date still stands: moves up
    // go from the highest number down, moves down from the lowest up.
    std::stable_sort(moves.begin(), moves.end(), [](const Renumber& a, const Renumber& b) {
        const bool upA = a.to > a.from, upB = b.to > b.from;
        if (upA != upB)
            return upA;
        return upA ? a.from > b.from : a.from < b.from;
    });
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return RenumberRefused(db->LastError(), message);
    for (const Renumber& m : std::as_const(moves)) {
        for (int table = 0; table < 2; ++table) {
            if (!db->Execute(QStringLiteral("Update ") + GetGdBkTableName(table) +
                                 QStringLiteral(" Set DH=? Where HDO=? And T=? And DH=? And YW<>'0'"),
                             QString(), {m.to, m.unit, m.date, m.from}))
                return RenumberRefused(db->LastError(), message);
        }
    }
    if (!tx.Commit())
        return RenumberRefused(db->LastError(), message);
    return int(moves.size());
}
