#pragma once
// The salary income-tax brackets (table KxIncomTax): a bracket's number, description, the
// amount from which it applies and its rate in percent. Every new data file gets the default
// brackets.

#include "KxTab.h"

class CKxIncomTax : public CKxTab
{
    KX_DECLARE_TAB(CKxIncomTax)

public:
    CKxIncomTax();

    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareNumColumns(QStringList* defs) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    bool AllowMerge(CKxDatabase* db, int variant, const CKxTab& duplicate, const CKxTab& modified) override;
    // A start amount of 0 or more and a rate above 0 and below 100 percent.
    bool BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message) override;
    // Start amounts rise strictly with the bracket numbers, the record in place of its stored
    // bracket.
    bool CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                           QString* message) override;

    double& StartAmount() { return NumValue(kStart); }
    double StartAmount() const { return NumValue(kStart); }
    double& Rate() { return NumValue(kRate); }
    double Rate() const { return NumValue(kRate); }

    // The seven default brackets; their number.
    static int GetDefaultBrackets(CKxTabArray& brackets);
    // The seven default brackets written, all or none.
    [[nodiscard]] static bool InsertDefaultBrackets(CKxDatabase* db);
    // The tax of the amount under the brackets (in any order), rounded to the fen.
    static double ComputeTax(double amount, const CKxTabArray& brackets);

    static constexpr int kStart = 1000;
    static constexpr int kRate = 1001;
};
