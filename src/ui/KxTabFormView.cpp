/*
 * Links the selection in a code tree to the record a form shows. InitPeriodControls builds and
 * fills the tree and notes the shown code; a later selection is compared with it, must pass
 * SaveModified, and then becomes the current code before the refresh command is sent. m_bSelecting
 * mutes the handler while the view itself moves the selection.
 */
#include "KxTabFormView.h"

#include "KxCommandEvent.h"
#include "KxLayout.h"
#include "KxTreeCtrl.h"

#include <QLayout>

CKxTabFormView::CKxTabFormView(int templateId, QWidget* parent) : CAppFormView(templateId, parent)
{
}

CKxTabFormView::~CKxTabFormView() = default;

void CKxTabFormView::SetTree(CKxTreeCtrl* tree)
{
    QWidget* slot = GetDlgItem(1401);
    if (slot && slot != tree && slot->parentWidget()) {
        tree->setParent(slot->parentWidget());
        // replaceWidget hands back the old layout item, which the caller must delete.
        if (QLayout* layout = slot->parentWidget()->layout())
            delete layout->replaceWidget(slot, tree);
        else
            tree->setGeometry(slot->geometry());
        slot->hide();
        // The placeholder lives until the event loop runs its deferred deletion, so it gives up
        // its name before the tree receives number 1401.
        slot->setObjectName(QString());
        slot->deleteLater();
    } else if (!tree->parentWidget()) {
        tree->setParent(this);
    }
    KxSetControlId(tree, 1401);
    tree->show();
    m_pTree = tree;
    connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] { OnTreeSelectionChanged(); });
}

// Joins the text before the first blank on each level: "10 Assets" above "02 Cash" gives "1002". A
// text without a blank counts whole.
QString CKxTabFormView::GetItemCode(const QTreeWidgetItem* item) const
{
    QString code;
    if (!m_pTree)
        return code;
    for (const QString& text : m_pTree->GetItemPath(item)) {
        const int blank = text.indexOf(QLatin1Char(' '));
        code += blank < 0 ? text : text.left(blank);
    }
    return code;
}

void CKxTabFormView::InitPeriodControls()
{
    CreateTableAndTree();
    InitUnitSelector(-1, -1, QString(), QString::fromUtf8("全部"));
    m_bSelecting = true;
    FillTree();
    if (m_pTree) {
        QString code = GetCurrentCode();
        if (!code.isEmpty())
            m_pTree->SelectCode(code, false);
        m_shownCode = GetItemCode(m_pTree->currentItem());
    }
    m_bSelecting = false;
}

void CKxTabFormView::OnTreeSelectionChanged()
{
    if (m_bSelecting || !m_pTree)
        return;
    const QList<QTreeWidgetItem*> selected = m_pTree->selectedItems();
    if (selected.isEmpty())
        return;
    const QString code = GetItemCode(selected.first());
    // Selecting the shown item again neither saves nor refreshes.
    if (code == m_shownCode)
        return;
    if (!SaveModified()) {
        // The document keeps its record: the tree goes back to it.
        m_bSelecting = true;
        // SelectCode overwrites its argument with the code it reached, so it gets a copy and
        // m_shownCode stays intact.
        QString shown = m_shownCode;
        m_pTree->SelectCode(shown, true);
        m_bSelecting = false;
        return;
    }
    m_shownCode = code;
    SetCurrentCode(code);
    KxSendCommand(this, ID_KX_REFRESH);
}

bool CKxTabFormView::OnCommand(int id)
{
    if (id == ID_KX_REFRESH) {
        Refresh();
        return true;
    }
    return CAppFormView::OnCommand(id);
}
