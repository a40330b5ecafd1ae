#pragma once
// The batch dialog of a month's payroll data (881 "成批操作工资数据"): the employees with rows
// in the chosen month, style, department and paying agency; the chosen ones move to another
// department or agency, or lose their rows of the month. The engine (GzBatch.h) does the
// work in one transaction under the write lock "GzBook", which this dialog takes.

#include "KxAppDlg.h"

#include <QStringList>

class CKxTab;
class CKxTabArray;
class QComboBox;
class QListWidget;

class CGzDataDlg : public CKxAppDlg
{
    Q_OBJECT

public:
    explicit CGzDataDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

    // The six-digit month chosen.
    QString GetMonth() const;
    // Refills the employee list and the buttons' states.
    void FillList();
    // Enables 1049, 1051 and 1052 by the month, the selection and the right.
    void UpdateButtons();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnCancel() override;
    // The unit chosen becomes the current one: its departments and the list are filled again.
    void RefillUnitCombo() override;

private:
    // The code chosen in a style combo or a department or agency tree; empty for "全部".
    QString ComboCode(int id) const;
    void HideIfEmpty(int id, bool empty);
    void FillCodeTree(CKxTab& tab, int variant, int id, CKxTabArray& records, const QString& select);
    void FillDepartments(const QString& select);
    QStringList SelectedEntries() const;
    void ChangeColumn(bool department);
    void DeleteRows();
    void Reselect(const QString& entry);
    void StoreSelection() const;

    QListWidget* m_pList = nullptr;
};
