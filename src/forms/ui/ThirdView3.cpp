// Loading body rows from a tab-separated text file, and the export of a grid form to a text
// file, an .xlsx workbook or a data file.

#include "ThirdView.h"

#include "AskExportFile.h"
#include "BusyWindow.h"
#include "ForthView.h"
#include "GridExport.h"
#include "GridTextLoad.h"
#include "KxApp.h"
#include "CaculateChild.h"
#include "KxDoc.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "KxTypedValue.h"
#include "SysCsParam.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kLoadBody = QStringLiteral("TEXT");
// The folder of the text file loaded last, in SysCsTab.
constexpr int kTextFolder = 9139;

// The document's own database comes first, the application's second. The result is passed on
// untested, so the caller has to check it for null, as OnLoadText does before each use.
CKxDatabase* LoadParamDatabase(CVrkDoc* doc)
{
    if (doc && doc->m_pDb)
        return doc->m_pDb;
    return KxApp().GetDatabase();
}

} // namespace

// Asks for a file, keeps its folder as a parameter and hands the decoded text to LoadTabText.
// Without a database the dialog opens with no start folder and the choice is not kept. A cancelled
// dialog or a file that cannot be opened leaves the grid untouched.
void CThirdView::OnLoadText()
{
    if (!m_bEditable)
        return;
    CKxDatabase* db = LoadParamDatabase(m_pDocument);
    QString folder;
    if (db) {
        CSysCsParam param(db);
        if (param.Load(kTextFolder, 1) > 0)
            folder = param.CsVal;
    }
    const QString chosen = KxPrompt().AskOpenFile(QString::fromUtf8("从文本文档中载入"), folder,
                                                  QString::fromUtf8("文本文档 (*.TXT *.txt)"));
    if (chosen.isEmpty())
        return;
    if (db) {
        CSysCsParam param(db);
        // absolutePath() gives the folder without the file name. The old parameter row is deleted
        // first, and the new one is inserted only if that worked.
        param.Set(kTextFolder, 1, QString(), QFileInfo(chosen).absolutePath());
        // The folder is only a convenience: a failure to keep it does not stop the load.
        if (param.Delete(kTextFolder, 1))
            (void)param.Insert(128, false);
    }
    QFile file(chosen);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = KxDecodeText(file.readAll());
    (void)LoadTabText(text);
}

// Makes room at the cursor row for as many rows as the text has lines, then fills them cell by
// cell. The result counts lines, not accepted cells, and is also 0 when the grid may not be edited
// or extended.
int CThirdView::LoadTabText(const QString& text)
{
    if (!m_bEditable || !CanInsertRows())
        return 0;
    const QList<QStringList> rows = KxSplitTabRows(text);
    const int lines = int(rows.size());
    // A cursor in the head or foot is switched to the body but keeps its row number, which the
    // next step brings into the range of the body rows.
    if (m_cur.sArea != kLoadBody)
        m_cur.sArea = m_anchor.sArea = kLoadBody;
    // The inner max keeps the upper bound at 0 for an empty body, because std::clamp needs a lower
    // bound that is not above the upper one.
    const int current = std::clamp(m_cur.nRow, 0, std::max(0, m_nBodyRows - 1));
    const int oldRows = m_nBodyRows;
    AddRows(lines);
    m_nBodyRows = oldRows + lines;
    // The rows are added before the old ones are moved. With 10 rows, the cursor on row 3 and 4
    // lines, the call gets 3, 9 and 4, and the loop below then fills rows 3 to 6.
    MoveRows(current, oldRows - 1, lines);
    const int columns = int(m_widths.size());
    for (int i = current; i < current + lines; ++i) {
        for (int j = 0; j < columns; ++j) {
            // A locked cell still uses up its field of the line, so the later fields stay in their
            // own columns.
            if (!IsCellEditable(i, j, kLoadBody))
                continue;
            QString old, spec;
            int width = 0, decimals = 0;
            GetCellInfo(i, j, kLoadBody, old, spec, width, decimals);
            // value(j) yields an empty text where the line is shorter than the grid. Fields beyond
            // the last column are not read.
            const QString value = rows[i - current].value(j);
            // A text that does not fit the cell's type is skipped without a message. The row
            // stays, and the cell keeps what it held.
            if (!CheckTypedValue(value, QString(), 0, spec, width, decimals))
                continue;
            SetCellText(i, j, kLoadBody, value);
            OnCellChanged(value, i, j, kLoadBody);
        }
    }
    // The cursor goes to the row after the loaded ones. The clamp matters when the body was empty:
    // 4 lines from row 0 would give row 4, and the last row is 3.
    m_cur.nRow = m_anchor.nRow = std::clamp(current + lines, 0, m_nBodyRows - 1);
    m_cur.nColumn = m_anchor.nColumn = 0;
    m_cur.nCaret = m_anchor.nCaret = 0;
    UpdateCellState();
    UpdateScrollSizes(false);
    ScrollToCurrentCell();
    UpdateScrollSizes(true);
    m_bModified = 1;
    return lines;
}

bool CThirdView::OnUpdateExport() const
{
    return KxApp().HasExportRight();
}

// Runs the dialog, the document's own check and the right in that order, then the writer for the
// chosen type. The writers report their own errors, so a failure here just goes without a log
// entry.
void CThirdView::OnExport()
{
    auto* doc = dynamic_cast<CKxDoc*>(m_pDocument);
    if (!doc)
        return;
    QString path = m_def.sName;
    int type = 0;
    if (!AskExportFile(path, type))
        return;
    if (!doc->CanExport(path, type))
        return;
    // The right may have been taken away since the menu was drawn.
    if (!OnUpdateExport())
        return;
    bool done = false;
    {
        // The inner block ends the busy window's life before the log entry is written.
        CBusyWindow busy;
        switch (type) {
        case 0: done = ExportToText(path); break;
        case 1: done = ExportToExcel(path); break;
        case 2: done = ExportToTable(path); break;
        default: break;
        }
    }
    if (done)
        KxApp().LogExport(QString::fromUtf8("“") + m_def.sName + QString::fromUtf8("”导出：“") + path
                          + QString::fromUtf8("”"));
}

bool CThirdView::ExportToText(const QString& path)
{
    auto* doc = dynamic_cast<CKxDoc*>(m_pDocument);
    if (!doc)
        return false;
    if (!KxWriteGridText(*doc, path)) {
        KxError(QString::fromUtf8("无法写入文件“%1”！").arg(path));
        return false;
    }
    return true;
}

bool CThirdView::ExportToTable(const QString& path)
{
    auto* doc = dynamic_cast<CKxDoc*>(m_pDocument);
    if (!doc)
        return false;
    QString error;
    if (!KxWriteGridTable(*doc, path, &error)) {
        KxError(error);
        return false;
    }
    return true;
}

// Collects the whole form into one KxGridSheet and leaves the writing to KxWriteGridWorkbook, so
// nothing touches the file until everything is gathered.
bool CThirdView::ExportToExcel(const QString& path)
{
    auto* doc = dynamic_cast<CKxDoc*>(m_pDocument);
    if (!doc)
        return false;
    KxGridSheet s;
    const int n = doc->m_nShownColumns;
    s.sTitle = m_def.sName;
    const KxLogFont titleFont = GetAreaFont(0, 0, QStringLiteral("TOPIC"), false);
    const KxLogFont tableFont = GetAreaFont(0, 0, kLoadBody, false);
    const KxLogFont noteFont = GetAreaFont(0, 0, QStringLiteral("FOOT"), false);
    s.sTitleFace = titleFont.lfFaceName;
    s.nTitleSize = KxSheetFontSize(titleFont.lfHeight);
    s.sTableFace = tableFont.lfFaceName;
    s.nTableSize = KxSheetFontSize(tableFont.lfHeight);
    s.sNoteFace = noteFont.lfFaceName;
    s.nNoteSize = KxSheetFontSize(noteFont.lfHeight);
    s.nHeadLines = m_nHeadLines;
    s.nHeadRows = m_nHeadRows;
    s.nViewRows = m_nBodyRows;
    s.nTotalRows = m_nFootRows;
    for (const CFormItem& b : m_def.aBlocks) {
        QString text = b.sFormula;
        text.remove(QLatin1Char('\\'));
        s.blocks << KxGridSheetBlock{b.Col1(), b.Row1(), b.Col2(), b.Row2(), text};
    }
    // Each row is cut to the shown columns, which matches the number of entries in s.columns.
    for (const QStringList& row : doc->m_rows)
        s.rows << row.mid(0, n);
    QList<int> widths;
    for (int c = 0; c < n; ++c) {
        // Goes from the shown column to its position in the document's column lists. A missing
        // position becomes -1, for which value() hands back a default instead of failing.
        const int p = doc->m_columnPositions.value(c, -1);
        KxGridSheetColumn col;
        col.sAlign = doc->m_aligns.value(p);
        col.sType = doc->m_types.value(p);
        col.nMinDecimals = doc->m_minDecimals.value(p);
        // Widths are kept between 4 and 99, so a column of width 0 comes out as 4. The same
        // clamped widths later decide which column a note falls in.
        col.nWidth = std::clamp(int(m_widths.value(c)), 4, 99);
        col.bSummed = doc->m_totals.value(p) == 1;
        widths << col.nWidth;
        s.columns << col;
    }
    int labelFirst = -1, labelLast = -1;
    doc->GetLabelColumns(labelFirst, labelLast);
    s.nLabelColumn = labelFirst;

    // Totals as the view computes them, over every body row; other views leave formulas.
    if (auto* forth = dynamic_cast<CForthView*>(this)) {
        s.bTotalsAsValues = true;
        // The sums are put into the row first, because the column formulas are evaluated on that
        // row and need them as input.
        QList<double> sums(n, 0.0);
        for (int r = 0; r < m_nBodyRows; ++r)
            forth->AddRowToTotals(r, sums);
        QStringList row;
        QString flags;
        doc->MakeEmptyRow(row, flags);
        // Thousands separators are taken out, so 1,234.5 becomes 1234.5 and can be read as a
        // number again.
        auto plain = [](double v) { return FormatNumber(v, 0, 0, 6, false).remove(QLatin1Char(',')); };
        for (int c = 0; c < n && c < row.size(); ++c)
            row[c] = plain(sums[c]);
        CCaculateChild calc;
        QList<int> formulaColumns;
        QStringList formulas;
        if (doc->EvaluateColumnFormulas(calc, formulaColumns, formulas))
            doc->EvaluateRowFormulas(calc, formulaColumns, formulas, row, -1);
        for (int c = 0; c < n && c < row.size(); ++c) {
            // The formulas may have overwritten a summed column, so its sum is put back. Other
            // columns keep the formula's result.
            if (doc->IsSummedColumn(c))
                row[c] = plain(sums[c]);
            s.columns[c].sTotal = row[c];
        }
    }

    // Note lines: each note in the column its position falls in.
    auto lines = [&](int foot, int count) {
        QList<QStringList> out;
        for (int line = 0; line < count; ++line) {
            QStringList texts(n);
            for (const CFormHeadNote& note : m_def.aNotes) {
                if (note.bIsTail != foot || note.nRow != line)
                    continue;
                if (note.sNote == QString::fromUtf8("页码") || note.sNote == QString::fromUtf8("套打页码"))
                    continue;
                QString text;
                // The text of a system note is read from its grid cell. It is taken only if the
                // document finds the name at this same line and in this same part.
                if (note.bIsSystem) {
                    int noteLine = 0, position = 0, isFoot = 0;
                    if (!doc->FindNoteByName(note.sNote, noteLine, position, isFoot) || isFoot != foot
                        || noteLine != line)
                        continue;
                    QString spec;
                    int width = 0, decimals = 0;
                    GetCellInfo(noteLine, position, foot ? QStringLiteral("FOOT") : QStringLiteral("HEAD"), text,
                                spec, width, decimals);
                } else {
                    text = note.sWords;
                }
                if (text.isEmpty())
                    continue;
                // The remainder is the position, so 130 counts as 30. A note that falls in no
                // column is left out.
                const int c = KxSheetNoteColumn(note.nColPecent % 100, widths);
                if (c < 0)
                    continue;
                if (foot)
                    KxJoinFootNote(texts[c], text);
                else
                    texts[c] += text;
            }
            out << texts;
        }
        return out;
    };
    s.headLines = lines(0, m_nHeadLines);
    s.footLines = lines(1, m_nFootLines);

    QString error;
    if (!KxWriteGridWorkbook(s, path, &error)) {
        KxError(error);
        return false;
    }
    return true;
}
