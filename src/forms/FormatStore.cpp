/*
 * Compares two versions of a form definition and replaces the stored one with the edited one.
 * CompareFormats reports the differences, IsFormNumberFree checks a new number, and
 * StoreFormFormat writes. The write first moves print settings and parameters to the new number,
 * then deletes the old definition rows and saves the working ones, with one commit at the end.
 */
#include "FormatStore.h"

#include "FormDataType.h"
#include "FormDefinition.h"
#include "KxDatabase.h"
#include "KxDoc.h"
#include "KxTransaction.h"

namespace {

template <class T> int FirstDifference(const QList<T>& a, const QList<T>& b)
{
    // The result is -1 for different lengths, otherwise the index of the first unequal entry.
    // Equal lists also give 0, so the index means something only together with the matching
    // changed flag.
    if (a.size() != b.size())
        return -1;
    for (int i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i]))
            return i;
    }
    return 0;
}

bool Run(CKxDatabase* db, const QString& sql, const QVariantList& params)
{
    return db->Execute(sql, QString(), params, 128, true);
}

} // namespace

KxFormatChanges CompareFormats(const CFormDefinition& initial, const CFormDefinition& working)
{
    KxFormatChanges c;
    c.any = !(initial == working);
    c.name = initial.sName != working.sName;
    c.topNum = initial.nTopNum != working.nTopNum;
    c.form = initial.nForm != working.nForm;
    c.printFlags = initial.nPrintFlags != working.nPrintFlags;
    c.columns = initial.aColumns != working.aColumns;
    c.blocks = initial.aBlocks != working.aBlocks;
    c.notes = initial.aNotes != working.aNotes;
    c.firstColumn = FirstDifference(initial.aColumns, working.aColumns);
    c.firstBlock = FirstDifference(initial.aBlocks, working.aBlocks);
    c.firstNote = FirstDifference(initial.aNotes, working.aNotes);
    return c;
}

bool IsFormNumberFree(CKxDoc* doc, int form, bool* ok)
{
    CFormDefinition probe(doc->m_pDb, doc->m_nTemplate, form);
    bool read = true;
    const int rows = probe.LoadListRow(&read);
    // This lets the caller tell a number that is taken from rows that could not be read; the
    // result is false for both.
    if (ok)
        *ok = read;
    if (!read || rows > 0)
        return false;
    CFormEntry entry;
    return !CFormDataType::FindFormEntry(entry, doc->m_nTemplate, form);
}

bool StoreFormFormat(CKxDoc* doc, CFormDefinition& working, const CFormDefinition& initial)
{
    CKxDatabase* db = doc->m_pDb;
    const int flag = initial.nFlag;
    const int oldForm = initial.nForm;
    const int newForm = working.nForm;
    const bool changed = !(initial == working);
    CKxTransaction tx(db);
    // Each return before the final Commit leaves the transaction uncommitted, so the steps below
    // stand or fall together.
    if (!tx.IsActive())
        return false;
    if (newForm != oldForm) {
        // Page set-up, fonts and widths of every printer, and the form's parameters, follow the
        // form to its new number.
        for (const char* table : {"KXPAGESET", "KXFONT", "FIELDWIDTH"}) {
            const QString name = QLatin1String(table);
            // A data file may lack some of these tables; a missing one is passed over and is no
            // failure.
            if (db->TableExists(name)
                && !Run(db, QStringLiteral("Update ") + name + QStringLiteral(" Set SFIELDMODE=? WHERE nFlag=? AND SFIELDMODE=?"),
                        {QString::number(newForm), flag, QString::number(oldForm)}))
                return false;
        }
        if (db->TableExists(QStringLiteral("SysCsTab"))
            && !Run(db, QStringLiteral("Update SysCsTab Set CsNa=? Where Cs=9000 And CsN=? And CsNa=?"),
                    {QString::number(newForm), flag, QString::number(oldForm)}))
            return false;
    }
    if (changed) {
        doc->MarkValueColumns(working);
        // Rows are deleted under the old number, before Bind turns the working definition to the
        // new one.
        for (const char* table : {"KxFormList", "KxFormFormula", "KxFormTopWord", "KxFormHeadNote"}) {
            if (!Run(db, QStringLiteral("Delete From ") + QLatin1String(table) + QStringLiteral(" WHERE nFlag=? And nForm=?"),
                     {flag, oldForm}))
                return false;
        }
        working.Bind(db, flag, newForm);
        if (!working.SaveListRow())
            return false;
        // The delete above cleared the rows of each part, but only the parts the document keeps in
        // stored form are written back.
        if (doc->UseStoredFormat(1) && !working.SaveFormulas())
            return false;
        if (doc->UseStoredFormat(2) && !working.SaveHeadingBlocks())
            return false;
        if (doc->UseStoredFormat(3) && !working.SaveHeadNotes())
            return false;
    }
    return tx.Commit();
}
