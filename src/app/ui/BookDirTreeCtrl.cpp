/*
 * Fills the book tree and turns its selected item into a data file and a server. Kind 0 lists year
 * files below a root folder, kind 1 lists ODBC sources under one heading, and other kinds put the
 * server itself on top. Kind and root are references shared with the creator, so a change of
 * either needs a Refill before the tree is asked for its selection: path depths are judged by the
 * current kind. Refill rebuilds everything and then reselects the item that m_path names.
 */
#include "BookDirTreeCtrl.h"

#include "BookDirectory.h"
#include "OdbcSources.h"
#include "KxPrompt.h"
#include "OperatingEnvironment.h"

#include <QFileInfo>
#include <QMenu>

namespace {

void InsertFolder(CKxTreeCtrl* tree, const KxBookFolder& folder, QTreeWidgetItem* parent)
{
    for (const QString& year : folder.years)
        tree->InsertItem(year + QString::fromUtf8(" 年"), 3, parent);
    for (const KxBookFolder& sub : folder.folders)
        InsertFolder(tree, sub, tree->InsertItem(sub.name, 1, parent));
}

} // namespace

CBookDirTree::CBookDirTree(COperatingEnvironment& env, QString& root, int& kind, QWidget* parent)
    : CKxTreeCtrl(parent), m_env(env), m_root(root), m_kind(kind)
{
    setHeaderHidden(true);
    const auto folderImage = [this](QTreeWidgetItem* item) {
        // Top items and years keep their image; only the items between them switch between closed
        // and open folder.
        if (item && item->parent() && GetItemImage(item) != 3)
            SetItemImage(item, item->isExpanded() ? 2 : 1);
    };
    connect(this, &QTreeWidget::itemExpanded, this, folderImage);
    connect(this, &QTreeWidget::itemCollapsed, this, folderImage);
}

void CBookDirTree::GetIconIds(QList<int>& ids) const
{
    ids = {506, 500, 501, 129};
}

QStringList CBookDirTree::ListServers() const
{
    QStringList servers;
    if (m_kind == 1) {
        servers = ListServerOdbcSources();
    } else if (m_kind != 0) {
        servers.append(m_env.m_connectInfo.server.isEmpty() ? CKxConnectInfo(m_kind).server : m_env.m_connectInfo.server);
    }
    return servers;
}

void CBookDirTree::FillServerBooks(const QString& server, QTreeWidgetItem* item)
{
    // The saved connection serves only its own server; another server gets the kind's defaults
    // with its name put in.
    CKxConnectInfo info = m_env.m_connectInfo;
    if (info.server.compare(server, Qt::CaseInsensitive) != 0) {
        info = CKxConnectInfo(m_kind);
        info.server = server;
    }
    QStringList codes, names, years;
    if (!ListServerBooks(m_kind, info, codes, names, years))
        return;
    // One index runs through all years while the books advance, so both lists must come in the
    // same code order. Under book 0001 the entry 00012023 becomes the year 2023.
    qsizetype next = 0;
    for (qsizetype b = 0; b < codes.size(); ++b) {
        QTreeWidgetItem* book = InsertItem(codes[b] + QLatin1Char(' ') + names[b], 1, item);
        for (; next < years.size() && years[next].left(4).compare(codes[b], Qt::CaseInsensitive) == 0; ++next)
            InsertItem(years[next].mid(4) + QString::fromUtf8(" 年"), 3, book);
    }
}

void CBookDirTree::Refill()
{
    // Runs before the listing, so files converted here already appear in this fill.
    OfferOldFileConversion();
    CKxBusyCursor busy;
    DeleteAllItems();
    QTreeWidgetItem* top = nullptr;
    if (m_kind == 0) {
        top = InsertItem(m_root, 0);
        KxBookFolder folder{m_root, m_root, {}, {}};
        ListBookFolder(folder);
        InsertFolder(this, folder, top);
    } else if (m_kind == 1) {
        top = InsertItem(QString::fromUtf8("数据源"), 0);
        for (const QString& server : ListServers())
            FillServerBooks(server, InsertItem(server, 1, top));
    } else {
        for (const QString& server : ListServers()) {
            QTreeWidgetItem* item = InsertItem(server, 1);
            if (!top)
                top = item;
            FillServerBooks(server, item);
        }
    }
    if (top)
        top->setExpanded(true);
    SelectStoredPath();
}

void CBookDirTree::Refresh()
{
    m_path = GetSelectedPath();
    Refill();
}

void CBookDirTree::SelectStoredPath()
{
    // Depth of the server item: 1 below the data source heading, else 0. Books lie one level
    // deeper and are matched by their four-character code alone, so a renamed book is still found.
    const int f = m_kind == 1 ? 1 : 0;
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* found = nullptr;
    for (qsizetype i = 0; i < m_path.size(); ++i) {
        const int count = parent ? parent->childCount() : topLevelItemCount();
        QTreeWidgetItem* match = nullptr;
        for (int c = 0; c < count && !match; ++c) {
            QTreeWidgetItem* item = parent ? parent->child(c) : topLevelItem(c);
            const bool bookLevel = m_kind != 0 && i == f + 1;
            const QString text = bookLevel ? item->text(0).left(4) : item->text(0);
            const QString wanted = bookLevel ? m_path[i].left(4) : m_path[i];
            if (text.compare(wanted, Qt::CaseInsensitive) == 0)
                match = item;
        }
        // A path that no longer exists in full selects nothing, not its nearest parent.
        if (!match)
            return;
        found = match;
        parent = match;
    }
    if (found)
        SelectItem(found);
}

bool CBookDirTree::GetSelection(QString& dataFile, QString& server)
{
    m_path = GetSelectedPath();
    BuildBookSelection(m_kind, m_path, dataFile, server);
    if (dataFile.isEmpty())
        return false;
    if (m_kind == 0)
        return QFileInfo(dataFile).isFile();
    // Full depth is heading, server, book, year for ODBC and server, book, year otherwise.
    return m_path.size() == (m_kind == 1 ? 4 : 3);
}

bool CBookDirTree::IsServerSelected() const
{
    return m_kind != 0 && GetSelectedPath().size() == (m_kind == 1 ? 2 : 1);
}

