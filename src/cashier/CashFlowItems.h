#pragma once
// The cash-flow items as the ledger reaches them through its cash-flow seam. The program and
// the tests install them at start-up; the item window library adds the dialogs that the seam
// opens (the item chooser, the item amounts).

#include "LedgerSeams.h"

#include <functional>

class CCashFlowItems final : public ICashFlowItems
{
public:
    [[nodiscard]] bool CreateTable(CKxDatabase* db) override;
    [[nodiscard]] bool InsertDefaultItems(CKxDatabase* db) override;
    QString ChooseItem(const QString& current) override;
    int BuildVoucherCashFlow(CKxDatabase* db, bool quiet, QList<CVoucherLine>& lines,
                             const QList<CVoucherLine>* extra, QString* message) override;
    int BuildCashFlowForVouchers(CKxDatabase* db, const QList<CVoucherHeader>& headers, QList<CVoucherLine>& out,
                                 QString* message) override;
    int RegenerateCashFlow(CKxDatabase* db) override;
    double SumAmount(const QString& item, const QList<CVoucherLine>& rows) override;
    int LoadItemLinksFor(CKxDatabase* db, const QString& item, QList<CVoucherLine>& links) override;
    void ShowItemAmounts(const QList<CVoucherLine>& rows) override;
    // --- cash-flow sums ---
    int LoadAllItems(CKxDatabase* db, CKxTabArray& items) override;
    int BuildDefaultItems(CKxTabArray& records) override;
    [[nodiscard]] bool InsertItemLinks(CKxDatabase* db, const QString& item, int side, const QString& account,
                                       const QStringList& aux) override;
};

// The one object, installed into the seam; the object it replaced is returned.
ICashFlowItems* InstallCashFlowItems();

// The dialogs of the window library: the chooser answers the chosen code (or `current`).
using KxCashFlowChooser = std::function<QString(const QString& current)>;
using KxCashFlowAmountView = std::function<void(const QList<CVoucherLine>& rows)>;
void SetCashFlowDialogs(KxCashFlowChooser chooser, KxCashFlowAmountView amounts);
