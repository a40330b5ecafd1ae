#pragma once
// The balance summary across accounting units (template 115), in two forms chosen by the
// form number: mode 0 (forms 115/135, "科目余额汇总表") lists accounts with a total column
// and one column per unit; mode 1 (forms 116/136, "单位余额汇总表") lists units with one
// column per top-level account and a totals row. Balances are those of all lines up to a
// period end or a day, in the accounts' directions.
//
// Every row keeps its code in one hidden cell behind the columns. The open choices are the
// template's six open-mode texts: year, month, day, all flag, remove empty rows, include
// unreviewed; both modes share them.

#include "ForthView.h"
#include "KxDoc.h"
#include "KxVrkDlg.h"

#include <QString>

#include <functional>

class CCwYesDoc : public CKxDoc
{
public:
    CCwYesDoc();
    ~CCwYesDoc() override;

    void InitDocument() override;
    // Both modes list every unit's balances: the operator needs access to all units.
    bool CanOpen(int mode) override;
    void LoadData() override;
    void SetModulePrintVariables() override;
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    QString GetCellTip(QString& text, void* view, int row, int column, const QString& area) override;

    // What the opening asks after the access check; the dialog unless a test installed a
    // stand-in. Returns the one installed before.
    using OpenAsker = std::function<bool(CCwYesDoc* doc)>;
    static OpenAsker SetOpenAsker(OpenAsker asker);

    int Book() const { return m_nModule == 2 ? 2 : 1; }

    int m_nMode = 0;
    QString m_strYear, m_strMonth, m_strDay;
    int m_bUnreviewed = 0;
    int m_bRemoveEmpty = 0;
    int m_bAll = 0;
};

// Adds to the totals only the rows whose code is as long as the first row's, so that
// sub-accounts or sub-units listed under their parents are not counted twice.
class CCwYesView : public CForthView
{
    Q_OBJECT

public:
    explicit CCwYesView(QWidget* parent = nullptr);
    ~CCwYesView() override;

    void AddRowToTotals(int row, QList<double>& sums) override;
};

// Dialog 788: the date of the balances, include unreviewed, remove empty rows, all
// sub-accounts (mode 0) or all units (mode 1), and in mode 1 the unit.
class CBalanceSummaryOpenDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CBalanceSummaryOpenDlg(CKxDatabase* db, int mode, int module, const QString& year, const QString& month,
                           const QString& day, int unreviewed, int removeEmpty, int all, const QString& name,
                           QWidget* parent = nullptr);
    ~CBalanceSummaryOpenDlg() override;

    int m_nMode = 0;
    int m_nModule = 1;
    QString m_strName;
    int m_bUnreviewed = 0;
    int m_bRemoveEmpty = 0;
    int m_bAll = 0;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
};
