#pragma once
// The accounting links of fixed assets: link kinds 2100 固定资产, 2101 累计折旧, 2102 折旧费用,
// 2103 取得方式 and 2104 固定资产清理, their definitions for the link window, the vouchers and
// the balance comparison with the ledger, and the reset when the link setting changes.

#include "ToZwLink.h"

#include <QList>

class CKxDatabase;

// The kinds; with `inUseOnly` only those the parameters use (none while the module is not
// linked with the ledger, no 2101 and 2102 without depreciation).
QList<int> GetGdLinkKinds(bool inUseOnly);
// The definition of a kind; an unknown kind holds only the kind, the module and the right.
CToZwLinkSet GetGdLinkSet(int kind);
// Deletes every link of the five kinds and empties the voucher references (TT, CER) of every
// business. FALSE when a statement failed; the caller's transaction then undoes the rest.
[[nodiscard]] bool ClearGdLedgerLinks(CKxDatabase* db);

// The five link definitions over a run of voucher lines.
class CGdLinkLookup : public CToZwLinkRun
{
public:
    CGdLinkLookup();
};
