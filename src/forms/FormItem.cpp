/*
 * Builds the text that describes a form column and takes it apart again. SetColumnSpec joins the
 * parts with slashes into sFormula. GetColumnTitle and ParseColumnSpec both find the end of the
 * name through ColumnSpecNameEnd, so they agree on where it lies. ParseColumnSpec answers from a
 * cache kept per thread and runs SplitColumnSpec only for a text it does not hold.
 */
#include "FormItem.h"

#include "KxNumber.h"
#include "KxText.h"

#include <QHash>

void CFormItem::SetColumnSpec(const QString& name, const QString& type, const QString& align, int kind,
                              const QString& formula, int scale, int total, int wrap, int abbreviate)
{
    const QString t = type.isEmpty() ? QStringLiteral("STRING") : type;
    const QString a = align.isEmpty() ? QStringLiteral("LEFT") : align;
    if (kind < 0 || kind > 2)
        kind = 0;
    if (!t.startsWith(QLatin1String("NUMBER")))
        total = 0;
    // The four flags go out as single digits, abbreviate, wrap, total, kind, and are read back by
    // position from the right, so each must stay within 0-9. Name "Amt", NUMBER, RIGHT, abbreviate
    // 1, wrap 0, total 1, kind 0, scale 2 and no formula give "Amt/NUMBER/RIGHT/1010/2/".
    sFormula = name + QLatin1Char('/') + t + QLatin1Char('/') + a + QLatin1Char('/') + QString::number(abbreviate)
               + QString::number(wrap) + QString::number(total) + QString::number(kind) + QLatin1Char('/')
               + QString::number(scale) + QLatin1Char('/') + formula;
    if (kind != 0)
        nType = nType >= 100 ? 100 : 0;
}

namespace {

int DigitValue(QChar c)
{
    return c.isDigit() ? c.digitValue() : 0;
}

// Where a spec's name ends: at its type's "/", -1 when it names no type (all of it is the name).
int ColumnSpecNameEnd(const QString& spec)
{
    // The slash in each marker keeps "/STRING" from matching inside "/MDBSTRING".
    for (const char* marker : {"/NUMBER", "/STRING", "/MDBSTRING", "/CLASSNOSTRING"}) {
        const int end = int(spec.indexOf(QLatin1String(marker)));
        if (end >= 0)
            return end;
    }
    return -1;
}

} // namespace

QString CFormItem::GetColumnTitle() const
{
    const int end = ColumnSpecNameEnd(sFormula);
    return end < 0 ? sFormula : sFormula.left(end);
}

namespace {

void SplitColumnSpec(const QString& spec, QString& name, QString& type, QString& align, int& kind, QString& formula,
                     int& scale, int& total, int& wrap, int& abbreviate)
{
    type = QStringLiteral("MDBSTRING");
    align = QStringLiteral("LEFT");
    formula.clear();
    kind = 0;
    scale = 0;
    total = 1;
    wrap = 0;
    abbreviate = 1;

    const int end = ColumnSpecNameEnd(spec);
    if (end < 0) {
        name = spec;
        // This early return skips the type check at the end, so the default total of 1 is cleared
        // here.
        total = 0;
        return;
    }
    name = spec.left(end);
    QString rest = spec.mid(end + 1);
    // TYPE, ALIGN, FLAGS, SCALE cut at each "/"; FORMULA is the rest.
    for (int part = 0; part < 5; ++part) {
        QString piece;
        bool last = false;
        if (part == 4) {
            piece = rest;
            last = true;
        } else {
            const int slash = rest.indexOf(QLatin1Char('/'));
            if (slash < 0) {
                piece = rest;
                last = true;
            } else {
                piece = rest.left(slash);
                rest = rest.mid(slash + 1);
            }
        }
        // An empty part keeps its default but still counts as a position: "Amt/NUMBER//10" leaves
        // the alignment LEFT and reads "10" as the flags.
        if (!piece.isEmpty()) {
            switch (part) {
            case 0: type = piece; break;
            case 1: align = piece; break;
            case 2: {
                const int n = int(piece.size());
                // Flags are read from the right, so a short group sets only the last ones: "10"
                // gives kind 0 and total 1, while wrap and abbreviate keep their defaults.
                kind = DigitValue(piece[n - 1]);
                if (n >= 2)
                    total = DigitValue(piece[n - 2]);
                if (n >= 3)
                    wrap = DigitValue(piece[n - 3]);
                if (n >= 4)
                    abbreviate = DigitValue(piece[n - 4]);
                break;
            }
            case 3: scale = TextToInt(piece.trimmed()); break;
            default: formula = piece; break;
            }
        }
        if (last)
            break;
    }
    if (!type.startsWith(QLatin1String("NUMBER")))
        total = 0;
}

struct ColumnSpecParts
{
    QString name, type, align, formula;
    int kind = 0, scale = 0, total = 0, wrap = 0, abbreviate = 0;
};

// Every form opened splits the same few specs again: their parts are kept per thread, a
// bounded number of them.
constexpr int kKeptSpecs = 512;
thread_local QHash<QString, ColumnSpecParts> t_keptSpecs;

} // namespace

void ParseColumnSpec(const QString& spec, QString& name, QString& type, QString& align, int& kind, QString& formula,
                     int& scale, int& total, int& wrap, int& abbreviate)
{
    auto kept = t_keptSpecs.constFind(spec);
    if (kept == t_keptSpecs.constEnd()) {
        ColumnSpecParts split;
        SplitColumnSpec(spec, split.name, split.type, split.align, split.kind, split.formula, split.scale, split.total,
                        split.wrap, split.abbreviate);
        // A full cache is emptied as a whole. That invalidates iterators, so kept is taken anew
        // from the insert.
        if (t_keptSpecs.size() >= kKeptSpecs)
            t_keptSpecs.clear();
        kept = t_keptSpecs.insert(spec, std::move(split));
    }
    name = kept->name;
    type = kept->type;
    align = kept->align;
    formula = kept->formula;
    kind = kept->kind;
    scale = kept->scale;
    total = kept->total;
    wrap = kept->wrap;
    abbreviate = kept->abbreviate;
}
