#pragma once
// The document template of the form documents: it makes a document of its class for a
// catalogue entry, a frame for it, and runs the opening hooks of the document in their fixed
// order. Templates are registered once, by number, in the application's template list.

#include "FormEntry.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class CKxDocTemplate;
class CVrkDoc;

// The frame around a form document, as the template and the document see it; the window
// layer gives the real one (CFormChildFrm).
class IKxDocFrame
{
public:
    virtual ~IKxDocFrame();
    // Button captions and removed buttons from the document.
    virtual void SetupToolBar() = 0;
    virtual void OnDocumentShown() = 0;
    virtual void InitialUpdateFrame(bool visible) = 0;
    // Closes the frame without asking the document again; the document is being deleted.
    virtual void DestroyFrame() = 0;
};

using KxDocumentFactory = std::function<CVrkDoc*()>;
using KxFrameFactory = std::function<IKxDocFrame*(CVrkDoc* doc, CKxDocTemplate* docTemplate)>;

class CKxDocTemplate
{
public:
    CKxDocTemplate(int resourceId, KxDocumentFactory document, KxFrameFactory frame, int templateNumber,
                   bool copyable);
    virtual ~CKxDocTemplate();
    CKxDocTemplate(const CKxDocTemplate&) = delete;
    CKxDocTemplate& operator=(const CKxDocTemplate&) = delete;

    // Opens entry `entry` new (mode 0) or open (1); null when the document refuses or cannot be made.
    CVrkDoc* OpenFormEntry(const CFormEntry& entry, int mode, bool visible);
    // Opens with parameter texts (always mode 1), after the right and the document's consent.
    CVrkDoc* OpenFormEntryWithParameters(const CFormEntry& entry, const QStringList& parameters, bool visible);
    // The tail of both: frame, title, loading hooks, tool bar, log entry.
    CVrkDoc* OpenDocument(int mode, CVrkDoc* doc, bool visible);
    IKxDocFrame* CreateNewFrame(CVrkDoc* doc);

    // Open documents of this template.
    const QList<CVrkDoc*>& GetDocuments() const { return m_documents; }
    void RemoveDocument(CVrkDoc* doc) { m_documents.removeAll(doc); }
    // Closes every open document without questions.
    void CloseAllDocuments();

    int m_nResourceId = 307;
    int m_nModule = 0;
    int m_nTemplate = 0;
    int m_nFormTemplate = 0;
    int m_bCopyable = 0;
    int m_nFlag = 1;
    // The remembered open mode of the document last reset or closed.
    QStringList m_openModes;
    int m_nUntitled = 0;

private:
    CVrkDoc* CreateDocument(const CFormEntry& entry, int mode, bool withParameters);

    KxDocumentFactory m_documentFactory;
    KxFrameFactory m_frameFactory;
    QList<CVrkDoc*> m_documents;
};

// The application's document templates, in registration order (owned here).
QList<CKxDocTemplate*> KxDocTemplates();
void KxAddDocTemplate(std::unique_ptr<CKxDocTemplate> docTemplate);
// Removes and destroys every template (their documents closed first).
void KxClearDocTemplates();
