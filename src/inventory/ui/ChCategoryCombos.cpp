#include "ChCategoryCombos.h"

#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "DropDownTree.h"
#include "KxLayout.h"
#include "KxTabArray.h"
#include "KxTabPickCtrl.h"

#include <QComboBox>

void InitItemClassCombos(CKxDatabase* db, QWidget* dialog, const QString& itemClass, QString& category, int mode,
                         int kind, int subset)
{
    auto* classes = qobject_cast<QComboBox*>(KxFindControl(dialog, 2002));
    QWidget* box = KxFindControl(dialog, 1047);
    if (!box) {
        category.clear();
    } else {
        auto* tree = qobject_cast<CDropDownTree*>(box);
        if (!tree)
            tree = CDropDownTree::ReplaceCombo(1047, dialog);
        if (tree) {
            CChd categories;
            FillTreeCtrl(categories, db, 0, tree, nullptr, QStringLiteral("全部"), QString(), &category, nullptr, nullptr,
                         2);
            if (tree->isHidden() && classes)
                classes->setGeometry(classes->geometry().united(tree->geometry()));
        }
    }
    if (!classes)
        return;
    classes->clear();
    classes->addItem(QStringLiteral("全部"));
    CKxTabArray records;
    CChz::BuildClassList(&records, mode, kind, subset);
    int selected = 0;
    for (int i = 0; i < records.GetSize(); ++i) {
        classes->addItem(records[i].CodeValue() + u' ' + records[i].NameValue());
        if (records[i].CodeValue() == itemClass && !itemClass.isEmpty())
            selected = i + 1;
    }
    classes->setCurrentIndex(selected);
}
