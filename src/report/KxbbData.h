#pragma once
// The report sheet: the in-memory form of one report. A grid of cells with texts, formulas
// and sub-report values, its geometry and look, page set-up, editing position, the report's
// formula variables and its consolidation script. Everything that reads or writes a report
// goes through it: the report tables of a data file, the report files, the document, the
// view, printing, calculation and export.
//
// Cells are numbered row by row (row × columns + column); vertices over (rows + 1) ×
// (columns + 1) the same way. A cell text holds up to four parts split by the character 1:
// 0 master text, 1 fetch formula, 2 audit formula, 3 sub-report value.
//
// Passwords are kept in their stored form: a salted hash (KxPasswordHash.h) of the text
// folded to capitals, or, in a report that came from an old file, the plain text until the
// next save hashes it. SetPassword and CheckPassword are the only ways in and out.

#include "FormulaVarList.h"
#include "ReportHelper.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

class CKxDatabase;

// Values bound into statements: a null text goes in as the empty text, never as NULL.
inline QVariantList KxBind(QVariantList values)
{
    for (QVariant& v : values)
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            v = QVariant(QString::fromLatin1(""));
    return values;
}

// The report module's number: rights, logged operations and formula variables.
inline constexpr int kReportModule = 3;

struct KxIntPair
{
    int a = 0;
    int b = 0;
    bool operator==(const KxIntPair& o) const { return a == o.a && b == o.b; }
    bool operator!=(const KxIntPair& o) const { return !(*this == o); }
};

struct KxIntRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const KxIntRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

class CKxbbData
{
public:
    // The mark of report data.
    static QString CopyRightMark() { return QStringLiteral("Kxbb-> 1.0"); }
    static constexpr QChar kPartSeparator = QChar(1);
    static constexpr int kMaxRows = 900;
    static constexpr int kMaxColumns = 60;
    // The widest text a table keeps of one cell part or sub-report value.
    static constexpr int kCellTextWidth = 250;

    CKxbbData();
    CKxbbData(const CKxbbData& other);
    CKxbbData& operator=(const CKxbbData& other);
    ~CKxbbData();

    void SetDefaults();

    // ----- Comparisons ----------------------------------------------------------------------
    bool IsSameHeader(const CKxbbData& o) const;
    bool IsSamePageSetup(const CKxbbData& o) const;
    bool IsSameBreaks(const CKxbbData& o) const;
    bool IsSameSizes(const CKxbbData& o) const;
    bool IsSameLook(const CKxbbData& o) const;
    bool IsSameTexts(const CKxbbData& o) const;
    bool IsSameVariables(const CKxbbData& o) const;

    // ----- Addressing -----------------------------------------------------------------------
    int CellCount() const { return nRowNum * nColNum; }
    int VertexCount() const { return (nRowNum + 1) * (nColNum + 1); }
    int CellIndex(int col, int row) const { return row * nColNum + col; }
    int VertexIndex(int col, int row) const { return row * (nColNum + 1) + col; }
    bool IsCell(int col, int row) const { return col >= 0 && row >= 0 && col < nColNum && row < nRowNum; }
    // Sizes every per-cell and per-vertex array to the counts; new cells and vertices get the
    // look of a stored default (lines (1, 1) in colour 0, white, format (2, 2)).
    void ResizeArrays();

    // ----- Cell texts -----------------------------------------------------------------------
    static QString GetPart(const QString& text, int n);
    static QString GetPlainText(const QString& text);
    static QString GetPartPlainText(const QString& text, int n);
    static QString PrefixLeadingCodes(const QString& a, const QString& b);
    static QString GetShownText(const QString& text, int mode, bool display);
    static QString MergeCellPart(const QString& text, const QString& value, int mode);
    void GetFieldArray(QStringList& array, int n) const;
    void SetFieldArray(const QStringList& array, int mode);
    // The font and colour the codes of a text set (maxLength 0: only the leading codes).
    static void ApplyTextCodes(const QString& text, int maxLength, KxLogFont& font, int& colour,
                               const KxLogFont* defaultFont = nullptr, int defaultColour = 0);
    // Writes a tab/line block of whole cell texts at (col, row); a field of the single character
    // 3 keeps its cell. Returns the block of old texts that undoes it.
    QString WriteBlockText(const QString& text, int col, int row);
    // The smallest block where `other`'s texts differ, as text for WriteBlockText; empty when none.
    QString CompareBlockText(const CKxbbData& other, KxIntRect& rect) const;

    // ----- Passwords ------------------------------------------------------------------------
    // The stored form of a typed password (empty stays empty).
    static QString HashPassword(const QString& typed);
    // Whether `typed` opens `stored`: letters compared without case; an old plain password
    // too. An empty stored password is no password.
    static bool CheckPassword(const QString& stored, const QString& typed);
    // Turns plain stored passwords into hashes (before anything is written). FALSE when
    // hashing failed.
    [[nodiscard]] bool HashPlainPasswords();

    // ----- Report tables (KxbbTables.cpp) -----------------------------------------------------
    // Every writer returns its success; callers run them inside their one transaction.
    bool LoadMasterRow(int no, CKxDatabase* db, bool* ok = nullptr);
    [[nodiscard]] bool SaveMasterRow(int no, CKxDatabase* db);
    bool LoadPageSetup(int no, CKxDatabase* db);
    [[nodiscard]] bool SavePageSetup(int no, CKxDatabase* db);
    int LoadBreaks(int no, CKxDatabase* db);
    [[nodiscard]] bool SaveBreaks(int no, CKxDatabase* db);
    int LoadSizes(int no, CKxDatabase* db);
    [[nodiscard]] bool SaveSizes(int no, CKxDatabase* db);
    int LoadLook(int no, CKxDatabase* db);
    [[nodiscard]] bool SaveLook(int no, CKxDatabase* db);
    bool LoadTexts(int no, CKxDatabase* db);
    [[nodiscard]] bool SaveTexts(int no, CKxDatabase* db);
    // `unit` null: the current unit.
    bool LoadSubValues(const QString* unit, int no, const QString& subNo, bool replace, CKxDatabase* db);
    [[nodiscard]] bool SaveSubValues(const QString* unit, int no, const QString& subNo, bool whole, CKxDatabase* db);
    bool LoadSubName(int no, const QString& subNo, CKxDatabase* db);
    [[nodiscard]] bool SaveSubName(int no, const QString& subNo, CKxDatabase* db);
    // FALSE when a table could not be read (the sheet is then not to be used).
    bool LoadFromTables(const QString* unit, int no, const QString& subNo, bool valuesOnly, CKxDatabase* db);
    [[nodiscard]] bool SaveChangedToTables(const QString* unit, const CKxbbData& saved, bool compare, int no,
                                           const QString& subNo, CKxDatabase* db);
    [[nodiscard]] bool SaveAllToTables(const QString* unit, int no, const QString& subNo, bool whole, CKxDatabase* db);
    bool LoadSubValuesByRef(const QString* unit, const QString& reference, CKxDatabase* db);
    static int GetLevelNames(CKxDatabase* db, int no, const QString& subNo, QStringList& names);
    static QString GetSubReportPeriod(CKxDatabase* db, int no, const QString& subNo);

    // ----- Report files (KxbbFile.cpp) --------------------------------------------------------
    // Writes by the extension (VRK whole report, BSJ values) beside the file and replaces it
    // only when complete. Other extensions and negative counts write nothing: FALSE.
    [[nodiscard]] bool SaveToFile(const QString& path, QString* error = nullptr) const;
    bool LoadFromFile(const QString& path, bool headerOnly, QString* error = nullptr);
    // The bytes of a file and their reader (also what the fuzzer drives).
    QByteArray WriteReportBytes() const;
    QByteArray WriteValuesBytes() const;
    // kind 0 header only, 1 values file, 2 whole report. FALSE with the message in `error`.
    bool ReadBytes(const QByteArray& bytes, int kind, QString* error);

    // ----- Export (KxbbExport.cpp) ------------------------------------------------------------
    QString GetExportText(int cell, int fallbackPart) const;
    // The text file: tab-separated cells, lines ended by "\r\n" but the last, GBK.
    QByteArray ExportTextBytes(int fallbackPart) const;
    [[nodiscard]] bool ExportText(const QString& path, int fallbackPart, QString* error = nullptr) const;
    [[nodiscard]] bool ExportExcel(const QString& path, int fallbackPart, QString* error = nullptr) const;

    // ----- Fields ---------------------------------------------------------------------------
    QString strCaption;
    QString srptNo;
    QString strConsolidation;
    QString sNa;
    QString sCopyRight;
    QString sWritePsd;
    QString sReadPsd;
    int nRowNum = 0;
    int nColNum = 0;
    QList<int> arrRowHeight;
    QList<int> arrColWidth;
    QList<KxIntPair> arrLineStyle;
    QList<KxIntPair> arrLineColor;
    QList<int> arrBkColor;
    QList<KxIntPair> arrAlign;
    QList<KxIntPair> arrSpanStart;
    QList<KxIntPair> arrSpanEnd;
    QList<KxIntPair> arrNumFormat;
    QStringList arrCellText;
    KxIntRect rectBound;
    KxIntRect rectStatic;
    KxIntPair sizePaper;
    QList<int> arrColBreak;
    QList<int> arrRowBreak;
    int bIsRowFirst = 0;
    int nScrFact = 100;
    int nLpFact = 100;
    int nCurCol = 0;
    int nCurRow = 0;
    int nTextScroll = 0;
    int nCaret = 0;
    int nInputState = 0;
    QList<KxIntRect> arrSelRanges;
    KxIntPair ptSelAnchor;
    KxIntPair ptSelEnd;
    int nTextSelStart = 0;
    int nTextSelEnd = 0;
    CFormulaVarList varList;

    bool IsLandscape() const { return bIsRowFirst / 2 != 0; }
    void ResetEditingState();

    // --- report calculation ---
    // Runs every fetch formula of the sheet for report `path` into its values (part 3 for a
    // sub-report, else part 0); FALSE when the user stopped at a failing formula.
    bool CalculateAll(const QString& path);
    // The modify password (`read` clear) or read password of the report, asked when it has one.
    bool AskPasswords(bool read, int* readOnlyAnswer = nullptr) const;
    // --- end report calculation ---

private:
    void CopyFrom(const CKxbbData& o);
};
