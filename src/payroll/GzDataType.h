#pragma once
// The payroll module's descriptor (module 6, 工资): its document templates, the payroll tables
// of a data file, the payroll branch of the function tree and the functions it runs, rights,
// logged operations, where payroll codes are used, default print settings, the carry into a
// new year, the month-end question and the payroll functions of report formulas.

#include "FormDataType.h"

#include <functional>

class CGzDataType : public CFormDataType
{
public:
    CGzDataType();

    // The module's base id of function-tree items (module number × 1000000).
    static constexpr int kBase = 6 * 1000000;

    void RegisterTemplates() override;
    [[nodiscard]] bool CreateTables(CKxDatabase* db) override;
    [[nodiscard]] bool AddFormulaVariables(CKxDatabase* db, int number) override;
    void GetFunctionRights(QStringList& codes, QStringList& names) override;
    void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override;
    void SetDefaultPrintSettings(int form, const QString& text, CPrintSettings* settings) override;
    void GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables) override;
    [[nodiscard]] bool CarryToNewYear(int group, CKxDatabase* source, CKxDatabase* target, QString* message) override;
    int CallFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                            int& type) override;
    void GetLogOperations(QList<int>& numbers, QStringList& names) override;
    // Request 13 (month-end): TRUE only when the six-digit month holds no payroll row; a month
    // that could not be counted is not taken for empty.
    bool HandleRequest(int request, const QString& text, QString* answer, const QString& types) override;
    QString GetDataTables() override;
    void AddEntries() override;
    void RunEntry(int key, int templateNumber) override;

    // The payroll templates in their order of registration.
    static QList<int> TemplateNumbers();

    // Where the dialogs of the function tree are opened (the window layer installs it): gets
    // the item's id; FALSE when nothing ran. Returns the runner it replaced.
    static std::function<bool(int key)> SetEntryRunner(std::function<bool(int key)> runner);
};
