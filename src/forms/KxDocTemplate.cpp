/*
 * Owns the application's list of document templates and takes a form document from its making to a
 * shown window. OpenFormEntry and OpenFormEntryWithParameters both start in CreateDocument, which
 * makes, lists and resets the document; each then runs its own checks and hands over to
 * OpenDocument for the frame and the loading hooks. From the moment a document is listed, a
 * refusal closes it and returns null, so a caller gets an opened document or nothing.
 */
#include "KxDocTemplate.h"

#include "FormDataType.h"
#include "KxFormTree.h"
#include "KxLogTask.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "VrkDoc.h"

#include <vector>

namespace {

// The framework's own words for a document or frame that cannot be made.
const char* const kCannotCreate = "无法创建文档。";

std::vector<std::unique_ptr<CKxDocTemplate>>& Templates()
{
    // Built on the first call, so a template can be registered before main without depending on
    // the order of static initialisation.
    static std::vector<std::unique_ptr<CKxDocTemplate>> templates;
    return templates;
}

} // namespace

IKxDocFrame::~IKxDocFrame() = default;

QList<CKxDocTemplate*> KxDocTemplates()
{
    QList<CKxDocTemplate*> list;
    for (const auto& t : Templates())
        list.append(t.get());
    return list;
}

void KxAddDocTemplate(std::unique_ptr<CKxDocTemplate> docTemplate)
{
    Templates().push_back(std::move(docTemplate));
}

void KxClearDocTemplates()
{
    // Two passes: while documents close, every template is still alive and listed. The destructors
    // run by clear() then call CloseAllDocuments again on lists already emptied.
    for (const auto& t : Templates())
        t->CloseAllDocuments();
    Templates().clear();
}

CKxDocTemplate::CKxDocTemplate(int resourceId, KxDocumentFactory document, KxFrameFactory frame, int templateNumber,
                               bool copyable)
    : m_nResourceId(resourceId), m_nTemplate(templateNumber), m_nFormTemplate(templateNumber),
      m_bCopyable(copyable ? 1 : 0), m_documentFactory(std::move(document)), m_frameFactory(std::move(frame))
{
}

CKxDocTemplate::~CKxDocTemplate()
{
    CloseAllDocuments();
}

void CKxDocTemplate::CloseAllDocuments()
{
    // Takes the first document anew each time, because closing changes the list. The loop ends
    // only if CloseDocument takes the document out of m_documents.
    while (!m_documents.isEmpty())
        m_documents.first()->CloseDocument();
}

CVrkDoc* CKxDocTemplate::CreateDocument(const CFormEntry& entry, int mode, bool withParameters)
{
    CVrkDoc* doc = m_documentFactory ? m_documentFactory() : nullptr;
    if (!doc) {
        KxError(QString::fromUtf8(kCannotCreate));
        return nullptr;
    }
    m_documents.append(doc);
    doc->m_pTemplate = this;
    // The template's m_nModule and m_nFormTemplate follow the entry last tried, even when its
    // opening fails later; m_nTemplate keeps the registered number.
    m_nModule = entry.nModule;
    doc->m_nModule = entry.nModule;
    doc->m_entry = entry;
    m_nFormTemplate = entry.nTemplate;
    doc->m_nTemplate = entry.nTemplate;
    doc->m_nOpenMode = mode;
    doc->m_bWithParameters = withParameters ? 1 : 0;
    // Runs last so that the reset finds template, entry, module and mode in place.
    doc->ResetDocument();
    return doc;
}

CVrkDoc* CKxDocTemplate::OpenFormEntry(const CFormEntry& entry, int mode, bool visible)
{
    CVrkDoc* doc = CreateDocument(entry, mode, false);
    if (!doc)
        return nullptr;
    if (!doc->CanOpen(mode)) {
        doc->CloseDocument();
        if (KxFormTree())
            KxFormTree()->FocusFunctionTree();
        return nullptr;
    }
    doc->m_strUnitCode = GetCurrentUnitCode();
    if (!doc->m_bUnitChosen)
        doc->SetUnit(GetCurrentUnitCode());
    return OpenDocument(mode, doc, visible);
}

CVrkDoc* CKxDocTemplate::OpenFormEntryWithParameters(const CFormEntry& entry, const QStringList& parameters,
                                                     bool visible)
{
    CVrkDoc* doc = CreateDocument(entry, 1, true);
    if (!doc)
        return nullptr;
    // The document is already listed at this point, so a missing right has to close it too, not
    // just return.
    if (!entry.bHasRight) {
        KxError(FormatString("你没有“%s”的访问权限！", entry.sName));
        doc->CloseDocument();
        return nullptr;
    }
    if (!doc->OpenWithParameters(parameters)) {
        KxError(FormatString("无法打开指定的“%s”！", entry.sName));
        doc->CloseDocument();
        return nullptr;
    }
    if (!doc->m_bUnitChosen)
        doc->SetUnit(GetCurrentUnitCode());
    return OpenDocument(1, doc, visible);
}

IKxDocFrame* CKxDocTemplate::CreateNewFrame(CVrkDoc* doc)
{
    return m_frameFactory ? m_frameFactory(doc, this) : nullptr;
}

CVrkDoc* CKxDocTemplate::OpenDocument(int mode, CVrkDoc* doc, bool visible)
{
    IKxDocFrame* frame = CreateNewFrame(doc);
    if (!frame) {
        KxError(QString::fromUtf8(kCannotCreate));
        doc->CloseDocument();
        return nullptr;
    }
    doc->m_pFrame = frame;
    doc->SetTitle(doc->m_entry.sName);
    if (!visible)
        doc->m_bEmbedded = true;
    if (!doc->OnNewDocument()) {
        doc->CloseDocument();
        return nullptr;
    }
    // Counts documents that passed OnNewDocument; nothing here lowers it again.
    ++m_nUntitled;
    doc->BeforeLoad();
    // The format comes before the data, since a LoadData such as the log document's looks up
    // columns; Rebuild follows once both are there.
    doc->LoadFormat();
    if (mode == 1)
        doc->LoadData();
    else
        doc->PrepareNew();
    doc->Rebuild();
    frame->SetupToolBar();
    frame->OnDocumentShown();
    frame->InitialUpdateFrame(visible);
    CKxLogTask(mode == 0 ? 12 : 13, FormatString("%s文档：%s", mode == 0 ? "新建" : "打开", doc->m_entry.sName));
    return doc;
}
