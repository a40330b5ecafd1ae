#pragma once
// The function wizard (dialog 699): a tree of the catalogue's functions, one field for each
// argument of the chosen one (with the module's picker where the argument kind has one), the
// formula being built and the formula variables. The caller sets m_strFormula and
// m_nContext before DoModal; after OK m_strFormula is the formula and m_varList the variables,
// possibly changed through the variable table.

#include "FormulaVarList.h"
#include "KxDlg.h"

class QPlainTextEdit;
class QTreeWidget;
struct KxFormulaFunction;

class CFunctionWizardDlg : public CKxDlg
{
    Q_OBJECT

public:
    // The argument fields the dialog has.
    static constexpr int kMaxArguments = 6;

    explicit CFunctionWizardDlg(const CFormulaVarList* list = nullptr, QWidget* parent = nullptr);
    ~CFunctionWizardDlg() override;

    // Chooses function `name` in the tree; FALSE when the context does not offer it.
    bool SelectFunction(const QString& name);
    // The chosen function, null when a branch or nothing is chosen.
    const KxFormulaFunction* GetSelectedFunction() const;
    // The call made of the chosen function and the argument fields.
    QString BuildCall() const;
    // Puts the call at the caret of the formula (in place of a selection).
    void InsertCall();
    // Puts a variable's name at the caret of the formula.
    void InsertVariable(const QString& name);
    // Lets the argument's module choose the value of argument `index`.
    void PickArgument(int index);
    // The variable table on the wizard's variables.
    void OnVariableTable();

    QString m_strFormula;
    int m_nContext = 0;
    CFormulaVarList m_varList;
    bool m_bHasVarList;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool OnCommand(int id) override;

private:
    void FillFunctions();
    void FillVariables();
    void ShowArguments();
    void InsertAtCaret(const QString& text);

    QTreeWidget* m_tree = nullptr;
    QTreeWidget* m_vars = nullptr;
    QPlainTextEdit* m_formula = nullptr;
};
