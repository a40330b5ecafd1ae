/*
 * Fills the account dialogs' combo boxes and translates between stored values and entries. The
 * fill functions clear the box first, so they can be called again; SelectEntry finds an entry by
 * its leading text, and EntryDigit and EntryCode read the stored part back from the current one.
 */
#include "CwPrjCombos.h"

#include "CwPrj.h"
#include "KxTabArray.h"
#include "Wbt.h"

#include <QComboBox>

void FillDirectionCombo(QComboBox* combo, bool keep)
{
    combo->clear();
    if (keep)
        combo->addItem(kKeepEntry);
    combo->addItem(QStringLiteral("0借"));
    combo->addItem(QStringLiteral("1贷"));
}

void FillPropertyCombo(QComboBox* combo, int book, int position, bool keep)
{
    combo->clear();
    if (keep)
        combo->addItem(kKeepEntry);
    // Values and texts are parallel lists; a value without a text is still offered, as its bare
    // number.
    QList<int> values;
    QStringList texts;
    CCwPrj::GetPropertyChoices(book, position, &values, &texts);
    for (int i = 0; i < values.size(); ++i)
        combo->addItem(QString::number(values[i]) + texts.value(i));
}

void FillAuxGroupCombo(QComboBox* combo, const QList<CCwPrj>& groups, int flags)
{
    combo->clear();
    if (flags & 1)
        combo->addItem(QString());
    if (flags & 2)
        combo->addItem(kKeepEntry);
    for (const CCwPrj& g : groups) {
        // Groups without a code are skipped, since their entry would have nothing to store.
        if (!g.CodeValue().isEmpty())
            combo->addItem(g.CodeValue() + g.NameValue());
    }
}

int FillCurrencyCombo(QComboBox* combo, CKxDatabase* db, bool keep)
{
    combo->clear();
    // Here `keep` adds two entries, the empty one and the keep entry; neither is counted in the
    // result.
    if (keep) {
        combo->addItem(QString());
        combo->addItem(kKeepEntry);
    }
    CWbt currency;
    CKxTabArray records;
    const QString unit;
    currency.LoadByKey(db, 0, QString(), &records, CKxTab::MATCH_BRANCH, &unit, -1);
    int n = 0;
    for (int i = 0; i < records.GetSize(); ++i) {
        if (records[i].CodeValue().isEmpty())
            continue;
        combo->addItem(records[i].CodeValue() + u' ' + records[i].NameValue());
        ++n;
    }
    return n;
}

void SelectEntry(QComboBox* combo, const QString& prefix)
{
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        if (prefix.isEmpty() ? text.isEmpty() : text.startsWith(prefix)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    // With no match, an empty prefix falls back to the first entry, while any other prefix leaves
    // the box without a selection.
    combo->setCurrentIndex(combo->count() > 0 && prefix.isEmpty() ? 0 : -1);
}

int EntryDigit(const QComboBox* combo)
{
    const QString text = combo->currentText();
    if (text.isEmpty())
        return -1;
    // The keep entry is known by its leading question mark, so no stored code may begin with one.
    if (text.startsWith(u'?'))
        return -2;
    return text[0].isDigit() ? text[0].digitValue() : -1;
}

QString EntryCode(const QComboBox* combo)
{
    // "USD 美元" gives "USD"; a text without a blank comes back whole.
    return combo->currentText().section(u' ', 0, 0);
}
