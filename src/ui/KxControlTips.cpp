/*
 * Supplies tool tips for dialog controls. One function picks a general text from the widget's
 * class; the other walks the controls of a dialog and asks a callback for a text by control
 * number. Tips that are already set are kept, so specific texts should be set before this pass.
 */
#include "KxControlTips.h"

#include "KxLayout.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

QString KxStandardControlTip(const QWidget* w)
{
    const int id = KxControlId(w);
    if (!w || KxIsStaticText(w) || id == 1 || id == 2)
        return QString();
    // Check boxes and radio buttons are abstract buttons too, so they must be tested before the
    // general button case.
    if (qobject_cast<const QCheckBox*>(w))
        return QString::fromUtf8("复选框");
    if (qobject_cast<const QRadioButton*>(w))
        return QString::fromUtf8("单选按钮");
    if (qobject_cast<const QAbstractButton*>(w))
        return QString::fromUtf8("按钮");
    if (qobject_cast<const QComboBox*>(w))
        return QString::fromUtf8("组合框：选择或输入");
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w))
        return QString::fromUtf8("编辑框：输入文字");
    if (qobject_cast<const QAbstractItemView*>(w))
        return QString::fromUtf8("列表：选择一项");
    return QString();
}

void KxApplyControlTips(QWidget* root, const std::function<QString(int)>& tipOf)
{
    for (QWidget* w : KxDialogControls(root)) {
        const int id = KxControlId(w);
        // A negative number marks a control without one, for which the callback cannot be asked.
        if (id < 0 || !w->toolTip().isEmpty())
            continue;
        const QString tip = tipOf(id);
        // An empty answer leaves the control without a tip.
        if (!tip.isEmpty())
            w->setToolTip(tip);
    }
}
