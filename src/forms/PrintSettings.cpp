/*
 * Holds the print set-up of a form view and keeps it in three tables, for page, fonts and column
 * widths, found by flag, field mode and printer. Load takes the page first, because a missing page
 * row resets the fonts as well, and then lets stored fonts and widths override. Save replaces the
 * rows of all three in one transaction. In memory the paper's width and length are exchanged for
 * landscape, while the table holds them upright. The Ensure functions create or extend the tables
 * and have to run before rows are read or written.
 */
#include "PrintSettings.h"

#include "FormSql.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxGbk.h"
#include "KxDatabase.h"
#include "KxPlatform.h"
#include "KxRecordset.h"
#include "KxText.h"
#include "KxTransaction.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace {

// These limits match the CHAR(20), CHAR(30) and CHAR(60) columns created below and must change
// together with them.
constexpr int kFieldModeWidth = 20;
constexpr int kPrinterWidth = 30;
constexpr int kFaceWidth = 60;

// Red goes into the lowest byte, unlike QRgb: red 255, green 128, blue 0 gives 0x0080FF.
unsigned ToColorRef(const QColor& c)
{
    return unsigned(c.red()) | (unsigned(c.green()) << 8) | (unsigned(c.blue()) << 16);
}

// "a\tb": page set-up and fonts under "a", widths under "b" ("a" when "b" is empty).
void SplitFieldMode(QString& mode, QString& widthMode)
{
    widthMode = mode;
    const int tab = mode.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        widthMode = mode.mid(tab + 1);
        mode = mode.left(tab);
    }
    // This has to come after the cut, so that "a" and "a\t" both give widths under "a" without the
    // tab.
    if (widthMode.isEmpty())
        widthMode = mode;
}

// A null pointer means the current printer. Loading and saving both pass through here, so they use
// the same shortened name as key.
QString PrinterOf(const QString* printer)
{
    return FormText(printer ? *printer : GetCurrentPrinterName(), kPrinterWidth);
}

} // namespace

QString GetCurrentPrinterName()
{
    return KxContext().GetPrinterName();
}

CPrintSettings::CPrintSettings()
{
    Reset();
}

CPrintSettings::~CPrintSettings() = default;

unsigned CPrintSettings::WindowTextColor()
{
    return ToColorRef(QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText));
}

unsigned CPrintSettings::WindowColor()
{
    // The Base role is the background of text entry fields, which can differ from the Window role.
    return ToColorRef(QGuiApplication::palette().color(QPalette::Active, QPalette::Base));
}

// ColumnWidths is the one part left alone; a caller that wants new widths sets them separately.
void CPrintSettings::Reset()
{
    AllPage = 1;
    SelectPage = 0;
    MaxPage = 5;
    FromPage = 1;
    ToPage = 1;
    PageRow = 25;
    PageWidth = 2100;
    PageLength = 2970;
    PageLeft = PageTop = PageRight = PageBottom = 200;
    Portrait = 1;
    TopicColor = HeadColor = TextColor = TailColor = OutBox = FormLine = WindowTextColor();
    BK = AltBackColor = WindowColor();
    UseAltBackColor = 0;
    const QString kai = FindInstalledFont(QStringLiteral("楷体"));
    // Every font starts from the default, and the lines after the loop then change single ones.
    // Fonts[2] keeps the default face.
    for (int i = 0; i < 4; ++i) {
        CReportHelper::GetDefaultLogFont(Fonts[i]);
        Fonts[i].lfHeight = -14;
    }
    Fonts[0].lfHeight = -29;
    Fonts[0].lfFaceName = QStringLiteral("黑体");
    Fonts[1].lfFaceName = kai;
    Fonts[3].lfFaceName = kai;
}

// The general defaults come first, then each module may change them for this form. Modules run in
// list order, so where two set the same member the later one wins.
void CPrintSettings::ResetForForm(int flag, const QString& fieldMode)
{
    Reset();
    for (CKxDataType* module : KxContext().GetModules())
        module->SetDefaultPrintSettings(flag, fieldMode, this);
}

// An empty list is not taken over: the former widths stay and 0 is returned.
int CPrintSettings::SetColumnWidths(const QList<int>& widths)
{
    if (widths.isEmpty())
        return 0;
    ColumnWidths = widths;
    return int(widths.size());
}

unsigned CPrintSettings::GetBackColor(bool printing) const
{
    // Paper gets white whatever background is chosen for the screen.
    if (printing)
        return 0xFFFFFF;
    return UseAltBackColor ? AltBackColor : BK;
}

namespace {

// Fonts are compared member by member, so a member added to KxLogFont must be added here too.
bool SameFont(const KxLogFont& a, const KxLogFont& b)
{
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement
           && a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic
           && a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet
           && a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision
           && a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily
           && a.lfFaceName == b.lfFaceName;
}

} // namespace

// A new setting has to be added to this comparison by hand, or two objects that differ only in it
// count as equal.
bool CPrintSettings::Equals(const CPrintSettings& o) const
{
    if (!(AllPage == o.AllPage && SelectPage == o.SelectPage && MaxPage == o.MaxPage && FromPage == o.FromPage
          && ToPage == o.ToPage && PageRow == o.PageRow && PageWidth == o.PageWidth && PageLength == o.PageLength
          && PageLeft == o.PageLeft && PageTop == o.PageTop && PageRight == o.PageRight
          && PageBottom == o.PageBottom && Portrait == o.Portrait && TopicColor == o.TopicColor
          && HeadColor == o.HeadColor && TextColor == o.TextColor && TailColor == o.TailColor
          && OutBox == o.OutBox && FormLine == o.FormLine && BK == o.BK && AltBackColor == o.AltBackColor
          && UseAltBackColor == o.UseAltBackColor && ColumnWidths == o.ColumnWidths))
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!SameFont(Fonts[i], o.Fonts[i]))
            return false;
    }
    return true;
}

// One list serves reading, inserting and creating the table, so its order is binding: LoadFont
// reads by position and InsertFont lines up its values with it. When selecting, the key columns
// are left out and the texts trimmed, since CHAR columns are padded with blanks. The commas carry
// no spaces because EnsureFontTable turns them into column types.
QString CPrintSettings::GetFontColumns(bool forSelect)
{
    QString s = forSelect ? QString() : QStringLiteral("nFlag,sFieldMode,nOrd,");
    s += QStringLiteral("lfHeight,lfWidth,lfEscapement,lfOrientation,"
                        "lfWeight,lfItalic,lfUnderline,lfStrikeOut,"
                        "lfCharSet,lfOutPrecision,lfClipPrecision,"
                        "lfQuality,lfPitchAndFamily,");
    s += forSelect ? QStringLiteral("rtrim(lfFaceName),rtrim(LPO)") : QStringLiteral("lfFaceName,LPO");
    return s;
}

// Gives 20 columns when selecting and 22 with the keys. LPO is missing on purpose: the insert and
// the table creation append it after BK. A new column also needs a place in LoadPageSet and
// InsertPageSet.
QString CPrintSettings::GetPageSetColumns(bool forSelect)
{
    QString s = forSelect ? QString() : QStringLiteral("nFlag,sFieldMode,");
    s += QStringLiteral("AllPage,SelectPage,MaxPage,FromPage,ToPage,"
                        "PageRow,PageWidth,PageLength,PageLeft,PageTop,"
                        "PageRight,PageBottom,PageCopies,TopicColor,HeadColor,"
                        "TextColor,TailColor,OutBox,FormLine,BK");
    return s;
}

// ===== Loading ===============================================================================

bool CPrintSettings::Load(CKxDatabase* db, int flag, const QString& fieldMode, const QString* printer)
{
    // A null database stands for the one of the context.
    if (!db)
        db = KxContext().GetDatabase();
    QString mode = fieldMode;
    QString widthMode;
    SplitFieldMode(mode, widthMode);
    mode = FormText(mode, kFieldModeWidth);
    widthMode = FormText(widthMode, kFieldModeWidth);
    const QString lpo = PrinterOf(printer);
    // This must precede the fonts. Without a page row it resets everything, Fonts included, and
    // would wipe fonts already loaded.
    bool ok = LoadPageSet(db, flag, mode, lpo);
    // The call stands left of ok, so that the remaining fonts and the widths are still read after
    // one part has failed.
    for (int i = 0; i < 4; ++i)
        ok = LoadFont(db, flag, mode, i, Fonts[i], lpo) && ok;
    return LoadColumnWidths(db, flag, widthMode, lpo) && ok;
}

bool CPrintSettings::LoadPageSet(CKxDatabase* db, int flag, const QString& mode, const QString& printer)
{
    CKxRecordset rs(20, 0, 0, db);
    if (!rs.Open(QStringLiteral("SELECT ") + GetPageSetColumns(true)
                     + QStringLiteral(" FROM KXPAGESET WHERE nFlag=? And sFieldMode=? And LPO=?"),
                 QString(), {flag, mode, printer}))
        return false;
    // A form without a saved page starts from the defaults its modules give. A failed query
    // returned earlier and leaves the settings as they were.
    if (rs.IsEOF()) {
        ResetForForm(flag, mode);
    } else {
        // The order follows GetPageSetColumns. Portrait takes position 12, the column named
        // PageCopies.
        int* ints[] = {&AllPage, &SelectPage, &MaxPage, &FromPage, &ToPage, &PageRow, &PageWidth,
                       &PageLength, &PageLeft, &PageTop, &PageRight, &PageBottom, &Portrait};
        for (int i = 0; i < 13; ++i)
            *ints[i] = rs.GetInt(i);
        unsigned* colors[] = {&TopicColor, &HeadColor, &TextColor, &TailColor, &OutBox, &FormLine, &BK};
        // Colours follow the 13 whole numbers, at positions 13 to 19. They are stored as signed
        // numbers, and the cast restores the same bits.
        for (int i = 0; i < 7; ++i)
            *colors[i] = unsigned(rs.GetInt(13 + i));
    }
    // The stored 2100 by 2970 becomes 2970 by 2100 in landscape. This also applies to defaults, so
    // a module that sets Portrait to 0 must give the upright measures.
    if (Portrait == 0)
        std::swap(PageWidth, PageLength);
    return true;
}

bool CPrintSettings::LoadFont(CKxDatabase* db, int flag, const QString& mode, int index, KxLogFont& font,
                              const QString& printer)
{
    // The query yields 13 whole numbers and 2 texts. Texts are counted separately from 0, so
    // GetString(0) below is the face.
    CKxRecordset rs(13, 0, 2, db);
    if (!rs.Open(QStringLiteral("SELECT ") + GetFontColumns(true)
                     + QStringLiteral(" FROM KXFONT WHERE nFlag=? AND sFieldMode=? AND nOrd=? AND LPO=?"),
                 QString(), {flag, mode, index, printer}))
        return false;
    // Without a row the font passed in stays as it is, which after a reset means the default.
    if (!rs.IsEOF()) {
        font.lfHeight = rs.GetInt(0);
        font.lfWidth = rs.GetInt(1);
        font.lfEscapement = rs.GetInt(2);
        font.lfOrientation = rs.GetInt(3);
        font.lfWeight = rs.GetInt(4);
        unsigned char* bytes[] = {&font.lfItalic, &font.lfUnderline, &font.lfStrikeOut, &font.lfCharSet,
                                  &font.lfOutPrecision, &font.lfClipPrecision, &font.lfQuality,
                                  &font.lfPitchAndFamily};
        for (int i = 0; i < 8; ++i)
            *bytes[i] = static_cast<unsigned char>(rs.GetInt(5 + i));
        // A Windows LOGFONT face has room for 32 units including the end mark, hence 31, although
        // the column holds more.
        font.lfFaceName = GbkLeft(rs.GetString(0), 31);
    }
    return true;
}

bool CPrintSettings::LoadColumnWidths(CKxDatabase* db, int flag, const QString& mode, const QString& printer)
{
    // Cleared before the query, so a failure or a form without rows leaves no widths instead of
    // those of another form.
    ColumnWidths.clear();
    CKxRecordset rs(1, 0, 0, db);
    if (!rs.Open(QStringLiteral("SELECT NWIDTH FROM FIELDWIDTH WHERE NFLAG=? AND SFIELDMODE=? AND LPO=? "
                                "ORDER BY NFIELD"),
                 QString(), {flag, mode, printer}))
        return false;
    // The widths are appended in NFIELD order, and the position in the list is the column number.
    for (; !rs.IsEOF(); rs.MoveNext())
        ColumnWidths.append(rs.GetInt(0));
    return true;
}

// ===== Saving ================================================================================

bool CPrintSettings::Save(CKxDatabase* db, int flag, const QString& fieldMode, const QString* printer)
{
    if (!db)
        db = KxContext().GetDatabase();
    // Leaves room for two modes of 20 characters and the tab between them, 41 in all.
    QString mode = fieldMode.left(kFieldModeWidth * 2 + 1);
    QString widthMode;
    SplitFieldMode(mode, widthMode);
    mode = FormText(mode, kFieldModeWidth);
    widthMode = FormText(widthMode, kFieldModeWidth);
    const QString lpo = PrinterOf(printer);
    // From here on each failure returns before Commit, so the deletes are not committed without
    // the new rows.
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    if (!FormExec(db, QStringLiteral("DELETE FROM KXPAGESET WHERE nFlag=? AND SFIELDMODE = ? AND LPO=?"),
             {flag, mode, lpo})
        || !FormExec(db, QStringLiteral("DELETE FROM KXFONT WHERE nFlag=? AND SFIELDMODE = ? AND LPO=?"),
                {flag, mode, lpo})
        || !InsertPageSet(db, flag, mode, lpo))
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!InsertFont(db, flag, mode, i, Fonts[i], lpo))
            return false;
    }
    // Widths go under their own mode, so "a\tc" and "b\tc" share one set and saving either
    // replaces it for both. They are written before Commit and so belong to the same transaction.
    return SaveColumnWidths(db, flag, widthMode, lpo) && tx.Commit();
}

bool CPrintSettings::InsertPageSet(CKxDatabase* db, int flag, const QString& mode, const QString& printer)
{
    // Undoes the exchange made on loading: a landscape page of 2970 by 2100 is stored as 2100 by
    // 2970. Without this it would be turned twice at the next Load.
    const bool swap = Portrait == 0;
    // The 23 values must keep the order of GetPageSetColumns, with the two keys in front and the
    // printer last.
    const QVariantList params{flag, mode, AllPage, SelectPage, MaxPage, FromPage, ToPage, PageRow,
                              swap ? PageLength : PageWidth, swap ? PageWidth : PageLength, PageLeft, PageTop,
                              PageRight, PageBottom, Portrait, int(TopicColor), int(HeadColor), int(TextColor),
                              int(TailColor), int(OutBox), int(FormLine), int(BK), printer};
    // One mark per value, built from the list itself, so the marks stay in step when a value is
    // added.
    QString marks;
    for (int i = 0; i < params.size(); ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    return FormExec(db,
               QStringLiteral("INSERT INTO KXPAGESET(") + GetPageSetColumns(false) + QStringLiteral(",LPO) VALUES(")
                   + marks + QLatin1Char(')'),
               params);
}

bool CPrintSettings::InsertFont(CKxDatabase* db, int flag, const QString& mode, int index, const KxLogFont& f,
                                const QString& printer)
{
    // The order is that of GetFontColumns with its three keys in front, where index is the
    // position in Fonts.
    const QVariantList params{flag, mode, index, f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight,
                              int(f.lfItalic), int(f.lfUnderline), int(f.lfStrikeOut), int(f.lfCharSet),
                              int(f.lfOutPrecision), int(f.lfClipPrecision), int(f.lfQuality),
                              int(f.lfPitchAndFamily), FormText(f.lfFaceName, kFaceWidth), printer};
    QString marks;
    for (int i = 0; i < params.size(); ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    return FormExec(db, QStringLiteral("INSERT INTO KXFONT(") + GetFontColumns(false) + QStringLiteral(") VALUES(") + marks
                       + QLatin1Char(')'),
               params);
}

// Opens no transaction of its own and relies on the one Save holds.
bool CPrintSettings::SaveColumnWidths(CKxDatabase* db, int flag, const QString& mode, const QString& printer)
{
    // Removing the whole set first matters when the new list is shorter, as surplus rows would
    // otherwise come back on loading. An empty list just removes the set.
    if (!FormExec(db, QStringLiteral("DELETE FROM FIELDWIDTH WHERE nFlag=? AND SFIELDMODE=? AND LPO=?"),
             {flag, mode, printer}))
        return false;
    for (int i = 0; i < ColumnWidths.size(); ++i) {
        if (!FormExec(db, QStringLiteral("INSERT INTO FIELDWIDTH(NFLAG,SFIELDMODE,NFIELD,NWIDTH,LPO) VALUES(?,?,?,?,?)"),
                 {flag, mode, i, ColumnWidths[i], printer}))
            return false;
    }
    return true;
}

// ===== Tables ================================================================================

bool CPrintSettings::EnsureFontTable(CKxDatabase* db)
{
    if (!db)
        db = KxContext().GetDatabase();
    if (db->TableExists(QStringLiteral("KXFONT"))) {
        if (db->ColumnExists(QStringLiteral("KXFONT"), QStringLiteral("LPO")))
            return true;
        // Existing rows get NULL in a new column, and a comparison such as LPO=? never matches
        // NULL. The update gives them a value that can be matched.
        CKxTransaction tx(db);
        return tx.IsActive() && db->Execute(QStringLiteral("Alter Table KXFONT Add LPO char(30)"))
               && db->Execute(QStringLiteral("Update KXFONT Set LPO=''")) && tx.Commit();
    }
    // Each comma becomes " LONG,", which makes every column but the last a number; the next two
    // lines correct the text columns. LPO has no comma after it, so its type is appended at the
    // end.
    QString columns = ReplaceAll(GetFontColumns(false), QStringLiteral(","), QStringLiteral(" LONG,"));
    columns = ReplaceAll(columns, QStringLiteral("sFieldMode LONG"), QStringLiteral("sFieldMode CHAR(20)"));
    columns = ReplaceAll(columns, QStringLiteral("lfFaceName LONG"), QStringLiteral("lfFaceName CHAR(60)"));
    return FormExecCreate(db, QStringLiteral("CREATE TABLE KXFONT(") + columns + QStringLiteral(" CHAR(30))"));
}

bool CPrintSettings::EnsurePageSetTable(CKxDatabase* db)
{
    if (!db)
        db = KxContext().GetDatabase();
    bool ok = true;
    if (db->TableExists(QStringLiteral("KXPAGESET"))) {
        // Both possible additions share one transaction, so a table lacking LPO and BK gets both
        // or the change is not committed.
        CKxTransaction tx(db);
        ok = tx.IsActive();
        if (ok && !db->ColumnExists(QStringLiteral("KXPAGESET"), QStringLiteral("LPO")))
            ok = db->Execute(QStringLiteral("Alter Table KXPAGESET Add LPO char(30)"))
                 && db->Execute(QStringLiteral("Update KXPAGESET Set LPO=''"));
        // Rows from before the column existed receive the current window colour, since a page row
        // is loaded with its BK as stored.
        if (ok && !db->ColumnExists(QStringLiteral("KXPAGESET"), QStringLiteral("BK")))
            ok = db->Execute(QStringLiteral("Alter Table KXPAGESET Add BK Long"),
                             QStringLiteral("Alter Table KXPAGESET Add BK INT"))
                 && FormExec(db, QStringLiteral("Update KXPAGESET Set BK=?"), {int(WindowColor())});
        ok = ok && tx.Commit();
    } else {
        // This list ends in BK and lacks LPO, so the statement closes with the type of BK followed
        // by the printer column.
        QString columns = ReplaceAll(GetPageSetColumns(false), QStringLiteral(","), QStringLiteral(" LONG,"));
        columns = ReplaceAll(columns, QStringLiteral("sFieldMode LONG"), QStringLiteral("sFieldMode CHAR(20)"));
        ok = FormExecCreate(db, QStringLiteral("CREATE TABLE KXPAGESET(") + columns + QStringLiteral(" LONG,LPO char(30))"));
    }
    // The call comes first so that the width table is prepared even when the page table failed.
    // The font table is not covered and needs its own call.
    return EnsureFieldWidthTable(db) && ok;
}

bool CPrintSettings::EnsureFieldWidthTable(CKxDatabase* db)
{
    if (!db)
        db = KxContext().GetDatabase();
    if (db->TableExists(QStringLiteral("FIELDWIDTH"))) {
        if (db->ColumnExists(QStringLiteral("FIELDWIDTH"), QStringLiteral("LPO")))
            return true;
        // The same step as for the font table: the new column is filled at once so that lookups by
        // printer can match the old rows.
        CKxTransaction tx(db);
        return tx.IsActive() && db->Execute(QStringLiteral("Alter Table FIELDWIDTH Add LPO char(30)"))
               && db->Execute(QStringLiteral("Update FIELDWIDTH Set LPO=''")) && tx.Commit();
    }
    return FormExecCreate(db, QStringLiteral("CREATE TABLE FIELDWIDTH(NFLAG LONG,SFIELDMODE CHAR(20),NFIELD LONG,NWIDTH LONG,"
                                  "LPO char(30))"));
}
