/*
 * Draws combo box entries with an icon and an indentation that applies in the drop-down list. The
 * indent is stored with the entry under an item role of its own, and the delegate installed by the
 * constructor reads it back while painting. Icons must be loaded before entries are added, because
 * an entry takes its icon at that moment.
 */
#include "KxComboBoxEx.h"

#include "KxIcons.h"

#include <QStyledItemDelegate>

namespace {

constexpr int kComboIndentRole = Qt::UserRole + 2;
constexpr int kComboIndentStep = 10;

// Shifts an entry of the drop-down list right by its indent.
class CIndentDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem shifted(option);
        // Moves just the left edge, so the right edge stays in line: indent 2 starts the entry 20
        // pixels further right.
        shifted.rect.adjust(index.data(kComboIndentRole).toInt() * kComboIndentStep, 0, 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
    }
};

} // namespace

CKxComboBoxEx::CKxComboBoxEx(QWidget* parent) : QComboBox(parent)
{
    setIconSize(QSize(16, 16));
    setItemDelegate(new CIndentDelegate(this));
}

CKxComboBoxEx::~CKxComboBoxEx() = default;

void CKxComboBoxEx::SetIcons(const QList<int>& iconIds)
{
    m_icons.clear();
    for (int id : iconIds)
        m_icons << KxLoadIcon(id);
}

int CKxComboBoxEx::AddItem(const QString& text, int image, int selectedImage, int overlay, int indent)
{
    Q_UNUSED(selectedImage);
    Q_UNUSED(overlay);
    // An image number outside the loaded list gives an entry without a picture.
    addItem(image >= 0 && image < m_icons.size() ? m_icons[image] : QIcon(), text);
    const int index = count() - 1;
    setItemData(index, qMax(0, indent), kComboIndentRole);
    return index;
}

int CKxComboBoxEx::GetItemIndent(int index) const
{
    return itemData(index, kComboIndentRole).toInt();
}

int CKxComboBoxEx::SelectByPrefix(int start, const QString& text)
{
    // Starts after the given entry and does not wrap round: start 2 looks from entry 3 on. An
    // empty text matches the next entry.
    for (int i = qMax(0, start + 1); i < count(); ++i) {
        if (itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            setCurrentIndex(i);
            return i;
        }
    }
    return -1;
}
