/*
 * Runs the page set-up dialog of a report on a private copy of its settings. RunReportPageSetup
 * reads that copy from the document and writes it back only after OK, so Cancel leaves the sheet
 * as it was. While the dialog is open the edits' text holds the current lengths and counts, and
 * DoDataExchange moves them to and from m_setup, which keeps lengths in tenths of a millimetre
 * whichever unit is shown. Spin steps, typed lengths and a new scale refresh the two size labels
 * and the preview from that text. CheckData judges m_setup, so the fields must be saved into it
 * first.
 */
#include "ReportPageSetupDlg.h"

#include "KxLayout.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxbbDoc.h"
#include "SpinButtonCtrl.h"
#include "SqlUserDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Controls of the lengths: width, height, top, bottom, left, right.
const int kLengthIds[6] = {1005, 1007, 1008, 1009, 1010, 1011};
// Counts of fixed rows and columns: top, bottom, left, right. The index into this table is also
// the index into m_pCounts and the one OnCountSpin receives.
const int kCountIds[4] = {1017, 1018, 1019, 1020};
// Their spin buttons.
const int kLengthSpinIds[6] = {1006, 1016, 1012, 1013, 1014, 1015};
const int kCountSpinIds[4] = {1021, 1022, 1023, 1024};

// A labelled edit with its spin buttons, which report their steps to `stepped`.
template <typename F>
QLineEdit* RpsEdit(QGridLayout* grid, int row, int col, const char* label, int id, int spinId, F stepped)
{
    // The widgets are made without a parent; they get one when the grid joins the dialog's layout.
    // The spin button does not know its edit: it only reports a step, and the callback changes the
    // text. The edit is the connection's context, so the callback ends with it.
    auto* text = new QLabel(QString::fromUtf8(label));
    auto* edit = new QLineEdit;
    KxSetControlId(edit, id);
    text->setBuddy(edit);
    auto* spin = new CSpinButtonCtrl(nullptr);
    KxSetControlId(spin, spinId);
    QObject::connect(spin, &CSpinButtonCtrl::Stepped, edit, stepped);
    grid->addWidget(text, row, col);
    grid->addWidget(edit, row, col + 1);
    grid->addWidget(spin, row, col + 2);
    return edit;
}

// The unit and orientation buttons end up under the same parent widget, where Qt would treat them
// as one exclusive set. The separate group given here keeps each choice independent of the other.
QRadioButton* RpsRadio(QLayout* layout, const char* text, int id, QButtonGroup* group)
{
    auto* b = new QRadioButton(QString::fromUtf8(text));
    KxSetControlId(b, id);
    layout->addWidget(b);
    group->addButton(b);
    return b;
}

// The order picture: four pages numbered in the order they print.
QPixmap RpsOrderPixmap(bool columnsFirst)
{
    QPixmap picture(71, 47);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            const QRect page(4 + col * 34, 2 + row * 22, 28, 20);
            painter.setPen(Qt::black);
            painter.setBrush(Qt::white);
            painter.drawRect(page);
            // With columnsFirst the numbers run across, 1 2 over 3 4; otherwise they run down, 1 3
            // over 2 4.
            const int number = columnsFirst ? row * 2 + col + 1 : col * 2 + row + 1;
            painter.drawText(page, Qt::AlignCenter, QString::number(number));
        }
    return picture;
}

} // namespace

CReportPagePreview::CReportPagePreview(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(120, 150);
}

// Only the proportions between paper and margins are used, so the caller may pass millimetres or
// centimetres, as long as all six values share the unit.
void CReportPagePreview::SetPage(double width, double height, const double margins[4])
{
    m_dWidth = width;
    m_dHeight = height;
    for (int i = 0; i < 4; ++i)
        m_dMargins[i] = margins[i];
    update();
}

QRect CReportPagePreview::PaperRect() const
{
    // Room for the 3-pixel shadow and a pixel of frame on every side.
    const int room = 8;
    const double w = width() - 2 * room;
    const double h = height() - 2 * room;
    // An empty rectangle stands for a paper or widget without usable size; it also keeps the
    // divisions below away from zero.
    if (m_dWidth <= 0 || m_dHeight <= 0 || w <= 0 || h <= 0)
        return QRect();
    // The smaller ratio wins, so that both sides fit. In a widget of 120 by 150 the room left is
    // 104 by 134; paper of 200 by 268 gives min(0.52, 0.5) = 0.5, hence 100 by 134 pixels placed
    // at (10, 8).
    const double scale = std::min(w / m_dWidth, h / m_dHeight);
    const int pw = std::max(1, int(m_dWidth * scale));
    const int ph = std::max(1, int(m_dHeight * scale));
    return QRect((width() - pw) / 2, (height() - ph) / 2, pw, ph);
}

void CReportPagePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The inactive colour group is named outright, so the background does not change when the
    // window gains or loses activation.
    painter.fillRect(rect(), palette().color(QPalette::Inactive, QPalette::Mid));
    const QRect paper = PaperRect();
    // Leaving here also guards the scale below, which divides by m_dWidth.
    if (paper.isEmpty())
        return;
    painter.fillRect(paper.translated(3, 3), Qt::darkGray);
    painter.fillRect(paper, Qt::white);
    painter.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so
    // it is shrunk by one to keep the frame on the paper.
    painter.drawRect(paper.adjusted(0, 0, -1, -1));
    // Taken from the width in whole pixels that PaperRect settled on, so the margin lines match
    // the paper as drawn.
    const double scale = paper.width() / m_dWidth;
    const int left = paper.left() + int(m_dMargins[0] * scale);
    const int top = paper.top() + int(m_dMargins[1] * scale);
    const int right = paper.right() - int(m_dMargins[2] * scale);
    const int bottom = paper.bottom() - int(m_dMargins[3] * scale);
    painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    painter.drawLine(left, paper.top(), left, paper.bottom());
    painter.drawLine(right, paper.top(), right, paper.bottom());
    painter.drawLine(paper.left(), top, paper.right(), top);
    painter.drawLine(paper.left(), bottom, paper.right(), bottom);
    // The body's lines, every 10 pixels between the top and bottom margins.
    painter.setPen(QPen(Qt::lightGray, 1));
    // Margins that meet or cross leave no body, and then no line is drawn.
    for (int y = top + 10; y < bottom && left < right; y += 10)
        painter.drawLine(left, y, right, y);
}

CReportPageSetupDlg::CReportPageSetupDlg(const KxReportPageSetup& setup, const QList<int>& widths,
                                         const QList<int>& heights, QWidget* parent)
    : CKxDlg(731, parent), m_setup(setup)
{
    setWindowTitle(QString::fromUtf8("岚衡泰软件--页面设置"));
    // The sums are the table's size at 100 percent; UpdateLabels applies the print scale to them.
    // They are taken once, since the dialog does not change widths or heights.
    for (int w : widths)
        m_nTableWidth += w;
    for (int h : heights)
        m_nTableLength += h;
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const char* const lengthLabels[6] = {"宽(&W)", "长(&E)", "上", "下", "左", "右"};
    // Each field takes three grid columns (label, edit, spin), so the second field of a pair
    // starts at column 3. Field 3, the bottom margin, lands in row 1, column 3.
    for (int i = 0; i < 6; ++i)
        m_pLengths[i] = RpsEdit(grid, i / 2, i % 2 * 3, lengthLabels[i], kLengthIds[i], kLengthSpinIds[i],
                                [this, i](int delta) { OnLengthSpin(i, delta); });
    const char* const countLabels[4] = {"上边固定", "下边固定", "左边固定", "右边固定"};
    for (int i = 0; i < 4; ++i)
        m_pCounts[i] = RpsEdit(grid, 3 + i / 2, i % 2 * 3, countLabels[i], kCountIds[i], kCountSpinIds[i],
                               [this, i](int delta) { OnCountSpin(i, delta); });
    auto* scaleLabel = new QLabel(QString::fromUtf8("打印缩放比例(&Z)"));
    auto* scale = new QComboBox;
    KxSetControlId(scale, 1190);
    // This gives 79 entries, 10 to 400 in steps of 5, so entry i stands for 10 + 5 * i percent.
    // OnInitDialog relies on this when it computes the index.
    for (int s = 10; s <= 400; s += 5)
        scale->addItem(QString::asprintf("%3d", s) + QString::fromUtf8("％"));
    scaleLabel->setBuddy(scale);
    grid->addWidget(scaleLabel, 5, 0);
    grid->addWidget(scale, 5, 1);
    layout->addLayout(grid);

    auto* units = new QHBoxLayout;
    auto* unitGroup = new QButtonGroup(this);
    // Checked before the group is connected below, so SetUnit does not run; it matches the initial
    // false of m_bCentimetres.
    RpsRadio(units, "毫米", 1036, unitGroup)->setChecked(true);
    RpsRadio(units, "厘米", 1035, unitGroup);
    units->addStretch();
    layout->addLayout(units);
    auto* orientation = new QHBoxLayout;
    auto* orientationGroup = new QButtonGroup(this);
    RpsRadio(orientation, "纵向(正常)", 1037, orientationGroup);
    RpsRadio(orientation, "横向", 1038, orientationGroup);
    orientation->addStretch();
    layout->addLayout(orientation);
    auto* orderBox = new QGroupBox(QString::fromUtf8("打印顺序"));
    auto* order = new QHBoxLayout(orderBox);
    auto* orderGroup = new QButtonGroup(this);
    RpsRadio(order, "先行后栏", 1025, orderGroup);
    RpsRadio(order, "先栏后行", 1026, orderGroup);
    m_pOrderPicture = new QLabel;
    m_pOrderPicture->setObjectName(QStringLiteral("orderPicture"));
    m_pOrderPicture->setFixedSize(71, 47);
    order->addWidget(m_pOrderPicture);
    order->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(orderBox, 1);
    m_pPreview = new CReportPagePreview;
    KxSetControlId(m_pPreview, 1043);
    middle->addWidget(m_pPreview);
    layout->addLayout(middle);

    auto* lists = new QHBoxLayout;
    m_pRows = new QListWidget;
    KxSetControlId(m_pRows, 1032);
    m_pRows->setSelectionMode(QAbstractItemView::MultiSelection);
    m_pCols = new QListWidget;
    KxSetControlId(m_pCols, 1033);
    m_pCols->setSelectionMode(QAbstractItemView::MultiSelection);
    lists->addWidget(new QLabel(QString::fromUtf8("行分页(&V)")));
    lists->addWidget(m_pRows);
    lists->addWidget(new QLabel(QString::fromUtf8("栏分页(&H)")));
    lists->addWidget(m_pCols);
    layout->addLayout(lists);
    for (QListWidget* list : {m_pRows, m_pCols})
        list->installEventFilter(this);
    for (int id : {1048, 1049}) {
        auto* label = new QLabel;
        KxSetControlId(label, id);
        layout->addWidget(label);
    }
    layout->addLayout(MakeDialogButtons(this, QString::fromUtf8("确定"), QString::fromUtf8("取消")));

    // A switch reports two toggles, one button going off and one going on. Acting on the second
    // alone converts the lengths once.
    connect(unitGroup, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
        if (on)
            SetUnit(Item<QRadioButton>(1035)->isChecked());
    });
    // The signal comes only from the user's choice, not from setCurrentIndex. The number is cut
    // off before the percent sign, and this is where m_setup.scale changes; DoDataExchange does
    // not read the box.
    connect(scale, &QComboBox::activated, this, [this, scale](int) {
        m_setup.scale = TextToInt(scale->currentText().section(QString::fromUtf8("％"), 0, 0).trimmed());
        UpdateLabels();
        UpdatePreview();
    });
    // Setting the text from code does not raise this signal, which is why OnLengthSpin refreshes
    // the labels and preview itself.
    for (int i = 0; i < 6; ++i)
        connect(m_pLengths[i], &QLineEdit::editingFinished, this, [this, i] { OnLengthLeft(i); });
    connect(orderGroup, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
        if (on)
            UpdateOrderPicture();
    });
}

bool CReportPageSetupDlg::OnInitDialog()
{
    // The lists must be filled before DoDataExchange(false) below, which selects the stored breaks
    // by position. Rows are shown counted from 1, columns by name.
    for (int r = 1; r <= m_setup.rows; ++r)
        m_pRows->addItem(QString::number(r));
    for (int c = 0; c < m_setup.cols; ++c)
        m_pCols->addItem(GetColumnName(c));
    // 100 percent gives (100 - 10) / 5 = 18. A stored 102 also shows entry 18, but m_setup keeps
    // 102 until the user picks an entry. Scales outside the list show its first or last entry.
    Item<QComboBox>(1190)->setCurrentIndex(qBound(0, (m_setup.scale - 10) / 5, 78));
    const bool done = CKxDlg::OnInitDialog();
    DoDataExchange(false);
    return done;
}

bool CReportPageSetupDlg::DoDataExchange(bool save)
{
    // The fields run top, bottom, left, right, while margins and fixed are stored left, top,
    // right, bottom. These two tables make the translation for both directions, so loading and
    // saving cannot drift apart.
    int* lengths[6] = {&m_setup.paperWidth, &m_setup.paperHeight, &m_setup.margins[1], &m_setup.margins[3],
                       &m_setup.margins[0], &m_setup.margins[2]};
    int* counts[4] = {&m_setup.fixed[1], &m_setup.fixed[3], &m_setup.fixed[0], &m_setup.fixed[2]};
    // Turns the shown unit into tenths of a millimetre: 210.00 mm * 10 and 21.00 cm * 100 both
    // give 2100.
    const double factor = m_bCentimetres ? 100.0 : 10.0;
    if (save) {
        for (int i = 0; i < 6; ++i)
            *lengths[i] = int(TextToDouble(m_pLengths[i]->text()) * factor);
        for (int i = 0; i < 4; ++i)
            *counts[i] = TextToInt(m_pCounts[i]->text());
        m_setup.landscape = Item<QRadioButton>(1038)->isChecked();
        m_setup.columnsFirst = Item<QRadioButton>(1026)->isChecked();
        // The lists keep their own order.
        m_setup.rowBreaks.clear();
        m_setup.colBreaks.clear();
        // Breaks are stored counted from 0, so the entry "5" becomes 4. Walking the list rather
        // than the selection yields them in ascending order, whatever order they were clicked in.
        for (int r = 0; r < m_pRows->count(); ++r)
            if (m_pRows->item(r)->isSelected())
                m_setup.rowBreaks << TextToInt(m_pRows->item(r)->text()) - 1;
        for (int c = 0; c < m_pCols->count(); ++c)
            if (m_pCols->item(c)->isSelected())
                m_setup.colBreaks << GetColumnIndex(m_pCols->item(c)->text());
        return true;
    }
    for (int i = 0; i < 6; ++i)
        m_pLengths[i]->setText(QString::asprintf("%.2f", *lengths[i] / factor));
    for (int i = 0; i < 4; ++i)
        m_pCounts[i]->setText(QString::asprintf("%d", *counts[i]));
    Item<QRadioButton>(m_setup.landscape ? 1038 : 1037)->setChecked(true);
    Item<QRadioButton>(m_setup.columnsFirst ? 1026 : 1025)->setChecked(true);
    // Breaks beyond the present rows or columns are passed over; as they are not selected, a later
    // save drops them.
    for (int r : m_setup.rowBreaks)
        if (r >= 0 && r < m_pRows->count())
            m_pRows->item(r)->setSelected(true);
    for (int c : m_setup.colBreaks)
        if (c >= 0 && c < m_pCols->count())
            m_pCols->item(c)->setSelected(true);
    UpdateLabels();
    UpdatePreview();
    UpdateOrderPicture();
    return true;
}

void CReportPageSetupDlg::SetUnit(bool centimetres)
{
    // Without this check, a repeated call with the same unit would divide or multiply the lengths
    // a second time.
    if (centimetres == m_bCentimetres)
        return;
    // The text is converted, not m_setup, so lengths typed but not yet saved survive the switch.
    // The result is rounded to two decimals: 12.34 mm becomes 1.23 cm, and 12.30 mm on the way
    // back.
    for (QLineEdit* e : m_pLengths) {
        const double v = TextToDouble(e->text());
        e->setText(QString::asprintf("%.2f", centimetres ? v / 10 : v * 10));
    }
    m_bCentimetres = centimetres;
}

void CReportPageSetupDlg::UpdateLabels()
{
    const double factor = m_bCentimetres ? 100.0 : 10.0;
    auto shown = [&](int i) { return int(TextToDouble(m_pLengths[i]->text()) * factor); };
    // Both terms come out in centimetres. Margins of 20 mm each count 200 + 200 tenths of a
    // millimetre, or 4.0; a table width of 1500 at 80 percent adds 1500 * 80 * 0.0001 = 12.0, so
    // the label shows 16.0. The margins are not scaled.
    const double across = (shown(4) + shown(5)) * 0.01 + m_nTableWidth * m_setup.scale * 0.0001;
    const double down = (shown(2) + shown(3)) * 0.01 + m_nTableLength * m_setup.scale * 0.0001;
    Item<QLabel>(1048)->setText(QString::fromUtf8("表宽+左右边距=") + QString::asprintf("%.1f", across)
                                + QString::fromUtf8("(厘米)"));
    Item<QLabel>(1049)->setText(QString::fromUtf8("表长+上下边距=") + QString::asprintf("%.1f", down)
                                + QString::fromUtf8("(厘米)"));
}

void CReportPageSetupDlg::OnLengthSpin(int index, int delta)
{
    // Compared in hundredths of the shown unit, as the fields show them.
    int v[6];
    // Rounding to whole numbers makes the comparisons exact; a product such as 2.3 * 100 may fall
    // just below 230 in floating point.
    for (int i = 0; i < 6; ++i)
        v[i] = qRound(TextToDouble(m_pLengths[i]->text()) * 100);
    // Full means that the margins use up the paper. With width 210.00 and side margins of 105.00
    // each, 10500 + 10500 >= 21000: neither margin may grow and the width may not shrink, while
    // the opposite steps stay allowed.
    const bool acrossFull = v[4] + v[5] >= v[0];
    const bool downFull = v[2] + v[3] >= v[1];
    bool allowed;
    if (delta > 0)
        allowed = v[index] < 999900 && !((index == 2 || index == 3) && downFull)
                  && !((index == 4 || index == 5) && acrossFull);
    else
        allowed = v[index] > 0 && !(index == 0 && acrossFull) && !(index == 1 && downFull);
    if (!allowed) {
        QApplication::beep();
        return;
    }
    // A step is 10 hundredths, 0.10 of the shown unit: a tenth of a millimetre, or a whole
    // millimetre when centimetres are shown.
    m_pLengths[index]->setText(QString::asprintf("%.2f", (v[index] + (delta > 0 ? 10 : -10)) / 100.0));
    UpdateLabels();
    UpdatePreview();
}

void CReportPageSetupDlg::OnLengthLeft(int index)
{
    double v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = TextToDouble(m_pLengths[i]->text());
    // Width and the left and right margins lie across; height, top and bottom down.
    const bool across = index == 0 || index == 4 || index == 5;
    // Margins that exactly fill the paper still pass.
    const bool fits = across ? v[4] + v[5] <= v[0] : v[2] + v[3] <= v[1];
    // The typed text stays in the field; labels and preview keep their last state until the
    // lengths fit again.
    if (!fits) {
        QApplication::beep();
        return;
    }
    // Paper width and height, fields 0 and 1, do not enter the label sums.
    if (index >= 2)
        UpdateLabels();
    UpdatePreview();
}

void CReportPageSetupDlg::UpdatePreview()
{
    if (!m_pPreview)
        return;
    // Reordered from the fields' order to the left, top, right, bottom that SetPage expects.
    const double margins[4] = {TextToDouble(m_pLengths[4]->text()), TextToDouble(m_pLengths[2]->text()),
                               TextToDouble(m_pLengths[5]->text()), TextToDouble(m_pLengths[3]->text())};
    m_pPreview->SetPage(TextToDouble(m_pLengths[0]->text()), TextToDouble(m_pLengths[1]->text()), margins);
}

void CReportPageSetupDlg::UpdateOrderPicture()
{
    const bool columnsFirst = Item<QRadioButton>(1026)->isChecked();
    m_pOrderPicture->setPixmap(RpsOrderPixmap(columnsFirst));
    // The property names the picture on show, 409 for columns first and 410 otherwise, so it can
    // be told without comparing pixels.
    m_pOrderPicture->setProperty("bitmap", columnsFirst ? 409 : 410);
}

bool CReportPageSetupDlg::eventFilter(QObject* watched, QEvent* event)
{
    auto* list = qobject_cast<QListWidget*>(watched);
    if (list && (list == m_pRows || list == m_pCols)) {
        // Remembers the list that last took the focus; the Ctrl and arrow handling below answers
        // only for that one.
        if (event->type() == QEvent::FocusIn)
            m_pLastList = list;
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool arrow = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
            if (arrow && (key->modifiers() & Qt::ControlModifier) && list == m_pLastList) {
                // Ctrl with an arrow toggles the caret's entry, then moves the caret alone.
                const int row = list->currentRow();
                if (QListWidgetItem* item = list->item(row))
                    item->setSelected(!item->isSelected());
                // Without a current entry row is -1: item() then returns null, nothing is toggled,
                // and the bound brings the caret to entry 0. At either end the caret stays put.
                const int next = qBound(0, row + (key->key() == Qt::Key_Down ? 1 : -1), list->count() - 1);
                // NoUpdate moves the caret without touching the selection, so breaks already
                // marked remain. Returning true then keeps the list from handling the same arrow
                // again.
                list->setCurrentRow(next, QItemSelectionModel::NoUpdate);
                return true;
            }
        }
    }
    return CKxDlg::eventFilter(watched, event);
}

void CReportPageSetupDlg::OnCountSpin(int index, int delta)
{
    // Fixed rows (0, 1) and fixed columns (2, 3) leave each other's opposite count room.
    const int count = TextToInt(m_pCounts[index]->text());
    // index ^ 1 pairs 0 with 1 and 2 with 3. With 10 rows and 3 fixed at the bottom, the top count
    // stops at 7.
    const int opposite = TextToInt(m_pCounts[index ^ 1]->text());
    const int limit = (index < 2 ? m_setup.rows : m_setup.cols) - opposite;
    if (delta > 0 ? count >= limit : count <= 0) {
        QApplication::beep();
        return;
    }
    m_pCounts[index]->setText(QString::asprintf("%d", count + (delta > 0 ? 1 : -1)));
}

bool CReportPageSetupDlg::CheckData()
{
    QString message;
    int control = 0;
    // The check names the control at fault together with the message, so FailAt can point the user
    // to it.
    if (CheckReportPageSetup(m_setup, message, control))
        return true;
    return FailAt(control, message, MB_OK | MB_ICONEXCLAMATION);
}

bool RunReportPageSetup(CKxbbDoc& doc, QWidget* parent)
{
    // The dialog gets its own settings; the sheet's column widths and row heights serve only for
    // the size labels. The result is true after OK even when no value was altered.
    CReportPageSetupDlg dlg(GetReportPageSetup(doc), doc.sheet.arrColWidth, doc.sheet.arrRowHeight, parent);
    if (dlg.DoModal() != IDOK)
        return false;
    ApplyReportPageSetup(doc, dlg.m_setup);
    return true;
}
