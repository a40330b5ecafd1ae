#pragma once
// The ledger side of payroll: the four payroll link kinds (600 wage expense, 601 wages
// payable, 602 other payables, 603 cash), each keyed by department, sheet style, item and
// employee, and the voucher lines one month of payroll gives under them. Nothing here writes:
// the voucher generation base merges, checks and saves the lines in its own transaction.

#include <QList>
#include <QString>

#include "ToZwLink.h"

class CKxDatabase;
class CVoucherLine;

// The definition of payroll link kind `kind`: its name and account property for 600 to 603
// (none for another kind), the four elements, module 6 and the payroll right "12" its links
// need.
CToZwLinkSet MakeGzLinkSet(int kind);

// The text of voucher type 0 to 3 ("工资计提凭证", "工资发放凭证", "工资凭证", "工资提发凭证").
QString GetGzVoucherTypeText(int type);
// Whether voucher type `type` uses link kind `kind`.
bool GzVoucherUsesKind(int type, int kind);

// The link sets of kinds 600..603 over one run of a month.
class CGzLinkLookup : public CToZwLinkRun
{
public:
    CGzLinkLookup();
};

// The lines of one month (six digits) of `unit` (its tree and the public rows) for voucher type
// 0 to 3: 1 when every row was processed; 0 when a row names an undefined item (the message
// says which; the lines made so far stay), the rows could not be read or the operator lacks
// payroll right 12. A missing link leaves its message and no line.
int BuildGzVoucherLines(CKxDatabase* db, int type, const QString& unit, const QString& month, QList<CVoucherLine>& lines,
                        QString* message);
