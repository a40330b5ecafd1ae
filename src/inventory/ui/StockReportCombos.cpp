/*
 * Fills the combos of report dialogs from the vocabulary lists and brings the caller's value and
 * the selection into line. Value kinds are matched by position in a list that is built anew on
 * reading, so filling and reading must pass the same arguments.
 */
#include "StockReportCombos.h"

#include "InventoryParams.h"
#include "KxLayout.h"
#include "StockReportVocabulary.h"

#include <QComboBox>

void FillLedgerKindCombo(QComboBox& combo, int& kind, bool allowWarehouse, CKxDatabase* db)
{
    combo.clear();
    const QStringList entries = ListLedgerKinds(allowWarehouse, db);
    combo.addItems(entries);
    // Normalised before the search, so that the digit looked for is one on offer.
    kind = NormalizeLedgerKind(kind, allowWarehouse, db);
    const int at = combo.findText(QString::number(kind), Qt::MatchStartsWith);
    // If no entry begins with the number, kind 0 and the first entry are taken.
    if (at < 0)
        kind = 0;
    combo.setCurrentIndex(at < 0 ? 0 : at);
}

void FillTaxModeCombo(QComboBox& combo, int& mode, CKxDatabase* db)
{
    combo.clear();
    combo.addItems({QStringLiteral("含税"), QStringLiteral("不含税"), QStringLiteral("税额")});
    if (GetInventoryParamInt(0, db) == 0) {
        mode = 0;
        ShowControl(&combo, 0, 0);
    }
    // The mode is the entry's index, 0 to 2; a stored 5, for example, becomes 0.
    if (mode < 0 || mode >= combo.count())
        mode = 0;
    combo.setCurrentIndex(mode);
}

int FillValueKindCombo(QComboBox& combo, bool noCost, int kind, int sign, int* selected)
{
    QList<int> ids;
    QStringList names;
    const int n = ListValueKinds(noCost, kind, sign, &ids, &names, 0);
    combo.clear();
    combo.addItems(names);
    // With no entries `selected` keeps its value; when it is null, Qt's own choice of the first
    // entry stands.
    if (selected && n > 0) {
        const qsizetype at = ids.indexOf(*selected);
        if (at < 0)
            *selected = ids.first();
        combo.setCurrentIndex(at < 0 ? 0 : int(at));
    }
    return n;
}

int GetSelectedValueKind(const QComboBox& combo, bool noCost, int kind, int sign)
{
    QList<int> ids;
    QStringList names;
    ListValueKinds(noCost, kind, sign, &ids, &names, 0);
    const int at = combo.currentIndex();
    // The index is checked against the new list, which may be shorter than the combo.
    return at >= 0 && at < ids.size() ? ids[at] : -1;
}
