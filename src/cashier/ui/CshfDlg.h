#pragma once
// The cash-flow item dialog (789, "现金流量表"): picks an item (kind 0), opens the cash-flow
// ledger with an item and a period (kind 1), or shows the item amounts of a set of cash-flow
// rows (kind 2); its list with the amount column, and the item record dialog (790).

#include "KxTabDlg.h"
#include "KxTabListCtrl.h"
#include "KxTabModifyDlg.h"

#include <QList>

class CVoucherLine;

class CCshfModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CCshfModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);
};

class CCshfList : public CKxTabList
{
    Q_OBJECT

public:
    explicit CCshfList(QWidget* parent = nullptr) : CKxTabList(parent) {}

    int m_nKind = 0;
    // The rows whose amounts kind 2 shows; set by the caller after making the dialog.
    const QList<CVoucherLine>* m_pRows = nullptr;

    void OnColumnsBuilt(QStringList& captions, QList<int>& widths, QList<int>& formats, QList<int>& ids) override;
    void OnRecordsLoaded(int arg1, CKxTabArray& records, int arg2) override;
};

class CCshfDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    // The table's database, the framework's mode value, the kind (0 pick, 1 open the ledger, 2
    // amounts), the unit filter and selection, the item to select, the code preset into the
    // root record (null: none), the template value, and whether the pages are made at once.
    CCshfDlg(CKxDatabase* db, int mode, int kind, int unitFilter, int unitSelection, const QString& code,
             const QString* root = nullptr, int templateId = 789, bool preset = true);

    int m_nKind = 0;
    int m_bPeriod = 0;
    int m_bUnreviewed = 0;

    CCshfList* GetCshfList() const;
    void SetRows(const QList<CVoucherLine>* rows);

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;

private:
    void BuildTemplate789();
    void OnPeriodToggled();
    const QList<CVoucherLine>* m_pRows = nullptr;
};
