#pragma once
// Printing onto pre-printed forms: the job holds the paper, the offsets and the fields of one
// form for the current printer, fills in the variables the printing code gives and prints one
// page with every field at its place. A printer of forms derives from it and names its forms
// and their default fields; the first print of a form for a printer stores those defaults.
//
//   CSlipPrinter job(db, 12);           // a CPrintJob of the module
//   job.AddVariable("#czyna", name);
//   job.PrintPages(ID_FILE_PRINT_DIRECT);

#include "PrintField.h"
#include "PrintJob.h"

#include <QList>
#include <QStringList>

class CKxDatabase;

class CPrintJob : public CPrintJobBase
{
public:
    CPrintJob() = default;
    CPrintJob(CKxDatabase* db, int form) : FormNumber(form), Database(db) {}
    ~CPrintJob() override;

    bool OnPreparePrinting(KxPrintInfo& info) override;
    void OnPrint(QPainter& painter, KxPrintInfo& info) override;

    // The forms it prints: number, name, default page ("width length [offset-x offset-y
    // landscape]"); the count.
    virtual int GetPrintForms(QStringList& numbers, QStringList& names, QStringList& pages) const;
    // The default fields of a form in number order: name part ("Name\bCode\bKind\bPacked\b
    // Caption"), content, position and font value; the count.
    virtual int GetDefaultFields(int form, QStringList& names, QStringList& texts, QStringList& values) const;
    virtual int GetModuleNumber() const { return 0; }
    virtual QString GetRightCode() const { return QString(); }
    virtual int GetOperationCode() const { return 0; }

    static void AddTextRow(QStringList& a, QStringList& b, QStringList& c, const QString& x, const QString& y,
                           const QString& z);

    bool LoadPageSetup(int form, CKxDatabase* db);
    [[nodiscard]] bool SavePageSetup(int form, CKxDatabase* db) const;
    // The stored fields of the form (the defaults are stored first when there are none),
    // appended to `fields`; the array's size.
    int LoadFields(int form, QList<CPrintField>& fields, CKxDatabase* db);
    // Replaces the form's page row and fields for the current printer by its defaults.
    [[nodiscard]] bool CreateDefaultFields(int form, CKxDatabase* db);
    // The default fields offered as contents: one variable each, one per text.
    int GetContentChoices(int form, QList<CPrintField>& fields) const;

    void AddVariable(const QString& name, const QString& value);
    bool SetVariable(const QString& name, const QString& value);
    void SubstituteVariables();
    void DrawField(QPainter& painter, const CPrintField& field);

    int PaperWidth = 2100;
    int PaperLength = 2970;
    int OffsetX = 0;
    int OffsetY = 0;
    int Landscape = 0;
    QList<CPrintField> Fields;
    QStringList VarNames;
    QStringList VarValues;
    int FormNumber = -1;
    CKxDatabase* Database = nullptr;

private:
    QList<CPrintField> BuildDefaultFields(int form) const;
};

// The coordinate chart of a form's paper: 5 mm squares and scales every 20 mm, for measuring
// pre-printed paper.
class CPrintChartJob : public CPrintJob
{
public:
    using CPrintJob::CPrintJob;
    bool OnPreparePrinting(KxPrintInfo& info) override;
    void OnPrint(QPainter& painter, KxPrintInfo& info) override;
};
