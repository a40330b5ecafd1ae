#pragma once
// The dialog in which one record of a coded table is added or modified: parent (read-only),
// code (the record's own part under a level-structured parent), name, mnemonic and the
// operators allowed to use it. OK checks the typed values, asks on a duplicate name and saves
// through the table's insert or modify command, with a log entry. The table dialog's list and
// tree open it; every table class has its own record dialog derived from it.

#include "KxAppDlg.h"

#include <functional>

class CKxEdit;
class CKxTab;
class QTreeWidget;

class CKxTabModifyDlg : public CKxAppDlg
{
    Q_OBJECT

public:
    // Template 0: the general layout of the record dialogs (a deriving dialog builds its own).
    CKxTabModifyDlg(int templateId, CKxDatabase* db = nullptr, QWidget* parent = nullptr);
    ~CKxTabModifyDlg() override;

    // Mode 1 add, 0 modify, on `record` (which stays the caller's).
    void SetRecord(int mode, CKxTab* record);
    // For a dialog used without the table dialog: makes its own record objects.
    void AttachTable(CKxTab* record, int variant, int mode, int openingBalance, int extra);
    void DetachTable();
    CKxTab* GetRecord() const { return m_pRecord; }

    CKxTab* m_pRecord = nullptr;  // the record being edited
    CKxTab* m_pBefore = nullptr;  // as it was when the dialog was prepared
    CKxTab* m_pParent = nullptr;  // the parent code's record
    CKxTab* m_pKey = nullptr;     // the key column values of the record given
    int m_nMode = 1;
    int m_nCodeId = -1;
    int m_nParentId = -1;
    int m_nNameId = -1;
    int m_nMnemonicId = -1;
    int m_nUnitId = -1;
    int m_nCodeFlags = 0;
    int m_nVariant = 0;
    int m_nExtra = 0;
    int m_nOpeningBalance = 0;
    int m_bBalanceChange = 0;
    int m_nSubCount = 0;

    // The book's current month value, which the log-in keeps (no book: 0).
    static void SetBookMonthSource(std::function<int()> source);
    static int BookMonth();

    // The same dialog serves every add and modify: each showing prepares it for its record.
    void setVisible(bool visible) override;

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    bool CheckAndSave() override;
    // Prepares the controls for the record; false when the dialog is to close at once.
    virtual bool InitForRecord();
    // The general layout: code, name, mnemonic, operators, OK and Cancel.
    void BuildStandardTemplate();
    // Below the standard rows: a labelled edit `id` at `row`, which then moves on.
    CKxEdit* AddEditRow(int& row, int id, const QString& label);
    // The OK and Cancel row moves to `row`, below the rows a dialog added.
    void PutButtonsLast(int row);
    bool eventFilter(QObject* watched, QEvent* e) override;

    CKxEdit* CodeEdit() const;
    CKxEdit* NameEdit() const;
    CKxEdit* MnemonicEdit() const;
    QTreeWidget* OperatorList() const;

private:
    void SuggestMnemonic();
    void PrepareOrClose();
    bool m_bPrepared = false;
    bool m_bOwnsRecords = false;
    bool m_bOwnsHelpers = false;
};
