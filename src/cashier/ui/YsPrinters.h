#pragma once
// Printing cashier documents onto the banks' pre-printed forms: the slip printer (layouts
// 9601-9604), the register documents' printer (8000 + 100 × kind + bank code or way), their
// default fields, and the print operations that fill, print, then count and log the print.

#include "PositionedPrintJob.h"

class CCardPageLayout;
class CYsMoneyRecord;

class CYsSlipPrinter : public CPrintJob
{
public:
    CYsSlipPrinter() = default;
    CYsSlipPrinter(CKxDatabase* db, int layout) : CPrintJob(db, layout) {}

    int GetPrintForms(QStringList& numbers, QStringList& names, QStringList& pages) const override;
    int GetDefaultFields(int form, QStringList& names, QStringList& texts, QStringList& values) const override;
    int GetModuleNumber() const override { return 2; }
    QString GetRightCode() const override { return QStringLiteral("50"); }
    int GetOperationCode() const override { return 25; }
};

class CYsNotePrinter : public CPrintJob
{
public:
    CYsNotePrinter() = default;
    CYsNotePrinter(CKxDatabase* db, int layout) : CPrintJob(db, layout) {}

    // The layouts of every kind: kind 2 per way, kind 6 one, the others one per bank of the
    // bank table (read from the application's database).
    int GetPrintForms(QStringList& numbers, QStringList& names, QStringList& pages) const override;
    // Sets the kind from the layout number, (number mod 1000) / 100.
    int GetDefaultFields(int form, QStringList& names, QStringList& texts, QStringList& values) const override;
    int GetModuleNumber() const override { return 2; }
    QString GetRightCode() const override;
    int GetOperationCode() const override { return 50 + 2 * m_kind; }

    mutable int m_kind = 1;
};

// Prints slip `number` of the unit's tree and the year of `period` on its bank form, then
// counts the print. TRUE when there was nothing to print or the count was written.
[[nodiscard]] bool PrintSlipOnBankForm(const QString& unit, const QString& period, const QString& number,
                                       CKxDatabase* db);
// Prints the register document held in `record` on its bank form, then counts and logs the
// print. FALSE when the count or log could not be written, or a payment-in form was refused.
[[nodiscard]] bool PrintOnBankForm(CYsMoneyRecord& record, CKxDatabase* db);
// The page of a document of (kind, way) on plain paper: margins, title and the settings stored
// for it.
void SetPlainPaperLayout(CCardPageLayout& layout, int kind, int way, CKxDatabase* db);
// Prints the document held in `record` on plain paper as a drawn form, then counts and logs.
[[nodiscard]] bool PrintOnPlainPaper(CYsMoneyRecord& record, CKxDatabase* db);
