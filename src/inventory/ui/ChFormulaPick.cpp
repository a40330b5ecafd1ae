/*
 * Lets the user replace or add one object in a formula argument. The text is split into
 * letter-tagged parts, one of which preselects the kind and the code; the chosen kind then decides
 * which list or catalogue dialog opens. The picked code is composed back into the text with its
 * letter. Cancelling at either step returns the text as it came.
 */
#include "ChFormulaPick.h"

#include "ChCatalogue.h"
#include "ChCatalogueDialogs.h"
#include "ChCodeTables.h"
#include "ChCodeTableDialogs.h"
#include "ChFormula.h"
#include "CurrentUnitGuard.h"
#include "KxContext.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "StockReportVocabulary.h"

#include <memory>

namespace {

// The object kinds in letter order (the first 14 letters, items without one): the letter's
// position and the caption shown.
struct PickKind
{
    // Serves both as the index of the tag letter and as the key by which PickChFormulaObject
    // selects a dialog.
    int position;
    QString caption;
};

// The positions must agree with the branches in PickChFormulaObject: 2 to 6 are the five CChLb
// kinds, 7 and 8 the CChKh kinds, 10 and 11 the CChFun kinds.
QList<PickKind> PickKinds()
{
    QList<PickKind> kinds;
    const auto add = [&](int position, const CKxTab& table, int variant) {
        const QString letter = GetFormulaTagLetter(position);
        kinds.append({position, letter.isEmpty() ? table.GetCaption(variant) : letter + u' ' + table.GetCaption(variant)});
    };
    add(0, CChd(), 0);
    add(1, CChz(), 0);
    for (int kind = 0; kind < 5; ++kind)
        add(2 + kind, CChLb(kind), kind);
    for (int kind = 0; kind < 2; ++kind)
        add(7 + kind, CChKh(kind), kind);
    add(9, CChDesh(), 0);
    for (int kind = 0; kind < 2; ++kind)
        add(10 + kind, CChFun(kind), kind);
    // Captioned by hand because it is picked from the same table as position 2, whose own caption
    // would not tell them apart.
    kinds.append({12, QStringLiteral("E 调往仓库")});
    add(13, CCh(), 0);
    return kinds;
}

// Runs a code table's dialog for picking; the current record's code after OK.
bool PickInDialog(CKxTabDlg& dlg, QString* code)
{
    // An OK without a table counts as cancelled, since there is no record to take a code from.
    if (dlg.DoModal() != IDOK || !dlg.GetTable())
        return false;
    *code = dlg.GetTable()->CodeValue();
    return true;
}

} // namespace

QString PickChFormulaObject(int multiple, const QString& text)
{
    QList<int> letters;
    QStringList parts;
    SplitLetterTaggedParts(text, letters, parts);
    // With several objects the last part is the current one, otherwise the first: three parts give
    // index 2 or 0. An empty text gives -1 and starts without a current code.
    const int at = parts.isEmpty() ? -1 : multiple ? int(parts.size()) - 1 : 0;
    const QString current = at >= 0 ? parts[at] : QString();
    const int currentLetter = at >= 0 ? letters[at] : 0;
    // A part without a letter is an item, which is position 13.
    const int currentPosition = currentLetter ? FindFormulaTagLetter(QString(QChar(currentLetter))) : 13;
    // A letter outside the known ones cannot be matched to a kind, so the text is left alone.
    if (currentPosition < 0)
        return text;
    const QList<PickKind> kinds = PickKinds();
    QStringList captions;
    int preselected = 0;
    for (int i = 0; i < kinds.size(); ++i) {
        captions.append(kinds[i].caption);
        if (kinds[i].position == currentPosition)
            preselected = i;
    }
    const int chosen = ChooseOptionText(captions.join(u';'), QStringLiteral("请选择对象"), QStringLiteral("请选择对象"),
                                        preselected);
    if (chosen < 0 || chosen >= kinds.size())
        return text;
    const int position = kinds[chosen].position;
    const QString letter = GetFormulaTagLetter(position);
    CKxDatabase* db = KxContext().GetDatabase();
    const int mode = multiple ? 3 : 2;
    QString code;
    if (position == 1) {
        CKxTabArray classes;
        // Accounting classes come from a built list, so a plain choice replaces the catalogue
        // dialog. A current code not found there preselects the first class.
        CChz::BuildClassList(&classes, 1, 0, 0);
        QStringList names;
        int at = 0;
        for (int i = 0; i < classes.GetSize(); ++i) {
            names.append(classes[i].NameValue());
            if (classes[i].CodeValue() == current)
                at = i;
        }
        const int c = ChooseOptionText(names.join(u';'), QStringLiteral("请选择会计分类"),
                                       QStringLiteral("请选择会计分类"), at);
        if (c < 0 || c >= classes.GetSize())
            return text;
        code = classes[c].CodeValue();
    } else {
        // The dialogs list the codes of the application's current unit.
        const CCurrentUnitGuard unit(GetCurrentUnitCode());
        // Stays empty until a branch matches the position; the codes of paired kinds are the
        // position less the first of the group, so 8 opens CChKh kind 1.
        std::unique_ptr<CKxTabDlg> dlg;
        if (position == 13)
            dlg = std::make_unique<CChDlg>(db, mode, false, QString(), current);
        else if (position == 7 || position == 8)
            dlg = std::make_unique<CChKhDlg>(db, position - 7, mode, current);
        else if (position >= 2 && position <= 6)
            dlg = std::make_unique<CChLbDlg>(db, position - 2, mode, current);
        else if (position == 12)
            dlg = std::make_unique<CChLbDlg>(db, 0, mode, current);
        else if (position == 0)
            dlg = std::make_unique<CChdDlg>(db, mode, current);
        else if (position == 10 || position == 11)
            dlg = std::make_unique<CChFunDlg>(db, position - 10, mode, current);
        else if (position == 9)
            dlg = std::make_unique<CChDeshDlg>(db, mode, current);
        if (!dlg || !PickInDialog(*dlg, &code))
            return text;
    }
    // Items have no letter, and 0 passes that on.
    return ComposePickedObject(multiple != 0, text, letter.isEmpty() ? 0 : letter[0].unicode(), code);
}
