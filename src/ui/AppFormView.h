#pragma once
// The form view base of the module windows: the standard period boxes filled from the
// view's period texts, and the unit selector (label 2000 or another, selector 2001) whose
// close-up makes the chosen unit current and tells the derived view.

#include "KxPeriodControls.h"
#include "VrkFormView.h"

class CDropDownTree;

class CAppFormView : public CVrkFormView, public CKxPeriodControls
{
    Q_OBJECT

public:
    explicit CAppFormView(int templateId, QWidget* parent = nullptr);
    ~CAppFormView() override;

    int m_bInitializing = 0;
    CDropDownTree* m_pUnitSelector = nullptr;

    // Sets up the unit selector with the units the operator may use and an all-units entry;
    // false when there is nothing to choose (label and selector are hidden then).
    bool InitUnitSelector(int labelId = -1, int selectorId = -1, const QString& operatorCode = QString(),
                          const QString& rootCaption = QString::fromUtf8("全部"), int fillMode = 2);

protected:
    // Runs the base's initial update, then InitPeriodControls with the initialising flag set.
    void OnInitialUpdate() override;
    // The view's own initialisation; the base fills the period boxes.
    virtual void InitPeriodControls();
    // After a period box changed: the texts follow the boxes.
    virtual void OnPeriodChange(int id);
    // Run when the unit selector closes up: the shown unit becomes current, then OnUnitChanged.
    virtual void RefillUnitCombo();
    virtual void OnUnitChanged() {}
};

// Refills control 2001 of `window` with the units the operator may use; false when it is
// not a unit selector or there is nothing to choose.
bool FillUnitComboDefault(QWidget* window);
