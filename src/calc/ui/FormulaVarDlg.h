#pragma once
// The variable table (dialog 720 "变量表"): the formula variables of a list, added and
// changed through the variable editor (dialog 722, "新增变量" / "修改变量"). The editor lives
// with the form windows; they install it here, and it reaches the list it checks names
// against through GetVarList of the dialog that owns it. After OK the caller reads m_varList.

#include "FormulaVarList.h"
#include "KxDlg.h"

#include <functional>

class QTreeWidget;

class CFormulaVarDlg : public CKxDlg
{
    Q_OBJECT

public:
    // Edits one variable: `var` comes preset ("#" and the automatic type when adding, the
    // chosen variable when changing) and holds the edited one after TRUE (OK).
    using VariableEditor =
        std::function<bool(CFormulaVarDlg& owner, const QString& caption, const QString& oldName, CFormulaVar& var)>;
    // Installs the editor; returns the one before. Without an editor the add and change
    // buttons stay disabled.
    static VariableEditor SetVariableEditor(VariableEditor editor);

    explicit CFormulaVarDlg(const CFormulaVarList& list, QWidget* parent = nullptr);
    ~CFormulaVarDlg() override;

    const CFormulaVarList& GetVarList() const { return m_varList; }
    // The add and change commands (buttons 1001 and 1002, a double-click changes).
    void OnAdd();
    void OnModify();
    // The variable shown selected, -1 when none.
    int GetSelectedIndex() const;
    void SelectIndex(int index);

    CFormulaVarList m_varList;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void FillList();
    QTreeWidget* m_list = nullptr;
};
