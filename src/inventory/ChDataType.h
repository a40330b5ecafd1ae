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

    // Registers the module and gives the partner tables their opening balances from the
    // stock engine.
    static void RegisterMaker();
};
