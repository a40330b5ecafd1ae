#pragma once
// The ledger's answer to the report formulas' figures: one grouped query of the auxiliary-ledger
// sums of book 1 per scope (data file, units, months, measure), the same sums that the balance and
// turnover table reads.

#include "ReportFigures.h"

struct CAuxLedgerSum;

class CLedgerFigureSource final : public IKxReportFigureSource
{
public:
    bool LoadFigureRows(const KxFigureScope& scope, QList<KxFigureRow>& rows, QString* error) override;
    // One figure row of a sum: the account and the five auxiliary codes as stored, the balance
    // before the period, the period's and the year's turnover.
    static KxFigureRow MakeRow(const CAuxLedgerSum& sum);
};

// Installs the ledger's figure source (once, at the start of the report layer).
void InstallLedgerFigureSource();
