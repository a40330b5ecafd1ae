/*
 * Builds context menus from static tables and edits them by command number. Filling a menu stores
 * the number of an item in its QAction data, KxActionId reads it back, and lookup, insertion and
 * removal work through that number, so captions may change freely. Removal can leave separators
 * with nothing between them, so CleanMenuSeparators belongs after the last removal.
 */
#include "KxMenus.h"

#include "KxCommandEvent.h"

#include <QAction>
#include <QMenu>

namespace {

struct MenuItemSpec
{
    int id; // 0: separator
    const char* text;
};

// Qt shows the text after the tab in the shortcut column and registers no shortcut for it; the
// keys themselves have to be handled elsewhere, as CKxTreeCtrl::keyPressEvent does.
const MenuItemSpec kListMenu[] = {
    {ID_KX_NEW, "新增(&N)...\tCtrl+N"},
    {ID_KX_OPEN, "打开(&O)...\tCtrl+O"},
    {ID_KX_MODIFY, "修改(&S)...\tCtrl+M"},
    {ID_KX_DELETE, "删除(&R)\tDelete"},
    {0, nullptr},
    {ID_EDIT_CUT, "剪切(&T)\tCtrl+X"},
    {ID_EDIT_COPY, "复制(&C)\tCtrl+C"},
    {ID_EDIT_PASTE, "粘贴(&P)\tCtrl+V"},
    {ID_EDIT_SELECT_ALL, "全选(&A)\tCtrl+A"},
    {ID_KX_INVERT_SELECTION, "反选(&I)"},
    {ID_EDIT_FIND, "查找(&F)\tCtrl+F"},
    {ID_EDIT_REPEAT, "查找下一个(&E)\tF3"},
    {0, nullptr},
    {ID_FILE_SAVE_AS, "另存为(&V)..."},
    {ID_KX_REFRESH, "刷新\tF5"},
    {0, nullptr},
    {ID_KX_CALCULATOR, "计算器(&B)\tF12"},
    {ID_KX_INTEREST_CALCULATOR, "计息器\tCtrl+F12"},
    {ID_KX_TAX_CALCULATOR, "薪酬计税器\tShift+F12"},
    {ID_KX_FONT, "字体 ..."},
    {ID_KX_BKCOLOR, "背景色 ..."},
    {ID_FILE_PRINT, "打印(&P)..."},
    {ID_FILE_PAGE_SETUP, "页面设置(&U)..."},
    {ID_FILE_PRINT_SETUP, "打印设置(&R)..."},
    {0, nullptr},
    {ID_KX_VIEW_LARGEICON, "大图标(&G)"},
    {ID_KX_VIEW_SMALLICON, "小图标(&M)"},
    {ID_KX_VIEW_LIST, "列表(&L)"},
    {ID_KX_VIEW_DETAILS, "详细资料(&D)"},
};

const MenuItemSpec kTreeMenu[] = {
    {ID_KX_NEW, "新增(&N)...\tCtrl+N"},
    {ID_KX_OPEN, "打开(&O)...\tCtrl+O"},
    {ID_KX_MODIFY, "修改(&S)...\tCtrl+M"},
    {ID_KX_DELETE, "删除(&R)\tDelete"},
    {0, nullptr},
    {ID_EDIT_CUT, "剪切(&T)\tCtrl+X"},
    {ID_EDIT_COPY, "复制(&C)\tCtrl+C"},
    {ID_EDIT_PASTE, "粘贴(&P)\tCtrl+V"},
    {0, nullptr},
    {ID_EDIT_FIND, "查找(&F)\tCtrl+F"},
    {ID_EDIT_REPEAT, "查找下一个(&E)\tF3"},
    {0, nullptr},
    {ID_KX_REFRESH, "刷新\tF5"},
    {ID_KX_FONT, "字体 ..."},
    {ID_KX_BKCOLOR, "背景色 ..."},
    {ID_KX_CALCULATOR, "计算器(&B)\tF12"},
    {ID_KX_INTEREST_CALCULATOR, "计息器\tCtrl+F12"},
    {ID_KX_TAX_CALCULATOR, "薪酬计税器\tShift+F12"},
};

// The array size is deduced from the table, so a table needs no end marker and its 0 entries are
// free to mean separators.
template <size_t N>
void FillMenu(QMenu* menu, const MenuItemSpec (&items)[N])
{
    for (const MenuItemSpec& item : items) {
        if (item.id == 0)
            menu->addSeparator();
        else
            menu->addAction(QString::fromUtf8(item.text))->setData(item.id);
    }
}

} // namespace

QMenu* KxLoadMenu(int menuId, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    switch (menuId) {
    case 300:
        menu->setTitle(QString::fromUtf8("列表框右键菜单"));
        FillMenu(menu, kListMenu);
        return menu;
    case 302:
        menu->setTitle(QString::fromUtf8("树视右键菜单"));
        FillMenu(menu, kTreeMenu);
        return menu;
    default:
        // The menu already belongs to `parent`, so without this delete an unknown number would
        // leave an empty menu behind until the parent dies.
        delete menu;
        return nullptr;
    }
}

int KxActionId(const QAction* action)
{
    if (!action || action->isSeparator())
        return -1;
    bool ok = false;
    // An action without data fails the conversion, so it yields -1 and not a misleading 0.
    const int id = action->data().toInt(&ok);
    return ok ? id : -1;
}

QAction* KxFindMenuItem(const QMenu* menu, int id)
{
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions()) {
        if (KxActionId(a) == id)
            return a;
    }
    return nullptr;
}

QAction* KxInsertMenuItem(QMenu* menu, int beforeId, int id, const QString& text)
{
    auto* action = new QAction(text, menu);
    action->setData(id);
    // When `beforeId` matches nothing the lookup gives null, and QMenu::insertAction appends for a
    // null position.
    menu->insertAction(KxFindMenuItem(menu, beforeId), action);
    return action;
}

void KxInsertMenuSeparator(QMenu* menu, int beforeId)
{
    menu->insertSeparator(KxFindMenuItem(menu, beforeId));
}

bool KxRemoveMenuItem(QMenu* menu, int id)
{
    QAction* a = KxFindMenuItem(menu, id);
    if (!a)
        return false;
    menu->removeAction(a);
    // An action owned by another object only leaves this menu; deleting it here would take it from
    // its owner too.
    if (a->parent() == menu)
        delete a;
    return true;
}

void CleanMenuSeparators(QMenu* menu)
{
    if (!menu)
        return;
    bool lastWasSeparator = true; // a separator at the start goes
    // actions() returns a copy of the list, so removing while looping is harmless. For separator,
    // A, separator, separator, B, separator this pass leaves A, separator, B, separator, and the
    // loop below drops the last one.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            if (lastWasSeparator)
                menu->removeAction(a);
            lastWasSeparator = true;
        } else {
            lastWasSeparator = false;
        }
    }
    const QList<QAction*> rest = menu->actions();
    for (auto it = rest.rbegin(); it != rest.rend() && (*it)->isSeparator(); ++it)
        menu->removeAction(*it);
}

void RemoveViewModeItems(QMenu* menu)
{
    // Counting upwards works only while the four view-mode numbers stay consecutive and in this
    // order. Items already gone are skipped.
    for (int id = ID_KX_VIEW_LARGEICON; id <= ID_KX_VIEW_DETAILS; ++id)
        KxRemoveMenuItem(menu, id);
}
