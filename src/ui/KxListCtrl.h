#pragma once
// The list control of the suite: a report list whose derived classes give the columns, the
// rows, the row icons and what each command does. The base keeps the column widths, font and
// colours per owner window, offers the context menu (300) with the commands the list allows
// now, and moves rows through the clipboard in the list's private format together with the
// data file they come from.
//
// Keys and commands: Ctrl+N 43004 new; Enter, double click, Ctrl+O 43005 open; Ctrl+M and F2
// 43006 modify; Delete 43007 delete; Ctrl+X, Ctrl+C, Ctrl+V cut, copy, paste; Ctrl+A select
// all; Ctrl+F and F3 find; F5 43028 refresh. A command runs only when IsCommandEnabled allows it.

#include "KxCommandTarget.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QTreeWidget>

#include <memory>

class QMenu;

// Rows that a list shows without holding their texts: a row's texts are made when the row is
// drawn or read, so a long list shows without formatting every row first.
class IKxListRows
{
public:
    virtual ~IKxListRows() = default;
    virtual int RowCount() const = 0;
    virtual QString RowText(int row, int column) const = 0;
    // The row's text background; an invalid colour for none.
    virtual QColor RowBackground(int row) const
    {
        Q_UNUSED(row);
        return QColor();
    }
};

// Extended style bits.
constexpr unsigned LVS_EX_GRIDLINES = 0x0001;
constexpr unsigned LVS_EX_CHECKBOXES = 0x0004;
constexpr unsigned LVS_EX_FULLROWSELECT = 0x0020;

// Column formats.
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;

class CKxListCtrl : public QTreeWidget, public CKxCommandTarget
{
    Q_OBJECT

public:
    explicit CKxListCtrl(QWidget* parent = nullptr);
    ~CKxListCtrl() override;

    // --- set-up ---------------------------------------------------------------------------
    // Row images from GetIconIds, then the font and colours saved under the settings key.
    void ApplySavedLook();
    void AddExtendedStyle(unsigned bits);
    unsigned GetExtendedStyle() const { return m_exStyle; }
    // Columns with their titles and default widths, aligned by GetColumnFormat; the widths
    // saved under the settings key win.
    void SetColumns(const QStringList& titles, const QList<int>& widths);
    // Columns from widths, titles and formats (0 left, 1 right, 2 centre); saved widths are
    // restored when `useSavedWidths`.
    void InsertColumns(const QList<int>& widths, const QStringList& titles, const QList<int>& formats,
                       bool useSavedWidths = true);
    // The key under which the list keeps its settings: GetOwnSettingsKey, else the template
    // number and caption of the dialog or form view it sits in. False when there is none.
    bool GetSettingsKey(int& number, QString& caption) const;

    // --- rows -----------------------------------------------------------------------------
    // Appends a row (the first text is the item); returns its index.
    int AddRow(const QStringList& texts, int image = -1);
    int GetRowCount() const { return topLevelItemCount(); }
    QString GetItemText(int row, int column) const;
    void SetItemText(int row, int column, const QString& text);
    int GetRowImage(int row) const;
    void SetRowImage(int row, int image);
    // The row's text background (an invalid colour: none).
    void SetRowColor(int row, const QColor& color);
    void DeleteAllRows() { clear(); }
    // Replaces every row by the rows of `rows`, all inserted at once, each with row image
    // `image`. Their texts are made when shown or read; the list keeps `rows` as long as it
    // shows them. A row written to afterwards (SetItemText, SetRowColor) keeps its own texts.
    void SetRows(std::shared_ptr<const IKxListRows> rows, int image = -1);
    // The row's text background (invalid: none).
    QColor GetRowColor(int row) const;

    // --- selection ------------------------------------------------------------------------
    int GetSelectedIndex() const;
    QList<int> GetSelectedRows() const;
    // Selects, focuses and shows the first row whose first text equals `text` (ordered: the
    // first not less than it, else the last row); its index, or -1.
    int FindAndSelect(const QString& text, int ordered = 0);
    // Selects every row whose first text is one of `texts`.
    void SelectRows(const QStringList& texts);
    void SelectRow(int row, bool only = true);

    // --- commands -------------------------------------------------------------------------
    // Whether command `id` applies now: the base's own rules, then IsCommandAllowed.
    bool IsCommandEnabled(int id) const override;
    // Menu 300 with the list's own items; what does not apply is grayed.
    QMenu* BuildContextMenu() override;
    // Puts the rows to copy on the clipboard (removing them when cutting).
    void CopyRows(bool cut);
    // Pastes rows of the list's format from the clipboard.
    void OnEditPaste();
    // Finds `text` in any column from the row after the current one; the row, or -1.
    int FindNext(const QString& text);
    // Writes the rows into a text file chosen by the user.
    [[nodiscard]] bool ExportRows();
    void SaveColumnWidths() const;

    // --- what derived lists give ----------------------------------------------------------
    // The first texts of the selected rows.
    virtual QStringList GetSelectedTexts() const;
    // The rows that copy puts on the clipboard (base: the selected texts).
    virtual QStringList CollectCopyRows() const { return GetSelectedTexts(); }
    virtual void PasteRows(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source);
    virtual void AddContextMenuItems(QMenu* menu) { Q_UNUSED(menu); }
    virtual int GetContextMenuId() const { return 300; }
    virtual bool IsCommandAllowed(int id) const { Q_UNUSED(id); return true; }
    virtual void GetIconIds(QList<int>& ids) const { Q_UNUSED(ids); }
    virtual bool GetOwnSettingsKey(int& number, QString& caption) const;
    virtual int GetColumnFormat(int column) const { Q_UNUSED(column); return LVCFMT_LEFT; }
    virtual void SetupColumns() {}
    virtual void LoadRows() {}
    virtual void OnAdd() {}
    virtual void OnOpen() {}
    virtual void OnModify() {}
    virtual void OnDelete() {}
    virtual void GoUp() {}
    virtual void EnterSelected() {}
    // Keeps the selected texts, reloads the rows and selects the same texts again.
    virtual void Refresh();
    virtual void OnSelectionChanged() {}

signals:
    void rowsLoaded();

protected:
    bool OnCommand(int id) override;
    QString LookSettingsPath() const override { return SettingsPath(); }
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    friend class CKxSourceRowItem;
    QString SettingsPath() const;
    QIcon RowIcon(int image) const;
    Qt::Alignment ColumnAlignment(int column) const;
    void InvertSelection();
    // A column that cuts its header or a row's text is widened to show it whole, once the
    // rows of a change are in; never narrowed, and a column of width 0 stays hidden.
    void ScheduleWidening();
    void WidenColumnsToText();

    bool m_wideningPending = false;
    unsigned m_exStyle = 0;
    QList<QIcon> m_icons;
    QString m_lastFind;
    bool m_restoringWidths = false;
    QList<int> m_formats;
    std::shared_ptr<const IKxListRows> m_rowSource;
};
