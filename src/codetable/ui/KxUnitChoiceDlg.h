#pragma once
// The unit selector of dialogs and form views over the application's unit list (the service
// the window layer asks), the unit choice dialog (696) and the folder dialog that also asks
// for a unit (793).

#include "FolderDlg.h"
#include "KxUnitService.h"
#include "KxVrkDlg.h"

class CKxDw;
class CKxTab;

class CKxUnitSelectorService final : public IKxUnitService
{
public:
    bool FillUnitSelector(CDropDownTree* selector, int fillMode, const QString& operatorCode,
                          const QString& rootCaption) override;
    int TakeUnitFromSelector(CDropDownTree* selector) override;
    bool ValidateUnitChoice(QWidget* selector, int checkMode) override;
};

// Installs the service for the application's lifetime (the previous one comes back after).
class CKxUnitServiceInstaller
{
public:
    CKxUnitServiceInstaller();
    ~CKxUnitServiceInstaller();

private:
    CKxUnitSelectorService m_service;
    IKxUnitService* m_previous = nullptr;
};

// The item text of a unit in the selector: its path of short names under the root caption;
// the root caption alone for the all-units record.
QString GetUnitItemText(const CKxDw& unit, const QString& rootCaption);
// Selects the current unit in the selector; false (and no current unit) when it has no item.
bool SelectCurrentUnitInSelector(CDropDownTree* selector);
// Lets the user choose the current unit; TRUE when confirmed.
bool ShowUnitChoiceDialog(int checkMode, int fillMode, const QString& operatorCode, const QString& rootCaption);
// The selection dialog (696) in its unit form: no table and mode 2 offer the accounting units
// the current operator may use, with `text` as the extra all-units choice; the choice becomes
// the current unit. A data file without units asks nothing and answers TRUE; so does a call
// with a table or another mode, which has no dialog of its own. TRUE when confirmed.
bool ShowTableDialog(const CKxTab* table, int mode, const QString& condition, const QString& text);

class CUnitChoiceDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CUnitChoiceDlg(int checkMode, int fillMode, const QString& operatorCode, const QString& rootCaption,
                   QWidget* parent = nullptr);

    int m_nFillMode;
    QString m_strOperator;
    QString m_strRootCaption;

protected:
    bool OnInitDialog() override;
    void RefillUnitCombo() override;
};

class CUnitFolderDlg : public CFolderDlg
{
    Q_OBJECT

public:
    CUnitFolderDlg(const QString& startFolder, const QString& title, int checkMode, int fillMode,
                   const QString& operatorCode, const QString& rootCaption, int templateId = 793,
                   QWidget* parent = nullptr);

    int m_nFillMode;
    QString m_strOperator;
    QString m_strRootCaption;

protected:
    void SetupUnitSelector() override;
};
