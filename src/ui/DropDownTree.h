#pragma once
// A combo box whose drop-down is a tree: an edit part, a drop button and a pop-up tree for
// choosing a coded item. Items are added and found by their path text, the texts from the
// top item down joined by line feeds (" 全部\n01 总部\n01 一分厂"). Choosing an item shows it
// in the edit part and emits itemChosen; closing the drop-down emits closeUp.

#include <QPointer>
#include <QString>
#include <QWidget>

class CKxTreeCtrl;
class QFrame;
class QLineEdit;
class QToolButton;
class QTreeWidgetItem;

class CDropDownTree : public QWidget
{
    Q_OBJECT

public:
    explicit CDropDownTree(QWidget* parent = nullptr);
    ~CDropDownTree() override;

    CKxTreeCtrl* GetTree() const { return m_tree; }
    void DeleteAllItems();
    // Appends the item of `path`, making the items above it where missing.
    QTreeWidgetItem* AddPathText(const QString& path);
    // Selects the item of `path`, shows it and notifies the owner; null when there is none.
    QTreeWidgetItem* SelectItemByText(const QString& path);
    QString GetItemPathText(const QTreeWidgetItem* item) const;
    // The path text of the chosen item (empty when none).
    QString GetWindowText() const { return m_path; }
    QTreeWidgetItem* GetSelectedItem() const;
    // The text in the edit part.
    QString GetShownText() const;

    void ShowDropDown();
    void HideDropDown();
    bool IsDroppedDown() const;
    // Moves the control; the pop-up opens under its new place.
    void MoveTo(const QRect& rect, bool repaint = true);
    void SetDropHeight(int height) { m_dropHeight = height; }

    // Makes a drop-down tree in the place of the combo box `id` of `dialog` (same number,
    // place and layout slot, the pop-up as high as the combo's list) and removes the combo.
    static CDropDownTree* ReplaceCombo(int id, QWidget* dialog);

signals:
    void itemChosen();
    void closeUp();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ChooseItem(QTreeWidgetItem* item);

    QLineEdit* m_edit;
    QToolButton* m_button;
    QFrame* m_popup;
    CKxTreeCtrl* m_tree;
    QString m_path;
    int m_dropHeight = 200;
};

// The code of the chosen item: for each line of its path text, the text before the first
// blank, joined (empty for the root item).
QString CollectLineCodes(const CDropDownTree* control);
