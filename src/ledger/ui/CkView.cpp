/*
 * Draws and edits the pane that splits the voucher line's account into auxiliary items, with
 * quantity, price, foreign amount, rate and amount. The rows live in the CCwpzDoc that the voucher
 * view also uses; a pane cell is translated to a detail line by DetailOfRow and to a field by
 * FieldOfColumn. ShowLineDetail takes the voucher's current row and rebuilds the layout for that
 * line's account. Typed text goes into the document through SetCellText, then OnCellChanged works
 * out the dependent figures and UpdateVoucherAmount hands the pane's sum back to the voucher view.
 * That order matters, because the sum is read from the document and not from the typed text.
 */
#include "CkView.h"

#include "CwPrjDlg.h"
#include "CwpzDoc.h"
#include "CwpzView.h"
#include "FormDataType.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxPlatform.h"
#include "KxRights.h"
#include "KxUnitServices.h"
#include "LedgerMenus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSplitter>

#include <cmath>

namespace {

const QString kCkText = QStringLiteral("TEXT");
const QString kCkFormFoot = QStringLiteral("FORMFOOT");

// Field numbers of the pane beside the detail fields 0-9.
constexpr int kCkSummaryField = 10;

QString CkPlain(double value)
{
    return DoubleToText(value);
}

} // namespace

CCkView::CCkView(QWidget* parent) : CThirdView(parent)
{
    m_nFootRows = 1;
}

CCkView::~CCkView() = default;

// Null when no document is attached or it is of another class, so callers test the result before
// using it.
CCwpzDoc* CCkView::GetCwpzDoc() const
{
    return dynamic_cast<CCwpzDoc*>(m_pDocument);
}

// True when the line has an account and that account has at least one auxiliary group. It decides
// both whether the pane is enabled and whether paintEvent draws the grid or the greeting.
bool CCkView::HasAuxAccount() const
{
    CCwpzDoc* doc = GetCwpzDoc();
    return doc && !doc->m_account.CodeValue().isEmpty() && doc->m_account.GetAuxGroupCount() > 0;
}

// ===== Layout ======================================================================================

void CCkView::ResetView()
{
    // One foot row holds the total; the drawing methods skip the totals when this is 0. The layout
    // is built before the base's reset so that the reset works on the new account's columns, and
    // editing is off until it is switched on again.
    m_nFootRows = 1;
    m_bEditable = 0;
    BuildLayout();
    CThirdView::ResetView();
}

// The pane column of auxiliary position 0-4, or -1 when the account does not use that position.
int CCkView::ColumnOfPosition(int position) const
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || position < 0 || position > 4 || !doc->m_bAuxUsed[position])
        return -1;
    return doc->PaneColumnOfField(position);
}

// The reverse of ColumnOfPosition, found by trying the five positions. An unused position answers
// -1 there, so a column of -1 would match it; the column passed in should be a real one.
int CCkView::PositionOfColumn(int column) const
{
    for (int k = 0; k < 5; ++k) {
        if (ColumnOfPosition(k) == column)
            return k;
    }
    return -1;
}

int CCkView::FieldOfColumn(int column) const
{
    CCwpzDoc* doc = GetCwpzDoc();
    // Negative columns are turned away before PositionOfColumn is asked, because -1 is also its
    // mark for an unused position.
    if (!doc || column < 0)
        return -1;
    const int k = PositionOfColumn(column);
    if (k >= 0)
        return k;
    // Bit 1 of the account bits brings the quantity and price columns, bit 2 the foreign amount
    // and rate. Fields the account lacks are skipped, so their columns are not looked up at all.
    const bool quantity = (doc->m_nAccountBits & 1) != 0;
    const bool foreign = (doc->m_nAccountBits & 2) != 0;
    for (int field = CCwpzDoc::FIELD_QUANTITY; field <= CCwpzDoc::FIELD_AMOUNT; ++field) {
        if ((field == CCwpzDoc::FIELD_QUANTITY || field == CCwpzDoc::FIELD_PRICE) && !quantity)
            continue;
        if ((field == CCwpzDoc::FIELD_FOREIGN || field == CCwpzDoc::FIELD_RATE) && !foreign)
            continue;
        if (doc->PaneColumnOfField(field) == column)
            return field;
    }
    // The summary column has no field number in the document. When it is shown it is column 0;
    // when it is hidden, column 0 belongs to a field found above.
    if (column == 0 && doc->m_paneOptions[0])
        return kCkSummaryField;
    return -1;
}

// Index into the document's m_details for a pane row. The pane shows a selection of the voucher's
// lines, so the two numbers differ in general; callers check the result against both ends of the
// list.
int CCkView::DetailOfRow(int row) const
{
    CCwpzDoc* doc = GetCwpzDoc();
    return doc ? doc->DetailIndexOfPaneRow(row) : -1;
}

// Builds the pane's form definition from the account of the current line: one heading, width and
// column per shown field. The order of the headings must agree with PaneColumnOfField, since
// drawing and editing find their columns through it.
void CCkView::BuildLayout()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return;
    m_paneDef = CFormDefinition();
    m_paneDef.sName = QStringLiteral("记账凭证附表");
    m_paneDef.nFlag = doc->m_def.nFlag;
    // The same key goes to m_nLayoutKey, so stored column settings belong to this combination of
    // columns.
    m_paneDef.nForm = doc->GetPaneLayoutKey();
    m_paneDef.nTopNum = 1;
    m_nLayoutKey = m_paneDef.nForm;
    // The voucher's notes, drawn with the pane's own texts (they are not edited here).
    for (CFormHeadNote note : doc->m_def.aNotes) {
        // The loop works on a copy of each note, so the voucher's own definition keeps its words
        // and system flags. System notes lose their words here because DrawTitleAndNotes writes
        // their values itself.
        if (!note.bIsUse)
            continue;
        if (note.bIsSystem)
            note.sWords.clear();
        note.bIsSystem = 0;
        m_paneDef.aNotes.append(note);
    }
    setEnabled(HasAuxAccount());

    QStringList headings;
    QList<int> widths;
    QStringList types;
    if (doc->m_paneOptions[0]) {
        headings << QStringLiteral("摘要");
        widths << 16;
    }
    const CCwPrj& account = doc->m_account;
    for (int k = 0; k < 5; ++k) {
        if (!doc->m_bAuxUsed[k])
            continue;
        const int group = account.GetAuxGroup(k);
        if (group < 0)
            continue;
        const QList<CCwPrj>& groups = doc->AuxGroups();
        // A group without a loaded name still gets a heading, made from its number: group 3
        // becomes 第3组辅助科目.
        QString name = group < groups.size() ? groups[group].NameValue() : QString();
        if (name.isEmpty())
            name = QStringLiteral("第%1组辅助科目").arg(group);
        headings << name;
        widths << 26;
    }
    if (doc->m_nAccountBits & 1) {
        headings << QStringLiteral("数量") << QStringLiteral("单价");
        widths << 6 << 7;
    }
    if (doc->m_nAccountBits & 2) {
        headings << QStringLiteral("外币") << QStringLiteral("汇率");
        widths << 6 << 7;
    }
    headings << QStringLiteral("金额");
    widths << 10;
    for (int c = 0; c < headings.size(); ++c) {
        // Numeric columns are the last ones: the amount, plus two for quantity and price and two
        // for foreign amount and rate. With summary, one item, quantity, price and amount there
        // are 5 headings, so columns from 5 - 1 - 2 = 2 on are numbers.
        const bool number = c >= headings.size() - 1 - ((doc->m_nAccountBits & 1) ? 2 : 0)
                                     - ((doc->m_nAccountBits & 2) ? 2 : 0);
        // The width is stored twice in one number, in the hundreds and in the units: 16 becomes
        // 1616.
        m_paneDef.aColumns.append(CFormItem(100 + c, widths[c] * 100 + widths[c], 0, number ? 6 : 0,
                                            headings[c] + (number ? QStringLiteral("/NUMBER/RIGHT")
                                                                  : QStringLiteral("/STRING/LEFT"))));
        m_paneDef.aBlocks.append(CFormItem(c + 1, 1, c + 1, 1, headings[c]));
    }
    m_widths = widths;
    // Comes last because the row count also updates the scroll sizes, which depend on the columns
    // just defined.
    SyncRowCount();
}

// Takes the row count from the document and keeps at least one row, so there is a place to type
// the first item. The empty row is added to the document itself, not just to the display.
void CCkView::SyncRowCount()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return;
    int n = doc->CountPaneRows();
    if (n <= 0) {
        doc->AppendPaneRow();
        n = 1;
    }
    m_nBodyRows = n;
    // If rows have gone, the cursor is pulled back to the last one; otherwise it would point past
    // the end of the pane.
    if (m_cur.sArea == kCkText && m_cur.nRow >= n)
        m_cur.nRow = n - 1;
    UpdateScrollSizes(true);
}

// Starts from the voucher view's print settings, then loads what is stored under the pane's own
// key over them. The field mode and key are saved first because the assignment would replace them
// with the voucher's and the load would read the wrong record.
void CCkView::TakePrintSettings()
{
    if (!m_pVoucherView)
        return;
    const QString field = m_settings.FieldMode;
    const int key = m_nSettingsKey;
    m_settings = m_pVoucherView->m_settings;
    m_settings.FieldMode = field;
    m_nSettingsKey = key;
    if (CCwpzDoc* doc = GetCwpzDoc(); doc && doc->m_pDb)
        (void)m_settings.Load(doc->m_pDb, m_nSettingsKey, m_settings.FieldMode);
    // Follows the load, as the settings may bring other column widths.
    SyncColumnWidths();
}

// Switches the pane to the voucher line at the given row. When the document answers 0 the pane is
// left as it is, with its cursor and edit state.
void CCkView::ShowLineDetail(int row, const QString& area)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || doc->OnCurrentRowChanged(row, area) == 0)
        return;
    // Editing is switched off and the cursor and anchor cleared before the reset, because they
    // refer to columns and rows of the former account.
    m_bEditable = 0;
    m_cur = KxFormCell();
    m_anchor = m_cur;
    // The base's reset builds the layout of the new account.
    ResetView();
    UpdateCellState();
    TakePrintSettings();
    UpdateScrollSizes(true);
    viewport()->update();
}

// ===== Drawing =====================================================================================

void CCkView::DrawTitleAndNotes(KxFormPaint& dc)
{
    // The total is drawn first, then the base's title and notes, and last the values of the system
    // notes, which were emptied in BuildLayout.
    if (m_nFootRows > 0)
        DrawPaneTotals(dc);
    CThirdView::DrawTitleAndNotes(dc);
    // The notes' values are the voucher's, printed with the pane's page.
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || !m_bTitleAndNotes || Layout(dc.printing).RowsPerPage() <= 0)
        return;
    for (const CFormHeadNote& note : doc->m_def.aNotes) {
        if (!note.bIsUse || !note.bIsSystem)
            continue;
        const QString text = FillNoteText(note, dc.printing, Layout(dc.printing).nFirstRow);
        if (!text.isEmpty())
            DrawCellTextByName(note.nRow, (note.nColPecent % 100) * 10, dc, text, QStringLiteral("PERCENT"),
                               note.bIsTail ? QStringLiteral("FOOT") : QStringLiteral("HEAD"), 0, 0);
    }
}

// Puts the frame of the totals row under the headings; the figure itself comes from
// DrawPaneTotals.
void CCkView::DrawHeadingBlocks(KxFormPaint& dc)
{
    if (m_nFootRows > 0)
        DrawTotalsFrame(dc);
    CThirdView::DrawHeadingBlocks(dc);
}

// The value of a system note, chosen by its Chinese name. An empty result means that nothing is
// drawn, as for unknown names and for the attachment count, which the pane leaves out.
QString CCkView::FillNoteText(const CFormHeadNote& note, bool printing, int firstRow)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return QString();
    const QString& name = note.sNote;
    // The date is text with year, month and day at fixed places: 20240315 gives 2024, 03 and 15.
    const QString& t = doc->m_header.T;
    if (name == QStringLiteral("制证年"))
        return t.left(4);
    if (name == QStringLiteral("制证月"))
        return t.mid(4, 2);
    if (name == QStringLiteral("制证日"))
        return t.mid(6, 2);
    if (name.contains(QStringLiteral("附件")))
        return QString();
    if (name == QStringLiteral("出纳员"))
        return GetOperatorName(doc->m_header.OPC);
    if (name == QStringLiteral("主体名"))
        return QStringLiteral("科目：%1").arg(doc->m_account.NameValue());
    if (name == QStringLiteral("凭证号")) {
        // On paper a pane of several pages adds the page to the voucher number. With 25 rows at 10
        // per page there are (25 + 9) / 10 = 3 pages, and the page starting at row 10 shows (2/3).
        // A single page gets no suffix.
        QString text = doc->m_header.CER;
        const int r = Layout(true).RowsPerPage();
        const int n = m_nBodyRows;
        if (printing && r > 0) {
            const int pages = (n + r - 1) / r;
            if (pages > 1)
                text += QStringLiteral("(%1/%2)").arg(firstRow / r + 1).arg(pages);
        }
        return text;
    }
    if (name == QStringLiteral("凭证字"))
        return doc->m_header.GetClassCode();
    return QString();
}

// Draws one body cell according to its field. Item cells show the name cached for the line, not
// the stored code, and number cells are formatted again from their text.
void CCkView::DrawCell(KxFormPaint& dc, int row, int column, const QString& area)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || area != kCkText)
        return;
    const int d = DetailOfRow(row);
    if (d < 0 || d >= doc->m_details.size())
        return;
    QString text, type;
    int width = 0, decimals = 0;
    doc->GetPaneCellInfo(row, column, kCkText, text, type, width, decimals);
    const int field = FieldOfColumn(column);
    if (field >= 0 && field <= 4) {
        // The item's name, or "(code)name" with the code after its group digit.
        const QString code = doc->m_details[d].K[field];
        const QString itemName = doc->m_itemNames[field].value(d);
        QString shown = itemName;
        // With codes shown, 2015 and its name appear as (015)name. Without that option the name
        // stands alone, and if it is empty the code 015 is shown so that an unknown item stays
        // visible. A code of just the group digit counts as empty.
        if (doc->m_paneOptions[1])
            shown = code.size() > 1 ? QStringLiteral("(%1)%2").arg(code.mid(1), itemName) : QString();
        if (shown.isEmpty() && code.size() > 1)
            shown = code.mid(1);
        DrawCellTextByName(row, column, dc, shown, QStringLiteral("LEFT"), kCkText, 0, 0);
        return;
    }
    if (field == kCkSummaryField) {
        DrawCellTextByName(row, column, dc, text, QStringLiteral("LEFT"), kCkText, 0, 0);
        return;
    }
    if (field < 0)
        return;
    // An empty number stays blank and is not turned into a zero.
    if (text.trimmed().isEmpty())
        return;
    const double value = TextToDouble(text);
    QString shown;
    if (field == CCwpzDoc::FIELD_AMOUNT)
        shown = FormatNumber(value, 0, 2, 2, false);
    else if (field == CCwpzDoc::FIELD_PRICE)
        shown = FormatNumber(value, 0, 2, 6, false);
    else
        shown = FormatNumber(value, 0, 0, 6, false);
    DrawCellTextByName(row, column, dc, shown, QStringLiteral("RIGHT"), kCkText, 0, 0);
}

// Draws the left and right rule of one column through the foot rows. A column of -1, meaning not
// shown, draws nothing.
void CCkView::DrawColumnRules(int column, KxFormPaint& dc)
{
    if (column < 0)
        return;
    const CKxFormLayout& L = Layout(dc.printing);
    const int w = PenWidth(dc.printing);
    // The colour is one number with red in the lowest byte, then green and blue: 0x0000FF is pure
    // red.
    const QColor grid = QColor(int(m_settings.FormLine & 0xFF), int((m_settings.FormLine >> 8) & 0xFF),
                               int((m_settings.FormLine >> 16) & 0xFF));
    const int top = L.RowLineY(0, kCkFormFoot);
    const int bottom = L.RowLineY(m_nFootRows, kCkFormFoot);
    // The height includes one pen width more, so that the rules reach through the bottom line.
    for (int c : {column, column + 1})
        dc.painter->fillRect(QRect(L.ColumnLineX(c, kCkText), top, w, bottom - top + w), grid);
}

void CCkView::DrawTotalsFrame(KxFormPaint& dc)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || m_nFootRows <= 0)
        return;
    // The word for the total goes into the summary column or, when that is hidden, into the column
    // of the first auxiliary position in use. Without either, just the amount column gets its
    // rules.
    int label = -1;
    if (doc->m_paneOptions[0])
        label = 0;
    else {
        for (int k = 0; k < 5 && label < 0; ++k)
            label = ColumnOfPosition(k);
    }
    const int amount = doc->PaneColumnOfField(CCwpzDoc::FIELD_AMOUNT);
    if (label >= 0) {
        DrawHeadingCell(dc, QStringLiteral("合      计"), label, 0, label, m_nFootRows - 1, kCkFormFoot,
                        QStringLiteral("MID"));
        DrawColumnRules(label, dc);
    }
    DrawColumnRules(amount, dc);
}

void CCkView::DrawPaneTotals(KxFormPaint& dc)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || m_nFootRows <= 0)
        return;
    const CKxFormLayout& L = Layout(dc.printing);
    // On screen the total covers all rows. On paper it ends with the page, and the print flag
    // decides where it starts: for the second page of 10 rows, from row 10 to 20 with the flag, or
    // from row 0 to 20 as a running total without it.
    int from = 0;
    int to = m_nBodyRows;
    if (dc.printing && L.RowsPerPage() > 0) {
        if (doc->m_def.nPrintFlags & 1)
            from = L.nFirstRow;
        to = std::min(m_nBodyRows, L.nFirstRow + L.RowsPerPage());
    }
    const double sum = doc->SumPaneAmounts(from, to);
    DrawHeadingCell(dc, FormatNumber(sum, 0, 2, 2, false), doc->PaneColumnOfField(CCwpzDoc::FIELD_AMOUNT), 0,
                    doc->PaneColumnOfField(CCwpzDoc::FIELD_AMOUNT), m_nFootRows - 1, kCkFormFoot,
                    QStringLiteral("RIGHT"));
}

void CCkView::RedrawPaneTotals()
{
    viewport()->update();
}

QColor CCkView::GetCellTextColor(int column, int row, const QString& area)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (doc && area == kCkText) {
        const int k = PositionOfColumn(column);
        const int d = DetailOfRow(row);
        // Blue marks an item that is not a confirmed leaf. A line with no mark yet is blue as
        // well, since mid() past the end gives an empty string.
        if (k >= 0 && d >= 0 && d < doc->m_details.size() && doc->m_leafMarks[k].mid(d, 1) != QLatin1String("1"))
            return QColor(0, 0, 255);
    }
    return GetArea(area);
}

// Without an account that has auxiliary groups there are no cells to draw, so the pane is filled
// grey with a line of greeting and the base's painting is left out.
void CCkView::paintEvent(QPaintEvent* e)
{
    if (HasAuxAccount()) {
        CThirdView::paintEvent(e);
        return;
    }
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(192, 192, 192));
    KxLogFont logFont = GetAreaFont(0, 0, QStringLiteral("TOPIC"), false);
    QFont font = MakeFont(logFont, false);
    // A Qt font has either a pixel or a point size and answers -1 for the other, so the one that
    // is set is enlarged by half: 12 becomes 18.
    const int h = font.pixelSize() > 0 ? font.pixelSize() : font.pointSize();
    if (font.pixelSize() > 0)
        font.setPixelSize(h + h / 2);
    else if (h > 0)
        font.setPointSize(h + h / 2);
    const QString face = FindInstalledFont(QStringLiteral("楷体"));
    font.setFamily(face);
    font.setUnderline(false);
    painter.setFont(font);
    painter.setPen(GetArea(QStringLiteral("TOPIC")));
    const QRect r = viewport()->rect();
    const int y = r.height() / 3;
    painter.drawText(QRect(0, y - painter.fontMetrics().ascent(), r.width(), painter.fontMetrics().height()),
                     Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("欢迎您使用岚衡泰软件"));
}

// ===== Cells =======================================================================================

void CCkView::GetCellInfo(int row, int column, const QString& area, QString& text, QString& spec, int& width,
                          int& decimals)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || area != kCkText)
        return;
    doc->GetPaneCellInfo(row, column, area, text, spec, width, decimals);
}

// The summary may be typed even when the account's P_INTERFACE property is set; that property
// blocks the remaining columns here and the changing of rows in CanEditRows.
bool CCkView::IsCellEditable(int row, int column, const QString& area)
{
    Q_UNUSED(row);
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || area != kCkText)
        return false;
    if (column == 0 && doc->m_paneOptions[0])
        return true;
    return doc->m_account.GetProperty(CCwPrj::P_INTERFACE) == 0;
}

bool CCkView::CanEditRows()
{
    CCwpzDoc* doc = GetCwpzDoc();
    return doc && doc->m_account.GetProperty(CCwPrj::P_INTERFACE) == 0;
}

// Writes a cell into the document and passes the new sum to the voucher if the line's amount has
// moved by 0.001 or more. The amount is read before and after the write because the document
// decides what the text becomes.
void CCkView::SetCellText(int row, int column, const QString& area, const QString& text)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || area != kCkText)
        return;
    const int d = DetailOfRow(row);
    const double before = d >= 0 && d < doc->m_details.size() ? doc->m_details[d].MY : 0.0;
    doc->SetPaneCellText(row, column, area, text);
    const double after = d >= 0 && d < doc->m_details.size() ? doc->m_details[d].MY : 0.0;
    if (FieldOfColumn(column) == CCwpzDoc::FIELD_AMOUNT && std::fabs(after - before) >= 0.001)
        UpdateVoucherAmount();
}

// Writes a calculated figure. It uses SetCellText and not OnCellChanged, so a price worked out
// from an amount does not start a new calculation of that amount.
void CCkView::SetDependentCell(int paneRow, int field, double value)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return;
    const int column = doc->PaneColumnOfField(field);
    SetCellText(paneRow, column, kCkText, CkPlain(value));
    RedrawTextCell(paneRow, column);
}

// Quantity times the price already stored gives the amount, rounded to cents: 2.5 at 1.333 is
// 3.3325, written as 3.33. A negative price leaves the amount alone; the small tolerance lets a
// zero with rounding noise pass.
void CCkView::OnQuantityEntered(int paneRow, const QString& text)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || !(doc->m_nAccountBits & 1))
        return;
    const int d = DetailOfRow(paneRow);
    const double price = TextToDouble(doc->m_priceTexts.value(d));
    if (price >= -0.00001)
        SetDependentCell(paneRow, CCwpzDoc::FIELD_AMOUNT, RoundDouble(TextToDouble(text) * price, 2));
}

// The same product from the other side: the typed price with the stored quantity. The sign test is
// on the price alone, so a negative quantity gives a negative amount.
void CCkView::OnPriceEntered(int paneRow, const QString& text)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || !(doc->m_nAccountBits & 1))
        return;
    const int d = DetailOfRow(paneRow);
    const double price = TextToDouble(text);
    if (price >= -0.00001)
        SetDependentCell(paneRow, CCwpzDoc::FIELD_AMOUNT,
                         RoundDouble(TextToDouble(doc->m_quantityTexts.value(d)) * price, 2));
}

// Foreign amount times the stored rate gives the amount, under the same rule for a negative rate
// as for a price.
void CCkView::OnForeignAmountEntered(int paneRow, const QString& text)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || !(doc->m_nAccountBits & 2))
        return;
    const int d = DetailOfRow(paneRow);
    const double rate = TextToDouble(doc->m_rateTexts.value(d));
    if (rate >= -0.00001)
        SetDependentCell(paneRow, CCwpzDoc::FIELD_AMOUNT, RoundDouble(TextToDouble(text) * rate, 2));
}

// The typed rate with the stored foreign amount. The rate is taken from the text passed in, the
// other factor from the document.
void CCkView::OnRateEntered(int paneRow, const QString& text)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || !(doc->m_nAccountBits & 2))
        return;
    const int d = DetailOfRow(paneRow);
    const double rate = TextToDouble(text);
    if (rate >= -0.00001)
        SetDependentCell(paneRow, CCwpzDoc::FIELD_AMOUNT,
                         RoundDouble(TextToDouble(doc->m_foreignTexts.value(d)) * rate, 2));
}

// A typed amount is kept and the price and rate are adapted to it. An amount of 100 with quantity
// 8 gives a price of 12.5; -50 with quantity -2 gives 25, but -50 with quantity 10 gives 0,
// because prices and rates are not negative here.
void CCkView::OnAmountEntered(int paneRow, const QString& text)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return;
    const int d = DetailOfRow(paneRow);
    const double amount = TextToDouble(text);
    // A divisor near zero or a negative quotient gives 0.
    const auto quotient = [amount](double divisor) {
        if (std::fabs(divisor) <= 0.00001)
            return 0.0;
        const double q = amount / divisor;
        return q >= -0.00001 ? q : 0.0;
    };
    // The two cases are independent: an account with both bits gets a new price and a new rate
    // from the same amount.
    if (doc->m_nAccountBits & 1)
        SetDependentCell(paneRow, CCwpzDoc::FIELD_PRICE, quotient(TextToDouble(doc->m_quantityTexts.value(d))));
    if (doc->m_nAccountBits & 2)
        SetDependentCell(paneRow, CCwpzDoc::FIELD_RATE, quotient(TextToDouble(doc->m_foreignTexts.value(d))));
}

// Looks up a typed item and stores its name and leaf mark for the line, which DrawCell and
// GetCellTextColor read. The code itself is not written here.
void CCkView::OnAuxCodeEntered(int paneRow, int position, const QString& text)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || position < 0 || position > 4)
        return;
    const int d = DetailOfRow(paneRow);
    if (d < 0 || d >= doc->m_details.size())
        return;
    // The user types the code without its group digit, so it is put in front: 015 in group 2 is
    // looked up as 2015. Empty text leaves the digit alone, which is not looked up and ends as not
    // found.
    const QString code = QString::number(doc->m_account.GetAuxGroup(position)) + text;
    QChar mark = QLatin1Char('0');
    QString name;
    bool found = false;
    if (code.size() > 1) {
        CCwPrj item(-1);
        const QString unit = doc->GetUnitCode();
        const int leaf = item.CheckLeafAccount(doc->m_pDb, -1, &code, &unit, doc->m_bLookupInUnit != 0);
        // A result of 0 means no such item and 1 a leaf. Other results are items with further
        // levels below: they get their name but keep the mark 0.
        if (leaf != 0) {
            found = true;
            name = item.NameValue();
            if (leaf == 1)
                mark = QLatin1Char('1');
        }
    }
    QString& marks = doc->m_leafMarks[position];
    // Marks and names are indexed by detail line, so they are filled up to this line before the
    // write; a shorter list would be indexed past its end.
    while (marks.size() <= d)
        marks.append(QLatin1Char('0'));
    marks[d] = mark;
    QStringList& names = doc->m_itemNames[position];
    while (names.size() <= d)
        names.append(QString());
    names[d] = name;
    // The code is not refused: a beep and the blue colour tell the user that it is unknown or not
    // a leaf.
    if (!found || mark != QLatin1Char('1'))
        QApplication::beep();
}

// Follows up a changed text cell by its field. The document must already hold the new text,
// because the redraw and the voucher's amount below use the stored lines. The summary has no
// dependent figures.
void CCkView::OnCellChanged(const QString& text, int row, int column, const QString& area)
{
    if (area != kCkText)
        return;
    switch (const int field = FieldOfColumn(column)) {
    case CCwpzDoc::FIELD_AMOUNT:
        OnAmountEntered(row, text);
        break;
    case CCwpzDoc::FIELD_RATE:
        OnRateEntered(row, text);
        break;
    case CCwpzDoc::FIELD_FOREIGN:
        OnForeignAmountEntered(row, text);
        break;
    case CCwpzDoc::FIELD_PRICE:
        OnPriceEntered(row, text);
        break;
    case CCwpzDoc::FIELD_QUANTITY:
        OnQuantityEntered(row, text);
        break;
    default:
        if (field >= 0 && field <= 4)
            OnAuxCodeEntered(row, field, text);
        break;
    }
    RedrawPaneTotals();
    UpdateVoucherAmount();
}

void CCkView::AddRows(int count)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return;
    doc->ResizePaneRows(count);
    // Added or removed rows can change the pane's sum, so the voucher gets it again.
    UpdateVoucherAmount();
}

void CCkView::MoveRows(int first, int last, int offset)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return;
    doc->ShiftPaneRows(first, last, offset);
    UpdateVoucherAmount();
}

// Hands the pane's sum to the voucher view. Nothing is sent while the pane is not editable, so
// showing another line does not overwrite its amount.
void CCkView::UpdateVoucherAmount()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || !m_bEditable || !m_pVoucherView)
        return;
    const double x = doc->SumPaneAmounts(0, doc->CountPaneRows());
    // A line without a direction takes one with its first sum that is not zero: -1 if the
    // voucher's cursor is in the credit column, otherwise 1. The account's detail lines that have
    // no direction yet get the same one; lines that have one keep it.
    if (doc->m_nDirection == 0 && std::fabs(x) > 0.0001) {
        const int credit = doc->FindValueColumn(22);
        doc->m_nDirection = m_pVoucherView->m_cur.nColumn == credit ? -1 : 1;
        for (CVoucherLine& line : doc->m_details) {
            if (line.KNO == doc->m_account.CodeValue() && line.F == 0)
                line.F = doc->m_nDirection;
        }
    }
    QString text = FormatNumber(x, 0, 0, 2, false);
    // The amount is passed on as plain text, so grouping commas are removed: 1,234 goes as 1234.
    text.remove(QLatin1Char(','));
    m_pVoucherView->TakePaneAmount(text);
    viewport()->update();
}

// ===== Keys, commands and tips =====================================================================

bool CCkView::OnEnterKey()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || m_cur.sArea != kCkText)
        return false;
    const int k = PositionOfColumn(m_cur.nColumn);
    const int d = DetailOfRow(m_cur.nRow);
    if (k < 0 || d < 0 || d >= doc->m_details.size())
        return false;
    CCwPrj item(-1);
    const QString code = doc->m_details[d].K[k];
    const QString unit = doc->GetUnitCode();
    if (item.CheckLeafAccount(doc->m_pDb, -1, &code, &unit) == 1)
        return false;
    OnPickItem();
    return true;
}

void CCkView::keyPressEvent(QKeyEvent* e)
{
    // The keypad modifier is masked out, so that Enter on the number pad counts as a plain key.
    // While a choice list is open, Enter is left to the base.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods == Qt::NoModifier && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_bEditable
        && !IsChoiceListVisible()) {
        // The typed text goes into the document before its code is looked at.
        PlaceCaret(m_cur.nRow, m_cur.nColumn, m_cur.nCaret, m_cur.sArea, -1, -1, true);
        if (m_edit.SameCell(m_cur)) {
            QString present, spec;
            int width = 0, decimals = 0;
            GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, present, spec, width, decimals);
            // The follow-up of a change is run here when the stored text differs from the text
            // that editing began with. m_strEditText is then brought up to date, so that the same
            // change is not taken for a new one later.
            if (present != m_strEditText) {
                OnCellChanged(present, m_cur.nRow, m_cur.nColumn, m_cur.sArea);
                m_strEditText = present;
            }
        }
        if (OnEnterKey()) {
            e->accept();
            return;
        }
    }
    if (mods == Qt::NoModifier && e->key() == Qt::Key_F6) {
        OnCommand(ID_PZ_SWITCH_PANE);
        return;
    }
    CThirdView::keyPressEvent(e);
}

// Opens the item dialog. It can be opened from any cell, but a choice is taken over just when the
// pane is editable and the cursor stands on a used item column of an existing line; otherwise the
// dialog serves for browsing.
void CCkView::OnPickItem()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return;
    const int d = DetailOfRow(m_cur.nRow);
    int k = PositionOfColumn(m_cur.nColumn);
    // Position 0 stands in when the cursor is on no item column, which keeps the index valid; the
    // column comparison below then rules out a choice.
    if (k < 0)
        k = 0;
    const bool choose = m_cur.sArea == kCkText && !doc->m_bReadOnly && m_bEditable && doc->m_bAuxUsed[k]
                        && ColumnOfPosition(k) == m_cur.nColumn && d >= 0 && d < doc->m_details.size();
    QString start;
    if (choose) {
        start = doc->m_details[d].K[k];
        // An empty cell starts the dialog at the group digit, so it opens in the right auxiliary
        // group.
        if (start.isEmpty())
            start = QString::number(doc->m_account.GetAuxGroup(k));
    }
    // The dialog is given no unit, so the voucher's unit is made the current one before it opens.
    SetCurrentUnit(doc->GetUnitCode());
    CCwPrjDlg dlg(doc->m_pDb, choose ? 1 : 0, -1, 0, -1, start, nullptr, 760, true);
    if (dlg.DoModal() != IDOK || !choose)
        return;
    const QString code = dlg.Chart()->CodeValue();
    doc->m_details[d].K[k] = code;
    // The cell functions expect the code as typed, without the group digit: 2015 is passed on as
    // 015. The text is stored first, then followed up, and last the edit box is loaded again so
    // that it does not keep the old text.
    const QString typed = code.mid(1);
    SetCellText(m_cur.nRow, m_cur.nColumn, kCkText, typed);
    OnCellChanged(typed, m_cur.nRow, m_cur.nColumn, kCkText);
    CThirdView::OnCurrentCellChanged(m_cur.nRow, m_cur.nColumn, m_cur.sArea);
    PlaceCaret(m_cur.nRow, m_cur.nColumn, 0, m_cur.sArea, -1, -1, true);
    m_bModified = 1;
    viewport()->update();
}

void CCkView::OnLookupLedger()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || m_cur.sArea != kCkText)
        return;
    QStringList params{doc->GetUnitCode(), doc->m_account.CodeValue()};
    const int d = DetailOfRow(m_cur.nRow);
    // The parameters go by place: unit, account, then the five positions. An unused position is
    // passed as an empty string, since leaving it out would shift those behind it.
    for (int k = 0; k < 5; ++k)
        params << (doc->m_bAuxUsed[k] && d >= 0 && d < doc->m_details.size() ? doc->m_details[d].K[k] : QString());
    CFormDataType::OpenFormDocument(104, 0, params);
}

void CCkView::OnPrepareContextMenu(QMenu* menu)
{
    CCwpzDoc* doc = GetCwpzDoc();
    QAction* before = LedgerMenuAnchor(menu);
    // The third value of an entry is the present state of a switch; plain commands and separators
    // carry -1.
    InsertLedgerMenuItems(
        menu, before, {
        {ID_CK_PICK_ITEM, "科目...\tF2", -1},
        {43044, "查明细账", -1},
        {0, nullptr, -1},
        {43415, "简省格式", doc ? doc->IsCompactFormatChecked() : 0},
        {ID_CK_SUMMARY_COLUMN, "显示摘要栏", doc ? doc->m_paneOptions[0] : 0},
        {ID_CK_FULL_NAME, "显示全名", doc ? doc->m_bLookupInUnit : 0},
        {ID_CK_CODE_BEFORE_NAME, "名称前显示代码", doc ? doc->m_paneOptions[1] : 0},
        {ID_CK_PRINT_WITH_VOUCHER, "附表与凭证同时打印", doc ? doc->m_paneOptions[2] : 0},
        {0, nullptr, -1},
        },
        this, [this](int id) { return IsCommandEnabled(id); }, [this](int id) { OnCommand(id); });
}

bool CCkView::IsCommandEnabled(int id)
{
    // The ledger lookup needs a text cell and the right 30 in the voucher's book. The pane's own
    // commands are enabled in any state, and the rest is left to the base.
    if (id == 43044) {
        CCwpzDoc* doc = GetCwpzDoc();
        return doc && m_cur.sArea == kCkText && HasModuleRight(doc->m_nBook, QStringLiteral("30"));
    }
    if (id == ID_CK_PICK_ITEM || id == ID_CK_SUMMARY_COLUMN || id == ID_CK_FULL_NAME || id == ID_CK_CODE_BEFORE_NAME
        || id == ID_CK_PRINT_WITH_VOUCHER || id == ID_PZ_SWITCH_PANE || id == ID_PZ_NEXT_PANE)
        return true;
    return CThirdView::IsCommandEnabled(id);
}

bool CCkView::OnCommand(int id)
{
    CCwpzDoc* doc = GetCwpzDoc();
    // Runs the voucher's current line through ShowLineDetail again, so that a changed option can
    // reach the columns and the drawing.
    const auto reshow = [this] {
        if (m_pVoucherView)
            ShowLineDetail(m_pVoucherView->m_cur.nRow, m_pVoucherView->m_cur.sArea);
    };
    switch (id) {
    // These three commands are carried out by the voucher view. Without one they are reported as
    // not handled.
    case 57600:
    case 57601:
    case 57605:
        return m_pVoucherView && m_pVoucherView->OnCommand(id);
    case ID_PZ_SWITCH_PANE:
    case ID_PZ_NEXT_PANE:
        if (m_pVoucherView)
            m_pVoucherView->setFocus();
        return true;
    case ID_CK_PICK_ITEM:
        OnPickItem();
        return true;
    case ID_CK_SUMMARY_COLUMN:
        if (doc)
            doc->m_paneOptions[0] = doc->m_paneOptions[0] ? 0 : 1;
        reshow();
        return true;
    case ID_CK_FULL_NAME:
        if (doc) {
            doc->m_bLookupInUnit = doc->m_bLookupInUnit ? 0 : 1;
            // The cached marks and names were found with the former lookup setting. They are
            // cleared and read again before the pane is shown, or old names would stay beside new
            // ones.
            for (int k = 0; k < 5; ++k) {
                doc->m_leafMarks[k].clear();
                doc->m_itemNames[k].clear();
            }
            doc->RefreshDetailAuxInfo(doc->m_details);
        }
        reshow();
        return true;
    case ID_CK_CODE_BEFORE_NAME:
        if (doc)
            doc->m_paneOptions[1] = doc->m_paneOptions[1] ? 0 : 1;
        reshow();
        return true;
    case ID_CK_PRINT_WITH_VOUCHER:
        // This option does not affect what the pane shows, so it is not laid out again.
        if (doc)
            doc->m_paneOptions[2] = doc->m_paneOptions[2] ? 0 : 1;
        return true;
    case 43044:
        // The right is tested again here because a command need not come from the menu. The
        // command counts as handled even when it is refused.
        if (IsCommandEnabled(43044))
            OnLookupLedger();
        return true;
    default:
        return CThirdView::OnCommand(id);
    }
}

QString CCkView::GetCellTip(int row, int column, const QString& area)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || area != kCkText)
        return QString();
    // While the pane is locked in an editable voucher, the tip names the amount column of the
    // upper window to go to: credit for a negative direction, debit otherwise, also when it is
    // still open.
    if (!doc->m_bReadOnly && !m_bEditable)
        return QStringLiteral("请将上窗口的编辑框置于") + (doc->m_nDirection < 0 ? QStringLiteral("贷") : QStringLiteral("借"))
               + QStringLiteral("方金额栏处，下窗口方可编辑。");
    if (column == 0 && doc->m_paneOptions[0]) {
        if (doc->m_bReadOnly)
            return QString();
        return QStringLiteral("若摘要为空，按F2键或双击鼠标，可就近拷贝其它行的摘要。")
               + QStringLiteral("\n若不录入摘要，保存凭证时以上框主凭证分录行的摘要为摘要。")
               + QStringLiteral("\n可以使用右键菜单，隐藏摘要栏。");
    }
    const int k = PositionOfColumn(column);
    if (k >= 0) {
        const int d = DetailOfRow(row);
        QString text;
        // An item cell with a code describes that item. The typing hint appears when there is no
        // description, and not in a read-only voucher.
        if (d >= 0 && d < doc->m_details.size() && !doc->m_details[d].K[k].isEmpty()) {
            CCwPrj item(-1);
            text = item.DescribeAccount(doc->m_pDb, -1, doc->GetUnitCode(), doc->m_details[d].K[k]);
        }
        if (!doc->m_bReadOnly && text.isEmpty())
            text = QStringLiteral("请在此处录入辅助科目代码")
                   + QStringLiteral("\n按F2、Enter键或双击鼠标，可调出辅助科目目录框选择辅助科目。")
                   + QStringLiteral("\n若要新增和修改辅助科目，调出辅助科目目录框后即可操作。");
        return text;
    }
    if (doc->m_bReadOnly)
        return QString();
    return QStringLiteral("F12：调计算器计算，可返回计算结果。") + QStringLiteral("\nCtrl+F12：调计息器计算，可返回计算结果。")
           + QStringLiteral("\nShift+F12：调计税器计算，可返回计算结果。");
}

void CCkView::GetTipText(QString& text, int row, int column, const QString& area)
{
    text = GetCellTip(row, column, area);
}

// Returns 1 when the item dialog was opened. In the summary column it starts editing but still
// returns 0, as for cells without choices.
int CCkView::ShowCurrentCellChoices()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || m_cur.sArea != kCkText)
        return 0;
    if (PositionOfColumn(m_cur.nColumn) >= 0) {
        OnPickItem();
        return 1;
    }
    if (m_cur.nColumn == 0 && doc->m_paneOptions[0])
        BeginCellEdit();
    return 0;
}

void CCkView::focusInEvent(QFocusEvent* e)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || doc->m_account.GetAuxGroupCount() <= 0 || !m_pVoucherView) {
        // Nothing to edit here: the base's handling does not run either.
        return;
    }
    // The line's own direction comes first; if it is still open, the account's usual one is used.
    int direction = doc->m_nDirection;
    if (direction == 0)
        direction = doc->m_account.Direction();
    if (direction == 1 || direction == -1) {
        // The voucher's cursor is moved to the debit (20) or credit (22) column before the base
        // takes the focus, so that UpdateVoucherAmount finds it in the column that belongs to the
        // direction. Its row is kept if it is in the body; from elsewhere it goes to row 0.
        const int column = doc->FindValueColumn(direction > 0 ? 20 : 22);
        if (column >= 0 && (m_pVoucherView->m_cur.nColumn != column || m_pVoucherView->m_cur.sArea != kCkText))
            m_pVoucherView->SetCurrentCell(m_pVoucherView->m_cur.sArea == kCkText ? m_pVoucherView->m_cur.nRow : 0,
                                           column, kCkText);
    }
    CThirdView::focusInEvent(e);
}
