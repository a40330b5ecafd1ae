/*
 * Keeps one dated table of prices or stock levels in a grid, where each cell starts from the value
 * in force before the date and is overlaid with the date's own. Control runs from InitDocument,
 * which restores the filters and dates, through CanOpen, which chooses the table, and LoadFormat,
 * which fits the columns to the value kinds, to LoadData and later SaveData. Hidden cells behind
 * the shown ones carry the earlier values, and painting and saving both compare with them. The
 * view holds no table data: it asks the document for cells, colours and steps, and refreshes after
 * a step.
 */
#include "ChxjDoc.h"

#include "BusyWindow.h"
#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "ChMxbView.h"
#include "ChxjDateDialogs.h"
#include "FormDefinition.h"
#include "FormItem.h"
#include "InventoryParams.h"
#include "KxArray.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "LedgerMenus.h"
#include "PchDoc.h"

#include <QHash>
#include <QKeyEvent>
#include <QMenu>

namespace {

// Tolerance for treating a double as zero or two doubles as equal, since values pass through text,
// rounding and division by the unit factor.
constexpr double kChxjTiny = 0.0000001;
constexpr int kChxjValueColumn = 50;

// Only the last two digits of the type identify a column, so types 50 and 150 both count as value
// columns. Compare ids through this function, not nType directly.
int ChxjColumnId(const CFormItem& column) { return column.nType % 100; }

// The code a value column stands for: the variable of its spec.
QString ChxjKindOf(const CFormItem& column)
{
    // The parser fills every part of the spec, so each needs a variable although only the formula
    // part is kept. MakeDefaultColumns puts the kind's code there as the last part.
    QString name, type, align, formula;
    int kind = 0, scale = 0, total = 0, wrap = 0, abbreviate = 0;
    ParseColumnSpec(column, name, type, align, kind, formula, scale, total, wrap, abbreviate);
    return formula;
}

// Pads the result to three parts, so callers may index [0] to [2] without a size check even when
// the cell is empty or missing.
QStringList SplitChxjUnits(const QString& cell)
{
    QStringList parts = cell.split(u'\n');
    while (parts.size() < 3)
        parts.append(QString());
    return parts;
}

} // namespace

CChxjDoc::CChxjDoc() { m_nListMode = 3; }
CChxjDoc::~CChxjDoc() = default;

// False covers an empty list as well as a failed read, and CanOpen answers both with the same
// message.
bool CChxjDoc::LoadValueKinds()
{
    return CChx::LoadKinds(m_pDb, m_nKind != 0, &m_valueKinds) > 0;
}

// Counterpart of SaveOpenMode: item 0 is the class, item 1 the category and the rest are dates.
// Padding to two items keeps both index reads valid when nothing was stored yet.
void CChxjDoc::InitDocument()
{
    m_nKind = m_entry.nForm != 0 ? 1 : 0;
    m_nExtraCells = 3;
    QStringList& items = OpenItems();
    while (items.size() < 2)
        items.append(QString());
    m_header.Clear();
    m_header.CHZ = items[0];
    m_header.CHD = items[1];
    m_chosenDates = items.mid(2);
    m_nDateIndex = 0;
    m_bExisting = true;
    // Stays false until LoadData succeeds, which keeps the window read-only and makes SaveData
    // refuse.
    m_bLoaded = false;
    if (m_pDb)
        LoadValueKinds();
    // The prices are the book's, not one unit's.
    SetCurrentUnit(QString());
}

void CChxjDoc::SaveOpenMode()
{
    // The order must match what InitDocument reads back. The items are replaced before the base
    // method runs, so it finds the current filters and dates.
    QStringList items{m_header.CHZ, m_header.CHD};
    items += m_chosenDates;
    OpenItems() = items;
    CKxDoc::SaveOpenMode();
}

// Changes nothing when cancelled. On success the date list is left empty, because the new table is
// not stored yet; SaveData adds its date once the save has worked.
bool CChxjDoc::AskNewDate()
{
    CChxjDateDlg dialog(m_pDb, m_nKind, true, QString());
    if (dialog.DoModal() != IDOK)
        return false;
    m_header.T = dialog.Date();
    m_chosenDates.clear();
    m_nDateIndex = 0;
    return true;
}

bool CChxjDoc::CanOpen(int mode)
{
    Q_UNUSED(mode);
    if (m_valueKinds.GetSize() == 0 && !LoadValueKinds()) {
        KxError(QStringLiteral("没有设置销售价种！"));
        return false;
    }
    // Read again even when kinds were already held, so that kinds added or removed since
    // InitDocument are known to LoadFormat and to the save.
    LoadValueKinds();
    CChxjOpenDlg dialog(m_pDb, m_nKind);
    dialog.m_strItemClass = m_header.CHZ;
    dialog.m_strItemCategory = m_header.CHD;
    dialog.m_dates = m_chosenDates;
    if (dialog.DoModal() != IDOK)
        return false;
    m_header.CHZ = dialog.m_strItemClass;
    m_header.CHD = dialog.m_strItemCategory;
    m_chosenDates = dialog.m_dates;
    m_nDateIndex = 0;
    m_bExisting = !dialog.List()->m_bNew;
    // An existing table opens at the first chosen date, and opening fails if no date was chosen. A
    // new table gets its date from the second dialog instead.
    if (m_bExisting) {
        m_header.T = m_chosenDates.value(0);
        return !m_header.T.isEmpty();
    }
    return AskNewDate();
}

bool CChxjDoc::IsReadOnly()
{
    // All four conditions must hold for editing: rows loaded, current operator is the maker, no
    // reviewer, and the right for this kind. For a new table LoadData makes the current operator
    // the maker, so the second condition holds at once.
    return !m_bLoaded || m_header.OPR[0] != KxContext().GetOperatorCode() || !m_header.OPR[1].isEmpty()
           || !HasModuleRight(7, CChxjRecord::GetRightCode(m_nKind, true));
}

int CChxjDoc::ValueColumnCount(const CFormDefinition& definition) const
{
    int count = 0;
    for (const CFormItem& c : definition.aColumns)
        if (ChxjColumnId(c) == kChxjValueColumn)
            ++count;
    return count;
}

void CChxjDoc::LoadFormat()
{
    CKxDoc::LoadFormat();
    QStringList kinds;
    for (int i = 0; i < m_valueKinds.GetSize(); ++i)
        kinds.append(m_valueKinds[i].CodeValue());
    QStringList columns;
    for (const CFormItem& c : std::as_const(m_def.aColumns))
        if (ChxjColumnId(c) == kChxjValueColumn)
            columns.append(ChxjKindOf(c));
    // The two loops compare the codes as sets, so column order does not matter. With kinds A and
    // B, columns A, B, C fail the first loop because C is gone, and column A alone fails the
    // second because B has no column.
    bool current = true;
    for (const QString& code : std::as_const(columns))
        current = current && kinds.contains(code);
    for (const QString& code : std::as_const(kinds))
        current = current && columns.contains(code);
    if (current)
        return;
    // Every stored form of this kind loses its columns and heading words.
    // A failed delete has shown its error; the stored columns then stay (a save refuses a
    // column whose kind is gone).
    const int flag = m_def.nFlag;
    for (const char* table : {"KxFormFormula", "KxFormTopWord"})
        if (!m_pDb->Execute(QStringLiteral("Delete From ") + QLatin1String(table) + QStringLiteral(" WHERE nFlag=?"),
                            QString(), {flag}, 128, true))
            return;
    // Loaded a second time because m_def still holds the columns whose stored form was just
    // deleted.
    CKxDoc::LoadFormat();
    if (m_nKind == 0)
        KxInfo(QStringLiteral("销售价种发生了变化，系统重新生成了价格表栏！"));
}

void CChxjDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.nOpen = 0;
    definition.nTopNum = 2;
    definition.sName = QStringLiteral("#co_name") + CChxjRecord::GetCaption(m_nKind, true);
}

void CChxjDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddSequenceColumn(definition);
    AddItemColumns(definition);
    // Each kind gets one column whose spec starts with the kind's name and ends with its code.
    // ChxjKindOf reads that code back, so changing the layout of this string would break matching
    // columns to kinds.
    for (int i = 0; i < m_valueKinds.GetSize(); ++i) {
        definition.AddColumn(kChxjValueColumn, 814, 0, 6,
                             m_valueKinds[i].NameValue() + QStringLiteral("/NUMBER 0/RIGHT/0/0000/")
                                 + m_valueKinds[i].CodeValue());
    }
    MarkValueColumns(definition);
}

int CChxjDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    switch (ChxjColumnId(definition.aColumns.value(position))) {
    case 1: case 5: case kChxjValueColumn: return 1;
    case 7: return GetInventoryParamInt(13, m_pDb) ? 2 : 0;
    case 8: return GetInventoryParamInt(2, m_pDb) ? 2 : 0;
    default: return 2;
    }
}

// The names starting with #ch_ in these notes are filled by SetModulePrintVariables; a name
// changed here must be changed there too.
void CChxjDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    definition.AddHeadNote(0, 0, 0, 1, 0, QStringLiteral("类组"), QStringLiteral("类组：#ch_chzd"));
    definition.AddHeadNote(0, 0, 44, 1, 0, QStringLiteral("时间"), QStringLiteral("#ch_t"));
    definition.AddHeadNote(0, 0, 88, 1, 0, QStringLiteral("页码"), QStringLiteral("#normal_print第 #pp/#pt 页"));
    definition.AddHeadNote(0, 0, 89, 1, 0, QStringLiteral("套打页码"), QString());
    definition.AddHeadNote(1, 0, 0, 1, 0, QStringLiteral("单位"), QStringLiteral("单位：#co_name"));
    definition.AddHeadNote(1, 0, 30, 1, 0, QStringLiteral("主管"), QStringLiteral("主管：#co_manager"));
    definition.AddHeadNote(1, 0, 60, 1, 0, QStringLiteral("复核"), QStringLiteral("复核：#ch_fh"));
    definition.AddHeadNote(1, 0, 90, 1, 0, QStringLiteral("操作"), QStringLiteral("制表：#ch_cz"));
}

void CChxjDoc::SetModulePrintVariables()
{
    QString group;
    if (!m_header.CHZ.isEmpty())
        group = CChz::GetClassName(TextToInt(m_header.CHZ));
    if (!m_header.CHD.isEmpty()) {
        CChd category;
        CKxTabArray found;
        category.LoadByKey(m_pDb, 0, m_header.CHD, &found, CKxTab::MATCH_KEY, nullptr, 0);
        // A category that cannot be found still prints its bare code. When both filters are set,
        // class and category are joined by a dash; when neither is, the text is empty.
        const QString text = found.GetSize() > 0 ? m_header.CHD + found[0].NameValue() : m_header.CHD;
        group = group.isEmpty() ? text : group + QStringLiteral("－") + text;
    }
    SetPrintVariable(QStringLiteral("#ch_chzd"), group, QStringLiteral("类组"));
    SetPrintVariable(QStringLiteral("#ch_t"), FormatDateText(m_header.T), QStringLiteral("时间"));
    SetPrintVariable(QStringLiteral("#ch_cz"), GetOperatorName(m_header.OPR[0]), QStringLiteral("操作"));
    SetPrintVariable(QStringLiteral("#ch_fh"), GetOperatorName(m_header.OPR[1]), QStringLiteral("复核"));
}

void CChxjDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base runs first so that the cases below have the last word: for these three commands the
    // text is replaced and remove is reset to false.
    CKxDoc::GetCommandText(command, remove, text);
    switch (command) {
    case 43012:
        text = QStringLiteral("上一张");
        remove = false;
        break;
    case 43013:
        text = QStringLiteral("下一张");
        remove = false;
        break;
    case 43050:
        text = QStringLiteral("图片");
        remove = false;
        break;
    default: break;
    }
}

QString CChxjDoc::GetCellTip(QString& text, void* view, int row, int column, const QString& area)
{
    Q_UNUSED(view);
    text.clear();
    if (area != QLatin1String("TEXT") || column < 0 || column >= m_columnPositions.size())
        return text;
    // The shown column is first mapped to its position in the definition, because the two differ
    // when columns are hidden. Value columns have id 50 and so fall outside the range 1 to 19 and
    // give no tip.
    const int id = ChxjColumnId(m_def.aColumns.value(m_columnPositions[column]));
    const QString code = m_rows.value(row).value(FindValueColumn(1));
    if (id < 1 || id > 19 || code.isEmpty())
        return text;
    CCh item;
    const QString unit = GetUnitCode();
    item.ValidateCodeInput(text, m_pDb, 0, &unit, code, 0);
    return text;
}

// ----- Rows ------------------------------------------------------------------------------------

void CChxjDoc::LoadData()
{
    CBusyWindow busy;
    const int n = m_nShownColumns;
    // Must be set before any row is made, since the code below writes up to index 2n + 2. With n =
    // 8, cell 8 is the name, 9 the units, 10 the marker and 11 to 18 the earlier values.
    m_nExtraCells = n + 3;
    m_rows.clear();
    m_rowFlags.clear();
    m_bLoaded = false;

    CCh reader;
    CKxTabArray items;
    QList<QList<int>> none;
    const bool catalogueRead = reader.SelectRecordsWith(
        m_pDb, 0, CCh::BuildClassCondition(m_header.CHZ, m_header.CHD, 1, m_pDb), QString(), QStringList(), items,
        none);
    CChxjRecordArray around[2];
    // The values are not read when the catalogue failed. In around, index 0 holds the date's own
    // rows and index 1 the values in force before it.
    const bool valuesRead =
        catalogueRead && CChxjRecord().ReadAtDate(m_pDb, m_nKind, m_header.CHZ, m_header.CHD, m_header.T, around);
    // The database layer has shown the failed statement; the window stays empty and read-only.
    if (!catalogueRead || !valuesRead)
        return;
    if (m_bExisting) {
        m_header.ReadMakers(m_pDb, m_nKind, m_header.T);
    } else {
        // A new table: the values in force before it, made by this operator.
        m_header.OPR[0] = KxContext().GetOperatorCode();
        m_header.OPR[1].clear();
    }

    // The shown value columns by kind code.
    QHash<QString, int> columnOfKind;
    for (int k = 0; k < n; ++k) {
        const CFormItem& c = m_def.aColumns[m_columnPositions[k]];
        // If two columns carry the same kind, only the first is filled.
        if (ChxjColumnId(c) == kChxjValueColumn && !columnOfKind.contains(ChxjKindOf(c)))
            columnOfKind.insert(ChxjKindOf(c), k);
    }
    // The rows of each item, earlier ones first so that the day's replace them.
    QHash<QString, QList<const CChxjRecord*>> byItem[2];
    // The lists hold pointers into around, so neither array may be changed until all rows are
    // built.
    for (int a = 0; a < 2; ++a)
        for (const CChxjRecord& r : std::as_const(around[a]))
            byItem[a][r.KNO].append(&r);

    ColumnTable table(this);
    for (int i = 0; i < items.GetSize(); ++i) {
        const auto& item = static_cast<const CCh&>(items[i]);
        const QString code = item.CodeValue();
        const double factor = item.NumValue(CCh::kFactor);
        // In the price list an item with a non-zero factor gets two rows, one for each unit. In
        // the level list it keeps one row, whose unit comes from the stored record.
        const int units = m_nKind == 0 && std::fabs(factor) >= kChxjTiny ? 2 : 1;
        for (int unit = 0; unit < units; ++unit) {
            QStringList row;
            QString flags;
            MakeEmptyRow(row, flags);
            m_rows.append(row);
            m_rowFlags.append(flags);
            const int r = int(m_rows.size()) - 1;
            m_rows[r][n] = item.GetNameWithOrigin();
            SetCell(r, 1, code);
            SetCell(r, 2, item.GetNameWithOrigin());
            SetCell(r, 3, item.NameValue());
            SetCell(r, 4, item.TextValue(CCh::kSpec));
            SetCell(r, 6, item.TextValue(CCh::kOrigin));
            SetCell(r, 7, item.TextValue(CCh::kPosition));
            SetCell(r, 8, item.TextValue(CCh::kBarCode));
            int marker = unit;
            // The earlier values go first and fill both the shown cell and its hidden copy; the
            // date's rows then overwrite the shown cell only. Earlier 10 and 12 on the date leave
            // 12 shown and 10 hidden; without a row on the date both are 10 and the cell is
            // painted grey.
            for (const int a : {1, 0}) {
                for (const CChxjRecord* v : byItem[a].value(code)) {
                    if (m_nKind == 0 && v->DW != unit)
                        continue;
                    const int k = columnOfKind.value(v->CHX, -1);
                    if (k < 0)
                        continue;
                    double value = v->PR;
                    // Levels are stored in the small unit even when entered in the big one. A
                    // stored 60 with DW 1 and factor 12 is shown as 5, and the marker moves the
                    // row to the big unit. CollectValuesToSave multiplies back.
                    if (m_nKind != 0 && v->DW == 1 && factor > kChxjTiny) {
                        value = v->PR / factor;
                        marker = 1;
                    }
                    m_rows[r][k] = DoubleToText(value);
                    if (a == 1)
                        m_rows[r][n + 3 + k] = DoubleToText(value);
                }
            }
            // CollectValuesToSave takes the big unit's name from this cell and GetCellChoices
            // builds the unit list from it, so the order of the three parts matters.
            m_rows[r][n + 1] = item.TextValue(CCh::kUnit) + u'\n' + item.TextValue(CCh::kBigUnit) + u'\n'
                               + QString::asprintf("%lf", factor);
            m_rows[r][n + 2] = QString::number(marker);
            SetCell(r, 5, marker == 1 ? item.TextValue(CCh::kBigUnit) : item.TextValue(CCh::kUnit));
        }
    }
    // Set only after every row is complete, since it opens the table for editing and saving.
    m_bLoaded = true;
}

QString CChxjDoc::PreviousValue(int row, int column) const
{
    // An index out of range gives an empty string, so callers need no bounds check.
    return m_rows.value(row).value(m_nShownColumns + 3 + column);
}

bool CChxjDoc::IsValueColumn(int column) const
{
    return column >= 0 && column < m_columnPositions.size()
           && ChxjColumnId(m_def.aColumns.value(m_columnPositions[column])) == kChxjValueColumn;
}

bool CChxjDoc::ShowsPreviousValue(int row, int column) const
{
    if (!IsValueColumn(column))
        return false;
    const double previous = TextToDouble(PreviousValue(row, column));
    // An earlier value of zero or none never counts as shown, so blank cells are not reported as
    // carried over.
    return std::fabs(previous) > kChxjTiny
           && std::fabs(previous - TextToDouble(m_rows.value(row).value(column))) < kChxjTiny;
}

// Stops at the first bad row. It can also return false with no failing row, when the code column
// is absent or the catalogue cannot be read, so callers must not rely on failRow being set.
bool CChxjDoc::CollectValuesToSave(CChxjRecordArray& rows, QString& message, int* failRow)
{
    rows.clear();
    message.clear();
    const int n = m_nShownColumns;
    const int codeColumn = FindValueColumn(1);
    if (codeColumn < 0)
        return false;
    // The catalogue read once for every row.
    CCh reader;
    CKxTabArray items;
    QList<QList<int>> none;
    // Read without the class filter, so a code in any class is found; class and category are then
    // taken from the item as it is now.
    if (!reader.SelectRecordsWith(m_pDb, 0, QString(), QString(), QStringList(), items, none)) {
        message = m_pDb->LastError();
        return false;
    }
    QHash<QString, int> itemAt;
    for (int i = 0; i < items.GetSize(); ++i)
        itemAt.insert(items[i].CodeValue(), i);
    QStringList kinds;
    for (int i = 0; i < m_valueKinds.GetSize(); ++i)
        kinds.append(m_valueKinds[i].CodeValue());

    // Always returns false, so a check can record the reason and the row and leave in one
    // statement.
    const auto fail = [&](int row, const QString& text) {
        message = text;
        if (failRow)
            *failRow = row;
        return false;
    };
    for (int r = 0; r < m_rows.size(); ++r) {
        if (IsRowEmpty(r, false))
            continue;
        const QString code = m_rows[r].value(codeColumn).trimmed();
        if (code.isEmpty())
            return fail(r, QStringLiteral("未指定存货！"));
        const int at = itemAt.value(code, -1);
        if (at < 0)
            return fail(r, FormatString("存货<%s>不存在！", code));
        const auto& item = static_cast<const CCh&>(items[at]);
        const double factor = item.NumValue(CCh::kFactor);
        const QStringList units = SplitChxjUnits(m_rows[r].value(n + 1));
        const int unitColumn = FindValueColumn(5);
        // The unit shown in the cell decides, not the marker stored at load, because the user may
        // have picked the other unit since.
        const bool bigRow = unitColumn >= 0 && !units[1].isEmpty() && m_rows[r].value(unitColumn) == units[1];
        // The row is on the big unit but the item no longer has a factor, so a level could not be
        // converted; it would be multiplied by zero.
        if (bigRow && std::fabs(factor) < kChxjTiny)
            return fail(r, FormatString("存货：%s，单位发生了变化！", item.GetCodeNameText()));
        // One record serves the whole row: the fields set here stay the same, while CHX and PR are
        // replaced for each value column before it is appended.
        CChxjRecord record;
        record.T = m_header.T;
        record.OPR[0] = m_header.OPR[0];
        record.KNO = code;
        record.CHZ = item.TextValue(CCh::kClass);
        record.CHD = item.TextValue(CCh::kCategory);
        record.DW = bigRow ? 1 : 0;
        const int decimals = item.IntValue(m_nKind == 0 ? CCh::kPriceDecimals : CCh::kQtyDecimals);
        for (int k = 0; k < n; ++k) {
            if (!IsValueColumn(k))
                continue;
            record.CHX = ChxjKindOf(m_def.aColumns[m_columnPositions[k]]);
            if (!kinds.contains(record.CHX))
                return fail(r, QStringLiteral("此栏对应的销售价种已经不存在！"));
            double value = RoundDouble(TextToDouble(m_rows[r].value(k)), decimals);
            // A cell that rounds to zero yields no record, so zero cannot be stored as a value of
            // its own.
            if (std::fabs(value) < kChxjTiny)
                continue;
            if (value < -kChxjTiny)
                return fail(r, FormatString("%s不能为负数！", CChxjRecord::GetCaption(m_nKind, false)));
            // A value equal to the earlier one stays in force without a record. This test must
            // come before the conversion below, because the hidden cell holds the value as
            // LoadData showed it, already divided by the factor.
            if (std::fabs(value - TextToDouble(PreviousValue(r, k))) < kChxjTiny)
                continue;
            // Levels on the big unit are rounded to whole units first: 4.6 with factor 12 becomes
            // 5 and is stored as 60. Prices are stored as entered.
            if (m_nKind != 0 && bigRow)
                value = RoundDouble(value, 0) * factor;
            record.PR = value;
            rows.append(record);
        }
    }
    return true;
}

bool CChxjDoc::SaveData(int)
{
    m_nFailedRow = -1;
    if (!m_bLoaded)
        return false;
    const QString caption = CChxjRecord::GetCaption(m_nKind, true);
    // The lock is taken before the rows are collected, so checking and writing happen under the
    // same lock. Nothing may return between here and the unlock, or the lock would stay held.
    if (!m_pDb->LockExclusiveWrite(CChxjRecord::GetTableName(m_nKind), FormatString("保存%s", caption)))
        return false;
    CChxjRecordArray rows;
    QString message;
    bool saved = CollectValuesToSave(rows, message, &m_nFailedRow);
    if (saved)
        saved = CChxjRecord::SaveTable(m_pDb, m_nKind, m_header.CHZ, m_header.CHD, m_header.T, rows, &message);
    // Released before any message appears, so an open message box does not keep others from
    // writing.
    m_pDb->UnlockExclusiveWrite();
    if (!saved) {
        if (m_nFailedRow >= 0) {
            for (IKxDocView* v : GetViews())
                if (auto* form = dynamic_cast<CChxjView*>(v))
                    form->SetCurrentCell(m_nFailedRow, FindValueColumn(1), QStringLiteral("TEXT"));
        }
        if (!message.isEmpty())
            KxError(message);
        return false;
    }
    // An empty result is still a successful save; the user is only told that nothing differs from
    // the earlier values.
    if (rows.isEmpty())
        KxInfo(FormatString("与之前%s相比，没有改变%s！", caption, CChxjRecord::GetCaption(m_nKind, false)));
    // From here on LoadData reads the stored makers instead of naming the current operator, and
    // CanStep allows paging.
    m_bExisting = true;
    // A table saved again on a date already chosen keeps the date once, so paging still moves.
    if (!m_chosenDates.contains(m_header.T))
        m_chosenDates.append(m_header.T);
    // The stored values become the ones the cells are compared with.
    m_header.ReadMakers(m_pDb, m_nKind, m_header.T);
    return true;
}

// ----- Previous and next table ----------------------------------------------------------------

bool CChxjDoc::CanStep(bool next) const
{
    if (m_chosenDates.isEmpty() || !m_bExisting)
        return false;
    // With a single chosen date the neighbours are known only to the database, so this answers
    // true without a query and Step may still find nothing. With three dates, index 2 allows
    // previous but not next.
    if (m_chosenDates.size() == 1)
        return true;
    return next ? m_nDateIndex < m_chosenDates.size() - 1 : m_nDateIndex > 0;
}

// Only changes the date; the caller must refresh to load the rows, as OnCommand does.
bool CChxjDoc::Step(bool next)
{
    if (!CanStep(next))
        return false;
    QString target;
    int index = m_nDateIndex;
    if (m_chosenDates.size() <= 1) {
        CChxjRecordArray dates;
        CChxjRecord reader;
        if (reader.ListDates(m_pDb, m_nKind, QString(), QString(), &dates) < 2)
            return false;
        int at = -1;
        for (int i = 0; i < dates.size(); ++i)
            if (dates[i].T == m_header.T)
                at = i;
        // A date missing from the list starts from an end: next goes to the last entry, previous
        // to the first. Otherwise the position moves by one, so with three dates next from
        // position 2 gives 3 and is refused below.
        if (at < 0)
            at = next ? int(dates.size()) - 1 : 0;
        else
            at += next ? 1 : -1;
        if (at < 0 || at >= dates.size())
            return false;
        target = dates[at].T;
    } else {
        index += next ? 1 : -1;
        target = m_chosenDates.value(index);
    }
    // SaveModified comes last, so it runs only when there is a table to move to. It must also run
    // before the date changes, because SaveData writes under m_header.T.
    if (target.isEmpty() || target == m_header.T || !SaveModified())
        return false;
    m_nDateIndex = index;
    m_header.T = target;
    return true;
}

// ===== The view ==================================================================================

CChxjView::CChxjView(QWidget* parent) : CForthView(parent) {}
CChxjView::~CChxjView() = default;

// Null when no document of this type is attached, so every caller checks the result.
CChxjDoc* CChxjView::GetChxjDoc() const { return dynamic_cast<CChxjDoc*>(GetDocument()); }

bool CChxjView::IsCellEditable(int row, int column, const QString& area)
{
    CChxjDoc* doc = GetChxjDoc();
    if (doc && area == QLatin1String("TEXT") && column >= 0 && column < doc->m_columnPositions.size()) {
        const int id = ChxjColumnId(doc->m_def.aColumns.value(doc->m_columnPositions[column]));
        // The item columns come from the catalogue and cannot be typed over. This includes the
        // unit, id 5, whose choices come from GetCellChoices.
        if (id >= 1 && id <= 8)
            return false;
    }
    return CForthView::IsCellEditable(row, column, area);
}

bool CChxjView::GetCellChoices(int mode, int& handled, QSize& size, int row, int column, const QString& area)
{
    CChxjDoc* doc = GetChxjDoc();
    // Only the unit column of the level list with a still empty choice list is handled here;
    // everything else goes to the base.
    if (!doc || doc->m_nKind == 0 || area != QLatin1String("TEXT") || column < 0
        || column >= doc->m_columnPositions.size()
        || ChxjColumnId(doc->m_def.aColumns.value(doc->m_columnPositions[column])) != 5 || !Choices()
        || Choices()->count() > 0)
        return CForthView::GetCellChoices(mode, handled, size, row, column, area);
    // A re-synchronisation keeps a unit already chosen.
    if (mode == 1 && !doc->m_rows.value(row).value(column).isEmpty())
        return false;
    return AddItemUnitChoices(Choices(), doc->m_rows.value(row).value(doc->m_nShownColumns + 1));
}

QColor CChxjView::GetCellTextColor(int column, int row, const QString& area)
{
    // The parameters are column then row, the reverse of the other cell methods;
    // ShowsPreviousValue takes the row first.
    CChxjDoc* doc = GetChxjDoc();
    if (doc && area == QLatin1String("TEXT") && doc->ShowsPreviousValue(row, column))
        return QColor(127, 127, 127);
    return CForthView::GetCellTextColor(column, row, area);
}

bool CChxjView::DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area)
{
    CChxjDoc* doc = GetChxjDoc();
    if (!doc || area != QLatin1String("TEXT") || column < 0 || column >= doc->m_columnPositions.size()
        || doc->HasItemNameColumn())
        return false;
    // The definition and the alignments are both indexed by this position, not by the shown
    // column.
    const int position = doc->m_columnPositions[column];
    if (ChxjColumnId(doc->m_def.aColumns.value(position)) != 1)
        return false;
    const QStringList& cells = doc->m_rows.value(row);
    const QString code = cells.value(column);
    const QString text = code.isEmpty() ? code : code + u' ' + cells.value(doc->m_nShownColumns);
    DrawCellText(row, column, dc, text, doc->m_aligns.value(position), area, 0, false);
    return true;
}

void CChxjView::OnPrepareContextMenu(QMenu* menu)
{
    if (!menu)
        return;
    // Every entry is inserted before the same anchor, so they appear in the order of the calls.
    // The menu owns the actions and deletes them with itself.
    QAction* before = LedgerMenuAnchor(menu, true);
    const auto add = [&](int id, const QString& text) {
        auto* action = new QAction(text, menu);
        action->setData(id);
        menu->insertAction(before, action);
    };
    add(43012, QStringLiteral("上一张单据\tCtrl+PaUp"));
    add(43013, QStringLiteral("下一张单据\tCtrl+PaDn"));
    menu->insertSeparator(before);
    add(43050, QStringLiteral("图片 ...\tF8"));
    menu->insertSeparator(before);
}

bool CChxjView::IsCommandEnabled(int id)
{
    CChxjDoc* doc = GetChxjDoc();
    if (id == 43012 || id == 43013)
        return doc && doc->CanStep(id == 43013);
    if (id == 43050)
        return doc != nullptr;
    return CForthView::IsCommandEnabled(id);
}

bool CChxjView::OnCommand(int id)
{
    CChxjDoc* doc = GetChxjDoc();
    switch (id) {
    case 43012:
    case 43013:
        // Refreshes only after a real step. True is returned either way, so a refused step counts
        // as handled and does not reach the base.
        if (doc && doc->Step(id == 43013))
            OnRefresh();
        return true;
    case 43050:
        OnItemPictures();
        return true;
    default:
        return CForthView::OnCommand(id);
    }
}

void CChxjView::OnItemPictures()
{
    if (CChxjDoc* doc = GetChxjDoc())
        ShowStockItemPictures(doc->m_pDb, doc->m_rows.value(m_cur.nRow).value(doc->FindValueColumn(1)),
                              doc->GetUnitCode());
}

void CChxjView::keyPressEvent(QKeyEvent* e)
{
    // The modifiers must be exactly Ctrl; with Shift added the key goes to the base. The keys use
    // the same OnCommand path as the menu, so both behave alike.
    const bool ctrl = e->modifiers() == Qt::ControlModifier;
    if (ctrl && (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown)) {
        e->accept();
        OnCommand(e->key() == Qt::Key_PageUp ? 43012 : 43013);
        return;
    }
    if (e->key() == Qt::Key_F8 && e->modifiers() == Qt::NoModifier) {
        e->accept();
        OnCommand(43050);
        return;
    }
    CForthView::keyPressEvent(e);
}
