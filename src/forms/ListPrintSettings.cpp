/*
 * Moves the print settings of one list between memory and parameter rows, one row per item, each
 * found by an index number: heights from 0, texts from 10, margins from 20, paper at 30 and 31,
 * colours from 40, orientation at 50 and fonts from 100. Load and Save must agree on these
 * numbers. The constructor supplies the initial values, and Save leaves out most items that still
 * equal them, so Load belongs on a freshly built object, where an item without a row already has
 * its initial value. The functions at the end prepare texts for printing.
 */
#include "ListPrintSettings.h"

#include "KxPlatform.h"
#include "KxNumber.h"
#include "KxTransaction.h"
#include "SysCsParam.h"

namespace {

// Null for a member outside 0 to 4 tells the caller to try FontByte next. The member numbers are
// part of the stored index, so renumbering them would misread existing rows.
int* FontInt(KxLogFont& font, int member)
{
    switch (member) {
    case 0: return &font.lfHeight;
    case 1: return &font.lfWidth;
    case 2: return &font.lfEscapement;
    case 3: return &font.lfOrientation;
    case 4: return &font.lfWeight;
    default: return nullptr;
    }
}

unsigned char* FontByte(KxLogFont& font, int member)
{
    switch (member) {
    case 5: return &font.lfItalic;
    case 6: return &font.lfUnderline;
    case 7: return &font.lfStrikeOut;
    case 8: return &font.lfCharSet;
    case 9: return &font.lfOutPrecision;
    case 10: return &font.lfClipPrecision;
    case 11: return &font.lfQuality;
    case 12: return &font.lfPitchAndFamily;
    default: return nullptr;
    }
}

QString FontValue(const KxLogFont& font, int member)
{
    // The cast only lets the two accessors be shared; nothing is written through it. A member that
    // neither accessor knows gives the face name.
    KxLogFont& f = const_cast<KxLogFont&>(font);
    if (int* i = FontInt(f, member))
        return QString::number(*i);
    if (unsigned char* b = FontByte(f, member))
        return QString::number(*b);
    return font.lfFaceName;
}

void SetFontValue(KxLogFont& font, int member, const QString& value)
{
    if (int* i = FontInt(font, member))
        *i = TextToInt(value);
    else if (unsigned char* b = FontByte(font, member))
        *b = static_cast<unsigned char>(TextToInt(value));
    else if (member == 13)
        font.lfFaceName = value.left(31);
}

} // namespace

CListPrintSettings::CListPrintSettings()
{
    Texts[2] = QStringLiteral("   第 %0/%1 页");
    for (KxLogFont& font : Fonts)
        CReportHelper::GetDefaultLogFont(font);
    // These lines must follow the loop, which first gives every font the default. Fonts[3] is not
    // named here and keeps it.
    Fonts[0].lfHeight = 22;
    Fonts[0].lfFaceName = QString::fromUtf8("黑体");
    const QString kai = FindInstalledFont(QString::fromUtf8("楷体"));
    Fonts[1].lfFaceName = kai;
    Fonts[2].lfFaceName = kai;
}

bool CListPrintSettings::Load(CKxDatabase* db, const QString& printer)
{
    CSysCsParam param(db, 1);
    QList<CSysCsParam> rows;
    // A read that fails leaves the settings as they were.
    const int count = param.LoadSorted(Group, Number, &rows, printer);
    for (const CSysCsParam& row : rows) {
        // For fonts the hundreds choose the font and the rest the member: 213 gives Fonts[1],
        // member 13, the face. An index outside the ranges, such as 14 or 114, is skipped.
        const int index = TextToInt(row.CsNa);
        const QString& v = row.CsVal;
        if (index >= 0 && index <= 3)
            RowHeights[index] = TextToInt(v);
        else if (index >= 10 && index <= 12)
            Texts[index - 10] = v;
        else if (index >= 20 && index <= 23)
            Margins[index - 20] = TextToInt(v);
        else if (index == 30)
            PaperWidth = TextToInt(v);
        else if (index == 31)
            PaperLength = TextToInt(v);
        else if (index >= 40 && index <= 43)
            Colors[index - 40] = unsigned(v.toLongLong());
        else if (index == 50)
            Landscape = TextToInt(v);
        else if (index >= 100 && index < 500 && index % 100 <= 13)
            SetFontValue(Fonts[index / 100 - 1], index % 100, v);
    }
    if (Landscape)
        std::swap(PaperWidth, PaperLength);
    return count >= 0;
}

bool CListPrintSettings::Save(CKxDatabase* db, const QString& printer) const
{
    // A fresh object is the yardstick for the items saved only when changed.
    const CListPrintSettings initial;
    QList<CSysCsParam> rows;
    auto add = [&](int index, const QString& value) {
        CSysCsParam row(db, 1);
        row.Set(Group, Number, QString::number(index), value, printer);
        rows.append(row);
    };
    for (int i = 0; i < 4; ++i)
        add(i, QString::number(RowHeights[i]));
    for (int i = 0; i < 3; ++i)
        add(10 + i, Texts[i]);
    for (int i = 0; i < 4; ++i)
        add(20 + i, QString::number(Margins[i]));
    if (PaperWidth != initial.PaperWidth)
        add(30, QString::number(PaperWidth));
    if (PaperLength != initial.PaperLength)
        add(31, QString::number(PaperLength));
    for (int i = 0; i < 4; ++i)
        if (Colors[i] != initial.Colors[i])
            add(40 + i, QString::number(Colors[i]));
    if (Landscape != initial.Landscape)
        add(50, QString::number(Landscape));
    for (int k = 0; k < 4; ++k)
        for (int m = 0; m <= 13; ++m) {
            // Values are compared as the text that would be stored. For k = 1 and m = 13 the index
            // is 213, which Load takes apart again.
            const QString value = FontValue(Fonts[k], m);
            if (value != FontValue(initial.Fonts[k], m))
                add(100 * (k + 1) + m, value);
        }

    // The old rows must go first: an item set back to its initial value gets no new row, and its
    // old one would otherwise return at the next Load.
    CKxTransaction tx(db);
    CSysCsParam param(db, 1);
    if (!tx.IsActive() || !param.Delete(Group, Number, printer) || !CSysCsParam::InsertAll(rows, db))
        return false;
    return tx.Commit();
}

QString ExpandPageMacros(const QString& text, int page, int pages)
{
    // Page 2 of 5 turns "%0/%1" into "2/5". In "%%0" the first sign is dropped and the second
    // still starts a macro, which gives "2". A sign at the very end is dropped too.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('%')) {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size())
            break;
        const QChar next = text[i + 1];
        if (next == QLatin1Char('0')) {
            out += QString::number(page);
            ++i;
        } else if (next == QLatin1Char('1')) {
            out += QString::number(pages);
            ++i;
        }
        // Any other character is looked at again on its own.
    }
    return out;
}

void SplitTextLines(const QString& text, QStringList& lines)
{
    lines.append(text.split(QStringLiteral("\r\n")));
}
