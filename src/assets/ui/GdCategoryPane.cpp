/*
 * Lets the user pick a classification dimension by tab and a code in that dimension's tree, and
 * tells the host when the resulting filter changes. Restore builds the tabs and has to run before
 * the pane is useful; it and SelectPage both go through ReloadTree, which replaces the tree.
 * TakeTreeSelection copies the tree's choice into m_strCode. While m_bLoading is set, selection
 * changes made by the code itself send no signal.
 */
#include "GdCategoryPane.h"

#include "GdBusinessRecord.h"
#include "GdParams.h"
#include "KxLayout.h"
#include "KxTab.h"
#include "KxTabDlg.h"
#include "KxTabModifyDlg.h"
#include "KxTabTreeCtrl.h"

#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

CGdCategoryPane::CGdCategoryPane(CKxDatabase* db, QWidget* parent) : QWidget(parent), m_pDatabase(db)
{
    m_pTabs = new QTabBar(this);
    KxSetControlId(m_pTabs, 1132);
    m_pTabs->setExpanding(false);
    m_pTabs->setUsesScrollButtons(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_pTabs);
    // The tab bar reports -1 when its last tab goes, and such a page is ignored.
    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int page) {
        if (!m_bLoading && page >= 0)
            SelectPage(page);
    });
}

// Defined here because the header only declares the types held by the two unique_ptr members, and
// deleting them needs the full types.
CGdCategoryPane::~CGdCategoryPane() = default;

CKxTabTree* CGdCategoryPane::Tree() const
{
    return m_views ? m_views->m_pTree : nullptr;
}

int CGdCategoryPane::GetCurrentKind() const
{
    // A tab index is not a kind. Without national categories kind 1 has no tab, so tab 1 is kind
    // 2. Before Restore the list is empty and 0 is returned.
    return m_Kinds.value(std::max(0, m_nCurTab), 0);
}

void CGdCategoryPane::Restore(bool shown, int page, const QString& code)
{
    static const char* const captions[] = {"内部分类", "国标分类", "取得方式", "使用部门", "用途", "使用状态", "退役原因"};
    m_Kinds.clear();
    m_Captions.clear();
    const bool national = GetFixedAssetParamInt(1, m_pDatabase) != 0;
    for (int kind = 0; kind <= 6; ++kind) {
        if (kind == 1 && !national)
            continue;
        m_Kinds << kind;
        m_Captions << QString::fromUtf8(captions[kind]);
    }
    {
        // Removing, adding and selecting tabs would otherwise run SelectPage, reloading trees and
        // signalling the host halfway through.
        const QSignalBlocker block(m_pTabs);
        while (m_pTabs->count() > 0)
            m_pTabs->removeTab(0);
        for (const QString& caption : m_Captions)
            m_pTabs->addTab(caption);
        if (page < 0 || page >= m_pTabs->count())
            page = 0;
        m_pTabs->setCurrentIndex(page);
    }
    m_pTabs->setFixedHeight(m_pTabs->sizeHint().height());
    // Page and code have to be set before ReloadTree, which reads both.
    m_nCurTab = page;
    // A navigator hidden at closing filters nothing at the next opening.
    m_bShowNav = shown ? 1 : 0;
    m_strCode = shown ? code : QString();
    ReloadTree();
    SetShown(shown);
}

void CGdCategoryPane::SelectPage(int page)
{
    if (page < 0 || page >= m_pTabs->count())
        page = 0;
    if (m_pTabs->currentIndex() != page) {
        const QSignalBlocker block(m_pTabs);
        m_pTabs->setCurrentIndex(page);
    }
    m_nCurTab = page;
    ReloadTree();
    emit filterChanged();
}

void CGdCategoryPane::ReloadTree()
{
    m_bLoading = true;
    const QString kept = m_strCode;
    int variant = 0;
    // The views only borrow this object, so m_tableClass must live as long as they use it.
    m_tableClass = GetGdItemTableClass(GetCurrentKind(), &variant);
    auto views = std::make_unique<CTableViewTabs>();
    views->m_pDatabase = m_pDatabase;
    views->m_pTableClass = m_tableClass.get();
    views->m_nVariant = variant;
    views->m_nSettings = 841;
    views->m_bShowCommands = 0;
    views->m_pRecordDlg = new CKxTabModifyDlg(0, m_pDatabase, nullptr);
    views->CreateViews();
    CKxTabTree* tree = views->m_pTree;
    KxSetControlId(tree, 1131);
    tree->setParent(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(tree, 1);
    m_views = std::move(views);
    tree->Refill();
    m_views->m_pTable->CodeValue() = kept;
    // A code that is gone falls back to the first top-level item. The signal is connected only
    // afterwards, so this choice doesn't reach the host.
    if (kept.isEmpty() || tree->RestoreSelection(1) <= 0) {
        if (tree->topLevelItemCount() > 0)
            tree->setCurrentItem(tree->topLevelItem(0));
    }
    connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_bLoading)
            return;
        TakeTreeSelection();
        emit filterChanged();
    });
    TakeTreeSelection();
    tree->setVisible(m_bShowNav != 0);
    m_bLoading = false;
}

void CGdCategoryPane::TakeTreeSelection()
{
    CKxTabTree* tree = Tree();
    if (!tree)
        return;
    // Anything but a single selected code counts as no filter.
    m_strCode = tree->TakeSelection() == 1 ? m_views->m_pTable->CodeValue().trimmed() : QString();
}

void CGdCategoryPane::SetShown(bool shown)
{
    m_bShowNav = shown ? 1 : 0;
    CKxTabTree* tree = Tree();
    // Noted before the selection is reset, so that hiding signals the host just once, and only if
    // a filter was in force.
    const bool filtered = !m_strCode.isEmpty();
    if (!shown && tree && tree->topLevelItemCount() > 0 && filtered) {
        m_bLoading = true;
        tree->setCurrentItem(tree->topLevelItem(0));
        TakeTreeSelection();
        m_bLoading = false;
    }
    setVisible(shown);
    if (!shown && filtered)
        emit filterChanged();
}
