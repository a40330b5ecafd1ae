#pragma once
// The page set-up, the fonts of the four regions and the column widths of one form for one
// printer, kept in KXPAGESET, KXFONT and FIELDWIDTH under (nFlag, field mode, printer name
// LPO). A field mode "a\tb" keeps page set-up and fonts under "a" and widths under "b".
// Colours are COLORREF values (0x00BBGGRR). Portrait is stored in the column PageCopies;
// in landscape the page width and length change columns on saving and back on loading.

#include "ReportHelper.h"

#include <QList>
#include <QString>

class CKxDatabase;

// The printer under which settings are read and written when none is named.
QString GetCurrentPrinterName();

class CPrintSettings
{
public:
    CPrintSettings();
    CPrintSettings(const CPrintSettings& other) = default;
    CPrintSettings& operator=(const CPrintSettings& other) = default;
    virtual ~CPrintSettings();

    // Members 1-21, UseAltBackColor, the widths and the fonts; FieldMode is not compared.
    bool Equals(const CPrintSettings& other) const;
    bool Differs(const CPrintSettings& other) const { return !Equals(other); }

    // The defaults (widths and FieldMode untouched).
    void Reset();
    // Reset, then the defaults every registered module gives its own forms.
    void ResetForForm(int flag, const QString& fieldMode);
    // The widths; `count` below 1 changes nothing and gives 0.
    int SetColumnWidths(const QList<int>& widths);
    // White when printing, else the view's own colour when it uses one, else BK.
    unsigned GetBackColor(bool printing) const;

    // Loads the settings of the form for `printer` (null: the current printer). A step whose
    // query cannot be run leaves its members as they were (FALSE).
    bool Load(CKxDatabase* db, int flag, const QString& fieldMode, const QString* printer = nullptr);
    // Replaces the settings of the form for that printer, in one transaction.
    [[nodiscard]] bool Save(CKxDatabase* db, int flag, const QString& fieldMode, const QString* printer = nullptr);

    // Create or upgrade the tables (an old table gets LPO, KXPAGESET also BK).
    [[nodiscard]] static bool EnsureFontTable(CKxDatabase* db);
    [[nodiscard]] static bool EnsurePageSetTable(CKxDatabase* db);
    [[nodiscard]] static bool EnsureFieldWidthTable(CKxDatabase* db);

    static QString GetFontColumns(bool forSelect);
    static QString GetPageSetColumns(bool forSelect);

    int AllPage = 1;
    int SelectPage = 0;
    int MaxPage = 5;
    int FromPage = 1;
    int ToPage = 1;
    int PageRow = 25;
    int PageWidth = 2100;
    int PageLength = 2970;
    int PageLeft = 200;
    int PageTop = 200;
    int PageRight = 200;
    int PageBottom = 200;
    int Portrait = 1;
    unsigned TopicColor = 0;
    unsigned HeadColor = 0;
    unsigned TextColor = 0;
    unsigned TailColor = 0;
    unsigned OutBox = 0;
    unsigned FormLine = 0;
    unsigned BK = 0xFFFFFF;
    unsigned AltBackColor = 0xFFFFFF;
    KxLogFont Fonts[4];
    QString FieldMode;
    QList<int> ColumnWidths;
    int UseAltBackColor = 0;

    // The system's window-text and window colours as COLORREF values.
    static unsigned WindowTextColor();
    static unsigned WindowColor();

private:
    bool LoadPageSet(CKxDatabase* db, int flag, const QString& mode, const QString& printer);
    bool LoadFont(CKxDatabase* db, int flag, const QString& mode, int index, KxLogFont& font,
                  const QString& printer);
    bool LoadColumnWidths(CKxDatabase* db, int flag, const QString& mode, const QString& printer);
    bool InsertPageSet(CKxDatabase* db, int flag, const QString& mode, const QString& printer);
    bool InsertFont(CKxDatabase* db, int flag, const QString& mode, int index, const KxLogFont& font,
                    const QString& printer);
    bool SaveColumnWidths(CKxDatabase* db, int flag, const QString& mode, const QString& printer);
};
