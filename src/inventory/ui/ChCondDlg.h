#pragma once
// The base of the inventory condition dialogs (document browser, pick dialog, detail-list and
// summary options): for one stock document type it offers the period, the accounting unit, the
// warehouse, the transfer unit, the counterparts and the workflow state with its operator, the
// labels taken from the type's columns. It builds no SQL: the chosen codes stay in the filter
// record and the members, which the engine's filters turn into conditions.

#include "KxVrkDlg.h"
#include "StockDocEngine.h"

#include <QString>

class CDropDownTree;
class CKxTab;
class QComboBox;

class CChCondDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CChCondDlg(int templateId, CKxDatabase* db, int docClass, int kind, int sign, QWidget* parent = nullptr);
    ~CChCondDlg() override;

    int m_nDocClass;
    int m_nBusinessKind;
    int m_nSign;
    // LNO warehouse, FDO transfer unit, FNO counterpart, FNO2 second counterpart; empty: any.
    CStockDocEngine m_filter;
    int m_nFlowStep = -1;   // -1 any state
    int m_bStepDone = 0;
    QString m_strOperator;  // the operator of a done step; empty: anyone
    QString m_strItemClass;
    QString m_strItemCategory;
    QString m_strTitle;

    // Lays the shown selectors out in reading order on the unit row and the four placeholder
    // rows; the id of the last box placed, -1 when none is shown.
    virtual int ArrangeSelectors();

    void FillWarehouseSelector();
    void FillSecondCounterpartSelector();
    void FillCounterpartSelector();
    void FillTransferUnitSelector();
    void FillFlowStateCombo();

    void OnWarehouseCloseUp();
    void OnSecondCounterpartCloseUp();
    void OnCounterpartCloseUp();
    void OnTransferUnitCloseUp();
    void OnFlowStateCloseUp();
    void OnOperatorCloseUp();

protected:
    bool OnInitDialog() override;
    bool CheckAndSave() override;
    void RefillUnitCombo() override;
    void OnPeriodChange(int id) override;

    virtual bool InitConditions();
    virtual void BeforeInitSelectors() {}
    // After every change of a condition and once after the initial fill.
    virtual void OnConditionChanged() {}

private:
    bool IsTransferKind() const { return m_nBusinessKind >= 2 && m_nBusinessKind <= 4; }
    void HideSelector(int labelId, int boxId, QString& code);
    // Labels a selector of a column the type has (TRUE); hides it and clears its code otherwise.
    bool LabelSelector(int labelId, int boxId, const CKxTab* table, const QString& label, QString& code);
    // Fills a plain selector from `created` (deleted here) with the current code selected.
    void FillCodeCombo(int labelId, int boxId, CKxTab* created, int tableKind, const QString& label, QString& code,
                       const QString* unit);
    // The same for a tree that takes the place of the box, with the all-codes entry on top.
    void FillCodeTree(CDropDownTree*& tree, int labelId, int boxId, CKxTab* created, int tableKind,
                      const QString& label, QString& code, void (CChCondDlg::*closeUp)());
    // The code of a close-up: the combo's entry up to its first blank, or the tree's line code.
    QString ChosenCode(int boxId) const;
    // Takes the chosen code of the box into `code`; TRUE when it changed.
    bool TakeChosenCode(int boxId, QString& code);

    void ConnectCloseUps();

    bool m_bCloseUpsConnected = false;
    CDropDownTree* m_pTransferUnitTree = nullptr;
    CDropDownTree* m_pCounterpartTree = nullptr;
};
