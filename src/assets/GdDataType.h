#pragma once
// The module descriptor of fixed assets (module 21, "固定资产"): its ten templates, its branch
// of the function tree by the parameters, rights, logged settings, its tables and where codes
// of other tables are used in them, the new-year groups, the month-end, year-end and report
// checks. The windows of the plain tree items are installed by the window layer.

#include "FormDataType.h"

#include <functional>

class CGdDataType : public CFormDataType
{
public:
    CGdDataType();

    static constexpr int kModule = 21;
    static constexpr int kBase = kModule * 1000000;

    void RegisterTemplates() override;
    [[nodiscard]] bool CreateTables(CKxDatabase* db) override;
    void GetFunctionRights(QStringList& codes, QStringList& names) override;
    void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override;
    void SetDefaultPrintSettings(int form, const QString& text, CPrintSettings* settings) override;
    void GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables) override;
    [[nodiscard]] bool CarryToNewYear(int group, CKxDatabase* source, CKxDatabase* target, QString* message) override;
    // The year check of the old year (the open data file) before group 8 is carried.
    int CheckCarryForward(int group, const QString& caption, const QString& tables, int value2, CKxDatabase* target,
                          QString* message) override;
    void GetLogOperations(QList<int>& numbers, QStringList& names) override;
    // 2 month-end (appends 21 to the answer when a check fails; always TRUE), 13 no business up
    // to the month, 15 report calculation of a unit's month.
    bool HandleRequest(int request, const QString& text, QString* answer, const QString& types) override;
    // 14: whether the file being opened (`file`, of the version in the text's first field) can
    // be upgraded in one step: not while its ledger-era asset table AST holds rows (versions
    // below 0 and 2-7). FALSE, with the database message, when that could not be read.
    bool HandleFileRequest(int request, const QString& text, QString* answer, const QString& types,
                           CKxDatabase* file) override;
    QString GetDataTables() override;
    // The "gd" functions of report formulas (GdFormula).
    int CallFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                            int& type) override;
    // The wizard's picker of a "gd" argument (kinds 70 and 71; flag 1 several parts): the part
    // to replace is chosen anew through the installed picker (GdFormulaPick).
    QString PickFormulaArgument(int flag, const QString& text) override;
    void FillDataInfoPage(CKxDatabase* db, const QString& year, const QString& month, int& logOperation,
                          QString& right, QString& title, QList<CDataInfoItem>& lines) override;

    bool IsEntryAvailable(int templateNumber) override;
    void AddEntries() override;
    void RunEntry(int key, int templateNumber) override;

    // The windows of the plain tree items (B + offset); returns the previous runner.
    using EntryRunner = std::function<void(int offset)>;
    static EntryRunner SetEntryRunner(EntryRunner runner);
    // Chooses a classification kind 0-7 and one of its codes (`kind` and `code` come in as
    // the ones to preselect); FALSE when cancelled. Returns the previous picker.
    using ArgumentPicker = std::function<bool(bool several, int& kind, QString& code)>;
    static ArgumentPicker SetArgumentPicker(ArgumentPicker picker);

protected:
    // Compares the balances of link kind 2100 or 2101 with the ledger (`begin`: the period's
    // opening balance); TRUE when they agree, else FALSE with the text.
    virtual bool CompareLedgerBalances(CKxDatabase* db, int kind, const QString& unit, const QString& month,
                                       bool begin, QString* text);

private:
    // The ledger comparisons of month-end (January: opening, December: closing; none else),
    // year check and report calculation while the parameters ask for them.
    bool CompareLinkedBalances(CKxDatabase* db, const QString& unit, const QString& month, bool begin,
                               QString* text);
    bool CheckMonthEnd(CKxDatabase* db, const QString& month);
};
