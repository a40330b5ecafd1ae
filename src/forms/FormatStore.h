#pragma once
// What the document-format sheet (文档属性) does on OK once the user's changes passed their
// checks and the document approved them: the stored form of a grid document is replaced by
// the working definition, and under a new form number its print settings of every printer
// and its parameter rows (SysCsTab 9000) go along. One transaction: a failure leaves every
// stored row as it was.

class CFormDefinition;
class CKxDoc;

// Which parts changed between the definition the sheet opened with and the working one, and
// where the first difference of a list lies (-1: the lengths differ).
struct KxFormatChanges
{
    bool any = false;
    bool name = false;
    bool topNum = false;
    bool form = false;
    bool printFlags = false;
    bool columns = false;
    bool blocks = false;
    bool notes = false;
    int firstColumn = 0;
    int firstBlock = 0;
    int firstNote = 0;
};
KxFormatChanges CompareFormats(const CFormDefinition& initial, const CFormDefinition& working);

// Whether `form` is free for the document's template: no stored list row and no catalogue
// entry of any enabled form module uses it. `ok` false when the stored rows could not be read
// (not free then).
bool IsFormNumberFree(CKxDoc* doc, int form, bool* ok = nullptr);

// Writes the working definition as the document's stored form (see above); false after the
// database layer reported the failure. Nothing is written when nothing changed.
[[nodiscard]] bool StoreFormFormat(CKxDoc* doc, CFormDefinition& working, const CFormDefinition& initial);
