/*
 * Saves a grid in three forms: GBK text with tabs, a data file with one table, and a workbook with
 * title, headings, body, totals and notes. Text and data file are read from the document itself,
 * the workbook from a KxGridSheet filled beforehand. Data file and workbook are built under a
 * temporary name beside the target and renamed over it only when complete. In the workbook,
 * CSheetWriter adds frame lines by cell position and shares formats; blank frame cells are laid
 * first and filled afterwards.
 */
#include "GridExport.h"

#include "FormItem.h"
#include "KxDatabase.h"
#include "KxDoc.h"
#include "KxGbk.h"
#include "KxNumber.h"
#include "KxPath.h"
#include "KxText.h"
#include "KxTransaction.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

int ShownColumns(const CKxDoc& doc)
{
    // A negative count is taken as no columns, so callers can loop up to the result.
    return std::max(0, doc.m_nShownColumns);
}

// Writes `temp` first and renames it over `path` (atomic on one file system).
bool PutInPlace(const QString& temp, const QString& path)
{
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        // After a failed rename the temporary file is removed here, so callers need not clean up.
        QFile::remove(temp);
        return false;
    }
    return true;
}

QString TempBeside(const QString& path)
{
    // The file stays in the target's folder so that the rename does not cross file systems:
    // "/data/a.xlsx" is built as "/data/.a.xlsx.part~".
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part~");
}

// An identifier in double quotes, inner quotes doubled.
QString QuotedName(const QString& name)
{
    QString out = name;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

// ===== Text =====================================================================================

QByteArray KxGridTextBytes(const CKxDoc& doc)
{
    // Separators are written before each row and cell but the first, so the text has no trailing
    // tab or line break. A row shorter than the column count yields empty cells, which keeps the
    // tabs aligned.
    const int n = ShownColumns(doc);
    QString out;
    for (int r = 0; r < doc.m_rows.size(); ++r) {
        if (r > 0)
            out += QLatin1String("\r\n");
        for (int c = 0; c < n; ++c) {
            if (c > 0)
                out += QLatin1Char('\t');
            out += doc.m_rows[r].value(c);
        }
    }
    return ToGbk(out);
}

bool KxWriteGridText(const CKxDoc& doc, const QString& path)
{
    const QByteArray bytes = KxGridTextBytes(doc);
    // QSaveFile replaces the target only in commit; when opening or writing fails, the chain stops
    // and the former file stays.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// ===== Data file ================================================================================

QString KxGridTableName(const QString& path)
{
    return CleanNameText(GetFileBaseName(path));
}

bool KxWriteGridTable(const CKxDoc& doc, const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString table = KxGridTableName(path);
    if (table.isEmpty())
        return fail(QString::fromUtf8("创建数据库文件“%1”失败！").arg(path));
    const int n = ShownColumns(doc);
    QStringList names, definitions;
    QList<bool> numeric;
    QList<int> widths;
    for (int c = 0; c < n; ++c) {
        // c counts shown columns and p is the column's place in the definition. Titles, types,
        // widths and decimals are indexed by p, the cells of m_rows by c.
        const int p = doc.m_columnPositions.value(c, -1);
        const QString name = CleanNameText(doc.m_def.aColumns.value(p).GetColumnTitle());
        const bool number = doc.m_types.value(p).startsWith(QLatin1String("NUMBER"));
        // The width is at least 10 and is used twice, for the Char size here and for cutting the
        // cell text below: an edit width of 4 gives Char(10).
        const int width = std::max(doc.m_editWidths.value(p), 10);
        QString type;
        if (number)
            type = doc.m_maxDecimals.value(p) > 0 ? QStringLiteral(" Double") : QStringLiteral(" Long");
        else
            type = QStringLiteral(" Char(%1)").arg(width);
        names << QuotedName(name);
        definitions << QuotedName(name) + type;
        numeric << number;
        widths << width;
    }
    if (n == 0)
        return fail(QString::fromUtf8("创建数据库文件“%1”失败！").arg(path));

    const QString temp = TempBeside(path);
    // A leftover of an interrupted run would otherwise be in the way of the new database.
    QFile::remove(temp);
    bool written = false;
    {
        // The database lives in this inner block so that it is closed before its file is renamed
        // or deleted.
        CKxDatabase db(0);
        if (!db.CreateDatabase(temp))
            return fail(QString::fromUtf8("创建数据库文件“%1”失败！").arg(path));
        CKxTransaction tx(&db);
        bool ok = db.ExecuteWithOptions(QStringLiteral("Create Table ") + QuotedName(table) + QLatin1Char('(')
                                 + definitions.join(QLatin1Char(',')) + QLatin1Char(')'),
                             QString(), CKxDatabase::dbFailOnError, true);
        QStringList marks;
        for (int c = 0; c < n; ++c)
            marks << QStringLiteral("?");
        const QString insert = QStringLiteral("Insert Into ") + QuotedName(table) + QLatin1Char('(')
                               + names.join(QLatin1Char(',')) + QStringLiteral(") Values(")
                               + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        // The loop ends at the first row that fails; the commit is then skipped and the temporary
        // file removed.
        for (int r = 0; ok && r < doc.m_rows.size(); ++r) {
            QVariantList values;
            for (int c = 0; c < n; ++c) {
                const QString text = doc.m_rows[r].value(c);
                // A blank numeric cell is stored as 0 and "12.50" as 12.5. Text that does not read
                // as a number is bound as it stands, so its content is not lost.
                if (numeric[c]) {
                    const QString trimmed = text.trimmed();
                    bool isNumber = false;
                    const double value = trimmed.toDouble(&isNumber);
                    if (trimmed.isEmpty())
                        values << QVariant(0.0);
                    else if (isNumber)
                        values << QVariant(value);
                    else
                        values << QVariant(text);
                } else {
                    values << QVariant(GbkLeft(text, widths[c]));
                }
            }
            ok = db.Execute(insert, QString(), values, CKxDatabase::dbFailOnError, true);
        }
        written = ok && tx.Commit();
        db.Close();
    }
    if (!written) {
        QFile::remove(temp);
        return fail(QString::fromUtf8("写入数据库文件“%1”失败！").arg(path));
    }
    if (!PutInPlace(temp, path))
        return fail(QString::fromUtf8("创建数据库文件“%1”失败！").arg(path));
    return true;
}

// ===== Workbook =================================================================================

int KxSheetFontSize(int height)
{
    // Two thirds of the height in whole numbers, with the sign dropped: -18 gives 12, and 13 gives
    // 8 because 26 / 3 is cut.
    return std::abs(2 * height / 3);
}

int KxSheetNoteColumn(int percent, const QList<int>& widths)
{
    int total = 0;
    for (int w : widths)
        total += w;
    // Without any width there is no column to find, and the division below would be by zero.
    if (total <= 0)
        return -1;
    int sum = 0;
    for (int c = 0; c < widths.size(); ++c) {
        sum += widths[c];
        // Finds the first column whose right edge, in whole percent of the total width, lies
        // beyond percent. Widths 10, 20, 30 have edges at 16, 50 and 100, so 15 gives column 0, 50
        // gives column 2, and 100 gives -1.
        if (percent < sum * 100 / total)
            return c;
    }
    return -1;
}

void KxJoinFootNote(QString& held, const QString& text)
{
    // Four spaces part two notes, except where a label ending in a colon meets its value. "A:" and
    // "x" join to "A:x"; adding "B:" gives "A:x    B:", since a text with a colon of its own is a
    // new label. Both the ASCII and the full-width colon count.
    if (!held.isEmpty()) {
        const bool colon = held.endsWith(QLatin1Char(':')) || held.endsWith(QChar(0xFF1A));
        const bool hasColon = text.contains(QLatin1Char(':')) || text.contains(QChar(0xFF1A));
        if (!colon || hasColon)
            held += QStringLiteral("    ");
    }
    held += text;
}

namespace {

enum class Edge { None, Thin, Thick };

struct CellStyle
{
    QString face;
    int size = 9;
    uint8_t horizontal = LXW_ALIGN_CENTER;
    bool wrap = false;
    // "@" is the spreadsheet's text format, so a code such as "001" is shown as written; number
    // columns replace it.
    QString numberFormat = QStringLiteral("@");
    Edge left = Edge::None, right = Edge::None, top = Edge::None, bottom = Edge::None;

    // The key must include each field that Format reads. A field left out would let two different
    // styles share one format.
    QString Key() const
    {
        const QChar bar = QLatin1Char('|');
        return face + bar + QString::number(size) + bar + QString::number(horizontal) + bar + (wrap ? u'1' : u'0')
               + bar + numberFormat + bar + QString::number(int(left)) + QString::number(int(right))
               + QString::number(int(top)) + QString::number(int(bottom));
    }
};

uint8_t BorderOf(Edge e)
{
    switch (e) {
    case Edge::Thin: return LXW_BORDER_THIN;
    case Edge::Thick: return LXW_BORDER_THICK;
    default: return LXW_BORDER_NONE;
    }
}

uint8_t HorizontalOf(const QString& align)
{
    // Any word other than LEFT and RIGHT, the empty one included, is centred.
    if (align == QLatin1String("LEFT"))
        return LXW_ALIGN_LEFT;
    if (align == QLatin1String("RIGHT"))
        return LXW_ALIGN_RIGHT;
    return LXW_ALIGN_CENTER;
}

// Writes blocks of cells to one sheet. It owns neither book nor sheet, and its cached formats
// belong to the book, so it must not be used after workbook_close.
class CSheetWriter
{
public:
    CSheetWriter(lxw_workbook* book, lxw_worksheet* sheet, int columns, int frameTop, int frameBottom)
        : m_book(book), m_sheet(sheet), m_columns(columns), m_frameTop(frameTop), m_frameBottom(frameBottom)
    {
    }

    // The style with the frame's lines for a block of cells (0-based, inclusive).
    void Frame(CellStyle& style, int row1, int col1, int row2, int col2) const
    {
        // Blocks wholly above or below the frame, such as title and notes, keep their style
        // without lines. Inside, a side on the frame's edge is thick and the others thin: in a
        // five-column sheet columns 0 to 4 merged get thick lines left and right, column 2 alone
        // thin ones.
        if (row2 < m_frameTop || row1 > m_frameBottom)
            return;
        style.left = col1 == 0 ? Edge::Thick : Edge::Thin;
        style.right = col2 >= m_columns - 1 ? Edge::Thick : Edge::Thin;
        style.top = row1 <= m_frameTop ? Edge::Thick : Edge::Thin;
        style.bottom = row2 >= m_frameBottom ? Edge::Thick : Edge::Thin;
    }

    lxw_format* Format(const CellStyle& style)
    {
        // Cells that look alike share one format object, so the book holds one per distinct style
        // and not one per cell.
        const QString key = style.Key();
        if (lxw_format* known = m_formats.value(key))
            return known;
        lxw_format* f = workbook_add_format(m_book);
        const QByteArray face = style.face.toUtf8();
        if (!face.isEmpty())
            format_set_font_name(f, face.constData());
        format_set_font_size(f, double(std::max(1, style.size)));
        format_set_align(f, style.horizontal);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (style.wrap)
            format_set_text_wrap(f);
        const QByteArray number = style.numberFormat.toUtf8();
        format_set_num_format(f, number.constData());
        format_set_left(f, BorderOf(style.left));
        format_set_right(f, BorderOf(style.right));
        format_set_top(f, BorderOf(style.top));
        format_set_bottom(f, BorderOf(style.bottom));
        m_formats.insert(key, f);
        return f;
    }

    // Writes a text, or a number when `asNumber` and it reads as one, into a block.
    bool Put(int row1, int col1, int row2, int col2, const QString& text, CellStyle style, bool asNumber = false)
    {
        // The style was passed by value, so the lines added here do not reach the caller's copy,
        // which is reused for other cells.
        Frame(style, row1, col1, row2, col2);
        lxw_format* f = Format(style);
        const QString trimmed = text.trimmed();
        bool number = false;
        const double value = asNumber ? trimmed.toDouble(&number) : 0.0;
        const QByteArray utf8 = text.toUtf8();
        lxw_error result = LXW_NO_ERROR;
        // The library refuses to merge a single cell, so only real blocks come here. A merge can
        // write text only; a number is therefore written into the first cell afterwards, with the
        // same format.
        if (row1 != row2 || col1 != col2) {
            result = worksheet_merge_range(m_sheet, lxw_row_t(row1), lxw_col_t(col1), lxw_row_t(row2),
                                           lxw_col_t(col2), number ? "" : utf8.constData(), f);
            if (result == LXW_NO_ERROR && number)
                result = worksheet_write_number(m_sheet, lxw_row_t(row1), lxw_col_t(col1), value, f);
        } else if (number) {
            result = worksheet_write_number(m_sheet, lxw_row_t(row1), lxw_col_t(col1), value, f);
        } else if (text.isEmpty()) {
            // A blank cell has to be written explicitly to carry its lines and font.
            result = worksheet_write_blank(m_sheet, lxw_row_t(row1), lxw_col_t(col1), f);
        } else {
            result = worksheet_write_string(m_sheet, lxw_row_t(row1), lxw_col_t(col1), utf8.constData(), f);
        }
        return result == LXW_NO_ERROR;
    }

    bool PutFormula(int row, int col, const QString& formula, CellStyle style)
    {
        Frame(style, row, col, row, col);
        const QByteArray utf8 = formula.toUtf8();
        return worksheet_write_formula(m_sheet, lxw_row_t(row), lxw_col_t(col), utf8.constData(), Format(style))
               == LXW_NO_ERROR;
    }

private:
    lxw_workbook* m_book;
    lxw_worksheet* m_sheet;
    int m_columns;
    int m_frameTop;
    int m_frameBottom;
    QHash<QString, lxw_format*> m_formats;
};

} // namespace

bool KxWriteGridWorkbook(const KxGridSheet& s, const QString& path, QString* error)
{
    auto fail = [error, &path]() {
        if (error)
            *error = QString::fromUtf8("无法写入文件“%1”！").arg(path);
        return false;
    };
    const int n = int(s.columns.size());
    if (n <= 0)
        return fail();
    // Rows from 0: title, H lines of notes, F heading rows, body, totals, foot notes. With H 2, F
    // 1, R and Rv 10 and T 1 the frame runs from row 3 to 14, the body from 4 to 13, the total is
    // in row 14 and the foot notes start in 15. Totals are placed by R, the frame's end and the
    // foot notes by Rv.
    const int H = s.nHeadLines, F = s.nHeadRows, R = int(s.rows.size()), Rv = s.nViewRows, T = s.nTotalRows;
    const QString temp = TempBeside(path);
    QFile::remove(temp);
    const QByteArray tempName = QFile::encodeName(temp);
    lxw_workbook* book = workbook_new(tempName.constData());
    if (!book)
        return fail();
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    if (!sheet) {
        // Closing releases the book but may also write the file, so the removal comes after it.
        workbook_close(book);
        QFile::remove(temp);
        return fail();
    }
    // The frame covers the headings, the view's body rows and the total rows (0-based rows).
    const int frameTop = H + 1;
    const int frameBottom = H + F + Rv + T;
    CSheetWriter w(book, sheet, n, frameTop, frameBottom);
    bool ok = true;

    // Empty frame cells still get their lines.
    CellStyle plain;
    plain.face = s.sTableFace;
    plain.size = s.nTableSize;
    // This pass must come before the others: a later write to the same cell replaces the earlier
    // one, so run afterwards it would blank the contents.
    for (int r = frameTop; ok && r <= frameBottom; ++r)
        for (int c = 0; ok && c < n; ++c)
            ok = w.Put(r, c, r, c, QString(), plain);

    // Title.
    CellStyle title;
    title.face = s.sTitleFace;
    title.size = s.nTitleSize;
    ok = ok && w.Put(0, 0, 0, n - 1, s.sTitle, title);
    ok = ok && worksheet_set_row(sheet, 0, double(s.nTitleSize + 4), nullptr) == LXW_NO_ERROR;

    // Heading blocks.
    for (const KxGridSheetBlock& b : s.blocks) {
        if (!ok)
            break;
        CellStyle style = plain;
        style.wrap = true;
        // The corners may come in either order. Columns are turned from 1-based to 0-based and
        // held within the sheet: with n 5, columns 9 and 4 become 3 to 4. Rows have only a lower
        // bound, so row 0 counts as row 1, the frame's first.
        const int c1 = std::clamp(std::min(b.nCol1, b.nCol2) - 1, 0, n - 1);
        const int c2 = std::clamp(std::max(b.nCol1, b.nCol2) - 1, 0, n - 1);
        const int r1 = H + std::max(1, std::min(b.nRow1, b.nRow2));
        const int r2 = H + std::max(1, std::max(b.nRow1, b.nRow2));
        ok = w.Put(r1, c1, r2, c2, b.sText, style);
    }

    // Body.
    auto columnStyle = [&](int c) {
        CellStyle style = plain;
        const KxGridSheetColumn& col = s.columns[c];
        style.horizontal = HorizontalOf(col.sAlign);
        if (col.sType == QLatin1String("NUMBER"))
            style.numberFormat = GetThousandsPattern(col.nMinDecimals);
        return style;
    };
    // Styles are worked out once per column, as they do not depend on the row.
    QList<CellStyle> bodyStyles;
    for (int c = 0; c < n; ++c)
        bodyStyles << columnStyle(c);
    for (int i = 0; ok && i < R; ++i) {
        for (int c = 0; ok && c < n; ++c) {
            // Only the exact type NUMBER is written as a number here; a cell in such a column that
            // does not read as one is written as text.
            const bool number = s.columns[c].sType == QLatin1String("NUMBER");
            ok = w.Put(H + F + 1 + i, c, H + F + 1 + i, c, s.rows[i].value(c), bodyStyles[c], number);
        }
    }

    // Widths and totals.
    for (int c = 0; ok && c < n; ++c) {
        const KxGridSheetColumn& col = s.columns[c];
        ok = worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), double(col.nWidth), nullptr) == LXW_NO_ERROR;
        // The width is set for each column, even when there are no total rows to fill.
        if (!ok || T <= 0)
            continue;
        const int row = H + F + R + 1;
        CellStyle style = plain;
        style.horizontal = HorizontalOf(col.sAlign);
        const bool number = col.sType.startsWith(QLatin1String("NUMBER"));
        if (number) {
            style.numberFormat = GetThousandsPattern(col.nMinDecimals);
            if (col.bSummed && !s.bTotalsAsValues) {
                const QString letters = GetColumnLetters(c);
                // Formulas count rows from 1, hence one more than the 0-based rows used elsewhere.
                // With H 2, F 1 and R 10 the body rows 4 to 13 are summed as 5 to 14.
                const QString formula = QStringLiteral("=SUM(%1%2:%3%4)")
                                            .arg(letters, QString::number(H + F + 2), letters,
                                                 QString::number(H + F + R + 1));
                // Several total rows are merged first and the formula is put into the first cell
                // afterwards, since the merge writes that cell too.
                if (T > 1)
                    ok = w.Put(row, c, row + T - 1, c, QString(), style);
                ok = ok && w.PutFormula(row, c, formula, style);
                continue;
            }
            // With totals as values the prepared text is written, as a number if it reads as one;
            // a column that is not summed gets an empty cell.
            ok = w.Put(row, c, row + T - 1, c, col.bSummed ? col.sTotal : QString(), style, true);
        } else {
            QString text;
            // The label appears only if the label column is not a number column, as those are
            // handled in the branch above.
            if (c == s.nLabelColumn) {
                text = QString::fromUtf8("合计");
                style.horizontal = LXW_ALIGN_CENTER;
            }
            ok = w.Put(row, c, row + T - 1, c, text, style);
        }
    }

    // Notes.
    auto putNotes = [&](const QStringList& texts, int row, bool foot) {
        for (int c = 0; c < n; ++c) {
            if (texts.value(c).isEmpty())
                continue;
            // A note spreads over the empty columns to its right: texts "A", "", "B", "" fill
            // columns 0-1 and 2-3. A foot note that reaches the last column is aligned right.
            int span = 1;
            while (c + span < n && texts.value(c + span).isEmpty())
                ++span;
            CellStyle style;
            style.face = s.sNoteFace;
            style.size = s.nNoteSize;
            style.horizontal = foot && c + span >= n ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT;
            if (!w.Put(row, c, row, c + span - 1, texts.value(c), style))
                return false;
            // The loop adds the remaining one, so the next note starts just behind this span.
            c += span - 1;
        }
        return true;
    };
    // Head notes start in row 1, below the title. More than H of them would run into the heading
    // rows.
    for (int k = 0; ok && k < s.headLines.size(); ++k)
        ok = putNotes(s.headLines[k], k + 1, false);
    for (int k = 0; ok && k < s.footLines.size(); ++k)
        ok = putNotes(s.footLines[k], H + F + Rv + T + 1 + k, true);

    // workbook_close writes the file and frees the book, so it is called even after a failed step,
    // and its own result decides as well.
    const bool closed = workbook_close(book) == LXW_NO_ERROR;
    if (!ok || !closed) {
        QFile::remove(temp);
        return fail();
    }
    if (!PutInPlace(temp, path))
        return fail();
    return true;
}
