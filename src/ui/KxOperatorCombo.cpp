// The operator combo boxes read the operators table of a data file.

#include "KxComboHelpers.h"

#include "KxDatabase.h"

#include <QComboBox>

// Without an open database the list holds at most the blank entry. An entry is number and name
// joined without a gap, so `code` is compared with its beginning; no match selects the first
// entry, and an empty list selects none.
void FillOperatorComboOf(QComboBox* combo, CKxDatabase* db, const QString& code, bool addEmpty)
{
    if (!combo)
        return;
    combo->clear();
    if (addEmpty)
        combo->addItem(QString());
    if (db && db->IsOpen()) {
        QStringList columns[2];
        db->QueryStringColumns(QStringLiteral("Select OPNO, NA From OPR Order By OPNO"), columns, 2);
        for (int i = 0; i < columns[0].size() && i < columns[1].size(); ++i)
            combo->addItem(columns[0][i].trimmed() + columns[1][i].trimmed());
    }
    int index = 0;
    for (int i = 0; i < combo->count() && !code.isEmpty(); ++i) {
        if (combo->itemText(i).startsWith(code)) {
            index = i;
            break;
        }
    }
    combo->setCurrentIndex(combo->count() > 0 ? index : -1);
}
