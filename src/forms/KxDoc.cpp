/*
 * Turns a stored form definition, or the defaults of the form where the stored one falls short,
 * into the lists a grid document works from, and keeps the rows and note texts laid out by them.
 * ResetDocument may read the form ahead; LoadFormat takes that copy, settles columns, heading
 * blocks and notes in turn and builds the lists, after which rows can be sized. Two numberings run
 * side by side: a cell counts shown columns, a position counts all columns, and m_columnPositions
 * leads from the first to the second. Saving checks the required columns and notes again before
 * any data is written.
 */
#include "KxDoc.h"

#include "Caculate.h"
#include "KxContext.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxText.h"

#include <QMutex>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// nType carries two facts: the identity in its last two digits and, from 100 up, that the column
// is shown. So 107 is identity 7 shown, and 7 is the same column hidden.
int Identity(const CFormItem& column)
{
    return column.nType % 100;
}

// Takes over the form's general values alone; columns, blocks and notes of `def` stay, because
// LoadFormat decides on each of those separately.
void TakeListRow(CFormDefinition& def, const CFormDefinition& stored)
{
    def.sName = stored.sName;
    def.nOpen = stored.nOpen;
    def.nTopNum = stored.nTopNum;
    def.nPrintFlags = stored.nPrintFlags;
}

} // namespace

CKxDoc::CKxDoc() = default;
CKxDoc::~CKxDoc() = default;

// ===== Opening and the format =================================================================

void CKxDoc::ResetDocument()
{
    m_nExtraCells = 0;
    m_nTotalRows = 0;
    m_bPlainNumbers = 0;
    // Binding comes first, since ReadOpeningForm takes its database from m_def.
    m_def.Bind(KxContext().GetDatabase(), m_nTemplate, m_entry.nForm);
    if (ReadsFormWithItsData())
        ForgetOpeningReads();
    else
        ReadOpeningForm();
    CVrkDoc::ResetDocument();
}

// Reads the form ahead and keeps it with its row count and database, so that the first LoadFormat
// needs no second read. m_def gets the general values at once, or the default definition when no
// row was found, and so has them when the base's reset runs.
void CKxDoc::ReadOpeningForm()
{
    m_openingForm = CFormDefinition(m_def.m_pDb, m_nTemplate, m_entry.nForm);
    m_nOpeningFormRows = m_openingForm.LoadKeptForm(nullptr, &m_openingStamp);
    m_pOpeningFormDb = m_def.m_pDb;
    TakeListRow(m_def, m_openingForm);
    if (m_nOpeningFormRows <= 0)
        MakeDefaultDefinition(m_def);
}

void CKxDoc::ForgetOpeningReads()
{
    m_openingForm = CFormDefinition();
    // -1 says that nothing was read ahead, while 0 is a read that found no row; LoadFormat accepts
    // the second and reads anew for the first.
    m_nOpeningFormRows = -1;
    m_openingStamp = CFormVersion();
}

// Rows and note texts go together with the format lists because their cells are laid out by them.
// The shown-column count is not touched here; LoadFormat sets it to 0 itself.
void CKxDoc::ClearContents()
{
    m_displayWidths.clear();
    m_columnPositions.clear();
    m_pairedCells.clear();
    m_aligns.clear();
    m_types.clear();
    m_editWidths.clear();
    m_maxDecimals.clear();
    m_minDecimals.clear();
    m_kinds.clear();
    m_scales.clear();
    m_totals.clear();
    m_formulas.clear();
    m_wraps.clear();
    m_abbreviates.clear();
    m_rows.clear();
    m_rowFlags.clear();
    m_headNotePositions.clear();
    m_footNotePositions.clear();
    m_headNoteTexts.clear();
    m_footNoteTexts.clear();
    m_headNoteFlags.clear();
    m_footNoteFlags.clear();
}

// The order matters: columns are settled before blocks because default blocks are made from the
// shown columns, AdjustFormat then sees the whole definition, and the lists are built last so that
// they carry its changes. The rows are emptied on the way and have to be filled again afterwards.
void CKxDoc::LoadFormat()
{
    // What this format reads besides the form may go by the stamp its form was read under;
    // the stamp is spent with the format.
    struct CFormatScope
    {
        CFormVersion& stamp;
        ~CFormatScope() { stamp = CFormVersion(); }
    } spent{m_openingStamp};
    m_nShownColumns = 0;
    m_def.Clear();
    m_def.Bind(m_pDb, m_nTemplate, m_entry.nForm);
    ClearContents();
    const int formId = GetFormId();

    // The stored form in one piece: the one read at set-up for the opening's first format, else
    // as the connection keeps it while nobody changes it. Columns and blocks of another form
    // number are read on their own.
    CKxDatabase* db = m_pDb ? m_pDb : KxContext().GetDatabase();
    CFormDefinition stored(db, m_nTemplate, m_entry.nForm);
    int listRows = 0;
    // The copy read ahead serves only while database, template and form number still match. It is
    // emptied below in either case, so a later format cannot pick up an outdated one.
    if (m_nOpeningFormRows >= 0 && m_pOpeningFormDb == db && m_openingForm.nFlag == m_nTemplate
        && m_openingForm.nForm == m_entry.nForm) {
        stored = std::move(m_openingForm);
        listRows = m_nOpeningFormRows;
    } else {
        listRows = stored.LoadKeptForm(nullptr, &m_openingStamp);
    }
    m_openingForm = CFormDefinition();
    m_nOpeningFormRows = -1;
    // A negative form id stands for the entry's own form, whose columns and blocks are already in
    // `stored`.
    const bool ownForm = formId < 0 || formId == m_entry.nForm;
    TakeListRow(m_def, stored);
    if (listRows > 0 && m_def.nTopNum > 0)
        m_entry.nPrintFlags = m_def.nPrintFlags;
    else
        MakeDefaultDefinition(m_def);

    const auto storedColumns = [&]() {
        if (!ownForm)
            return m_def.LoadFormulas(formId);
        m_def.aColumns = stored.aColumns;
        return int(m_def.aColumns.size());
    };
    const auto storedBlocks = [&]() {
        if (!ownForm)
            return m_def.LoadHeadingBlocks(formId);
        m_def.aBlocks = stored.aBlocks;
        return int(m_def.aBlocks.size());
    };
    // A stored format that lacks a required column gives way to the defaults in memory only:
    // the stored rows stay for the user to mend.
    if (UseStoredFormat(1) && storedColumns() > 0) {
        MarkValueColumns(m_def);
        if (!HasRequiredColumns()) {
            m_def.aColumns.clear();
            MakeDefaultColumns(m_def);
        }
    } else {
        m_def.aColumns.clear();
        MakeDefaultColumns(m_def);
    }
    if (!(UseStoredFormat(2) && storedBlocks() > 0)) {
        m_def.aBlocks.clear();
        MakeDefaultHeadingBlocks(m_def);
    }
    const auto storedNotes = [&]() {
        m_def.aNotes = stored.aNotes;
        return int(m_def.aNotes.size());
    };
    // The order of the conditions counts: storedNotes puts the notes into m_def, and
    // HasRequiredHeadNotes then judges what it finds there. If it refuses, all stored notes give
    // way, the non-system ones included.
    if (!(UseStoredFormat(3) && storedNotes() > 0 && HasRequiredHeadNotes())) {
        m_def.aNotes.clear();
        MakeDefaultHeadNotes(m_def);
    }
    AdjustFormat(m_def);
    if (m_def.aColumns.isEmpty())
        return;

    ClearContents();
    m_displayWidths.reserve(m_def.aColumns.size());
    m_columnPositions.reserve(m_def.aColumns.size());
    // nFact packs two widths: 1208 means 12 for display and 8 for editing. Columns of types 105, 7
    // and 109 give the positions 0 and 2, so cell 1 is the column at position 2.
    for (int i = 0; i < m_def.aColumns.size(); ++i) {
        const CFormItem& c = m_def.aColumns[i];
        if (c.nType >= 100) {
            m_displayWidths.append(c.nFact / 100);
            m_columnPositions.append(i);
            ++m_nShownColumns;
        }
    }
    m_pairedCells = QList<int>(m_nShownColumns, -1);
    SetHeadingVariables(m_def);

    const qsizetype columns = m_def.aColumns.size();
    for (auto* list : {&m_kinds, &m_scales, &m_totals, &m_wraps, &m_abbreviates, &m_editWidths, &m_maxDecimals,
                       &m_minDecimals})
        list->reserve(columns);
    for (auto* list : {&m_types, &m_aligns, &m_formulas})
        list->reserve(columns);
    // Unlike the lists above, these get an entry for every column, hidden ones too, and are read
    // by position, not by cell. All of them must grow together here, or a position would find
    // another column's values.
    for (const CFormItem& c : m_def.aColumns) {
        QString name, type, align, formula;
        int kind, scale, total, wrap, abbreviate;
        ParseColumnSpec(c, name, type, align, kind, formula, scale, total, wrap, abbreviate);
        m_types.append(type);
        m_aligns.append(align);
        m_kinds.append(kind);
        m_formulas.append(formula);
        m_scales.append(scale);
        m_totals.append(total);
        m_wraps.append(wrap);
        m_abbreviates.append(abbreviate);
        m_editWidths.append(c.nFact % 100);
        m_maxDecimals.append(c.nMore);
        m_minDecimals.append(c.nLess);
    }

    // "@NN" stands for the formula of column NN (counted from 1), inserted in parentheses
    // without its comments and order prefix.
    // A formula that refers to none ("@" in none) is left as it is: most forms have none.
    const bool referred = std::any_of(m_formulas.cbegin(), m_formulas.cend(),
                                      [](const QString& f) { return f.contains(QLatin1Char('@')); });
    CCaculate stripper;
    // Each pass puts one column's formula into all the others, so chains resolve in either
    // direction. With "@02", "@03" and "x" in columns 1 to 3, pass 2 turns column 1 into "(@03)"
    // and pass 3 makes it "((x))" and column 2 "(x)". A column's reference to itself is left
    // standing.
    for (int j = 0; referred && j < m_formulas.size(); ++j) {
        QString reference;
        FormatIntFixedWidth(j + 1, reference, 2, true);
        reference.prepend(QLatin1Char('@'));
        QString inserted = m_formulas[j];
        if (stripper.StripLineComment(inserted) && stripper.StripBlockComments(inserted, false)
            && stripper.StripBlockComments(inserted, true)) {
            // The parentheses keep the inserted formula one operand: "a+b" put into "@03*2" gives
            // "(a+b)*2".
            CCaculate::TakeOrderPrefix(inserted);
            inserted = QLatin1Char('(') + inserted.trimmed() + QLatin1Char(')');
        } else {
            // When a comment cannot be stripped, the formula is taken afresh as it stands, without
            // parentheses, because the attempt may already have changed the copy.
            inserted = m_formulas[j];
        }
        for (int k = 0; k < m_formulas.size(); ++k) {
            if (k != j && m_formulas[k].contains(reference))
                m_formulas[k] = ReplaceAll(m_formulas[k], reference, inserted);
        }
    }

    // GetPairedCell answers with a number among the extra cells that follow the shown ones in a
    // row. With 8 shown columns, pair 1 is stored as cell 9; -1 stays for a cell without a pair.
    for (int n = 0; n < m_nShownColumns; ++n) {
        const int paired = GetPairedCell(n);
        if (paired >= 0)
            m_pairedCells[n] = paired + m_nShownColumns;
    }

    bool startPage = false;
    for (const CFormHeadNote& note : std::as_const(m_def.aNotes)) {
        if (!note.bIsSystem && note.sWords.contains(QLatin1String("#printstartpage")))
            startPage = true;
    }
    // A start page already chosen survives reloading the format, raised to at least 1; without the
    // mark in a note it falls back to 0.
    m_nPrintStartPage = startPage ? qMax(1, m_nPrintStartPage) : 0;

    FillNoteLines(1);
    FillNoteLines(0);
}

// Loads the notes through m_def again and leaves columns, blocks and rows alone. The note lines
// are rebuilt from the result, so texts held in them until now are emptied.
void CKxDoc::ReloadHeadNotes()
{
    if (!(UseStoredFormat(3) && m_def.LoadHeadNotes() > 0 && HasRequiredHeadNotes())) {
        m_def.aNotes.clear();
        MakeDefaultHeadNotes(m_def);
    }
    FillNoteLines(1);
    FillNoteLines(0);
}

// Builds three parallel lists for the foot (side 1) or the head (side 0): indexes into
// m_def.aNotes, blank texts and "0" flags. The indexes hold only as long as m_def.aNotes keeps its
// order, so a change to the notes must be followed by a new fill. Non-system notes and rows out of
// range are not listed.
void CKxDoc::FillNoteLines(int side)
{
    const int lines = m_def.CountNoteRows(side, true);
    QList<QList<int>>& positions = side ? m_footNotePositions : m_headNotePositions;
    QList<QStringList>& texts = side ? m_footNoteTexts : m_headNoteTexts;
    QStringList& flags = side ? m_footNoteFlags : m_headNoteFlags;
    positions = QList<QList<int>>(lines);
    texts = QList<QStringList>(lines);
    flags = QStringList(lines);
    const QList<CFormHeadNote>& notes = m_def.aNotes;
    const auto listed = [&](const CFormHeadNote& note) {
        return note.bIsTail == side && note.bIsSystem && note.nRow >= 0 && note.nRow < lines;
    };
    // Each line lists its notes in their order; a line's lists are sized once.
    QVarLengthArray<int, 16> counts(lines, 0);
    for (const CFormHeadNote& note : notes) {
        if (listed(note))
            ++counts[note.nRow];
    }
    for (int line = 0; line < lines; ++line) {
        if (counts[line] == 0)
            continue;
        positions[line].reserve(counts[line]);
        texts[line] = QStringList(counts[line]);
        flags[line] = QString(counts[line], QLatin1Char('0'));
    }
    for (int i = 0; i < notes.size(); ++i) {
        if (listed(notes.at(i)))
            positions[notes.at(i).nRow].append(i);
    }
}

// Brings the shown marks in line with GetColumnKind: kind 1 is forced to be shown, so 7 becomes
// 107, kind 0 is forced to be hidden, so 107 becomes 7, and other kinds keep their mark. Columns
// of identity 0 are not asked about.
void CKxDoc::MarkValueColumns(CFormDefinition& definition)
{
    int shown = 0;
    for (int i = 0; i < definition.aColumns.size(); ++i) {
        CFormItem& c = definition.aColumns[i];
        const int id = Identity(c);
        if (id != 0) {
            const int kind = GetColumnKind(definition, i);
            if (kind == 1)
                c.nType = id + 100;
            else if (kind == 0)
                c.nType = id;
        }
        if (c.nType >= 100)
            ++shown;
    }
    // A grid needs something to show, so with no column left the first one that may be shown
    // freely is turned on. If every column is of kind 0 or 1, none is changed.
    if (shown == 0) {
        for (int i = 0; i < definition.aColumns.size(); ++i) {
            CFormItem& c = definition.aColumns[i];
            if (Identity(c) == 0 || GetColumnKind(definition, i) == 2) {
                c.nType = Identity(c) + 100;
                break;
            }
        }
    }
}

// Kind 2 leaves the choice to the stored format, so a document that does not override this forces
// no column and requires none.
int CKxDoc::GetColumnKind(const CFormDefinition&, int)
{
    return 2;
}

// Makes the defaults in a scratch definition and looks in m_def for each of their kind 1 columns.
// FindColumn disregards the shown mark, so a hidden column satisfies the check.
bool CKxDoc::HasRequiredColumns()
{
    CFormDefinition defaults(m_def.m_pDb, m_def.nFlag, m_def.nForm);
    MakeDefaultColumns(defaults);
    for (int i = 0; i < defaults.aColumns.size(); ++i) {
        const int id = Identity(defaults.aColumns[i]);
        if (id == 0 || GetColumnKind(defaults, i) != 1)
            continue;
        if (FindColumn(id) < 0)
            return false;
    }
    return true;
}

// Compares the names of the system notes in m_def with those of the defaults in both directions,
// so a surplus system note fails the check just as a lacking one does. Order, duplicates and
// non-system notes make no difference.
bool CKxDoc::HasRequiredHeadNotes()
{
    CFormDefinition defaults(m_def.m_pDb, m_def.nFlag, m_def.nForm);
    MakeDefaultHeadNotes(defaults);
    auto covered = [](const CFormDefinition& from, const CFormDefinition& in) {
        for (const CFormHeadNote& n : from.aNotes) {
            if (!n.bIsSystem)
                continue;
            bool found = false;
            for (const CFormHeadNote& m : in.aNotes)
                found = found || (m.bIsSystem && m.sNote == n.sNote);
            if (!found)
                return false;
        }
        return true;
    };
    return covered(defaults, m_def) && covered(m_def, defaults);
}

namespace {

// Default heading blocks as made for a set of shown columns: they depend on nothing but the
// columns' texts, their widths and the heading's row count, which key them. Shared by every
// document of the process; the oldest set goes when there are too many.
struct CKeptDefaultHeading
{
    int topNum = 0;
    QStringList formulas;
    QList<int> widths;
    QList<CFormItem> blocks;
};
QMutex g_keptHeadingBlocksLock;
QList<CKeptDefaultHeading> g_keptHeadingBlocks;
constexpr qsizetype kKeptHeadingBlocksAtMost = 32;

} // namespace

// Gives each shown column one block over the full height of the heading, from the kept sets when
// one matches. With no shown column it returns early and leaves the blocks of `definition` as they
// are.
void CKxDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    QVarLengthArray<int, 32> positions;
    QVarLengthArray<int, 32> widths;
    const QList<CFormItem>& columns = definition.aColumns;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).nType < 100)
            continue;
        // A title is split to its column's width, the width of this document's own column
        // of that place (10 when it has none).
        int width = 0;
        // The width comes from m_def even when `definition` is another one, matched by position.
        // An nFact of 1208 gives 12; 8 has no display width and falls back to the edit width 8.
        if (i < m_def.aColumns.size()) {
            width = m_def.aColumns.at(i).nFact / 100;
            if (width == 0)
                width = m_def.aColumns.at(i).nFact % 100;
        }
        positions.append(i);
        widths.append(width == 0 ? 10 : width);
    }
    if (positions.isEmpty())
        return;
    const auto sameKey = [&](const CKeptDefaultHeading& kept) {
        if (kept.topNum != definition.nTopNum || kept.formulas.size() != positions.size())
            return false;
        for (qsizetype c = 0; c < positions.size(); ++c) {
            if (kept.widths.at(c) != widths[c] || kept.formulas.at(c) != columns.at(positions[c]).sFormula)
                return false;
        }
        return true;
    };
    {
        QMutexLocker lock(&g_keptHeadingBlocksLock);
        for (const CKeptDefaultHeading& kept : std::as_const(g_keptHeadingBlocks)) {
            if (sameKey(kept)) {
                definition.aBlocks = kept.blocks;
                return;
            }
        }
    }
    CKeptDefaultHeading made;
    made.topNum = definition.nTopNum;
    made.formulas.reserve(positions.size());
    made.widths.reserve(positions.size());
    made.blocks.reserve(positions.size());
    for (qsizetype c = 0; c < positions.size(); ++c) {
        const CFormItem& column = columns.at(positions[c]);
        QString title = column.GetColumnTitle();
        // A title that already holds a backslash or a line break is left with its own division;
        // splitting it again would break it in further places.
        if (!title.contains(QLatin1Char('\\')) && !title.contains(QLatin1Char('\n')) && !title.contains(QLatin1Char('\r')))
            title = SplitTextEvenly(widths[c], title);
        made.formulas.append(column.sFormula);
        made.widths.append(widths[c]);
        // The third shown column under a heading of 2 rows gets the block 3, 1, 3, 2: column 3
        // from row 1 to row 2.
        made.blocks.append(CFormItem(int(c) + 1, 1, int(c) + 1, definition.nTopNum, title));
    }
    definition.aBlocks = made.blocks;
    // The lock is not held while blocks are made, so two threads may both append the same set. The
    // lookup takes the first match, and the copy merely fills a place until it is the oldest.
    QMutexLocker lock(&g_keptHeadingBlocksLock);
    if (g_keptHeadingBlocks.size() >= kKeptHeadingBlocksAtMost)
        g_keptHeadingBlocks.removeFirst();
    g_keptHeadingBlocks.append(std::move(made));
}

// Appends blocks to those already there, for the listed columns that are shown; absent and hidden
// ones are skipped. Only the display width counts here: when it is 0 the title stays unsplit.
void CKxDoc::AddColumnHeadingBlocks(CFormDefinition& definition, const QList<int>& identities)
{
    for (int id : identities) {
        const int p = FindValueColumn(id, &definition);
        if (p < 0)
            continue;
        int position = -1;
        // Finds the position of shown column `p`. The counter moves for shown columns alone
        // because && skips n++ on hidden ones, which is the same count FindValueColumn made, so a
        // position is found.
        for (int i = 0, n = 0; i < definition.aColumns.size(); ++i) {
            if (definition.aColumns[i].nType >= 100 && n++ == p)
                position = i;
        }
        QString title = definition.aColumns[position].GetColumnTitle();
        const int width = position < m_def.aColumns.size() ? m_def.aColumns[position].nFact / 100 : 0;
        if (width > 0 && !title.contains(QLatin1Char('\\')) && !title.contains(QLatin1Char('\n'))
            && !title.contains(QLatin1Char('\r')))
            title = SplitTextEvenly(width, title);
        definition.aBlocks.append(CFormItem(p + 1, 1, p + 1, definition.nTopNum, title));
    }
}

// The argument names the part LoadFormat asks about: 1 columns, 2 heading blocks, 3 notes.
// Answering false makes that part come from the defaults without its stored form being looked at.
bool CKxDoc::UseStoredFormat(int)
{
    return true;
}

bool CKxDoc::ApproveFormatChange(int, int, int, const CFormDefinition&, const CFormDefinition&)
{
    return true;
}

QString CKxDoc::ChooseColumnFormula(QString& text, void*, const QString& formula)
{
    text = formula;
    return text;
}

bool CKxDoc::CanExport(const QString&, int)
{
    return true;
}

QString CKxDoc::GetTotalsCountText(QString& text, int)
{
    text.clear();
    return text;
}

QString CKxDoc::GetCellTip(QString& text, void*, int, int, const QString&)
{
    text.clear();
    return text;
}

int CKxDoc::GetPairedCell(int)
{
    return -1;
}

void CKxDoc::OnNote(int, QString&, void*) {}

// ===== Cells, rows and notes ===================================================================

int CKxDoc::MakeEmptyRow(QStringList& row, QString& flags)
{
    // The text row also has room for the extra cells after the shown ones, but the flags cover the
    // shown cells only, so a flag must not be looked up with an extra cell's number.
    row = QStringList(qMax(0, m_nShownColumns + m_nExtraCells));
    flags = QString(m_nShownColumns, QLatin1Char('0'));
    return m_nShownColumns;
}

void CKxDoc::AppendEmptyRow()
{
    QStringList row;
    QString flags;
    MakeEmptyRow(row, flags);
    m_rows.append(row);
    m_rowFlags.append(flags);
}

// A count of 0 or less leaves no rows at all, unlike AddRows, which keeps at least one.
void CKxDoc::ResetRows(int count)
{
    m_rows.clear();
    m_rowFlags.clear();
    for (int i = 0; i < count; ++i)
        AppendEmptyRow();
}

// Appends blank rows for a positive count and otherwise removes that many from the end. At least
// one row remains: -5 on 3 rows removes all three and puts back a blank one. m_rows and m_rowFlags
// change together, as both are read by the same row number.
void CKxDoc::AddRows(int count)
{
    QStringList row;
    QString flags;
    MakeEmptyRow(row, flags);
    if (count > 0) {
        for (int i = 0; i < count; ++i) {
            m_rows.append(row);
            m_rowFlags.append(flags);
        }
        return;
    }
    const int remove = qMin(-count, int(m_rows.size()));
    for (int i = 0; i < remove; ++i) {
        m_rows.removeLast();
        m_rowFlags.removeLast();
    }
    if (m_rows.isEmpty()) {
        m_rows.append(row);
        m_rowFlags.append(flags);
    }
}

// Moves the rows `first` to `last` down by `count`, or up when it is negative, over the
// neighbouring rows, and fills the place they leave with blanks. Of 10 rows, moving 2 to 4 by 2
// drops rows 5 and 6 and inserts two blanks at 2, so the block ends at 4 to 6 and there are still
// 10.
void CKxDoc::MoveRows(int first, int last, int count)
{
    QStringList row;
    QString flags;
    MakeEmptyRow(row, flags);
    const int size = int(m_rows.size());
    if (count > 0) {
        const int from = last + 1;
        // Near the end fewer rows can be dropped than are inserted, and the table grows: moving
        // the last of 10 rows down by 2 drops none and leaves 12.
        const int n = qBound(0, qMin(count, size - from), size);
        if (from >= 0 && from < size) {
            m_rows.remove(from, n);
            m_rowFlags.remove(from, n);
        }
        for (int i = 0; i < count; ++i) {
            m_rows.insert(qBound(0, first, int(m_rows.size())), row);
            m_rowFlags.insert(qBound(0, first, int(m_rowFlags.size())), flags);
        }
    } else {
        // Going up, the blanks are inserted behind the block first, while `last` still points at
        // its end; removing the rows before it would shift that index. Moving 5 and 6 by -2 puts
        // blanks at 7 and 8, drops 3 and 4, and the block ends at 3 and 4.
        const int c = -count;
        for (int i = 0; i < c; ++i) {
            m_rows.insert(qBound(0, last + 1, int(m_rows.size())), row);
            m_rowFlags.insert(qBound(0, last + 1, int(m_rowFlags.size())), flags);
        }
        const int from = qMax(0, first - c);
        const int n = qMax(0, first - from);
        m_rows.remove(from, n);
        m_rowFlags.remove(from, n);
    }
}

// Any area other than "TEXT" and "HEAD" is taken as the foot. The outputs are cleared first, so a
// cell out of range yields empty values; a note area still reports its string type.
void CKxDoc::GetCellInfo(int row, int cell, const QString& area, QString& text, QString& type, int& editWidth,
                         int& decimals)
{
    text.clear();
    type.clear();
    editWidth = decimals = 0;
    if (area == QLatin1String("TEXT")) {
        if (row >= 0 && row < m_rows.size())
            text = m_rows.at(row).value(cell);
        const int p = Position(cell);
        if (p >= 0) {
            type = m_types.value(p);
            editWidth = m_editWidths.value(p);
            decimals = m_maxDecimals.value(p);
        }
        return;
    }
    const bool head = area == QLatin1String("HEAD");
    const QList<QList<int>>& positions = head ? m_headNotePositions : m_footNotePositions;
    const QList<QStringList>& texts = head ? m_headNoteTexts : m_footNoteTexts;
    type = QStringLiteral("MDBSTRING");
    if (row < 0 || row >= texts.size() || cell < 0 || cell >= texts[row].size())
        return;
    text = texts[row][cell];
    // The note's edit width is the part above the last two digits: 1250 gives 12.
    editWidth = m_def.aNotes.value(positions[row][cell]).nColPecent / 100;
}

// Text for a cell out of range is dropped silently. Nothing but the text changes here: neither the
// row flags nor a view's modified mark are set.
void CKxDoc::SetCellText(int row, int cell, const QString& area, const QString& text)
{
    if (area == QLatin1String("TEXT")) {
        if (row >= 0 && row < m_rows.size() && cell >= 0 && cell < m_rows[row].size())
            m_rows[row][cell] = text;
        return;
    }
    QList<QStringList>& texts = area == QLatin1String("HEAD") ? m_headNoteTexts : m_footNoteTexts;
    if (row >= 0 && row < texts.size() && cell >= 0 && cell < texts[row].size())
        texts[row][cell] = text;
}

// Counts shown columns only, so the result is a cell number, whereas FindColumn gives a position.
// With types 105, 7 and 109, identity 9 is cell 1 but position 2, and the hidden identity 7 gives
// -1 here and 1 there.
int CKxDoc::FindValueColumn(int identity, const CFormDefinition* definition) const
{
    const CFormDefinition& d = definition ? *definition : m_def;
    int n = 0;
    for (const CFormItem& c : d.aColumns) {
        if (c.nType < 100)
            continue;
        if (Identity(c) == identity % 100)
            return n;
        ++n;
    }
    return -1;
}

int CKxDoc::FindColumn(int identity, const CFormDefinition* definition) const
{
    const CFormDefinition& d = definition ? *definition : m_def;
    for (int i = 0; i < d.aColumns.size(); ++i) {
        if (Identity(d.aColumns[i]) == identity % 100)
            return i;
    }
    return -1;
}

// The head is searched before the foot, so a name used in both is found in the head. Non-system
// notes are not in the lines and cannot be found; on failure the three outputs keep their values.
bool CKxDoc::FindNoteByName(const QString& name, int& line, int& position, int& footer) const
{
    for (int side = 0; side < 2; ++side) {
        const QList<QList<int>>& positions = side ? m_footNotePositions : m_headNotePositions;
        for (int l = 0; l < positions.size(); ++l) {
            for (int p = 0; p < positions[l].size(); ++p) {
                if (m_def.aNotes.value(positions[l][p]).sNote == name) {
                    line = l;
                    position = p;
                    footer = side;
                    return true;
                }
            }
        }
    }
    return false;
}

// OnNote gets the held text by reference, so an override can fill it in place. It must not refill
// the note lines meanwhile, because this loop is walking those very lists.
void CKxDoc::ForEachNote(void* argument)
{
    for (int side = 0; side < 2; ++side) {
        QList<QList<int>>& positions = side ? m_footNotePositions : m_headNotePositions;
        QList<QStringList>& texts = side ? m_footNoteTexts : m_headNoteTexts;
        for (int l = 0; l < positions.size(); ++l) {
            for (int p = 0; p < positions[l].size(); ++p)
                OnNote(positions[l][p], texts[l][p], argument);
        }
    }
}

void CKxDoc::AddSequenceColumn(CFormDefinition& definition)
{
    definition.AddColumn(0, 202, 0, 0, QStringLiteral("序号/MDBSTRING/MID/0002/0/#kxorder"));
}

// Shows the listed columns and hides all others, while SetColumnsShown below leaves unlisted ones
// as they are. With {3}, the types 103, 5 and 107 become 103, 5 and 7 here. The list must hold
// plain identities, without the 100.
void CKxDoc::SetShownColumns(CFormDefinition& definition, const QList<int>& identities)
{
    for (CFormItem& c : definition.aColumns)
        c.nType = identities.contains(Identity(c)) ? 100 + Identity(c) : Identity(c);
}

void CKxDoc::SetColumnsShown(CFormDefinition& definition, bool shown, const QList<int>& identities)
{
    for (CFormItem& c : definition.aColumns) {
        if (identities.contains(Identity(c)))
            c.nType = shown ? 100 + Identity(c) : Identity(c);
    }
}

// Hides every column, then shows the listed ones and moves one only when it stands before its
// predecessor in the list. Identities absent from the definition are skipped, and hidden columns
// may stay in between.
void CKxDoc::ShowColumnsInOrder(CFormDefinition& definition, const QList<int>& identities) const
{
    for (CFormItem& c : definition.aColumns)
        c.nType = Identity(c);
    int previous = -1;
    for (int id : identities) {
        int at = FindColumn(id, &definition);
        if (at < 0)
            continue;
        definition.aColumns[at].nType = 100 + id;
        if (previous >= 0 && at < previous) {
            // Taking the column out shifts the predecessor one place down, so inserting at its old
            // index lands right behind it. For columns 1, 2, 3 and the list 3, 1, this gives 2, 3,
            // 1.
            const CFormItem moved = definition.aColumns.takeAt(at);
            definition.aColumns.insert(previous, moved);
            at = previous;
        }
        previous = at;
    }
}

// Tells whether the listed columns that are shown stand side by side among the shown ones. `first`
// is the cell of the first of them, or -1, and `found` holds their identities in the form's order.
// An empty list gives false, but a list with none shown gives true.
bool CKxDoc::CheckColumnsByList(const CFormDefinition& definition, int& first, QList<int>& found,
                                const QList<int>& identities) const
{
    first = -1;
    found.clear();
    if (identities.isEmpty())
        return false;
    QString marks;
    int n = 0;
    for (const CFormItem& c : definition.aColumns) {
        if (c.nType < 100)
            continue;
        if (identities.contains(Identity(c))) {
            marks += QLatin1Char('1');
            found.append(Identity(c));
            if (first < 0)
                first = n;
        } else {
            marks += QLatin1Char('0');
        }
        ++n;
    }
    const int start = marks.indexOf(QLatin1Char('1'));
    if (start < 0)
        return true;
    // The marks "0110" pass, having no 1 after the gap at index 3; "0101" fails, because another 1
    // follows the gap at index 2.
    const int gap = marks.indexOf(QLatin1Char('0'), start);
    return gap < 0 || marks.indexOf(QLatin1Char('1'), gap) < 0;
}

// ===== Commands, closing and saving ============================================================

bool CKxDoc::NeedsSave(QString& question)
{
    question.clear();
    if (m_bReadOnly)
        return false;
    // Only form views count: a modified mark on another kind of view does not ask for saving.
    // `question` stays empty even when the answer is true.
    for (IKxDocView* view : GetViews()) {
        if (view->IsFormView() && view->IsModified())
            return true;
    }
    return false;
}

bool CKxDoc::SaveModified()
{
    if (!CVrkDoc::SaveModified())
        return false;
    // The marks are cleared once the base has agreed, so that NeedsSave does not report the same
    // changes again.
    for (IKxDocView* view : GetViews()) {
        if (view->IsFormView())
            view->SetModified(false);
    }
    return true;
}

bool CKxDoc::DoFileSave()
{
    if (!CVrkDoc::DoFileSave())
        return false;
    if (!HasRequiredColumns()) {
        KxError(QStringLiteral("编辑栏不全！"));
        return false;
    }
    if (!HasRequiredHeadNotes()) {
        KxError(QStringLiteral("表头、表尾编辑项目不全！"));
        return false;
    }
    // The rows are always saved in full.
    const bool compact = m_bRemembered != 0;
    if (compact)
        ToggleCompactFormat();
    const bool saved = SaveData(0);
    // The compact format comes back before the result is looked at, so a failed save also leaves
    // the display as it was. The modified marks are cleared only after success, which keeps the
    // changes pending otherwise.
    if (compact)
        ToggleCompactFormat();
    if (!saved)
        return false;
    for (IKxDocView* view : GetViews()) {
        if (view->IsFormView())
            view->SetModified(false);
    }
    return true;
}

namespace {

// One runner serves the whole process; as a local static it is made on first use and does not
// depend on the start-up order of other files.
CKxDoc::FormatSheetRunner& FormatSheetSlot()
{
    static CKxDoc::FormatSheetRunner runner;
    return runner;
}

} // namespace

// Hands back the runner held so far, so that the caller can put it back later.
CKxDoc::FormatSheetRunner CKxDoc::SetFormatSheetRunner(FormatSheetRunner runner)
{
    FormatSheetRunner previous = std::move(FormatSheetSlot());
    FormatSheetSlot() = std::move(runner);
    return previous;
}

bool CKxDoc::OnCommand(int command)
{
    // The command counts as handled even when no runner is set or it is disabled, so the base does
    // not get to see it.
    if (command == 43030) {
        if (FormatSheetSlot() && IsCommandEnabled(command))
            FormatSheetSlot()(this);
        return true;
    }
    if (command == 43415) {
        ToggleCompactFormat();
        return true;
    }
    return CVrkDoc::OnCommand(command);
}

bool CKxDoc::IsCommandEnabled(int command)
{
    if (command == 43030)
        return m_def.nTopNum != 0;
    if (command == 43415) {
        if (!FindFormView())
            return false;
        // The compact format is offered only if a form view exists and at least one shown column
        // is not a number column.
        for (int n = 0; n < m_nShownColumns; ++n) {
            if (!IsNumberColumn(n))
                return true;
        }
        return false;
    }
    return CVrkDoc::IsCommandEnabled(command);
}
