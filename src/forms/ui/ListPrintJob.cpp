/*
 * Prints a tree list as a titled table over several pages, lets the user edit the stored page
 * settings, and offers both through one installed service. A job first loads the settings and
 * counts rows and pages in tenths of a millimetre, then converts the measures to device pixels,
 * then draws page by page, so the steps depend on that order. It reads cells from the live list
 * while drawing, so the list must stay alive and unchanged until printing ends. Index 0 to 3 means
 * title, header, footer, body for row heights and fonts, and left, top, right, bottom for margins.
 */
#include "ListPrintJob.h"

#include "FontDlg.h"
#include "KxApp.h"
#include "KxContext.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxListCtrl.h"
#include "KxListPrinter.h"
#include "KxNumber.h"
#include "KxPrinterPage.h"
#include "PrintSettings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString LpText(const char* text)
{
    return QString::fromUtf8(text);
}

QColor ColorOf(unsigned colorRef)
{
    // The lowest byte is red, then green, then blue: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

// Turns the heading's alignment into the codes cellText in OnPrint understands: 0 left, 1 right, 2
// centred.
int ColumnFormat(QTreeWidget* list, int column)
{
    const int align = int(list->headerItem()->textAlignment(column));
    if (align & Qt::AlignRight)
        return 1;
    if (align & Qt::AlignHCenter)
        return 2;
    return 0;
}

} // namespace

CListPrintJob::CListPrintJob(QTreeWidget* list, CKxDatabase* db) : m_list(list), m_db(db) {}

CListPrintJob::~CListPrintJob() = default;

bool CListPrintJob::OnPreparePrinting(KxPrintInfo& info)
{
    m_settings.Load(m_db, GetCurrentPrinterName());
    m_widths.clear();
    m_aligns.clear();
    m_titles.clear();
    if (m_list) {
        for (int c = 0; c < m_list->columnCount(); ++c) {
            // Hidden columns are left out, so widths, alignments and titles are indexed by visible
            // column. OnPrint has to skip the same columns to stay in step.
            if (m_list->isColumnHidden(c))
                continue;
            m_widths.append(m_list->columnWidth(c));
            m_aligns.append(ColumnFormat(m_list, c));
            m_titles.append(m_list->headerItem()->text(c).left(255));
        }
    }
    m_header.clear();
    m_footer.clear();
    SplitTextLines(m_settings.Texts[1], m_header);
    SplitTextLines(m_settings.Texts[2], m_footer);

    const int* h = m_settings.RowHeights;
    // What remains for list rows after the margins, the title, the header and footer lines and one
    // heading row. Length 2970 with margins of 100, a title of 100, one header and one footer line
    // of 60 and rows of 60 leaves 2970 - 200 - 280 = 2490.
    const int room = m_settings.PaperLength - m_settings.Margins[3] - m_settings.Margins[1]
        - (int(m_header.size()) * h[1] + int(m_footer.size()) * h[2] + h[0] + h[3]);
    // Also keeps the division below from a zero row height and makes sure that at least one row
    // fits on a page.
    if (h[3] <= 0 || room < h[3]) {
        KxError(LpText("纸张长度太小！"));
        return false;
    }
    // Room 2490 with rows of 60 gives 41 rows to a page.
    m_nRowsPerPage = room / h[3];
    const int items = m_list ? m_list->topLevelItemCount() : 0;
    // Rounds up: 100 items at 41 rows make 99 / 41 + 1 = 3 pages. An empty list still prints one
    // page with headings and an empty grid.
    m_nPages = items > 0 ? (items - 1) / m_nRowsPerPage + 1 : 1;
    info.nMinPage = 1;
    info.nMaxPage = m_nPages;

    KxPrinterPage page;
    // The settings hold the sizes as the page is laid out. The printer gets the sheet itself plus
    // the landscape flag, so width and length change places.
    page.nPaperWidth = m_settings.Landscape ? m_settings.PaperLength : m_settings.PaperWidth;
    page.nPaperLength = m_settings.Landscape ? m_settings.PaperWidth : m_settings.PaperLength;
    page.nLeft = m_settings.Margins[0];
    page.nTop = m_settings.Margins[1];
    page.nRight = m_settings.Margins[2];
    page.nBottom = m_settings.Margins[3];
    page.bLandscape = m_settings.Landscape != 0;
    if (!KxApp().CreatePrinterDC(page))
        return false;
    return PreparePrinting(info);
}

void CListPrintJob::OnBeginPrinting(QPainter& painter, KxPrintInfo& info)
{
    Q_UNUSED(info);
    QPrinter* printer = KxApp().GetPrinter();
    // The printer's resolution is preferred, so the measures follow the printer even when the
    // painter draws on another device.
    const int dpiX = printer ? printer->logicalDpiX() : painter.device()->logicalDpiX();
    const int dpiY = printer ? printer->logicalDpiY() : painter.device()->logicalDpiY();
    // The device origin lies at the printer's unprintable borders.
    const QPoint borders = KxApp().GetPrinterBorders();
    const int offX = borders.x();
    const int offY = borders.y();
    const double sx = KxPixelsPerTenthMm(dpiX);
    const double sy = KxPixelsPerTenthMm(dpiY);
    m_fontScale = dpiX * 0.01;
    for (int i = 0; i < 4; ++i)
        m_h[i] = int(m_settings.RowHeights[i] * sy);
    // Margins count from the paper edge but drawing starts at the printable area, so the border is
    // taken off: margin 100 with border 40 leaves 60 tenths. The paper size loses the border on
    // both sides.
    m_margin[0] = int((m_settings.Margins[0] - offX) * sx);
    m_margin[2] = int((m_settings.Margins[2] - offX) * sx);
    m_margin[1] = int((m_settings.Margins[1] - offY) * sy);
    m_margin[3] = int((m_settings.Margins[3] - offY) * sy);
    m_paperWidth = int((m_settings.PaperWidth - 2 * offX) * sx);
    m_paperLength = int((m_settings.PaperLength - 2 * offY) * sy);
    m_printWidths.clear();
    qint64 sum = 0;
    for (int w : m_widths)
        sum += w;
    const int room = m_paperWidth - m_margin[2] - m_margin[0];
    for (int w : m_widths)
        // Columns of no width at all share the room equally.
        m_printWidths.append(sum > 0 ? int(qint64(w) * room / sum) : room / qMax<qsizetype>(1, m_widths.size()));
}

void CListPrintJob::OnPrint(QPainter& painter, KxPrintInfo& info)
{
    const int L = m_margin[0], T = m_margin[1], R = m_margin[2];
    const int W = m_paperWidth;
    const int h0 = m_h[0], h1 = m_h[1], h2 = m_h[2], h3 = m_h[3];
    const int page = info.nCurPage;
    const int pen = KxPixelsPerQuarterMm(painter);

    // Sets font and colour for one part and returns the line height used to centre its text
    // vertically. It changes the painter, so it must be called before that part is drawn.
    auto useFont = [&](int part) {
        const QFont font = KxFontFromLogFont(m_settings.Fonts[part], m_fontScale);
        painter.setFont(font);
        painter.setPen(ColorOf(m_settings.Colors[part]));
        return QFontMetrics(font, painter.device()).height();
    };

    // Title, centred.
    int F = useFont(0);
    painter.drawText(QRect(L, T + (h0 - F) / 2, W - R - L, F), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                     m_settings.Texts[0]);
    // Header lines.
    F = useFont(1);
    for (int i = 0; i < m_header.size(); ++i) {
        const QRect line(L, T + h0 + i * h1 + (h1 - F) / 2, W - R - L, F);
        // Macros are expanded for the page being drawn, so a line can differ from page to page.
        painter.drawText(line, Qt::AlignLeft | Qt::AlignTop, ExpandPageMacros(m_header[i], page, m_nPages));
    }
    const int n = m_nRowsPerPage;
    const int G = T + h0 + int(m_header.size()) * h1;
    // One heading row plus n list rows. The grid keeps its full height on a last page with fewer
    // items, so the footer stands at the same height on all pages.
    const int bottom = G + (n + 1) * h3;

    painter.setPen(QPen(Qt::black, pen));
    painter.setBrush(Qt::NoBrush);
    const QRect grid(L, G, W - R - L, bottom - G);
    // A second frame one pen width further out makes the border heavier than the inner lines.
    painter.drawRect(grid.adjusted(-pen, -pen, pen, pen));
    painter.drawRect(grid);
    for (int k = 1; k <= n; ++k)
        painter.drawLine(L, G + k * h3, W - R, G + k * h3);
    int x = L;
    for (int w : m_printWidths) {
        x += w;
        painter.drawLine(x, G, x, bottom);
    }

    // cellText captures F by reference, so the body font has to be chosen before the first cell is
    // drawn.
    F = useFont(3);
    // Draws one cell; row 0 is the heading row and list rows start at 1. The text keeps a small
    // distance from the grid lines, and since Qt::TextDontClip is not set, text too long for the
    // cell is cut off and does not run into the next one.
    auto cellText = [&](int column, int row, const QString& text, int align) {
        int left = L;
        for (int c = 0; c < column; ++c)
            left += m_printWidths[c];
        const QRect cell(left, G + row * h3, m_printWidths[column], h3);
        const QRect area(cell.left() + 4 + pen, cell.top() + pen, cell.width() - 4 - pen - 5, cell.height() - 4 - pen - pen);
        const Qt::Alignment flag = align == 1 ? Qt::AlignRight : align == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        painter.drawText(QRect(area.left(), cell.top() + (h3 - F) / 2, area.width(), F), flag | Qt::AlignTop, text);
    };
    for (int c = 0; c < m_printWidths.size(); ++c)
        cellText(c, 0, m_titles[c], 2);
    const int items = m_list ? m_list->topLevelItemCount() : 0;
    for (int r = 0; r < n; ++r) {
        // With 41 rows to a page, page 3 starts at item 2 * 41 = 82. The loop ends early when the
        // items run out.
        const int item = (page - 1) * n + r;
        if (item >= items)
            break;
        QTreeWidgetItem* row = m_list->topLevelItem(item);
        // column counts all list columns, c only the visible ones; the widths and alignments are
        // indexed by c.
        int c = 0;
        for (int column = 0; column < m_list->columnCount(); ++column) {
            if (m_list->isColumnHidden(column))
                continue;
            cellText(c, r + 1, row->text(column), m_aligns[c]);
            ++c;
        }
    }

    F = useFont(2);
    for (int i = 0; i < m_footer.size(); ++i) {
        // Starts two pen widths below the grid to clear its outer frame.
        const QRect line(L, bottom + 2 * pen + i * h2 + (h2 - F) / 2, W, F);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, ExpandPageMacros(m_footer[i], page, m_nPages));
    }
}

QStringList KxListedPaperTexts()
{
    // The position in this list is the index KxPaperText reports and the paper combo uses. The
    // entries begin with the size written as KxPaperText builds it, because they are found by that
    // beginning.
    return {LpText("3556 x 2794 宽行打印纸"), LpText("2100 x 2970 A4纸"), LpText("2970 x 4200 A3纸"), LpText("1480 x 2100 A5纸"),
            LpText("1820 x 2570 B5纸"),      LpText("2600 x 3680 8开"),   LpText("1840 x 2600 16开"), LpText("1400 x 2030 大32开")};
}

QString KxPaperText(int width, int length, int* listedIndex)
{
    // Looks for a listed text that starts with the size: 2100 and 2970 give entry 1, the A4 text.
    // A size that is not found, such as 2000 x 3000, gets 自定义 appended and index -1.
    const QString text = QStringLiteral("%1 x %2").arg(width).arg(length);
    const QStringList listed = KxListedPaperTexts();
    for (int i = 0; i < listed.size(); ++i) {
        if (listed[i].startsWith(text)) {
            if (listedIndex)
                *listedIndex = i;
            return listed[i];
        }
    }
    if (listedIndex)
        *listedIndex = -1;
    return text + LpText(" 自定义");
}

bool KxParsePaperText(const QString& text, int& width, int& length, bool keepMissing)
{
    // Takes the first two runs of digits and ignores what lies between and behind them: "2100 x
    // 2970 A4纸" gives 2100 and 2970. Blank text ends up empty and is refused. On failure length is
    // untouched, but width may already have been written.
    const QString t = text.trimmed().isEmpty() ? QString() : text.mid(text.indexOf(QRegularExpression(QStringLiteral("\\S"))));
    qsizetype i = 0;
    // isDigit also accepts digits of other scripts, so the code test limits the run to ASCII.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
        ++i;
    if (i == 0)
        return false;
    bool ok = false;
    width = t.left(i).toInt(&ok);
    // Refuses a number too large for int and one with leading zeros: "0210" reads as 210, which
    // does not print back the same.
    if (!ok || QString::number(width) != t.left(i))
        return false;
    qsizetype j = i;
    while (j < t.size() && !(t[j].isDigit() && t[j].unicode() < 128))
        ++j;
    qsizetype k = j;
    while (k < t.size() && t[k].isDigit() && t[k].unicode() < 128)
        ++k;
    // Without a second number, length is set to 0, or left at the caller's value when keepMissing
    // is set. A second number too large for int also gives 0.
    if (k > j)
        length = t.mid(j, k - j).toInt();
    else if (!keepMissing)
        length = 0;
    return true;
}

// ---------------------------------------------------------------------------------------------

CListPageSetupDlg::CListPageSetupDlg(QWidget* parent) : CKxDlg(692, parent)
{
    setWindowTitle(LpText("页面设置"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    auto addRow = [&](int row, int labelId, const char* label, QWidget* edit, int id) {
        auto* l = new QLabel(LpText(label), this);
        KxSetControlId(l, labelId);
        KxSetControlId(edit, id);
        l->setBuddy(edit);
        top->addWidget(l, row, 0);
        top->addWidget(edit, row, 1);
    };
    addRow(0, 1100, "&T.标题：", new CKxEdit(this), 1015);
    auto* header = new QPlainTextEdit(this);
    header->setFixedHeight(48);
    addRow(1, 1101, "&H.页头：", header, 1016);
    auto* footer = new QPlainTextEdit(this);
    footer->setFixedHeight(48);
    addRow(2, 1102, "&F.页脚：", footer, 1017);
    auto* paper = new QComboBox(this);
    paper->setEditable(true);
    addRow(3, 1103, "&P.纸张：", paper, 1019);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* rows = new QGroupBox(LpText("行高/字体"), this);
    auto* rowsGrid = new QGridLayout(rows);
    rowsGrid->addWidget(new QLabel(LpText("行高"), rows), 0, 0);
    rowsGrid->addWidget(new QLabel(LpText("字体"), rows), 0, 1);
    // The ids follow the order of the settings (title, header, footer, body), not the order of
    // their numbers. The same tables stand in DoDataExchange and OnCommand and have to agree with
    // these.
    const int heightIds[4] = {1021, 1022, 1033, 1032};
    const int fontIds[4] = {1028, 1029, 1031, 1030};
    const char* names[4] = {"标题", "页头", "页脚", "正文"};
    for (int i = 0; i < 4; ++i) {
        auto* edit = new CKxEdit(rows);
        KxSetControlId(edit, heightIds[i]);
        auto* button = new QPushButton(LpText(names[i]), rows);
        KxSetControlId(button, fontIds[i]);
        ConnectCommandButton(button);
        rowsGrid->addWidget(edit, i + 1, 0);
        rowsGrid->addWidget(button, i + 1, 1);
    }
    middle->addWidget(rows);
    auto* margins = new QGroupBox(LpText("纸边距"), this);
    auto* marginGrid = new QGridLayout(margins);
    const int marginIds[4] = {1023, 1024, 1026, 1025};
    const char* sides[4] = {"左", "上", "右", "下"};
    for (int i = 0; i < 4; ++i) {
        auto* edit = new CKxEdit(margins);
        KxSetControlId(edit, marginIds[i]);
        marginGrid->addWidget(new QLabel(LpText(sides[i]), margins), i, 0);
        marginGrid->addWidget(edit, i, 1);
    }
    middle->addWidget(margins);
    auto* direction = new QGroupBox(LpText("打印方向"), this);
    auto* dirLayout = new QVBoxLayout(direction);
    auto* portrait = new QRadioButton(LpText("纵向(正常)"), direction);
    KxSetControlId(portrait, 1034);
    auto* landscape = new QRadioButton(LpText("横向"), direction);
    KxSetControlId(landscape, 1035);
    dirLayout->addWidget(portrait);
    dirLayout->addWidget(landscape);
    middle->addWidget(direction);
    layout->addLayout(middle);
    layout->addWidget(new QLabel(LpText("    注：行高、纸张和纸边距的度量单位均为0.1毫米。"), this));

    auto* ok = new QPushButton(LpText("&S.确认"), this);
    // The confirm button carries 1027, not IDOK, so it reaches OnOK by way of OnCommand.
    KxSetControlId(ok, 1027);
    ok->setDefault(true);
    ConnectCommandButton(ok);
    auto* cancel = new QPushButton(LpText("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

CListPageSetupDlg::~CListPageSetupDlg() = default;

bool CListPageSetupDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    m_settings.Load(m_pDatabase, GetCurrentPrinterName());
    // For landscape the sizes are swapped as they are for the printer, so the combo shows the
    // sheet itself: 2970 x 2100 appears as the listed 2100 x 2970.
    if (m_settings.Landscape)
        std::swap(m_settings.PaperWidth, m_settings.PaperLength);
    auto* paper = Item<QComboBox>(1019);
    paper->addItems(KxListedPaperTexts());
    int listed = -1;
    m_paper = KxPaperText(m_settings.PaperWidth, m_settings.PaperLength, &listed);
    if (listed >= 0)
        paper->setCurrentIndex(listed);
    Item<CKxEdit>(1015)->SetValueSpec(QStringLiteral("MDBSTRING"), 200, -1);
    for (int id : {1021, 1022, 1033, 1032, 1023, 1024, 1026, 1025})
        Item<CKxEdit>(id)->SetValueSpec(QStringLiteral("STRING DIGIT"), 3, -1);
    // Heights and margins are edited as text and turned back into numbers in CheckData. These
    // strings, m_paper and m_landscape must be filled before UpdateData(false) puts them into the
    // controls.
    for (int i = 0; i < 4; ++i) {
        m_heights[i] = QString::number(m_settings.RowHeights[i]);
        m_margins[i] = QString::number(m_settings.Margins[i]);
    }
    m_landscape = m_settings.Landscape;
    UpdateData(false);
    return true;
}

bool CListPageSetupDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1015, m_settings.Texts[0]);
    // The edit control uses single line feeds, the settings CR LF pairs. The text is cut to 200
    // characters before the conversion, so no pair is split; three line breaks can bring the
    // stored text to 203.
    auto plain = [&](int id, QString& value) {
        auto* edit = Item<QPlainTextEdit>(id);
        if (save)
            value = edit->toPlainText().left(200).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        else
            edit->setPlainText(QString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    };
    plain(1016, m_settings.Texts[1]);
    plain(1017, m_settings.Texts[2]);
    DDX_Text(save, 1019, m_paper);
    const int heightIds[4] = {1021, 1022, 1033, 1032};
    const int marginIds[4] = {1023, 1024, 1026, 1025};
    for (int i = 0; i < 4; ++i) {
        DDX_Text(save, heightIds[i], m_heights[i]);
        DDX_Text(save, marginIds[i], m_margins[i]);
    }
    auto* landscape = Item<QRadioButton>(1035);
    if (save) {
        m_landscape = landscape->isChecked() ? 1 : 0;
    } else {
        landscape->setChecked(m_landscape != 0);
        Item<QRadioButton>(1034)->setChecked(m_landscape == 0);
    }
    return true;
}

bool CListPageSetupDlg::CheckData()
{
    for (int i = 0; i < 4; ++i) {
        m_settings.RowHeights[i] = TextToInt(m_heights[i]);
        m_settings.Margins[i] = TextToInt(m_margins[i]);
    }
    m_settings.Landscape = m_landscape;
    int width = 0;
    // Starts from the present length, so typing only a width keeps it.
    int length = m_settings.PaperLength;
    if (!KxParsePaperText(m_paper, width, length, true))
        return FailAt(1019, LpText("未录入有效的纸张宽度！"));
    // Both sides must reach 500 tenths of a millimetre, which is 50 mm; a length read as 0 is
    // turned away here too.
    if (width < 500 || length < 500)
        return FailAt(1019, LpText("纸张太小！"));
    if (width < m_settings.Margins[0] + m_settings.Margins[2])
        return FailAt(1023, LpText("纸张宽度无法与纸边距匹配！"));
    if (length < m_settings.Margins[1] + m_settings.Margins[3])
        return FailAt(1024, LpText("纸张长度无法与纸边距匹配！"));
    // The new paper size replaces the old one only after all checks have passed; the result of
    // Save decides the result of the dialog's check.
    m_settings.PaperWidth = width;
    m_settings.PaperLength = length;
    return m_settings.Save(m_pDatabase, GetCurrentPrinterName());
}

bool CListPageSetupDlg::OnCommand(int id)
{
    if (id == 1027) {
        OnOK();
        return true;
    }
    const int fontIds[4] = {1028, 1029, 1031, 1030};
    for (int i = 0; i < 4; ++i) {
        if (id != fontIds[i])
            continue;
        // The font dialog works with a copy of the colour, and font and colour change only on
        // IDOK. They stay in m_settings until CheckData saves them, so cancelling the page setup
        // drops them.
        KxColorRef color = m_settings.Colors[i];
        CFontDlg dialog(m_settings.Fonts[i], color, QString(), this);
        if (dialog.DoModal() == IDOK) {
            dialog.ApplyToLogFont(m_settings.Fonts[i], color);
            m_settings.Colors[i] = color;
        }
        return true;
    }
    return CKxDlg::OnCommand(id);
}

namespace {

class CKxListPrintService : public IKxListPrinter
{
public:
    bool PrintList(QTreeWidget* list) override
    {
        int number = 0;
        QString caption;
        auto* ctrl = qobject_cast<CKxListCtrl*>(list);
        // Only a CKxListCtrl that supplies a settings key can be printed. The key's number and
        // caption go into the settings before PrintPages starts, so they are there when the job
        // loads its settings.
        if (!ctrl || !ctrl->GetSettingsKey(number, caption))
            return false;
        CListPrintJob job(list, KxContext().GetDatabase());
        job.m_settings.Number = number;
        job.m_settings.Texts[0] = caption;
        return job.PrintPages(ID_FILE_PRINT);
    }
    bool PageSetup(QTreeWidget* list) override
    {
        int number = 0;
        QString caption;
        auto* ctrl = qobject_cast<CKxListCtrl*>(list);
        if (!ctrl || !ctrl->GetSettingsKey(number, caption))
            return false;
        // The dialog gets database, number and caption before DoModal, because its start-up
        // already loads the settings.
        CListPageSetupDlg dialog(list->window());
        dialog.m_pDatabase = KxContext().GetDatabase();
        dialog.m_settings.Number = number;
        dialog.m_settings.Texts[0] = caption;
        return dialog.DoModal() == IDOK;
    }
    bool PrintSetup(QTreeWidget* list) override
    {
        Q_UNUSED(list);
        return false;
    }
};

} // namespace

void InstallListPrinter()
{
    // The static object lives until the program ends, so the registered pointer stays valid;
    // calling this again registers the same object.
    static CKxListPrintService service;
    SetKxListPrinter(&service);
}
