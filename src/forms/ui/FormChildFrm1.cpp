/*
 * Puts a splitter in the centre of the frame and screens keys before the inherited accelerator
 * lookup; a key refused here goes on to the focused widget.
 */
#include "FormChildFrm1.h"

#include <QKeyEvent>
#include <QSplitter>

CFormChildFrm1::CFormChildFrm1(CVrkDoc* doc, int resourceId, QWidget* parent) : CFormChildFrm(doc, resourceId, parent)
{
}

CFormChildFrm1::~CFormChildFrm1() = default;

bool CFormChildFrm1::Create()
{
    if (!CFormChildFrm::Create())
        return false;
    m_wndSplitter = new QSplitter(this);
    setCentralWidget(m_wndSplitter);
    return true;
}

bool CFormChildFrm1::PreTranslateMessage(QKeyEvent* key)
{
    const int code = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers();
    // No modifier is checked, so Shift+Delete, a cut in the inherited table, goes to the pane as
    // well.
    if (code == Qt::Key_Delete)
        return false;
    if (mods & Qt::ControlModifier) {
        switch (code) {
        case Qt::Key_F: case Qt::Key_H: case Qt::Key_A: case Qt::Key_R: case Qt::Key_X:
        case Qt::Key_C: case Qt::Key_V: case Qt::Key_Z: case Qt::Key_Insert:
            return false;
        default: break;
        }
    }
    if ((mods & Qt::ShiftModifier) && code == Qt::Key_Insert)
        return false;
    return CFormChildFrm::PreTranslateMessage(key);
}
