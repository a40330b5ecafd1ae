#pragma once
// The calculator of the auxiliary-ledger detail report's value columns: the expression
// calculator with three functions of its own over the report's sum records,
//   y (balance), f (turnover), n (net turnover),
// each optionally prefixed "xm" (single-entry records) and "sl"/"wb" (quantity, foreign
// amount), followed by "j"/"d" (direction, debit by default) and for y "c"/"m" (opening or
// closing, closing by default), and ending in digits that name carry-over flags. Arguments:
// 0 a code list ("acct\aux0\aux1...;..." with wildcards), 1 the year flag ("1": year figures),
// 2 and 3 unused, 4 a filter of origins (Jc), 5 more carry-over flags.
//
// A function adds up the records that belong to the current row (the row's item codes at
// the report's nesting positions) and match the code list. Amounts are divided by the amount
// unit's factor and rounded to the decimals. Records are found through an index of the sum
// list built once, not by a scan per cell.

#include "Caculate.h"
#include "LedgerSums.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class CCkCaculate : public CCaculate
{
    KX_CACULATE_CLASS(CCkCaculate)

public:
    CCkCaculate();
    ~CCkCaculate() override;

    // The report's sum records (not owned; they outlive the calculator) and the dimension at
    // each nesting position 0-5 (0-4 auxiliary positions K0-K4, 5 the account, -1 none).
    void SetSums(const QList<CAuxLedgerSum>* sums, const int columnOrder[6]);
    // The item codes of the row being evaluated, positions 0-5 (empty: not on the row's path).
    void SetRowCodes(const QStringList& codes);

    // The amount divided by the unit's factor and rounded to the decimals.
    double ScaleToUnit(double amount) const;
    static double UnitFactor(int unit);

    bool CallExtraFunction(const QString& name, const QString& arguments, QString& result, int& type) override;
    // A copy keeps the sums, the row, the amount unit and the decimals, so that these
    // functions nested in another function's argument are scaled like the others.
    void CopyContextTo(CCaculate& other) const override;

    int m_nDecimals = 2;
    int m_nAmountUnit = 0;
    // The wildcard style of the code list's patterns (0 "*"/"?", else "%"/"_").
    int m_nWildcardMode = 0;

private:
    struct Index;
    // The records of the current row, from the index; computed on first use per row.
    const QList<int>& RowRecords();

    const QList<CAuxLedgerSum>* m_pSums = nullptr;
    int m_columnOrder[6] = {-1, -1, -1, -1, -1, -1};
    QStringList m_rowCodes;
    std::shared_ptr<Index> m_index;
    QList<int> m_rowRecords;
    bool m_bRowReady = false;
    // The code list last split into tuples, with per part whether it holds a wildcard.
    QString m_strTupleText;
    QList<QStringList> m_tuples;
    QList<QList<bool>> m_tupleWildcards;
};
