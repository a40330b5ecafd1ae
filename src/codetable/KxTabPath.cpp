/*
 * Builds the text of a record's path by looking up its ancestors in records already loaded,
 * without a database read, and puts the current record back at the end.
 */
#include "KxTabPath.h"

#include "KxTab.h"

#include <memory>

QString BuildPathText(CKxTab& tab, const QString& key, const CKxTabArray& records, const QString& rootCaption,
                      int columnId)
{
    const int column = columnId == -1 ? tab.FindColumn(tab.GetNameColumn()) : columnId;
    QString text = key.isEmpty() ? QStringLiteral(" ") + rootCaption : QString();
    const std::unique_ptr<CKxTab> kept(tab.Clone());
    CKxTabArray chain;
    tab.FindAncestorsInRecords(kept->CodeValue(), &records, &chain);
    chain.Add(*kept);
    QString previous;
    bool first = true;
    for (const CKxTab& r : chain) {
        const QString code = r.CodeValue();
        if (code.isEmpty())
            continue;
        // A line shows what its code adds to the one before: the chain 1002, 100203 gives the
        // parts 1002 and 03. Records without a code are passed over.
        const QString own = first ? code : code.mid(previous.size());
        QString value;
        if (column >= 0)
            r.GetValueText(value, nullptr, 0, column, false);
        text += QStringLiteral("\n") + own + QStringLiteral(" ") + value;
        previous = code;
        first = false;
    }
    if (!key.isEmpty() && text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    tab.CopyValuesFrom(*kept);
    return text;
}
