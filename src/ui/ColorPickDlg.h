#pragma once
// The colour choice (727): sixteen standard colours and "保持原状" (leave the colour as it
// is), placed just below the button that opened it.

#include "KxDlg.h"
#include "KxPlatform.h"

class CColorPickDlg : public CKxDlg
{
    Q_OBJECT

public:
    // `color` -1: none chosen yet (保持原状). (x, y) and `height`: the opening button's screen
    // position and height; the dialog opens under it.
    CColorPickDlg(long long color, int x, int y, int height, QWidget* parent = nullptr);
    ~CColorPickDlg() override;

    // After OK: whether a colour (rather than 保持原状) was chosen, and which.
    bool HasColor() const { return m_bHasColor; }
    KxColorRef GetColor() const { return m_color; }

    static const KxColorRef kStandardColors[16];

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void Mark();

    bool m_bHasColor;
    KxColorRef m_color;
    QPoint m_place;
};

QColor KxColorFromRef(KxColorRef color);
KxColorRef KxColorToRef(const QColor& color);
