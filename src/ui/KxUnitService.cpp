/*
 * Holds the installed unit service and uses it to prepare the unit selector of a window. The setup
 * finds the tree control or makes it from a combo box, connects its close-up, and then lets the
 * service decide whether selector and label are shown.
 */
#include "KxUnitService.h"

#include "DropDownTree.h"
#include "KxApp.h"
#include "KxLayout.h"

#include <QComboBox>
#include <QLabel>

namespace {
IKxUnitService* g_unitService = nullptr;
}

IKxUnitService* KxUnitService()
{
    return g_unitService;
}

// Hands back the previous service so that a caller can put it back later. Nothing is deleted here:
// the lifetime of both services stays with the callers.
IKxUnitService* SetKxUnitService(IKxUnitService* service)
{
    IKxUnitService* old = g_unitService;
    g_unitService = service;
    return old;
}

bool InitUnitSelectorOf(QWidget* window, CDropDownTree*& selector, int labelId, int selectorId, int fillMode,
                        const QString& operatorCode, const QString& rootCaption, const std::function<void()>& closeUp)
{
    if (labelId == -1)
        labelId = 2000;
    if (selectorId == -1)
        selectorId = 2001;
    QWidget* control = KxFindControl(window, selectorId);
    selector = qobject_cast<CDropDownTree*>(control);
    if (!selector && qobject_cast<QComboBox*>(control))
        selector = CDropDownTree::ReplaceCombo(selectorId, window);
    // The property marks a selector that is already connected, so a repeated setup does not make
    // closeUp run twice for one close.
    if (selector && closeUp && !selector->property("kxCloseUpConnected").toBool()) {
        selector->setProperty("kxCloseUpConnected", true);
        QObject::connect(selector, &CDropDownTree::closeUp, window, closeUp);
    }
    QWidget* label = labelId > 0 ? KxFindControl(window, labelId) : nullptr;
    bool shown = false;
    if (selector && KxUnitService())
        shown = KxUnitService()->FillUnitSelector(selector, fillMode, operatorCode, rootCaption);
    if (!shown) {
        ShowControl(selector, SW_HIDE, 0);
        ShowControl(label, SW_HIDE, 0);
        return false;
    }
    ShowControl(selector, SW_SHOW, 1);
    if (labelId == 2000) {
        if (auto* text = qobject_cast<QLabel*>(label))
            text->setText(KxApp().GetUnitCaption() + QString::fromUtf8("："));
    }
    ShowControl(label, SW_SHOW, 1);
    return true;
}
