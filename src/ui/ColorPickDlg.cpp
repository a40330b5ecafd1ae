/*
 * Shows sixteen colour swatches and a keep-as-is button that behave as one exclusive choice. The
 * state lives in m_bHasColor and m_color, not in the buttons: OnCommand changes it and Mark then
 * redraws the checks from it. The two free functions convert between QColor and the packed colour
 * number.
 */
#include "ColorPickDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// Red sits in the low byte, so 0x0000FF is red and 0xFF0000 blue. Entry i belongs to the button
// with id 1000 + i, so the order here is also the order on screen.
const KxColorRef CColorPickDlg::kStandardColors[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

QColor KxColorFromRef(KxColorRef color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

KxColorRef KxColorToRef(const QColor& color)
{
    // Alpha is dropped. Red 255, green 128, blue 0 gives 0xFF + 0x8000 = 0x0080FF.
    return KxColorRef(color.red()) | (KxColorRef(color.green()) << 8) | (KxColorRef(color.blue()) << 16);
}

// A negative colour means none and stores 0 as a filler. A button at (100, 200) with height 24
// puts the dialog at (100, 224).
CColorPickDlg::CColorPickDlg(long long color, int x, int y, int height, QWidget* parent)
    : CKxDlg(727, parent), m_bHasColor(color >= 0), m_color(color >= 0 ? KxColorRef(color) : 0),
      m_place(x, y + height)
{
    setWindowTitle(QString::fromUtf8("颜色"));
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    for (int i = 0; i < 16; ++i) {
        auto* swatch = new QPushButton(this);
        KxSetControlId(swatch, 1000 + i);
        swatch->setFixedSize(24, 24);
        swatch->setCheckable(true);
        // QDialog would otherwise make a focused swatch the default button, and Enter would press
        // it.
        swatch->setAutoDefault(false);
        const QColor c = KxColorFromRef(kStandardColors[i]);
        // The check frame must contrast with its swatch: black has lightness 0 and gets white,
        // 0xC0C0C0 has 192 and gets black.
        swatch->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid gray; }"
                                             "QPushButton:checked { border: 3px solid %2; }")
                                  .arg(c.name(), c.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black")));
        grid->addWidget(swatch, i / 4, i % 4);
    }
    auto* keep = new QPushButton(QString::fromUtf8("保持原状"), this);
    KxSetControlId(keep, 1016);
    keep->setCheckable(true);
    keep->setAutoDefault(false);
    auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(keep);
    layout->addLayout(buttons);
}

CColorPickDlg::~CColorPickDlg() = default;

bool CColorPickDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    // Follows the base's initialisation, so the stored place overrides a position set there.
    move(m_place);
    Mark();
    return true;
}

// Sets every button anew, because a click has already toggled the checkable button: clicking the
// chosen swatch again would otherwise uncheck it. A colour outside the table, such as 0x123456,
// checks no swatch but is still what GetColor returns.
void CColorPickDlg::Mark()
{
    for (int i = 0; i < 16; ++i) {
        if (auto* b = Item<QPushButton>(1000 + i))
            b->setChecked(m_bHasColor && kStandardColors[i] == m_color);
    }
    if (auto* keep = Item<QPushButton>(1016))
        keep->setChecked(!m_bHasColor);
}

bool CColorPickDlg::OnCommand(int id)
{
    if (id >= 1000 && id < 1016) {
        m_bHasColor = true;
        m_color = kStandardColors[id - 1000];
        Mark();
        return true;
    }
    if (id == 1016) {
        // m_color keeps its last value, so a caller must ask HasColor before using GetColor.
        m_bHasColor = false;
        Mark();
        return true;
    }
    return CKxDlg::OnCommand(id);
}
