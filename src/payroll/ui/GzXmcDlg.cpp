/*
 * Edits a sheet style as a ticked list of payroll items and lists the styles in a table dialog.
 * InitForRecord first builds one row per payroll item, then the exchange sets the ticks from the
 * record's kXM text; on saving it writes the ticked codes back.
 */
#include "GzXmcDlg.h"

#include "GzXm.h"
#include "GzXmc.h"
#include "KxLayout.h"
#include "KxText.h"

#include <QGridLayout>
#include <QLabel>
#include <QTreeWidget>

CGzXmcModifyDlg::CGzXmcModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(805, db, parent)
{
    BuildStandardTemplate();
    setWindowTitle(QStringLiteral("工资表样式"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    auto* label = new QLabel(QStringLiteral("&I.项目："), this);
    auto* items = new QTreeWidget(this);
    KxSetControlId(items, 1044);
    items->setRootIsDecorated(false);
    items->setHeaderLabels({QStringLiteral("项目")});
    items->setMinimumHeight(160);
    label->setBuddy(items);
    grid->addWidget(label, row, 0, Qt::AlignTop);
    grid->addWidget(items, row++, 1);
    PutButtonsLast(row);
}

bool CGzXmcModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    auto* items = Item<QTreeWidget>(1044);
    if (!m_pRecord || !items)
        return true;
    QString& list = m_pRecord->TextValue(CGzXmc::kXM);
    if (save) {
        QStringList codes;
        for (int i = 0; i < items->topLevelItemCount(); ++i) {
            if (items->topLevelItem(i)->checkState(0) == Qt::Checked)
                codes.append(CutAtBlank(items->topLevelItem(i)->text(0)));
        }
        // Ticking the items 01 and 03 stores "01;03". A stored code that has no row in the list
        // drops out here.
        list = codes.join(u';');
    } else {
        const QStringList codes = list.split(u';', Qt::SkipEmptyParts);
        for (int i = 0; i < items->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = items->topLevelItem(i);
            // In mode 1 all rows start ticked, whatever the record's list holds; in other modes
            // the stored codes decide.
            const bool ticked = m_nMode == 1 || codes.contains(CutAtBlank(row->text(0)));
            row->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
        }
    }
    return true;
}

bool CGzXmcModifyDlg::InitForRecord()
{
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    auto* items = Item<QTreeWidget>(1044);
    items->clear();
    CKxTabArray all;
    CGzXm().SelectRecords(m_pDatabase, 0, QString(), QString(), &all);
    for (const CKxTab& item : all) {
        auto* row = new QTreeWidgetItem(items, {item.CodeValue() + u' ' + item.NameValue()});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
    }
    // The rows must exist before this call, because loading sets ticks on present rows and adds
    // none.
    UpdateData(false);
    return true;
}

CGzXmcDlg::CGzXmcDlg(CKxDatabase* db, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
    static CGzXmc table;
    m_tabs.m_pTableClass = &table;
    m_tabs.m_pRecordDlg = new CGzXmcModifyDlg(m_pDatabase, nullptr);
    m_tabs.CreateViews();
    GetTable()->CodeValue() = code;
}
