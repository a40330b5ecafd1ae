#pragma once
// What lists and trees share: the database they work on, commands that run only when they
// apply, the context menu, the keys of the editing commands, the font and background colour
// the user gives them, and the paste of clipboard rows.

#include "KxClipboardSource.h"

#include <QStringList>

#include <functional>

class CKxDatabase;
class QColor;
class QEvent;
class QFont;
class QKeyEvent;
class QMenu;
class QPoint;
class QWidget;

class CKxCommandTarget
{
public:
    virtual ~CKxCommandTarget();

    // The database of the rows (null: the application's).
    CKxDatabase* m_pDatabase = nullptr;
    CKxDatabase* GetDatabase() const;

    // Whether command `id` applies now.
    virtual bool IsCommandEnabled(int id) const = 0;
    // Runs command `id` when it applies; true when it ran.
    bool RunCommand(int id);
    // The context menu as it would show now (the caller owns it).
    virtual QMenu* BuildContextMenu() = 0;
    void ShowContextMenu(const QPoint& globalPos);

    virtual int GetClipboardFormat() const { return 512; }
    // Reads the rows of the clipboard format, whether they were cut, whether they come from
    // this data file, and opens their data file when it is another (`source`).
    virtual bool ReadClipboardRows(QStringList& rows, bool& cut, bool& sameFile, KxDatabasePtr& source);
    // Lets the user pick a font or a colour (the system dialogs).
    virtual bool ChooseFont(QFont& font);
    virtual bool ChooseColor(QColor& color);

protected:
    explicit CKxCommandTarget(QWidget* self) : m_self(self) {}
    virtual bool OnCommand(int id) = 0;
    // Where the font and colour are kept (empty: not kept).
    virtual QString LookSettingsPath() const = 0;

    // The commands every list and tree handles alike (font, background colour, the
    // calculators of the main window); false for the others.
    bool OnCommonCommand(int id);
    // The rules every list and tree shares: open, modify, delete, copy and cut need a
    // selection (`selected` items), paste needs rows of the clipboard format, and the common
    // commands above. False in `known` for the commands they do not cover.
    bool IsBaseCommandEnabled(int id, int selected, bool& known) const;
    // The command a key stands for (-1: none); Enter opens only when `enterOpens`.
    static int CommandForKey(const QKeyEvent* e, bool enterOpens);
    // A command sent to the widget: runs it. False for any other event.
    bool DispatchCommandEvent(QEvent* e);
    // Reads the clipboard rows and hands them to `paste`; rows that were cut move once.
    void PasteClipboardRows(const std::function<void(const QStringList&, bool, bool, CKxDatabase*)>& paste);
    // Puts `rows` on the clipboard with this data file and the cut flag.
    [[nodiscard]] bool PutRowsOnClipboard(const QStringList& rows, bool cut);

private:
    QWidget* m_self;
};
