#pragma once
// The font dialog (730): face, height, bold, italic, underline and strike-out, each of them
// needed (需要), not needed (不需要) or kept as it is (保持原状), and the colour. Attributes that
// differ within the selection open as 保持原状; what the user leaves so is not changed.
//
// Attributes are named by the codes of rich cell texts: ESC "O" face, "P" height, "Q" colour,
// "A"/"B" italic on/off, "C"/"D" underline, "E"/"F" strike-out, "G"/"H" bold.

#include "KxDlg.h"
#include "KxPlatform.h"
#include "KxLogFont.h"

class CFontDlg : public CKxDlg
{
    Q_OBJECT

public:
    // `mixed`: the code prefixes (ESC and a letter) of the attributes that differ.
    CFontDlg(const KxLogFont& font, KxColorRef color, const QString& mixed, QWidget* parent = nullptr);
    ~CFontDlg() override;

    // After IDOK: writes the chosen attributes into `font` and `color` and gives the codes of
    // the attributes chosen (in the order colour, height, face, italic, underline, strike-out,
    // bold); attributes kept as they are stay unchanged and have no code.
    QString ApplyToLogFont(KxLogFont& font, KxColorRef& color) const;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool OnCommand(int id) override;

private:
    void ShowColor();

    KxLogFont m_font;
    KxColorRef m_color;
    QString m_mixed;
    // Choices: face and height texts (empty: kept); attribute states 0 不需要, 1 需要, 2 保持原状.
    QString m_face, m_height;
    int m_bold = 2, m_italic = 2, m_underline = 2, m_strike = 2;
    bool m_bColorKept = true;
};
