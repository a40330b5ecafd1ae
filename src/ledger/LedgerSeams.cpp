#include "LedgerSeams.h"

namespace {
KxLedgerBookContextFactory g_bookFactory;
ICashFlowItems* g_cashFlow = nullptr;
ILedgerCashier* g_cashier = nullptr;
} // namespace

ILedgerBookContext::~ILedgerBookContext() = default;
ICashFlowItems::~ICashFlowItems() = default;
ILedgerCashier::~ILedgerCashier() = default;

KxLedgerBookContextFactory SetLedgerBookContextFactory(KxLedgerBookContextFactory factory)
{
    KxLedgerBookContextFactory previous = std::move(g_bookFactory);
    g_bookFactory = std::move(factory);
    return previous;
}

std::unique_ptr<ILedgerBookContext> MakeLedgerBookContext(CKxDatabase* db, int book)
{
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
