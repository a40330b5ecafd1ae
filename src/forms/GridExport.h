#pragma once
// The files a grid form is exported to: a tab-separated GBK text (CR LF between rows, none
// after the last), a data file with one table of the shown columns, and an .xlsx workbook of
// the printed form. Each is written beside the target and put in its place only when
// complete, so a failed export leaves an existing file whole.

#include <QList>
#include <QString>
#include <QStringList>

class CKxDoc;

// The text file's bytes: the first shown-column cells of every row as stored.
QByteArray KxGridTextBytes(const CKxDoc& doc);
[[nodiscard]] bool KxWriteGridText(const CKxDoc& doc, const QString& path);

// The table's name for a target file: its base name with blanks and "\" removed.
QString KxGridTableName(const QString& path);
// A data file holding the table; `error` says why not.
[[nodiscard]] bool KxWriteGridTable(const CKxDoc& doc, const QString& path, QString* error = nullptr);

// What the workbook shows, gathered by the view. Rows and columns count from 0 here.
struct KxGridSheetColumn
{
    QString sAlign;      // "LEFT", "RIGHT", else centred
    QString sType;       // the column's value type
    int nMinDecimals = 0;
    int nWidth = 10;     // characters, already limited to 4..99
    bool bSummed = false;
    QString sTotal;      // the total's value; empty with a formula instead
};

struct KxGridSheetBlock
{
    int nCol1 = 1, nRow1 = 1, nCol2 = 1, nRow2 = 1; // from 1, inclusive
    QString sText;
};

struct KxGridSheet
{
    QString sTitle;
    QString sTitleFace;
    int nTitleSize = 12;
    QString sTableFace;
    int nTableSize = 9;
    QString sNoteFace;
    int nNoteSize = 9;
    int nHeadLines = 0;   // H
    int nHeadRows = 0;    // F
    int nViewRows = 0;    // Rv
    int nTotalRows = 0;   // T
    QList<KxGridSheetBlock> blocks;
    QList<QStringList> rows;              // R rows of N cells
    QList<KxGridSheetColumn> columns;     // N
    int nLabelColumn = -1;                // where "合计" goes
    bool bTotalsAsValues = false;         // else SUM formulas
    QList<QStringList> headLines;         // H lines of N texts
    QList<QStringList> footLines;
};

// The font size of a font height (either sign): |2h / 3|.
int KxSheetFontSize(int height);
// The column of a note at `percent` of the table width over columns of `widths`; -1 beyond.
int KxSheetNoteColumn(int percent, const QList<int>& widths);
// Adds a foot note to the text already in its column: four blanks between unless the held
// text ends with a colon and the new one has none.
void KxJoinFootNote(QString& held, const QString& text);

[[nodiscard]] bool KxWriteGridWorkbook(const KxGridSheet& sheet, const QString& path, QString* error = nullptr);
