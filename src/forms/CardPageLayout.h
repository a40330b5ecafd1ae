#pragma once
// A card: one record drawn as a page, a title above cells with texts, borders and alignments,
// laid out in design units and scaled to the window or to the printable part of the paper. Its
// page settings (title, fonts, colours, paper, orientation, margins, screen size) are kept per
// card and per printer in SYSPRTCS (Cs 9003, CsN the card's key, CsNa the code); only values
// that differ from a new layout's are stored, except the title and the screen size.

#include "ReportHelper.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class CKxDatabase;
class QPainter;

class CCardCell
{
public:
    virtual ~CCardCell() = default;

    void Set(const QString& text, int left, int top, int right, int bottom, int leftBorder, int topBorder,
             int rightBorder, int bottomBorder, int overprint, int s1, int s2, int align, int s3, int s4, int s5,
             int plain);
    void SetTitle(int height, const QString& text);
    // Draws into `area` (device units); `printing` and `overprint` together leave out borders
    // and cells not marked for overprinting.
    void Draw(QPainter& painter, const QRect& area, const QFont& font, unsigned color, bool printing, bool overprint,
              int penStyle) const;

    QString text;
    int left = 0, top = 0, right = 0, bottom = 0;
    int borders[4] = {1, 1, 0, 0};
    int settings[5] = {1, 1, 0, 2, 2};
    int plainText = 1;
    int align = 6; // 0 left, 2 right, 6 centred
    int overprint = 1;
};

struct CCardScales
{
    virtual ~CCardScales() = default;
    double screenX = 0, screenY = 0, printX = 0, printY = 0;
    double pixelsAcross = 1.0, pixelsDown = 1.0;
    double fontScale = 0;
};

class CCardPageLayout
{
public:
    static constexpr int Group = 9003;

    CCardPageLayout();
    virtual ~CCardPageLayout() = default;
    CCardPageLayout(const CCardPageLayout&) = default;
    CCardPageLayout& operator=(const CCardPageLayout&) = default;

    void SetMargins(int left, int top, int right, int bottom, int which);
    void AddCell(const QString& text, int left, int top, int right, int bottom, int leftBorder = 1, int topBorder = 1,
                 int rightBorder = 0, int bottomBorder = 0, int overprint = 1, int align = 6, int plain = 1);
    CCardCell GetCell(int index) const { return cells.value(index); }
    QRect GetCellBounds() const;
    // Sets the title cell and the key, then loads the stored settings.
    void SetTitle(int key, int height, const QString& title, CKxDatabase* db = nullptr);
    bool LoadSettings(CKxDatabase* db);
    [[nodiscard]] bool SaveSettings(CKxDatabase* db) const;
    void FitToScreen();
    // The print scales for a printer of `dpiX` × `dpiY` dots per inch.
    void SetPrintScales(int dpiX, int dpiY);
    // Draws the title and every cell; `printing` uses the print scales and margins less the
    // printer's borders `offsetX`, `offsetY` (tenths of a millimetre).
    void Draw(QPainter& painter, bool printing, bool overprint, int penStyle = 0, int offsetX = 0, int offsetY = 0) const;
    QRect GetCellScreenRect(int index, bool title) const;

    int key = 0;
    QRect bounds;
    QSize screenSize = QSize(800, 600);
    int paperWidth = 2100;
    int paperLength = 2970;
    int screenMargins[4] = {10, 10, 10, 10};
    int printMargins[4] = {200, 200, 200, 200};
    unsigned titleColor = 0;
    unsigned bodyColor = 0;
    KxLogFont titleFont;
    KxLogFont bodyFont;
    int landscape = 0;
    CCardScales scales;
    CCardCell title;
    QList<CCardCell> cells;

private:
    QRect CellRect(const CCardCell& cell, double sx, double sy, int ox, int oy) const;
};
