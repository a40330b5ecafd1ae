#pragma once
// One column of a form, or one block of its column heading, and one header or footer note.
//
// As a column: nType is 100 when shown plus the column's identity (0-99), nFact the display
// width × 100 + the edit width, nLess and nMore the least and largest decimals, sFormula the
// column spec "name/TYPE/ALIGN/FLAGS/SCALE/FORMULA".
// As a heading block: nType, nFact, nLess, nMore are nCol1, nRow1, nCol2, nRow2 (inclusive,
// counted from 1) and sFormula the words drawn in the block.

#include <QString>

class CFormItem
{
public:
    CFormItem() = default;
    CFormItem(int type, int fact, int less, int more, const QString& formula)
        : nType(type), nFact(fact), nLess(less), nMore(more), sFormula(formula)
    {
    }

    void Set(int type, int fact, int less, int more, const QString& formula)
    {
        nType = type;
        nFact = fact;
        nLess = less;
        nMore = more;
        sFormula = formula;
    }
    bool operator==(const CFormItem& other) const = default;

    // Writes the column text. An empty TYPE becomes "STRING", an empty ALIGN "LEFT", a kind outside
    // 0-2 becomes 0, the total is kept only for a NUMBER type. A formula or calculated column
    // loses its module identity (nType drops to 100 or 0).
    void SetColumnSpec(const QString& name, const QString& type, const QString& align, int kind,
                       const QString& formula, int scale, int total, int wrap, int abbreviate);
    // The name part of the column text.
    QString GetColumnTitle() const;

    // The heading-block view of the same fields.
    int Col1() const { return nType; }
    int Row1() const { return nFact; }
    int Col2() const { return nLess; }
    int Row2() const { return nMore; }

    int nType = 0;
    int nFact = 0;
    int nLess = 0;
    int nMore = 0;
    QString sFormula;
};

// Splits a column spec into its parts; missing or empty parts keep their defaults (TYPE
// "MDBSTRING", ALIGN "LEFT", abbreviate 1, wrap 0, total 1, kind 0, scale 0). The name ends at
// the first of "/NUMBER", "/STRING", "/MDBSTRING", "/CLASSNOSTRING" that occurs (tried in
// that order), so a name may hold "/"; the formula is the whole rest. The total is 0 unless
// TYPE begins with "NUMBER".
void ParseColumnSpec(const QString& spec, QString& name, QString& type, QString& align, int& kind, QString& formula,
                     int& scale, int& total, int& wrap, int& abbreviate);
inline void ParseColumnSpec(const CFormItem& item, QString& name, QString& type, QString& align, int& kind,
                            QString& formula, int& scale, int& total, int& wrap, int& abbreviate)
{
    ParseColumnSpec(item.sFormula, name, type, align, kind, formula, scale, total, wrap, abbreviate);
}
