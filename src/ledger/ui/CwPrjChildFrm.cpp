/*
 * Puts the chart tree and the balance grid into one splitter and ties both to a single
 * opening-balance document. The frame builds the panes on its first InitialUpdateFrame; the tree
 * pane then makes a table record, a root record, a record dialog and the tree that works on them.
 * A pick in the tree is written to the document's account through SetCurrentCode, and Refresh
 * sends a command to the grid to show it. Commands reach the frame first, which offers them to the
 * panes, the document and the main window in turn.
 */
#include "CwPrjChildFrm.h"

#include "CwPrjDlg.h"
#include "CwPrjDoc.h"
#include "CwPrjModifyDlg.h"
#include "CwPrjView.h"
#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxLayout.h"

#include <QApplication>
#include <QMainWindow>
#include <QSplitter>
#include <QVBoxLayout>

// ===== The tree pane ===============================================================================

CCwPrjFormView::CCwPrjFormView(CCwPrjDoc* doc, QWidget* parent) : CKxTabFormView(761, parent), m_pDoc(doc)
{
    // The tree takes the place of control 1401, so a plain widget with that id is made when the
    // form has none.
    if (!GetDlgItem(1401)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* slot = new QWidget(this);
        KxSetControlId(slot, 1401);
        layout->addWidget(slot);
    }
}

CCwPrjFormView::~CCwPrjFormView()
{
    // The record dialog is created without a parent widget, so the pane has to delete it; the tree
    // just holds a pointer to it.
    delete m_pRecordDlg;
}

CCwPrjTree* CCwPrjFormView::GetChartTree() const
{
    return static_cast<CCwPrjTree*>(GetTree());
}

void CCwPrjFormView::CreateTableAndTree()
{
    // Without a document the pane falls back to book 1 and an empty account.
    const int book = m_pDoc ? m_pDoc->m_nBook : 1;
    m_nVariant = book;
    // The tree edits the document's account record.
    m_table = std::make_unique<CCwPrj>(book);
    // The copy replaces the whole record, so the book number is set again after it.
    if (m_pDoc)
        *m_table = m_pDoc->m_account;
    m_table->m_nBook = book;
    m_root = std::make_unique<CCwPrj>(book);
    m_root->ClearValues();
    // These positions have to be known before the dialog and the tree are set up below: the dialog
    // takes copies of them, the tree takes their addresses.
    m_nCodeId = m_table->FindColumn(m_table->GetCodeColumn());
    m_nParentId = m_table->FindColumn(m_table->GetParentColumn());
    m_nNameId = m_table->FindColumn(m_table->GetNameColumn());
    m_nUnitId = m_table->FindColumn(QStringLiteral("HDO"));
    m_nCodeFlags = m_table->GetCodeFlags();
    m_pRecordDlg = new CCwPrjModifyDlg(m_pDoc ? m_pDoc->m_pDb : nullptr, nullptr);
    m_pRecordDlg->m_nCodeId = m_nCodeId;
    m_pRecordDlg->m_nParentId = m_nParentId;
    m_pRecordDlg->m_nNameId = m_nNameId;
    m_pRecordDlg->m_nUnitId = m_nUnitId;
    m_pRecordDlg->m_nCodeFlags = m_nCodeFlags;
    m_pRecordDlg->m_nVariant = book;
    // Editing from this window offers the year-begin values (and 删除年初余额 in the tree).
    m_pRecordDlg->m_nOpeningBalance = 1;
    auto* tree = new CCwPrjTree;
    // The tree is given addresses of the pane's own fields, not values. A later change to a field
    // is therefore seen on both sides, and the pane's fields and records must stay in place for as
    // long as the tree uses them.
    tree->m_pSelectMode = &m_nSelectMode;
    tree->m_pViewMode = &m_nViewMode;
    tree->m_pCodeId = &m_nCodeId;
    tree->m_pParentId = &m_nParentId;
    tree->m_pNameId = &m_nNameId;
    tree->m_pUnitId = &m_nUnitId;
    tree->m_pSettings = &m_nSettings;
    tree->m_pCodeFlags = &m_nCodeFlags;
    tree->m_pVariant = &m_nVariant;
    tree->m_pTable = m_table.get();
    tree->m_pRoot = m_root.get();
    tree->m_pRecordDlg = m_pRecordDlg;
    tree->m_pDatabase = m_pDoc ? m_pDoc->m_pDb : nullptr;
    SetTree(tree);
}

void CCwPrjFormView::FillTree()
{
    if (GetChartTree())
        GetChartTree()->Refill();
}

QString CCwPrjFormView::GetCurrentCode() const
{
    return m_pDoc ? m_pDoc->m_account.CodeValue() : QString();
}

void CCwPrjFormView::SetCurrentCode(const QString& code)
{
    // The code is kept in two places, the pane's table record and the document's account.
    // GetCurrentCode reads the document's, so writing just one would let tree and grid disagree.
    if (m_table)
        m_table->CodeValue() = code;
    if (m_pDoc)
        m_pDoc->m_account.CodeValue() = code;
}

bool CCwPrjFormView::SaveModified()
{
    // With no document there is nothing to lose, so the change of account may go ahead.
    return !m_pDoc || m_pDoc->SaveModified();
}

void CCwPrjFormView::Refresh()
{
    if (m_pGrid)
        KxSendCommand(m_pGrid, ID_KX_REFRESH);
}

// ===== The frame ===================================================================================

CCwPrjChildFrm::CCwPrjChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent) : CFormChildFrm1(doc, resourceId, parent)
{
}

CCwPrjChildFrm::~CCwPrjChildFrm() = default;

KxFrameFactory CCwPrjChildFrm::Factory()
{
    return [](CVrkDoc* doc, CKxDocTemplate* docTemplate) -> IKxDocFrame* {
        auto* frame = new CCwPrjChildFrm(doc, docTemplate->m_nResourceId);
        // A frame that can't be created is deleted here, and the caller has to be ready for a null
        // result.
        if (!frame->Create()) {
            delete frame;
            return nullptr;
        }
        return frame;
    };
}

void CCwPrjChildFrm::InitialUpdateFrame(bool visible)
{
    auto* doc = dynamic_cast<CCwPrjDoc*>(GetDocument());
    // The panes are built once; a second call goes straight to the base class.
    if (!m_pTreeView && doc) {
        m_pTreeView = new CCwPrjFormView(doc, m_wndSplitter);
        m_pGridView = new CCwPrjView(m_wndSplitter);
        m_pGridView->SetDocument(doc);
        // The tree pane must know the grid before its own InitialUpdate, because Refresh does
        // nothing while m_pGrid is null.
        m_pTreeView->SetGridView(m_pGridView);
        m_wndSplitter->setOrientation(Qt::Horizontal);
        m_wndSplitter->addWidget(m_pTreeView);
        m_wndSplitter->addWidget(m_pGridView);
        m_wndSplitter->setChildrenCollapsible(false);
        // A quarter of the main window's width for the tree, the rest for the grid.
        int width = 0;
        if (auto* main = qobject_cast<QMainWindow*>(KxApp().GetMainWnd()); main && main->centralWidget())
            width = main->centralWidget()->width();
        // With no usable width 800 is assumed, which gives the tree 200 and the grid 600.
        if (width <= 0)
            width = 800;
        m_wndSplitter->setSizes({width / 4, width * 3 / 4});
        m_pGridView->OnInitialUpdate();
        // The tree is made before the frame is shown: the pane puts it in place of its slot,
        // which must not happen while the frame shows its children.
        m_pTreeView->InitialUpdate();
    }
    CFormChildFrm1::InitialUpdateFrame(visible);
}

bool CCwPrjChildFrm::OnCommand(int id)
{
    // The tree gets a command first, but just while the keyboard focus is inside it; otherwise the
    // grid would lose commands that both panes know. The first receiver that answers true ends the
    // search.
    QWidget* focus = QApplication::focusWidget();
    if (m_pTreeView && focus && m_pTreeView->isAncestorOf(focus) && KxSendCommand(m_pTreeView, id))
        return true;
    if (m_pGridView && KxSendCommand(m_pGridView, id))
        return true;
    if (GetDocument() && GetDocument()->RouteCommand(id))
        return true;
    QWidget* main = KxApp().GetMainWnd();
    // The comparison with `this` keeps the frame from sending the command back to itself without
    // end.
    return main && main != this && KxSendCommand(main, id);
}
