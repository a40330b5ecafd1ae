/*
 * Common base of the fixed-asset report windows: it keeps the report conditions, offers the column
 * groups, fills their cells and opens related windows from a row. Conditions come from the
 * template's saved texts, pass through the query dialog and leave as a GdReportFilter, as head
 * notes and as print variables. The Add... methods declare columns under ids that the Fill...
 * methods look up again, so both must use the same base numbers; a column that is not placed is
 * skipped. Hidden cells behind the shown columns carry a row's asset code and group key, on which
 * totals, indents, pictures and the view's commands rely. Three process-wide slots let other code
 * replace the dialog, the document opener and the business viewer.
 */
#include "GdBaseDoc.h"

#include "FormDataType.h"
#include "Gd.h"
#include "GdLb.h"
#include "GdParams.h"
#include "GdQueryDlg.h"
#include "GdUs.h"
#include "GdReportData.h"
#include "ImageStore.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxImageShowDlg.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "LedgerMenus.h"

#include <QKeyEvent>
#include <QMenu>

#include <cmath>

namespace {

// A function-local static is built on first use, so the slot can be set from other static
// initialisers without depending on their order. While it is empty, AskOpenConditions shows its
// own dialog.
CGdBaseDoc::ConditionRunner& ConditionSlot()
{
    static CGdBaseDoc::ConditionRunner runner;
    return runner;
}

CGdBaseView::DocumentOpener& OpenerSlot()
{
    static CGdBaseView::DocumentOpener opener = [](int templateNumber, int form, const QStringList& parameters) {
        // Windows the catalogue does not list (the month-end tables) open by their template.
        return CFormDataType::OpenFormDocument(templateNumber, form, parameters) != nullptr ||
               CFormDataType::OpenTemplateDocument(templateNumber, form, parameters) != nullptr;
    };
    return opener;
}

// Starts empty; until SetBusinessViewer fills it, OpenBusiness shows nothing for the kinds that go
// through the viewer.
CGdBaseView::BusinessViewer& ViewerSlot()
{
    static CGdBaseView::BusinessViewer viewer;
    return viewer;
}

// The classification kinds with their member, print variable and caption.
struct KindEntry
{
    QString CGdBusinessRecord::*member;
    const char* variable;
    const char* caption;
};
// The index is the kind number passed to GetGdItemTableClass and also the position of the filter
// in the saved texts (4 + k). Reordering the entries would mix up saved conditions and tables.
const KindEntry kKinds[7] = {
    {&CGdBusinessRecord::LB, "#gd_lb", "内部类别"},       {&CGdBusinessRecord::GB, "#gd_gb", "国标类别"},
    {&CGdBusinessRecord::BULD, "#gd_buld", "取得方式"},   {&CGdBusinessRecord::DEP, "#gd_dep", "使用或管理部门"},
    {&CGdBusinessRecord::FUN, "#gd_fun", "用途"},         {&CGdBusinessRecord::US, "#gd_us", "使用状态"},
    {&CGdBusinessRecord::REMV, "#gd_remv", "退役原因"},
};

// The caption of a kind's table without its leading "固定资产".
QString TableCaption(int kind)
{
    int variant = 0;
    const auto table = GetGdItemTableClass(kind, &variant);
    // The prefix is four characters long, so "固定资产使用状态" becomes "使用状态". A kind without a table
    // class gives an empty caption.
    return table ? table->GetCaption(variant).mid(4) : QString();
}

// The whole item table of a kind as the report's unit sees it (departments: its own and the
// public ones); FALSE when it could not be read.
bool LoadKindTable(CKxDatabase* db, const QString& unit, int kind, std::unique_ptr<CKxTab>& table, int& variant,
                   CKxTabArray& records)
{
    table = GetGdItemTableClass(kind, &variant);
    if (!table)
        return false;
    bool ok = false;
    table->LoadByKey(db, variant, QString(), &records, CKxTab::MATCH_BRANCH, &unit, 0, QString(), &ok);
    return ok;
}

// Walks backwards because insert replaces an earlier entry: when a code occurs twice, the first
// record in the array wins. The values are positions, valid as long as the array is not changed.
QHash<QString, int> IndexByCode(const CKxTabArray& records)
{
    QHash<QString, int> index;
    for (int i = records.GetSize() - 1; i >= 0; --i)
        index.insert(records[i].CodeValue(), i);
    return index;
}

} // namespace

CGdBaseDoc::CGdBaseDoc() = default;
CGdBaseDoc::~CGdBaseDoc() = default;

// Returns the runner that was set before, so a caller can put it back afterwards.
// SetDocumentOpener and SetBusinessViewer work in the same way.
CGdBaseDoc::ConditionRunner CGdBaseDoc::SetConditionRunner(ConditionRunner runner)
{
    ConditionRunner previous = std::move(ConditionSlot());
    ConditionSlot() = std::move(runner);
    return previous;
}

bool CGdBaseDoc::Depreciates() const
{
    return GetFixedAssetParamInt(0, m_pDb) != 0;
}

bool CGdBaseDoc::UsesNationalCategories() const
{
    return GetFixedAssetParamInt(1, m_pDb) != 0;
}

// ===== Opening ===================================================================================

void CGdBaseDoc::LoadOpenParams()
{
    // The workload flag needs both depreciation and a category with the workload method;
    // AddLifeColumns uses it for the unit column and the captions.
    m_bWorkload = Depreciates() && CGdLb::HasWorkloadCategories(m_pDb) ? 1 : 0;
    m_nExtraCells = 1;
    m_nTotalRows = 1;
    // Positions: 0 and 1 dates, 2 range, 3 unreviewed, 4 to 10 the filters in kKinds order, 11 to
    // 14 the business types, 15 detail, 16 to 18 row class, column class and figure. SaveOpenMode
    // writes the same order.
    QStringList texts = m_pTemplate ? m_pTemplate->m_openModes : QStringList();
    // A list of another length is dropped whole: its positions cannot be trusted.
    if (texts.size() != kParameterCount) {
        texts = QStringList(kParameterCount, QString());
        // The defaults switch on all four business types, since a report with none of them would
        // select no type; the remaining texts stay empty.
        for (int i = 11; i <= 14; ++i)
            texts[i] = QStringLiteral("1");
        if (m_pTemplate)
            m_pTemplate->m_openModes = texts;
    }
    m_sDateFrom = texts[0];
    m_sDateTo = texts[1];
    m_bDateTo = TextToInt(texts[2]);
    m_bUnreviewed = TextToInt(texts[3]);
    // Starts from a blank record so that no field outside the seven filters carries over from an
    // earlier opening.
    m_Cond = CGdBusinessRecord();
    for (int k = 0; k < 7; ++k)
        m_Cond.*kKinds[k].member = texts[4 + k];
    m_bNew = TextToInt(texts[11]);
    m_bChange = TextToInt(texts[12]);
    m_bDepreciate = TextToInt(texts[13]);
    m_bRetire = TextToInt(texts[14]);
    m_bDetail = TextToInt(texts[15]);
    m_nRowClass = TextToInt(texts[16]);
    m_nColClass = TextToInt(texts[17]);
    m_nColFigure = TextToInt(texts[18]);
    m_nKind = 0;
}

void CGdBaseDoc::SaveOpenMode()
{
    if (m_pTemplate) {
        // Any text added here must be added at the same position in LoadOpenParams and counted in
        // kParameterCount, or the next opening drops the whole list for its length.
        QStringList texts = {m_sDateFrom, m_sDateTo, QString::number(m_bDateTo), QString::number(m_bUnreviewed)};
        for (int k = 0; k < 7; ++k)
            texts.append(m_Cond.*kKinds[k].member);
        for (int v : {m_bNew, m_bChange, m_bDepreciate, m_bRetire, m_bDetail, m_nRowClass, m_nColClass, m_nColFigure})
            texts.append(QString::number(v));
        // Set before the base method runs, so that the base already finds the new texts in the
        // template.
        m_pTemplate->m_openModes = texts;
    }
    CKxDoc::SaveOpenMode();
}

// Fills the dialog from the members and copies the answers back only after OK; a cancelled dialog
// leaves the conditions untouched and returns FALSE, which makes CanOpen refuse. An installed
// runner replaces the dialog completely and must set the members itself.
bool CGdBaseDoc::AskOpenConditions()
{
    const ConditionRunner& runner = ConditionSlot();
    if (runner)
        return runner(this);
    CGdQueryDlg dlg(m_pDb, m_nKind, m_entry.nForm);
    // Both dates take the dialog's one year.
    dlg.m_strYear = dlg.m_strYear1 = dlg.m_strYear2 = m_sDateFrom.left(4);
    // Dates are eight digits, year, month and day: 20240315 splits into 2024, 03 and 15. A shorter
    // or empty date gives empty parts.
    dlg.m_strMonth1 = m_sDateFrom.mid(4, 2);
    dlg.m_strDay1 = m_sDateFrom.mid(6, 2);
    dlg.m_strMonth2 = m_sDateTo.mid(4, 2);
    dlg.m_strDay2 = m_sDateTo.mid(6, 2);
    dlg.m_bRange = m_bDateTo;
    dlg.m_cond = m_Cond;
    dlg.m_bUnreviewed = m_bUnreviewed;
    const int types[4] = {m_bNew, m_bChange, m_bDepreciate, m_bRetire};
    for (int i = 0; i < 4; ++i)
        dlg.m_bTypes[i] = types[i];
    dlg.m_bDetail = m_bDetail;
    dlg.m_nRowClass = m_nRowClass;
    dlg.m_nColClass = m_nColClass;
    dlg.m_nColFigure = m_nColFigure;
    if (dlg.DoModal() != IDOK)
        return false;
    // Both dates are rebuilt with this one year, so a range cannot cross a year's end: 2024 with
    // 01/01 and 03/31 gives 20240101 to 20240331.
    const QString year = dlg.m_strYear1.isEmpty() ? dlg.m_strYear : dlg.m_strYear1;
    m_sDateFrom = year + dlg.m_strMonth1 + dlg.m_strDay1;
    // Without a range the end equals the start, so code that reads both dates sees a single day.
    m_sDateTo = dlg.m_bRange ? year + dlg.m_strMonth2 + dlg.m_strDay2 : m_sDateFrom;
    m_bDateTo = dlg.m_bRange;
    m_Cond = dlg.m_cond;
    m_bUnreviewed = dlg.m_bUnreviewed;
    m_bNew = dlg.m_bTypes[0];
    m_bChange = dlg.m_bTypes[1];
    m_bDepreciate = dlg.m_bTypes[2];
    m_bRetire = dlg.m_bTypes[3];
    m_bDetail = dlg.m_bDetail;
    m_nRowClass = dlg.m_nRowClass;
    m_nColClass = dlg.m_nColClass;
    m_nColFigure = dlg.m_nColFigure;
    return true;
}

bool CGdBaseDoc::CanOpen(int)
{
    return AskOpenConditions();
}

GdReportFilter CGdBaseDoc::Conditions() const
{
    GdReportFilter c;
    c.unit = GetUnitCode();
    c.dateFrom = m_sDateFrom;
    c.dateTo = m_sDateTo;
    c.unreviewed = m_bUnreviewed != 0;
    c.filter = m_Cond;
    // The order of the four types, new, change, depreciation and retirement, is the one the query
    // dialog uses in m_bTypes.
    c.types[0] = m_bNew != 0;
    c.types[1] = m_bChange != 0;
    c.types[2] = m_bDepreciate != 0;
    c.types[3] = m_bRetire != 0;
    return c;
}

// ===== Form defaults =============================================================================

void CGdBaseDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.nTopNum = 3;
    definition.nOpen = 0;
    definition.sName = CGdBusinessRecord::GetReportTitle(m_nKind, definition.nForm, false);
}

void CGdBaseDoc::SetDefaultFootFields(CFormDefinition& definition)
{
    definition.aNotes.clear();
    const struct
    {
        const char* note;
        const char* words;
        int percent;
        int use;
    } notes[] = {
        {"单位名", "单位：#co_name", 0, 0},      {"页码", "#normal_print第 #pp/#pt 页", 46, 1},
        {"套打页码", "", 47, 1},                 {"主管名", "主管：#co_manager", 70, 0},
        {"制表", "制表：#cur_opr_name", 85, 1},
    };
    // The first argument marks a foot note; UpdateHeadNotes keeps the notes with that mark when it
    // rebuilds the head.
    for (const auto& n : notes)
        definition.aNotes.append(
            CFormHeadNote(1, 0, n.percent, n.use, 0, QString::fromUtf8(n.note), QString::fromUtf8(n.words)));
}

// Drops the old head notes, keeps the foot notes and adds one note for each filter that is set, so
// it can run again after the conditions change without piling up notes.
void CGdBaseDoc::UpdateHeadNotes(CFormDefinition& definition)
{
    QList<CFormHeadNote> kept;
    for (const CFormHeadNote& note : std::as_const(definition.aNotes)) {
        if (note.bIsTail)
            kept.append(note);
    }
    definition.aNotes = kept;
    int count = 0;
    for (const KindEntry& kind : kKinds)
        count += (m_Cond.*kind.member).isEmpty() ? 0 : 1;
    int n = 0;
    for (const KindEntry& kind : kKinds) {
        if ((m_Cond.*kind.member).isEmpty())
            continue;
        // With an odd count the first note stands alone on its line.
        const int p = n > 0 && count % 2 ? n + 1 : n;
        const QString caption = QString::fromUtf8(kind.caption);
        definition.aNotes.append(CFormHeadNote(0, p / 2, p % 2 ? 65 : 0, 0, 0, caption,
                                               FormatString("%s：%s", caption, kind.variable)));
        ++n;
    }
    definition.aNotes.append(
        CFormHeadNote(0, count > 0 ? (count - 1) / 2 : 0, 45, 0, 0, QStringLiteral("时间"), QStringLiteral("#gd_term")));
}

void CGdBaseDoc::SetPrintVariables()
{
    SetPrintVariable(QStringLiteral("#gd_term"), FormatDateRangeText(m_sDateFrom, m_sDateTo, QString(), 1),
                     QStringLiteral("时间"));
    // Fills the variables that UpdateHeadNotes put in the notes, replacing a filter code by the
    // name in its table. An empty filter has no note and so needs no variable.
    for (int k = 0; k < 7; ++k) {
        const QString code = m_Cond.*kKinds[k].member;
        if (code.isEmpty())
            continue;
        int variant = 0;
        const auto table = GetGdItemTableClass(k, &variant);
        QString text = code;
        const QString unit = GetUnitCode();
        if (table && table->LoadByKey(m_pDb, variant, code, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0)
            text = table->NameValue();
        // A code no longer in its table shows as it is.
        SetPrintVariable(QString::fromUtf8(kKinds[k].variable), text,
                         table ? table->GetCaption(variant) : QString::fromUtf8(kKinds[k].caption));
    }
}

void CGdBaseDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CKxDoc::GetCommandText(command, remove, text);
    // Comes after the base call so that the picture command stays in the menu whatever the base
    // decided about it.
    if (command == 43050) {
        remove = false;
        text = QStringLiteral("图片");
    }
}

bool CGdBaseDoc::IsCommandEnabled(int command)
{
    if (command == 43050)
        return true;
    return CKxDoc::IsCommandEnabled(command);
}

bool CGdBaseDoc::OnCommand(int command)
{
    if (command == 43050) {
        ShowPictures(m_nCurrentRow);
        return true;
    }
    return CKxDoc::OnCommand(command);
}

bool CGdBaseDoc::ShowPictures(int row)
{
    return row >= 0 && ShowAssetPictures(m_pDb, GetUnitCode(), AssetCode(row));
}

// Returns FALSE without a message when the code is empty or no picture was read; the dialog is
// modal, and TRUE comes after it is closed.
bool CGdBaseDoc::ShowAssetPictures(CKxDatabase* db, const QString& unit, const QString& code)
{
    if (code.isEmpty())
        return false;
    CImageDataArray images;
    if (CImageStore::ReadItemImages(db, 21, images, code, unit) == 0)
        return false;
    CKxImageShowDlg dlg;
    dlg.SetImages(images);
    dlg.DoModal();
    return true;
}

// Prevents amounts from being added twice in kinds 2 and 3, where group rows already contain the
// rows under them. The hidden cell at m_nShownColumns is the asset code and the next one the group
// key. With detail only asset rows count; without it only the lowest groups do.
int CGdBaseDoc::AddRowToTotals(const QStringList& row, QList<double>& sums)
{
    if (m_nKind == 2 || m_nKind == 3) {
        const QString code = row.value(m_nShownColumns);
        if (m_bDetail) {
            if (code.isEmpty())
                return 0;
        } else {
            // A group row followed by one of its own sub-groups is summed through them. The
            // views hand the document's own row: its place is found without a search.
            const QStringList* first = m_rows.constData();
            const int index = &row >= first && &row < first + m_rows.size() ? int(&row - first)
                                                                              : int(m_rows.indexOf(row));
            if (index >= 0 && index + 1 < m_rows.size()) {
                const QString key = row.value(m_nShownColumns + 1);
                // Looking at the next row is enough because sub-groups directly follow their
                // group. For the keys 01, 0101, 0102, 02 the row 01 is left out and the other
                // three are summed. The last row has no follower and is summed.
                if (m_rows[index + 1].value(m_nShownColumns + 1).startsWith(key))
                    return 0;
            }
        }
    }
    return CKxDoc::AddRowToTotals(row, sums);
}

// Gives the card's description for rows of the text area that carry an asset code; group rows and
// other areas get an empty tip. The card is looked up again on each call.
QString CGdBaseDoc::GetCellTip(QString& text, void* view, int row, int column, const QString& area)
{
    Q_UNUSED(view);
    Q_UNUSED(column);
    text.clear();
    if (area == QLatin1String("TEXT") && !AssetCode(row).isEmpty())
        text = CGd::DescribeCard(m_pDb, GetUnitCode(), AssetCode(row));
    return text;
}

QString CGdBaseDoc::Cell(int row, int id) const
{
    const int position = FindValueColumn(id);
    return position < 0 ? QString() : m_rows.value(row).value(position);
}

// Ignores a position or row out of range, so the fillers can pass the -1 of a column that is not
// placed without testing it first.
void CGdBaseDoc::SetCell(int row, int position, const QString& text)
{
    if (position >= 0 && row >= 0 && row < m_rows.size() && position < m_rows[row].size())
        m_rows[row][position] = text;
}

// ===== Column builders ===========================================================================

void CGdBaseDoc::AddAssetColumns(CFormDefinition& definition, int b)
{
    // An offset with 100 added marks a column shown by default, as AddRemarkColumn does; the
    // others are offered but hidden. With base 1 the code column is declared as 101 and looked up
    // as 1, and the plain name as 3.
    const struct
    {
        int offset;
        const char* spec;
        int fact;
    } columns[] = {
        {100, "代码/STRING DIGIT/LEFT", 820},           {101, "名称规格及型号/MDBSTRING/LEFT", 3090},
        {2, "名称/MDBSTRING/LEFT", 2590},               {3, "规格型号/MDBSTRING/LEFT", 2590},
        {4, "座落或存放位置/MDBSTRING/LEFT", 2590},     {5, "权属/MDBSTRING/LEFT", 2590},
        {6, "制造或建造商/MDBSTRING/LEFT", 2590},       {107, "启用(取得)日期/MDBSTRING/LEFT", 1014},
    };
    for (const auto& c : columns)
        definition.AddColumn(b + c.offset, c.fact, 0, 0, QString::fromUtf8(c.spec));
}

void CGdBaseDoc::AddRemarkColumn(CFormDefinition& definition, bool shown, int id)
{
    definition.AddColumn(shown ? id + 100 : id, 3090, 0, 0, QStringLiteral("备注/MDBSTRING/LEFT"));
}

void CGdBaseDoc::AddQuantityColumns(CFormDefinition& definition, int b)
{
    // Offsets 0 to 3 must agree with FillQuantityColumns: number, unit, number with unit as one
    // text, salvage rate.
    definition.AddColumn(b + 100, 514, 0, 2, QStringLiteral("数量/NUMBER/RIGHT"));
    definition.AddColumn(b + 101, 208, 0, 0, QStringLiteral("单位/MDBSTRING/MID"));
    definition.AddColumn(b + 2, 614, 0, 0, QStringLiteral("数量/MDBSTRING/RIGHT/0000/0/数量和单位"));
    if (Depreciates())
        definition.AddColumn(b + 103, 408, 0, 0, QStringLiteral("残值率％/NUMBER/MID/0000"));
}

// Declares total and elapsed life twice, as plain numbers and as texts with their unit. The
// elapsed columns exist only with depreciation and the work unit only with workload categories,
// yet the offsets stay fixed, so FillLifeColumns can look up all five.
void CGdBaseDoc::AddLifeColumns(CFormDefinition& definition, bool combined, int b)
{
    const bool workload = m_bWorkload != 0;
    const QString life = combined ? GetLifeCaptionWithUnit(workload, 0) : GetLifeCaption(workload, 0);
    const QString done = combined ? GetLifeCaptionWithUnit(workload, 1) : GetLifeCaption(workload, 1);
    const bool depreciates = Depreciates();
    if (workload)
        definition.AddColumn(b, 608, 0, 0, QStringLiteral("工作量单位/MDBSTRING/MID"));
    definition.AddColumn(b + 1, 1018, 0, 0, life + QStringLiteral("/NUMBER/RIGHT/0000"));
    if (depreciates)
        definition.AddColumn(b + 2, 1018, 0, 0, done + QStringLiteral("/NUMBER/RIGHT/0000"));
    definition.AddColumn(b + 103, 1018, 0, 0, life + QStringLiteral("/MDBSTRING/RIGHT/0000/0/加单位"));
    if (depreciates)
        definition.AddColumn(b + 104, 1018, 0, 0, done + QStringLiteral("/MDBSTRING/RIGHT/0000/0/加单位"));
}

void CGdBaseDoc::AddValueColumns(CFormDefinition& definition, int b)
{
    definition.AddColumn(b + 100, 1416, 2, 2, QStringLiteral("原值/NUMBER/RIGHT"));
    if (Depreciates())
        definition.AddColumn(b + 101, 1416, 2, 2, QStringLiteral("累计折旧/NUMBER/RIGHT"));
}

void CGdBaseDoc::AddClassColumns(CFormDefinition& definition, int b)
{
    const bool national = UsesNationalCategories();
    const bool depreciates = Depreciates();
    // Kind j uses b + j for its code, b + j + 10 for its name and b + j + 20 for an extra fact,
    // which kinds 0 and 5 have. With b 10, usage state (5) takes 15, 25 and 35. Skipping the
    // national category moves no other id.
    for (int j = 0; j <= 6; ++j) {
        if (j == 1 && !national)
            continue;
        const QString caption = TableCaption(j);
        definition.AddColumn(b + j, 820, 0, 0, FormatString("%s码/STRING DIGIT/LEFT", caption));
        definition.AddColumn(b + j + 10, 1590, 0, 0, FormatString("%s/MDBSTRING/LEFT", caption));
        if (depreciates && j == 0)
            definition.AddColumn(b + 20, 1590, 0, 0, QStringLiteral("折旧方法/MDBSTRING/LEFT"));
        if (depreciates && j == 5)
            definition.AddColumn(b + 25, 490, 0, 0, QStringLiteral("折旧否/MDBSTRING/MID"));
    }
}

// Declares the total of one figure and then a column for each record of each classification table,
// with the record's code in the column text. FALSE from a table's load leaves that kind's columns
// out.
void CGdBaseDoc::AddClassBreakdownColumns(CFormDefinition& definition, int figure, int b)
{
    if (figure == 1 && !Depreciates())
        return;
    const QString name = figure == 0 ? QStringLiteral("原值") : QStringLiteral("累计折旧");
    definition.AddColumn(b % 100 + 100, 1416, 2, 2, name + QStringLiteral("/NUMBER/RIGHT"));
    const bool national = UsesNationalCategories();
    for (int i = 0; i <= 6; ++i) {
        if (i == 1 && !national)
            continue;
        std::unique_ptr<CKxTab> table;
        int variant = 0;
        CKxTabArray records;
        if (!LoadKindTable(m_pDb, GetUnitCode(), i, table, variant, records))
            continue;
        // The records of one kind share an id. With b 60 and original value, the total is 160,
        // kind 0 gets 61, and kind 2 gets 163, the added 100 making it the breakdown shown by
        // default.
        const int id = i + b % 100 + 1 + (figure == 0 && i == 2 ? 100 : 0);
        for (const CKxTab& r : records)
            definition.AddColumn(id, 1416, 2, 2,
                                 FormatString("%s/NUMBER/RIGHT/0011/0/%s %s", r.NameValue(), r.CodeValue(), name));
    }
}

// ===== Row fillers ===============================================================================

QHash<QString, QList<int>> CGdBaseDoc::IndexByAsset(const CGdBusinessArray& businesses)
{
    QHash<QString, QList<int>> index;
    for (int i = 0; i < businesses.size(); ++i)
        index[businesses[i].KNO].append(i);
    return index;
}

QList<int> CGdBaseDoc::BusinessesOfRow(int mode, int row, const CGdBusinessArray& businesses,
                                       const QHash<QString, QList<int>>& byAsset) const
{
    // In mode 1 row n stands for business n, and rows past the array have none. In other modes a
    // row stands for an asset and takes all businesses with its hidden code; group rows have no
    // code and get an empty list.
    if (mode == 1)
        return row < businesses.size() ? QList<int>{row} : QList<int>();
    const QString code = AssetCode(row);
    return code.isEmpty() ? QList<int>() : byAsset.value(code);
}

void CGdBaseDoc::FillAssetColumns(const GdCardIndex& cards, int b)
{
    QList<int> at;
    for (int k = 0; k <= 8; ++k)
        at.append(FindValueColumn(b + k));
    // When no asset column is placed, the walk over the rows is saved.
    if (std::all_of(at.cbegin(), at.cend(), [](int p) { return p < 0; }))
        return;
    const int texts[5] = {CGd::kName, CGd::kSpec, CGd::kPlace, CGd::kOwner, CGd::kMaker};
    for (int row = 0; row < m_rows.size(); ++row) {
        const QString code = AssetCode(row);
        if (code.isEmpty())
            continue;
        const CGd* card = cards.Find(code);
        // Written before the card is checked, so an asset whose card is not found still shows its
        // code.
        SetCell(row, at[0], code);
        if (!card)
            continue;
        const QString name = card->TextValue(CGd::kName);
        const QString spec = card->TextValue(CGd::kSpec);
        // A name "Lathe" with the specification "C620" becomes "Lathe(C620)"; without a
        // specification the name stands alone.
        SetCell(row, at[1], spec.isEmpty() ? name : FormatString("%s(%s)", name, spec));
        for (int k = 0; k < 5; ++k)
            SetCell(row, at[2 + k], card->TextValue(texts[k]));
        SetCell(row, at[7], FormatDateText(card->TextValue(CGd::kStart), QStringLiteral(".")));
        SetCell(row, at[8], card->TextValue(CGd::kNote));
    }
}

// Puts one position per id into `at`, with -1 for a column that is not placed, so that at[k] still
// belongs to b + k. FALSE means that none is placed and the caller can skip its work.
bool CGdBaseDoc::FindShownColumns(int b, int count, QList<int>& at) const
{
    at.clear();
    bool any = false;
    for (int k = 0; k < count; ++k) {
        at.append(FindValueColumn(b + k));
        any = any || at.last() >= 0;
    }
    return any;
}

// Calls `fill` with the first business of a row and passes over rows without one. Where an asset
// has several businesses the order of the array decides whose figures appear, so the caller must
// sort it accordingly.
void CGdBaseDoc::ForEachFirstBusiness(int mode, const CGdBusinessArray& businesses,
                                      const std::function<void(int, const CGdBusinessRecord&)>& fill) const
{
    const auto byAsset = IndexByAsset(businesses);
    for (int row = 0; row < m_rows.size(); ++row) {
        const QList<int> own = BusinessesOfRow(mode, row, businesses, byAsset);
        if (!own.isEmpty())
            fill(row, businesses[own.first()]);
    }
}

void CGdBaseDoc::FillQuantityColumns(int mode, const GdCardIndex& cards, const CGdBusinessArray& businesses, int b)
{
    QList<int> at;
    if (!FindShownColumns(b, 4, at))
        return;
    ForEachFirstBusiness(mode, businesses, [&](int row, const CGdBusinessRecord& r) {
        const CGd* card = cards.Find(r.KNO);
        const QString unit = card ? card->TextValue(CGd::kMeasure) : QString();
        SetCell(row, at[0], DoubleToText(r.NU));
        SetCell(row, at[1], unit);
        // A quantity of zero leaves the combined column empty, so that a unit does not stand
        // beside a nought; the number column is still written.
        if (std::fabs(r.NU) > 1e-7)
            SetCell(row, at[2], DoubleToText(r.NU) + unit);
        SetCell(row, at[3], DoubleToText(r.CZ));
    });
}

void CGdBaseDoc::FillLifeColumns(int mode, const GdCardIndex& cards, const CKxTabArray& categories,
                                 const CGdBusinessArray& businesses, int b)
{
    QList<int> at;
    if (!FindShownColumns(b, 5, at))
        return;
    const QHash<QString, int> byCode = IndexByCode(categories);
    ForEachFirstBusiness(mode, businesses, [&](int row, const CGdBusinessRecord& r) {
        const CGd* card = cards.Find(r.KNO);
        const QString workUnit = card ? card->TextValue(CGd::kWorkUnit) : QString();
        // The method comes from the category on the asset's card, not from the business. Without a
        // card or a known category it stays 0, and FormatPeriod gets that value.
        int method = 0;
        if (card) {
            const int found = byCode.value(card->TextValue(CGd::kLb), -1);
            // The cast relies on `categories` holding CGdLb records, as LoadCardsAndCategories
            // loads them.
            if (found >= 0)
                method = static_cast<const CGdLb&>(categories[found]).GetDepreciationMethod();
        }
        SetCell(row, at[0], workUnit);
        SetCell(row, at[1], IntToText(r.UY0));
        SetCell(row, at[2], IntToText(r.UY1));
        SetCell(row, at[3], CGd::FormatPeriod(r.UY0, method, workUnit));
        SetCell(row, at[4], CGd::FormatPeriod(r.UY1, method, workUnit));
    });
}

void CGdBaseDoc::FillValueColumns(int mode, const CGdBusinessArray& businesses, int b)
{
    QList<int> at;
    if (!FindShownColumns(b, 2, at))
        return;
    ForEachFirstBusiness(mode, businesses, [&](int row, const CGdBusinessRecord& r) {
        SetCell(row, at[0], DoubleToText(r.MY0));
        SetCell(row, at[1], DoubleToText(r.MY1));
    });
}

// Loads the categories without a unit and the cards for the given one. The cards are not tried
// when the categories fail, so the error shown is that of the load that failed; callers need not
// report it again.
bool CGdBaseDoc::LoadCardsAndCategories(const QString& unit, GdCardIndex& cards, CKxTabArray& categories)
{
    bool ok = false;
    CGdLb().LoadByKey(m_pDb, 0, QString(), &categories, CKxTab::MATCH_BRANCH, nullptr, 0, QString(), &ok);
    if (ok && cards.Load(m_pDb, unit))
        return true;
    KxError(m_pDb->LastError());
    return false;
}

// Fixes the id blocks of the card reports: asset 1 to 9, quantity 45 to 48, life 50 to 54, values
// 55 and 56. The columns must be declared with the same bases, or their cells stay empty.
void CGdBaseDoc::FillCardColumns(int mode, const CGdBusinessArray& businesses, const QString& unit, bool values)
{
    GdCardIndex cards;
    CKxTabArray categories;
    LoadCardsAndCategories(unit, cards, categories);
    FillAssetColumns(cards, 1);
    FillQuantityColumns(mode, cards, businesses, 45);
    FillLifeColumns(mode, cards, categories, businesses, 50);
    if (values)
        FillValueColumns(mode, businesses, 55);
}

// Writes the code, name and extra fact of one classification for each row, taken from the row's
// first business. If later businesses differ, a mark is added once to show that there is more than
// one value. `id` is the base of the block plus the kind.
void CGdBaseDoc::FillClassColumns(int kind, int id, int mode, const CGdBusinessArray& businesses)
{
    if (kind == 1 && !UsesNationalCategories())
        return;
    const int codeAt = FindValueColumn(id), nameAt = FindValueColumn(id + 10);
    const bool extraKind = Depreciates() && (kind == 0 || kind == 5);
    const int extraAt = extraKind ? FindValueColumn(id + 20) : -1;
    if (codeAt < 0 && nameAt < 0 && extraAt < 0)
        return;
    std::unique_ptr<CKxTab> table;
    int variant = 0;
    CKxTabArray records;
    // A report that shows only the codes needs no query; the record lookup then finds nothing and
    // the names stay empty.
    if (nameAt >= 0 || extraAt >= 0)
        LoadKindTable(m_pDb, GetUnitCode(), kind, table, variant, records);
    const QHash<QString, int> byCode = IndexByCode(records);
    const auto record = [&](const QString& code) -> const CKxTab* {
        const int found = byCode.value(code, -1);
        return found < 0 ? nullptr : &records[found];
    };
    const auto extraText = [&](const QString& code) {
        const CKxTab* r = extraKind ? record(code) : nullptr;
        if (!r)
            return QString();
        // extraKind lets only kinds 0 and 5 reach these casts: the depreciation method of a
        // category and the depreciated flag of a usage state.
        if (kind == 0)
            return static_cast<const CGdLb*>(r)->GetMethodName();
        return static_cast<const CGdUs*>(r)->Depreciated() != 0 ? QStringLiteral("√") : QString();
    };
    const QString more = QStringLiteral("；…");
    const auto byAsset = IndexByAsset(businesses);
    for (int row = 0; row < m_rows.size(); ++row) {
        const QList<int> own = BusinessesOfRow(mode, row, businesses, byAsset);
        if (own.isEmpty())
            continue;
        CGdBusinessRecord first = businesses[own.first()];
        const QString firstCode = *first.GetClassField(kind);
        QString code = firstCode;
        QString name;
        if (!firstCode.isEmpty() && record(firstCode))
            name = record(firstCode)->NameValue();
        QString extra = extraText(firstCode);
        bool codeDone = false, nameDone = false, extraDone = false;
        // For the codes 01, 01, 02 the cell becomes "01；…"; a further 03 adds nothing because the
        // done flag is set.
        for (int i = 1; i < own.size(); ++i) {
            CGdBusinessRecord r = businesses[own[i]];
            const QString other = *r.GetClassField(kind);
            if (!codeDone && other != firstCode) {
                code += more;
                codeDone = true;
            }
            if (!nameDone && other != firstCode) {
                name += more;
                nameDone = true;
            }
            // Compares the texts, not the codes: two categories with the same method mark the code
            // and the name but leave the method unmarked.
            if (!extraDone && extraText(other) != extraText(firstCode)) {
                extra += more;
                extraDone = true;
            }
        }
        // A code already written into the row, such as one set when the row was built, is kept.
        if (codeAt >= 0 && m_rows[row].value(codeAt).isEmpty())
            SetCell(row, codeAt, code);
        SetCell(row, nameAt, name);
        SetCell(row, extraAt, extra);
    }
}

void CGdBaseDoc::IndentSubRows()
{
    // A negative row class means that the report is not grouped, so there is nothing to indent.
    if (m_nRowClass < 0)
        return;
    const int at[3] = {FindValueColumn(1), FindValueColumn(2), FindValueColumn(3)};
    // Two spaces for every earlier row whose key begins this row's key, an asset row of the
    // same key excepted; the earlier keys are counted, not walked, so a long report stays
    // linear in its rows.
    QHash<QString, int> groups, assets;
    // Suppose group rows 01 and 0101 are followed by two assets with the key 0101. The rows get 0,
    // 2, 4 and 4 spaces: an asset counts both groups above it, but not the other asset of its own
    // key.
    for (int b = 0; b < m_rows.size(); ++b) {
        const QString key = HiddenCell(b, 1);
        int earlier = 0;
        for (int length = 0; length <= key.size(); ++length) {
            const QString prefix = key.left(length);
            earlier += groups.value(prefix);
            if (length < key.size())
                earlier += assets.value(prefix);
        }
        if (earlier > 0) {
            const QString indent(2 * earlier, u' ');
            for (int position : at) {
                if (position >= 0)
                    m_rows[b][position].prepend(indent);
            }
        }
        // Counted after the row itself is handled, so a row does not indent itself.
        ++(AssetCode(b).isEmpty() ? groups : assets)[key];
    }
}

// ===== The view ==================================================================================

CGdBaseView::CGdBaseView(QWidget* parent) : CForthView(parent)
{
}

CGdBaseView::~CGdBaseView() = default;

// Gives null when the view has no document or one of another class; the commands below test for
// it.
CGdBaseDoc* CGdBaseView::GetGdDoc() const
{
    return dynamic_cast<CGdBaseDoc*>(GetDocument());
}

CGdBaseView::DocumentOpener CGdBaseView::SetDocumentOpener(DocumentOpener opener)
{
    DocumentOpener previous = std::move(OpenerSlot());
    OpenerSlot() = std::move(opener);
    return previous;
}

bool CGdBaseView::OpenDocument(int templateNumber, int form, const QStringList& parameters)
{
    return OpenerSlot() && OpenerSlot()(templateNumber, form, parameters);
}

CGdBaseView::BusinessViewer CGdBaseView::SetBusinessViewer(BusinessViewer viewer)
{
    BusinessViewer previous = std::move(ViewerSlot());
    ViewerSlot() = std::move(viewer);
    return previous;
}

// `offset` is the hidden cell that holds the asset code in the report at hand. A group row has
// none and is refused before the right is checked.
void CGdBaseView::OpenDetailLedger(int offset)
{
    CGdBaseDoc* doc = GetGdDoc();
    if (!doc)
        return;
    const QString code = doc->HiddenCell(m_cur.nRow, offset);
    if (code.isEmpty()) {
        KxError(QStringLiteral("不是一项固定资产！"));
        return;
    }
    if (!HasModuleRight(21, QStringLiteral("20"))) {
        KxError(QStringLiteral("你没有固定资产明细账查询权限！"));
        return;
    }
    if (OpenerSlot())
        OpenerSlot()(301, 0, {doc->GetUnitCode(), code});
}

// Reads date, number and kind of the business from three neighbouring hidden cells, starting at
// `offset`. A row without a date is no business and is passed over silently.
void CGdBaseView::OpenBusiness(int offset)
{
    CGdBaseDoc* doc = GetGdDoc();
    if (!doc)
        return;
    if (!HasModuleRight(21, QStringLiteral("09"))) {
        KxError(QStringLiteral("你没有固定资产业务查询权限！"));
        return;
    }
    const int row = m_cur.nRow;
    const QString date = doc->HiddenCell(row, offset);
    const QString number = doc->HiddenCell(row, offset + 1);
    if (date.isEmpty())
        return;
    const int kind = TextToInt(doc->HiddenCell(row, offset + 2));
    if (kind == gdWorkload || kind == gdDepreciation) {
        // A workload business opens its entry table, as the business list does; the
        // depreciation table would compute the next month instead.
        const int templateNumber = kind == gdWorkload ? 308 : 309;
        OpenDocument(templateNumber, 0, {doc->GetUnitCode(), date, number});
        return;
    }
    if (ViewerSlot())
        ViewerSlot()(doc->m_pDb, doc->GetUnitCode(), date, number);
}

// The commands depend only on having a report document, not on the row; whether the row suits is
// tested when the command runs.
bool CGdBaseView::IsCommandEnabled(int command)
{
    if (command == 43043 || command == 43044 || command == 43050)
        return GetGdDoc() != nullptr;
    return CForthView::IsCommandEnabled(command);
}

bool CGdBaseView::OnCommand(int id)
{
    CGdBaseDoc* doc = GetGdDoc();
    if (doc && id == 43050) {
        // The document's own picture command uses m_nCurrentRow, so it is brought in line with the
        // view's cursor first.
        doc->m_nCurrentRow = m_cur.nRow;
        doc->ShowPictures(m_cur.nRow);
        // The command counts as handled even when the row has no picture, so the base view does
        // not process it again.
        return true;
    }
    return CForthView::OnCommand(id);
}

void CGdBaseView::InsertMenuItems(QMenu* menu, bool business)
{
    if (!menu)
        return;
    // Each action goes in before the same anchor, so they appear in the order of the calls, with
    // the separator last. With a null anchor Qt appends them at the end of the menu.
    QAction* before = LedgerMenuAnchor(menu, true);
    const auto add = [&](int id, const QString& text) {
        auto* action = new QAction(text, menu);
        // The action carries its command number as data and is connected to nothing here, so
        // whoever runs the menu must read that number and pass it on.
        action->setData(id);
        action->setEnabled(IsCommandEnabled(id));
        menu->insertAction(before, action);
    };
    add(43043, QStringLiteral("查明细账"));
    if (business)
        add(43044, QStringLiteral("查业务"));
    add(43050, QStringLiteral("图片 ...\tF8"));
    menu->insertSeparator(before);
}

void CGdBaseView::keyPressEvent(QKeyEvent* e)
{
    // The key works only without modifiers and takes the same path as the menu item whose text
    // names F8; accepting the event keeps it from passing on to the parent widget.
    if (e->key() == Qt::Key_F8 && e->modifiers() == Qt::NoModifier) {
        e->accept();
        OnCommand(43050);
        return;
    }
    CForthView::keyPressEvent(e);
}
