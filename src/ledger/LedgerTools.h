#pragma once
// What the voucher window asks of the ledger's auxiliary tools, which are built apart: the
// exchange rates of Wbr, the entry-template dialog (782) and the template editor (784). The
// tools install their implementation at start-up; until then no rate is found and the
// template commands stay disabled (HasTemplateDialogs answers FALSE).

#include <QList>
#include <QString>

class CKxDatabase;
class CVoucherLine;
class QWidget;

// What the entry-template dialog hands back after OK.
struct CTemplateChoice
{
    int nTemplate = 0;          // the chosen template's number
    int nCarryFlag = 0;         // its carry-over flag
    QList<CVoucherLine>* pLines = nullptr; // the lines it generated (owned by the caller)
};

class ILedgerTools
{
public:
    virtual ~ILedgerTools();

    // The rate of the currency of `code` (an account or currency code) on `date` (yyyymmdd):
    // that of the latest Wbr row at or before the date; 0 when there is none.
    virtual double GetExchangeRate(CKxDatabase* db, const QString& code, const QString& date);

    // Whether the two template dialogs below exist; the window disables its template commands
    // while they do not.
    virtual bool HasTemplateDialogs() const { return false; }
    // Dialog 782 "分录模板". Mode 1 chooses a template for a voucher dated `date` in `period`
    // (yyyymm) and fills `choice` with the lines it generates; mode 0 shows the templates
    // positioned on `position` (0: the first). TRUE on OK.
    virtual bool RunTemplateDialog(CKxDatabase* db, int mode, const QString& date, const QString& period,
                                   int position, CTemplateChoice* choice, QWidget* parent);
    // Dialog 784: a new template header; TRUE on OK with the number it was stored under.
    virtual bool RunNewTemplateEditor(CKxDatabase* db, int* templateNumber, QWidget* parent);
};

// The installed tools; never null (an object without tools answers as above).
ILedgerTools* LedgerTools();
// Installs `tools` (null: the default again); returns the one installed before.
ILedgerTools* SetLedgerTools(ILedgerTools* tools);
