/*
 * Keeps one process-wide table from template number to a document maker and a frame maker, and
 * hands out wrappers that look the table up again on every run. A wrapper can thus be taken before
 * its maker is installed, and a later install or removal takes effect at its next call.
 */
#include "KxTemplateMakers.h"

#include <QHash>

#include <utility>

namespace {

struct Makers
{
    KxDocumentFactory document;
    KxFrameFactory frame;
};

QHash<int, Makers>& InstalledMakers()
{
    // Built on first use, so an install that runs during static start-up still finds a live table.
    static QHash<int, Makers> makers;
    return makers;
}

} // namespace

void SetKxTemplateMakers(int templateNumber, KxDocumentFactory document, KxFrameFactory frame)
{
    // An entry goes away only when both makers are empty; one empty maker is stored and reads back
    // empty.
    if (!document && !frame) {
        InstalledMakers().remove(templateNumber);
        return;
    }
    InstalledMakers().insert(templateNumber, Makers{std::move(document), std::move(frame)});
}

KxDocumentFactory KxTemplateDocumentMaker(int templateNumber)
{
    return InstalledMakers().value(templateNumber).document;
}

KxFrameFactory KxTemplateFrameMaker(int templateNumber)
{
    return InstalledMakers().value(templateNumber).frame;
}

KxDocumentFactory KxInstalledDocumentMaker(int templateNumber)
{
    return [templateNumber]() -> CVrkDoc* {
        const KxDocumentFactory maker = KxTemplateDocumentMaker(templateNumber);
        return maker ? maker() : nullptr;
    };
}

KxFrameFactory KxInstalledFrameMaker(int templateNumber)
{
    return [templateNumber](CVrkDoc* doc, CKxDocTemplate* docTemplate) -> IKxDocFrame* {
        const KxFrameFactory maker = KxTemplateFrameMaker(templateNumber);
        return maker ? maker(doc, docTemplate) : nullptr;
    };
}
