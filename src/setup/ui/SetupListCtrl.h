#pragma once
// The two check-box lists of the wizard's choice page: the programs of the catalogue and the
// sample data files of the one program selected.

#include "KxListCtrl.h"

class CProgramCatalogue;

class CProgramListCtrl : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CProgramListCtrl(CProgramCatalogue& catalogue, QWidget* parent = nullptr);
    void Fill();
    // Inverts the check box of every selected row.
    void ToggleSelectedChecks();
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);

signals:
    // The choices changed: the sample list and the disk text follow.
    void choicesChanged();

protected:
    void AddContextMenuItems(QMenu* menu) override;

private:
    void OnItemChanged(QTreeWidgetItem* item, int column);

    CProgramCatalogue& m_catalogue;
    bool m_filling = false;
};

class CSampleDataListCtrl : public CKxListCtrl
{
    Q_OBJECT

public:
    CSampleDataListCtrl(CProgramCatalogue& catalogue, CProgramListCtrl* programs, QWidget* parent = nullptr);
    void Fill();
    void ToggleSelectedChecks();
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);

signals:
    void choicesChanged();

protected:
    void AddContextMenuItems(QMenu* menu) override;

private:
    void OnItemChanged(QTreeWidgetItem* item, int column);

    CProgramCatalogue& m_catalogue;
    CProgramListCtrl* m_programs;
    bool m_filling = false;
};
