// Report files: ".VRK" holds a whole report, ".BSJ" the values of one sub-report. Integers
// are 32-bit little-endian; a text is its GBK length (one byte below 255, else 255 and a
// 16-bit length below 65534, else 255, 0xFFFF and a 32-bit length) and its bytes. The reader
// takes files from anywhere: every count is checked against the bytes that are left.

#include "KxbbData.h"

#include "KxGbk.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

namespace {

// Turns a sheet into a flat run of bytes and back. CArchiveWriter appends to one buffer, and
// CArchiveReader walks such a buffer with a position and a failure flag that stays set. The format
// has no field tags, so WriteReportBytes and ReadBytes must name the same fields in the same
// order, and a change to one needs the same change in the other. SaveToFile and LoadFromFile pick
// the layout by the file's extension and pass it on as a kind: 0 for the header alone, 1 for
// values, 2 for a whole report.
class CArchiveWriter
{
public:
    void Int(qint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_bytes.append(b, 4);
    }
    void Pair(const KxIntPair& p)
    {
        Int(p.a);
        Int(p.b);
    }
    // The length is counted in GBK bytes, not characters. A text of 300 bytes starts with FF 2C
    // 01. One of 65534 bytes already takes the long form, FF FF FF and then FE FF 00 00, which
    // leaves 0xFFFF free as the mark that a 32-bit length follows.
    void Text(const QString& text)
    {
        const QByteArray gbk = ToGbk(text);
        const qint64 n = gbk.size();
        if (n < 255) {
            m_bytes.append(char(n));
        } else if (n < 0xFFFE) {
            m_bytes.append(char(0xFF));
            char b[2];
            qToLittleEndian(quint16(n), b);
            m_bytes.append(b, 2);
        } else {
            m_bytes.append(char(0xFF));
            m_bytes.append(char(0xFF));
            m_bytes.append(char(0xFF));
            char b[4];
            qToLittleEndian(quint32(n), b);
            m_bytes.append(b, 4);
        }
        m_bytes.append(gbk);
    }
    QByteArray m_bytes;
};

// Reads never go past the end: a read that does not fit sets the failure flag and gives 0 or an
// empty text, and later reads do the same. A caller can therefore read a run of fields and ask
// Failed() once, but must ask before it trusts a value. The buffer is held by reference and must
// outlive the reader.
class CArchiveReader
{
public:
    explicit CArchiveReader(const QByteArray& bytes) : m_bytes(bytes) {}
    qint64 Left() const { return m_bytes.size() - m_pos; }
    bool Failed() const { return m_failed; }
    qint32 Int()
    {
        if (m_failed || Left() < 4) {
            m_failed = true;
            return 0;
        }
        const qint32 v = qFromLittleEndian<qint32>(m_bytes.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    KxIntPair Pair()
    {
        // Two statements fix the order, a before b, as Pair of the writer lays them down.
        const int a = Int();
        const int b = Int();
        return {a, b};
    }
    QString Text()
    {
        if (m_failed || Left() < 1)
            return Fail();
        // Read as unsigned, so that the mark 0xFF compares as 255 and not as -1.
        qint64 n = quint8(m_bytes.at(m_pos++));
        if (n == 0xFF) {
            if (Left() < 2)
                return Fail();
            n = qFromLittleEndian<quint16>(m_bytes.constData() + m_pos);
            m_pos += 2;
            if (n == 0xFFFF) {
                if (Left() < 4)
                    return Fail();
                n = qFromLittleEndian<quint32>(m_bytes.constData() + m_pos);
                m_pos += 4;
            }
        }
        // The length is 64 bits wide, so a 32-bit value above 2147483647 stays positive and is
        // turned down here before anything is copied.
        if (n > Left())
            return Fail();
        const QString text = FromGbk(m_bytes.mid(m_pos, n));
        m_pos += n;
        return text;
    }
    // A count of items of at least `itemBytes` bytes each: FALSE when the rest cannot hold them.
    bool Fits(qint64 count, qint64 itemBytes)
    {
        // The product is formed in 64 bits. Failing here sets the same flag as a short read, so a
        // refused count also stops the reads after it; after an earlier failure the answer is
        // FALSE even for a count of 0.
        if (count < 0 || count * itemBytes > Left())
            m_failed = true;
        return !m_failed;
    }

private:
    QString Fail()
    {
        m_failed = true;
        return QString();
    }
    const QByteArray& m_bytes;
    qint64 m_pos = 0;
    bool m_failed = false;
};

QString DamagedText()
{
    return QString::fromUtf8("报表文件已损坏，无法读出！");
}

// The case of the extension does not matter, and only the part after the last dot counts. Kind 0
// does not come from here; LoadFromFile sets it for a header-only read.
int KindOfPath(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext == QLatin1String("VRK"))
        return 2;
    if (ext == QLatin1String("BSJ"))
        return 1;
    return -1;
}

void WriteValues(CArchiveWriter& w, const CKxbbData& s)
{
    w.Int(s.nColNum);
    w.Int(s.nRowNum);
    if (s.nColNum < 0 || s.nRowNum < 0)
        return;
    // A cell missing from the list is written as an empty text, one zero byte, so the number of
    // texts matches the two counts above.
    for (int i = 0; i < s.nRowNum * s.nColNum; ++i)
        w.Text(s.arrCellText.value(i));
}

} // namespace

QByteArray CKxbbData::WriteValuesBytes() const
{
    CArchiveWriter w;
    WriteValues(w, *this);
    return w.m_bytes;
}

// Array lengths are not stored, because the reader works them out from the column and row counts.
// Short arrays are therefore filled up while writing: 0xFFFFFF for a back colour, {2, 2} for a
// number format, {1, 1} for line styles and zeros elsewhere. The lists of free length, such as the
// selected ranges and the breaks, carry their own count in front.
QByteArray CKxbbData::WriteReportBytes() const
{
    CArchiveWriter w;
    w.Text(sCopyRight);
    w.Text(sWritePsd);
    w.Text(sReadPsd);
    WriteValues(w, *this);
    const int cells = qMax(0, CellCount());
    const int vertices = qMax(0, VertexCount());
    for (int i = 0; i < cells; ++i) {
        w.Pair(arrAlign.value(i));
        w.Pair(arrSpanStart.value(i));
        w.Pair(arrSpanEnd.value(i));
    }
    for (int i = 0; i < cells; ++i)
        w.Int(arrBkColor.value(i, 0xFFFFFF));
    for (int i = 0; i < cells; ++i)
        w.Pair(arrNumFormat.value(i, KxIntPair{2, 2}));
    for (int i = 0; i < vertices; ++i)
        w.Pair(arrLineStyle.value(i, KxIntPair{1, 1}));
    for (int i = 0; i < vertices; ++i)
        w.Pair(arrLineColor.value(i));
    for (int i = 0; i < qMax(0, nColNum); ++i)
        w.Int(arrColWidth.value(i));
    for (int i = 0; i < qMax(0, nRowNum); ++i)
        w.Int(arrRowHeight.value(i));
    w.Int(nLpFact);
    w.Int(nScrFact);
    w.Int(nCurCol);
    w.Int(nCurRow);
    w.Int(nTextScroll);
    w.Int(nCaret);
    w.Int(nInputState);
    w.Int(nTextSelStart);
    w.Int(nTextSelEnd);
    w.Pair(ptSelAnchor);
    w.Pair(ptSelEnd);
    w.Int(int(arrSelRanges.size()));
    for (const KxIntRect& r : arrSelRanges) {
        w.Int(r.left);
        w.Int(r.top);
        w.Int(r.right);
        w.Int(r.bottom);
    }
    w.Int(rectBound.left);
    w.Int(rectBound.top);
    w.Int(rectBound.right);
    w.Int(rectBound.bottom);
    w.Int(rectStatic.left);
    w.Int(rectStatic.top);
    w.Int(rectStatic.right);
    w.Int(rectStatic.bottom);
    // A landscape sheet is stored with its paper sides exchanged, {297, 210} as {210, 297};
    // ReadBytes turns them back as its last step.
    if (IsLandscape())
        w.Pair({sizePaper.b, sizePaper.a});
    else
        w.Pair(sizePaper);
    w.Int(int(arrColBreak.size()));
    for (int b : arrColBreak)
        w.Int(b);
    w.Int(int(arrRowBreak.size()));
    for (int b : arrRowBreak)
        w.Int(b);
    w.Int(bIsRowFirst);
    w.Int(varList.GetCount());
    for (const CFormulaVar& v : varList.Variables()) {
        w.Text(v.m_strName);
        w.Text(v.m_strExp);
        w.Int(v.m_nType);
        w.Text(v.m_strNote);
    }
    return w.m_bytes;
}

// Kind 0 stops after the three header texts, kind 1 starts at the values and ends with them, and
// other kinds read it all. Fields are assigned as they are read, so a FALSE return does not bring
// back the sheet that was there before.
bool CKxbbData::ReadBytes(const QByteArray& bytes, int kind, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    CArchiveReader r(bytes);
    if (kind != 1) {
        sCopyRight = r.Text();
        if (r.Failed())
            return fail(DamagedText());
        // The mark is compared before any count is used, so a foreign file gets its own message
        // instead of the one for damage.
        if (sCopyRight != CopyRightMark())
            return fail(QString::fromUtf8("非岚衡泰报表软件！"));
        sWritePsd = r.Text();
        sReadPsd = r.Text();
        if (r.Failed())
            return fail(DamagedText());
        if (kind == 0)
            return true;
    }
    // The values part.
    const int cols = r.Int();
    if (r.Failed())
        return fail(DamagedText());
    nColNum = cols;
    if (cols <= 0)
        return fail(QString::fromUtf8("空文件！"));
    const int rows = r.Int();
    if (r.Failed())
        return fail(DamagedText());
    nRowNum = rows;
    if (rows <= 0)
        return fail(QString::fromUtf8("空文件！"));
    // Every cell takes at least its length byte.
    if (!r.Fits(qint64(rows) * cols, 1)) {
        nRowNum = nColNum = 0;
        return fail(DamagedText());
    }
    // The 64-bit product has been held against the bytes left. In 32 bits, counts of 65536 and
    // 65536 would wrap to 0 and pass that test.
    const int cells = rows * cols;
    QStringList texts;
    texts.reserve(cells);
    for (int i = 0; i < cells && !r.Failed(); ++i)
        texts.append(r.Text());
    if (r.Failed())
        return fail(DamagedText());
    // The old texts are replaced only when the complete set has been read.
    arrCellText = texts;
    if (kind == 1)
        return true;

    // The rest of a whole report: each item is checked against what is left before it is sized.
    const qint64 vertices = qint64(rows + 1) * (cols + 1);
    if (!r.Fits(qint64(cells), 24 + 4 + 8) || !r.Fits(vertices, 16) || !r.Fits(qint64(rows) + cols, 4))
        return fail(DamagedText());
    arrAlign.resize(cells);
    arrSpanStart.resize(cells);
    arrSpanEnd.resize(cells);
    arrBkColor.resize(cells);
    arrNumFormat.resize(cells);
    arrLineStyle.resize(vertices);
    arrLineColor.resize(vertices);
    for (int i = 0; i < cells; ++i) {
        arrAlign[i] = r.Pair();
        arrSpanStart[i] = r.Pair();
        arrSpanEnd[i] = r.Pair();
    }
    for (int i = 0; i < cells; ++i)
        arrBkColor[i] = r.Int();
    for (int i = 0; i < cells; ++i)
        arrNumFormat[i] = r.Pair();
    for (qint64 i = 0; i < vertices; ++i)
        arrLineStyle[i] = r.Pair();
    for (qint64 i = 0; i < vertices; ++i)
        arrLineColor[i] = r.Pair();
    arrColWidth.resize(cols);
    arrRowHeight.resize(rows);
    for (int i = 0; i < cols; ++i)
        arrColWidth[i] = r.Int();
    for (int i = 0; i < rows; ++i)
        arrRowHeight[i] = r.Int();
    nLpFact = nScrFact = 100;
    nLpFact = r.Int();
    nScrFact = r.Int();
    nCurCol = r.Int();
    nCurRow = r.Int();
    nTextScroll = r.Int();
    nCaret = r.Int();
    nInputState = r.Int();
    nTextSelStart = r.Int();
    nTextSelEnd = r.Int();
    ptSelAnchor = r.Pair();
    ptSelEnd = r.Pair();
    const int ranges = r.Int();
    if (ranges > 0) {
        if (!r.Fits(ranges, 16))
            return fail(DamagedText());
        arrSelRanges.resize(ranges);
        for (KxIntRect& rc : arrSelRanges) {
            rc.left = r.Int();
            rc.top = r.Int();
            rc.right = r.Int();
            rc.bottom = r.Int();
        }
    }
    rectBound.left = r.Int();
    rectBound.top = r.Int();
    rectBound.right = r.Int();
    rectBound.bottom = r.Int();
    rectStatic.left = r.Int();
    rectStatic.top = r.Int();
    rectStatic.right = r.Int();
    rectStatic.bottom = r.Int();
    sizePaper = r.Pair();
    // Both break lists have the same layout, a count and then the values, with the columns first.
    for (QList<int>* list : {&arrColBreak, &arrRowBreak}) {
        const int n = r.Int();
        if (n > 0) {
            if (!r.Fits(n, 4))
                return fail(DamagedText());
            list->resize(n);
            for (int& b : *list)
                b = r.Int();
        }
    }
    bIsRowFirst = r.Int();
    const int vars = r.Int();
    // One test covers the reads since the arrays, because a failed one keeps the flag set.
    if (r.Failed())
        return fail(DamagedText());
    if (vars > 0) {
        // The smallest variable takes 7 bytes: three empty texts of one byte each and a 4-byte
        // type.
        if (!r.Fits(vars, 7))
            return fail(DamagedText());
        varList.Clear();
        for (int i = 0; i < vars; ++i) {
            CFormulaVar v;
            v.m_strName = r.Text();
            v.m_strExp = r.Text();
            v.m_nType = r.Int();
            v.m_strNote = r.Text();
            varList.Add(v);
        }
    }
    if (r.Failed())
        return fail(DamagedText());
    if (varList.GetCount() == 0)
        varList.RemoveAll();
    // Done after the other fields are in, so that IsLandscape() judges the loaded sheet.
    if (IsLandscape())
        std::swap(sizePaper.a, sizePaper.b);
    return true;
}

bool CKxbbData::SaveToFile(const QString& path, QString* error) const
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    const int kind = KindOfPath(path);
    if (kind < 0)
        return fail(QString::fromUtf8("“%1”\n\n该文件名无效!").arg(path));
    if (nRowNum < 0 || nColNum < 0)
        return fail(QString::fromUtf8("空文件，不予存盘"));
    // Written beside the old file and put in its place only when whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QString::fromUtf8("无法建立文件“%1”！").arg(path));
    const QByteArray bytes = kind == 2 ? WriteReportBytes() : WriteValuesBytes();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(QString::fromUtf8("文件“%1”存盘失败！").arg(path));
    return true;
}

bool CKxbbData::LoadFromFile(const QString& path, bool headerOnly, QString* error)
{
    // A header-only read skips the test of the extension, so the file name may have any ending.
    const int kind = headerOnly ? 0 : KindOfPath(path);
    if (kind < 0) {
        if (error)
            *error = QString::fromUtf8("“%1”\n\n该文件名无效!").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QString::fromUtf8("无法打开文件“%1”！").arg(path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // An empty file gives FALSE with the message cleared, so a caller can tell it from the
    // failures that carry a text.
    if (bytes.isEmpty()) {
        if (error)
            error->clear();
        return false;
    }
    return ReadBytes(bytes, kind, error);
}
