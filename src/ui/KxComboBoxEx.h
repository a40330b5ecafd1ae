#pragma once
// The combo box with pictures: entries carry an image from the box's icon list and an indent.

#include <QComboBox>
#include <QList>

class CKxComboBoxEx : public QComboBox
{
    Q_OBJECT

public:
    explicit CKxComboBoxEx(QWidget* parent = nullptr);
    ~CKxComboBoxEx() override;

    // The 16 x 16 images of the entries, from icon resource numbers.
    void SetIcons(const QList<int>& iconIds);
    // Appends an entry; its index.
    int AddItem(const QString& text, int image = -1, int selectedImage = -1, int overlay = -1, int indent = 0);
    // Selects the first entry after `start` (-1: from the first) whose text begins with
    // `text`, without regard to case; its index, or -1 with the selection unchanged.
    int SelectByPrefix(int start, const QString& text);
    int GetItemIndent(int index) const;

private:
    QList<QIcon> m_icons;
};
