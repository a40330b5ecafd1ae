/*
 * Implements a report list on QTreeWidget that remembers column widths, answers menu and key
 * commands, and copies, finds and exports rows. Rows come in two ways: AddRow stores the texts in
 * the item, while SetRows creates light items that ask a shared row source when the view needs
 * them. Row numbers are positions of top level items and shift when rows are removed, so Refresh
 * carries the selection by the text of the first column. Code here sets widths under
 * m_restoringWidths, so that the resize signal does not save them.
 */
#include "KxListCtrl.h"

#include "AskExportFile.h"
#include "KxApp.h"
#include "KxClipboardSource.h"
#include "KxCommandEvent.h"
#include "KxDlg.h"
#include "KxGbk.h"
#include "KxIcons.h"
#include "KxListPrinter.h"
#include "KxLook.h"
#include "KxMenus.h"
#include "KxUiSettings.h"
#include "ListFindDlg.h"
#include "VrkFormView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Holds the row's image number in column 0. Kept apart from the icon, it lets ApplySavedLook fetch
// the icon anew once the icon list is reloaded.
constexpr int kRowImageRole = Qt::UserRole + 1;

// Draws the cell borders of a list with grid lines.
class CListGridDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cell is painted first because its background would cover the lines. Only the bottom
        // and right edges are drawn, so neighbouring cells do not double their borders.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(192, 192, 192));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

Qt::Alignment ListColumnAlignment(int format)
{
    switch (format) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

// A row of an IKxListRows: texts, background, alignment and icon are asked for when the view
// needs them. The first write to one of those takes them all into the item's own storage.
class CKxSourceRowItem final : public QTreeWidgetItem
{
public:
    // The item keeps plain pointers, so the list's m_rowSource has to hold the source for as long
    // as the item may ask it. SetRowImage recognises such a row by the type UserType + 46.
    CKxSourceRowItem(const CKxListCtrl* list, const IKxListRows* rows, int row, int image)
        : QTreeWidgetItem(QTreeWidgetItem::UserType + 46), m_list(list), m_rows(rows), m_row(row), m_image(image)
    {
    }

    QVariant data(int column, int role) const override
    {
        // A null m_rows means that the row has its own storage. Roles outside this switch, the
        // check state among them, come from that storage even while the source is in use.
        if (m_rows) {
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return m_rows->RowText(m_row, column);
            case Qt::TextAlignmentRole:
                return QVariant(m_list->ColumnAlignment(column).toInt());
            case Qt::BackgroundRole: {
                const QColor color = m_rows->RowBackground(m_row);
                // An invalid colour becomes an empty value, which leaves the view's normal
                // background.
                return color.isValid() ? QVariant(QBrush(color)) : QVariant();
            }
            case Qt::DecorationRole:
                return column == 0 ? QVariant(m_list->RowIcon(m_image)) : QVariant();
            case kRowImageRole:
                return column == 0 ? QVariant(m_image) : QVariant();
            default:
                break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override
    {
        // While m_rows is set, data() answers these roles from the source and would hide a value
        // written to the storage, so the row gives up the source first. The check state is not
        // among them: ticking a row leaves it on the source.
        if (m_rows && (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::TextAlignmentRole
                       || role == Qt::BackgroundRole || role == Qt::DecorationRole || role == kRowImageRole))
            TakeOwnData();
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    void TakeOwnData()
    {
        const int columns = m_list->columnCount();
        QList<QVariant> texts, aligns, backs;
        for (int c = 0; c < columns; ++c) {
            texts << data(c, Qt::DisplayRole);
            aligns << data(c, Qt::TextAlignmentRole);
            backs << data(c, Qt::BackgroundRole);
        }
        const QVariant icon = data(0, Qt::DecorationRole);
        // The order matters: the values are read through data() while the source still answers,
        // and only then is it dropped. Cleared earlier, data() would find the empty storage and
        // the row would lose its texts.
        m_rows = nullptr;
        for (int c = 0; c < columns; ++c) {
            QTreeWidgetItem::setData(c, Qt::DisplayRole, texts[c]);
            QTreeWidgetItem::setData(c, Qt::TextAlignmentRole, aligns[c]);
            if (backs[c].isValid())
                QTreeWidgetItem::setData(c, Qt::BackgroundRole, backs[c]);
        }
        QTreeWidgetItem::setData(0, kRowImageRole, m_image);
        QTreeWidgetItem::setData(0, Qt::DecorationRole, icon);
    }

    const CKxListCtrl* m_list;
    const IKxListRows* m_rows;
    int m_row;
    int m_image;
};

CKxListCtrl::CKxListCtrl(QWidget* parent) : QTreeWidget(parent), CKxCommandTarget(this)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    // Widths set by code raise this signal too; the flag keeps them from being saved as if the
    // user had dragged the column.
    connect(header(), &QHeaderView::sectionResized, this, [this] {
        if (!m_restoringWidths)
            SaveColumnWidths();
    });
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { ScheduleWidening(); });
    connect(model(), &QAbstractItemModel::dataChanged, this, [this] { ScheduleWidening(); });
    connect(model(), &QAbstractItemModel::headerDataChanged, this, [this] { ScheduleWidening(); });
}

CKxListCtrl::~CKxListCtrl() = default;

void CKxListCtrl::ScheduleWidening()
{
    // Filling a list raises many signals but queues one call, which runs when control returns to
    // the event loop. That call clears the flag before it measures, so a change made during the
    // widening can queue another.
    if (m_wideningPending)
        return;
    m_wideningPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_wideningPending = false;
            WidenColumnsToText();
        },
        Qt::QueuedConnection);
}

void CKxListCtrl::WidenColumnsToText()
{
    for (int c = 0; c < columnCount(); ++c) {
        // Hidden columns, columns of width 0 and those whose width the header manages itself are
        // left alone.
        if (isColumnHidden(c) || columnWidth(c) <= 0 || header()->sectionResizeMode(c) != QHeaderView::Interactive)
            continue;
        const int needed = std::max(sizeHintForColumn(c), header()->sectionSizeHint(c));
        // Columns only grow here: at width 80, a need of 120 gives 120 and a need of 60 changes
        // nothing. A column dragged narrower than its text therefore widens again at the next
        // change of rows or data.
        if (needed <= columnWidth(c))
            continue;
        m_restoringWidths = true;
        setColumnWidth(c, needed);
        m_restoringWidths = false;
    }
}

// --- settings -----------------------------------------------------------------------------

bool CKxListCtrl::GetOwnSettingsKey(int& number, QString& caption) const
{
    // The base has no key of its own, which sends GetSettingsKey on to the surrounding window. Two
    // lists in one dialog get the same path that way, so a list that must keep its widths apart
    // has to supply a key.
    Q_UNUSED(number);
    Q_UNUSED(caption);
    return false;
}

bool CKxListCtrl::GetSettingsKey(int& number, QString& caption) const
{
    if (GetOwnSettingsKey(number, caption))
        return true;
    // The nearest dialog or form view up the parent chain decides. For a form view the number is
    // the view's, but the caption is that of the window around it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* dlg = qobject_cast<CKxDlg*>(w)) {
            number = dlg->GetTemplateId();
            caption = dlg->windowTitle();
            return true;
        }
        if (auto* view = qobject_cast<CVrkFormView*>(w)) {
            number = view->GetTemplateId();
            caption = view->window()->windowTitle();
            return true;
        }
    }
    return false;
}

QString CKxListCtrl::SettingsPath() const
{
    int number = 0;
    QString caption;
    if (!GetSettingsKey(number, caption))
        return QString();
    // Number 12 and caption Stock give "ListLook\12 Stock". The caption is part of the path, so a
    // window whose title changes reads and writes other settings.
    return QStringLiteral("ListLook\\%1 %2").arg(number).arg(caption);
}

void CKxListCtrl::SaveColumnWidths() const
{
    const QString path = SettingsPath();
    if (path.isEmpty())
        return;
    // One drag writes the widths of all columns, including those that WidenColumnsToText has
    // enlarged.
    for (int c = 0; c < columnCount(); ++c)
        KxWriteUiSetting(path, QStringLiteral("Width%1").arg(c), QString::number(columnWidth(c)));
}

void CKxListCtrl::ApplySavedLook()
{
    QList<int> ids;
    GetIconIds(ids);
    m_icons.clear();
    // A row's image number is a position in this list, so the order of the ids decides which icon
    // a row shows.
    for (int id : ids)
        m_icons << KxLoadIcon(id);
    setIconSize(QSize(16, 16));
    // Rows with their own storage hold a copy of the old icon and get the new one here. Rows on a
    // source ask for it when drawn, which the repaint below brings about.
    for (int r = 0; r < GetRowCount(); ++r)
        SetRowImage(r, GetRowImage(r));
    viewport()->update();

    KxApplySavedLook(this, SettingsPath());
}

void CKxListCtrl::AddExtendedStyle(unsigned bits)
{
    // Bits are only added, never taken away. Rows added later look at m_exStyle for their check
    // box.
    m_exStyle |= bits;
    if (bits & LVS_EX_GRIDLINES)
        setItemDelegate(new CListGridDelegate(this));
    if (bits & LVS_EX_CHECKBOXES) {
        for (int r = 0; r < GetRowCount(); ++r) {
            // A row that already has a check state keeps it; the others start unchecked.
            if (!topLevelItem(r)->data(0, Qt::CheckStateRole).isValid())
                topLevelItem(r)->setCheckState(0, Qt::Unchecked);
        }
    }
}

void CKxListCtrl::SetColumns(const QStringList& titles, const QList<int>& widths)
{
    // The alignments are collected before InsertColumns replaces the stored ones, so new titles
    // keep the old formats by position.
    QList<int> formats;
    for (int c = 0; c < titles.size(); ++c)
        formats << GetColumnFormat(c);
    InsertColumns(widths, titles, formats, true);
}

void CKxListCtrl::InsertColumns(const QList<int>& widths, const QStringList& titles, const QList<int>& formats,
                                bool useSavedWidths)
{
    // Each setColumnWidth below raises the resize signal, and SaveColumnWidths writes all columns.
    // Without the flag, setting column 0 would overwrite the saved widths of the later columns
    // before they are read.
    m_restoringWidths = true;
    setColumnCount(titles.size());
    setHeaderLabels(titles);
    const QString path = useSavedWidths ? SettingsPath() : QString();
    for (int c = 0; c < titles.size(); ++c) {
        const int format = c < formats.size() ? formats[c] : LVCFMT_LEFT;
        headerItem()->setTextAlignment(c, ListColumnAlignment(format));
        // A saved width wins over the given one, and 100 stands in for a missing one. Three titles
        // with widths 60 and 120 and a saved Width1 of 150 give 60, 150 and 100. A saved value
        // that is no number or not above 0 is ignored.
        int width = c < widths.size() ? widths[c] : 100;
        if (!path.isEmpty()) {
            bool ok = false;
            const int saved = KxReadUiSetting(path, QStringLiteral("Width%1").arg(c)).toInt(&ok);
            if (ok && saved > 0)
                width = saved;
        }
        setColumnWidth(c, width);
    }
    headerItem()->setData(0, Qt::UserRole, QVariant::fromValue(formats));
    m_formats = formats;
    m_restoringWidths = false;
}

QIcon CKxListCtrl::RowIcon(int image) const
{
    // Any number outside the icon list, such as -1, gives an empty icon.
    return image >= 0 && image < m_icons.size() ? m_icons[image] : QIcon();
}

Qt::Alignment CKxListCtrl::ColumnAlignment(int column) const
{
    // Columns beyond the formats given to InsertColumns fall back to GetColumnFormat.
    return ListColumnAlignment(column < m_formats.size() ? m_formats[column] : GetColumnFormat(column));
}

void CKxListCtrl::SetRows(std::shared_ptr<const IKxListRows> rows, int image)
{
    // The old rows go before the old source is released, because they point into it. A null source
    // just leaves the list empty.
    clear();
    m_rowSource = std::move(rows);
    if (!m_rowSource)
        return;
    const int n = m_rowSource->RowCount();
    QList<QTreeWidgetItem*> items;
    items.reserve(n);
    const bool checks = (m_exStyle & LVS_EX_CHECKBOXES) != 0;
    for (int r = 0; r < n; ++r) {
        auto* item = new CKxSourceRowItem(this, m_rowSource.get(), r, image);
        // Setting the check state does not make the item copy its texts, so the row stays light.
        if (checks)
            item->setCheckState(0, Qt::Unchecked);
        items.append(item);
    }
    // Adding all rows in one call spares the view an update for each.
    addTopLevelItems(items);
}

QColor CKxListCtrl::GetRowColor(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return QColor();
    // Column 0 stands for the whole row, as SetRowColor gives the same background to every column.
    // A row without a background, or one that does not exist, gives an invalid colour.
    const QBrush brush = item->data(0, Qt::BackgroundRole).value<QBrush>();
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

// --- rows ---------------------------------------------------------------------------------

int CKxListCtrl::AddRow(const QStringList& texts, int image)
{
    // Everything set before the row joins the list: no change signal for each part.
    auto* item = new QTreeWidgetItem;
    for (int c = 0; c < texts.size(); ++c) {
        item->setText(c, texts[c]);
        item->setTextAlignment(c, ColumnAlignment(c));
    }
    if (m_exStyle & LVS_EX_CHECKBOXES)
        item->setCheckState(0, Qt::Unchecked);
    // The number is stored even when no icon belongs to it yet, so that ApplySavedLook can supply
    // the icon later.
    item->setData(0, kRowImageRole, image);
    item->setIcon(0, RowIcon(image));
    addTopLevelItem(item);
    // Appended last unless the list sorts; searching for it made filling a long list quadratic.
    return isSortingEnabled() ? indexOfTopLevelItem(item) : topLevelItemCount() - 1;
}

QString CKxListCtrl::GetItemText(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void CKxListCtrl::SetItemText(int row, int column, const QString& text)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setText(column, text);
}

int CKxListCtrl::GetRowImage(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return -1;
    // A row that never got an image number gives -1, the same answer as a row that does not exist.
    bool ok = false;
    const int image = item->data(0, kRowImageRole).toInt(&ok);
    return ok ? image : -1;
}

void CKxListCtrl::SetRowImage(int row, int image)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    // A row of a row source draws its icon from the list's images as they are now.
    if (item->type() == QTreeWidgetItem::UserType + 46 && image == GetRowImage(row))
        return;
    item->setData(0, kRowImageRole, image);
    item->setIcon(0, image >= 0 && image < m_icons.size() ? m_icons[image] : QIcon());
}

void CKxListCtrl::SetRowColor(int row, const QColor& color)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    // An invalid colour removes the background. On a row that still uses its source, the first
    // write makes the item copy its data, and the source's later answers no longer reach that row.
    for (int c = 0; c < columnCount(); ++c)
        item->setBackground(c, color.isValid() ? QBrush(color) : QBrush());
}

// --- selection ----------------------------------------------------------------------------

QList<int> CKxListCtrl::GetSelectedRows() const
{
    // The rows come out in ascending order, which CopyRows relies on when it removes them from the
    // end.
    QList<int> rows;
    for (int r = 0; r < GetRowCount(); ++r) {
        if (topLevelItem(r)->isSelected())
            rows << r;
    }
    return rows;
}

int CKxListCtrl::GetSelectedIndex() const
{
    for (int r = 0; r < GetRowCount(); ++r) {
        if (topLevelItem(r)->isSelected())
            return r;
    }
    return -1;
}

void CKxListCtrl::SelectRow(int row, bool only)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    if (only)
        clearSelection();
    item->setSelected(true);
    // NoUpdate moves the current row without touching the selection, so with `only` false the rows
    // selected before stay selected. FindNext starts from the current row, which is why it has to
    // move along.
    setCurrentItem(item, 0, only ? QItemSelectionModel::NoUpdate : QItemSelectionModel::NoUpdate);
    scrollToItem(item);
}

int CKxListCtrl::FindAndSelect(const QString& text, int ordered)
{
    int found = -1;
    for (int r = 0; r < GetRowCount() && found < 0; ++r) {
        const QString t = GetItemText(r, 0);
        // With `ordered` the rows have to be sorted ascending by their first column, and the first
        // text not below the one sought is taken. For A01, A05 and A09, seeking A03 selects row 1
        // and seeking B selects the last row. Without `ordered`, A03 gives -1 and the selection
        // stays as it was.
        if (ordered ? t.compare(text) >= 0 : t == text)
            found = r;
    }
    if (found < 0 && ordered && GetRowCount() > 0)
        found = GetRowCount() - 1;
    if (found < 0)
        return -1;
    SelectRow(found);
    setFocus();
    return found;
}

void CKxListCtrl::SelectRows(const QStringList& texts)
{
    clearSelection();
    if (texts.isEmpty())
        return;
    bool first = true;
    for (int r = 0; r < GetRowCount(); ++r) {
        // Every row whose first column matches is selected, duplicates included; a text that is no
        // longer in the list is passed over.
        if (texts.contains(GetItemText(r, 0))) {
            topLevelItem(r)->setSelected(true);
            // Only the topmost match becomes current and is scrolled to; the later ones would
            // otherwise pull the view down.
            if (first) {
                setCurrentItem(topLevelItem(r), 0, QItemSelectionModel::NoUpdate);
                scrollToItem(topLevelItem(r));
                first = false;
            }
        }
    }
}

QStringList CKxListCtrl::GetSelectedTexts() const
{
    QStringList texts;
    for (int r : GetSelectedRows())
        texts << GetItemText(r, 0);
    return texts;
}

void CKxListCtrl::InvertSelection()
{
    // In a list with single selection this has no useful meaning, so BuildContextMenu takes the
    // command out there.
    for (int r = 0; r < GetRowCount(); ++r)
        topLevelItem(r)->setSelected(!topLevelItem(r)->isSelected());
}

// --- commands -----------------------------------------------------------------------------

bool CKxListCtrl::IsCommandEnabled(int id) const
{
    const int selected = int(GetSelectedRows().size());
    const bool multi = selectionMode() == QAbstractItemView::ExtendedSelection ||
                       selectionMode() == QAbstractItemView::MultiSelection;
    bool known = false;
    // IsBaseCommandEnabled answers first and sets `known` for the commands it decides. Only the
    // others reach the switch, where a command without a case counts as enabled.
    bool base = IsBaseCommandEnabled(id, selected, known);
    if (!known) {
        switch (id) {
        case ID_KX_ENTER_LEVEL:
            base = selected == 1;
            break;
        case ID_EDIT_FIND:
        case ID_EDIT_REPEAT:
        case ID_FILE_SAVE_AS:
            base = GetRowCount() > 0;
            break;
        case ID_EDIT_SELECT_ALL:
        case ID_KX_INVERT_SELECTION:
            base = multi && GetRowCount() > 0;
            break;
        case ID_FILE_PRINT:
            base = KxListPrinter() != nullptr && GetRowCount() > 0;
            break;
        case ID_FILE_PAGE_SETUP:
        case ID_FILE_PRINT_SETUP:
            base = KxListPrinter() != nullptr;
            break;
        case ID_KX_VIEW_LARGEICON:
        case ID_KX_VIEW_SMALLICON:
        case ID_KX_VIEW_LIST:
        case ID_KX_VIEW_DETAILS:
            // The list shows one view, the report with its columns.
            base = false;
            break;
        default:
            base = true;
            break;
        }
    }
    // IsCommandAllowed can only forbid: it cannot enable a command that the state of the list
    // rules out.
    return base && IsCommandAllowed(id);
}

bool CKxListCtrl::OnCommand(int id)
{
    switch (id) {
    case ID_KX_NEW: OnAdd(); return true;
    case ID_KX_OPEN: OnOpen(); return true;
    case ID_KX_MODIFY: OnModify(); return true;
    case ID_KX_DELETE: OnDelete(); return true;
    case ID_KX_GO_UP: GoUp(); return true;
    case ID_KX_ENTER_LEVEL: EnterSelected(); return true;
    case ID_KX_REFRESH: Refresh(); return true;
    case ID_EDIT_COPY: CopyRows(false); return true;
    case ID_EDIT_CUT: CopyRows(true); return true;
    case ID_EDIT_PASTE: OnEditPaste(); return true;
    case ID_EDIT_SELECT_ALL: selectAll(); return true;
    case ID_KX_INVERT_SELECTION: InvertSelection(); return true;
    case ID_FILE_SAVE_AS:
        // A failed export has told the user why; the command is handled either way.
        static_cast<void>(ExportRows());
        return true;
    case ID_EDIT_FIND: {
        CListFindDlg dlg(this, m_lastFind);
        // A cancelled dialog leaves the last search text as it was, so repeating still looks for
        // the earlier one.
        if (dlg.DoModal() == IDOK) {
            m_lastFind = dlg.GetFindText();
            FindNext(m_lastFind);
        }
        return true;
    }
    case ID_EDIT_REPEAT:
        // With nothing sought so far, repeating opens the find dialog instead.
        if (m_lastFind.isEmpty())
            return RunCommand(ID_EDIT_FIND);
        FindNext(m_lastFind);
        return true;
    // Without a list printer the three print commands return false, that is, not handled.
    case ID_FILE_PRINT: return KxListPrinter() && KxListPrinter()->PrintList(this);
    case ID_FILE_PAGE_SETUP: return KxListPrinter() && KxListPrinter()->PageSetup(this);
    case ID_FILE_PRINT_SETUP: return KxListPrinter() && KxListPrinter()->PrintSetup(this);
    default:
        return OnCommonCommand(id);
    }
}

bool CKxListCtrl::event(QEvent* e)
{
    // Command events are tried first; the tree sees only what was not handled there.
    return DispatchCommandEvent(e) || QTreeWidget::event(e);
}

void CKxListCtrl::Refresh()
{
    // The selection is remembered as texts because rows may come back in another number or order.
    // It is restored before rowsLoaded is sent, so receivers already find the selected rows.
    const QStringList selected = GetSelectedTexts();
    clear();
    LoadRows();
    SelectRows(selected);
    emit rowsLoaded();
    // The dialog around the list updates its command buttons.
    KxSendCommand(window(), ID_KX_LIST_LOADED);
}

QMenu* CKxListCtrl::BuildContextMenu()
{
    QMenu* menu = KxLoadMenu(GetContextMenuId(), this);
    if (!menu)
        return nullptr;
    if (selectionMode() == QAbstractItemView::SingleSelection) {
        KxRemoveMenuItem(menu, ID_EDIT_SELECT_ALL);
        KxRemoveMenuItem(menu, ID_KX_INVERT_SELECTION);
    }
    AddContextMenuItems(menu);
    // Separators are tidied after the removals and additions, which can leave two together or one
    // at an end.
    CleanMenuSeparators(menu);
    for (QAction* a : menu->actions()) {
        // Added items take part too, as they joined the menu before this loop. Entries without a
        // command number keep their state.
        const int id = KxActionId(a);
        if (id >= 0)
            a->setEnabled(IsCommandEnabled(id));
    }
    return menu;
}

void CKxListCtrl::contextMenuEvent(QContextMenuEvent* e)
{
    ShowContextMenu(e->globalPos());
}

void CKxListCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The tree handles the click first, so that the selection is up to date when it is tested.
    // With no row selected nothing is opened.
    QTreeWidget::mouseDoubleClickEvent(e);
    if (GetSelectedIndex() >= 0)
        RunCommand(ID_KX_OPEN);
}

void CKxListCtrl::keyPressEvent(QKeyEvent* e)
{
    const int id = CommandForKey(e, true);
    // A negative number means that the key stands for no command, and the tree uses it for moving
    // and selecting.
    if (id < 0) {
        QTreeWidget::keyPressEvent(e);
        return;
    }
    RunCommand(id);
    e->accept();
}

// --- clipboard ----------------------------------------------------------------------------

void CKxListCtrl::CopyRows(bool cut)
{
    // Rows are removed only after they have reached the clipboard; if that fails, a cut leaves the
    // list unchanged.
    if (!PutRowsOnClipboard(CollectCopyRows(), cut))
        return;
    if (cut) {
        // Removal runs from the last row up. With rows 2 and 5 selected, taking 2 first would turn
        // 5 into 4 and the wrong row would go. A taken item no longer belongs to the list, hence
        // the delete.
        const QList<int> selected = GetSelectedRows();
        for (auto it = selected.rbegin(); it != selected.rend(); ++it)
            delete takeTopLevelItem(*it);
    }
}

void CKxListCtrl::PasteRows(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source)
{
    // The base list takes no rows and ignores a paste.
    Q_UNUSED(rows);
    Q_UNUSED(sameFile);
    Q_UNUSED(cut);
    Q_UNUSED(source);
}

void CKxListCtrl::OnEditPaste()
{
    PasteClipboardRows([this](const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source) {
        PasteRows(rows, sameFile, cut, source);
    });
}

// --- find, export, look -------------------------------------------------------------------

int CKxListCtrl::FindNext(const QString& text)
{
    const int n = GetRowCount();
    if (n == 0 || text.isEmpty())
        return -1;
    // The search begins below the current row, wraps round and tests the current row last: with 5
    // rows and row 3 current, the order is 4, 0, 1, 2, 3. Without a current row it begins at 0.
    const int start = currentItem() ? indexOfTopLevelItem(currentItem()) + 1 : 0;
    for (int k = 0; k < n; ++k) {
        const int r = (start + k) % n;
        for (int c = 0; c < columnCount(); ++c) {
            // A match in any column counts, regardless of case, and selects the whole row.
            if (GetItemText(r, c).contains(text, Qt::CaseInsensitive)) {
                SelectRow(r);
                return r;
            }
        }
    }
    KxInfo(QString::fromUtf8("找不到“%1”。").arg(text));
    return -1;
}

bool CKxListCtrl::ExportRows()
{
    // The window title goes in as the proposed name, and the chosen path comes back in the same
    // variable.
    QString path = window()->windowTitle();
    int type = 0;
    if (!AskExportFile(path, type, {0}))
        return false;
    QStringList lines;
    QStringList titles;
    // The titles form the first line. All rows and columns are written, not only the selected
    // rows, with a tab between cells.
    for (int c = 0; c < columnCount(); ++c)
        titles << headerItem()->text(c);
    lines << titles.join(QLatin1Char('\t'));
    for (int r = 0; r < GetRowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columnCount(); ++c)
            cells << GetItemText(r, c);
        lines << cells.join(QLatin1Char('\t'));
    }
    // Written beside the old file and put in its place only when complete.
    QSaveFile file(path);
    // Each step runs only if the one before succeeded. When opening or writing fails, commit is
    // not reached and an existing file keeps its content. The text is written in GBK, with a line
    // end after the last row too.
    if (!file.open(QIODevice::WriteOnly) || file.write(ToGbk(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) < 0 ||
        !file.commit()) {
        KxError(QString::fromUtf8("写文件“%1”失败！").arg(path));
        return false;
    }
    // Only a completed export is logged.
    KxApp().LogExport(path);
    return true;
}
