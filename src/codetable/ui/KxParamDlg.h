#pragma once
// Dialog 822: a module's accounting parameters in a list (标识, 参数名称, 参数值). 设置
// lets the operator pick the selected parameter's new option and, after the warning, hands it
// to the module's engine, which takes the backup, sole use and its right itself; the dialog
// stays open. The button works only with the module's right. Closing rebuilds the module's
// branch of the function tree, which the values shape.

#include "KxVrkDlg.h"

#include <QStringList>

class CKxListCtrl;

class CKxParamDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CKxParamDlg(int module, const QString& right, CKxDatabase* db = nullptr, QWidget* parent = nullptr);

    CKxListCtrl* List() const { return m_pList; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Caption and ";"-separated options of each parameter in index order.
    virtual QStringList Definitions() const = 0;
    virtual int CurrentValue(int index) const = 0;
    // The warning before "你真的要修改此核算参数吗？" for that change.
    virtual QString Warning(int index, int chosen) const;
    // Stores the change; FALSE with the reason (empty: already shown).
    virtual bool Apply(int index, int chosen, QString* message) = 0;
    virtual QString Title() const;
    // Rows a module lists after its parameters, with ids that do not begin with "A", and what
    // 设置 does on one of them (the list is filled again and the row selected afterwards).
    virtual void AddExtraRows() {}
    virtual void OpenExtraRow(const QString& id, const QString& name)
    {
        Q_UNUSED(id);
        Q_UNUSED(name);
    }

    void FillList();

    int m_nModule;
    QString m_strRight;

private:
    CKxListCtrl* m_pList = nullptr;
};
