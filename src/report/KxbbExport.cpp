// Export of a report sheet: a tab-separated GBK text file, or an .xlsx workbook with the
// sheet's sizes, merged blocks, borders, alignments, number formats and fonts. Both are
// written beside the target and put in its place only when complete.

#include "KxbbData.h"

#include "KxGbk.h"
#include "KxNumber.h"
#include "KxText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <cstdio>

// Walks the sheet row by row and turns its cell texts into GBK bytes or a workbook. Both exports
// take a cell's words from GetExportText: the first part without its codes, or the part numbered
// fallbackPart when TrimByMode returns true for the first. ExportText encodes the whole sheet
// before it opens the target. ExportExcel builds the book under a temporary name, and once the
// book exists a failure has to close it and remove that file before returning false.
QString CKxbbData::GetExportText(int cell, int fallbackPart) const
{
    const QString text = arrCellText.value(cell);
    QString shown = GetPlainText(GetPart(text, 0));
    // TrimByMode works on a copy, so a text that is kept goes out with its own spaces.
    QString blank = shown;
    // A text with one separator has parts 0 and 1, so a fallbackPart of 2 fails the count test and
    // gives an empty text.
    if (TrimByMode(blank, 0))
        shown = GetPlainText(text.count(kPartSeparator) >= fallbackPart ? GetPart(text, fallbackPart) : QString());
    return shown;
}

// Separators go before a row or column, not after it, so no tab or line end trails. Cells under a
// merged block are written too, which keeps the columns of all rows in line.
QByteArray CKxbbData::ExportTextBytes(int fallbackPart) const
{
    QString out;
    for (int r = 0; r < nRowNum; ++r) {
        if (r > 0)
            out += QLatin1String("\r\n");
        for (int c = 0; c < nColNum; ++c) {
            if (c > 0)
                out += QLatin1Char('\t');
            out += GetExportText(CellIndex(c, r), fallbackPart);
        }
    }
    return ToGbk(out);
}

bool CKxbbData::ExportText(const QString& path, int fallbackPart, QString* error) const
{
    QSaveFile file(path);
    const QByteArray bytes = ExportTextBytes(fallbackPart);
    // Returning before a successful commit leaves the old target as it was, since QSaveFile then
    // drops its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QString::fromUtf8("无法写入文件“%1”！").arg(path);
        return false;
    }
    return true;
}

namespace {

// The 0 that lineAt gives for a missing vertex ends up in the default branch, as no border.
uint8_t BorderOf(int style)
{
    switch (style) {
    case 1: return LXW_BORDER_THIN;
    case 2: return LXW_BORDER_THICK;
    case 3: return LXW_BORDER_DOTTED;
    default: return LXW_BORDER_NONE;
    }
}

uint8_t HorizontalOf(int align)
{
    if (align == 0 || align == 4)
        return LXW_ALIGN_LEFT;
    if (align == 1 || align == 5)
        return LXW_ALIGN_RIGHT;
    return LXW_ALIGN_CENTER;
}

uint8_t VerticalOf(int align)
{
    if (align == 1)
        return LXW_ALIGN_VERTICAL_BOTTOM;
    if (align == 2)
        return LXW_ALIGN_VERTICAL_TOP;
    return LXW_ALIGN_VERTICAL_CENTER;
}

} // namespace

bool CKxbbData::ExportExcel(const QString& path, int fallbackPart, QString* error) const
{
    auto fail = [error, &path](const QString& why) {
        if (error)
            *error = QString::fromUtf8("无法写入文件“%1”！").arg(path) + why;
        return false;
    };
    const QString temp = path + QStringLiteral(".part~");
    QFile::remove(temp);
    const QByteArray tempName = QFile::encodeName(temp);
    lxw_workbook* book = workbook_new(tempName.constData());
    if (!book)
        return fail(QString());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    if (!sheet) {
        workbook_close(book);
        QFile::remove(temp);
        return fail(QString());
    }
    // The products are divided as integers before the conversion, so fractions are dropped: a
    // height of 60 gives 60 * 28 / 100 = 16 points, and a width of 200 gives 200 * 46 / 1000 = 9
    // characters.
    for (int r = 0; r < nRowNum; ++r)
        worksheet_set_row(sheet, lxw_row_t(r), double(arrRowHeight.value(r) * 28 / 100), nullptr);
    for (int c = 0; c < nColNum; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), double(arrColWidth.value(c) * 46 / 1000), nullptr);

    const int vertices = VertexCount();
    // A vertex holds two styles: a for the line running down from it, b for the line running
    // right. A cell finds its left and top lines at its own vertex, its right line k columns on
    // and its bottom line m rows down.
    auto lineAt = [&](int col, int row, bool vertical) {
        const int v = VertexIndex(col, row);
        if (v < 0 || v >= vertices || v >= arrLineStyle.size())
            return 0;
        return vertical ? arrLineStyle.at(v).a : arrLineStyle.at(v).b;
    };
    for (int r = 0; r < nRowNum; ++r) {
        for (int c = 0; c < nColNum; ++c) {
            const int n = CellIndex(c, r);
            const KxIntPair start = arrSpanStart.value(n);
            const KxIntPair end = arrSpanEnd.value(n);
            int k = 1, m = 1;
            if (start != end) {
                // A merged block is written once, from its top left cell, and its other cells are
                // skipped. A block from column 1, row 2 to column 3, row 4 is handled at (1, 2)
                // with k = 3 and m = 3.
                const bool manyCols = end.a != start.a;
                const bool manyRows = end.b != start.b;
                if ((manyCols && start.a != c) || (manyRows && start.b != r))
                    continue;
                k = end.a - start.a + 1;
                m = end.b - start.b + 1;
            }
            KxLogFont font;
            int colour = 0;
            // The font comes from the codes of part 0 even when the words come from the fallback
            // part.
            ApplyTextCodes(GetPart(arrCellText.value(n), 0), 0, font, colour);
            const QString text = GetExportText(n, fallbackPart);
            lxw_format* format = workbook_add_format(book);
            format_set_left(format, BorderOf(lineAt(c, r, true)));
            format_set_top(format, BorderOf(lineAt(c, r, false)));
            format_set_bottom(format, BorderOf(lineAt(c, r + m, false)));
            format_set_right(format, BorderOf(lineAt(c + k, r, true)));
            const KxIntPair align = arrAlign.value(n);
            format_set_align(format, HorizontalOf(align.a));
            format_set_align(format, VerticalOf(align.b));
            const KxIntPair numberFormat = arrNumFormat.value(n, KxIntPair{2, 2});
            // A negative a keeps the cell as text: it gets the "@" format, and its digits are not
            // turned into a number below.
            const bool asText = numberFormat.a < 0;
            format_set_num_format(format, asText ? "@" : GetThousandsPattern(numberFormat.a).toUtf8().constData());
            const QByteArray face = font.lfFaceName.toUtf8();
            format_set_font_name(format, face.constData());
            // Whole points at three quarters of the height: 16 gives 12, and 15 gives 11.
            format_set_font_size(format, double(font.lfHeight * 3 / 4));
            if (font.lfWeight == 700)
                format_set_bold(format);
            if (font.lfItalic)
                format_set_italic(format);
            if (font.lfUnderline)
                format_set_underline(format, LXW_UNDERLINE_SINGLE);
            if (m > 1)
                format_set_text_wrap(format);
            const QByteArray utf8 = text.toUtf8();
            const QString trimmed = text.trimmed();
            // Numbers go in as numbers, unless the cell is kept as text.
            const bool number = !asText && !trimmed.isEmpty() && IsNumberText(trimmed);
            lxw_error result = LXW_NO_ERROR;
            if (k > 1 || m > 1) {
                // A merge can only write a string, so a number goes over the block's first cell in
                // a second step with the same format. The library refuses a merge of one cell,
                // hence the other branches.
                result = worksheet_merge_range(sheet, lxw_row_t(r), lxw_col_t(c), lxw_row_t(r + m - 1),
                                               lxw_col_t(c + k - 1), number ? "" : utf8.constData(), format);
                if (result == LXW_NO_ERROR && number)
                    result = worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), TextToDouble(trimmed), format);
            } else if (number) {
                result = worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), TextToDouble(trimmed), format);
            } else {
                result = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), utf8.constData(), format);
            }
            if (result != LXW_NO_ERROR) {
                // Closing frees the book but also writes the file out, so the removal must come
                // after it.
                workbook_close(book);
                QFile::remove(temp);
                return fail(QStringLiteral("\n") + QString::fromUtf8(lxw_strerror(result)));
            }
        }
    }
    if (workbook_close(book) != LXW_NO_ERROR) {
        QFile::remove(temp);
        return fail(QString());
    }
    if (std::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        return fail(QString());
    }
    return true;
}
