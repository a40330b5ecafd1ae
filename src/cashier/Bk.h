#pragma once
// The fund accounts of the cashier (table YsBank): the unit's own bank and cash accounts and
// the accounts of other parties. Which fields an account keeps follows its category; the
// rules run in BeforeSave and CheckBeforeModify, so every save through the framework keeps
// them, whatever window asked.

#include "KxTab.h"

#include <QStringList>

class CBk : public CKxTab
{
    KX_DECLARE_TAB(CBk)

public:
    // Text column ids.
    static constexpr int kCode = 2000, kName = 2001, kBank = 2002, kBankNo = 2003, kHolder = 2004, kBranch = 2005,
                         kBranchAddress = 2006, kOpened = 2007, kClosed = 2008, kApproval = 2009, kOwnerUnit = 2010,
                         kDoubleAccount = 2011, kSingleAccount = 2012, kNote = 2013;
    // Choice column ids: the category and the default way of appropriation slips.
    static constexpr int kCategory = 3000, kWay = 3001;

    CBk();
    CBk(const CBk& other) = default;

    int& Category() { return Group3Value(kCategory); }
    int Category() const { return Group3Value(kCategory); }
    int& Way() { return Group3Value(kWay); }
    int Way() const { return Group3Value(kWay); }

    QString GetTableName(int variant = 0) const override;
    QString GetCaption(int variant = 0) const override;
    int GetOption(QObject* context, int question) const override;
    bool IsUnitRestricted() const override { return true; }
    bool AllowsPublicRecords(int) const override { return false; }
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    int DeclareGroup3Columns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    QString GetNameColumn() const override { return QStringLiteral("NA"); }
    bool BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message) override;
    bool CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                           QString* message) override;
    // The table when missing, else the columns older files lack.
    [[nodiscard]] bool CreateTable(CKxDatabase* db, int variant = 0, const QString& table = QString()) override;
    void GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1 = 0,
                      int reserved2 = 0) const override;
};

// " Where" with the own accounts a kind may use (own bank; for kind 2 also own cash) of the
// public accounts and those of exactly the unit (null: the current unit).
QString BuildOwnAccountWhere(int kind, const QString* unit);
// The categories of the own accounts a kind pays from or into: own bank, for kind 2 also own cash.
QString OwnAccountCategories(int kind);
// The fund accounts of the given categories ("25": own bank and cash) open to `unit`, each as
// "code name", ordered by code.
QStringList ListFundAccounts(CKxDatabase* db, const QString& categories, const QString& unit);
