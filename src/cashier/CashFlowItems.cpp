/*
 * Serves the ledger's cash-flow interface by passing nearly every call on to CCshf. The two calls
 * that open windows go through function objects set by SetCashFlowDialogs, so the rest works
 * without any window. InstallCashFlowItems puts the one object into the seam.
 */
#include "CashFlowItems.h"

#include "Cshf.h"
#include "KxDatabase.h"
#include "KxTabArray.h"

#include <utility>

namespace {
KxCashFlowChooser g_chooser;
KxCashFlowAmountView g_amounts;
} // namespace

bool CCashFlowItems::CreateTable(CKxDatabase* db)
{
    return CCshf().CreateTable(db, 0);
}

bool CCashFlowItems::InsertDefaultItems(CKxDatabase* db)
{
    return CCshf().InsertDefaultItems(db);
}

QString CCashFlowItems::ChooseItem(const QString& current)
{
    // Without a chooser the current code comes back, as if nothing new had been chosen.
    return g_chooser ? g_chooser(current) : current;
}

int CCashFlowItems::BuildVoucherCashFlow(CKxDatabase* db, bool quiet, QList<CVoucherLine>& lines,
                                         const QList<CVoucherLine>* extra, QString* message)
{
    return CCshf::BuildVoucherCashFlow(db, quiet, lines, extra, message);
}

int CCashFlowItems::BuildCashFlowForVouchers(CKxDatabase* db, const QList<CVoucherHeader>& headers,
                                             QList<CVoucherLine>& out, QString* message)
{
    return CCshf::BuildCashFlowForVouchers(db, headers, out, message);
}

int CCashFlowItems::RegenerateCashFlow(CKxDatabase* db)
{
    return CCshf::RegenerateCashFlow(db, true, nullptr);
}

double CCashFlowItems::SumAmount(const QString& item, const QList<CVoucherLine>& rows)
{
    return CCshf::SumAmount(item, rows);
}

int CCashFlowItems::LoadItemLinksFor(CKxDatabase* db, const QString& item, QList<CVoucherLine>& links)
{
    return CCshf::LoadItemLinksFor(db, item, links);
}

void CCashFlowItems::ShowItemAmounts(const QList<CVoucherLine>& rows)
{
    // With no view installed the call does nothing.
    if (g_amounts)
        g_amounts(rows);
}

// --- cash-flow sums ---
int CCashFlowItems::LoadAllItems(CKxDatabase* db, CKxTabArray& items)
{
    // The array is emptied first, so the size returned counts only the items of this load.
    items.RemoveAll();
    // An empty key matched as a branch takes in the whole tree.
    const int n = CCshf().LoadByKey(db, 0, QString(), &items, CKxTab::MATCH_BRANCH, nullptr, 0);
    return n < 0 ? -1 : items.size();
}
// --- end cash-flow sums ---
int CCashFlowItems::BuildDefaultItems(CKxTabArray& records)
{
    return CCshf::BuildDefaultCashFlowItems(records);
}

bool CCashFlowItems::InsertItemLinks(CKxDatabase* db, const QString& item, int side, const QString& account,
                                     const QStringList& aux)
{
    return CCshf::InsertItemLinks(db, item, side, account, aux);
}

ICashFlowItems* InstallCashFlowItems()
{
    // The static object lives until the program ends, so the pointer left in the seam stays valid,
    // and a second call installs the same object again.
    static CCashFlowItems items;
    return SetCashFlowItems(&items);
}

void SetCashFlowDialogs(KxCashFlowChooser chooser, KxCashFlowAmountView amounts)
{
    // Both functions are replaced together; an empty one switches its window off.
    g_chooser = std::move(chooser);
    g_amounts = std::move(amounts);
}
