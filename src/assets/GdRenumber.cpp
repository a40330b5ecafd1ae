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

// One move of a number. kind -1: the business of a unit, date and number (every kind but
// openings); 3: the whole month of `date` of the unit's depreciation; else the rows of one
// asset, date, kind and number.
struct Renumber
{
    QString unit, date, from, to;
    int kind = -1;
    QString asset;
};

int RenumberRefused(const QString& text, QString* message)
{
    if (message)
        *message = text;
    else
        KxError(text);
    return -1;
}

// Writes the moves into both tables in one transaction. A number may only land where no
// business of that unit and date still stands: moves up go from the highest number down,
// moves down from the lowest up.
bool ApplyRenumbers(CKxDatabase* db, QList<Renumber>& moves, QString* message)
{
    std::stable_sort(moves.begin(), moves.end(), [](const Renumber& a, const Renumber& b) {
        const bool upA = a.to > a.from, upB = b.to > b.from;
        if (upA != upB)
            return upA;
        return upA ? a.from > b.from : a.from < b.from;
    });
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return RenumberRefused(db->LastError(), message) == 0;
    for (const Renumber& m : std::as_const(moves)) {
        QString where;
        QVariantList values{m.to, m.unit};
        if (m.kind < 0) {
            where = QStringLiteral(" And T=? And DH=? And YW<>'0'");
            values << m.date << m.from;
        } else if (m.kind == gdDepreciation) {
            where = CGdBusinessRecord::BuildCondition(db, 2, {{2085, m.date.left(6)}}) + QStringLiteral(" And YW='3'");
        } else {
            where = QStringLiteral(" And KNO=? And T=? And DH=? And YW=?");
            values << m.asset << m.date << m.from << QString::number(m.kind);
        }
        for (int table = 0; table < 2; ++table) {
            if (!db->Execute(QStringLiteral("Update ") + GetGdBkTableName(table) +
                                 QStringLiteral(" Set DH=? Where HDO=?") + where,
                             QString(), values))
                return RenumberRefused(db->LastError(), message) == 0;
        }
    }
    if (!tx.Commit())
        return RenumberRefused(db->LastError(), message) == 0;
    return true;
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
                moves.append({u, rows[0][i], rows[1][i], to, -1, QString()});
        }
    }
    if (!ApplyRenumbers(db, moves, message))
        return -1;
    return int(moves.size());
}

namespace {

// The series of every unit under `unit` (all when empty) in `year` (every year when empty).
bool RenumberYears(CKxDatabase* db, const QString& unit, const QString& year, QString* message)
{
    if (message)
        message->clear();
    CGdRunLock lock(db, QStringLiteral("重排业务号"));
    if (!lock.Held())
        return false;
    bool ok = true;
    // Every unit and year holding businesses is its own series from 0001.
    QStringList series[2];
    db->QueryStringColumns(QStringLiteral("Select distinct rtrim(HDO),Left(T,4) From GdBk0") +
                               CGdBusinessRecord::BuildCondition(db, 1, {{2012, unit}, {2085, year}, {3081, 0}}) +
                               QStringLiteral(" Order By 1,2"),
                           QString(), QVariantList(), series, 2, &ok);
    if (!ok)
        return RenumberRefused(db->LastError(), message) == 0;
    QList<Renumber> moves;
    for (qsizetype s = 0; s < series[0].size(); ++s) {
        const QString& u = series[0][s];
        QStringList rows[4];
        db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(DH),rtrim(T),rtrim(YW) From GdBk0") +
                                   CGdBusinessRecord::BuildCondition(db, 1, {{gdExactUnit, u}, {2085, series[1][s]}, {3081, 0}}) +
                                   QStringLiteral(" Group By KNO,DH,T,YW Order By T,DH,KNO"),
                               QString(), QVariantList(), rows, 4, &ok);
        if (!ok)
            return RenumberRefused(db->LastError(), message) == 0;
        int counter = 1;
        bool monthDone[12] = {};
        for (qsizetype i = 0; i < rows[0].size(); ++i) {
            const QString& t = rows[2][i];
            const int kind = rows[3][i].toInt();
            bool isMonth = false;
            const int month = t.mid(4, 2).toInt(&isMonth);
            // A date without a month keeps its number and takes none of the series.
            if (kind == gdOpening || !isMonth || month < 1 || month > 12)
                continue;
            // A month's depreciation is one business over many asset rows: one number.
            if (kind == gdDepreciation && monthDone[month - 1])
                continue;
            if (counter > 9999)
                return RenumberRefused(QStringLiteral("执行此操作后，业务号超界！"), message) == 0;
            const QString to = ZeroPadInt(counter++, 4);
            if (kind == gdDepreciation) {
                monthDone[month - 1] = true;
                moves.append({u, t, rows[1][i], to, kind, QString()});
            } else if (to != rows[1][i]) {
                moves.append({u, t, rows[1][i], to, kind, rows[0][i]});
            }
        }
    }
    return ApplyRenumbers(db, moves, message);
}

} // namespace

bool CGdBusinessRecord::RenumberAll(CKxDatabase* db, QString* message)
{
    return RenumberYears(db, QString(), QString(), message);
}

bool CGdBusinessRecord::RenumberUnit(CKxDatabase* db, const QString& unit, QString* message)
{
    return RenumberYears(db, unit, QString(), message);
}

bool CGdBusinessRecord::RenumberYear(CKxDatabase* db, const QString& unit, const QString& year, QString* message)
{
    return RenumberYears(db, unit, year.left(4), message);
}
