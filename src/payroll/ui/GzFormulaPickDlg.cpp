/*
 * Turns a formula argument into a new one by letting the user pick a code from a table dialog.
 * Item arguments are a single code, while object arguments are split into tagged parts, of which
 * the last is replaced or a new one added, and then joined again. Each cancelled step returns the
 * original text.
 */
#include "GzFormulaPickDlg.h"

#include "GzEmplDlg.h"
#include "GzFormula.h"
#include "GzPayDlg.h"
#include "GzXmDlg.h"
#include "GzXmcDlg.h"
#include "KxDepDlg.h"
#include "KxPrompt.h"

#include <memory>

namespace {

// The code chosen in the table dialog of a kind, opened on `code`; empty when cancelled.
QString ChooseCode(CKxDatabase* db, int kind, const QString& code)
{
    std::unique_ptr<CKxTabDlg> dlg;
    switch (kind) {
    case 0:
        dlg = std::make_unique<CGzEmplDlg>(db, 1, code);
        break;
    case 1:
        dlg = std::make_unique<CKxDepDlg>(db, 1, 6, 1, 0, code);
        break;
    case 2:
        dlg = std::make_unique<CGzPayDlg>(db, 1, code);
        break;
    case 3:
        dlg = std::make_unique<CGzXmcDlg>(db, 1, code);
        break;
    default:
        dlg = std::make_unique<CGzXmDlg>(db, 1, code);
        break;
    }
    // The code is copied out while the dialog still exists; the pointer deletes it on return.
    return dlg->DoModal() == IDOK ? dlg->GetTable()->CodeValue() : QString();
}

} // namespace

QString PickGzFormulaArgument(CKxDatabase* db, int flag, const QString& text)
{
    if (flag == 1) {
        const QString code = ChooseCode(db, 4, text.trimmed());
        return code.isEmpty() ? text : code;
    }
    QList<KxGzObjectPart> parts = SplitGzObjects(text);
    // Empty text gives a default part, whose kind decides the preselected entry. A tag of no known
    // kind leaves the text as it is.
    const KxGzObjectPart last = parts.isEmpty() ? KxGzObjectPart() : parts.last();
    const int lastKind = GzObjectKind(last.tag);
    if (lastKind < 0)
        return text;
    // The position in this array, in the list of names below and in ChooseCode's switch is the
    // same kind number, so the three must keep the same order.
    static const QChar tags[] = {QChar(), u'B', u'D', u'Y', u'X'};
    const QStringList kinds = {QStringLiteral("员工名单"), QStringLiteral("工资部门"), QStringLiteral("工资代发机构"),
                               QStringLiteral("工资表样式"), QStringLiteral("工资项目")};
    const int kind = KxPrompt().ChooseItem(kinds, QStringLiteral("请选择对象"), QString(), lastKind);
    if (kind < 0 || kind >= kinds.size())
        return text;
    // The dialog opens on the last code of the part: "01;02" opens on 02.
    const QString code = ChooseCode(db, kind, last.codes.section(u';', -1));
    if (code.isEmpty())
        return text;
    const KxGzObjectPart chosen{tags[kind], code};
    // With a last part tagged B holding "01;02", choosing B 03 leaves just 03 in it, while
    // choosing D 05 appends a second part. A last part without codes is replaced whatever its tag.
    if (!parts.isEmpty() && (last.tag == chosen.tag || last.codes.isEmpty()))
        parts.last() = chosen;
    else
        parts.append(chosen);
    return JoinGzObjects(parts);
}
