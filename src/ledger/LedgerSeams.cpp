/*
 * Holds the process-wide connection points between the ledger core and the parts plugged into it:
 * one book context factory, one cash-flow object, one cashier object and a named list of
 * book-table hooks. Each setter puts in the new value and hands back the previous one, so a caller
 * can restore it. The base-class bodies of the cash-flow interface answer for an object that does
 * not override them, with no rows and no amounts.
 */
#include "LedgerSeams.h"
#include "KxTabArray.h"
#include "VoucherBook.h"

#include <utility>
#include <vector>

namespace {
KxLedgerBookContextFactory g_bookFactory;
// Plain pointers that are not deleted here: whoever installs an object keeps it alive until it is
// replaced.
ICashFlowItems* g_cashFlow = nullptr;
ILedgerCashier* g_cashier = nullptr;
std::vector<std::pair<QString, KxBookTablesHook>>& BookTablesHooks()
{
    // Built on first use, so a hook can be added even while static objects elsewhere are being
    // constructed.
    static std::vector<std::pair<QString, KxBookTablesHook>> hooks;
    return hooks;
}
} // namespace

ILedgerBookContext::~ILedgerBookContext() = default;
ICashFlowItems::~ICashFlowItems() = default;

// --- cash-flow rows ---
int ICashFlowItems::BuildVoucherCashFlow(CKxDatabase*, bool quiet, QList<CVoucherLine>& lines,
                                         const QList<CVoucherLine>*, QString* message)
{
    lines.clear();
    if (!quiet && message)
        *message = QStringLiteral("没有设置现金和现金等价物对应的会计科目！");
    // A quiet call succeeds with no rows, so a save is not stopped by it; any other call gets 0
    // and the reason.
    return quiet ? 1 : 0;
}

int ICashFlowItems::BuildCashFlowForVouchers(CKxDatabase*, const QList<CVoucherHeader>&, QList<CVoucherLine>& out,
                                             QString* message)
{
    out.clear();
    if (message)
        *message = QStringLiteral("没有设置现金和现金等价物对应的会计科目！");
    return 0;
}

int ICashFlowItems::RegenerateCashFlow(CKxDatabase*)
{
    return 0;
}

double ICashFlowItems::SumAmount(const QString&, const QList<CVoucherLine>&)
{
    return 0;
}

int ICashFlowItems::LoadItemLinksFor(CKxDatabase*, const QString&, QList<CVoucherLine>& links)
{
    links.clear();
    // No links is 0 and not -1, which would mean that they could not be read.
    return 0;
}

void ICashFlowItems::ShowItemAmounts(const QList<CVoucherLine>&) {}
// --- end cash-flow rows ---

// --- cash-flow sums ---
int ICashFlowItems::LoadAllItems(CKxDatabase*, CKxTabArray& items)
{
    items.RemoveAll();
    return 0;
}
// --- end cash-flow sums ---
// --- old cash-flow upgrade ---
int ICashFlowItems::BuildDefaultItems(CKxTabArray&)
{
    return 0;
}

bool ICashFlowItems::InsertItemLinks(CKxDatabase*, const QString&, int, const QString&, const QStringList&)
{
    return false;
}
// --- end old cash-flow upgrade ---
ILedgerCashier::~ILedgerCashier() = default;

KxLedgerBookContextFactory SetLedgerBookContextFactory(KxLedgerBookContextFactory factory)
{
    KxLedgerBookContextFactory previous = std::move(g_bookFactory);
    g_bookFactory = std::move(factory);
    return previous;
}

std::unique_ptr<ILedgerBookContext> MakeLedgerBookContext(CKxDatabase* db, int book)
{
    // Calling an empty std::function would throw, so a missing factory gives null, which callers
    // must expect.
    return g_bookFactory ? g_bookFactory(db, book) : nullptr;
}

ICashFlowItems* CashFlowItems()
{
    return g_cashFlow;
}

ICashFlowItems* SetCashFlowItems(ICashFlowItems* items)
{
    ICashFlowItems* previous = g_cashFlow;
    g_cashFlow = items;
    return previous;
}

ILedgerCashier* LedgerCashier()
{
    return g_cashier;
}

ILedgerCashier* SetLedgerCashier(ILedgerCashier* cashier)
{
    ILedgerCashier* previous = g_cashier;
    g_cashier = cashier;
    return previous;
}

// --- book-table hooks ---

void AddBookTablesHook(const QString& name, KxBookTablesHook hook)
{
    for (auto& entry : BookTablesHooks()) {
        if (entry.first == name) {
            // Replaced in place, so the hook keeps its turn in the running order.
            entry.second = std::move(hook);
            return;
        }
    }
    BookTablesHooks().emplace_back(name, std::move(hook));
}

void RemoveBookTablesHook(const QString& name)
{
    auto& hooks = BookTablesHooks();
    for (auto it = hooks.begin(); it != hooks.end(); ++it) {
        if (it->first == name) {
            // Names are unique in the list and erase invalidates the iterator, so the search ends
            // here.
            hooks.erase(it);
            return;
        }
    }
}

bool RunBookTablesHooks(CKxDatabase* db, int book)
{
    // A copy: a hook may add or remove hooks.
    const auto hooks = BookTablesHooks();
    for (const auto& entry : hooks) {
        // An entry with an empty function is passed over and does not count as a failure.
        if (entry.second && !entry.second(db, book))
            return false;
    }
    return true;
}
