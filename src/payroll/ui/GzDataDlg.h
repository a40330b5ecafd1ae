#pragma once
// The batch dialog of a month's payroll data (881 "成批操作工资数据"): the employees with rows
// in the chosen month, style, department and paying agency; the chosen ones move to another
// department or agency, or lose their rows of the month. The engine (GzBatch.h) does the
// work in one transaction under the write lock "GzBook", which this dialog takes.

#include "KxAppDlg.h"

#include <QStringList>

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

private:
    QString ComboCode(int id) const;
    QStringList SelectedEntries() const;
    void ChangeColumn(bool department);
    void DeleteRows();
    void Reselect(const QString& entry);
    void StoreSelection() const;

    QListWidget* m_pList = nullptr;
};
