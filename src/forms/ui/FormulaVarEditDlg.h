#pragma once
// The editor of one formula variable (dialog 722): name, value (the expression), type and
// note. The variable table (720) presets it, shows it and reads it back after OK; the dialog
// only checks the name: "#" first, no second "#", not taken by another variable of the list
// the table is editing.

#include "KxAppDlg.h"

class CFormulaVar;
class CFormulaVarList;
class CKxEdit;

class CFormulaVarEditDlg : public CKxAppDlg
{
    Q_OBJECT

public:
    // An empty old name makes it an add dialog. `list` is the list whose names a new name must
    // not take (null: none).
    CFormulaVarEditDlg(const QString& caption, const QString& oldName, const CFormulaVarList* list,
                       QWidget* parent = nullptr);
    ~CFormulaVarEditDlg() override;

    // The variable's fields to and from the members (the type as the three flags).
    void SetVariable(const CFormulaVar& var);
    void GetVariable(CFormulaVar& var) const;

    CKxEdit* m_pNameEdit = nullptr;
    QString m_strNote;
    QString m_strName;
    QString m_strValue;
    QString m_strCaption;
    int m_bCharacter = 0;
    int m_bNumber = 0;
    int m_bAutomatic = 1;
    int m_bNew = 0;
    QString m_strOldName;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;
    bool OnCommand(int id) override;

private:
    void OnTypeClicked(int id);
    const CFormulaVarList* m_pList;
    bool m_bFilling = false;
};

// Edits `var` in dialog 722 for the variable table `owner`; true after OK. The editor that
// the form windows install in the variable table.
bool EditFormulaVariable(QWidget* owner, const CFormulaVarList& list, const QString& caption, const QString& oldName,
                         CFormulaVar& var);
