/*
 * Fills combo boxes with entries made of a number and its text; the texts come from lookup
 * functions or, for the flags, from the ledger book.
 */
#include "CarryOverComboCtrl.h"

#include "CarryOver.h"
#include "VoucherBook.h"

#include <QComboBox>

namespace {

void FillCombo(QComboBox* box, bool emptyFirst, QString (*text)(int))
{
    box->clear();
    if (emptyFirst)
        box->addItem(QString());
    // Numbers run from 0 without a gap and the first empty text ends the list, so a lookup
    // function must return an empty text past its last value.
    for (int i = 0;; ++i) {
        const QString t = text(i);
        if (t.isEmpty())
            break;
        box->addItem(QStringLiteral("%1 %2").arg(i).arg(t));
    }
}

} // namespace

void FillTemplateKindCombo(QComboBox* box, bool emptyFirst) { FillCombo(box, emptyFirst, GetTemplateKindText); }
void FillTemplateTimeCombo(QComboBox* box, bool emptyFirst) { FillCombo(box, emptyFirst, GetTemplateTimeText); }
void FillTemplateBasisCombo(QComboBox* box) { FillCombo(box, false, GetTemplateBasisText); }

int FillCarryOverFlagCombo(CLedgerBookContext& context, QComboBox* box, bool emptyFirst)
{
    box->clear();
    QList<CCarryOverFlag> flags;
    context.LoadCarryOverFlags(QString(), flags);
    if (emptyFirst)
        box->addItem(QString());
    for (const CCarryOverFlag& f : std::as_const(flags))
        box->addItem(QStringLiteral("%1 %2").arg(f.RN).arg(f.NA));
    // The blank entry is not counted: two flags after a blank give three entries and the result 2.
    return int(flags.size());
}
