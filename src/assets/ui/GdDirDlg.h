#pragma once
// The asset directory (844 "固定资产目录"): the asset cards of the current unit, kept through
// the asset-card dialog, or one of them picked (the asset of a change or a retirement). It
// remembers the selected asset and the unit between openings.

#include "GdBusinessRecord.h"
#include "KxTabDlg.h"
#include "KxTabListCtrl.h"

class CGdCategoryPane;

// The asset-card list: the card table's columns narrowed to a display page (0 all, 1 texts,
// 2 categories, 3 use, 4 figures). Cards are never added, cut, copied or pasted here.
class CGdList : public CKxTabList
{
    Q_OBJECT

public:
    explicit CGdList(QWidget* parent = nullptr);

    CKxDatabase* m_pDatabase = nullptr;
    const int* m_pnDisplayPage = nullptr;
    // 0 the directory, 1 the directory of the detail ledger, 2 the opening balances.
    int m_nPurpose = 0;

    void AddContextMenuItems(QMenu* menu) override;
    bool CheckCommand(int id) const override;
    void OnColumnsBuilt(QStringList& captions, QList<int>& widths, QList<int>& formats, QList<int>& ids) override;
    // The cards of the navigator's category (with its figures); in the opening balances every
    // card with its figures on the year's first day and, with more than one, the total row.
    void OnRecordsLoaded(int arg1, CKxTabArray& records, int arg2) override;

    // The navigator whose category narrows the cards (none: every card).
    const CGdCategoryPane* m_pPane = nullptr;

private:
    // Each listed card's figures, in the order of the rows.
    QList<CGdBusinessArray> m_figures;
};

class CGdDirDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    // Mode 0 keeps the cards (from the function tree); 1 picks one asset.
    CGdDirDlg(CKxDatabase* db, int mode, const QString& code = QString());

    // The directory in pick mode from `code`: TRUE with the chosen asset's code.
    static bool PickAsset(CKxDatabase* db, QWidget* parent, QString& code);
    // The directory of the detail ledger (mode 3): any number of assets with the ledger's year
    // (year combo 2004, its empty first entry every year) and 包含未核业务 (1199). TRUE on OK
    // with at least one asset chosen.
    static bool PickLedgerAssets(CKxDatabase* db, QWidget* parent, QString& year, int& withUnreviewed,
                                 QStringList& codes);

    int m_nListPage = 1;
    CGdCategoryPane* GetPane() const { return m_pPane; }

protected:
    bool OnInitDialog() override;
    void done(int result) override;

private:
    int m_nMode = 0;
    CGdCategoryPane* m_pPane = nullptr;
};
