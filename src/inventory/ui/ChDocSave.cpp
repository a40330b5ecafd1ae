// Saving a stock document: the save command with its cost question, the preparation that
// checks the notes, the header and the lines and computes the costs, and the save itself in
// one transaction under the write lock of the class's directory table.

#include "ChDoc.h"

#include "ChDocSaveDlg.h"
#include "ChView.h"
#include "KxDatabase.h"
#include "KxPrompt.h"
#include "KxTransaction.h"
#include "StockLedgerPages.h"

// The answer is kept in m_bCostOnSave, where CalculateCost finds it during the save. Cancel leaves
// both the document and the kept answer unchanged.
void CChDoc::OnFileSave()
{
    RefreshReadOnly();
    if (m_bReadOnly)
        return;
    if (m_docRecord.TestDocTypeRule(2, m_nDocClass)) {
        const int answer = KxMessageBox(QStringLiteral("在保存单据时，是否计算成本？"),
                                        MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return;
        m_bCostOnSave = answer == IDYES ? 1 : 0;
    }
    if (!DoFileSave()) {
        // The refusal has been shown; the document stays as it was.
    }
}

// Types under rule 2 get a dialog that joins the save question with the cost option; the others
// use the base question. The option is remembered after No as well, but not after Cancel.
int CChDoc::AskSave(const QString& question)
{
    if (!m_docRecord.TestDocTypeRule(2, m_nDocClass))
        return CChMxbDoc::AskSave(question);
    CChDocSaveDlg dialog(m_bCostOnSave != 0);
    dialog.DoModal();
    if (dialog.m_nResult != IDCANCEL)
        m_bCostOnSave = dialog.m_bComputeCost ? 1 : 0;
    return dialog.m_nResult;
}

// Locks the class's table, opens the transaction, locks the stock book, checks and costs, writes,
// commits and unlocks, in that order. Messages wait until after the unlock so that no lock is held
// while a box is open. The members describing the loaded document change only after success.
bool CChDoc::SaveData(int flag)
{
    Q_UNUSED(flag);
    if (!m_pDb->LockExclusiveWrite(GetStockDocTableName(m_nDocClass, true), QStringLiteral("保存存货单据")))
        return false;
    CStockDocEngineArray records;
    QString message;
    // 0 is a failure, 1 a plain success and 2 a success with notices to show.
    int r = 0;
    {
        // The costs are computed on pages nobody else changes until the document is written.
        CKxTransaction tx(m_pDb);
        if (!tx.IsActive() || !LockStockBookForSave(m_pDb)) {
            message = m_pDb->LastError();
        } else {
            r = CalculateCost(&records, &message);
            if (r != 0) {
                QString saveMessage, notices;
                const int s = m_docRecord.SaveDocument(m_pDb, m_nDocClass, records, m_sourceRecord, IsNew(),
                                                       m_loadedRecord, &saveMessage, &notices);
                if (s == 0) {
                    message = saveMessage;
                    r = 0;
                } else {
                    if (s != 1 && !notices.isEmpty())
                        message = message.isEmpty() ? notices : message + u'\n' + notices;
                    // A notice from either stage is enough: costing 1 and saving 2 give 2, while 1
                    // and 1 give 1.
                    r = (r == 2 || s == 2) ? 2 : 1;
                    // Success counts only once committed; a failed commit replaces the notices
                    // with the database's error.
                    if (!tx.Commit()) {
                        message = m_pDb->LastError();
                        r = 0;
                    }
                }
            }
        }
    }
    // The transaction object has ended with its block, so the table lock outlasts it.
    m_pDb->UnlockExclusiveWrite();
    if (r == 0) {
        if (message.isEmpty())
            message = QStringLiteral("保存单据失败！");
        KxError(message);
        return false;
    }
    if (r == 2 && !message.isEmpty())
        KxInfo(message);
    if (IsNew())
        RememberHeader();
    // The saved header becomes the baseline that the next save is given as the loaded record.
    m_loadedRecord = m_docRecord;
    m_records = records;
    m_nOpenMode = records.isEmpty() ? 0 : 1;
    // Keeps the position inside the pool: position 5 in a pool of three becomes 2.
    m_nPoolPos = m_extraItems.isEmpty() ? 0 : qBound(0, m_nPoolPos, int(m_extraItems.size()) - 1);
    if (!records.isEmpty()) {
        // Editing the header can change the key, so the current pool entry is renewed, or the
        // first one made.
        const QString key = m_docRecord.GetDocKeyText(m_nDocClass);
        if (m_extraItems.isEmpty())
            m_extraItems.append(key);
        else
            m_extraItems[m_nPoolPos] = key;
    }
    return true;
}

// Pads the list before writing by index; the highest slot is 27, so the list must reach 28
// entries.
void CChDoc::RememberHeader()
{
    QStringList& items = OpenItems();
    while (items.size() < m_nFixedOpenItems)
        items.append(QString());
    items[22] = m_docRecord.T;
    items[23] = m_docRecord.LNO;
    items[24] = m_docRecord.FNO;
    items[25] = m_docRecord.FDO;
    items[26] = m_docRecord.FNO2;
    items[27] = m_docRecord.OPR[1];
}

// Does all checks before a save and then the costing, each stage needing the one before it.
// Returns 0 when refused, with the offending entry focused where it is known, 1 when fine and 2
// when fine with notices in the message.
int CChDoc::CalculateCost(CStockDocEngineArray* records, QString* message)
{
    QString local;
    QString& m = message ? *message : local;
    m.clear();
    records->clear();
    QString notices;
    ExchangeAllNotes(0);
    if (!ValidateHeadNotes(m, false)) {
        FocusFirstBadNote();
        return 0;
    }
    const bool isNew = IsNew();
    const int h = m_docRecord.ValidateBeforeSave(m_pDb, m_nDocClass, &m_sourceRecord, isNew, m_loadedRecord, &m);
    if (h == 0)
        return 0;
    // Put aside because the message is cleared and reused by the later stages.
    if (h == 2)
        notices = m + u'\n';
    // The engine reports a failure as an index into the records, and sourceRows turns it back into
    // an entry row. If records 0 and 1 came from rows 0 and 2, failure 1 focuses row 2.
    QList<int> costKinds, sourceRows;
    int failRow = -1, failColumn = -1;
    m.clear();
    if (!CheckLines(records, &costKinds, &sourceRows, &m, &failRow, &failColumn)) {
        FocusLineCell(failRow, failColumn);
        return 0;
    }
    int failed = -1;
    const auto refuse = [&]() {
        if (failed >= 0 && failed < sourceRows.size())
            FocusLineCell(sourceRows[failed], ShownColumn(1));
        // Earlier notices go before the error, so they are not lost when a later stage refuses.
        m = notices + m;
        return 0;
    };
    // The lines stand on the identity pages as the engine will save them.
    CStockDocEngine doc(m_docRecord);
    doc.PrepareLines(*records);
    if (m_nDocClass == 0) {
        m.clear();
        if (!CheckIdentityPages(doc, m_pDb, records, nullptr, isNew, &m_loadedRecord, CStockDocEngine(), &failed, &m))
            return refuse();
    }
    // Costing needs both the type's rule and the user's choice; otherwise the lines go on without
    // it.
    if (m_docRecord.TestDocTypeRule(2, m_nDocClass) && m_bCostOnSave) {
        m.clear();
        bool changed = false;
        const int c = CostDocumentLines(doc, m_pDb, *records, costKinds, isNew, &m_loadedRecord, &failed, &changed, &m);
        if (c == 0)
            return refuse();
        if (c == 2)
            notices += m + u'\n';
        if (h == 2 || c == 2) {
            m = notices.trimmed();
            return 2;
        }
        m.clear();
        return 1;
    }
    if (h == 2) {
        m = notices.trimmed();
        return 2;
    }
    m.clear();
    return 1;
}

// A 1 in a flag text marks a bad position, so 001 leads to position 2. Head notes are searched
// before foot notes. The result tells whether a bad note exists, even without a view to focus it
// in.
bool CChDoc::FocusFirstBadNote()
{
    CChView* view = GetEntryView();
    for (int side = 0; side < 2; ++side) {
        const QStringList& flags = side ? m_footNoteFlags : m_headNoteFlags;
        for (int line = 0; line < flags.size(); ++line) {
            const int position = flags[line].indexOf(u'1');
            if (position < 0)
                continue;
            if (view)
                view->FocusNote(side, line, position);
            return true;
        }
    }
    return false;
}

void CChDoc::FocusLineCell(int row, int column)
{
    CChView* view = GetEntryView();
    // A negative row or column means that no cell is known, and the focus then stays where it is.
    if (view && row >= 0 && column >= 0)
        view->FocusLineCell(row, column);
}
