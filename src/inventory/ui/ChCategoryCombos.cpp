/*
 * Prepares the category tree first and the class combo second, and hands the outcome back through
 * the caller's two filter strings. A filter left without a control, a class code that is not
 * offered and a category when no categories exist are all emptied.
 */
#include "ChCategoryCombos.h"

#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "DropDownTree.h"
#include "KxLayout.h"
#include "KxTabArray.h"
#include "KxTabPickCtrl.h"

#include <QComboBox>

CDropDownTree* InitItemClassCombos(CKxDatabase* db, QWidget* dialog, QString& itemClass, QString& category, int mode,
                                   int kind, int subset)
{
    CDropDownTree* tree = qobject_cast<CDropDownTree*>(KxFindControl(dialog, 1047));
    if (!tree && KxFindControl(dialog, 1047))
        tree = CDropDownTree::ReplaceCombo(1047, dialog);
    auto* classes = qobject_cast<QComboBox*>(KxFindControl(dialog, 2002));
    if (tree) {
        CChd categories;
        CKxTabArray records;
        bool ok = false;
        categories.LoadByKey(db, 0, QString(), &records, CKxTab::MATCH_BRANCH, nullptr, 0, QString(), &ok);
        if (records.GetSize() == 0) {
            ShowControl(tree, SW_HIDE, 0);
            category.clear();
            if (classes) {
                QRect r = classes->geometry();
                r.setRight(tree->geometry().right());
                classes->setGeometry(r);
            }
        } else {
            FillTreeCtrl(categories, db, 0, tree, nullptr, QStringLiteral("全部"), QString(), &category, nullptr,
                         &records, 1);
        }
    } else {
        category.clear();
    }
    if (!classes) {
        itemClass.clear();
        return tree;
    }
    CKxTabArray records;
    CChz::BuildClassList(&records, mode, kind, subset);
    classes->clear();
    classes->addItem(QString());
    // Entry 0 is the blank one, so record i sits at combo index i + 1: a filter equal to the third
    // record's code selects index 3.
    int selected = 0;
    for (int i = 0; i < records.GetSize(); ++i) {
        classes->addItem(records[i].CodeValue() + u' ' + records[i].NameValue());
        if (!itemClass.isEmpty() && records[i].CodeValue() == itemClass)
            selected = i + 1;
    }
    classes->setCurrentIndex(selected);
    // Index 0 also results when the class filter is not among the allowed classes; emptying it
    // keeps the text in step with the blank entry shown.
    if (selected == 0)
        itemClass.clear();
    return tree;
}
