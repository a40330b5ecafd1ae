#include "GdFseDoc.h"

#include "Gd.h"
#include "GdReportData.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxTabArray.h"

#include <cmath>

namespace {

const char* const kGroupPrefixes[6] = {"期初", "本期新置", "本期变更", "本期折旧", "本期退役", "期末"};
const struct
{
    const char* suffix;
    int fact;
    int less;
    int more;
} kMeasures[5] = {
    {"数量/NUMBER/RIGHT", 514, 0, 2},    {"折旧期/STRING/RIGHT/0000", 714, 0, 0}, {"原值/NUMBER/RIGHT", 1416, 2, 2},
    {"折旧/NUMBER/RIGHT", 1416, 2, 2},   {"净值/NUMBER/RIGHT", 1416, 2, 2},
};

// The first shown position of each id among `shown`; whether they stand side by side (two
// or more of them), with the first and last position.
bool FindRun(const QList<int>& shown, int first, int last, int* from, int* to)
{
    QList<int> positions;
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i] % 100 >= first && shown[i] % 100 <= last)
            positions.append(i);
    }
    if (positions.size() < 2 || positions.last() - positions.first() + 1 != positions.size())
        return false;
    *from = positions.first();
    *to = positions.last();
    return true;
}

} // namespace

void CGdFseDoc::LoadOpenParams()
{
    CGdBaseDoc::LoadOpenParams();
    m_nExtraCells = 2;
    m_nKind = 2;
}

void CGdFseDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CGdBaseDoc::GetCommandText(command, remove, text);
    if (command == 43043) {
        remove = false;
        text = QStringLiteral("查账");
    }
}

void CGdFseDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddAssetColumns(definition, 1);
    SetColumnsShown(definition, false, {8});
    for (int g = 0; g < 6; ++g)
        AddFigureColumns(definition, g);
    CKxDoc::MakeDefaultColumns(definition);
}

void CGdFseDoc::AddFigureColumns(CFormDefinition& definition, int g)
{
    const bool depreciates = Depreciates();
    if (g == 3 && !depreciates)
        return;
    const int form = definition.nForm;
    for (int n = 0; n < 5; ++n) {
        if ((n == 0 || n == 2) && g == 3)
            continue;
        if ((n == 1 || n == 3) && !depreciates)
            continue;
        if (n == 4 && (g == 3 || !depreciates))
            continue;
        bool shown = true;
        if (form >= 10 && form <= 14)
            shown = n == form - 10;
        else if (form >= 21 && form <= 24)
            shown = g == form - 20 || (form == 23 && (g == 0 || g == 5));
        // The periods are offered, never shown by default.
        if (n == 1)
            shown = false;
        definition.AddColumn(60 + 5 * g + n + (shown ? 100 : 0), kMeasures[n].fact, kMeasures[n].less,
                             kMeasures[n].more,
                             QString::fromUtf8(kGroupPrefixes[g]) + QString::fromUtf8(kMeasures[n].suffix));
    }
}

void CGdFseDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    CKxDoc::MakeDefaultHeadingBlocks(definition);
    QList<int> shown;
    for (const CFormItem& c : std::as_const(definition.aColumns)) {
        if (c.nType >= 100)
            shown.append(c.nType);
    }
    const auto cut = [](CFormItem& block) {
        QString text = block.sFormula;
        text.remove(u'\\');
        block.sFormula = text.mid(2);
    };
    if (definition.nTopNum >= 3) {
        int top = 1;
        int from = 0, to = 0;
        if (FindRun(shown, 65, 84, &from, &to)) {
            definition.aBlocks.append(CFormItem(from + 1, 1, to + 1, 1, QStringLiteral("本期变动")));
            for (int k = from; k <= to && k < definition.aBlocks.size(); ++k) {
                definition.aBlocks[k].nFact = 2;
                cut(definition.aBlocks[k]);
            }
            top = 2;
        }
        for (int g = 0; g < 6; ++g) {
            if (!FindRun(shown, 60 + 5 * g, 64 + 5 * g, &from, &to))
                continue;
            const int row = g == 0 || g == 5 ? 1 : top;
            QString first = definition.aBlocks.value(from).sFormula;
            first.remove(u'\\');
            definition.aBlocks.append(CFormItem(from + 1, row, to + 1, row, first.left(2)));
            for (int k = from; k <= to && k < definition.aBlocks.size(); ++k) {
                definition.aBlocks[k].nFact = row + 1;
                cut(definition.aBlocks[k]);
            }
        }
    }
    for (CFormItem& block : definition.aBlocks)
        block.sFormula.replace(QStringLiteral("折旧折旧"), QStringLiteral("折旧"));
}

void CGdFseDoc::LoadData()
{
    QList<GdFseEntry> entries;
    if (!LoadGdChangeFigures(m_pDb, Conditions(), m_nRowClass, entries)) {
        KxError(m_pDb->LastError());
        return;
    }
    // The shown figure columns: position and value index.
    QList<QPair<int, int>> figures;
    for (int id = 60; id < 90; ++id) {
        const int position = FindValueColumn(id);
        if (position >= 0)
            figures.append({position, id - 60});
    }
    for (int i = 0; i < entries.size();) {
        bool zero = true;
        for (const auto& f : std::as_const(figures))
            zero = zero && std::fabs(entries[i].values[f.second]) <= 1e-7;
        if (zero)
            entries.removeAt(i);
        else
            ++i;
    }
    m_rows.clear();
    m_rowFlags.clear();
    const int labels[3] = {FindValueColumn(1), FindValueColumn(2), FindValueColumn(3)};
    const auto append = [&](const QString& code, const QString& classCode, const double* values, bool periods) {
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        row[m_nShownColumns] = code;
        row[m_nShownColumns + 1] = classCode;
        for (const auto& f : std::as_const(figures))
            row[f.first] = DoubleToText(!periods && f.second % 5 == 1 ? 0 : values[f.second]);
        m_rows.append(row);
        m_rowFlags.append(flags);
    };
    int variant = 0;
    const auto table = m_nRowClass >= 0 ? GetGdItemTableClass(m_nRowClass, &variant) : nullptr;
    if (!table) {
        for (const GdFseEntry& e : std::as_const(entries))
            append(e.code, e.classCode, e.values, true);
    } else {
        CKxTabArray records;
        const QString unit = GetUnitCode();
        table->LoadByKey(m_pDb, variant, QString(), &records, CKxTab::MATCH_BRANCH, &unit, 0);
        for (int r = 0; r < records.GetSize(); ++r) {
            const QString code = records[r].CodeValue();
            double sums[30] = {};
            int count = 0;
            for (const GdFseEntry& e : std::as_const(entries)) {
                if (e.classCode.isEmpty() || !e.classCode.startsWith(code))
                    continue;
                for (int k = 0; k < 30; ++k)
                    sums[k] += e.values[k];
                ++count;
            }
            if (count > 0) {
                append(QString(), code, sums, false);
                const QString name = records[r].NameValue();
                const QString texts[3] = {code, name, name};
                for (int k = 0; k < 3; ++k) {
                    if (labels[k] >= 0)
                        m_rows.last()[labels[k]] = texts[k];
                }
            }
            const bool leaf = r + 1 >= records.GetSize() || !records[r + 1].CodeValue().startsWith(code);
            if (m_bDetail && leaf) {
                for (const GdFseEntry& e : std::as_const(entries)) {
                    if (e.classCode.startsWith(code))
                        append(e.code, e.classCode, e.values, true);
                }
            }
        }
    }
    if (m_bDetail || !table) {
        GdCardIndex cards;
        if (!cards.Load(m_pDb, GetUnitCode()))
            KxError(m_pDb->LastError());
        FillAssetColumns(cards, 1);
    }
    IndentSubRows();
}

QString CGdFseDoc::GetCellTip(QString& text, void* view, int row, int column, const QString& area)
{
    Q_UNUSED(view);
    Q_UNUSED(column);
    text.clear();
    if (area != QLatin1String("TEXT"))
        return text;
    if (!AssetCode(row).isEmpty())
        return text = CGd::DescribeCard(m_pDb, GetUnitCode(), AssetCode(row));
    int variant = 0;
    const auto table = m_nRowClass >= 0 ? GetGdItemTableClass(m_nRowClass, &variant) : nullptr;
    const QString unit = GetUnitCode();
    if (table && table->LoadByKey(m_pDb, variant, HiddenCell(row, 1), nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0)
        text = table->GetCodeNameText();
    return text;
}

CGdFseView::CGdFseView(QWidget* parent) : CGdYeView(parent)
{
}

CGdFseView::~CGdFseView() = default;
