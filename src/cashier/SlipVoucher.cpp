/*
 * Turns a list of cashier documents into voucher lines and afterwards marks those documents with
 * the voucher they went into. BuildSlipVoucherLines reads the rows in batches, sorts them back to
 * their documents in memory and removes from the list those that have no rows. LinkSlipVouchers
 * has to be given that same shortened list, once the voucher's period and number are known.
 * SlipVoucherDefaultDate stands apart and looks at the first document alone.
 */
#include "SlipVoucher.h"

#include "AccountingPeriods.h"
#include "Bk.h"
#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "SlipKind.h"
#include "KxTabArray.h"
#include "VoucherBook.h"
#include "YsMoneyRecord.h"

#include <QHash>

namespace {

// Bound values per statement stay well below every back end's limit.
constexpr int kNumbersPerRead = 400;

// Returns false in every case, so a caller can set the text and leave in one statement; `message`
// may be null.
bool Fail(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

// The rows of the documents' numbers in the unit's tree, in number and line order, read in
// a few statements; FALSE when a read failed.
bool ReadDocumentRows(CKxDatabase* db, const QString& unit, const CSlipVoucherList& docs,
                      QList<CYsMoneyRecord>& rows)
{
    QStringList numbers = docs.numbers;
    // A number that fell into two batches would have its rows read twice, and its amounts would be
    // posted twice.
    numbers.removeDuplicates();
    for (int at = 0; at < numbers.size(); at += kNumbersPerRead) {
        const QStringList part = numbers.mid(at, kNumbersPerRead);
        QVariantList params;
        // Way and period are left open because the list may mix them; Matches narrows the rows
        // down per document later.
        QString where = CYsMoneyRecord::BuildWhere(docs.kind, -1, &unit, QString(), nullptr, QString(), QString(),
                                                   QString(), QString(), 1, params);
        where += QStringLiteral(" And DH In (") + QStringList(QList<QString>(part.size(), QStringLiteral("?"))).join(u',')
                 + u')';
        // The number placeholders stand behind those of BuildWhere, so their values have to follow
        // the ones it put into `params`. With 900 numbers the batches are 400, 400 and 100.
        for (const QString& n : part)
            params.append(n);
        QList<CYsMoneyRecord> read;
        CYsMoneyRecord reader;
        if (reader.LoadRows(where, params, QStringLiteral("Order By DH,RN"), &read, db) < 0)
            return false;
        rows += read;
    }
    return true;
}

// The period is compared as a prefix: "2004" accepts a row of 200403, and an empty period accepts
// every row. A negative way accepts any way.
bool Matches(const CYsMoneyRecord& row, int way, const QString& period, const QString& number)
{
    return row.DH == number && (way < 0 || row.Fs == way) && row.TT.startsWith(period);
}

} // namespace

// The three lists are parallel, so index i has to go from all of them or later documents would get
// another one's way and period.
void CSlipVoucherList::RemoveAt(int i)
{
    ways.removeAt(i);
    periods.removeAt(i);
    numbers.removeAt(i);
}

bool BuildSlipVoucherLines(CKxDatabase* db, const QString& unit, CSlipVoucherList& docs,
                           QList<CVoucherLine>& lines, QList<CVoucherLine>& auxLines, QString* message)
{
    lines.clear();
    auxLines.clear();
    // The right depends on the kind: 49 for kind 0, 55 for kind 3.
    if (!RequireRight(kCashierModule, QString::number(49 + 2 * docs.kind), message))
        return false;
    QList<CYsMoneyRecord> rows;
    if (!ReadDocumentRows(db, unit, docs, rows))
        return Fail(message, db->LastError());

    // The double-entry chart and the fund accounts, read once.
    CKxTabArray accounts, funds;
    CCwPrj chart(1);
    CBk bk;
    if (chart.LoadByKey(db, 1, QString(), &accounts, CKxTab::MATCH_BRANCH, &unit, 0) < 0
        || bk.LoadByKey(db, 0, QString(), &funds, CKxTab::MATCH_BRANCH, &unit, 0) < 0)
        return Fail(message, db->LastError());
    // The map points into `accounts`, which therefore must not change while the map is in use.
    QHash<QString, const CCwPrj*> accountByCode;
    for (int i = 0; i < accounts.size(); ++i) {
        const auto* a = dynamic_cast<const CCwPrj*>(&accounts.ElementAt(i));
        if (a)
            accountByCode.insert(a->CodeValue().trimmed(), a);
    }
    QHash<QString, QString> kkoByFund;
    for (int i = 0; i < funds.size(); ++i) {
        const CKxTab& f = funds.ElementAt(i);
        kkoByFund.insert(f.CodeValue().trimmed(), f.TextValue(CBk::kDoubleAccount).trimmed());
    }

    // The loop head has no increment: after RemoveAt the next document sits at index i, so i moves
    // on only after a document has been handled.
    for (int i = 0; i < docs.numbers.size();) {
        QList<const CYsMoneyRecord*> docRows;
        for (const CYsMoneyRecord& r : rows)
            if (Matches(r, docs.ways.value(i, -1), docs.periods.value(i), docs.numbers[i]))
                docRows.append(&r);
        if (docRows.isEmpty()) {
            // Deleted meanwhile: left out, and not linked.
            docs.RemoveAt(i);
            continue;
        }
        const CYsMoneyRecord& head = *docRows.first();
        // The first row stands for the whole document. One document already marked ends the build,
        // and `lines` may by then hold lines of earlier documents, so the lists count only when
        // the function returns true.
        if (!head.KTT.isEmpty() || !head.Cer.isEmpty())
            return Fail(message, QStringLiteral("单据(%1)已生成记账凭证！").arg(head.DH));
        const int direction = head.GetDirection();
        for (const CYsMoneyRecord* row : std::as_const(docRows)) {
            CVoucherLine l;
            l.KNO = row->KNO;
            l.MRY = row->Mry;
            l.F = -direction;
            l.MY = row->My;
            if (row->typ == 1 && !row->KNO.isEmpty()) {
                if (const CCwPrj* account = accountByCode.value(row->KNO)) {
                    lines.append(l);
                    if (account->GetAuxGroupCount() > 0) {
                        CVoucherLine aux = l;
                        // A code is kept only where the account has a group in that position; the
                        // other positions are emptied, whatever the row holds there.
                        for (int k = 0; k < 5; ++k)
                            aux.K[k] = account->GetAuxGroup(k) != -1 ? row->K[k] : QString();
                        auxLines.append(aux);
                    }
                }
            }
            // The fund side is written per row, not once per document. An unknown fund and one
            // without a double-entry account both give an empty text here and no line.
            const QString kko = kkoByFund.value(row->MNO[0]);
            if (!kko.isEmpty()) {
                CVoucherLine fund = l;
                fund.KNO = kko;
                fund.F = direction;
                lines.append(fund);
            }
        }
        ++i;
    }
    return true;
}

bool LinkSlipVouchers(CKxDatabase* db, const QString& unit, const CSlipVoucherList& docs,
                      const QString& voucherPeriod, const QString& voucherNumber)
{
    // One statement per way and period of the documents (and per few hundred numbers).
    QList<QPair<int, QString>> groups;
    QList<QStringList> numbers;
    // BuildWhere takes a single way and period, so the numbers are collected by that pair;
    // groups[g] and numbers[g] belong together. Documents of ways 1, 2 and 1 in the same year make
    // two groups, the first with two numbers.
    for (int i = 0; i < docs.numbers.size(); ++i) {
        const QPair<int, QString> key(docs.ways.value(i, -1), docs.periods.value(i));
        qsizetype g = groups.indexOf(key);
        if (g < 0) {
            groups.append(key);
            numbers.append(QStringList());
            g = groups.size() - 1;
        }
        numbers[g].append(docs.numbers[i]);
    }
    for (qsizetype g = 0; g < groups.size(); ++g) {
        for (int at = 0; at < numbers[g].size(); at += kNumbersPerRead) {
            const QStringList part = numbers[g].mid(at, kNumbersPerRead);
            // The two Set values come first, as their placeholders precede those of the condition.
            QVariantList params{voucherPeriod, voucherNumber};
            QString where = CYsMoneyRecord::BuildWhere(docs.kind, groups[g].first, &unit, groups[g].second, nullptr,
                                                       QString(), QString(), QString(), QString(), 1, params);
            where += QStringLiteral(" And DH In (") + QStringList(QList<QString>(part.size(), QStringLiteral("?"))).join(u',')
                     + u')';
            for (const QString& n : part)
                params.append(n);
            // The voucher dialog says why; the statement's own error box would say it twice.
            if (!db->Execute(QStringLiteral("Update YsMoney Set KTT=?,Cer=?") + where, QString(), BoundValues(params), 1,
                             false))
                return false;
        }
    }
    return true;
}

QString SlipVoucherDefaultDate(CKxDatabase* db, const QString& unit, const CSlipVoucherList& docs)
{
    if (docs.numbers.isEmpty())
        return QString();
    CYsMoneyRecord first;
    if (first.LoadSlipSummary(&unit, docs.kind, docs.ways.value(0, -1), docs.periods.value(0), docs.numbers[0], db) <= 0)
        return QString();
    // TT begins with four digits of year and two of month: "200403" asks for month 3 of 2004.
    CAccountingPeriods periods(db, 1);
    return periods.GetMonthDate(first.TT.left(4).toInt(), first.TT.mid(4, 2).toInt(), 1);
}
