/*
 * Turns the records of a coded table into combo box entries, a drop-down tree or a choice list,
 * and hands back the picked code. Records come from the caller's array or from LoadByKey;
 * FillComboWithColumn and ChooseRecord also thin them by operator when the variant has an operator
 * column. Entries are plain "code name" text, so a combo's code is recovered by cutting that text
 * at the blank. The table passed in doubles as work space: the tree functions overwrite its
 * current values, and the choice functions leave the picked record there.
 */
#include "KxTabPickCtrl.h"

#include "ChooseOptionDlg.h"
#include "DropDownTree.h"
#include "KxLayout.h"
#include "KxTab.h"
#include "KxTabPath.h"
#include "KxText.h"
#include "KxTreeCtrl.h"
#include "KxUnitServices.h"

#include <QComboBox>
#include <QTreeWidget>

#include <memory>

namespace {

// Guards the functions that build "code name" entries: without both columns they return 0 before
// touching a control or asking.
bool HasCodeAndName(const CKxTab& tab)
{
    return tab.FindColumn(tab.GetCodeColumn()) > 0 && tab.FindColumn(tab.GetNameColumn()) > 0;
}

// The blank between the parts is what CutAtBlank later relies on to get the code back: "12 Cash"
// gives "12".
QString EntryText(const CKxTab& r)
{
    return r.CodeValue() + QStringLiteral(" ") + r.NameValue();
}

// Entries, the selection of the current code and the one-entry rule.
void AddEntries(QComboBox* combo, const CKxTabArray& records, QString* current)
{
    for (const CKxTab& r : records)
        combo->addItem(EntryText(r));
    if (current) {
        int index = -1;
        for (int i = 0; i < combo->count(); ++i) {
            // The first match wins. An empty current code picks entry 0, since every text begins
            // with the empty string; that is the blank entry when one was added.
            if (combo->itemText(i).startsWith(*current)) {
                index = i;
                break;
            }
        }
        // An unknown code falls back to the first entry, and the caller's code changes with it:
        // with "01 A" and "02 B", a current "07" becomes "01". Only an empty combo ends with index
        // -1 and an empty code.
        if (index < 0 && combo->count() > 0)
            index = 0;
        combo->setCurrentIndex(index);
        *current = index >= 0 ? CutAtBlank(combo->itemText(index)) : QString();
    }
    // Special entries count too: one record plus the empty entry makes two, and the combo stays
    // enabled.
    if (combo->count() == 1)
        combo->setEnabled(false);
}

} // namespace

int FillCombo(CKxTab& tab, QComboBox* combo, QString* current, int flags, CKxDatabase* db, int variant,
              CKxTabArray* records, int matchMode, const QString* unit, int unitMode)
{
    if (!combo || !HasCodeAndName(tab))
        return 0;
    // Declared at function level because `records` may point to it until the entries are built.
    CKxTabArray local;
    if (!records) {
        tab.LoadByKey(db, variant, QString(), &local, matchMode, unit, unitMode);
        records = &local;
    }
    combo->clear();
    // An earlier filling may have disabled the combo for having a single entry.
    combo->setEnabled(true);
    if (flags & 1)
        combo->addItem(QString());
    if (flags & 2) {
        const int width = records->IsEmpty() ? 2 : int(records->ElementAt(0).CodeValue().size());
        combo->addItem(QString(width, QLatin1Char('?')) + QString::fromUtf8(" 保持原状"));
    }
    AddEntries(combo, *records, current);
    return records->GetSize();
}

int FillComboDefault(CKxTab& tab, CKxDatabase* db, QComboBox* combo, QString* current, int flags)
{
    return FillCombo(tab, combo, current, flags, db, 0, nullptr, CKxTab::MATCH_BRANCH, nullptr, 0);
}

int FillComboWithColumn(CKxTab& tab, CKxDatabase* db, int variant, QComboBox* combo, QWidget* label,
                        QString* current, int flags, const QString& operatorCode, const QString* unit)
{
    CKxTabArray records;
    tab.LoadByKey(db, variant, QString(), &records, CKxTab::MATCH_BRANCH, unit, 0);
    // Kept to tell later whether the operator filter removed anything.
    const int loaded = records.GetSize();
    if (tab.GetOperatorColumn(variant) >= 0) {
        const QString unitCode = unit ? *unit : GetCurrentUnitCode();
        tab.LoadRecordOperators(db, variant, unitCode, records);
        tab.FilterAuthorisedRecords(variant, records, operatorCode);
    }
    if (!combo || !HasCodeAndName(tab))
        return 0;
    combo->clear();
    combo->setEnabled(true);
    // With 5 records loaded and 3 left, no empty entry is added and the selection falls on one of
    // the 3.
    if ((flags & 1) && records.GetSize() == loaded)
        combo->addItem(QString());
    AddEntries(combo, records, current);
    const int shown = records.IsEmpty() ? SW_HIDE : SW_SHOW;
    // Disabling is repeated after ShowControl, so that the one-entry rule has the last word on the
    // combo's state.
    const bool oneEntry = combo->count() == 1;
    ShowControl(combo, shown);
    if (oneEntry)
        combo->setEnabled(false);
    if (label)
        ShowControl(label, shown);
    return records.GetSize();
}

// One shared position drives the whole recursion, so records must come in code order with parents
// first. For "1", "101", "102", "2": the call below "1" inserts "01"; the call below "101" stops
// at "102" without consuming it; the level of "1" inserts "02" and stops at "2", which the top
// call takes.
void InsertTreeLevel(CKxTab& tab, const CKxTabArray& records, QTreeWidget* tree, QTreeWidgetItem* parent,
                     int* position)
{
    const QString prefix = *position == 0 ? QString() : tab.CodeValue();
    auto* kxTree = qobject_cast<CKxTreeCtrl*>(tree);
    while (*position < records.GetSize()) {
        tab.CopyValuesFrom(records[*position]);
        const QString code = tab.CodeValue();
        if (!prefix.isEmpty() && !code.startsWith(prefix))
            break;
        const QString text = code.mid(prefix.size()) + QStringLiteral(" ") + tab.NameValue();
        QTreeWidgetItem* item = nullptr;
        if (kxTree) {
            item = kxTree->InsertItem(text, 0, parent);
        } else {
            item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
            item->setText(0, text);
        }
        // Advanced before descending, so the nested call starts at the first possible child.
        ++*position;
        InsertTreeLevel(tab, records, tree, item, position);
    }
    // Only the code is put back; the other columns keep the values of the record copied last.
    tab.CodeValue() = prefix;
}

bool FillTreeCtrl(CKxTab& tab, CKxDatabase* db, int variant, CDropDownTree* control, QWidget* label,
                  const QString& rootCaption, const QString& key, QString* current, const QString* unit,
                  CKxTabArray* records, int showMode)
{
    if (!control)
        return false;
    control->DeleteAllItems();
    CKxTabArray local;
    if (!records) {
        tab.LoadByKey(db, variant, key, &local, CKxTab::MATCH_BRANCH, unit, 0);
        records = &local;
    }
    CKxTreeCtrl* tree = control->GetTree();
    QTreeWidgetItem* parent = nullptr;
    // The caption's leading blank leaves the root with an empty code part. With a key there is no
    // root item, and the branch's own records stand at the top.
    if (key.isEmpty())
        parent = tree->InsertItem(QStringLiteral(" ") + rootCaption, 0, nullptr);
    int position = 0;
    InsertTreeLevel(tab, *records, tree, parent, &position);
    if (parent)
        parent->setExpanded(true);
    if (current) {
        // A code outside the branch is replaced by the key: with key "10", "2001" becomes "10"
        // while "1005" stays.
        if (current->isEmpty() || (!key.isEmpty() && !current->startsWith(key)))
            *current = key;
        tab.FindInRecords(*current, records, CKxTab::MATCH_KEY, nullptr);
        // When the search leaves no code, the requested one is set so that BuildPathText still has
        // a code to work from.
        if (tab.CodeValue().isEmpty())
            tab.CodeValue() = *current;
        const QString path = BuildPathText(tab, key, *records, rootCaption);
        control->SelectItemByText(path);
        *current = CollectLineCodes(control);
    }
    const bool several = records->GetSize() > 1;
    const bool shown = showMode == 1 || (showMode == 2 && several);
    ShowControl(control, shown ? SW_SHOW : SW_HIDE, several ? 1 : 0);
    if (label) {
        ShowControl(label, shown ? SW_SHOW : SW_HIDE);
        label->setEnabled(shown);
    }
    return several;
}

QString GetDropDownTreeRootText(const CDropDownTree* control)
{
    if (!control || control->GetTree()->topLevelItemCount() == 0)
        return QString();
    return control->GetTree()->topLevelItem(0)->text(0).trimmed();
}

int ChooseRecord(CKxTab& tab, CKxDatabase* db, int variant, const QString* unit, const QString& current,
                 const QString& operatorCode, const QString& title, const QString& registryKey, int flags)
{
    CKxTabArray records;
    tab.LoadByKey(db, variant, QString(), &records, CKxTab::MATCH_BRANCH, unit, 0);
    const int loaded = records.GetSize();
    if (tab.GetOperatorColumn(variant) >= 0) {
        tab.LoadRecordOperators(db, variant, unit ? *unit : GetCurrentUnitCode(), records);
        tab.FilterAuthorisedRecords(variant, records, operatorCode);
    }
    // The cleared table itself serves as the blank record. A single real record then makes two
    // choices, so the user is asked.
    if ((flags & 1) && records.GetSize() == loaded) {
        tab.ClearValues();
        records.InsertAt(0, tab);
    }
    return ChooseFromRecords(tab, variant, records, current, title, registryKey);
}

int ChooseFromRecords(CKxTab& tab, int variant, CKxTabArray& records, const QString& current, const QString& title,
                      const QString& registryKey)
{
    if (!HasCodeAndName(tab))
        return 0;
    QStringList choices;
    int preselected = -1;
    for (int i = 0; i < records.GetSize(); ++i) {
        const CKxTab& r = records[i];
        choices.append(EntryText(r));
        // The whole code must be equal here, unlike the combo's prefix match; without a match the
        // list gets -1 as its preselection.
        if (preselected < 0 && r.CodeValue() == current)
            preselected = i;
    }
    const QString caption = title.isEmpty() ? tab.GetCaption(variant) : title;
    int chosen = 0;
    if (records.IsEmpty()) {
        tab.ClearValues();
        return tab.OnlyLeavesUsable(variant) ? 1 : 0;
    }
    // With one record `chosen` stays 0. A negative answer returns before the table's values are
    // replaced.
    if (records.GetSize() > 1) {
        chosen = ChooseOption(choices, caption, registryKey, preselected);
        if (chosen < 0)
            return 0;
    }
    tab.CopyValuesFrom(records[chosen]);
    return 1;
}
