#pragma once
// The module descriptor of inventory (module 7, "存货"): its 18 templates, its branch of the
// function tree, its tables, rights, operation-log names and the places that hold codes of
// other tables. The windows of the plain tree items are installed by the window layer
// (SetEntryRunner); the templates' documents through SetKxTemplateMakers.

#include "FormDataType.h"

#include <functional>

class CToZwLinkSet;

class CChDataType : public CFormDataType
{
public:
    CChDataType();

    static constexpr int kModule = 7;
    static constexpr int kBase = kModule * 1000000;

    void RegisterTemplates() override;
    bool CreateTables(CKxDatabase* db) override;
    // A new data file's defaults: the base's formula variables, then the tax rate 零税率.
    bool AddFormulaVariables(CKxDatabase* db, int year) override;
    // The caches of parameters and additional fields are read again after a log-in.
    void AfterLogin(CKxDatabase* db) override;
    void GetFunctionRights(QStringList& codes, QStringList& names) override;
    void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override;
    void SetDefaultPrintSettings(int form, const QString& text, CPrintSettings* settings) override;
    void GetLogOperations(QList<int>& numbers, QStringList& names) override;
    int GetMonthSetting(QString* name) override;
    QString GetDataTables() override;

    // The new-year groups 0 "存货目录", 1 "存货核算要素", 2 "存货账簿" (ChPeriodServices).
    void GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables) override;
    // The base's emptiness check; for group 1 also the old year's documents (numbers when
    // parameter 12 asks, transfers received, review) and, with the ledger link, the year-end
    // balances of link kinds 700, 705, 706 (the first difference only).
    int CheckCarryForward(int group, const QString& caption, const QString& tables, int value2, CKxDatabase* target,
                          QString* message) override;
    [[nodiscard]] bool CarryToNewYear(int group, CKxDatabase* source, CKxDatabase* target, QString* message) override;
    // Refused while a document, order or plan is dated between the old and the new day, or
    // when that could not be counted.
    bool CanChangePeriod(int month, const QString& newFirstDay, const QString& oldFirstDay) override;
    // A new first day of the year re-dates the opening lines, inside the change's transaction.
    [[nodiscard]] bool OnPeriodChanged(int month, const QString& newFirstDay, const QString& oldFirstDay) override;
    // 2 month end (appends 7 to the answer when a check fails; always TRUE), 13 no stock line
    // in the month (a failed count answers FALSE with the database's message).
    bool HandleRequest(int request, const QString& text, QString* answer, const QString& types) override;
    // 14: FALSE for a file of a version below 9 that still holds the oldest goods directory.
    bool HandleFileRequest(int request, const QString& text, QString* answer, const QString& types,
                           CKxDatabase* file) override;
    // The "ch" functions of report formulas (ChFormula).
    int CallFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                            int& type) override;
    // The wizard's picker of an object argument (`flag` 1: several objects), through the
    // picker the window layer installs; the text unchanged without one.
    QString PickFormulaArgument(int flag, const QString& text) override;
    using FormulaPicker = std::function<QString(int flag, const QString& text)>;
    static FormulaPicker SetFormulaPicker(FormulaPicker picker);
    void FillDataInfoPage(CKxDatabase* db, const QString& year, const QString& month, int& logOperation,
                          QString& right, QString& title, QList<CDataInfoItem>& lines) override;

    bool IsEntryAvailable(int templateNumber) override;
    void AddEntries() override;
    void RunEntry(int key, int templateNumber) override;

    // Whether the transfer groups are offered: a data file is open and it has more than one
    // accounting unit or more than one warehouse.
    static bool HasSeveralWarehouses(CKxDatabase* db);

    // The windows of the plain tree items (B + offset); returns the previous runner.
    using EntryRunner = std::function<void(int offset)>;
    static EntryRunner SetEntryRunner(EntryRunner runner);
    // The module's ledger-link kinds (700, 705, 706), whose where-used rows join the code
    // references; given by the stock engine.
    using LinkSetSource = std::function<QList<CToZwLinkSet>()>;
    static LinkSetSource SetLinkSetSource(LinkSetSource source);
    // The link kinds the source gives; none while no source is installed.
    static QList<CToZwLinkSet> GetLinkSets();

    // The carry of the stock books into the new year's file (option as the core passes it),
    // given by the stock engine; group 2 is refused while none is installed.
    using StockBooksCarry = std::function<bool(CKxDatabase* source, CKxDatabase* target, int option, QString* message)>;
    static StockBooksCarry SetStockBooksCarry(StockBooksCarry carry);

    // Registers the module and gives the partner tables their opening balances from the
    // stock engine.
    static void RegisterMaker();

private:
    bool CheckMonthEnd(CKxDatabase* db, const QString& month);
};
