#pragma once
// The small code tables of inventory on the coded-table framework: reasons of other receipts
// and purposes of other issues (CChFun: CHRSN, CHFUN), warehouses and departments (CChLb:
// ChLb, ChDep, ChCj, ChLs, ChBm), sales price kinds (CChx: Chx), item categories (CChd: CHD)
// and tax rates (CChTaxRate: ChTaxRate). The variant is the table's kind.


#include "KxTab.h"

#include <functional>

class QComboBox;

class CChFun : public CKxTab
{
public:
    // New objects of the table keep its kind.
    CKxTab* CreateObject() const override { return new CChFun(m_nKind); }
    CKxTab* Clone() const override { return new CChFun(*this); }

    // The kind (0 reasons, 1 purposes) answers the right, log and icon questions, which the
    // framework asks without a variant; pass the same kind as the variant.
    explicit CChFun(int kind = 0);
    int m_nKind = 0;
    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    // Reasons stay apart while inbound numbers run per warehouse or fund account.
    bool AllowMerge(CKxDatabase* db, int variant, const CKxTab& duplicate, const CKxTab& modified) override;
};

class CChLb : public CKxTab
{
public:
    // New objects of the table keep its kind.
    CKxTab* CreateObject() const override { return new CChLb(m_nKind); }
    CKxTab* Clone() const override { return new CChLb(*this); }

    // Kinds 0-4, as for CChFun.
    explicit CChLb(int kind = 0);
    int m_nKind = 0;
    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    bool IsUnitRestricted() const override { return true; }
    bool AllowsPublicRecords(int) const override { return false; }
    // Warehouses and departments that key a number series are never merged.
    bool AllowMerge(CKxDatabase* db, int variant, const CKxTab& duplicate, const CKxTab& modified) override;
    int GetOperatorColumn(int) const override { return 2004; }
};

class CChx : public CKxTab
{
    KX_DECLARE_TAB(CChx)

public:
    CChx();
    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    bool AllowMerge(CKxDatabase*, int, const CKxTab&, const CKxTab&) override { return false; }
    int GetOperatorColumn(int) const override { return 2002; }
    // With `stockLevels` the two levels 1 低储量 and 2 高储量, else the price kinds of Chx.
    static int LoadKinds(CKxDatabase* db, bool stockLevels, CKxTabArray* records);
};

class CChd : public CKxTab
{
    KX_DECLARE_TAB(CChd)

public:
    CChd();
    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetParentColumn() const override { return QStringLiteral("FNO"); }
};

class CChTaxRate : public CKxTab
{
    KX_DECLARE_TAB(CChTaxRate)

public:
    static constexpr int kRate = 1000;

    CChTaxRate();
    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareNumColumns(QStringList* defs) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    bool AllowMerge(CKxDatabase*, int, const CKxTab&, const CKxTab&) override { return false; }
    // A negative rate is taken as positive; 100 % and above is refused.
    bool BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message) override;
    // One record per rate; a rate the catalogue uses keeps its value.
    bool CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                           QString* message) override;
    bool CanDelete(CKxDatabase* db, int variant, QString* message) override;

    double& Rate() { return NumValue(kRate); }
    double Rate() const { return NumValue(kRate); }

    // Code 1 "零税率" at 0 %, unless a rate of 0 % is there.
    [[nodiscard]] static bool InsertZeroRate(CKxDatabase* db);
    static int SelectByRate(CKxDatabase* db, double rate, CKxTabArray* records);
    // Whether a catalogue item has `rate` as its purchase or sales rate; `ok` FALSE when that
    // could not be read.
    static bool IsRateUsed(CKxDatabase* db, double rate, bool* ok);
};

// Fund accounts through which stock documents are paid and received (ChDesh).
class CChDesh : public CKxTab
{
    KX_DECLARE_TAB(CChDesh)

public:
    CChDesh();
    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    bool IsUnitRestricted() const override { return true; }
    bool AllowsPublicRecords(int) const override { return false; }
    // Accounts that key a number series are never merged.
    bool AllowMerge(CKxDatabase* db, int variant, const CKxTab& duplicate, const CKxTab& modified) override;
};

// Whether opening balances may be entered now: the current unit is a leaf unit, the table's
// question 2 allows it and no month of the year is closed yet.
bool MayEnterInventoryOpening(const CKxTab& table);
// An imported opening figure: empty is 0; anything else not a number is refused after a
// message naming the column and the text.
bool ReadImportedFigure(const QString& caption, const QString& text, double* value);

// `save` (the framework's insert or modify: 1 saved), then `after` (the balance that goes with
// the row), in one transaction; 1 when both were done and committed, else the save's result
// or 0.
[[nodiscard]] int SaveRowWithBalance(CKxDatabase* db, QString* message, const std::function<int()>& save,
                                     const std::function<bool()>& after);

// A partner's opening balance lives in the stock tables as opening rows, and the ledger account
// linked to the partner carries it as a year-begin balance; the stock engine gives these.
struct ChKhBalanceHooks
{
    // FALSE when the balance could not be read.
    std::function<bool(CKxDatabase* db, int sign, const QString& unit, const QString& code, double* amount)> read;
    std::function<bool(CKxDatabase* db, int sign, const QString& unit, const QString& code, double amount,
                       QString* message)>
        store;
    // Brings the year-begin balance of the ledger account linked to `code` up to date
    // (link kind 705 or 706).
    std::function<bool(CKxDatabase* db, int linkKind, const QString& unit, const QString& code)> refreshYearBegin;
    // Puts each listed partner's opening balance, as text, into its remarks (the list's
    // display buffer), for the partners shown under `parent`, in one reading; several records
    // get a total record "合计" after them.
    std::function<bool(CKxDatabase* db, int sign, const QString& unit, const QString& parent, CKxTabArray& records)>
        fill;
};
// Returns the previous hooks.
ChKhBalanceHooks SetChKhBalanceHooks(ChKhBalanceHooks hooks);

// Trading partners: payables (kind 0, CHKH0) and receivables (kind 1, CHKH1).
class CChKh : public CKxTab
{
public:
    static constexpr int kCreditLimit = 0;
    static constexpr int kFullName = 2003;
    static constexpr int kAddress = 2004;
    static constexpr int kAccountHolder = 2011;
    static constexpr int kBankAddress = 2013;
    static constexpr int kNote = 2014;
    // The pseudo-column of the opening balance in lists and imports.
    static constexpr int kOpeningBalance = 1000;

    CKxTab* CreateObject() const override { return new CChKh(m_nKind); }
    CKxTab* Clone() const override { return new CChKh(*this); }

    // Pass the same kind as the variant, as for CChFun.
    explicit CChKh(int kind = 0);
    int m_nKind = 0;
    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareIntColumns(QStringList* defs) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetParentColumn() const override { return QStringLiteral("FNO"); }
    bool IsUnitRestricted() const override { return true; }
    bool HasOpeningBalance(int) const override { return true; }
    // The parent group must exist; empty full name, account holder and bank address are taken
    // from the name, the full name and the address; a negative credit limit is refused.
    bool BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message) override;
    void GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1 = 0,
                      int reserved2 = 0) const override;
    // The framework's columns, and "金额" where an opening balance may be entered.
    int CollectNames(CKxDatabase* db, int variant, QStringList& captions, QList<int>& ids, QList<int>& required,
                     int option) override;
    // "金额" goes to `extra` (a double): empty is 0, anything else not a number is refused.
    bool SetColumnText(CKxDatabase* db, int variant, int row, const QString& caption, int id, const QString& text,
                       void* extra) override;
    // The imported partner and its opening balance in one transaction.
    [[nodiscard]] bool ImportRows(CKxDatabase* db, int variant, int row, bool leaf, const QStringList& captions,
                                  const QList<int>& ids, const QList<int>& mapping, const QStringList& fields,
                                  void* extra, int option) override;

    // Whether an opening balance may be entered now: the current unit is a leaf unit, the
    // operator has the right of question 2 and the data file's month value is 0 or less.
    bool MayEnterOpeningBalance() const;
    int KindSign() const;
    // The listed partners' opening balances into their remarks, where column 1000 reads them;
    // without them the remarks are emptied. FALSE when they could not be read.
    bool FillOpeningBalances(CKxDatabase* db, const QString& parent, CKxTabArray& records) const;
    // The partner's balance; FALSE when it could not be read.
    bool ReadOpeningBalance(CKxDatabase* db, const QString& code, double* amount) const;
    // The partner (inserted, or `old` changed into it), its opening balance when `balance` is
    // given, and the year-begin balance of the linked ledger account, in one transaction.
    // The framework's result: 1 saved, 0 refused (the reason in `message`).
    [[nodiscard]] int SaveWithOpeningBalance(CKxDatabase* db, const CKxTab* old, const double* balance,
                                             QString* message);
    // The record dialog's save: until cleared, the insert and modify commands also store the
    // balance (when given) and refresh the linked ledger account in their transaction.
    void SetDialogSave(const double* balance);
    void ClearDialogSave() { m_bDialogSave = false; }
    [[nodiscard]] int DoInsert(CKxDatabase* db, int variant, QString* message) override;
    [[nodiscard]] int DoModify(CKxDatabase* db, int variant, CKxTab& old, bool openingBalance,
                               QString* message) override;

private:
    [[nodiscard]] int SaveWithBalance(CKxDatabase* db, QString* message, const std::function<int()>& save);
    bool m_bDialogSave = false;
    bool m_bHasBalance = false;
    double m_dBalance = 0;
};
