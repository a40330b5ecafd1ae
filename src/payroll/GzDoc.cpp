/*
 * Shared base of the payroll sheets and reports. Opening restores the last selection from the
 * template, lets a dialog change it, then builds columns and fills rows. A row is created first
 * with its key in a hidden cell behind the shown columns, and amounts are posted afterwards to the
 * rows found by that key, so filling must come before posting. The kind and group numbers decide
 * in nearly every method which columns, keys and totals apply. Column numbers from 100 mark shown
 * columns, and the last two digits identify the column.
 */
#include "GzDoc.h"

#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxGbk.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"

#include <QHash>

#include <algorithm>
#include <QSet>

namespace {

// A local static is built on first use, so a runner can be installed even while other static
// objects are still being set up.
CGzDoc::OpenDialogRunner& OpenDialogSlot()
{
    static CGzDoc::OpenDialogRunner runner;
    return runner;
}

CGzDoc::PhotoRunner& PhotoSlot()
{
    static CGzDoc::PhotoRunner runner;
    return runner;
}

// Strips the mark for shown columns: 111 and 11 are both identity 11, and 102 is identity 2, an
// item column.
int Identity(const CFormItem& column)
{
    return column.nType % 100;
}


QString SpecType(const CFormItem& column)
{
    QString name, type, align, formula;
    int kind, scale, total, wrap, abbreviate;
    ParseColumnSpec(column, name, type, align, kind, formula, scale, total, wrap, abbreviate);
    return type;
}

// The item types of the six caption groups of the heading.
const QList<int> kGroupTypes[6] = {
    {10, 19, 20, 29, 30}, {40, 49, 50, 51, 59, 60}, {10, 19}, {20, 29}, {40, 49}, {50, 51, 59},
};

} // namespace

CGzDoc::CGzDoc() = default;
CGzDoc::~CGzDoc() = default;

CGzDoc::OpenDialogRunner CGzDoc::SetOpenDialogRunner(OpenDialogRunner runner)
{
    OpenDialogRunner previous = std::move(OpenDialogSlot());
    OpenDialogSlot() = std::move(runner);
    return previous;
}

CGzDoc::PhotoRunner CGzDoc::SetPhotoRunner(PhotoRunner runner)
{
    PhotoRunner previous = std::move(PhotoSlot());
    PhotoSlot() = std::move(runner);
    return previous;
}

// ===== Opening ================================================================================

void CGzDoc::InitDocument()
{
    // The template keeps the nine texts of the last selection in the order SaveOpenMode writes
    // them. With fewer than nine, all are taken as empty except the repeat number, which becomes
    // 3.
    CKxDoc::InitDocument();
    // Two hidden cells follow the shown ones in each row: the key that RowKey reads, and the name.
    m_nExtraCells = 2;
    QStringList texts = m_pTemplate ? m_pTemplate->m_openModes : QStringList();
    if (texts.size() < 9) {
        texts = QStringList(9, QString());
        texts[8] = QStringLiteral("3");
    }
    m_strFrom = texts[0];
    m_strTo = texts[1];
    m_bRange = TextToInt(texts[2]);
    m_empl.ClearValues();
    m_empl.CodeValue() = texts[3];
    m_dep.ClearValues();
    m_dep.CodeValue() = texts[4];
    m_xmc.ClearValues();
    m_xmc.CodeValue() = texts[5];
    m_pay.ClearValues();
    m_pay.CodeValue() = texts[6];
    m_xm.ClearValues();
    m_xm.CodeValue() = texts[7];
    m_nRepeat = TextToInt(texts[8]);
    LoadItems();
    m_employees.RemoveAll();
    // Kind and group are reset here, so a derived document that calls this method has to set its
    // own values afterwards.
    m_nKind = -1;
    m_nGroup = 0;
}

// Replaces the array, which makes pointers obtained from FindItem before this call invalid.
// Without a database the list is left empty.
void CGzDoc::LoadItems()
{
    m_items.RemoveAll();
    if (m_pDb)
        CGzXm().SelectRecords(m_pDb, 0, QString(), QStringLiteral("Order By KNO"), &m_items);
}

// The order of these nine texts is the index order InitDocument reads; a new entry has to be added
// in both places, along with the size test there.
void CGzDoc::SaveOpenMode()
{
    if (m_pTemplate) {
        m_pTemplate->m_openModes = {m_strFrom,          m_strTo,           QString::number(m_bRange),
                                    m_empl.CodeValue(), m_dep.CodeValue(), m_xmc.CodeValue(),
                                    m_pay.CodeValue(),  m_xm.CodeValue(),  QString::number(m_nRepeat)};
    }
    CKxDoc::SaveOpenMode();
}

// The document opens only if a dialog runner is installed and returns TRUE. Sheets of kind 2 and
// payslips keep their number of total rows.
bool CGzDoc::CanOpen(int)
{
    if (m_nKind != 2 && !IsPayslips())
        m_nTotalRows = 2;
    return OpenDialogSlot() && OpenDialogSlot()(this);
}

// The kinds that spread a year over columns or rows work with the year alone: "2024" with month
// "03" gives "202403", which is then cut back to "2024".
void CGzDoc::AcceptSelection(const QString& year, const QString& month1, const QString& month2, bool range)
{
    m_bRange = range ? 1 : 0;
    m_strFrom = year + month1;
    m_strTo = year + month2;
    if (m_nKind == 1 || m_nKind == 3 || IsUnpaidTable()) {
        m_strFrom = m_strFrom.left(4);
        m_strTo = m_strTo.left(4);
    }
    // Selects the stored layout. Kind 3 has one form for text items and one for numeric items,
    // because their month columns differ; the other sheets have one form per style, and payslips
    // and the unpaid table keep the form they were opened with.
    if (m_nKind == 3)
        m_entry.nForm = m_xm.IsText() == 1 ? 1 : 0;
    else if (!IsPayslips() && !IsUnpaidTable())
        m_entry.nForm = TextToInt(m_xmc.CodeValue());
}

// ===== The stored layout ======================================================================

void CGzDoc::LoadFormat()
{
    // Runs after the base has loaded the columns, since the check compares those columns with the
    // chosen style.
    CKxDoc::LoadFormat();
    if (m_nKind != 2 && m_nKind != 3 && !IsPayslips() && !IsUnpaidTable())
        CheckStoredLayout();
}

// Returns TRUE when the stored columns still fit the items. Otherwise the stored layout is
// deleted, the format is loaded again, and the result is FALSE.
bool CGzDoc::CheckStoredLayout()
{
    LoadItems();
    QStringList codes;
    bool stale = false;
    for (const CFormItem& column : std::as_const(m_def.aColumns)) {
        if (Identity(column) != 2)
            continue;
        const QString code = ColumnItemCode(column);
        codes.append(code);
        const CGzXm* item = FindItem(code);
        const bool number = SpecType(column) == QLatin1String("NUMBER");
        // Stale when the item is gone or its kind has changed: a NUMBER column over a text item
        // compares true with true, and another column type over a numeric item compares false with
        // false.
        if (!item || number == (item->IsText() == 1))
            stale = true;
    }
    // Items added to or taken out of the style show up here, by comparing it with the column codes
    // joined as "01;02;11".
    if (!stale && !m_xmc.HasSameItems(codes.join(u';')))
        stale = true;
    if (!stale)
        return true;
    // The user's column formats of this form go; the defaults take their place.
    {
        CKxTransaction tx(m_pDb);
        // The condition names one flag and one form, so the layouts of other forms stay. Both
        // deletes have to succeed before the commit is tried.
        const QVariantList key = {m_def.nFlag, m_def.nForm};
        const bool removed = tx.IsActive()
                             && m_pDb->Execute(QStringLiteral("Delete From KxFormFormula Where nFlag=? And nForm=?"),
                                               QString(), key, CKxDatabase::dbFailOnError, false)
                             && m_pDb->Execute(QStringLiteral("Delete From KxFormTopWord Where nFlag=? And nForm=?"),
                                               QString(), key, CKxDatabase::dbFailOnError, false)
                             && tx.Commit();
        if (!removed)
            KxError(m_pDb->LastError());
    }
    // Calls the base directly. Going through this class's LoadFormat would start the check again.
    CKxDoc::LoadFormat();
    KxInfo(QStringLiteral("工资项目发生了变化，需要重新生成栏！"));
    return false;
}

// ===== Form defaults ==========================================================================

void CGzDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    QString title = QStringLiteral("工资表");
    if (IsUnpaidTable())
        title = QStringLiteral("未发工资情况表");
    else if (m_nKind != -1 && (m_nGroup == 2 || m_nGroup == 3 || m_nGroup == 4))
        title = QStringLiteral("工资汇总表");
    definition.sName = QStringLiteral("#co_name") + title;
    definition.nOpen = 0;
    // The sheets with item columns get four heading rows, which leaves room for two levels of
    // group captions above the column names; the others get two rows.
    definition.nTopNum = (m_nKind == 2 || m_nKind == 3 || IsPayslips() || IsUnpaidTable()) ? 2 : 4;
}

void CGzDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    // Starts from an empty list, so a repeated call does not double the notes. Only selections
    // that hold a text get a note.
    definition.aNotes.clear();
    const struct
    {
        const char16_t* caption;
        const char16_t* variable;
        QString text;
    } selections[] = {
        {u"样式", u"#gz_xmcall", m_xmc.GetCodeNameText()}, {u"部门", u"#gz_dwall", m_dep.GetCodeNameText()},
        {u"代发机构", u"#gz_bankall", m_pay.GetCodeNameText()}, {u"姓名", u"#gz_menall", m_empl.GetCodeNameText()},
        {u"项目", u"#gz_xmall", m_xm.GetCodeNameText()},
    };
    QList<int> used;
    for (int i = 0; i < 5; ++i) {
        if (!selections[i].text.isEmpty())
            used.append(i);
    }
    const int n = int(used.size());
    for (int k = 0; k < n; ++k) {
        const int e = (k > 0 && n % 2 == 1) ? k + 1 : k;
        const QString caption = QString::fromUtf16(selections[used[k]].caption);
        definition.AddHeadNote(0, e / 2, e % 2 ? 65 : 0, 0, 0, caption,
                               caption + QStringLiteral("：") + QString::fromUtf16(selections[used[k]].variable));
    }
    definition.AddHeadNote(0, n > 0 ? (n - 1) / 2 : 0, 45, 1, 0, QStringLiteral("工资时间"), QStringLiteral("#gz_time"));
    definition.AddHeadNote(1, 0, 0, 1, 0, QStringLiteral("主管"), QStringLiteral("会计主管：#co_manager"));
    definition.AddHeadNote(1, 0, 48, 1, 0, QStringLiteral("页码"), QStringLiteral("#normal_print第 #pp/#pt 页"));
    definition.AddHeadNote(1, 0, 49, 1, 0, QStringLiteral("套打页码"), QString());
    definition.AddHeadNote(1, 0, 68, 1, 0, QStringLiteral("复核"), QStringLiteral("复核：________"));
    definition.AddHeadNote(1, 0, 80, 1, 0, QStringLiteral("制表"), QStringLiteral("制表：#cur_opr_name"));
}

void CGzDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    // The base has to make the plain blocks first; the code below renames, shortens and adds to
    // them.
    CKxDoc::MakeDefaultHeadingBlocks(definition);
    if (m_nKind == 3 || IsPayslips() || IsUnpaidTable() || definition.nTopNum <= 1)
        return;
    // Shown columns in order: their identity and item type (0 for other columns).
    QList<int> identities, types;
    for (const CFormItem& column : std::as_const(definition.aColumns)) {
        if (column.nType < 100)
            continue;
        // The two lists stay parallel and leave out hidden columns, so index c is shown column c+1
        // in the blocks.
        identities.append(Identity(column));
        const CGzXm* item = Identity(column) == 2 ? FindItem(ColumnItemCode(column)) : nullptr;
        types.append(item ? item->Type() : 0);
    }
    // Column numbers start at 1 here, and 0 means that the column is not shown.
    const int code = int(identities.indexOf(10)) + 1, name = int(identities.indexOf(11)) + 1;
    if (code > 0 && name > 0) {
        // The caption is changed only if exactly one block spans both the code and the name
        // column; with none or several the blocks stay as they are.
        int covering = -1, count = 0;
        for (int b = 0; b < definition.aBlocks.size(); ++b) {
            const CFormItem& block = definition.aBlocks[b];
            if (block.Col1() <= qMin(code, name) && block.Col2() >= qMax(code, name))
                covering = b, ++count;
        }
        if (count == 1)
            definition.aBlocks[covering].sFormula = QStringLiteral("姓名");
    }

    // A column can belong to two groups. Type 10 is in group 0, the wide caption, and in group 2,
    // the narrow one below it.
    QList<int> members[6];
    for (int g = 0; g < 6; ++g) {
        for (int c = 0; c < types.size(); ++c) {
            if (types[c] != 0 && kGroupTypes[g].contains(types[c]))
                members[g].append(c + 1);
        }
    }
    QString captions[6] = {QStringLiteral("应发工资总额"), QStringLiteral("代付、代扣款项"), QStringLiteral("应发项目"),
                           QStringLiteral("应扣项目"),     QStringLiteral("代付款项"),       QStringLiteral("代扣款项")};
    // If only one of the two narrow groups has columns, the wide caption takes over its name.
    if (members[4].isEmpty())
        captions[1] = QStringLiteral("代扣款项");
    else if (members[5].isEmpty())
        captions[1] = QStringLiteral("代付款项");
    bool blocked[6] = {};
    // The groups run in ascending order because 2 to 5 need to know whether the wide group above
    // them, 0 or 1, received a caption.
    for (int g = 0; g < 6; ++g) {
        const QList<int>& m = members[g];
        // Partners are 0 and 1, 2 and 3, 4 and 5. A caption is made only when the partner has
        // columns too, since it serves to tell the two apart.
        const int partner = g ^ 1;
        // The columns must lie side by side: 3, 4, 5 pass because 5-3 equals 2, while 3, 4, 6 fail
        // because 6-3 is 3. One caption cannot span a foreign column.
        if (m.size() < 2 || m.last() - m.first() != m.size() - 1 || members[partner].isEmpty())
            continue;
        int row = 1;
        // A narrow group goes to row 2 below a wide caption and moves up to row 1 when there is
        // none.
        if (g >= 2)
            row = blocked[g < 4 ? 0 : 1] ? 2 : 1;
        // At least one heading row must remain below the caption for the column names.
        if (row + 1 > definition.nTopNum)
            continue;
        blocked[g] = true;
        definition.aBlocks.append(CFormItem(m.first(), row, m.last(), row, captions[g]));
        // The column blocks under the new caption now begin one row below it. Under a wide and a
        // narrow caption this happens twice, first to row 2 and then to row 3.
        for (CFormItem& block : definition.aBlocks) {
            if (block.Col1() >= m.first() && block.Col2() <= m.last() && block.Row1() <= row
                && block.Row2() == definition.nTopNum && block.sFormula != captions[g])
                block.nFact = row + 1;
        }
    }
}

// ===== Print variables, commands, totals ========================================================

void CGzDoc::SetModulePrintVariables()
{
    // These names are the ones MakeDefaultHeadNotes writes into the notes; renaming one means
    // changing both places and leaves stored layouts with the old name.
    SetPrintVariable(QStringLiteral("#gz_time"), FormatDateRangeText(m_strFrom, m_strTo), QStringLiteral("工资时间"));
    SetPrintVariable(QStringLiteral("#gz_xmall"), m_xm.GetCodeNameText(), QStringLiteral("项目"));
    SetPrintVariable(QStringLiteral("#gz_xmcall"), m_xmc.GetCodeNameText(), QStringLiteral("样式"));
    SetPrintVariable(QStringLiteral("#gz_menall"), m_empl.GetCodeNameText(), QStringLiteral("员工"));
    SetPrintVariable(QStringLiteral("#gz_dwall"), m_dep.GetCodeNameText(), QStringLiteral("部门"));
    SetPrintVariable(QStringLiteral("#gz_bankall"), m_pay.GetCodeNameText(), QStringLiteral("代发机构"));
}

void CGzDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base answers first, so that the text and the remove flag set below for the photo command
    // are the ones that remain.
    CKxDoc::GetCommandText(command, remove, text);
    if (command == 43050) {
        text = QStringLiteral("照片");
        remove = false;
    }
}

bool CGzDoc::OnCommand(int command)
{
    // The command counts as handled even if nothing is shown, as with no runner installed or a row
    // without a key.
    if (command == 43050) {
        if (IsCommandEnabled(command) && PhotoSlot()) {
            const QString employee = RowKey(m_nCurrentRow);
            if (!employee.isEmpty())
                PhotoSlot()(m_pDb, employee);
        }
        return true;
    }
    return CKxDoc::OnCommand(command);
}

bool CGzDoc::IsCommandEnabled(int command)
{
    if (command == 43050)
        return HasPhotoCommand();
    return CKxDoc::IsCommandEnabled(command);
}

// True for the sheets whose rows are employees, because the photo is looked up by the row key. The
// group numbers differ by kind: group 2 holds employees when the kind is -1 but departments in the
// reports.
bool CGzDoc::HasPhotoCommand() const
{
    if (m_nKind == -1)
        return m_nGroup == 0 || m_nGroup == 2;
    return (m_nGroup == 0 || m_nGroup == 1) && (m_nKind == 0 || m_nKind == 3);
}

QString CGzDoc::GetTotalsCountText(QString& text, int rows)
{
    // The same employee sheets as in HasPhotoCommand; their total reads, for example, "12人".
    const bool employees = (m_nKind == -1 && (m_nGroup == 0 || m_nGroup == 2))
                           || ((m_nKind == 0 || m_nKind == 3) && (m_nGroup == 0 || m_nGroup == 1));
    if (!employees)
        return CKxDoc::GetTotalsCountText(text, rows);
    text = QString::number(rows) + QStringLiteral("人");
    return text;
}

// In department and agency reports a row followed by one of its sub-codes is left out of the
// totals. With 01, 0101, 0102 and 02, row 01 is skipped and the other three are added. This
// depends on the rows being sorted by code.
int CGzDoc::AddRowToTotals(const QStringList& row, QList<double>& sums)
{
    if ((m_nKind == 0 || m_nKind == 2 || m_nKind == 3) && (m_nGroup == 2 || m_nGroup == 3)) {
        // A parent already holds the amounts of the sub-items that follow it.
        const QStringList* first = std::as_const(m_rows).constData();
        // The row number comes from the address, so the argument has to be the element of m_rows
        // itself and not a copy of it.
        const qsizetype index = &row - first;
        if (index >= 0 && index + 1 < m_rows.size()) {
            const QString key = RowKey(int(index));
            const QString next = RowKey(int(index) + 1);
            if (!key.isEmpty() && next.startsWith(key))
                return m_nShownColumns;
        }
    }
    return CKxDoc::AddRowToTotals(row, sums);
}

// ===== Columns ================================================================================

QString CGzDoc::ColumnItemCode(const CFormItem& column)
{
    // Item columns carry their item code in the formula part of the column text, where
    // AddItemColumns puts it.
    QString name, type, align, formula;
    int kind, scale, total, wrap, abbreviate;
    ParseColumnSpec(column, name, type, align, kind, formula, scale, total, wrap, abbreviate);
    return formula.trimmed();
}

// Gives a pointer into m_items, or null for an unknown code. It is valid until LoadItems runs
// again.
const CGzXm* CGzDoc::FindItem(const QString& code) const
{
    for (const CKxTab& record : m_items) {
        if (record.CodeValue() == code)
            return static_cast<const CGzXm*>(&record);
    }
    return nullptr;
}

// Goes from the shown column to its position in the definition, since hidden columns count there.
// Columns that are no item column give an empty text.
QString CGzDoc::ColumnItem(int column) const
{
    const int p = m_columnPositions.value(column, -1);
    if (p < 0 || p >= m_def.aColumns.size() || Identity(m_def.aColumns[p]) != 2)
        return QString();
    return m_formulas.value(p).trimmed();
}

// Returns the leftmost shown column of the item; an empty code gives -1 and so does not match the
// columns without an item.
int CGzDoc::FindItemColumn(const QString& code) const
{
    for (int n = 0; n < m_nShownColumns; ++n) {
        if (!code.isEmpty() && ColumnItem(n) == code)
            return n;
    }
    return -1;
}

// Reads the first hidden cell, the one that FillGroupRows, SetEmployeeCells and FillPeriodRows
// set. A row number out of range gives an empty key.
QString CGzDoc::RowKey(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    return m_rows.at(row).value(m_nShownColumns);
}

void CGzDoc::AddEmployeeColumns(CFormDefinition& definition)
{
    // The name column is hidden by default in the editor and shown in the other sheets; its
    // identity is 11 both ways.
    const int nameId = IsSheetEditor() ? 11 : 111;
    definition.AddColumn(1, 303, 0, 0, QStringLiteral("序号/STRING DIGIT/MID"));
    definition.AddColumn(10, 610, 0, 0, QStringLiteral("代码/STRING DIGIT/LEFT"));
    definition.AddColumn(nameId, 620, 0, 0, QStringLiteral("姓名/MDBSTRING/LEFT"));
    definition.AddColumn(13, 320, 0, 0, QStringLiteral("性别/MDBSTRING/MID"));
    definition.AddColumn(12, 1440, 0, 0, QStringLiteral("电话/MDBSTRING/LEFT"));
    definition.AddColumn(20, 808, 0, 0, QStringLiteral("起薪月/MDBSTRING/MID"));
    definition.AddColumn(21, 808, 0, 0, QStringLiteral("止薪月/MDBSTRING/MID"));
    definition.AddColumn(22, 1818, 0, 0, QStringLiteral("身份证号/MDBSTRING/MID"));
    definition.AddColumn(23, 606, 0, 0, QStringLiteral("民族/MDBSTRING/MID"));
    definition.AddColumn(24, 1010, 0, 0, QStringLiteral("学历/MDBSTRING/LEFT"));
    definition.AddColumn(25, 1010, 0, 0, QStringLiteral("籍贯/MDBSTRING/LEFT"));
    definition.AddColumn(26, 2020, 0, 0, QStringLiteral("住址/MDBSTRING/LEFT"));
    definition.AddColumn(15, 1010, 0, 0, QStringLiteral("代发机构/STRING DIGIT/LEFT"));
    definition.AddColumn(16, 1440, 0, 0, QStringLiteral("工资账号/MDBSTRING/LEFT"));
    definition.AddColumn(17, 3030, 0, 0, QStringLiteral("机构账号/MDBSTRING/LEFT"));
    // Agency reports put the agency and account columns first and show the account and the name,
    // or the name alone for kind 2.
    if (m_nKind != -1 && m_nGroup == 1) {
        ShowColumnsInOrder(definition, {1, 14, 15, 16, 10, 11, 13, 12});
        SetShownColumns(definition, m_nKind == 2 ? QList<int>{11} : QList<int>{16, 11});
    }
}

void CGzDoc::AddItemColumns(CFormDefinition& definition)
{
    // Text items are hidden by default, except in the editor and in the sheet of kind 1 and group
    // 0, where all items are shown.
    const bool allShown = IsSheetEditor() || (m_nKind == 1 && m_nGroup == 0);
    // Columns follow the order of the style's list. A code without an item is skipped, so a
    // deleted item does not leave an empty column.
    for (const QString& code : m_xmc.Items().split(u';', Qt::SkipEmptyParts)) {
        const CGzXm* item = FindItem(code.trimmed());
        if (!item)
            continue;
        const bool text = item->IsText() == 1;
        bool shown = text ? false : true;
        // Kind 2 shows just the two net totals, types 30 and 70; the remaining items are still
        // added, but hidden.
        if (m_nKind == 2)
            shown = item->Type() == 30 || item->Type() == 70;
        else if (allShown)
            shown = true;
        // Builds a text such as "基本工资/NUMBER/RIGHT/0010/0/01". The item code at the end is what
        // ColumnItemCode reads back, and the type is what CheckStoredLayout compares.
        const QString spec = item->NameValue() + u'/' + (text ? QStringLiteral("MDBSTRING") : QStringLiteral("NUMBER"))
                             + u'/' + (text ? QStringLiteral("LEFT") : QStringLiteral("RIGHT")) + u'/'
                             + (text ? QStringLiteral("0100") : QStringLiteral("0010")) + QStringLiteral("/0/")
                             + item->CodeValue();
        definition.AddColumn(shown ? 102 : 2, text ? 1040 : 614, 0, text ? 0 : 2, spec);
    }
}

// ===== Rows ===================================================================================

void CGzDoc::FillEmployeeRows(const CKxTabArray& employees)
{
    // Replaces all rows. The serial number starts at 1 and follows the order of the array, so
    // sorting has to happen before this call.
    m_rows.clear();
    m_rowFlags.clear();
    const int order = FindValueColumn(1);
    for (int i = 0; i < employees.GetSize(); ++i) {
        AppendEmptyRow();
        if (order >= 0)
            m_rows.last()[order] = QString::number(i + 1);
        SetEmployeeCells(int(m_rows.size()) - 1, static_cast<const CGzEmpl&>(employees[i]));
    }
}

// Writes the key and name into the hidden cells, then the fields whose columns are shown; amounts
// are not touched. An invalid row number is ignored.
void CGzDoc::SetEmployeeCells(int row, const CGzEmpl& employee)
{
    if (row < 0 || row >= m_rows.size())
        return;
    QStringList& cells = m_rows[row];
    if (m_nExtraCells >= 2) {
        cells[m_nShownColumns] = employee.CodeValue();
        cells[m_nShownColumns + 1] = employee.NameValue();
    }
    // Pairs of column identity and employee field. A new employee column needs a line here as well
    // as one in AddEmployeeColumns.
    const std::pair<int, int> columns[] = {
        {10, CGzEmpl::kKNO}, {11, CGzEmpl::kNA},  {13, CGzEmpl::kSEX}, {12, CGzEmpl::kTEL},
        {20, CGzEmpl::kTT0}, {21, CGzEmpl::kTT1}, {22, CGzEmpl::kPID}, {23, CGzEmpl::kMZ},
        {24, CGzEmpl::kXL},  {25, CGzEmpl::kNTV}, {26, CGzEmpl::kADR},
    };
    for (const auto& [identity, id] : columns) {
        const int column = FindValueColumn(identity);
        if (column >= 0)
            cells[column] = employee.TextValue(id);
    }
}

void CGzDoc::PostAmountsByItem(const CGzBookRowArray& rows)
{
    // Departments and paying agencies are hierarchies: a row takes the amounts of its
    // sub-codes. Every other key (employee, style, period) takes its own code only, so that
    // employee 01 never shows the amounts of 011.
    const bool hierarchy = (m_nKind == 0 || m_nKind == 2 || m_nKind == 3) && (m_nGroup == 2 || m_nGroup == 3);
    // A multi-hash, because several rows may carry the same key and each of them then receives the
    // amounts.
    QMultiHash<QString, int> rowsOfKey;
    for (int r = 0; r < m_rows.size(); ++r) {
        const QString key = RowKey(r);
        if (!key.isEmpty())
            rowsOfKey.insert(key, r);
    }
    QHash<QString, int> columnOfItem;
    QList<bool> numeric;
    for (int n = 0; n < m_nShownColumns; ++n) {
        const QString code = ColumnItem(n);
        // If an item is shown twice, only its leftmost column receives amounts.
        if (!code.isEmpty() && !columnOfItem.contains(code))
            columnOfItem.insert(code, n);
        numeric.append(m_types.value(m_columnPositions.value(n)) == QLatin1String("NUMBER"));
    }
    // In this sheet the second hidden cell holds the department of the posted row in place of the
    // name. It is set before the column test, so items that are not shown count too, and the last
    // row posted decides.
    const bool takeDepartment = m_nKind == 1 && m_nGroup == 0;
    for (const CGzBookRow& r : rows) {
        const int column = columnOfItem.value(r.XM, -1);
        QList<int> targets;
        if (hierarchy) {
            // Tries every leading part of the code: for 0102 these are 0, 01, 010 and 0102, and
            // the rows that exist, such as 01 and 0102, both take the amount.
            for (int length = 1; length <= r.KNO.size(); ++length)
                targets += rowsOfKey.values(r.KNO.left(length));
        } else {
            targets = rowsOfKey.values(r.KNO);
        }
        for (int target : std::as_const(targets)) {
            QStringList& cells = m_rows[target];
            if (takeDepartment && m_nExtraCells >= 2)
                cells[m_nShownColumns + 1] = r.DW;
            if (column < 0)
                continue;
            // Numbers add up over the posted rows, while a text is replaced, so the last one
            // posted remains.
            if (numeric.value(column))
                cells[column] = DoubleToText(TextToDouble(cells[column]) + r.My);
            else
                cells[column] = r.SY;
        }
    }
    // Runs for every sheet; where none of the agency columns is shown, at most the third hidden
    // cell is filled.
    PostAgencyCells(rows);
}

void CGzDoc::PostAgencyCells(const CGzBookRowArray& rows)
{
    const int agencyColumn = FindValueColumn(15);
    const int accountColumn = FindValueColumn(16);
    const int agencyAccountColumn = FindValueColumn(17);
    // Keeps the first row of each key. The test is needed because inserting again would replace it
    // by a later one. The pointers refer to `rows`, which does not change during this method.
    QHash<QString, const CGzBookRow*> firstOf;
    for (const CGzBookRow& r : rows) {
        if (!firstOf.contains(r.KNO))
            firstOf.insert(r.KNO, &r);
    }
    // The agencies' names, read once.
    QHash<QString, QString> agencyNames;
    if (m_pDb) {
        CKxTabArray agencies;
        CGzPay().SelectRecords(m_pDb, 0, QString(), QString(), &agencies);
        for (const CKxTab& a : agencies)
            agencyNames.insert(a.CodeValue(), a.NameValue());
    }
    for (int row = 0; row < m_rows.size(); ++row) {
        const CGzBookRow* r = firstOf.value(RowKey(row), nullptr);
        if (!r)
            continue;
        QStringList& cells = m_rows[row];
        // The name is empty without an agency or with an unknown code. The combined cell then
        // holds just the account number; otherwise it is the name directly followed by the number.
        const QString name = r->BANK.isEmpty() ? QString() : agencyNames.value(r->BANK);
        if (agencyColumn >= 0)
            cells[agencyColumn] = r->BANK;
        if (accountColumn >= 0)
            cells[accountColumn] = r->BNO;
        if (agencyAccountColumn >= 0)
            cells[agencyAccountColumn] = name + r->BNO;
        // Only documents that reserve a third hidden cell get the agency name there.
        if (m_nExtraCells >= 3)
            cells[m_nShownColumns + 2] = name;
    }
}

// ===== Report columns and rows ==================================================================

void CGzDoc::AddDepartmentColumns(CFormDefinition& definition)
{
    // Identities 20 to 22 also occur among the employee columns with another meaning. That works
    // because AddKeyColumns gives a sheet one set of key columns, not both.
    definition.AddColumn(20, 610, 0, 0, QStringLiteral("代码/STRING DIGIT/LEFT"));
    definition.AddColumn(21, 610, 0, 0, QStringLiteral("名称/MDBSTRING/LEFT"));
    definition.AddColumn(123, 1606, 0, 0, QStringLiteral("部门/MDBSTRING/LEFT"));
    definition.AddColumn(22, 606, 0, 0, QStringLiteral("负责人/MDBSTRING/LEFT"));
    if ((m_nKind == 0 || m_nKind == 2) && m_nGroup == 2)
        definition.AddColumn(103, 303, 0, 0, QStringLiteral("人数/NUMBER/RIGHT"));
}

void CGzDoc::AddStyleColumns(CFormDefinition& definition)
{
    definition.AddColumn(30, 610, 0, 0, QStringLiteral("代码/STRING DIGIT/LEFT"));
    definition.AddColumn(31, 610, 0, 0, QStringLiteral("名称/MDBSTRING/LEFT"));
    definition.AddColumn(132, 1606, 0, 0, QStringLiteral("项目/MDBSTRING/LEFT"));
    definition.AddColumn(103, 303, 0, 0, QStringLiteral("人数/NUMBER/RIGHT"));
}

void CGzDoc::AddAgencyColumns(CFormDefinition& definition)
{
    definition.AddColumn(40, 610, 0, 0, QStringLiteral("代码/STRING DIGIT/LEFT"));
    definition.AddColumn(41, 1212, 0, 0, QStringLiteral("机构名称/MDBSTRING/LEFT"));
    definition.AddColumn(143, 1606, 0, 0, QStringLiteral("机构/MDBSTRING/LEFT"));
    definition.AddColumn(42, 606, 0, 0, QStringLiteral("负责人/MDBSTRING/LEFT"));
    if ((m_nKind == 0 || m_nKind == 2) && m_nGroup == 3)
        definition.AddColumn(103, 303, 0, 0, QStringLiteral("人数/NUMBER/RIGHT"));
}

// Makes one row per record, even if no amounts follow. It writes two hidden cells, so the document
// must have at least that many; a managerId of -1 means the records have no such column.
void CGzDoc::FillGroupRows(const CKxTabArray& records, int codeId, int nameId, int textId, int managerId)
{
    m_rows.clear();
    m_rowFlags.clear();
    const int code = FindValueColumn(codeId), name = FindValueColumn(nameId), text = FindValueColumn(textId),
              manager = managerId >= 0 ? FindValueColumn(managerId) : -1;
    for (const CKxTab& record : records) {
        AppendEmptyRow();
        QStringList& cells = m_rows.last();
        cells[m_nShownColumns] = record.CodeValue();
        cells[m_nShownColumns + 1] = record.NameValue();
        if (code >= 0)
            cells[code] = record.CodeValue();
        if (name >= 0)
            cells[name] = record.NameValue();
        if (text >= 0)
            cells[text] = record.GetCodeNameText();
        if (manager >= 0) {
            // The field is looked up by name, because this method serves record types with
            // different fields.
            const int mgr = record.FindColumn(QStringLiteral("MGR"));
            cells[manager] = mgr >= 0 ? record.TextValue(mgr) : QString();
        }
    }
}

void CGzDoc::FillDepartmentRows()
{
    CKxTabArray all, chosen;
    CKxDep departments;
    const QString unit = GetUnitCode();
    // Sorting by code puts each department directly before its sub-departments, which
    // AddRowToTotals needs to recognise a parent.
    departments.SelectRecords(m_pDb, 6, QStringLiteral("Where ") + AppendUnitCondition(0, &unit),
                              QStringLiteral("Order By KNO"), &all);
    const QStringList selected = m_dep.CodeValue().split(u';', Qt::SkipEmptyParts);
    for (const CKxTab& d : all) {
        bool take = selected.isEmpty();
        // Takes the chosen departments with everything below and above them: for 0102 these are
        // 01, 0102 and 010201, but not 0101. With no choice all departments are taken.
        for (const QString& s : selected)
            take = take || d.CodeValue().startsWith(s.trimmed()) || s.trimmed().startsWith(d.CodeValue());
        if (take)
            chosen.Add(d);
    }
    FillGroupRows(chosen, 20, 21, 23, 22);
}

void CGzDoc::FillStyleRows()
{
    CKxTabArray styles;
    // All styles get a row whatever the selection; the selection limits the amounts that are
    // posted later.
    CGzXmc().SelectRecords(m_pDb, 0, QString(), QStringLiteral("Order By KNO"), &styles);
    FillGroupRows(styles, 30, 31, 32, -1);
}

void CGzDoc::FillAgencyRows()
{
    CKxTabArray agencies;
    CGzPay().SelectRecords(m_pDb, 0, QString(), QStringLiteral("Order By KNO"), &agencies);
    FillGroupRows(agencies, 40, 41, 43, 42);
}

// Expects the rows to be there already and only adds amounts and head counts to them. `column` is
// the GzBook field to group by and has to hold the same codes as the row keys.
void CGzDoc::LoadGroupRows(const QString& column, bool agencyOnly)
{
    const QString unit = GetUnitCode();
    const QString where = BuildGzBookRangeWhere(false, m_strFrom, m_strTo, unit, QString(), m_dep.CodeValue(),
                                                QString(), m_xmc.CodeValue(), m_pay.CodeValue(), m_pDb);
    CGzBookRowArray sums;
    bool ok = true;
    CGzBookRow().SumRows(m_pDb, column, false, agencyOnly, where, sums, &ok);
    if (!ok)
        KxError(m_pDb->LastError());
    PostAmountsByItem(sums);
    const int people = FindValueColumn(3);
    // Without a head count column the second query is not needed.
    if (people < 0)
        return;
    QString clause = where;
    // The range condition may be empty, so the extra test has to bring its own Where in that case
    // and an And otherwise.
    if (agencyOnly)
        clause += (clause.trimmed().isEmpty() ? QStringLiteral(" Where ") : QStringLiteral(" And ")) + QStringLiteral("BANK<>''");
    QStringList groups[1];
    // Grouping by code and employee returns one line per employee within a group, however many
    // items were stored. Counting how often a code occurs therefore counts people.
    m_pDb->QueryStringColumns(QStringLiteral("Select rtrim(") + column + QStringLiteral(") From GzBook") + clause
                                  + QStringLiteral(" Group By ") + column + QStringLiteral(",KNO"),
                              QString(), QVariantList(), groups, 1, &ok);
    if (!ok)
        KxError(m_pDb->LastError());
    // Departments and agencies count the people of their sub-groups; styles their own.
    const bool prefix = column != QLatin1String("XMC");
    QHash<QString, int> counts;
    for (const QString& g : std::as_const(groups[0]))
        ++counts[g];
    for (int r = 0; r < m_rows.size(); ++r) {
        const QString key = RowKey(r);
        int n = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            // With 3 people in 0101 and 2 in 0102, row 01 shows 5. The test for an empty key keeps
            // a row without a code from matching every group.
            if (it.key() == key || (prefix && !key.isEmpty() && it.key().startsWith(key)))
                n += it.value();
        }
        m_rows[r][people] = QString::number(n);
    }
}

// The rows come first, because the loader finds its targets by their keys; the same holds for the
// style and agency versions below.
void CGzDoc::LoadDepartmentRows()
{
    FillDepartmentRows();
    LoadGroupRows(QStringLiteral("DW"), false);
}

void CGzDoc::LoadStyleRows()
{
    FillStyleRows();
    LoadGroupRows(QStringLiteral("XMC"), false);
}

void CGzDoc::LoadAgencyRows()
{
    FillAgencyRows();
    // Asks for rows with a paying agency only, in the amounts and in the head count alike.
    LoadGroupRows(QStringLiteral("BANK"), true);
}

// Months 1 to 12 become 150 to 161, shown columns with the identities 50 to 61, and the total is
// 62. PostAmountsByMonth looks them up by these numbers. A text item has no total column, since
// texts cannot be summed.
void CGzDoc::AddMonthColumns(CFormDefinition& definition)
{
    const bool unpaid = IsUnpaidTable();
    const bool text = !unpaid && m_xm.IsText() == 1;
    for (int m = 1; m <= 12; ++m) {
        const QString head = QString::number(m) + QStringLiteral("月/");
        if (unpaid)
            definition.AddColumn(149 + m, 303, 0, 2, head + QStringLiteral("NUMBER/MID"));
        else
            definition.AddColumn(149 + m, 606, 0, text ? 0 : 2,
                                 head + (text ? QStringLiteral("MDBSTRING/LEFT") : QStringLiteral("NUMBER/RIGHT")));
    }
    if (!text)
        definition.AddColumn(162, 614, 0, 2, QStringLiteral("合计/NUMBER/RIGHT"));
}

// Only periods that occur in the sums get a row. Sorting them as text is sorting by time, because
// year and month have a fixed width.
void CGzDoc::FillPeriodRows(const CGzBookRowArray& sums)
{
    m_rows.clear();
    m_rowFlags.clear();
    QStringList periods;
    for (const CGzBookRow& r : sums)
        periods.append(r.KNO);
    periods.removeDuplicates();
    periods.sort();
    const int month = FindValueColumn(30);
    for (const QString& period : std::as_const(periods)) {
        AppendEmptyRow();
        // The period is the row key. For the shown month six GBK bytes are cut off, four digits
        // and the two bytes of 年.
        m_rows.last()[m_nShownColumns] = period;
        // Without the year and 年: "03月".
        if (month >= 0)
            m_rows.last()[month] = GbkMid(FormatDateText(period), 6);
    }
}

// Spreads one item over the twelve month columns. The row comes from the key, as in
// PostAmountsByItem, and the column from the month of the posting.
void CGzDoc::PostAmountsByMonth(const CGzBookRowArray& rows)
{
    const bool hierarchy = m_nKind == 3 && (m_nGroup == 2 || m_nGroup == 3);
    const bool text = m_xm.IsText() == 1;
    const int total = FindValueColumn(62);
    QMultiHash<QString, int> rowsOfKey;
    for (int r = 0; r < m_rows.size(); ++r) {
        if (!RowKey(r).isEmpty())
            rowsOfKey.insert(RowKey(r), r);
    }
    for (const CGzBookRow& r : rows) {
        // Characters 5 and 6 of the period: "202403" gives 3. Periods without a valid month are
        // passed over.
        const int month = TextToInt(r.T.mid(4, 2));
        if (month < 1 || month > 12)
            continue;
        // May be -1 when the month is hidden; its amount still goes into the total below, so the
        // total can exceed the sum of the visible months.
        const int column = FindValueColumn(49 + month);
        QList<int> targets;
        if (hierarchy) {
            for (int length = 1; length <= r.KNO.size(); ++length)
                targets += rowsOfKey.values(r.KNO.left(length));
        } else if (rowsOfKey.contains(r.KNO)) {
            // The first row of the key only.
            const QList<int> all = rowsOfKey.values(r.KNO);
            // The hash does not return rows from top to bottom, so the smallest index is picked to
            // find the topmost row.
            targets.append(*std::min_element(all.begin(), all.end()));
        }
        for (int target : std::as_const(targets)) {
            QStringList& cells = m_rows[target];
            if (column >= 0)
                cells[column] = text ? r.SY : DoubleToText(TextToDouble(cells[column]) + r.My);
            if (!text && total >= 0)
                cells[total] = DoubleToText(TextToDouble(cells[total]) + r.My);
        }
    }
}

// The group numbers must mean the same here and in LoadRowsByGroup: the loader fills the
// identities that this method adds.
void CGzDoc::AddKeyColumns(CFormDefinition& definition)
{
    switch (m_nGroup) {
    case 2: AddDepartmentColumns(definition); break;
    case 3: AddAgencyColumns(definition); break;
    case 4: AddStyleColumns(definition); break;
    default: AddEmployeeColumns(definition); break;
    }
}

void CGzDoc::LoadRowsByGroup()
{
    switch (m_nGroup) {
    case 2: LoadDepartmentRows(); break;
    case 3: LoadAgencyRows(); break;
    case 4: LoadStyleRows(); break;
    // The remaining groups list employees; group 1 asks for rows with a paying agency only.
    default: LoadEmployeeRows(m_nGroup == 1); break;
    }
}

void CGzDoc::MakeEmployeeItemColumns(CFormDefinition& definition)
{
    // Clears the definition so that a rebuild does not add columns twice. The base runs last and
    // therefore sees the complete list.
    definition.aColumns.clear();
    AddEmployeeColumns(definition);
    AddItemColumns(definition);
    CKxDoc::MakeDefaultColumns(definition);
}

// With `select` FALSE the caller has to fill m_employees before each call, because the list is
// emptied at the end.
void CGzDoc::LoadEmployeeRows(bool agencyOnly, bool select)
{
    const QString unit = GetUnitCode();
    if (select) {
        m_employees.RemoveAll();
        SelectEmployeesWithRows(m_pDb, m_strFrom, m_strTo, unit, QString(), m_xmc.CodeValue(), m_pay.CodeValue(),
                                m_dep.CodeValue(), &m_employees);
    }
    CGzBookRowArray sums;
    bool ok = true;
    CGzBookRow().SumByEmployeeAndItem(m_pDb, agencyOnly, m_strFrom, m_strTo, unit, QString(), m_xmc.CodeValue(),
                                      m_pay.CodeValue(), m_dep.CodeValue(), sums, &ok);
    if (!ok)
        KxError(m_pDb->LastError());
    // Puts the employees into the order of the sums. This has to happen before the rows are made,
    // as their order and serial numbers follow the list.
    if (agencyOnly)
        OrderRecordsByRows(m_employees, sums);
    // Filling replaces all rows, so the amounts can only be posted after it.
    FillEmployeeRows(m_employees);
    PostAmountsByItem(sums);
    m_employees.RemoveAll();
}
