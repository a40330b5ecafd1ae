#pragma once
// The base of every form document: the catalogue entry it was opened for, the data file, the
// accounting unit, the open mode remembered per form in the settings, the print variables of
// titles and notes, the captions and removed buttons of its frame's tool bar, and the hooks
// through which its template opens, fills, saves and reopens it, in this order:
// ResetDocument (ending in InitDocument), CanOpen, BeforeLoad, LoadFormat, LoadData (open) or
// PrepareNew (new), Rebuild.
//
// Commands reach a document as numbers (OnCommand), after its unit has become the
// application's current one.

#include "FormEntry.h"
#include "KxDw.h"

#include <QList>
#include <QString>
#include <QStringList>

class CKxDatabase;
class CKxDocTemplate;
class IKxDocFrame;

struct CPrintVariable
{
    QString sName;
    QString sValue;
    QString sCaption;
};

// A view of a document as the document sees it.
class IKxDocView
{
public:
    virtual ~IKxDocView();
    // Whether the view is a grid form view (whose modified flag counts for saving).
    virtual bool IsFormView() const { return false; }
    virtual bool IsModified() const { return false; }
    virtual void SetModified(bool modified) { Q_UNUSED(modified); }
    virtual void UpdateScrollSizes(bool redraw) { Q_UNUSED(redraw); }
};

// The text of the templates being opened (" %d " each) and of the form last closed.
QString& KxOpeningTemplatesText();
QString& KxLastFormText();

class CVrkDoc
{
public:
    CVrkDoc();
    virtual ~CVrkDoc();
    CVrkDoc(const CVrkDoc&) = delete;
    CVrkDoc& operator=(const CVrkDoc&) = delete;

    // ----- Hooks, in slot order --------------------------------------------------------------
    virtual void ResetDocument();
    virtual void InitDocument() {}
    virtual void LoadFormat() {}
    virtual bool IsReadOnly() { return true; }
    virtual bool OpenWithParameters(const QStringList& parameters);
    virtual bool CanOpen(int mode);
    virtual void BeforeLoad() {}
    virtual void Rebuild();
    virtual void PrepareNew() {}
    virtual void LoadData() {}
    [[nodiscard]] virtual bool SaveData(int flag);
    virtual bool NeedsSave(QString& question);
    virtual int AskSave(const QString& question);
    virtual void SetModulePrintVariables() {}
    virtual int GetMenuId() const { return 307; }
    virtual void GetCommandText(int command, bool& remove, QString& text);
    virtual void Reopen(int mode);
    virtual void SaveOpenMode();
    virtual void OnFileNew() { Reopen(0); }
    virtual void OnFileOpen() { Reopen(1); }

    // ----- The document's life ----------------------------------------------------------------
    // The title is the entry's name; a name over 30 GBK bytes shows its first 28 and "...".
    virtual void SetTitle(const QString& title);
    QString GetTitle() const { return m_strTitle; }
    virtual bool OnNewDocument() { return true; }
    // Remembers the open mode, then closes: the frame goes and the document is deleted.
    virtual void OnCloseDocument();
    // Closes without remembering the open mode.
    void CloseDocument();
    // Whether the document may close: asks to save a changed document (Yes saves, No drops the
    // changes, Cancel keeps it open).
    virtual bool SaveModified();
    // Saves; the base makes the document's unit the application's current one.
    [[nodiscard]] virtual bool DoFileSave();
    // A command of the frame or a view: the unit first becomes the application's current one.
    // FALSE when the document does not handle it.
    bool RouteCommand(int command);
    virtual bool OnCommand(int command);
    // Whether a command the document handles is enabled now.
    virtual bool IsCommandEnabled(int command);

    // ----- Other operations ------------------------------------------------------------------
    void RefreshReadOnly() { m_bReadOnly = IsReadOnly() ? 1 : 0; }
    void SetUnit(const QString& code);
    QString GetUnitCode() const;
    void SetPrintVariable(const QString& name, const QString& value, const QString& caption);
    void SetStandardPrintVariables();
    // The value of a print variable; empty when it is not set.
    QString GetPrintVariable(const QString& name) const;

    void AddView(IKxDocView* view) { m_views.append(view); }
    void RemoveView(IKxDocView* view) { m_views.removeAll(view); }
    const QList<IKxDocView*>& GetViews() const { return m_views; }
    IKxDocView* FindFormView() const;

    // ----- Members ---------------------------------------------------------------------------
    CKxDatabase* m_pDb = nullptr;
    int m_nModule = 0;
    int m_nTemplate = 0;
    CFormEntry m_entry;
    int m_nOpenMode = 0;
    int m_bReadOnly = 0;
    int m_bWithParameters = 0;
    int m_bUnitChosen = 0;
    QString m_strUnitCode;
    CKxDw m_unit;
    int m_nPrintStartPage = 0;
    int m_nSpare1 = 0;
    int m_nSpare2 = 0;
    int m_bRemembered = 0;
    QString m_strHelpTopic;
    int m_nTipMode = 2;
    int m_nTipCount = 10;
    QList<CPrintVariable> m_printVariables;

    CKxDocTemplate* m_pTemplate = nullptr;
    IKxDocFrame* m_pFrame = nullptr;
    bool m_bEmbedded = false;

private:
    QString m_strTitle;
    QList<IKxDocView*> m_views;
};
