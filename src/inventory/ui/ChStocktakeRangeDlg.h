#pragma once
// The range of a new stocktaking order (882 "指定盘存范围"): the accounting unit, the warehouse,
// the item accounting class and the item category. A row with nothing to choose is hidden and
// the rows below close up. The unit is the application's current unit, which the unit box sets.

#include "KxVrkDlg.h"

class CChStocktakeRangeDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    explicit CChStocktakeRangeDlg(CKxDatabase* db, QWidget* parent = nullptr);
    ~CChStocktakeRangeDlg() override;

    QString m_strWarehouse;
    QString m_strCategory;
    QString m_strItemClass;

protected:
    bool OnInitDialog() override;
    bool CheckAndSave() override;
    void RefillUnitCombo() override;
    // The unit box ends where the warehouse box begins when that row is shown, else it takes
    // the whole row.
    virtual void PlaceUnitSelector();

private:
    bool FillWarehouses();

    bool m_bUnitShown = false;
    bool m_bWarehouseWanted = false;
    bool m_bWarehouseShown = false;
};
