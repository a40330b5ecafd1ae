/*
 * Fills the two check-box lists from the catalogue and writes each change of a box straight back
 * to it, so the catalogue holds the choices and the lists only show them. Rows are matched to
 * entries by position. The sample list asks the program list for its selection and shows samples
 * when exactly one program is selected. Changes are announced by choicesChanged(), while m_filling
 * silences the handlers when the code itself alters a list.
 */
#include "SetupListCtrl.h"

#include "ProgramCatalogue.h"

#include <QMenu>

namespace {

void SetupListLook(CKxListCtrl* list, const QString& column)
{
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->SetColumns({column}, {250});
}

void SetupListCheck(QTreeWidgetItem* item, bool checked)
{
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// The lists keep only the selection items of the common list menu: the items at places 0 to 8
// and 12 go.
void SetupListTrimMenu(QMenu* menu)
{
    // This list is a copy, so the places stay those of the full menu while items are removed. Of
    // 13 items, those at places 9, 10 and 11 remain.
    const QList<QAction*> actions = menu->actions();
    for (int i : {12, 8, 7, 6, 5, 4, 3, 2, 1, 0})
        if (i < actions.size())
            menu->removeAction(actions[i]);
}

} // namespace

void CProgramListCtrl::AddContextMenuItems(QMenu* menu)
{
    SetupListTrimMenu(menu);
}

void CSampleDataListCtrl::AddContextMenuItems(QMenu* menu)
{
    SetupListTrimMenu(menu);
}

CProgramListCtrl::CProgramListCtrl(CProgramCatalogue& catalogue, QWidget* parent)
    : CKxListCtrl(parent)
    , m_catalogue(catalogue)
{
    connect(this, &QTreeWidget::itemChanged, this, &CProgramListCtrl::OnItemChanged);
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            emit choicesChanged();
    });
}

void CProgramListCtrl::Fill()
{
    // Adding rows, setting boxes and selecting would otherwise run the handlers on a half-filled
    // list. No signal is sent for the filling, so the owner must fill the sample list afterwards.
    m_filling = true;
    SetupListLook(this, QStringLiteral("待安装软件"));
    DeleteAllRows();
    // Rows are added in catalogue order, because OnItemChanged() takes row n for entry n.
    for (const CProgramEntry& e : m_catalogue.Entries()) {
        const int row = AddRow({e.GetRowText()});
        SetupListCheck(topLevelItem(row), e.Selected != 0);
    }
    if (GetRowCount() > 0)
        SelectRow(0);
    m_filling = false;
}

bool CProgramListCtrl::IsChecked(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

void CProgramListCtrl::SetChecked(int row, bool checked)
{
    // The change comes back through itemChanged, and OnItemChanged() then updates the catalogue. A
    // row that does not exist is ignored.
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void CProgramListCtrl::ToggleSelectedChecks()
{
    for (int row : GetSelectedRows())
        SetChecked(row, !IsChecked(row));
}

// The signal's item is not used: all rows are compared with the catalogue, and those that differ
// are taken over. Unchecking a program with three samples sets its own Selected and those of the
// three samples to 0.
void CProgramListCtrl::OnItemChanged(QTreeWidgetItem*, int)
{
    if (m_filling)
        return;
    int changed = -1;
    auto& entries = m_catalogue.Entries();
    for (int row = 0; row < GetRowCount() && row < int(entries.size()); ++row) {
        const int checked = IsChecked(row) ? 1 : 0;
        if (entries[row].Selected != checked) {
            entries[row].Selected = checked;
            // A program's samples follow it.
            for (CSampleDataFile& f : entries[row].DataFiles)
                f.Selected = checked;
            changed = row;
        }
    }
    if (changed >= 0) {
        // The changed row is selected so that the sample list shows its samples. The flag holds
        // back the selection's own signal, leaving the single one below.
        m_filling = true;
        SelectRow(changed);
        m_filling = false;
    }
    emit choicesChanged();
}

CSampleDataListCtrl::CSampleDataListCtrl(CProgramCatalogue& catalogue, CProgramListCtrl* programs, QWidget* parent)
    : CKxListCtrl(parent)
    , m_catalogue(catalogue)
    , m_programs(programs)
{
    connect(this, &QTreeWidget::itemChanged, this, &CSampleDataListCtrl::OnItemChanged);
}

void CSampleDataListCtrl::Fill()
{
    m_filling = true;
    SetupListLook(this, QStringLiteral("范例数据文件"));
    DeleteAllRows();
    const QList<int> rows = m_programs->GetSelectedRows();
    // With no program or several selected the list stays empty, as its rows could not be matched
    // to one program.
    if (rows.size() == 1 && rows[0] < m_catalogue.Entries().size()) {
        for (const CSampleDataFile& f : m_catalogue.Entries().at(rows[0]).DataFiles) {
            const int row = AddRow({f.Description});
            SetupListCheck(topLevelItem(row), f.Selected != 0);
        }
        if (GetRowCount() > 0)
            SelectRow(0);
    }
    m_filling = false;
}

bool CSampleDataListCtrl::IsChecked(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

void CSampleDataListCtrl::SetChecked(int row, bool checked)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void CSampleDataListCtrl::ToggleSelectedChecks()
{
    for (int row : GetSelectedRows())
        SetChecked(row, !IsChecked(row));
}

void CSampleDataListCtrl::OnItemChanged(QTreeWidgetItem*, int)
{
    if (m_filling)
        return;
    // The same test as in Fill(), so the rows belong to the files of this one program. The
    // program's own choice is left alone, and its samples may differ from it until its box changes
    // again.
    const QList<int> rows = m_programs->GetSelectedRows();
    if (rows.size() != 1 || rows[0] >= m_catalogue.Entries().size())
        return;
    auto& files = m_catalogue.Entries()[rows[0]].DataFiles;
    for (int row = 0; row < GetRowCount() && row < int(files.size()); ++row)
        files[row].Selected = IsChecked(row) ? 1 : 0;
    emit choicesChanged();
}
