// The report sheet in the tables bbInfo to bbInfo7 of a data file. Values reach SQL bound;
// every writer returns its success and the caller's one transaction keeps the tables whole.

#include "KxbbData.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxGbk.h"
#include "KxNumber.h"
#include "KxOtherBook.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "OperatingEnvironment.h"
#include "ReportHelper.h"

#include <QRegularExpression>

namespace {

// Stands in for the single quote in stored cell texts: SaveTexts writes it for each quote and
// LoadTexts turns it back. SaveLook also uses it, after a blank, to close each piece of the
// script.
const QChar kQuoteMark(char16_t(15));

// A null pointer means the unit of the current context. A pointer to an empty string is taken as
// it is, so the two cases are not the same.
QString UnitOf(const QString* unit)
{
    return unit ? *unit : KxContext().GetUnitCode();
}

// Splits on runs of blanks, so "3  14 " gives 3 and 14. A part that is no number becomes 0 instead
// of being dropped, which keeps the later numbers in their positions.
QList<int> Ints(const QString& text)
{
    QList<int> out;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& part : text.split(blanks, Qt::SkipEmptyParts))
        out.append(part.toInt());
    return out;
}

// The form that ReadPair takes apart again: the pair 3 and 14 becomes "3 14".
QString PairText(const KxIntPair& p)
{
    return QString::number(p.a) + QLatin1Char(' ') + QString::number(p.b);
}

// Missing numbers come from the fallback: with fallback 1 and 2, "7" gives 7 and 2, an empty text
// gives 1 and 2, and numbers after the second are ignored. Callers pass the current value, so a
// short entry changes only what it holds.
KxIntPair ReadPair(const QString& text, KxIntPair fallback)
{
    const QList<int> v = Ints(text);
    if (v.size() >= 2)
        return {v[0], v[1]};
    if (v.size() == 1)
        return {v[0], fallback.b};
    return fallback;
}

// A stored value wider than its column would be cut or refused by the server: the save
// refuses it for every back end alike.
bool FitsColumn(const QString& value, int width, const QString& what)
{
    // Counts UTF-16 units, not bytes, so a Chinese character counts as one. A value exactly as
    // long as the width passes.
    if (value.size() <= width)
        return true;
    KxMessageBox(FormatString("%s超过%d个字符，不能存盘！", what, width), MB_OK | MB_ICONERROR);
    return false;
}

// The stored form keeps a quote as the character 15: a text holding that character itself
// would come back changed, so it is not stored.
bool KeepsQuoteMark(const QString& value, const QString& what)
{
    if (!value.contains(kQuoteMark))
        return true;
    KxMessageBox(what + QStringLiteral("含有不能保存的字符（字符15），不能存盘！"), MB_OK | MB_ICONERROR);
    return false;
}

// The values must stand in the order of the question marks in the statement, since they are bound
// by position.
bool Insert(CKxDatabase* db, const QString& sql, const QVariantList& values)
{
    return db->Execute(sql, QString(), KxBind(values));
}

} // namespace

// Returns true only when a row was found, while ok tells whether the query itself worked. A report
// without a row thus gives false with ok true, and the members keep what they held. ok may be
// null.
bool CKxbbData::LoadMasterRow(int no, CKxDatabase* db, bool* ok)
{
    QStringList c[6];
    bool read = false;
    const int rows = db->QueryStringColumns(
        QStringLiteral("Select nRowNum,nColNum,rtrim(sNa),rtrim(sCopyRight),rtrim(sWritePsd),rtrim(sReadPsd) "
                       "From bbInfo Where nNo=?"),
        QString(), KxBind(QVariantList{no}), c, 6, &read);
    if (ok)
        *ok = read;
    if (!read || rows < 1)
        return false;
    // The counts are stored negative by SaveMasterRow, so the sign is dropped here: -12 is read as
    // 12 rows. The loaders of sizes, look and texts all measure their lists by these two numbers,
    // so this row must be read before them.
    nRowNum = qAbs(c[0].at(0).trimmed().toInt());
    nColNum = qAbs(c[1].at(0).trimmed().toInt());
    sNa = c[2].at(0);
    sCopyRight = c[3].at(0);
    sWritePsd = c[4].at(0);
    sReadPsd = c[5].at(0);
    strCaption = sNa;
    return true;
}

bool CKxbbData::SaveMasterRow(int no, CKxDatabase* db)
{
    // Both checks come before the delete, so a refused name or a failed password step leaves the
    // stored row as it was.
    if (!HashPlainPasswords() || !FitsColumn(sNa, 60, QString::fromUtf8("报表名")))
        return false;
    if (!db->Execute(QStringLiteral("Delete From bbInfo Where nNo=?"), QString(), KxBind(QVariantList{no})))
        return false;
    // Row and column counts go in as negative numbers whatever their sign in memory; LoadMasterRow
    // takes the absolute value.
    if (!Insert(db,
                QStringLiteral("Insert into bbInfo(nNo,sNa,sCopyRight,sWritePsd,sReadPsd,nRowNum,nColNum) "
                               "Values(?,?,?,?,?,?,?)"),
                {no, sNa, sCopyRight, sWritePsd, sReadPsd, -qAbs(nRowNum), -qAbs(nColNum)}))
        return false;
    // An empty sub-number stands for the report itself, so its name also gets a row in bbInfo7
    // beside those of the sub-reports.
    return SaveSubName(no, QString(), db);
}

bool CKxbbData::LoadPageSetup(int no, CKxDatabase* db)
{
    QStringList c[6];
    bool ok = false;
    const int rows = db->QueryStringColumns(
        QStringLiteral("Select bIsRowFirst,nScrFact,nLpFact,rtrim(rectBound),rtrim(rectStatic),rtrim(sizePaper) "
                       "From bbInfo1 Where nNo=?"),
        QString(), KxBind(QVariantList{no}), c, 6, &ok);
    if (!ok || rows < 1)
        return false;
    // The results are kept as text, so each number is converted here. The rectangles and the paper
    // size each sit in one column as numbers parted by blanks.
    bIsRowFirst = c[0].at(0).trimmed().toInt();
    nScrFact = c[1].at(0).trimmed().toInt();
    nLpFact = c[2].at(0).trimmed().toInt();
    const QList<int> b = Ints(c[3].at(0));
    // A rectangle is taken only when all four numbers are there; with fewer, the present one
    // stays. The order is left, top, right, bottom, as SavePageSetup writes it.
    if (b.size() >= 4)
        rectBound = {b[0], b[1], b[2], b[3]};
    const QList<int> s = Ints(c[4].at(0));
    if (s.size() >= 4)
        rectStatic = {s[0], s[1], s[2], s[3]};
    sizePaper = ReadPair(c[5].at(0), sizePaper);
    ResetEditingState();
    // Undoes the exchange made by SavePageSetup: a landscape sheet stored as "210 297" ends up as
    // 297 and 210 in memory. The two methods must keep matching, or each load and save would turn
    // the paper.
    if (IsLandscape())
        std::swap(sizePaper.a, sizePaper.b);
    return true;
}

bool CKxbbData::SavePageSetup(int no, CKxDatabase* db)
{
    if (!db->Execute(QStringLiteral("Delete From bbInfo1 Where nNo=?"), QString(), KxBind(QVariantList{no})))
        return false;
    // The exchange is done on a copy, because the sheet stays open after the save and must keep
    // its own order of width and height.
    KxIntPair paper = sizePaper;
    if (IsLandscape())
        std::swap(paper.a, paper.b);
    const QString bound = FormatString("%d %d %d %d", rectBound.left, rectBound.top, rectBound.right, rectBound.bottom);
    const QString fixed =
        FormatString("%d %d %d %d", rectStatic.left, rectStatic.top, rectStatic.right, rectStatic.bottom);
    return Insert(db,
                  QStringLiteral("Insert into bbInfo1(nNo,bIsRowFirst,nScrFact,nLpFact,rectBound,rectStatic,sizePaper) "
                                 "Values(?,?,?,?,?,?,?)"),
                  {no, bIsRowFirst, nScrFact, nLpFact, bound, fixed, PairText(paper)});
}

int CKxbbData::LoadBreaks(int no, CKxDatabase* db)
{
    // The lists are emptied before the query, as the rows are appended to them; loading twice
    // would otherwise double the breaks. The selected ranges are dropped as well.
    arrColBreak.clear();
    arrRowBreak.clear();
    arrSelRanges.clear();
    QStringList c[2];
    const int rows = db->QueryStringColumns(QStringLiteral("Select rtrim(sFlg),rtrim(sValue) From bbInfo2 Where nNo=?"),
                                            QString(), KxBind(QVariantList{no}), c, 2);
    for (int i = 0; i < rows; ++i) {
        // Flag "0" marks a column break and any other flag a row break; SaveBreaks writes "1" for
        // the latter.
        if (c[0].at(i) == QLatin1String("0"))
            arrColBreak.append(TextToInt(c[1].at(i)));
        else
            arrRowBreak.append(TextToInt(c[1].at(i)));
    }
    return rows;
}

bool CKxbbData::SaveBreaks(int no, CKxDatabase* db)
{
    // The old rows go first because the inserts below only add: a break taken out of the lists
    // would otherwise stay in the table.
    if (!db->Execute(QStringLiteral("Delete From bbInfo2 Where nNo=?"), QString(), KxBind(QVariantList{no})))
        return false;
    const QString sql = QStringLiteral("Insert into bbInfo2(nNo,sFlg,sValue) Values(?,?,?)");
    for (int b : arrColBreak)
        if (!Insert(db, sql, {no, QStringLiteral("0"), QString::number(b)}))
            return false;
    for (int b : arrRowBreak)
        if (!Insert(db, sql, {no, QStringLiteral("1"), QString::number(b)}))
            return false;
    return true;
}

// Brings both lists to exactly nRowNum and nColNum entries before filling them, so the counts from
// LoadMasterRow must already be in place. New entries start at 0.
int CKxbbData::LoadSizes(int no, CKxDatabase* db)
{
    while (arrRowHeight.size() > nRowNum)
        arrRowHeight.removeLast();
    while (arrRowHeight.size() < nRowNum)
        arrRowHeight.append(0);
    while (arrColWidth.size() > nColNum)
        arrColWidth.removeLast();
    while (arrColWidth.size() < nColNum)
        arrColWidth.append(0);
    QStringList c[3];
    const int rows = db->QueryStringColumns(QStringLiteral("Select nxy,nValue,rtrim(sFlg) From bbInfo3 Where nNo=?"),
                                            QString(), KxBind(QVariantList{no}), c, 3);
    for (int i = 0; i < rows; ++i) {
        const int xy = c[0].at(i).trimmed().toInt();
        const int value = c[1].at(i).trimmed().toInt();
        // Positions are stored from 1, so position 1 goes to index 0. Positions below 1 or beyond
        // the current counts are passed over, which keeps the index inside the lists.
        if (xy <= 0)
            continue;
        if (c[2].at(i) == QLatin1String("1")) {
            if (xy <= nRowNum)
                arrRowHeight[xy - 1] = value;
        } else if (xy <= nColNum) {
            arrColWidth[xy - 1] = value;
        }
    }
    return rows;
}

bool CKxbbData::SaveSizes(int no, CKxDatabase* db)
{
    if (!db->Execute(QStringLiteral("Delete From bbInfo3 Where nNo=?"), QString(), KxBind(QVariantList{no})))
        return false;
    const QString sql = QStringLiteral("Insert into bbInfo3(nNo,sFlg,nxy,nValue) Values(?,?,?,?)");
    // Every row and column is written, even with size 0. A list shorter than the count gives 0 for
    // the missing entries through value().
    for (int i = 0; i < nRowNum; ++i)
        if (!Insert(db, sql, {no, QStringLiteral("1"), i + 1, arrRowHeight.value(i)}))
            return false;
    for (int j = 0; j < nColNum; ++j)
        if (!Insert(db, sql, {no, QStringLiteral("0"), j + 1, arrColWidth.value(j)}))
            return false;
    return true;
}

// Fills every list with default values first, then lays the stored rows over them. SaveLook writes
// only what differs from these defaults, so a cell without a row has the default look.
int CKxbbData::LoadLook(int no, CKxDatabase* db)
{
    const int cells = qMax(0, CellCount());
    const int vertices = qMax(0, VertexCount());
    // These defaults must equal the ones SaveLook compares with. If only one side changes, a value
    // left out at saving comes back as something else.
    arrLineStyle = QList<KxIntPair>(vertices, KxIntPair{1, 1});
    arrLineColor = QList<KxIntPair>(vertices, KxIntPair{0, 0});
    arrBkColor = QList<int>(cells, 0xFFFFFF);
    arrAlign = QList<KxIntPair>(cells, KxIntPair{0, 0});
    arrSpanStart = QList<KxIntPair>(cells, KxIntPair{0, 0});
    arrSpanEnd = QList<KxIntPair>(cells, KxIntPair{0, 0});
    arrNumFormat = QList<KxIntPair>(cells, KxIntPair{2, 2});
    strConsolidation.clear();
    QStringList c[4];
    // The order by nx and ny matters for the script: its pieces all have nx 0 and are numbered in
    // ny, so they arrive in sequence and can simply be joined.
    const int rows = db->QueryStringColumns(
        QStringLiteral("Select nx,ny,rtrim(sFlg),rtrim(sValue) From bbInfo4 Where nNo=? Order By nx,ny"), QString(),
        KxBind(QVariantList{no}), c, 4);
    const QString chunkEnd = QStringLiteral(" ") + kQuoteMark;
    for (int i = 0; i < rows; ++i) {
        const QString flag = c[2].at(i);
        // Guards the at(0) below, which needs at least one character.
        if (flag.isEmpty())
            continue;
        const QString value = c[3].at(i);
        const QChar kind = flag.at(0);
        // Handled before the positions are worked out, since a piece of the script belongs to no
        // cell and its nx of 0 would fail the test below. Removing the end mark leaves any blanks
        // that stood before it.
        if (kind == QLatin1Char('7')) {
            strConsolidation += QString(value).remove(chunkEnd);
            continue;
        }
        const int nx = c[0].at(i).trimmed().toInt();
        const int ny = c[1].at(i).trimmed().toInt();
        // Line corners form a grid one wider than the cells, so the same position has two indexes.
        // With 4 columns, nx 2 and ny 3 give cell 2*4+1 = 9 but corner 2*5+1 = 11. The product is
        // formed in 64 bits so that a large stored ny does not overflow.
        const qint64 cell = qint64(ny - 1) * nColNum + nx - 1;
        const qint64 vertex = qint64(ny - 1) * (nColNum + 1) + nx - 1;
        if (cell < 0 || vertex < 0)
            continue;
        // Flags "0" and "1" are counted against the corners, the others against the cells. A
        // position past the end of its own list is ignored.
        if (kind == QLatin1Char('0') || kind == QLatin1Char('1')) {
            if (vertex < vertices) {
                auto& list = kind == QLatin1Char('0') ? arrLineStyle : arrLineColor;
                list[vertex] = ReadPair(value, list[vertex]);
            }
        } else if (cell < cells) {
            switch (kind.unicode()) {
            case '2': arrBkColor[cell] = Ints(value).value(0, arrBkColor[cell]); break;
            case '3': arrAlign[cell] = ReadPair(value, arrAlign[cell]); break;
            case '4': arrSpanStart[cell] = ReadPair(value, arrSpanStart[cell]); break;
            case '5': arrSpanEnd[cell] = ReadPair(value, arrSpanEnd[cell]); break;
            case '6': arrNumFormat[cell] = ReadPair(value, arrNumFormat[cell]); break;
            default: break;
            }
        }
    }
    return rows;
}

bool CKxbbData::SaveLook(int no, CKxDatabase* db)
{
    if (!db->Execute(QStringLiteral("Delete From bbInfo4 Where nNo=?"), QString(), KxBind(QVariantList{no})))
        return false;
    // The lists are read with at() below, which does not tolerate an index past the end, so their
    // sizes are brought in line with the sheet first.
    ResizeArrays();
    const QString sql = QStringLiteral("Insert into bbInfo4(nNo,sFlg,nx,ny,sValue) Values(?,?,?,?,?)");
    // Both loops run one past the last row and column because line corners include the right and
    // bottom edges: a sheet of 2 by 3 cells has 3 by 4 corners.
    for (int i = 0; i <= nRowNum; ++i) {
        for (int j = 0; j <= nColNum; ++j) {
            const int nx = j + 1, ny = i + 1;
            const int v = VertexIndex(j, i);
            if (arrLineStyle.at(v) != KxIntPair{1, 1}
                && !Insert(db, sql, {no, QStringLiteral("0"), nx, ny, PairText(arrLineStyle.at(v))}))
                return false;
            if (arrLineColor.at(v) != KxIntPair{0, 0}
                && !Insert(db, sql, {no, QStringLiteral("1"), nx, ny, PairText(arrLineColor.at(v))}))
                return false;
            // The outer edge has corners but no cells, so the cell values are skipped there.
            if (i >= nRowNum || j >= nColNum)
                continue;
            const int n = CellIndex(j, i);
            if (arrBkColor.at(n) != 0xFFFFFF
                && !Insert(db, sql, {no, QStringLiteral("2"), nx, ny, QString::number(arrBkColor.at(n))}))
                return false;
            const std::pair<QString, KxIntPair> pairs[] = {{QStringLiteral("3"), arrAlign.at(n)},
                                                           {QStringLiteral("4"), arrSpanStart.at(n)},
                                                           {QStringLiteral("5"), arrSpanEnd.at(n)}};
            for (const auto& [flag, pair] : pairs)
                if (pair != KxIntPair{0, 0} && !Insert(db, sql, {no, flag, nx, ny, PairText(pair)}))
                    return false;
            if (arrNumFormat.at(n) != KxIntPair{2, 2}
                && !Insert(db, sql, {no, QStringLiteral("6"), nx, ny, PairText(arrNumFormat.at(n))}))
                return false;
        }
    }
    // The script in chunks of 27 GBK bytes (28 when a character would be split), each closed
    // by " " and the character 15 so that trailing blanks outlive rtrim.
    int k = 0;
    QString chunk;
    int bytes = 0;
    const QString end = QStringLiteral(" ") + kQuoteMark;
    // Refused because LoadLook removes every blank followed by character 15, and one inside the
    // script would vanish with the end marks. By now the look rows are already replaced, so a
    // refusal relies on the caller rolling back.
    if (!KeepsQuoteMark(strConsolidation, QStringLiteral("合并公式")))
        return false;
    for (int i = 0; i < strConsolidation.size(); ++i) {
        const QChar ch = strConsolidation.at(i);
        chunk += ch;
        // Both halves of a surrogate pair are added together and counted as 4 bytes, so a piece
        // never ends between them.
        if (ch.isHighSurrogate() && i + 1 < strConsolidation.size()) {
            chunk += strConsolidation.at(++i);
            bytes += 4;
        } else {
            bytes += GbkCharWidth(ch.unicode());
        }
        // With 26 bytes gathered, one more single-byte character closes the piece at 27 and a
        // double-byte one at 28. The piece number k goes into ny and sets the order on loading.
        if (bytes > 26) {
            if (!Insert(db, sql, {no, QStringLiteral("7"), 0, k++, chunk + end}))
                return false;
            chunk.clear();
            bytes = 0;
        }
    }
    // The remainder that did not fill a piece. An empty script writes no row at all, and LoadLook
    // then leaves it empty.
    if (!chunk.isEmpty() && !Insert(db, sql, {no, QStringLiteral("7"), 0, k, chunk + end}))
        return false;
    return true;
}

// Gathers the three stored parts of each cell and joins them with the separator, so each text has
// exactly two separators, even for a cell without rows. LoadSubValues builds on this when it adds
// the fourth part. Returns whether the query worked, not whether there were rows.
bool CKxbbData::LoadTexts(int no, CKxDatabase* db)
{
    const int cells = qMax(0, CellCount());
    QList<QStringList> parts(cells, QStringList{QString(), QString(), QString()});
    QStringList c[4];
    bool ok = false;
    const int rows = db->QueryStringColumns(
        QStringLiteral("Select nx,ny,rtrim(sFlg),rtrim(sValue) From bbInfo5 Where nNo=? Order By sFlg,ny,nx"),
        QString(), KxBind(QVariantList{no}), c, 4, &ok);
    for (int i = 0; i < rows; ++i) {
        const int nx = c[0].at(i).trimmed().toInt();
        const int ny = c[1].at(i).trimmed().toInt();
        const QString flag = c[2].at(i);
        // Column and row are tested separately: an nx beyond the last column would otherwise land
        // in a cell of the next row.
        if (nx < 1 || nx > nColNum || ny < 1 || ny > nRowNum)
            continue;
        int k = -1;
        if (flag == QLatin1String("0"))
            k = 0;
        else if (flag == QLatin1String("1"))
            k = 1;
        else if (flag == QLatin1String("2"))
            k = 2;
        if (k < 0)
            continue;
        QString value = c[3].at(i);
        value.replace(kQuoteMark, QLatin1Char('\''));
        // Appended rather than assigned, so several rows for the same cell and part are joined.
        parts[(ny - 1) * nColNum + nx - 1][k] += value;
    }
    arrCellText.clear();
    arrCellText.reserve(cells);
    for (const QStringList& p : parts)
        arrCellText.append(p.join(kPartSeparator));
    return ok;
}

bool CKxbbData::SaveTexts(int no, CKxDatabase* db)
{
    if (!db->Execute(QStringLiteral("Delete From bbInfo5 Where nNo=?"), QString(), KxBind(QVariantList{no})))
        return false;
    const QString sql = QStringLiteral("Insert into bbInfo5(nNo,sFlg,nx,ny,sValue) Values(?,?,?,?,?)");
    for (int i = 0; i < nRowNum; ++i) {
        for (int j = 0; j < nColNum; ++j) {
            const QString text = arrCellText.value(CellIndex(j, i));
            if (text.isEmpty())
                continue;
            for (int k = 0; k < 3; ++k) {
                QString part = GetPart(text, k);
                if (part.isEmpty())
                    continue;
                // Must look at the part before the quotes are changed on the next step; afterwards
                // an ordinary quote would itself appear as character 15 and be refused.
                if (!KeepsQuoteMark(part, FormatString("单元格%s%d的内容", GetColumnLetters(j), i + 1)))
                    return false;
                // One character replaces one character, so the width tested next is also the width
                // of the original text.
                part.replace(QLatin1Char('\''), kQuoteMark);
                if (!FitsColumn(part, kCellTextWidth,
                                FormatString("单元格%s%d的内容", GetColumnLetters(j), i + 1)))
                    return false;
                if (!Insert(db, sql, {no, QString::number(k), j + 1, i + 1, part}))
                    return false;
            }
        }
    }
    return true;
}

// Puts the values of one sub-report and unit into the cells. With replace, a cell holds nothing
// but its value; without it, the value becomes the fourth part after the three from LoadTexts,
// which must have run before.
bool CKxbbData::LoadSubValues(const QString* unit, int no, const QString& subNo, bool replace, CKxDatabase* db)
{
    QStringList c[3];
    bool ok = false;
    const int rows = db->QueryStringColumns(
        QStringLiteral("Select nx,ny,rtrim(sValue) From bbInfo6 Where nNo=? And sSubNo=? And HDO=?"), QString(),
        KxBind(QVariantList{no, subNo, UnitOf(unit)}), c, 3, &ok);
    const int cells = qMax(0, CellCount());
    // Brings the list to the size of the sheet, so that a position within nRowNum and nColNum has
    // an entry to write to.
    while (arrCellText.size() < cells)
        arrCellText.append(QString());
    while (arrCellText.size() > cells)
        arrCellText.removeLast();
    // The separator goes to every cell, with or without a stored value, so that all texts have
    // three separators and SaveSubValues can find the fourth part.
    for (QString& text : arrCellText) {
        if (replace)
            text.clear();
        else
            text += kPartSeparator;
    }
    for (int i = 0; i < rows; ++i) {
        const int nx = c[0].at(i).trimmed().toInt();
        const int ny = c[1].at(i).trimmed().toInt();
        if (nx >= 1 && nx <= nColNum && ny >= 1 && ny <= nRowNum)
            arrCellText[(ny - 1) * nColNum + nx - 1] += c[2].at(i);
    }
    // The result is not used: when the sub-report has no name row, the caption stays as it was and
    // the values still count as loaded.
    LoadSubName(no, subNo, db);
    return ok;
}

// The counterpart of LoadSubValues: whole stores the entire cell text, as left by a load with
// replace, while otherwise only the fourth part is stored.
bool CKxbbData::SaveSubValues(const QString* unit, int no, const QString& subNumber, bool whole, CKxDatabase* db)
{
    QString subNo = subNumber;
    // Levels are parted by a backslash in the tables, which is where GetLevelNames splits them, so
    // 2/5 is stored as 2\5.
    subNo.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString hdo = UnitOf(unit);
    if (!db->Execute(QStringLiteral("Delete From bbInfo6 Where nNo=? And sSubNo=? And HDO=?"), QString(),
                     KxBind(QVariantList{no, subNo, hdo})))
        return false;
    const QString sql = QStringLiteral("Insert into bbInfo6(HDO,nNo,sSubNo,nx,ny,sValue) Values(?,?,?,?,?,?)");
    for (int i = 0; i < nRowNum; ++i) {
        for (int j = 0; j < nColNum; ++j) {
            const QString text = arrCellText.value(CellIndex(j, i));
            QString value = text;
            // Three separators are needed for a fourth part to exist. With | as the separator,
            // a|b|c|12 gives 12 and a|b|c gives nothing. Everything after the third separator is
            // taken, further separators included.
            if (!whole)
                value = text.count(kPartSeparator) >= 3 ? text.section(kPartSeparator, 3) : QString();
            // Empty values get no row; the delete above has already removed an earlier one.
            if (value.isEmpty())
                continue;
            if (!FitsColumn(value, kCellTextWidth, FormatString("单元格%s%d的子表数值", GetColumnLetters(j), i + 1)))
                return false;
            if (!Insert(db, sql, {hdo, no, subNo, j + 1, i + 1, value}))
                return false;
        }
    }
    return SaveSubName(no, subNo, db);
}

bool CKxbbData::LoadSubName(int no, const QString& subNo, CKxDatabase* db)
{
    QStringList c[2];
    const int rows = db->QueryStringColumns(
        QStringLiteral("Select rtrim(sNa),rtrim(srptNo) From bbInfo7 Where nNo=? And sSubNo=?"), QString(),
        KxBind(QVariantList{no, subNo}), c, 2);
    if (rows < 1)
        return false;
    // The report itself takes its caption from sNa, not from the name in this row. Without a row,
    // neither the caption nor srptNo is touched.
    strCaption = subNo.isEmpty() ? sNa : c[0].at(0);
    srptNo = c[1].at(0);
    return true;
}

bool CKxbbData::SaveSubName(int no, const QString& subNo, CKxDatabase* db)
{
    // The main row carries the report's name, a sub-report row the current caption. All widths are
    // tested before the delete, so a refused value leaves the old row in place.
    const QString name = subNo.isEmpty() ? sNa : strCaption;
    if (!FitsColumn(subNo, 15, QString::fromUtf8("子表号")) || !FitsColumn(name, 60, QString::fromUtf8("表名"))
        || !FitsColumn(srptNo, 20, QString::fromUtf8("报表编码")))
        return false;
    if (!db->Execute(QStringLiteral("Delete From bbInfo7 Where nNo=? And sSubNo=?"), QString(), KxBind(QVariantList{no, subNo})))
        return false;
    return Insert(db, QStringLiteral("Insert into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,?)"),
                  {no, subNo, name, srptNo});
}

// The master row comes first, as its counts size everything after it. With valuesOnly, the layout,
// texts and variables in memory stay and the cells are replaced by the sub-report's values; with
// an empty subNo as well, only the master row is read.
bool CKxbbData::LoadFromTables(const QString* unit, int no, const QString& subNo, bool valuesOnly, CKxDatabase* db)
{
    bool ok = false;
    // Only a failed query stops the load. A report number without a row is accepted, and the
    // counts already in memory then apply.
    LoadMasterRow(no, db, &ok);
    if (!ok)
        return false;
    if (!valuesOnly) {
        LoadPageSetup(no, db);
        LoadBreaks(no, db);
        LoadSizes(no, db);
        LoadLook(no, db);
        if (!LoadTexts(no, db))
            return false;
    }
    if (!subNo.isEmpty() && !LoadSubValues(unit, no, subNo, valuesOnly, db))
        return false;
    varList.m_nSoft = 3;
    varList.m_nNo = no;
    if (!valuesOnly) {
        // A failed load of the variables counts as an error only when the table KXVAR exists; a
        // data file without that table still opens.
        if (!varList.Load(*db) && db->TableExists(QStringLiteral("KXVAR")))
            return false;
        if (varList.GetCount() == 0)
            varList.RemoveAll();
    }
    return true;
}

// With compare, each group of tables is written only if it differs from saved; without it, all are
// written. The first failure ends the save, leaving the groups before it already written in the
// caller's transaction.
bool CKxbbData::SaveChangedToTables(const QString* unit, const CKxbbData& saved, bool compare, int no,
                                    const QString& subNo, CKxDatabase* db)
{
    // Run here as well as in SaveMasterRow, since that call is skipped when the header is
    // unchanged.
    if (!HashPlainPasswords())
        return false;
    if ((!compare || !IsSameHeader(saved)) && !SaveMasterRow(no, db))
        return false;
    if ((!compare || !IsSamePageSetup(saved)) && !SavePageSetup(no, db))
        return false;
    if ((!compare || !IsSameBreaks(saved)) && !SaveBreaks(no, db))
        return false;
    if ((!compare || !IsSameSizes(saved)) && !SaveSizes(no, db))
        return false;
    if ((!compare || !IsSameLook(saved)) && !SaveLook(no, db))
        return false;
    if ((!compare || !IsSameTexts(saved)) && !SaveTexts(no, db))
        return false;
    // The sub-report's values are not compared: they are rewritten on every save that names a
    // sub-report. Passing false stores only the fourth part of each cell.
    if (!subNo.isEmpty() && !SaveSubValues(unit, no, subNo, false, db))
        return false;
    varList.m_nSoft = 3;
    varList.m_nNo = no;
    if (!compare || !IsSameVariables(saved))
        return varList.Save(*db);
    return true;
}

// Writes every group without comparing. whole is handed on to SaveSubValues and decides whether
// sub-report rows get the entire cell text or only its fourth part.
bool CKxbbData::SaveAllToTables(const QString* unit, int no, const QString& subNo, bool whole, CKxDatabase* db)
{
    if (!SaveMasterRow(no, db) || !SavePageSetup(no, db) || !SaveBreaks(no, db) || !SaveSizes(no, db)
        || !SaveLook(no, db) || !SaveTexts(no, db))
        return false;
    if (!subNo.isEmpty() && !SaveSubValues(unit, no, subNo, whole, db))
        return false;
    varList.m_nSoft = 3;
    varList.m_nNo = no;
    return varList.Save(*db);
}

// Replaces the cells with the values of the sub-report that the reference names, taken from db or
// from another data file. The row and column counts, names and passwords of this object are
// overwritten by those of that report.
bool CKxbbData::LoadSubValuesByRef(const QString* unit, const QString& reference, CKxDatabase* db)
{
    QString dataFile, subNo;
    int no = -1;
    if (CReportHelper::ParseReportPath(reference, dataFile, subNo, no) != 1)
        return false;
    // Owns the other book until the method returns. use only points into it or to db, so it must
    // not be kept beyond this call.
    std::unique_ptr<CKxDatabase> own;
    CKxDatabase* use = db;
    if (!dataFile.isEmpty() && (!db || dataFile != db->GetDatabaseName(true))) {
        // Another book: only when the operator may read it there, opened read-only.
        own = KxOpenOtherBook(dataFile, nullptr);
        if (!own)
            return false;
        use = own.get();
    }
    if (!use || !use->IsOpen())
        return false;
    // Unlike in LoadFromTables, a missing master row is a failure here.
    if (!LoadMasterRow(no, use))
        return false;
    return LoadSubValues(unit, no, subNo, true, use);
}

// Gives one name per level, from the top down: 2\5\1 looks up 2, then 2\5, then 2\5\1. A level
// without a row gets an empty name, so the index in names always matches the level.
int CKxbbData::GetLevelNames(CKxDatabase* db, int no, const QString& subNo, QStringList& names)
{
    names.clear();
    if (subNo.isEmpty())
        return 0;
    // Every level above the sub-report is looked up, so all rows of the report are read.
    QStringList c[2];
    db->QueryStringColumns(QStringLiteral("Select rtrim(sSubNo),rtrim(sNa) From bbInfo7 Where nNo=?"), QString(), KxBind(QVariantList{no}),
                           c, 2);
    const QStringList levels = subNo.split(QLatin1Char('\\'));
    QString prefix;
    for (int i = 0; i < levels.size(); ++i) {
        prefix += (i ? QStringLiteral("\\") : QString()) + levels.at(i);
        const qsizetype at = c[0].indexOf(prefix);
        names.append(at >= 0 ? c[1].at(at) : QString());
    }
    return int(names.size());
}

// Finds the level whose name speaks of a month (kind 1), quarter (kind 2) or half-year (kind 3)
// and turns its number into a period. An empty text means that no period could be told.
QString CKxbbData::GetSubReportPeriod(CKxDatabase* db, int no, const QString& subNo)
{
    QStringList names;
    if (GetLevelNames(db, no, subNo, names) == 0)
        return QString();
    int kind = 0, level = -1;
    // Stops at the first matching level from the top. Within one name the month is tested first,
    // so it wins over the other two words.
    for (int i = 0; i < names.size() && level < 0; ++i) {
        if (names.at(i).contains(QString::fromUtf8("月")))
            kind = 1, level = i;
        else if (names.at(i).contains(QString::fromUtf8("季")))
            kind = 2, level = i;
        else if (names.at(i).contains(QString::fromUtf8("半年")))
            kind = 3, level = i;
    }
    // Without a matching name, the last level is taken as a month, but only if it has no name. A
    // last level with some other name gives no period.
    if (level < 0) {
        if (!names.last().isEmpty())
            return QString();
        kind = 1;
        level = int(names.size()) - 1;
    }
    const long v = TextToLong(subNo.section(QLatin1Char('\\'), level, level));
    int year = GetAppEnvironment().GetCurrentYear();
    if (v <= 0)
        return QString();
    int month = 0;
    // Hundreds count years ahead of the current one: 5 is May of this year and 105 May of the
    // next. 100 gives month 0 and 113 month 13; both are rejected by the range test below.
    if (kind == 1 && v <= 199) {
        year += int(v / 100);
        month = int(v % 100);
    } else if (kind == 3 && (v == 201 || v == 202)) {
        // Half-years and quarters stand for their last month: 201 gives 6, 202 gives 12, and 403
        // gives 3*3 = 9. The year stays the current one.
        month = v == 201 ? 6 : 12;
    } else if (kind == 2 && v >= 401 && v <= 404) {
        month = int(v - 400) * 3;
    } else {
        return QString();
    }
    if (month < 1 || month > 12)
        return QString();
    return MakeYmdText(year, month);
}
