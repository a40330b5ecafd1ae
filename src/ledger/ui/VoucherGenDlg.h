#pragma once
// The dialog every sub-ledger derives to turn its documents into one ledger voucher (template
// 798 "凭证生成器"; payroll uses its own template 807). It asks for the posting date (edits
// 1001-1003), the voucher class (combo 1196), the four-digit number (edit 1004, button 1006
// "&B.最大号" proposes the largest plus one) and the attachments (edit 1005), checks the date
// against the book's months and the closed months, and on OK writes the voucher under the
// write lock of "CWBOOK1" in one transaction: the directory row, the lines merged by account,
// the cash-flow rows and the subclass's own bookkeeping (AfterWrite). A refused AfterWrite
// undoes it all. The new voucher then opens in its window.
//
// A subclass gives the template, the target ledger (1 double-entry, 2 single-entry) and the
// lines (BuildLines), and marks its documents in AfterWrite. When its hooks run, the header
// holds the unit HDO, the maker OPP, the date T, the period TT, the number CER (class code and
// four digits), PN and bz; both line arrays are empty when BuildLines starts.

#include "KxVrkDlg.h"
#include "VoucherBook.h"

#include <QList>
#include <QString>

class CKxEdit;
class QComboBox;

class CVoucherGenDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    // `book` 1 the double-entry ledger, 2 the single-entry ledger; it is also the module whose
    // rights apply and whose windows show the result. `unitMode` is the unit selector's fill
    // mode (0 none, payroll gives 2).
    CVoucherGenDlg(int templateId, int book, CKxDatabase* db = nullptr, int unitMode = 0, QWidget* parent = nullptr);
    ~CVoucherGenDlg() override;

    // The controls of the dialog.
    CKxEdit* m_pYear = nullptr;    // 1001
    CKxEdit* m_pMonth = nullptr;   // 1002
    CKxEdit* m_pDay = nullptr;     // 1003
    QComboBox* m_pClass = nullptr; // 1196
    CKxEdit* m_pNumber = nullptr;  // 1004
    CKxEdit* m_pAttach = nullptr;  // 1005

    int m_nBook = 1;
    int m_nUnitMode = 0;
    // Copied into the header's bz; with the single-entry ledger, 2 makes the lines a numbered
    // bill of that ledger instead of journal rows.
    int m_nCarryFlag = 0;
    // While set at start-up it becomes the operator's right "12" of the target module; OK is
    // enabled exactly when it is set.
    int m_bMayPost = 1;
    QString m_strClass;
    QString m_strSequence;
    // The reason of the last failure, shown by OK.
    QString m_strMessage;
    CVoucherHeader m_header;
    // Filled by BuildLines; after validation the account lines.
    QList<CVoucherLine> m_lines;
    // Added to m_lines by validation; after it the detail lines.
    QList<CVoucherLine> m_extraLines;

    // The commit check OK runs; TRUE closes the dialog.
    virtual bool Generate();
    // Unit, date, period and number of the header from the controls; FALSE with the message.
    virtual bool PrepareHeader();
    // Drops zero lines, merges equal ones (those that cancel out go too), puts debits first,
    // builds the account lines and lets the engine check the voucher.
    virtual bool ValidateLines();
    // Writes the voucher (directory row, lines, cash-flow rows) or the journal rows, in the
    // caller's transaction.
    virtual bool WriteVoucher();
    virtual void OpenGeneratedVoucher();
    // Start-up hook for a subclass's own controls; the base has none.
    virtual void InitExtraControls();
    // The subclass fills m_lines (and, if it likes, m_extraLines) and answers TRUE, or puts a
    // text into m_strMessage and answers FALSE.
    virtual bool BuildLines();
    // After the voucher was written with `lineCount` account lines, inside its transaction: the
    // subclass records the voucher (TT and, when lines were written, CER) on its documents.
    // FALSE undoes the voucher and keeps the dialog open with m_strMessage.
    virtual bool AfterWrite(int lineCount);

    // The note another machine sees while this generator holds the voucher lock: what it is
    // generating.
    virtual QString GetLockNote() const;

    // Button 1006: the largest number of the class in the period plus one.
    void OnMaxNumber();

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    bool CheckAndSave() override;
    bool OnCommand(int id) override;
};
