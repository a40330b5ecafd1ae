/*
 * Edits one CPrintSettings record in place. ShowValues turns its lengths from tenths of a
 * millimetre into the texts in m_texts, DoDataExchange carries these to and from the edits, and
 * CheckData alone turns them back into tenths and stores them. Colours and fonts take a shorter
 * way: they go into the record as soon as their own dialog is confirmed. The edit ids, the spin
 * ids, m_texts and the value arrays share one index order, so a number added or moved in one must
 * be added or moved in all of them.
 */
#include "PageSetupDlg.h"

#include "ColorPickDlg.h"
#include "FontDlg.h"
#include "KxApp.h"
#include "KxLayout.h"
#include "KxMenus.h"
#include "KxPrinterPage.h"
#include "PrintSettings.h"
#include "SpinButtonCtrl.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString PsText(const char* text)
{
    return QString::fromUtf8(text);
}

// Edits in the order of the texts: width, length, spacing, top, bottom, left, right.
const int kEditIds[7] = {1017, 1018, 1038, 1019, 1020, 1021, 1022};
// Their spin buttons.
const int kSpinIds[7] = {1026, 1027, 1040, 1028, 1000, 1030, 1031};

// A number typed in millimetres: digits and "." only; -1 for anything else, 0 when empty.
double ReadMm(const QString& text, bool& valid)
{
    // An empty text gives 0 but stays invalid: CheckData refuses an emptied edit, while OnSpin can
    // still count on from 0.
    valid = false;
    if (text.isEmpty())
        return 0;
    for (QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.'))
            return -1;
    bool ok = false;
    const double v = text.toDouble(&ok);
    valid = ok;
    return ok ? v : -1;
}

// Red lies in the lowest byte, the reverse of Qt's usual order: 0x0000FF gives QColor(255, 0, 0)
// and 0x800000 gives QColor(0, 0, 128).
QColor ToQColor(unsigned c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

// Only an exact match has a name: 0x0000FF is found as "红色", while 0x0000FE already counts as a
// custom colour. The values have red in the lowest byte, as in ToQColor.
QString KxColorName(unsigned c)
{
    static const struct
    {
        unsigned value;
        const char* name;
    } names[] = {{0x000000, "黑色"}, {0x000080, "深红色"}, {0x0000FF, "红色"},   {0x008000, "绿色"},
                 {0x008080, "橄榄色"}, {0x00FF00, "浅绿色"}, {0x00FFFF, "黄色"}, {0x800000, "藏青色"},
                 {0x800080, "紫色"}, {0x808000, "深青色"}, {0x808080, "灰色"},   {0xC0C0C0, "银色"},
                 {0xFF0000, "蓝色"}, {0xFF00FF, "紫红色"}, {0xFFFF00, "浅青色"}, {0xFFFFFF, "白色"}};
    for (const auto& n : names)
        if (n.value == c)
            return PsText(n.name);
    return PsText("自定义色");
}

// OnModify works on exactly one row, hence the single selection.
CPrintRegionList::CPrintRegionList(QWidget* parent) : CKxListCtrl(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// Takes out of the menu the same ids that IsCommandAllowed refuses; the two lists have to be kept
// alike, or a command would be offered and then refused, or hidden here and still allowed.
void CPrintRegionList::AddContextMenuItems(QMenu* menu)
{
    for (int id : {43004, 43007, 57635, 57634, 57637, 57642})
        KxRemoveMenuItem(menu, id);
}

bool CPrintRegionList::IsCommandAllowed(int id) const
{
    switch (id) {
    case 43004:
    case 43007:
    case 57635:
    case 57634:
    case 57637:
    case 57642:
        return false;
    default:
        return true;
    }
}

void CPrintRegionList::SetupColumns()
{
    SetColumns({PsText("区域"), PsText("字体"), PsText("字样"), PsText("字号"), PsText("删除线"), PsText("下划线"),
                PsText("颜色")},
               {60, 100, 50, 50, 60, 60, 50});
}

// The row number is also the index into Fonts and into the colour array, and OnModify relies on
// this. The rows therefore have to stay in the order title, head, text, tail, without sorting or
// gaps.
void CPrintRegionList::LoadRows()
{
    DeleteAllRows();
    if (!m_pSettings)
        return;
    const char* regions[4] = {"标题", "页头", "正文", "页脚"};
    const unsigned colors[4] = {m_pSettings->TopicColor, m_pSettings->HeadColor, m_pSettings->TextColor,
                                m_pSettings->TailColor};
    for (int i = 0; i < 4; ++i) {
        const KxLogFont& f = m_pSettings->Fonts[i];
        // Only a weight of 400 counts as regular, every other weight as bold: italic with 700
        // shows "粗斜", upright with 700 "粗体".
        const QString style = f.lfItalic == 1 ? (f.lfWeight == 400 ? PsText("斜体") : PsText("粗斜"))
                                              : (f.lfWeight == 400 ? PsText("常规") : PsText("粗体"));
        // A LOGFONT height may be negative (character height instead of cell height), so the size
        // is shown without its sign.
        AddRow({PsText(regions[i]), f.lfFaceName, style, QString::number(qAbs(f.lfHeight)),
                f.lfStrikeOut == 1 ? PsText("√") : PsText("×"), f.lfUnderline == 1 ? PsText("√") : PsText("×"),
                KxColorName(colors[i])},
               0);
    }
}

// Changes font and colour of the selected region directly in the record, without waiting for the
// page dialog's OK. It is reached by opening a row and, through CheckData, by Enter in the list.
void CPrintRegionList::OnModify()
{
    const QList<int> rows = GetSelectedRows();
    if (rows.size() != 1 || !m_pSettings)
        return;
    const int row = rows.first();
    // Pointers in the row order of LoadRows, so that the chosen colour can be written back to the
    // right member.
    unsigned* colors[4] = {&m_pSettings->TopicColor, &m_pSettings->HeadColor, &m_pSettings->TextColor,
                           &m_pSettings->TailColor};
    KxColorRef color = *colors[row];
    CFontDlg dialog(m_pSettings->Fonts[row], color, QString(), window());
    if (dialog.DoModal() == IDOK) {
        dialog.ApplyToLogFont(m_pSettings->Fonts[row], color);
        *colors[row] = color;
        // Reading the rows again deletes them all, so the selection has to be set anew afterwards.
        LoadRows();
        SelectRow(row);
    }
}

// Builds the controls and gives them the ids by which the other methods find them. The values come
// later, in OnInitDialog. The settings pointer is kept, not copied, so the record must outlive the
// dialog.
CPageSetupDlg::CPageSetupDlg(CPrintSettings* settings, int formNumber, QWidget* parent)
    : CKxDlg(750, parent), m_pSettings(settings), m_nForm(formNumber)
{
    setWindowTitle(PsText("岚衡泰软件－页面设置"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto addEdits = [&](const char* title, const QList<std::pair<int, const char*>>& rows) {
        auto* box = new QGroupBox(PsText(title), this);
        auto* grid = new QGridLayout(box);
        int r = 0;
        for (const auto& [id, label] : rows) {
            auto* l = new QLabel(PsText(label), box);
            auto* e = new QLineEdit(box);
            KxSetControlId(e, id);
            l->setBuddy(e);
            grid->addWidget(l, r, 0);
            grid->addWidget(e, r, 1);
            // The position in kEditIds ties edit, spin button and text together: id 1038 gives 2,
            // so its spin button gets id 1040 and its text is m_texts[2]. An id that is not in
            // kEditIds would index past the end of kSpinIds.
            const int index = int(std::find(std::begin(kEditIds), std::end(kEditIds), id) - std::begin(kEditIds));
            auto* spin = new CSpinButtonCtrl(nullptr, box);
            KxSetControlId(spin, kSpinIds[index]);
            // The index is captured by value because it is gone when the constructor returns.
            connect(spin, &CSpinButtonCtrl::Stepped, this, [this, index](int delta) { OnSpin(index, delta); });
            grid->addWidget(spin, r, 2);
            // Only width and length are watched; eventFilter reads the margins again when one of
            // them gains the focus.
            if (index <= 1)
                e->installEventFilter(this);
            ++r;
        }
        top->addWidget(box);
    };
    addEdits("页面(毫米)", {{1017, "宽(&W)"}, {1018, "长(&L)"}, {1038, "行距(&R)"}});
    addEdits("页边距(毫米)", {{1019, "上(&I)"}, {1020, "下(&M)"}, {1021, "左(&J)"}, {1022, "右(&K)"}});
    auto* right = new QVBoxLayout;
    auto* direction = new QGroupBox(PsText("方向："), this);
    auto* dirLayout = new QVBoxLayout(direction);
    auto* portrait = new QRadioButton(PsText("纵向(正常)"), direction);
    KxSetControlId(portrait, 1008);
    auto* landscape = new QRadioButton(PsText("横向"), direction);
    KxSetControlId(landscape, 1009);
    dirLayout->addWidget(portrait);
    dirLayout->addWidget(landscape);
    right->addWidget(direction);
    const struct
    {
        int button, swatch;
        const char* text;
    } colors[] = {{1010, 1001, "表线..."}, {1011, 1130, "框线..."}, {1012, 1131, "背景..."}};
    for (const auto& c : colors) {
        auto* row = new QHBoxLayout;
        auto* b = new QPushButton(PsText(c.text), this);
        KxSetControlId(b, c.button);
        ConnectCommandButton(b);
        auto* swatch = new QLabel(this);
        KxSetControlId(swatch, c.swatch);
        swatch->setFixedSize(24, 16);
        swatch->setAutoFillBackground(true);
        row->addWidget(b);
        row->addWidget(swatch);
        right->addLayout(row);
    }
    top->addLayout(right);
    layout->addLayout(top);
    m_list = new CPrintRegionList(this);
    KxSetControlId(m_list, 1005);
    // The list shares the dialog's record, so both see each other's changes without any copying.
    m_list->m_pSettings = settings;
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    for (const auto& [id, text] : QList<std::pair<int, const char*>>{{1179, "可用纸"}, {1041, "&G.取默认值"}}) {
        auto* b = new QPushButton(PsText(text), this);
        KxSetControlId(b, id);
        ConnectCommandButton(b);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto* ok = new QPushButton(PsText("确定"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(PsText("取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(560, 400);
}

CPageSetupDlg::~CPageSetupDlg() = default;

// Landscape records hold width and length as for upright paper: 2100 by 2970 is shown as 297.0 by
// 210.0. The swap has to come before ShowValues, which reads the record, and CheckData swaps back
// when it stores.
bool CPageSetupDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    // The page is shown as it lies.
    if (m_pSettings->Portrait == 0)
        std::swap(m_pSettings->PageWidth, m_pSettings->PageLength);
    ShowValues();
    m_list->ApplySavedLook();
    m_list->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list->SetupColumns();
    m_list->LoadRows();
    return true;
}

// Fills the dialog from the record, at the start and after a reset to the defaults. A stored 2970
// becomes "297.0". UpdateData comes last because it hands on the texts and the orientation set
// before it.
void CPageSetupDlg::ShowValues()
{
    const int values[7] = {m_pSettings->PageWidth, m_pSettings->PageLength, m_pSettings->PageRow, m_pSettings->PageTop,
                           m_pSettings->PageBottom, m_pSettings->PageLeft, m_pSettings->PageRight};
    for (int i = 0; i < 7; ++i)
        m_texts[i] = QString::number(values[i] * 0.1, 'f', 1);
    m_portrait = m_pSettings->Portrait != 0 ? 1 : 0;
    const bool alt = m_pSettings->UseAltBackColor != 0;
    ShowItem(1012, alt ? 0 : 5);
    ShowItem(1131, alt ? 0 : 5);
    PaintSwatches();
    UpdateData(false);
}

// Shows the three colours through the palette of the swatch labels; this works because the
// constructor turned on their automatic background filling.
void CPageSetupDlg::PaintSwatches()
{
    const std::pair<int, unsigned> swatches[3] = {
        {1001, m_pSettings->FormLine}, {1130, m_pSettings->OutBox}, {1131, m_pSettings->BK}};
    for (const auto& [id, color] : swatches) {
        if (QWidget* w = GetDlgItem(id)) {
            QPalette p = w->palette();
            p.setColor(QPalette::Window, ToQColor(color));
            w->setPalette(p);
        }
    }
}

// Only moves texts, without checking them; CheckData judges them afterwards. For the orientation
// one button is enough when saving, since the two radio buttons share a group box and exclude each
// other.
bool CPageSetupDlg::DoDataExchange(bool save)
{
    for (int i = 0; i < 7; ++i)
        DDX_Text(save, kEditIds[i], m_texts[i]);
    auto* portrait = Item<QRadioButton>(1008);
    if (save) {
        m_portrait = portrait->isChecked() ? 1 : 0;
    } else {
        portrait->setChecked(m_portrait != 0);
        Item<QRadioButton>(1009)->setChecked(m_portrait == 0);
    }
    return true;
}

// Checks m_texts, so the edits must have been read into it before. The record is written only
// after the last test has passed; a refused entry leaves its lengths and orientation as they were.
bool CPageSetupDlg::CheckData()
{
    // Enter in the region list changes the region's font.
    if (m_list->hasFocus()) {
        m_list->OnModify();
        return false;
    }
    bool valid[7];
    double v[7];
    for (int i = 0; i < 7; ++i)
        v[i] = ReadMm(m_texts[i], valid[i]);
    // Width and length are tested first because the margin tests below compare against them.
    const double width = v[0], length = v[1], spacing = v[2], top = v[3], bottom = v[4], left = v[5], right = v[6];
    if (!valid[0] || width < 10 || width > 999)
        return FailAt(1017, PsText("无效的页面宽度，\r\r输入另一个数。"));
    if (!valid[1] || length < 10 || length > 999)
        return FailAt(1018, PsText("无效的页面长度，\r\r输入另一个数。"));
    if (!valid[2] || qAbs(spacing) < 0.0001 || spacing > 999)
        return FailAt(1038, PsText("打印行间距无效，\r\r输入另一个数。"));
    if (!valid[3] || top >= length)
        return FailAt(1019, PsText("无效的页头长度，\r\r输入另一个数。"));
    // At least 10 mm must remain between head and foot: with a length of 297 and a top of 20, a
    // bottom of 267 passes and 267.5 is refused.
    if (!valid[4] || length - (bottom + top) < 10)
        return FailAt(1020, PsText("所给页面除去页头和页脚长度已没有打印区域，\r\r请重新调整页长、页头和页脚之间的长度。"));
    if (!valid[5] || left > width)
        return FailAt(1021, PsText("无效的页左边距，\r\r输入另一个数。"));
    if (!valid[6] || right > width)
        return FailAt(1022, PsText("无效的页右边距，\r\r输入另一个数。"));
    // At least 50 mm must remain across: on a width of 210 the two side margins may take 160
    // together.
    if (left + right > width - 50)
        return FailAt(1017, PsText("所给页面除去左右边距外，已没有打印区域，\r\r请重新调整页宽、页左边距和页右边距之间的长度。"));
    // Further decimals are cut, not rounded: 12.39 is stored as 123. The small addend keeps a
    // product that falls just short of a whole number from losing a tenth.
    auto tenths = [](double mm) { return int(mm * 10 + 1e-6); };
    m_pSettings->PageWidth = tenths(width);
    m_pSettings->PageLength = tenths(length);
    m_pSettings->PageRow = tenths(spacing);
    m_pSettings->PageTop = tenths(top);
    m_pSettings->PageBottom = tenths(bottom);
    m_pSettings->PageLeft = tenths(left);
    m_pSettings->PageRight = tenths(right);
    m_pSettings->Portrait = m_portrait;
    if (m_pSettings->Portrait == 0)
        std::swap(m_pSettings->PageWidth, m_pSettings->PageLength);
    return true;
}

// The colour is a reference into the record, so a confirmed choice is stored at once and a
// cancelled one changes nothing. The buttons are disabled while the colour dialog is open and set
// free again afterwards.
void CPageSetupDlg::PickColor(unsigned& color)
{
    const QPoint at = mapToGlobal(QPoint(0, height() / 2));
    for (int id : {IDOK, IDCANCEL, 1010, 1011, 1012, 1041})
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(false);
    CColorPickDlg dialog(color, at.x(), at.y(), 20, this);
    if (dialog.DoModal() == IDOK && dialog.HasColor())
        color = dialog.GetColor();
    for (int id : {IDOK, IDCANCEL, 1010, 1011, 1041})
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(true);
    // The background button is left out of the loop above, because it may only come back while no
    // alternative back colour is in use, the condition ShowValues also goes by.
    if (QWidget* w = GetDlgItem(1012))
        w->setEnabled(m_pSettings->UseAltBackColor == 0);
    PaintSwatches();
}

bool CPageSetupDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The width and length edits take the margins as they stand when they gain the focus.
    if (event->type() == QEvent::FocusIn) {
        // Width brings in the left and right margins (5, 6), length the top and bottom ones (3,
        // 4): the numbers OnSpin weighs against each of them. The event itself goes on to the base
        // class.
        const int id = KxControlId(qobject_cast<QWidget*>(watched));
        const QList<int> again = id == kEditIds[0] ? QList<int>{5, 6} : id == kEditIds[1] ? QList<int>{3, 4} : QList<int>{};
        for (int i : again)
            if (auto* e = Item<QLineEdit>(kEditIds[i]))
                m_texts[i] = e->text();
    }
    return CKxDlg::eventFilter(watched, event);
}

// Steps one number by 0.1 mm. Only the edit being stepped is read here; the others count with the
// text held in m_texts.
void CPageSetupDlg::OnSpin(int index, int delta)
{
    if (auto* e = Item<QLineEdit>(kEditIds[index]))
        m_texts[index] = e->text();
    bool valid = false;
    double v[7];
    for (int i = 0; i < 7; ++i)
        v[i] = ReadMm(m_texts[i], valid);
    const double width = v[0], length = v[1], spacing = v[2], top = v[3], bottom = v[4], left = v[5], right = v[6];
    // Sums of tenths are not exact in binary, so a remainder a hair below zero still counts as
    // zero.
    const double eps = 0.00001;
    const double acrossLeft = width - left - right;
    const double downLeft = length - top - bottom - spacing;
    bool allowed = false;
    // The test looks at the room before the step: with width 210, left 100 and right 110 nothing
    // is left over, yet one step up to 100.1 passes and the next one beeps. CheckData applies the
    // stricter limits on OK.
    if (delta > 0) {
        const bool up[7] = {width <= 9999, length <= 9999, downLeft >= -eps, downLeft >= -eps, downLeft >= -eps,
                            acrossLeft >= -eps, acrossLeft >= -eps};
        allowed = up[index];
    } else {
        const bool down[7] = {acrossLeft >= -eps, downLeft >= -eps, qAbs(spacing) >= eps, qAbs(top) >= eps,
                              qAbs(bottom) >= eps, qAbs(left) >= eps, qAbs(right) >= eps};
        allowed = down[index];
    }
    if (!allowed) {
        QApplication::beep();
        return;
    }
    m_texts[index] = QString::number(v[index] + (delta > 0 ? 0.1 : -0.1), 'f', 1);
    // Every edit shows the text the dialog holds again.
    for (int i = 0; i < 7; ++i)
        if (auto* e = Item<QLineEdit>(kEditIds[i]))
            e->setText(m_texts[i]);
}

bool CPageSetupDlg::OnCommand(int id)
{
    switch (id) {
    case 1010:
        PickColor(m_pSettings->FormLine);
        return true;
    case 1011:
        PickColor(m_pSettings->OutBox);
        return true;
    case 1012:
        PickColor(m_pSettings->BK);
        return true;
    case 1179: {
        // The page is local and the result is dropped, so this command writes nothing to
        // m_pSettings.
        KxPrinterPage page;
        page.nPaperWidth = -1;
        page.nPaperLength = -1;
        (void)KxApp().CreatePrinterDC(page);
        return true;
    }
    case 1041:
        // The reset replaces values in the record, so both the page fields and the region rows
        // have to be shown again.
        m_pSettings->ResetForForm(m_nForm, m_pSettings->FieldMode);
        ShowValues();
        m_list->LoadRows();
        return true;
    default:
        return CKxDlg::OnCommand(id);
    }
}
