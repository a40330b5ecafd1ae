/*
 * Builds two fixed-asset reports: the changes of a period, by asset or by class, and a summary
 * whose columns are the items of a chosen class. Default columns are made first, heading blocks
 * are derived from them, and the data is loaded into the columns shown. In the first report a
 * column's number says which figure it holds; in the second its formula does, by a measure's
 * initial and a class code. Rows in both carry two hidden cells behind the shown ones, the asset
 * code and the class code, which sums, tips and labels rely on.
 */
#include "GdFseDoc.h"

#include "Gd.h"
#include "GdItemDlg.h"
#include "GdLbDlg.h"
#include "GdUsDlg.h"
#include "KxDepDlg.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "GdReportData.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxTabArray.h"

#include <QHash>

#include <cmath>
#include <memory>

namespace {

// The first two characters of a prefix matter: the heading code cuts them off, or uses them as the
// common heading. A prefix that does not split this way would give broken headings.
const char* const kGroupPrefixes[6] = {"期初", "本期新置", "本期变更", "本期折旧", "本期退役", "期末"};
// The position in this table is the figure's place within its group of five. Column number and
// value index both follow from it: closing net value is group 5, measure 4, so column 60 + 25 + 4
// = 89 and value 29.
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
        // A shown column's number is raised by 100, so the remainder brings 165 back to 65.
        if (shown[i] % 100 >= first && shown[i] % 100 <= last)
            positions.append(i);
    }
    // The size is tested first, as an empty list has no last position. Positions 3, 4, 6 fail
    // because 6 - 3 + 1 is 4 and not 3; then from and to stay as they were.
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
    // Room for the asset code and the class code behind the shown cells; the row code writes to
    // both without checking.
    m_nExtraCells = 2;
    m_nKind = 2;
}

void CGdFseDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CGdBaseDoc::GetCommandText(command, remove, text);
    // The same number means workload in the business directory. Here it opens the books, so both
    // the caption and the removal decided by the base are replaced.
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

// Adds one group's columns. The depreciation group keeps only its period and its amount, and is
// left out when nothing depreciates; the other groups then shrink to quantity and original value.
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
        // Forms 10 to 14 pick one measure across the groups, forms 21 to 24 one group of the
        // period. Form 12 shows measure 2, the original value; form 22 shows group 2, the changes.
        // Form 23 adds the opening and closing groups, so that the depreciation stands between its
        // balances.
        if (form >= 10 && form <= 14)
            shown = n == form - 10;
        else if (form >= 21 && form <= 24)
            shown = g == form - 20 || (form == 23 && (g == 0 || g == 5));
        // The periods are offered, never shown by default.
        if (n == 1)
            shown = false;
        // The added 100 marks the column as shown. Changed depreciation is 60 + 10 + 3 = 73, or
        // 173 when shown.
        definition.AddColumn(60 + 5 * g + n + (shown ? 100 : 0), kMeasures[n].fact, kMeasures[n].less,
                             kMeasures[n].more,
                             QString::fromUtf8(kGroupPrefixes[g]) + QString::fromUtf8(kMeasures[n].suffix));
    }
}

// Joins neighbouring headings into up to three levels. The base's blocks are addressed by shown
// position, so new blocks are only appended, which keeps the earlier indexes valid.
void CGdFseDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    CKxDoc::MakeDefaultHeadingBlocks(definition);
    QList<int> shown;
    for (const CFormItem& c : std::as_const(definition.aColumns)) {
        if (c.nType >= 100)
            shown.append(c.nType);
    }
    // Takes the part now standing in the heading above off a column's own text: 本期新置原值 becomes
    // 新置原值, and after a second cut 原值. The backslashes go first so that two characters are really
    // text.
    const auto cut = [](CFormItem& block) {
        QString text = block.sFormula;
        text.remove(u'\\');
        block.sFormula = text.mid(2);
    };
    // Three levels need three rows: 本期变动 on top, the group below it and the measure at the bottom.
    // With fewer rows the single headings stay.
    if (definition.nTopNum >= 3) {
        int top = 1;
        int from = 0, to = 0;
        // Numbers 65 to 84 are groups 1 to 4, the movements between opening and closing. This pass
        // must come before the group pass, which reads its heading from the text already shortened
        // here.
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
            // Opening and closing are not movements, so their heading stays in the first row even
            // when the others have moved down to the second.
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
    // The depreciation group's amount joins prefix and measure into 折旧折旧. As a group with one
    // shown column it forms no run, so its text would keep the doubled word.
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
        // Only shown figures count, so an entry with a value in a hidden column alone is dropped,
        // before the class sums are made. The tolerance absorbs rounding remainders of sums.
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
    // Makes one row from thirty values. With periods false the depreciation periods, value 1 of
    // each five, are written as 0, since adding up the periods of several assets says nothing.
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
        // An empty key with the branch match brings the items of all levels. The leaf test below
        // looks only at the next record, so it needs a parent directly followed by its children.
        table->LoadByKey(m_pDb, variant, QString(), &records, CKxTab::MATCH_BRANCH, &unit, 0);
        for (int r = 0; r < records.GetSize(); ++r) {
            const QString code = records[r].CodeValue();
            double sums[30] = {};
            int count = 0;
            for (const GdFseEntry& e : std::as_const(entries)) {
                // Classes nest by prefix: an asset of class 0102 adds to the rows 01 and 0102. An
                // asset without a class adds to none.
                if (e.classCode.isEmpty() || !e.classCode.startsWith(code))
                    continue;
                for (int k = 0; k < 30; ++k)
                    sums[k] += e.values[k];
                ++count;
            }
            // Items without entries give no row. The labels are set here because the row has no
            // asset code from which the card columns could be filled.
            if (count > 0) {
                append(QString(), code, sums, false);
                const QString name = records[r].NameValue();
                const QString texts[3] = {code, name, name};
                for (int k = 0; k < 3; ++k) {
                    if (labels[k] >= 0)
                        m_rows.last()[labels[k]] = texts[k];
                }
            }
            // With the records 01, 0101, 02 the first is no leaf, as 0101 begins with 01. Assets
            // are listed under leaves only; otherwise they would be repeated below each ancestor.
            const bool leaf = r + 1 >= records.GetSize() || !records[r + 1].CodeValue().startsWith(code);
            if (m_bDetail && leaf) {
                for (const GdFseEntry& e : std::as_const(entries)) {
                    if (e.classCode.startsWith(code))
                        append(e.code, e.classCode, e.values, true);
                }
            }
        }
    }
    // Plain class rows have no asset to look up, so the cards are read only when asset rows can
    // exist.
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
    // An asset row is told from a class row by its hidden asset code; a class row falls through to
    // the lookup of its hidden class code.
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

// ===== The classified summary ====================================================================

namespace {

// The measures of the summary: name and initial.
const char* const kSummaryMeasures[4] = {"数量", "原值", "折旧", "净值"};

// The four names differ in their first character, so one character is enough to mark the measure
// in a formula.
QString SummaryInitial(int measure)
{
    return QString::fromUtf8(kSummaryMeasures[measure]).left(1);
}

// The measure of a formula by its initial; 1 (原值) when it begins with none.
int SummaryMeasureOf(const QString& formula)
{
    for (int i = 0; i < 4; ++i) {
        if (formula.startsWith(SummaryInitial(i)))
            return i;
    }
    return 1;
}

double SummaryValue(const CGdBusinessRecord& b, int measure)
{
    // Net value is worked out and not stored: 1000 original value less 400 depreciation gives 600.
    switch (measure) {
    case 0: return b.NU;
    case 1: return b.MY0;
    case 2: return b.MY1;
    default: return b.MY0 - b.MY1;
    }
}

// A shown formula column, parsed once before the records are read. An empty code takes in all
// classes; known is false when the formula begins with no measure's initial, and such a column
// gets 0 added.
struct FormulaColumn
{
    int position;
    int measure;
    QString code;
    bool known;
};

} // namespace

void CGdRptDoc::LoadOpenParams()
{
    CGdFseDoc::LoadOpenParams();
    m_nKind = 3;
    // Remembers the class the stored columns belong to. It has to be taken before the condition
    // dialog can change the choice, as it is what the new choice is compared with.
    m_nDesignColClass = m_nColClass;
    m_bRegenerate = 0;
}

void CGdRptDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddAssetColumns(definition, 1);
    SetColumnsShown(definition, false, {8});
    int variant = 0;
    const auto table = GetGdItemTableClass(m_nColClass, &variant);
    if (!table || m_nColClass > 6)
        return;
    // The first level, or the children of the filter code of that kind.
    CKxTabArray items;
    const QString parent = *m_Cond.GetClassField(m_nColClass);
    const QString unit = GetUnitCode();
    table->LoadByKey(m_pDb, variant, parent, &items, CKxTab::MATCH_CHILDREN, &unit, 0);
    const int measures = Depreciates() ? 4 : 2;
    const QString caption = table->GetCaption(variant);
    // These columns all get number 100, shown and without an identity of their own: what they hold
    // is decided by the formula alone. Item 01 with measure 1 gets the formula 原01, the original
    // value of the classes beginning with 01.
    const auto add = [&](int i, const QString& spec) {
        definition.AddColumn(100, i == 0 ? 610 : 1416, i == 0 ? 0 : 2, i == 0 ? 2 : 6, spec);
    };
    for (const CKxTab& item : items) {
        for (int i = 0; i < measures; ++i)
            add(i, FormatString("%s/NUMBER/RIGHT/0011/0/%s%s//注：公式中汉字为类别，数字为%s代码", item.NameValue(),
                                SummaryInitial(i), item.CodeValue(), caption));
    }
    // Without a code behind the initial the formula matches all classes, which makes these the
    // total columns.
    for (int i = 0; i < measures; ++i)
        add(i, FormatString("合计/NUMBER/RIGHT/0011/0/%s", SummaryInitial(i)));
    const int form = definition.nForm;
    if (form >= 10 && form <= 13) {
        // The mark includes the separators before the formula, so an item name that happens to
        // contain the initial does not match.
        const QString mark = QStringLiteral("/0/") + SummaryInitial(form - 10);
        for (CFormItem& column : definition.aColumns) {
            if (column.nType % 100 == 0)
                column.nType = column.sFormula.contains(mark) ? 100 : 0;
        }
    }
    CKxDoc::MakeDefaultColumns(definition);
}

// Drops the base's blocks and lays out new ones. Neighbouring formula columns with the same code
// share the item's name in the upper rows and have their measures below; a column without such a
// neighbour has its name over the full height.
void CGdRptDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    CKxDoc::MakeDefaultHeadingBlocks(definition);
    definition.aBlocks.clear();
    QStringList names, codes;
    QList<int> measures;
    QList<bool> formulas;
    for (const CFormItem& column : std::as_const(definition.aColumns)) {
        if (column.nType < 100)
            continue;
        QString name, type, align, formula;
        int kind, scale, total, wrap, abbreviate;
        ParseColumnSpec(column, name, type, align, kind, formula, scale, total, wrap, abbreviate);
        names.append(name);
        const QString text = formula.section(u'/', 0, 0);
        codes.append(CGdBusinessRecord::TakeCodePart(text));
        measures.append(SummaryMeasureOf(text));
        formulas.append(kind == 1);
    }
    const int top = definition.nTopNum;
    // Both ends are checked here, so the callers may ask about the column before the first or
    // after the last.
    const auto together = [&](int a, int b) {
        return a >= 0 && b < names.size() && formulas[a] && formulas[b] && codes[a] == codes[b];
    };
    int runStart = 0;
    for (int p = 0; p < names.size(); ++p) {
        const bool before = p > 0 && together(p - 1, p);
        const bool after = together(p, p + 1);
        if (!before)
            runStart = p;
        // With three heading rows, 3 / 2 is 1: the measures take rows 2 to 3 and the shared name
        // row 1.
        if (before || after)
            definition.aBlocks.append(
                CFormItem(p + 1, top / 2 + 1, p + 1, top, QString::fromUtf8(kSummaryMeasures[measures[p]])));
        else
            definition.aBlocks.append(CFormItem(p + 1, 1, p + 1, top, names[p]));
        if (before && !after)
            definition.aBlocks.append(CFormItem(runStart + 1, 1, p + 1, top / 2, names[p]));
    }
}

// Asks for the conditions and decides whether the stored columns still fit them. The decision is
// only noted in the flag; AdjustFormat carries it out later.
bool CGdRptDoc::AskOpenConditions()
{
    for (;;) {
        m_bRegenerate = 0;
        if (!CGdBaseDoc::AskOpenConditions())
            return false;
        if (m_nColClass == m_nDesignColClass)
            return true;
        CFormDefinition stored;
        stored.Bind(m_pDb, m_nTemplate, m_entry.nForm);
        // Nothing is stored for this form, so there are no old columns to clash with the new
        // class.
        if (stored.LoadFormulas(m_entry.nForm) == 0)
            return true;
        CFormDefinition previous;
        previous.nForm = m_entry.nForm;
        const int chosen = m_nColClass;
        // MakeDefaultColumns reads the class from the member, so the old one is put in for this
        // call and the operator's choice must be put back right after it.
        m_nColClass = m_nDesignColClass;
        MakeDefaultColumns(previous);
        m_nColClass = chosen;
        // Columns nobody changed are made again without a question: kept, they would head
        // the new kind's figures with the old kind's items.
        if (stored.HasSameColumns(previous)) {
            m_bRegenerate = 1;
            return true;
        }
        int variant = 0;
        const auto table = GetGdItemTableClass(m_nDesignColClass, &variant);
        if (!table)
            return false;
        const int answer = KxMessageBox(
            FormatString("原来的栏是按“%s”设计的，", table->GetCaption(variant)) +
                QStringLiteral("与你现在选择的栏属组不一致，若不重新生成栏，生成的报表数据与栏头标识不一致。需要重新生成报表栏吗？"),
            MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
        // Cancel leads back to the conditions, where another class can be chosen; only cancelling
        // there gives up the opening.
        if (answer == IDCANCEL)
            continue;
        m_bRegenerate = answer == IDYES ? 1 : 0;
        return true;
    }
}

bool CGdRptDoc::DeleteStoredColumns(int form)
{
    // Formulas and headings must go together, as headings refer to column positions. A failed step
    // ends the chain before Commit is reached.
    CKxTransaction tx(m_pDb);
    const QVariantList key = {m_def.nFlag, form};
    return tx.IsActive() &&
           m_pDb->Execute(QStringLiteral("Delete From KxFormFormula Where nFlag=? And nForm=?"), QString(), key,
                          CKxDatabase::dbFailOnError, false) &&
           m_pDb->Execute(QStringLiteral("Delete From KxFormTopWord Where nFlag=? And nForm=?"), QString(), key,
                          CKxDatabase::dbFailOnError, false) &&
           tx.Commit();
}

void CGdRptDoc::AdjustFormat(CFormDefinition& definition)
{
    CGdBaseDoc::UpdateHeadNotes(definition);
    if (!m_bRegenerate)
        return;
    // Made again once: a later load keeps what the operator stores.
    m_bRegenerate = 0;
    if (!DeleteStoredColumns(definition.nForm)) {
        KxError(m_pDb->LastError());
        return;
    }
    m_nDesignColClass = m_nColClass;
    // The columns come first, as the headings are derived from them, and both follow the class set
    // in the line above.
    MakeDefaultColumns(definition);
    MakeDefaultHeadingBlocks(definition);
}

QString CGdRptDoc::ChooseColumnFormula(QString& text, void* context, const QString& formula)
{
    int* flag = static_cast<int*>(context);
    text = formula;
    // With a flag given, the first call only sets it and returns the formula unchanged; the dialog
    // opens from the second call on.
    if (flag && *flag == 0) {
        *flag = 1;
        return text;
    }
    int variant = 0;
    const auto table = GetGdItemTableClass(m_nColClass, &variant);
    if (!table || m_nColClass > 6)
        return text;
    CKxDatabase* db = m_pDb;
    std::unique_ptr<CKxTabDlg> dlg;
    switch (m_nColClass) {
    case 0: dlg = std::make_unique<CGdLbDlg>(db, 3, formula); break;
    case 1: dlg = std::make_unique<CGdGbDlg>(db, 3, formula); break;
    case 2: dlg = std::make_unique<CGdBisDlg>(db, 3, 0, formula); break;
    case 3: dlg = std::make_unique<CKxDepDlg>(db, 3, 21, 1, 0); break;
    case 4: dlg = std::make_unique<CGdFunDlg>(db, 3, formula); break;
    case 5: dlg = std::make_unique<CGdUsDlg>(db, 3, formula); break;
    default: dlg = std::make_unique<CGdBisDlg>(db, 3, 1, formula); break;
    }
    // On cancel, or without a chosen record, the text stays the formula that was handed in.
    if (dlg->DoModal() == IDOK && dlg->GetTable())
        text = dlg->GetTable()->CodeValue();
    return text;
}

// Adds the businesses into rows by class, and by asset in detail, drops empty rows, and then
// inserts the sum rows of the upper classes.
void CGdRptDoc::LoadData()
{
    CGdBusinessArray businesses[2];
    if (!LoadGdSummaryBusinesses(m_pDb, Conditions(), m_nColFigure, m_nRowClass, m_nColClass, m_bDetail != 0,
                                 businesses)) {
        KxError(m_pDb->LastError());
        return;
    }
    QList<FormulaColumn> columns;
    for (int c = 0; c < m_nShownColumns; ++c) {
        QString name, type, align, formula;
        int kind, scale, total, wrap, abbreviate;
        ParseColumnSpec(m_def.aColumns[m_columnPositions[c]], name, type, align, kind, formula, scale, total, wrap,
                        abbreviate);
        if (kind != 1)
            continue;
        const QString text = formula.section(u'/', 0, 0);
        bool known = false;
        for (int i = 0; i < 4; ++i)
            known = known || text.startsWith(SummaryInitial(i));
        columns.append({c, SummaryMeasureOf(text), text.mid(1), known});
    }
    m_rows.clear();
    m_rowFlags.clear();
    const bool byRow = m_nRowClass >= 0 && m_nRowClass <= 6;
    QHash<QString, int> rowOf;
    // Set 1 has to run first because it creates the rows. Set 0 only adds quantities to rows that
    // exist; one with no matching row is skipped.
    for (int t = 1; t >= 0; --t) {
        // The record is copied on purpose: the change of sign below must not reach the loaded
        // array.
        for (CGdBusinessRecord b : std::as_const(businesses[t])) {
            if (m_nColFigure == 4)
                b.ScaleParts(-1, gdPartQuantity | gdPartAmount);
            // The business rows carry only the categories and the retirement reason: by any
            // other row kind they match no row.
            const bool carried = t == 1 || m_nRowClass == 0 || m_nRowClass == 1 || m_nRowClass == 6;
            const QString rowCode = byRow && carried ? *b.GetClassField(m_nRowClass) : QString();
            // The tab keeps the two parts apart: without it class 01 with asset 23 and class 012
            // with asset 3 would share the key 0123.
            const QString key = rowCode + u'\t' + (m_bDetail ? b.KNO : QString());
            int row = rowOf.value(key, -1);
            if (row < 0) {
                if (t == 0)
                    continue;
                QStringList cells;
                QString flags;
                MakeEmptyRow(cells, flags);
                cells[m_nShownColumns] = m_bDetail ? b.KNO : QString();
                cells[m_nShownColumns + 1] = rowCode;
                m_rows.append(cells);
                m_rowFlags.append(flags);
                row = int(m_rows.size()) - 1;
                rowOf.insert(key, row);
            }
            const QString columnCode = *b.GetClassField(m_nColClass);
            for (const FormulaColumn& f : std::as_const(columns)) {
                // A column for 01 takes in a business of class 0102 too, so columns of nested
                // codes overlap by design.
                if (!f.code.isEmpty() && !columnCode.startsWith(f.code))
                    continue;
                // Quantities are taken from set 0 only and amounts from set 1 only, so nothing is
                // counted from both.
                if ((f.measure == 0) != (t == 0))
                    continue;
                // The cell's text is the running total: a cell of 100 and a figure of 50 give 150.
                QString& cell = m_rows[row][f.position];
                cell = DoubleToText(TextToDouble(cell) + (f.known ? SummaryValue(b, f.measure) : 0));
            }
        }
    }
    for (int r = 0; r < m_rows.size();) {
        bool empty = true;
        for (const FormulaColumn& f : std::as_const(columns))
            empty = empty && m_rows[r][f.position].isEmpty();
        if (empty) {
            // Rows and flags are parallel lists and must be removed, and further down inserted, at
            // the same position.
            m_rows.removeAt(r);
            m_rowFlags.removeAt(r);
        } else {
            ++r;
        }
    }
    int variant = 0;
    const auto table = byRow ? GetGdItemTableClass(m_nRowClass, &variant) : nullptr;
    if (table) {
        const int labels[3] = {FindValueColumn(1), FindValueColumn(2), FindValueColumn(3)};
        CKxTabArray records;
        const QString unit = GetUnitCode();
        table->LoadByKey(m_pDb, variant, QString(), &records, CKxTab::MATCH_BRANCH, &unit, 0);
        // Parents must come before their children. A sum row inserted for a child first would be
        // added again into its parent's sum.
        for (const CKxTab& record : records) {
            const QString code = record.CodeValue();
            int at = -1;
            for (int r = 0; r < m_rows.size() && at < 0; ++r) {
                if (HiddenCell(r, 1).startsWith(code))
                    at = r;
            }
            if (at < 0)
                continue;
            // A row with exactly this class and no asset is already the class's own row and only
            // gets its labels. Otherwise a sum is made: rows 0101 with 30 and 0102 with 20 get a
            // row 01 with 50 above them.
            if (!(HiddenCell(at, 1) == code && AssetCode(at).isEmpty())) {
                QStringList cells;
                QString flags;
                MakeEmptyRow(cells, flags);
                cells[m_nShownColumns + 1] = code;
                // The sum stops at the first row outside the branch, so it relies on the rows of
                // one class standing together.
                for (int r = at; r < m_rows.size() && HiddenCell(r, 1).startsWith(code); ++r) {
                    for (const FormulaColumn& f : std::as_const(columns)) {
                        const QString& add = m_rows[r][f.position];
                        // Empty cells are passed over, so a column to which no row contributes
                        // stays blank in the sum.
                        if (!add.isEmpty())
                            cells[f.position] = DoubleToText(TextToDouble(cells[f.position]) + TextToDouble(add));
                    }
                }
                // Inserted at the branch's first row, so the same index now names the sum row that
                // is labelled next.
                m_rows.insert(at, cells);
                m_rowFlags.insert(at, flags);
            }
            const QString name = record.NameValue();
            const QString texts[3] = {code, name, name};
            for (int k = 0; k < 3; ++k) {
                if (labels[k] >= 0)
                    m_rows[at][labels[k]] = texts[k];
            }
        }
    }
    if (m_bDetail) {
        GdCardIndex cards;
        if (!cards.Load(m_pDb, GetUnitCode()))
            KxError(m_pDb->LastError());
        FillAssetColumns(cards, 1);
    }
    // Comes last, when no more rows are inserted and the labels are filled in.
    IndentSubRows();
}
