/*
 * Translates a form field to and from one parameter row, stores and reads such rows for the
 * current printer, and breaks a field's text into printable lines. FromParam and ToParam are
 * mirror images, so a change to the packing in one needs the same change in the other. The two
 * page functions keep five numbers of the same form in the row numbered 0, which no field may
 * therefore use.
 */
#include "PrintField.h"

#include "KxGbk.h"
#include "KxNumber.h"
#include "KxTransaction.h"
#include "PrintSettings.h"
#include "ReportHelper.h"

namespace {

// Neither separator is escaped. Name, Code and Caption must contain neither of them, while Text
// may hold both, because the head is cut off at the first kTextSep before it is split.
const QChar kPartSep(8);  // \b
const QChar kTextSep(7);  // \a

} // namespace

void CPrintField::Clear()
{
    KxLogFont font;
    CReportHelper::GetDefaultLogFont(font);
    Name.clear();
    Text.clear();
    Number = X = Y = 0;
    Height = font.lfHeight;
    Width = font.lfWidth;
    Weight = font.lfWeight;
    Italic = font.lfItalic;
    Underline = font.lfUnderline;
    StrikeOut = font.lfStrikeOut;
    Align = 0;
    Face = font.lfFaceName;
    PrintWidth = 0;
    Caption.clear();
    Code.clear();
    Kind = ChoiceFlag = Suppressed = Spacing = 0;
}

void CPrintField::FromParam(const CSysCsParam& param)
{
    // Values the row lacks keep what Clear sets, so it has to run first.
    Clear();
    Number = param.CsN;
    const qsizetype at = param.CsNa.indexOf(kTextSep);
    const QString head = at >= 0 ? param.CsNa.left(at) : param.CsNa;
    Text = at >= 0 ? param.CsNa.mid(at + 1) : QString();
    const QStringList parts = head.split(kPartSep);
    auto part = [&](int i) { return i < parts.size() ? parts[i] : QString(); };
    Name = part(0);
    Code = part(1);
    Kind = TextToInt(part(2));
    // Three values share one number: 312 gives Spacing 3, Suppressed 1 and ChoiceFlag 2.
    const int packed = TextToInt(part(3));
    Spacing = packed / 100;
    Suppressed = packed / 10 % 10;
    ChoiceFlag = packed % 10;
    Caption = part(4);
    if (Caption.isEmpty())
        Caption = Name;

    // Whole numbers, each followed by a blank; what follows the sixth is the face.
    int numbers[6] = {0, 0, 0, 0, 0, 0};
    const QString& v = param.CsVal;
    qsizetype pos = 0;
    int read = 0;
    // A number counts only when a blank follows it, so "100 200" sets X to 100 and leaves Y at 0.
    // After six numbers pos stands at the face, which may itself contain blanks.
    for (; read < 6; ++read) {
        qsizetype end = pos;
        if (end < v.size() && v[end] == QLatin1Char('-'))
            ++end;
        while (end < v.size() && v[end].isDigit())
            ++end;
        if (end == pos || end >= v.size() || v[end] != QLatin1Char(' '))
            break;
        numbers[read] = v.mid(pos, end - pos).toInt();
        pos = end;
        while (pos < v.size() && v[pos] == QLatin1Char(' '))
            ++pos;
    }
    X = numbers[0];
    Y = numbers[1];
    if (read >= 3)
        Height = numbers[2];
    if (read >= 4)
        Weight = numbers[3];
    // The packed numbers are used only when all six were read; otherwise the values unpacked from
    // them become 0.
    const int a = read >= 6 ? numbers[4] : 0;
    const int b = read >= 6 ? numbers[5] : 0;
    if (read >= 6) {
        const QString face = v.mid(pos);
        if (!face.isEmpty())
            Face = face;
    }
    // With a = 12110 and b = 801 this gives Width 12, Align 1, StrikeOut 1, Italic 0, PrintWidth
    // 80 and Underline 1.
    Width = a / 1000;
    Align = a / 100 % 10;
    StrikeOut = a / 10 % 10;
    Italic = a % 10;
    PrintWidth = b / 10;
    Underline = b % 10;
}

// The flags and Align must stay within 0 to 9, as each has one decimal digit; an Align of 10 would
// read back as one more in Width. Face is filled in last, so a percent sign in it is not taken for
// a placeholder.
void CPrintField::ToParam(CSysCsParam& param) const
{
    param.CsN = Number;
    param.CsNa = Name + kPartSep + Code + kPartSep + QString::number(Kind) + kPartSep
        + QString::number(Spacing * 100 + Suppressed * 10 + ChoiceFlag) + kPartSep + Caption + kTextSep + Text;
    param.CsVal = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                      .arg(X)
                      .arg(Y)
                      .arg(Height)
                      .arg(Weight)
                      .arg(Width * 1000 + Align * 100 + StrikeOut * 10 + Italic)
                      .arg(PrintWidth * 10 + Underline)
                      .arg(Face);
}

int CPrintField::Load(int form, int number, CKxDatabase* db)
{
    // Without a row the field is left at its defaults and does not keep its former content.
    Clear();
    CSysCsParam param(db, 1);
    QList<CSysCsParam> rows;
    const int count = param.LoadList(form, number, GetCurrentPrinterName(), &rows);
    if (count > 0 && !rows.isEmpty())
        FromParam(rows.first());
    return count;
}

bool CPrintField::Save(int form, CKxDatabase* db) const
{
    CSysCsParam param(db, 1);
    param.Cs = form;
    param.LPO = GetCurrentPrinterName();
    ToParam(param);
    return param.Insert();
}

int CPrintField::SplitLines(QStringList& lines) const
{
    // The width is measured in GBK bytes, two for a Chinese character. Without a PrintWidth the
    // whole text fits on one line.
    const QByteArray bytes = ToGbk(Text);
    int n = PrintWidth;
    if (n <= 0)
        n = int(bytes.size());
    // With a limit of 1 a two-byte character would never fit, GbkLeft would return nothing and the
    // loop would not end.
    if (n <= 1)
        n = 2;
    QString rest = Text;
    while (GbkLength(rest) > n) {
        // GbkLeft never splits a character: a two-byte one straddling the limit stays for the
        // next line.
        const QString line = GbkLeft(rest, n);
        lines.append(line);
        rest = rest.mid(line.size());
    }
    // "打印机" at width 5 gives "打印" and then "机". An empty text still gives one empty line, and the
    // returned count includes lines the list held before.
    lines.append(rest);
    return int(lines.size());
}

bool LoadPrintPage(CKxDatabase* db, int form, int values[5])
{
    CSysCsParam param(db, 1);
    QList<CSysCsParam> rows;
    if (param.LoadList(form, 0, GetCurrentPrinterName(), &rows) <= 0 || rows.isEmpty())
        return false;
    const QStringList parts = rows.first().CsVal.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Numbers missing from the row become 0; when there is no row the array is left untouched.
    for (int i = 0; i < 5; ++i)
        values[i] = i < parts.size() ? parts[i].toInt() : 0;
    return true;
}

bool SavePrintPage(CKxDatabase* db, int form, const int values[5], const QString& name)
{
    CKxTransaction tx(db);
    CSysCsParam param(db, 1);
    if (!tx.IsActive() || !param.Delete(form, 0, GetCurrentPrinterName()))
        return false;
    param.Set(form, 0, name,
              QStringLiteral("%1 %2 %3 %4 %5").arg(values[0]).arg(values[1]).arg(values[2]).arg(values[3]).arg(values[4]),
              GetCurrentPrinterName());
    if (!param.Insert())
        return false;
    return tx.Commit();
}
