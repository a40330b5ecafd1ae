/*
 * Edits a font and a colour where each attribute may also be left alone, as a selection can mix
 * several fonts. The constructor turns the font and the mixed codes into choices, start-up fills
 * the lists, and the exchange carries the choices between members and controls. The colour has no
 * part in that exchange: the picker's result goes straight to the members. ApplyToLogFont reads
 * just the members and changes none, so one set of choices can be applied to several fonts in
 * turn.
 */
#include "FontDlg.h"

#include "ColorPickDlg.h"
#include "KxFonts.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QChar kFontEsc(0x1B);

QString KeepText()
{
    return QString::fromUtf8("保持原状");
}

QString FontCode(char letter)
{
    return QString(kFontEsc) + QLatin1Char(letter);
}

// Needed / not needed / kept.
QComboBox* MakeStateCombo(QWidget* parent, int id)
{
    auto* combo = new QComboBox(parent);
    KxSetControlId(combo, id);
    // The position of an entry is the state value held in the members (0, 1, 2), so the order must
    // not change.
    combo->addItems({QString::fromUtf8("不需要"), QString::fromUtf8("需要"), KeepText()});
    return combo;
}

} // namespace

CFontDlg::CFontDlg(const KxLogFont& font, KxColorRef color, const QString& mixed, QWidget* parent)
    : CKxDlg(730, parent), m_font(font), m_color(color), m_mixed(mixed)
{
    setWindowTitle(QString::fromUtf8("字体"));
    auto* form = new QFormLayout;
    auto* face = new QComboBox(this);
    KxSetControlId(face, 1000);
    face->setEditable(true);
    auto* height = new QComboBox(this);
    KxSetControlId(height, 1001);
    height->setEditable(true);
    form->addRow(QString::fromUtf8("字体："), face);
    form->addRow(QString::fromUtf8("字高："), height);
    form->addRow(QString::fromUtf8("粗体："), MakeStateCombo(this, 1002));
    form->addRow(QString::fromUtf8("斜体："), MakeStateCombo(this, 1003));
    form->addRow(QString::fromUtf8("下划线："), MakeStateCombo(this, 1004));
    form->addRow(QString::fromUtf8("删除线："), MakeStateCombo(this, 1005));
    auto* colorButton = new QPushButton(this);
    KxSetControlId(colorButton, 1006);
    colorButton->setAutoDefault(false);
    form->addRow(QString::fromUtf8("颜色："), colorButton);
    auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // A mixed attribute opens as kept. The on/off ones have two letters and either is enough: a
    // mixed text holding ESC H sets m_bold to 2 whatever lfWeight is.
    auto mixedHas = [this](char letter) { return m_mixed.contains(FontCode(letter)); };
    m_face = mixedHas('O') ? QString() : m_font.lfFaceName;
    // lfHeight may be negative, so its size alone is shown: -16 opens as "16", and ApplyToLogFont
    // takes the sign from the font it is given.
    m_height = mixedHas('P') ? QString() : QString::number(qAbs(m_font.lfHeight));
    m_bold = mixedHas('G') || mixedHas('H') ? 2 : (m_font.lfWeight >= 700 ? 1 : 0);
    m_italic = mixedHas('A') || mixedHas('B') ? 2 : (m_font.lfItalic ? 1 : 0);
    m_underline = mixedHas('C') || mixedHas('D') ? 2 : (m_font.lfUnderline ? 1 : 0);
    m_strike = mixedHas('E') || mixedHas('F') ? 2 : (m_font.lfStrikeOut ? 1 : 0);
    m_bColorKept = mixedHas('Q');
}

CFontDlg::~CFontDlg() = default;

bool CFontDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    auto* face = Item<QComboBox>(1000);
    face->addItem(KeepText());
    face->addItems(QFontDatabase::families());
    auto* height = Item<QComboBox>(1001);
    height->addItem(KeepText());
    for (int h : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        height->addItem(QString::number(h));
    // Comes after the filling, because the first entry added to an empty combo box becomes current
    // and replaces the edit text.
    UpdateData(false);
    ShowColor();
    return true;
}

bool CFontDlg::DoDataExchange(bool save)
{
    auto* face = Item<QComboBox>(1000);
    auto* height = Item<QComboBox>(1001);
    // The order must match the control ids 1002 to 1005, as the loop below pairs them by position.
    int* states[] = {&m_bold, &m_italic, &m_underline, &m_strike};
    if (save) {
        m_face = face->currentText() == KeepText() ? QString() : face->currentText().trimmed();
        m_height = height->currentText() == KeepText() ? QString() : height->currentText().trimmed();
    } else {
        face->setEditText(m_face.isEmpty() ? KeepText() : m_face);
        height->setEditText(m_height.isEmpty() ? KeepText() : m_height);
    }
    for (int i = 0; i < 4; ++i)
        DDX_CBIndex(save, 1002 + i, *states[i]);
    return true;
}

bool CFontDlg::OnCommand(int id)
{
    if (id == 1006) {
        QWidget* button = GetDlgItem(1006);
        const QPoint at = button->mapToGlobal(QPoint(0, 0));
        CColorPickDlg pick(m_bColorKept ? -1 : (long long)m_color, at.x(), at.y(), button->height(), this);
        if (pick.DoModal() == IDOK) {
            // The picker can end with IDOK and no colour, which means kept; m_color then holds its
            // old value but is not applied.
            m_bColorKept = !pick.HasColor();
            if (pick.HasColor())
                m_color = pick.GetColor();
            ShowColor();
        }
        return true;
    }
    return CKxDlg::OnCommand(id);
}

void CFontDlg::ShowColor()
{
    auto* button = Item<QPushButton>(1006);
    if (!button)
        return;
    if (m_bColorKept) {
        button->setText(KeepText());
        button->setStyleSheet(QStringLiteral("QPushButton { background: white; }"));
    } else {
        button->setText(QString());
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; }").arg(KxColorFromRef(m_color).name()));
    }
}

QString CFontDlg::ApplyToLogFont(KxLogFont& font, KxColorRef& color) const
{
    // A code is just ESC and the letter; the values are in `font` and `color`. With italic 0, bold
    // 1 and the rest kept, the result is ESC B ESC G.
    QString codes;
    if (!m_bColorKept) {
        color = m_color;
        codes += FontCode('Q');
    }
    bool heightOk = false;
    // An empty text, one that is no whole number, and zero or less all leave the height alone and
    // give no code.
    const int h = m_height.toInt(&heightOk);
    if (heightOk && h > 0) {
        // The sign comes from the target font, not from the one the dialog opened with: choosing
        // 12 turns -16 into -12 and 16 into 12.
        font.lfHeight = font.lfHeight < 0 ? -h : h;
        codes += FontCode('P');
    }
    if (!m_face.isEmpty()) {
        font.lfFaceName = m_face;
        codes += FontCode('O');
    }
    if (m_italic != 2) {
        font.lfItalic = m_italic ? 1 : 0;
        codes += FontCode(m_italic ? 'A' : 'B');
    }
    if (m_underline != 2) {
        font.lfUnderline = m_underline ? 1 : 0;
        codes += FontCode(m_underline ? 'C' : 'D');
    }
    if (m_strike != 2) {
        font.lfStrikeOut = m_strike ? 1 : 0;
        codes += FontCode(m_strike ? 'E' : 'F');
    }
    if (m_bold != 2) {
        font.lfWeight = m_bold ? 700 : 400;
        codes += FontCode(m_bold ? 'G' : 'H');
    }
    return codes;
}
