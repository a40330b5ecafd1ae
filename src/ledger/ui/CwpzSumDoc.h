#pragma once
// The voucher summary table (记账凭证汇总表, template 102): the vouchers chosen in the voucher
// directory totalled by account, one row per account of one code level with its debit and
// credit totals; the header names the range of voucher numbers, the number of vouchers and of
// attachments. Drilling down lists the sub-accounts of a row, going back up the level above.
//
// Each row carries one hidden cell after the shown ones: the account's name.

#include "CwDoc.h"

#include <QStringList>

constexpr int ID_CW_SUM_UP = 43012;
constexpr int ID_CW_SUM_DOWN = 43013;

class CCwpzSumDoc : public CCwDoc
{
public:
    // Column ids.
    enum { COL_SUM_CODE = 2, COL_SUM_NAME = 103, COL_SUM_DEBIT = 20, COL_SUM_CREDIT = 22 };

    CCwpzSumDoc();
    ~CCwpzSumDoc() override;

    // ----- The form document's hooks ------------------------------------------------------------
    void InitDocument() override;
    void ResetDocument() override;
    bool CanOpen(int mode) override;
    void LoadData() override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    QString GetCellTip(QString& text, void* view, int row, int column, const QString& area) override;

    // The open parameters shared with the voucher directory (at least 20 texts).
    QStringList& OpenParams();
    // Whether `code` has more than one account below it in the chart.
    bool CanDrillInto(const QString& code);
    // Lists the sub-accounts of `code`; FALSE when it has fewer than two.
    bool DrillDown(const QString& code);
    // Goes back to the level above; the row of the former selector, or -1.
    int GoUp();
    // The account code of a grid row.
    QString RowCode(int row) const;
    // The key of the list's first or last voucher without trailing "_".
    QString EdgeKey(bool last) const;

    QString m_strSelector;
    QString m_strKeys;
    int m_nAttachments = 0;

private:
    QStringList m_ownParams;
};

class CCwpzSumView : public CCwView
{
    Q_OBJECT

public:
    explicit CCwpzSumView(QWidget* parent = nullptr);
    ~CCwpzSumView() override;

    CCwpzSumDoc* GetSumDoc() const;

    void OnPrepareContextMenu(QMenu* menu) override;
    bool IsCommandEnabled(int id) override;
    bool OnCommand(int id) override;
};
