/*
 * Gives the form catalogue its access to tree, menus and clipboard through one bridge object,
 * mostly by forwarding that tolerates null: a missing tree or item gives null, 0 or no action.
 * InitFormWindows registers that bridge and hands over the callbacks that open dialogs, set up
 * printing and make the log frame. The function tree is null until SetFunctionTree is called on
 * the returned bridge.
 */
#include "FormTreeCtrl.h"

#include "FormulaVarDlg.h"
#include "FormulaVarEditDlg.h"
#include "KxClipboardSource.h"
#include "KxDoc.h"
#include "KxPublicSheet.h"
#include "KxDatabase.h"
#include "KxLogChildFrm.h"
#include "KxLogDoc.h"
#include "KxTreeCtrl.h"
#include "ListPrintJob.h"
#include "PrinterListDlg.h"
#include "PrinterPaper.h"
#include "SystemModule.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTreeWidgetItem>

QTreeWidgetItem* CFormTreeCtrl::Parent(QTreeWidgetItem* item)
{
    return item ? item->parent() : nullptr;
}

int CFormTreeCtrl::ChildCount(QTreeWidgetItem* item)
{
    return item ? item->childCount() : 0;
}

QTreeWidgetItem* CFormTreeCtrl::Child(QTreeWidgetItem* item, int index)
{
    return item ? item->child(index) : nullptr;
}

QTreeWidgetItem* CFormTreeCtrl::InsertItem(CKxTreeCtrl* tree, QTreeWidgetItem* parent, const QString& text, int icon)
{
    if (!tree)
        return nullptr;
    return tree->InsertItem(text, icon ? tree->GetImageIndex(icon) : -1, parent);
}

void CFormTreeCtrl::SetItemCheck(CKxTreeCtrl* tree, QTreeWidgetItem* item, int check)
{
    if (tree && item)
        tree->SetItemCheck(item, check ? 1 : 0);
}

int CFormTreeCtrl::GetItemCheck(QTreeWidgetItem* item)
{
    if (!item)
        return 0;
    // The tree is found from the item itself, so an item in no tree, or in a tree of another
    // class, reads as unchecked.
    auto* tree = qobject_cast<CKxTreeCtrl*>(item->treeWidget());
    return tree ? tree->GetItemCheck(item) : 0;
}

void CFormTreeCtrl::SetRedraw(CKxTreeCtrl* tree, bool on)
{
    if (tree)
        tree->setUpdatesEnabled(on);
}

QTreeWidgetItem* CFormTreeCtrl::SelectedItem(CKxTreeCtrl* tree)
{
    return tree ? tree->currentItem() : nullptr;
}

void CFormTreeCtrl::SelectItem(CKxTreeCtrl* tree, QTreeWidgetItem* item)
{
    if (tree && item)
        tree->SelectItem(item);
}

void CFormTreeCtrl::FocusFunctionTree()
{
    if (m_pFunctionTree)
        m_pFunctionTree->setFocus();
}

void CFormTreeCtrl::InsertMenuCommand(QMenu* menu, int before, const QString& text, int command)
{
    if (!menu)
        return;
    QAction* anchor = nullptr;
    for (QAction* a : menu->actions()) {
        // There is no break, so the last match wins. Zero is excluded because an action without
        // data, such as a separator, also reads as 0. With no match the anchor stays null and
        // insertAction appends at the end.
        if (a->data().toInt() == before && before != 0)
            anchor = a;
    }
    QAction* action = new QAction(text, menu);
    if (command == 0)
        action->setSeparator(true);
    else
        action->setData(command);
    menu->insertAction(anchor, action);
}

void CFormTreeCtrl::RemoveRejectedCommands(QMenu* menu, CKxTreeCtrl* tree)
{
    if (!menu || !tree)
        return;
    for (QAction* a : menu->actions()) {
        bool ok = false;
        const int id = a->data().toInt(&ok);
        // Actions that carry no number, such as separators, fail the conversion and stay. Deleting
        // inside the loop works because actions() returned a copy of the list.
        if (ok && id > 0 && !tree->IsCommandEnabled(id)) {
            menu->removeAction(a);
            delete a;
        }
    }
}

bool CFormTreeCtrl::ReadClipboardRows(int format, const CKxDatabase* current, QStringList& rows, bool& cut,
                                      bool& sameFile, std::unique_ptr<CKxDatabase>& source)
{
    KxDatabasePtr opened;
    if (!KxReadClipboardRows(m_pFunctionTree, format, current, rows, cut, sameFile, opened))
        return false;
    // Ownership of the opened database passes to the caller; on failure `source` is left as it
    // was.
    source.reset(opened.release());
    return true;
}

CFormTreeCtrl* InitFormWindows()
{
    // Static, so the registered pointer stays valid after this function returns.
    static CFormTreeCtrl bridge;
    SetKxFormTree(&bridge);
    // Every print asks the printer for its exact paper; every list prints as a ruled table.
    InstallPrinterPaperSetup();
    InstallListPrinter();
    // The variable table adds and changes its variables in dialog 722.
    CFormulaVarDlg::SetVariableEditor(
        [](CFormulaVarDlg& owner, const QString& caption, const QString& oldName, CFormulaVar& var) {
            return EditFormulaVariable(&owner, owner.GetVarList(), caption, oldName, var);
        });
    // A grid document's 文档属性 command opens the format sheet.
    CKxDoc::SetFormatSheetRunner([](CKxDoc* doc) {
        CKxPublicSheet sheet(doc, QStringLiteral("文档属性"));
        sheet.DoModal();
    });
    // The operation-log window's frame, for the template system management registers.
    SetKxLogFrameFactory(CKxLogChildFrm::Factory());
    // The main window's printers command opens the printer list of the open book.
    SetKxShellCommand(43168, [] {
        // The parent is looked up when the command runs, not at start-up, when there may be no
        // window yet.
        CPrinterListDlg dlg(QApplication::activeWindow());
        dlg.DoModal();
    });
    return &bridge;
}
