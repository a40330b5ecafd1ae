/*
 * Serves two tables over one month-end business: its depreciation lines, stored or computed on the
 * spot, and the workload typed for each asset. Opening with three parameters fills m_Business, and
 * LoadData builds the rows from it, so a successful opening has to come first. Each row carries
 * its asset code in the cell after the shown ones, and FillCardColumns then completes the card
 * columns. The depreciation view only switches flags in its document before passing a command to
 * the base view; the workload document reuses the parameter loading and sends the typed cells to
 * SaveGdWorkload.
 */
#include "GdZjGzlDoc.h"

#include "GdLb.h"
#include "GdReportData.h"
#include "GdGzlEntry.h"
#include "KxDatabase.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxPrompt.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "LedgerMenus.h"

#include <QHash>
#include <QMenu>

namespace {

// The command of each level with its flag.
struct StateCommand
{
    int command;
    int CGdZjGzlDoc::*flag;
    const char* text;
};
// The toggles, the captions and the context menu all read this table. Command 43034 has no entry,
// because it switches m_bStored and not a level.
const StateCommand kLevels[4] = {
    {43035, &CGdZjGzlDoc::m_bShowNormal, "现提(正常)"},
    {43029, &CGdZjGzlDoc::m_bShowHint, "现提(提示)"},
    {43037, &CGdZjGzlDoc::m_bShowWarning, "现提(警告)"},
    {43038, &CGdZjGzlDoc::m_bShowError, "现提(错误)"},
};

} // namespace

// ===== The depreciation table ====================================================================

void CGdZjGzlDoc::LoadOpenParams()
{
    // The base call comes first so that these values stand over whatever it sets. The extra cell
    // is the one LoadData writes at m_nShownColumns.
    CGdBaseDoc::LoadOpenParams();
    m_nExtraCells = 1;
    m_nTotalRows = 1;
}

// Failure and absence are told apart: the return is false for a parameter count other than three
// or a failed read, while a read that matches nothing returns true with *found false. Callers have
// to test both, since m_Business is overwritten in that case too.
bool CGdZjGzlDoc::LoadBusinessOfParameters(const QStringList& parameters, bool* found)
{
    *found = false;
    if (parameters.size() != 3)
        return false;
    SetUnit(parameters[0]);
    m_sDateFrom = m_sDateTo = parameters[1];
    CGdBusinessArray rows;
    bool ok = false;
    CGdBusinessRecord stored;
    const int count = stored.LoadByNumber(m_pDb, 0, parameters[0], parameters[1], parameters[2], &rows, &ok);
    if (!ok)
        return false;
    m_Business = stored;
    m_Business.HDO = parameters[0];
    *found = count > 0;
    return true;
}

bool CGdZjGzlDoc::OpenWithParameters(const QStringList& parameters)
{
    m_bStored = 1;
    m_bShowNormal = m_bShowHint = m_bShowWarning = m_bShowError = 0;
    bool found = false;
    if (!LoadBusinessOfParameters(parameters, &found))
        return false;
    // A number that belongs to another kind of business counts as absent too.
    if (!found || m_Business.yw != gdDepreciation) {
        // No such depreciation business: the unit's next month, computed now.
        m_Business = CGdBusinessRecord();
        m_Business.yw = gdDepreciation;
        m_Business.HDO = parameters[0];
        m_Business.T = parameters[1];
        m_Business.InitNew(m_pDb);
        // Set again so that the unit of the parameters stands, whatever InitNew leaves in the
        // field.
        m_Business.HDO = parameters[0];
        m_bStored = 0;
        // There are no stored lines to show, so every level is on and LevelMask gives 1 + 2 + 4 +
        // 8 = 15.
        m_bShowNormal = m_bShowHint = m_bShowWarning = m_bShowError = 1;
    }
    return true;
}

int CGdZjGzlDoc::LevelMask() const
{
    return (m_bShowError ? 1 : 0) | (m_bShowNormal ? 2 : 0) | (m_bShowHint ? 4 : 0) | (m_bShowWarning ? 8 : 0);
}

// Keeps the rule that m_bStored is 1 exactly when LevelMask is 0. From 1 it drops to 0 and each
// level takes 1, mask 15; from 0 it rises to 1 and each level takes 0.
void CGdZjGzlDoc::ToggleStored()
{
    const int before = m_bStored;
    m_bStored = before ? 0 : 1;
    for (const StateCommand& level : kLevels)
        this->*level.flag = before;
}

// From the stored lines, 43037 sets the warning flag, the mask becomes 8 and m_bStored drops to 0.
// The same command again brings the mask to 0 and the stored lines back.
void CGdZjGzlDoc::ToggleLevel(int command)
{
    for (const StateCommand& level : kLevels) {
        if (level.command == command)
            this->*level.flag = this->*level.flag ? 0 : 1;
    }
    m_bStored = LevelMask() == 0 ? 1 : 0;
}

void CGdZjGzlDoc::LoadData()
{
    CGdBusinessArray lines, totals;
    bool ok = true;
    if (m_bStored) {
        CGdBusinessRecord reader;
        reader.LoadByNumber(m_pDb, 0, m_Business.HDO, m_Business.T, m_Business.DH, &lines, &ok);
        // The amount cell is filled from CER whichever branch ran, so stored lines get MY1 put
        // there as text.
        for (CGdBusinessRecord& line : lines)
            line.CER = DoubleToText(line.MY1);
        // The assets' figures as the business found them.
        ok = ok && LoadGdAssetTotals(m_pDb, m_Business.HDO, m_Business.T, totals);
    } else {
        // The preview works on a copy, which keeps m_Business as it was opened for later loads and
        // for printing. A negative return means failure.
        CGdBusinessRecord work = m_Business;
        ok = work.PreviewMonthDepreciation(m_pDb, LevelMask(), lines) >= 0;
        totals = lines;
    }
    // Cleared before the check, so a failed read leaves an empty table and not the rows of the
    // load before.
    m_rows.clear();
    m_rowFlags.clear();
    if (!ok) {
        KxError(m_pDb->LastError());
        return;
    }
    // A column missing from the definition gives a negative index and its value is dropped. The
    // default layout, for one, has the period column only when m_bWorkload is set.
    const int at[3] = {FindValueColumn(80), FindValueColumn(81), FindValueColumn(82)};
    for (const CGdBusinessRecord& line : std::as_const(lines)) {
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        row[m_nShownColumns] = line.KNO;
        const QString texts[3] = {IntToText(line.UY2), line.CER, line.MRY};
        for (int k = 0; k < 3; ++k) {
            if (at[k] >= 0)
                row[at[k]] = texts[k];
        }
        m_rows.append(row);
        m_rowFlags.append(flags);
    }
    FillCardColumns(0, totals, m_Business.HDO, true);
}

void CGdZjGzlDoc::SetModulePrintVariables()
{
    // The default head notes refer to these names, as in №#gd_dh, so a renamed variable has to be
    // renamed there too.
    SetPrintVariable(QStringLiteral("#gd_dh"), m_Business.DH, QStringLiteral("业务号"));
    SetPrintVariable(QStringLiteral("#opr_ca"), GetOperatorName(m_Business.OPR0), QStringLiteral("制表员"));
    SetPrintVariable(QStringLiteral("#opr_fh"), GetOperatorName(m_Business.OPR1), QStringLiteral("复核员"));
    CGdBaseDoc::SetModulePrintVariables();
}

void CGdZjGzlDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base decides first; its choice to remove is then overruled for the commands of this
    // table.
    CGdBaseDoc::GetCommandText(command, remove, text);
    if (command == 43034) {
        remove = false;
        text = QStringLiteral("原单");
    }
    for (const StateCommand& level : kLevels) {
        if (level.command == command) {
            remove = false;
            text = QString::fromUtf8(level.text);
        }
    }
}

bool CGdZjGzlDoc::IsCommandEnabled(int command)
{
    // CGdGzlDoc inherits this refusal, and CGdGzlView swallows the same command.
    if (command == 57601)
        return false;
    return CGdBaseDoc::IsCommandEnabled(command);
}

void CGdZjGzlDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    CGdBaseDoc::MakeDefaultDefinition(definition);
    definition.sName = QStringLiteral("固定资产折旧明细表");
}

void CGdZjGzlDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddAssetColumns(definition, 1);
    AddQuantityColumns(definition, 45);
    AddLifeColumns(definition, true, 50);
    if (m_bWorkload)
        definition.AddColumn(180, 816, 0, 6, QStringLiteral("折旧期数(工作量)/NUMBER/RIGHT/0000"));
    AddValueColumns(definition, 55);
    definition.AddColumn(181, 1416, 2, 2, QStringLiteral("本月折旧/NUMBER/RIGHT"));
    definition.AddColumn(182, 2020, 0, 0, QStringLiteral("说明/STRING/LEFT"));
    AddRemarkColumn(definition, false, 9);
    // CKxDoc is called directly, past CGdBaseDoc, so the columns added above are not mixed with
    // defaults of the class between.
    CKxDoc::MakeDefaultColumns(definition);
}

int CGdZjGzlDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    if (position < 0 || position >= definition.aColumns.size())
        return 2;
    // The last two digits decide: type 180 gives 80 and kind 1, while 181 gives 81 and kind 2. A
    // position outside the columns is answered above without reading the list.
    return definition.aColumns[position].nType % 100 == 80 ? 1 : 2;
}

void CGdZjGzlDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    const struct
    {
        int tail;
        int percent;
        int use;
        const char* note;
        const char* words;
    } notes[] = {
        {0, 0, 0, "单位名", "单位：#co_name"},       {0, 90, 0, "业务号", "№#gd_dh"},
        {0, 45, 0, "时间", "#gd_term"},              {1, 0, 0, "主管名", "主管：#co_manager"},
        {1, 46, 1, "页码", "#normal_print第 #pp/#pt 页"}, {1, 47, 1, "套打页码", ""},
        {1, 70, 0, "复核", "复核：#opr_fh"},         {1, 85, 0, "制表", "制表：#opr_ca"},
    };
    for (const auto& n : notes)
        definition.aNotes.append(CFormHeadNote(n.tail, 0, n.percent, n.use, 0, QString::fromUtf8(n.note),
                                               QString::fromUtf8(n.words)));
}

CGdZjGzlView::CGdZjGzlView(QWidget* parent) : CGdBaseView(parent)
{
}

CGdZjGzlView::~CGdZjGzlView() = default;

CGdZjGzlDoc* CGdZjGzlView::GetZjGzlDoc() const
{
    // Null when there is no document or it is of another class, so each caller tests the result.
    return dynamic_cast<CGdZjGzlDoc*>(GetDocument());
}

void CGdZjGzlView::OnPrepareContextMenu(QMenu* menu)
{
    CGdZjGzlDoc* doc = GetZjGzlDoc();
    if (!doc || !menu)
        return;
    // Every action goes in before the same anchor, which keeps them in the order of the calls. The
    // menu owns them as their parent, and the data of each holds its command number.
    QAction* before = LedgerMenuAnchor(menu, true);
    const auto add = [&](int id, const QString& text, bool checked) {
        auto* action = new QAction(text, menu);
        action->setData(id);
        action->setCheckable(true);
        action->setChecked(checked);
        menu->insertAction(before, action);
    };
    add(43034, QStringLiteral("原单"), doc->m_bStored);
    for (const StateCommand& level : kLevels)
        add(level.command, QString::fromUtf8(level.text), doc->*level.flag);
    menu->insertSeparator(before);
}

bool CGdZjGzlView::IsCommandEnabled(int command)
{
    if (command == 43034 || command == 43035 || command == 43029 || command == 43037 || command == 43038)
        return GetZjGzlDoc() != nullptr;
    return CGdBaseView::IsCommandEnabled(command);
}

bool CGdZjGzlView::OnCommand(int id)
{
    CGdZjGzlDoc* doc = GetZjGzlDoc();
    if (doc && (id == 43034 || id == 43035 || id == 43029 || id == 43037 || id == 43038)) {
        if (id == 43034)
            doc->ToggleStored();
        else
            doc->ToggleLevel(id);
        // The toggles change flags only, and the rows follow them once LoadData runs again.
        // Command 43028 goes to the base in place of the toggle's own number.
        return CGdBaseView::OnCommand(43028);
    }
    return CGdBaseView::OnCommand(id);
}

// ===== The workload table ========================================================================

void CGdGzlDoc::LoadOpenParams()
{
    CGdZjGzlDoc::LoadOpenParams();
    // Has to follow the inherited call, which sets one total row.
    m_nTotalRows = 0;
}

bool CGdGzlDoc::IsReadOnly()
{
    return !CanEditGdWorkload(m_Business);
}

bool CGdGzlDoc::OpenWithParameters(const QStringList& parameters)
{
    bool found = false;
    // Stricter than the depreciation table: an absent business or one of another kind refuses the
    // opening, and nothing is computed in its place. The call stands first because it sets found.
    return LoadBusinessOfParameters(parameters, &found) && found && m_Business.yw == gdWorkload;
}

void CGdGzlDoc::LoadData()
{
    CGdBusinessArray assets, lines;
    // The assets decide which rows exist and the stored lines only supply numbers, so an asset
    // without a line still gets a row, with its workload cell as MakeEmptyRow left it.
    bool ok = LoadGdWorkloadAssets(m_pDb, m_Business, assets) >= 0;
    CGdBusinessRecord reader;
    // After a failed asset read the second read gets no flag to write to, so it cannot turn the
    // failure back into success.
    reader.LoadByNumber(m_pDb, 0, m_Business.HDO, m_Business.T, m_Business.DH, &lines, ok ? &ok : nullptr);
    m_rows.clear();
    m_rowFlags.clear();
    if (!ok) {
        KxError(m_pDb->LastError());
        return;
    }
    const int at = FindValueColumn(80);
    // One pass over the business's lines: an asset's workload is its last line's.
    QHash<QString, int> workload;
    if (at >= 0) {
        workload.reserve(lines.size());
        // insert replaces the value of a key already present: lines of 100 and then 120 for one
        // asset leave 120.
        for (const CGdBusinessRecord& line : std::as_const(lines))
            workload.insert(line.KNO, line.UY2);
    }
    for (const CGdBusinessRecord& asset : std::as_const(assets)) {
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        row[m_nShownColumns] = asset.KNO;
        // Without a workload column the hash stays empty, so a negative index is never used here.
        if (const auto it = workload.constFind(asset.KNO); it != workload.constEnd())
            row[at] = IntToText(*it);
        m_rows.append(row);
        m_rowFlags.append(flags);
    }
    FillCardColumns(0, assets, m_Business.HDO, false);
}

bool CGdGzlDoc::SaveData(int)
{
    m_nFailedRow = -1;
    m_strFailure.clear();
    const int at = FindValueColumn(80);
    if (at < 0)
        return false;
    QList<GdGzlEntry> entries;
    // One entry per row, in row order, so that the failed row reported by the save can serve as a
    // row index below. Rows the user did not touch are sent as well.
    for (int r = 0; r < m_rows.size(); ++r)
        entries.append({AssetCode(r), int(TextToLong(m_rows[r].value(at)))});
    if (SaveGdWorkload(m_pDb, m_Business, entries, &m_strFailure, &m_nFailedRow))
        return true;
    // The message comes after the lock is released; the view puts the cell under it.
    for (IKxDocView* view : GetViews()) {
        // Views of other classes are passed over, and a failure tied to no row leaves the cursor
        // where it is.
        if (auto* form = dynamic_cast<CGdGzlView*>(view); form && m_nFailedRow >= 0)
            form->SetCurrentCell(m_nFailedRow, at, QStringLiteral("TEXT"));
    }
    KxError(m_strFailure);
    return false;
}

void CGdGzlDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // Goes straight to CGdBaseDoc, past the depreciation table's override, which would keep the 原单
    // and 现提 commands in this table's menu.
    CGdBaseDoc::GetCommandText(command, remove, text);
}

void CGdGzlDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    CGdBaseDoc::MakeDefaultDefinition(definition);
    definition.sName = QStringLiteral("固定资产工作量表");
}

void CGdGzlDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddAssetColumns(definition, 1);
    AddQuantityColumns(definition, 45);
    AddLifeColumns(definition, false, 50);
    // Loading, saving, the cursor and the edit check all look this column up with
    // FindValueColumn(80), so its type has to stay in step with them.
    definition.AddColumn(180, 816, 0, 0, QStringLiteral("本月工作量/NUMBER 0/RIGHT/0000"));
    AddRemarkColumn(definition, false, 9);
    CKxDoc::MakeDefaultColumns(definition);
}

CGdGzlView::CGdGzlView(QWidget* parent) : CGdBaseView(parent)
{
}

CGdGzlView::~CGdGzlView() = default;

void CGdGzlView::ResetView()
{
    CGdBaseView::ResetView();
    // Placed after the base has reset the view, so that typing can start at the first asset.
    if (CGdBaseDoc* doc = GetGdDoc()) {
        const int at = doc->FindValueColumn(80);
        if (at >= 0 && !doc->m_rows.isEmpty())
            SetCurrentCell(0, at, QStringLiteral("TEXT"));
    }
}

bool CGdGzlView::IsCellEditable(int row, int column, const QString& area)
{
    CGdBaseDoc* doc = GetGdDoc();
    // A definition without the workload column gives a negative number here, which no real column
    // equals, so nothing is editable. The base can still refuse a cell that passes.
    if (!doc || area != QLatin1String("TEXT") || doc->AssetCode(row).isEmpty() || column != doc->FindValueColumn(80))
        return false;
    return CGdBaseView::IsCellEditable(row, column, area);
}

bool CGdGzlView::OnCommand(int id)
{
    // No rows are added to the table.
    if (id == 57601)
        return true;
    return CGdBaseView::OnCommand(id);
}
