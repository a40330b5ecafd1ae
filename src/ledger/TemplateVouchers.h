#pragma once
// The lines and vouchers made from one voucher entry template (AUTDIR/AUTCER): balance
// carry-over lines by the engine, fixed-pattern lines for the voucher window, formula lines
// evaluated in the report-formula calculator with the forced balance, and the stand-alone run
// that saves one voucher per unit the operator may work for.

#include "CarryOver.h"
#include "VoucherBook.h"

#include <QList>
#include <QString>
#include <QStringList>

class CCaculateChild;
class CKxDatabase;

class CTemplateVoucherBuilder
{
public:
    explicit CTemplateVoucherBuilder(CKxDatabase* db);

    // The vouchers' date (yyyymmdd) and accounting month (yyyymm).
    void SetVoucherDate(const QString& date, const QString& month);

    // Each appends to m_lines; FALSE with the reason in `error` when a line could not be built.
    bool BuildBalanceTransferLines(const CTransferTemplate& t, const QList<CTransferTemplateLine>& lines, QString* error);
    bool BuildFixedPatternLines(const QList<CTransferTemplateLine>& lines);
    bool BuildFormulaLines(const CTransferTemplate& t, const QList<CTransferTemplateLine>& lines, QString* error);
    // One expanded line (F: 1 quantities + 2 foreign amounts of its account): appended when a
    // value is given; FALSE when an expression fails.
    bool EvaluateFormulaLine(CCaculateChild& calc, const CTransferTemplateLine& templateLine, CVoucherLine line,
                             QString* error);
    // The lines of the template's kind for the current unit.
    bool BuildLines(const CTransferTemplate& t, const QList<CTransferTemplateLine>& lines, QString* error);

    // The stand-alone run for the set date: per leaf unit the operator may access (once,
    // without unit, in a book without units), the current unit switched and restored on every
    // path, one voucher saved through the engine's one-transaction save. The number saved;
    // -1 when the run stopped at a refused save (`message` names the vouchers saved before).
    // `saved` receives "unit:period:number" of each voucher saved.
    int GenerateVouchers(const CTransferTemplate& t, const QList<CTransferTemplateLine>& lines, QString* message,
                         QStringList* saved = nullptr);
    // Saves m_lines as one new voucher of the current unit: debit lines first, lines with
    // auxiliary codes under one account line, cash-flow rows, in one transaction.
    [[nodiscard]] bool SaveGeneratedVoucher(const CTransferTemplate& t, QString* message, QString* number = nullptr);

    QList<CVoucherLine> m_lines;
    double m_dDebit = 0;
    double m_dCredit = 0;

private:
    CKxDatabase* m_db;
    QString m_strDate;
    QString m_strMonth;
};

// Copies the templates `numbers` with their lines from `source` (only read; it may be `target`
// itself) into `target`, with one log entry each, in one transaction under the write lock; a
// number taken in `target` becomes the highest plus one. Numbers missing in the source are
// skipped and named in `skipped`. FALSE, with nothing stored, with the reason in `message`.
[[nodiscard]] bool PasteTransferTemplates(CKxDatabase* target, CKxDatabase* source, const QStringList& numbers,
                                          QList<int>* pasted, QStringList* skipped, QString* message);
// The same for lines `lines` of template `sourceN` into template n; a taken line number becomes
// the highest plus one.
[[nodiscard]] bool PasteTransferLines(CKxDatabase* target, int n, CKxDatabase* source, int sourceN,
                                      const QStringList& lines, QList<int>* pasted, QStringList* skipped,
                                      QString* message);
