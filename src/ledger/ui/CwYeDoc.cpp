/*
 * Builds the account balance table and the table of balances with turnover, two forms of one class
 * told apart by m_bBalance. Opening texts and the dialog fill the filter members, LoadData passes
 * them to the ledger sums, and FillRows spreads each result row over the columns. What joins the
 * parts is the column id 10 + 5 × group + component: default columns, headings, column kinds and
 * totals work with the same formula. Hidden cells behind each row carry its key, leaf mark and
 * sign marks, which AddRowToTotals and the view's detail command read back.
 */
#include "CwYeDoc.h"

#include "BalanceOpenDlg.h"
#include "BusyWindow.h"
#include "CurrentUnitGuard.h"
#include "CwBookView.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "LedgerDocParts.h"
#include "LedgerMenus.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <QKeyEvent>
#include <QMenu>

namespace {

// The position in these tables is the number used in column ids: group 1 (借发) with component 4
// (金额) is 10 + 5 × 1 + 4 = 19. Reordering a table would relabel existing columns.
const char* const kYeGroupWords[6] = {"期初", "借发", "贷发", "期末", "借余", "贷余"};
const char* const kYeGroupTitles[6] = {"期初余额", "借方发生额", "贷方发生额", "期末余额", "借方余额", "贷方余额"};
const char* const kYeComponentWords[5] = {"数量", "单价", "外币", "汇率", "金额"};

int YeIdOf(const CFormItem& column)
{
    return column.nType % 100;
}

// The components a style shows (bit c for component c).
int YeStyleComponents(int style)
{
    // Bits 0 to 4 follow kYeComponentWords. Style 2 gives 1 + 2 + 16 = 19: quantity, unit price
    // and amount. Styles outside 0 to 4 show all five.
    switch (style) {
    case 0: return 1 << 4;
    case 1: return 1 << 0;
    case 2: return (1 << 0) | (1 << 1) | (1 << 4);
    case 3: return 1 << 2;
    case 4: return (1 << 2) | (1 << 3) | (1 << 4);
    default: return 0x1F;
    }
}

} // namespace

QList<int> BalanceStyleChoices(int modes)
{
    QList<int> styles{0};
    // Bit 0 of modes adds the quantity styles, bit 1 the foreign currency ones, and style 5 needs
    // both: modes 2 gives 0, 3, 4 and modes 3 gives 0 to 5.
    if (modes & 1)
        styles << 1 << 2;
    if (modes & 2)
        styles << 3 << 4;
    if ((modes & 3) == 3)
        styles << 5;
    return styles;
}

QString BalanceStyleText(int style)
{
    static const char* const names[6] = {"金额式", "数量式", "数量金额式", "外币式", "复币式", "数量复币式"};
    if (style < 0 || style > 5)
        return QString();
    return QString::number(style) + QLatin1Char(' ') + QString::fromUtf8(names[style]);
}

CCwYeDoc::CCwYeDoc()
{
    m_nExtraCells = HIDDEN_CELLS;
}

CCwYeDoc::~CCwYeDoc() = default;

// ===== Opening ===================================================================================

void CCwYeDoc::LoadOpenParams()
{
    m_strHelpTopic = QStringLiteral("查询余额及发生额表");
    m_nExtraCells = HIDDEN_CELLS;
    m_nTotalRows = 1;
    // A form number ending in 6 selects the balance table. This must be settled before the texts
    // are loaded, because the callback below reads it to set entry 10, the range flag.
    m_bBalance = m_entry.nForm % 10 == 6 ? 1 : 0;
    if (m_nModule <= 0)
        m_nModule = m_entry.nModule > 0 ? m_entry.nModule : 1;
    const QStringList list = LoadLedgerOpenTexts(m_pTemplate, kParameterCount, [this](QStringList& texts) {
        texts[10] = m_bBalance ? QStringLiteral("0") : QStringLiteral("1");
    });
    m_account = CCwPrj(m_nModule);
    m_account.CodeValue() = list[0];
    m_representative = m_account;
    m_bIncludeAux = TextToInt(list[1], 0);
    m_bAllSubAccounts = TextToInt(list[2], 0);
    m_bIncludeUnreviewed = TextToInt(list[3], 0);
    m_nStyle = TextToInt(list[4], 0);
    m_strYear = list[5];
    m_strMonths[0] = list[6];
    m_strMonths[1] = list[7];
    m_strDays[0] = list[8];
    m_strDays[1] = list[9];
    m_bRange = TextToInt(list[10], 0);
    // An empty carry-over entry means no filter, never flag 0.
    m_nCarryFlag = TextToInt(list[11], -1);
    for (int k = 0; k < 5; ++k)
        m_strAux[k] = list[12 + k];
}

void CCwYeDoc::SaveOpenMode()
{
    // The positions must match the indexes in LoadOpenParams: m_nCarryFlag is twelfth and so entry
    // 11, and the five items follow as 12 to 16. m_representative and m_bHasAux are not kept; the
    // dialog supplies them.
    QStringList list{m_account.CodeValue(),
                     QString::number(m_bIncludeAux),
                     QString::number(m_bAllSubAccounts),
                     QString::number(m_bIncludeUnreviewed),
                     QString::number(m_nStyle),
                     m_strYear,
                     m_strMonths[0],
                     m_strMonths[1],
                     m_strDays[0],
                     m_strDays[1],
                     QString::number(m_bRange),
                     QString::number(m_nCarryFlag)};
    for (const QString& a : m_strAux)
        list << a;
    if (m_pTemplate)
        m_pTemplate->m_openModes = list;
    CKxDoc::SaveOpenMode();
}

bool CCwYeDoc::CanOpen(int mode)
{
    Q_UNUSED(mode);
    return AskOpenParams();
}

bool CCwYeDoc::AskOpenParams()
{
    CBalanceOpenDlg dialog(m_pDb, m_bBalance ? 1 : 0, m_nModule, m_account.CodeValue(), m_strAux, m_strYear,
                           m_strMonths, m_strDays, m_nStyle, m_bIncludeUnreviewed, m_bIncludeAux, m_bAllSubAccounts);
    dialog.m_bRange = m_bRange;
    dialog.m_nCarryFlag = m_nCarryFlag;
    if (dialog.DoModal() != IDOK)
        return false;
    m_account = dialog.m_account;
    m_representative = dialog.m_representative;
    for (int k = 0; k < 5; ++k)
        m_strAux[k] = dialog.m_strAux[k];
    m_strYear = dialog.m_strYear1.isEmpty() ? dialog.m_strYear : dialog.m_strYear1;
    m_strMonths[0] = dialog.m_strMonth1;
    // Without a range the end repeats the start, so month 03 becomes 03 to 03 whatever m_strMonth2
    // holds.
    m_strMonths[1] = dialog.m_bRange ? dialog.m_strMonth2 : dialog.m_strMonth1;
    m_strDays[0] = dialog.m_strDay1;
    m_strDays[1] = dialog.m_bRange ? dialog.m_strDay2 : dialog.m_strDay1;
    m_bRange = dialog.m_bRange;
    m_nCarryFlag = dialog.m_nCarryFlag;
    m_nStyle = dialog.m_nStyle;
    m_bIncludeUnreviewed = dialog.m_bIncludeUnreviewed;
    m_bIncludeAux = dialog.m_bIncludeAux;
    m_bAllSubAccounts = dialog.m_bAllSubAccounts;
    m_nFamilyCount = dialog.m_nFamilyCount;
    m_bHasAux = dialog.m_bHasAux;
    m_bAuxRows = m_bAllSubAccounts && m_bHasAux && m_bIncludeAux ? 1 : 0;
    return true;
}

// ===== Rows ======================================================================================

void CCwYeDoc::LoadData()
{
    CBusyWindow busy;
    CCurrentUnitGuard unit(GetUnitCode());
    CLedgerBookContext context(m_pDb, m_nModule == 2 ? 2 : 1);
    QList<CBalanceSumRow> rows;
    const QString months[2] = {m_strMonths[0], m_strMonths[1]};
    const QString days[2] = {m_strDays[0], m_strDays[1]};
    const QString year = m_strYear.isEmpty() ? QString::number(GetAppEnvironment().m_nPY) : m_strYear;
    m_bAuxRows = m_bAllSubAccounts && m_bHasAux && m_bIncludeAux ? 1 : 0;
    context.SumBalanceAndTurnover(m_bBalance, m_nStyle, m_bAllSubAccounts, m_bAuxRows, m_bIncludeUnreviewed,
                                  m_nCarryFlag, year, months, days, m_representative.CodeValue(),
                                  m_account.CodeValue(), m_strAux, rows);
    FillRows(rows);
}

void CCwYeDoc::FillRows(const QList<CBalanceSumRow>& rows)
{
    m_rows.clear();
    m_rowFlags.clear();
    int code = -1, name = -1;
    int extra[5] = {-1, -1, -1, -1, -1};
    int values[6][5];
    for (int g = 0; g < 6; ++g)
        for (int c = 0; c < 5; ++c)
            values[g][c] = FindValueColumn(10 + 5 * g + c);
    code = FindValueColumn(1);
    name = FindValueColumn(2);
    for (int k = 0; k < 5; ++k)
        extra[k] = FindValueColumn(3 + k);
    const int hidden = m_nShownColumns;
    for (int i = 0; i < rows.size(); ++i) {
        const CBalanceSumRow& row = rows[i];
        QStringList cells;
        QString flags;
        MakeEmptyRow(cells, flags);
        // One mark per column position, not per id; '0' means the shown figure has its original
        // sign.
        QString marks(30, QLatin1Char('0'));
        cells[hidden + CELL_KEY] = row.key.KNO;
        for (int k = 0; k < 5; ++k)
            cells[hidden + CELL_AUX + k] = row.key.K[k];
        // A row is a leaf unless the next one lies below it, account and items alike.
        bool leaf = true;
        if (i + 1 < rows.size()) {
            const CVoucherLine& next = rows[i + 1].key;
            // Relies on sub-accounts and items following their parent directly. Without items,
            // 1002 before 100201 is no leaf, 100201 before 1003 is one, and so is the last row. An
            // auxiliary item that the next row does not continue makes the row a leaf even under
            // the same account.
            leaf = !(row.key.KNO.isEmpty() || next.KNO.startsWith(row.key.KNO));
            for (int k = 0; k < 5 && !leaf; ++k) {
                if (!row.key.K[k].isEmpty() && !next.K[k].startsWith(row.key.K[k]))
                    leaf = true;
            }
        }
        cells[hidden + CELL_LEAF] = leaf ? QStringLiteral("1") : QStringLiteral("0");
        int indent = 0;
        QString codeText = row.key.KNO;
        // An item row is indented by 2, plus 2 for each earlier slot that holds more than its
        // first character. With slots 0 and 1 filled, a row of slot 2 gets 6 spaces. The code is
        // shown without that first character.
        if (row.auxSlot >= 0) {
            indent = 2;
            for (int k = 0; k < row.auxSlot; ++k)
                indent += row.key.K[k].size() > 1 ? 2 : 0;
            codeText = row.key.K[row.auxSlot].mid(1);
        }
        // The name arrives as lines: the first is the name itself, the next five go to the columns
        // with ids 3 to 7, and a missing line gives an empty cell.
        const QStringList fields = row.name.split(QLatin1Char('\n'));
        const QString pad(indent, QLatin1Char(' '));
        if (code >= 0)
            cells[code] = pad + codeText;
        if (name >= 0)
            cells[name] = pad + fields.value(0);
        for (int k = 0; k < 5; ++k) {
            if (extra[k] >= 0)
                cells[extra[k]] = fields.value(1 + k);
        }
        auto write = [&](int g, int c, double v) {
            const int p = values[g][c];
            if (p >= 0)
                cells[p] = DoubleToText(v);
        };
        auto signedComponent = [](int c) { return c == 0 || c == 2 || c == 4; };
        if (m_bBalance) {
            // The closing balance picks the side: the sign of the amount decides, then quantity,
            // then foreign amount, and a row of zeros goes to debit. An amount of -500 with
            // quantity -10 is written as 500 and 10 in the credit columns.
            int sign = CompareToZero(row.values[3][4]);
            if (sign == 0)
                sign = CompareToZero(row.values[3][0]);
            if (sign == 0)
                sign = CompareToZero(row.values[3][2]);
            if (sign == 0)
                sign = 1;
            const int g = sign > 0 ? 4 : 5;
            for (int c = 0; c < 5; ++c)
                write(g, c, signedComponent(c) ? row.values[3][c] * sign : row.values[3][c]);
        } else {
            // Opening and closing balances are shown in the account's own direction, turnover as
            // it is. With F = -1 a closing balance of -800 appears as 800, and its column is
            // marked so that AddRowToTotals can undo the change.
            const int f = row.key.F == 0 ? 1 : row.key.F;
            for (int g = 0; g < 4; ++g) {
                const int m = g == 0 || g == 3 ? f : 1;
                for (int c = 0; c < 5; ++c) {
                    write(g, c, signedComponent(c) ? row.values[g][c] * m : row.values[g][c]);
                    const int p = values[g][c];
                    if (m != 1 && p >= 0 && p < marks.size())
                        marks[p] = QChar(1);
                }
            }
        }
        cells[hidden + CELL_MARKS] = marks;
        m_rows.append(cells);
        m_rowFlags.append(flags);
    }
}

int CCwYeDoc::AddRowToTotals(const QStringList& row, QList<double>& sums)
{
    // Parents already contain their sub-accounts: 1002 with 300 over 100201 with 100 and 100202
    // with 200 would add up to 600. The return value tells whether the row was counted.
    if (row.value(m_nShownColumns + CELL_LEAF) != QStringLiteral("1"))
        return 0;
    const QString marks = row.value(m_nShownColumns + CELL_MARKS);
    const int direction = m_representative.Direction() == 0 ? 1 : m_representative.Direction();
    for (int n = 0; n < m_nShownColumns && n < sums.size(); ++n) {
        if (!IsSummedColumn(n))
            continue;
        const int id = YeIdOf(m_def.aColumns.value(m_columnPositions.value(n)));
        int m = 1;
        if (id >= 10 && id < 40) {
            const int g = (id - 10) / 5;
            const int c = (id - 10) % 5;
            // Balances are totalled in the direction of the representative account; turnover and
            // the debit and credit balance columns keep factor 1.
            if (g == 0 || g == 3)
                m = direction;
            // Adding up unit prices or exchange rates has no meaning, and quantities or foreign
            // amounts count only when the representative account has them. Factor 0 holds the
            // total at 0.
            if (c == 1 || c == 3)
                m = 0;
            if (c == 0 && !m_representative.HasQuantity())
                m = 0;
            if (c == 2 && !m_representative.HasForeign())
                m = 0;
        }
        if (m == 0) {
            sums[n] = 0;
            continue;
        }
        double v = TextToDouble(QString(row.value(n)).remove(QLatin1Char(',')));
        // Takes back the flip from FillRows. A shown 800 that is marked becomes -800; with
        // direction -1 it adds 800, with direction 1 it lowers the total by 800.
        if (n < marks.size() && marks.at(n) != QLatin1Char('0'))
            v = -v;
        sums[n] += v * m;
    }
    return 1;
}

// ===== Format ====================================================================================

void CCwYeDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = m_bBalance ? QStringLiteral("#co_name余额表") : QStringLiteral("#co_name余额及发生额表");
    definition.nTopNum = 2;
}

void CCwYeDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    definition.AddColumn(101, 2020, 0, 0, QStringLiteral("科目码/STRING/LEFT/0000"));
    definition.AddColumn(102, 2525, 0, 0, QStringLiteral("科目名称/STRING/LEFT/0000"));
    for (int g = 0; g < 6; ++g) {
        for (int c = 0; c < 5; ++c) {
            const int s = c == 0 || c == 2 || c == 4 ? 1 : 0;
            const int x = c == 2 || c == 4 ? 2 : 0;
            const int d = c == 4 ? 2 : 6;
            // The thirty value columns are defined for both forms and whatever the style;
            // GetColumnKind then decides which of them apply. Group 3 with component 0 becomes 110
            // + 15 + 0 = 125.
            definition.AddColumn(110 + 5 * g + c, 1414, x, d,
                                 QString::fromUtf8(kYeGroupWords[g]) + QLatin1Char('(')
                                     + QString::fromUtf8(kYeComponentWords[c]) + QStringLiteral(")/NUMBER/RIGHT/00")
                                     + QString::number(s) + QLatin1Char('0'));
        }
    }
    CKxDoc::MakeDefaultColumns(definition);
}

int CCwYeDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    const int id = YeIdOf(definition.aColumns.value(position));
    if (id == 2)
        return 1;
    if (id < 10 || id >= 40)
        return 2;
    const int g = (id - 10) / 5;
    const int c = (id - 10) % 5;
    // The balance table uses groups 4 and 5, the turnover table 0 to 3, matching what FillRows
    // writes for each form.
    if (m_bBalance ? g <= 3 : g >= 4)
        return 0;
    // Tests the component's bit in the style: for style 2 the mask is 19, so component 2 gives 19
    // & 4 = 0 and the column gets 0.
    return YeStyleComponents(m_nStyle) & (1 << c) ? 2 : 0;
}

void CCwYeDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    definition.AddHeadNote(0, 0, 0, 1, 0, QStringLiteral("科目"), QStringLiteral("科目：#book_name"));
    AddLedgerSheetHeadNotes(definition);
}

void CCwYeDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    const int rows = definition.nTopNum;
    if (rows <= 1) {
        CKxDoc::MakeDefaultHeadingBlocks(definition);
        return;
    }
    definition.aBlocks.clear();
    CLedgerHeadingColumns heading(definition, rows, YeIdOf);
    const QList<int>& ids = heading.ids;
    auto shownAt = [&](int id) { return heading.ShownAt(id); };
    auto whole = [&](int col) { heading.Whole(col); };
    auto together = [&](const QList<int>& list, QList<int>& cols) { return heading.Adjacent(list, cols); };
    for (int id = 3; id <= 7; ++id)
        whole(shownAt(id));
    QList<int> cols;
    if (together({1, 2}, cols) && !cols.isEmpty()) {
        definition.aBlocks.append(CFormItem(cols.first(), 1, cols.last(), rows, QStringLiteral("科    目")));
    } else {
        for (int c : cols)
            whole(c);
    }
    // With 2 heading rows the title takes row 1 and the component words row 2; with 3 rows half is
    // 1 and the words span rows 2 and 3.
    const int half = rows / 2;
    for (int g = 0; g < 6; ++g) {
        QList<int> list;
        for (int c = 0; c < 5; ++c)
            list << 10 + 5 * g + c;
        const bool side = together(list, cols);
        if (cols.isEmpty())
            continue;
        if (!side) {
            for (int c : cols)
                whole(c);
            continue;
        }
        const QString title = QString::fromUtf8(kYeGroupTitles[g]);
        // A single component needs no second line: in style 0 the column is headed 期初余额 alone,
        // over the full height.
        if (cols.size() == 1) {
            definition.aBlocks.append(CFormItem(cols[0], 1, cols[0], rows, title));
            continue;
        }
        definition.aBlocks.append(CFormItem(cols.first(), 1, cols.last(), half, title));
        for (int col : cols) {
            const int c = (ids[col - 1] - 10) % 5;
            definition.aBlocks.append(CFormItem(col, half + 1, col, rows, QString::fromUtf8(kYeComponentWords[c])));
        }
    }
    // Catches columns that no rule above reached, so that they get a heading too.
    for (int i = 0; i < ids.size(); ++i) {
        bool covered = false;
        for (const CFormItem& b : definition.aBlocks)
            covered = covered || (b.Col1() <= i + 1 && i + 1 <= b.Col2());
        if (!covered)
            whole(i + 1);
    }
}

void CCwYeDoc::SetModulePrintVariables()
{
    QStringList aux;
    for (const QString& a : m_strAux)
        aux << a;
    SetPrintVariable(QStringLiteral("#book_code"), CCwPrj::MakeAccountText(m_account.CodeValue(), aux),
                     QStringLiteral("科目码"));
    // The account's name (its code when not found) joined with the names of the items.
    QStringList names;
    const QString code = m_account.CodeValue();
    QString accountName = code;
    // Several codes joined by semicolons, or none, have no single name to look up.
    if (!code.isEmpty() && !code.contains(QLatin1Char(';'))) {
        CKxTabArray found;
        if (CCwPrj(m_nModule).LoadByKey(m_pDb, m_nModule, code, &found, CKxTab::MATCH_KEY, nullptr, -1) > 0
            && found.GetSize() > 0)
            accountName = found[0].NameValue();
    }
    names << accountName;
    for (const QString& a : m_strAux) {
        // An entry of one character or less has no code behind its prefix and names nothing.
        if (a.size() <= 1)
            continue;
        CKxTabArray found;
        QString itemName = a.mid(1);
        if (CCwPrj(-1).LoadByKey(m_pDb, -1, a, &found, CKxTab::MATCH_KEY, nullptr, -1) > 0 && found.GetSize() > 0)
            itemName = found[0].NameValue();
        names << itemName;
    }
    SetPrintVariable(QStringLiteral("#book_name"), names.join(QStringLiteral("×")), QStringLiteral("科目名称"));
    // Same fallback as in LoadData, so the printed period matches the summed one.
    const QString year = m_strYear.isEmpty() ? QString::number(GetAppEnvironment().m_nPY) : m_strYear;
    SetPrintVariable(QStringLiteral("#book_time"),
                     FormatDateRangeText(year + m_strMonths[0] + m_strDays[0], year + m_strMonths[1] + m_strDays[1]),
                     QStringLiteral("时间"));
}

void CCwYeDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CKxDoc::GetCommandText(command, remove, text);
    if (command == 43044) {
        text = QStringLiteral("查账");
        remove = false;
    }
}

// ===== The view ==================================================================================

CCwYeView::CCwYeView(QWidget* parent) : CForthView(parent)
{
}

CCwYeView::~CCwYeView() = default;

CCwYeDoc* CCwYeView::GetYeDoc() const
{
    return dynamic_cast<CCwYeDoc*>(GetDocument());
}

bool CCwYeView::IsCommandEnabled(int command)
{
    if (command == 43044) {
        CCwYeDoc* doc = GetYeDoc();
        return doc && m_cur.nRow >= 0 && m_cur.nRow < doc->m_rows.size()
               && !doc->HiddenCell(m_cur.nRow, CCwYeDoc::CELL_KEY).isEmpty();
    }
    return CForthView::IsCommandEnabled(command);
}

bool CCwYeView::OnCommand(int id)
{
    if (id == 43044) {
        if (IsCommandEnabled(id))
            OpenDetailBook();
        return true;
    }
    return CForthView::OnCommand(id);
}

void CCwYeView::keyPressEvent(QKeyEvent* e)
{
    // Masking drops the keypad modifier, so F2 works regardless of it, while Shift+F2 goes to the
    // base class. The call through OnCommand keeps the enabled test.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (e->key() == Qt::Key_F2 && mods == Qt::NoModifier) {
        e->accept();
        OnCommand(43044);
        return;
    }
    CForthView::keyPressEvent(e);
}

void CCwYeView::AddContextMenuItems(QMenu* menu)
{
    if (!menu)
        return;
    QAction* before = LedgerMenuAnchor(menu, true);
    auto* action = new QAction(QStringLiteral("查账\tF2"), menu);
    action->setData(43044);
    action->setEnabled(IsCommandEnabled(43044));
    // Both inserts use the same anchor, so the order becomes action, separator, anchor.
    menu->insertAction(before, action);
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    menu->insertAction(before, separator);
}

void CCwYeView::OpenDetailBook()
{
    CCwYeDoc* doc = GetYeDoc();
    if (!doc)
        return;
    const int row = m_cur.nRow;
    // The book receives its parameters by position: unit, account code, then the five items.
    QStringList parameters{doc->GetUnitCode(), doc->HiddenCell(row, CCwYeDoc::CELL_KEY)};
    for (int k = 0; k < 5; ++k)
        parameters << doc->HiddenCell(row, CCwYeDoc::CELL_AUX + k);
    // The book opens under the table's unit; the application's unit comes back afterwards.
    CCurrentUnitGuard unit(doc->GetUnitCode());
    CCwBookView::OpenLedgerForm(104, doc->m_nModule == 2 ? 124 : 104, parameters);
}
