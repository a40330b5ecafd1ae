#pragma once
// The banks fund accounts are kept at (table XmBank, shared by every unit). Codes below 10
// are the five default banks, which can be neither changed nor deleted.

#include "KxTab.h"

class CXmBank : public CKxTab
{
    KX_DECLARE_TAB(CXmBank)

public:
    CXmBank();
    CXmBank(const CXmBank& other) = default;

    QString GetTableName(int variant = 0) const override;
    QString GetCaption(int variant = 0) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetNameColumn() const override { return QStringLiteral("NA"); }
    bool CanDelete(CKxDatabase* db, int variant, QString* message) override;
    bool CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                           QString* message) override;

    // The five default banks in their order; 5.
    static int GetDefaultBanks(CKxTabArray& records);
    // Inserts the default banks a file lacks (present codes are left alone), in one
    // transaction; FALSE when a count or an insert failed.
    [[nodiscard]] static bool InsertDefaultBanks(CKxDatabase* db);
    // The bank's name: the default banks first, then the table; empty for an empty code.
    static QString LookupName(CKxDatabase* db, const QString& code);
    static bool IsDefaultCode(const QString& code);
};
