#pragma once
// The ledger's module descriptors: CZwDataType, the double-entry ledger (module 1, 复式账),
// and CXmDataType, the single-entry ledger of cashiers and small units (module 2, 单式账).
// They register the ledger's document templates, prepare its tables in a data file, fill the
// function box, list rights and operation names, offer the new-year carry-over groups, answer
// where codes are used and check changes of accounting months. Tables and templates both
// would own belong to the double-entry kind; the single-entry kind takes them over only when
// no double-entry descriptor is registered.
//
// Each descriptor caches its module's twelve accounting parameters (GetLedgerParam).

#include "FormDataType.h"
#include "KxDocTemplate.h"

#include <QStringList>

#include <functional>

class CCwDataType : public CFormDataType
{
public:
    CCwDataType();
    ~CCwDataType() override;

    // The voucher word of the kind: 凭证 or 单据.
    QString VoucherWord() const;
    bool IsDoubleEntry() const { return m_nType == 1; }
    // Whether this kind does the work shared by both kinds.
    bool OwnsSharedTables() const;

    void RegisterTemplates() override;
    [[nodiscard]] bool CreateTables(CKxDatabase* db) override;
    void AfterLogin(CKxDatabase* db) override;
    void GetFunctionRights(QStringList& codes, QStringList& names) override;
    void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override;
    void SetDefaultPrintSettings(int form, const QString& text, CPrintSettings* settings) override;
    void GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables) override;
    int CheckCarryForward(int group, const QString& caption, const QString& tables, int value2, CKxDatabase* target,
                          QString* message) override;
    [[nodiscard]] bool CarryToNewYear(int group, CKxDatabase* source, CKxDatabase* target, QString* message) override;
    [[nodiscard]] bool AddFormulaVariables(CKxDatabase* db, int year) override;
    bool CanChangePeriod(int month, const QString& newFirstDay, const QString& oldFirstDay) override;
    [[nodiscard]] bool OnPeriodChanged(int month, const QString& newFirstDay, const QString& oldFirstDay) override;
    void AddOwnFormulaVariables(CFormulaVarList& list) override;
    void GetLogOperations(QList<int>& numbers, QStringList& names) override;
    int GetMonthSetting(QString* name) override;
    QString GetDataTables() override;
    void AddEntries() override;
    void RunEntry(int key, int templateNumber) override;

    // The identity of the kind: type number, name and resource id.
    virtual void SetIdentity() {}

    // ----- Accounting parameters ----------------------------------------------------------
    // Names and option lists (entries 2i and 2i+1) of the twelve parameters of `module`,
    // and their defaults.
    static void LedgerParamDefinitions(int module, QStringList* definitions, QStringList* values);
    int m_nParamFlags = 0;
    QStringList m_params;

    // Where a parameter dialog or command of the function tree is run (the window layer
    // installs it); FALSE when nothing ran.
    // Returns the runner it replaced, so that a later library can hand on the keys it lacks.
    static std::function<bool(CCwDataType* module, int key)> SetEntryRunner(
        std::function<bool(CCwDataType* module, int key)> runner);

    // The function wizard's chooser of an argument (the window layer installs it): flag 0 the
    // account and auxiliary codes, 2 a period, 3 accounting units; it returns the argument's
    // new text (the text unchanged when nothing was chosen or no chooser is installed).
    using ArgumentPicker = std::function<QString(CCwDataType* module, int flag, const QString& text)>;
    static ArgumentPicker SetArgumentPicker(ArgumentPicker picker);
    QString PickFormulaArgument(int flag, const QString& text) override;

protected:
    // The message of a refused period change; shown by the caller of CanChangePeriod.
    QString m_periodMessage;

public:
    const QString& PeriodMessage() const { return m_periodMessage; }

    // --- ledger windows ---
    // The ledger's page of the data-information dialog and its answers to the numbered
    // module requests (CwDataInfo.cpp).
    void FillDataInfoPage(CKxDatabase* db, const QString& year, const QString& month, int& logOperation,
                          QString& right, QString& title, QList<CDataInfoItem>& lines) override;
    bool HandleRequest(int request, const QString& text, QString* answer, const QString& types) override;
    // Requests 8 and 9: the unit's data file merged into the open summary set.
    bool MergeUnit(int request, const QString& text, const QString& types);
};

class CZwDataType : public CCwDataType
{
public:
    CZwDataType() { SetIdentity(); }
    void SetIdentity() override;
};

class CXmDataType : public CCwDataType
{
public:
    CXmDataType() { SetIdentity(); }
    void SetIdentity() override;
};

// The value text of parameter `index` (0-11) of ledger `module`, from the cache or, with a
// database given, read afresh from it into the cache. Empty without an open database.
QString GetLedgerParamText(int module, int index, CKxDatabase* db = nullptr);
int GetLedgerParam(int module, int index, CKxDatabase* db = nullptr);
// The parameter as `db` holds it, leaving the descriptor's cache alone (for engines that may
// run on a connection of their own). `ok` FALSE when the parameters could not be read (the
// value is then the default, which decides nothing).
int ReadLedgerParam(int module, int index, CKxDatabase* db, bool* ok = nullptr);
// The option text of a value of a parameter.
QString GetLedgerParamOption(int module, int index, int value);
// Stores option `value` of parameter `index` of `module` in one transaction: the slips' number
// length (parameters 4-10), the row, and the log entry; the caller took the backup and the
// exclusive use. Needs the module's right "05". FALSE with the reason in `message`; then
// nothing is stored.
[[nodiscard]] bool SetLedgerParam(CKxDatabase* db, int module, int index, int value, QString* message);
// The names of the seven slip types (0 拨款凭证 ... 6 缴款单).
QString GetSlipTypeName(int type);

