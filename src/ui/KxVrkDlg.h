#pragma once
// The application dialog base: the common dialog with the database it works on, the unit
// selector (label 2000, selector 2001), the standard period controls and their check, and an
// optional main list or tree whose commands are mirrored by buttons of the dialog.
//
// OK reads the controls, checks the unit by the dialog's unit check mode and the period,
// and then runs the common OK (the dialog's own check) ; the dialog closes only when all pass.

#include "KxDlg.h"
#include "KxPeriodControls.h"

#include <QList>

class CDropDownTree;
class CKxDatabase;
class CKxListCtrl;
class QComboBox;

class CKxVrkDlg : public CKxDlg, public CKxPeriodControls
{
    Q_OBJECT

public:
    // `db` null: the application's database.
    CKxVrkDlg(int templateId, CKxDatabase* db = nullptr, QWidget* parent = nullptr, int iconId = 128);
    ~CKxVrkDlg() override;

    CKxDatabase* m_pDatabase;
    // What OK requires of the chosen unit: -1 and 1 nothing, 0 an existing leaf unit, 2 the
    // operator's access to it.
    int m_nUnitCheckMode = -1;
    // The unit selector, once InitUnitSelector made it.
    CDropDownTree* m_pUnitSelector = nullptr;

    // Sets up the unit selector (label -1: 2000; selector -1: 2001) with the fill mode (0
    // hidden, 1 shown, 2 shown with two entries or more); false when it is not shown.
    bool InitUnitSelector(int labelId = -1, int selectorId = -1, int checkMode = -1, int fillMode = 1,
                          const QString& operatorCode = QString(), const QString& rootCaption = QString());
    // Hides label 2000 and selector 2001; the rows below move up into their place.
    void HideUnitSelector();
    // Makes the unit shown in selector `selectorId` (-1: 2001) the current unit.
    int FillUnitCombo(int selectorId = -1);
    // Fills `combo` with the operators of the dialog's database.
    void FillOperatorCombo(QComboBox* combo, const QString& code, bool addEmpty);

    void OnOK() override;

    // The dialog's main list or tree (base: none) and the buttons that mirror its commands:
    // two parallel lists of command numbers and button numbers.
    virtual CKxListCtrl* GetMainList() const { return nullptr; }
    virtual QWidget* GetMainView() const;
    virtual void GetCommandButtons(QList<int>& commands, QList<int>& buttons) const;
    // Enables each mirrored button exactly when the main view allows its command.
    virtual void UpdateControlStates();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    virtual bool CheckUnit();
    // The unit selector's choice under one check mode (0 an existing leaf unit, 2 also the
    // operator's access); -1 and 1 accept any choice.
    bool CheckUnitChoice(int mode);
    virtual bool CheckPeriod();
    // Run when the unit selector closes up: the unit shown there becomes the current unit.
    virtual void RefillUnitCombo();
    virtual void OnListItemChanged();
    // After a period box changed.
    virtual void OnPeriodChange(int id);

private:
    QList<int> m_commandIds;
    QList<int> m_buttonIds;
};
