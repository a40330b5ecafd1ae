/*
 * Turns the text of an account edit into an account and back. ResolveAccountInput splits off the
 * code, looks it up for the current unit and shows the name. SelectAccountInput lets the user
 * choose in dialogs, writes the new text and then calls ResolveAccountInput, so that typed and
 * picked accounts go through the same look-up. The edit's text is what links the two.
 */
#include "AccountInputDlg.h"

#include "CwPrj.h"
#include "CwPrjDlg.h"
#include "KxTabArray.h"
#include "KxUnitServices.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// Takes a label or a line edit; with null or another widget nothing happens.
void SetAccountNameText(QWidget* name, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(name))
        label->setText(text);
    else if (auto* line = qobject_cast<QLineEdit*>(name))
        line->setText(text);
}

} // namespace

int ResolveAccountInput(CKxDatabase* db, int book, QLineEdit* edit, QWidget* name, int flag, CCwPrj* result)
{
    Q_UNUSED(flag);
    QString code;
    QStringList aux;
    CCwPrj::SplitAccountText(edit ? edit->text() : QString(), &code, &aux);
    CCwPrj account(book);
    int answer = 0;
    if (!code.isEmpty()) {
        const QString unit = GetCurrentUnitCode();
        account.CodeValue() = code;
        int stored = 0;
        account.CheckCode(db, book, &code, &unit, false, false, &stored);
        if (stored > 0) {
            CKxTabArray records;
            account.LoadByKey(db, book, code, &records, CKxTab::MATCH_KEY, &unit, 0);
            if (records.GetSize() > 0)
                account = CCwPrj(records[0]);
            if (result)
                *result = account;
            CKxTabArray subs;
            answer = account.LoadByKey(db, book, code, &subs, CKxTab::MATCH_DESCENDANTS, &unit, 0) > 0 ? 2 : 1;
        }
    }
    // Clearing the values empties the name too, so a text that matches no account removes the name
    // shown before.
    if (answer == 0)
        account.ClearValues();
    SetAccountNameText(name, account.NameValue());
    return answer;
}

int SelectAccountInput(CKxDatabase* db, int book, int mode, bool askAux, QLineEdit* edit, QWidget* name, int flag,
                       CCwPrj* result)
{
    QString code;
    QStringList aux;
    CCwPrj::SplitAccountText(edit ? edit->text() : QString(), &code, &aux);
    while (aux.size() < 5)
        aux.append(QString());
    const auto refocus = [edit] {
        if (edit)
            edit->setFocus();
    };
    CCwPrjDlg chart(db, mode, book, 0, -1, code, nullptr, 760, true);
    if (chart.DoModal() != IDOK) {
        refocus();
        return 0;
    }
    const CCwPrj chosen(*chart.Chart());
    code = chosen.CodeValue();
    if (askAux && (mode == 1 || mode == 2) && chosen.GetAuxGroupCount() > 0) {
        for (int i = 0; i < 5; ++i) {
            const int group = chosen.GetAuxGroup(i);
            if (group < 0) {
                aux[i].clear();
                continue;
            }
            // The picker opens at the typed code moved to the required group: for group 3, 2015
            // becomes 3015 and an empty code becomes 3.
            const QString initial = QString::number(group) + aux[i].mid(1);
            CCwPrjDlg picker(db, mode, -1, 0, -1, initial, nullptr, 760, true);
            if (picker.DoModal() != IDOK) {
                refocus();
                return 0;
            }
            aux[i] = picker.Chart()->CodeValue();
        }
    }
    // Written before the look-up, because ResolveAccountInput reads the edit and not the variables
    // here.
    if (edit)
        edit->setText(CCwPrj::MakeAccountText(code, aux));
    int answer = 0;
    if ((mode == 1 || mode == 2) && name)
        answer = ResolveAccountInput(db, book, edit, name, flag, result);
    refocus();
    return answer;
}
