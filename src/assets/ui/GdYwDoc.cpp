/*
 * Builds a report with one row per business line and hides the asset code, date, number and kind
 * behind the shown cells. The document reserves those cells when its parameters load, and LoadData
 * fills them through the same enum that the view uses to open a ledger or a business. A new hidden
 * cell therefore belongs in the enum before HIDDEN_CELLS, which doubles as their count.
 */
#include "GdYwDoc.h"

#include "GdLb.h"
#include "GdReportData.h"
#include "KxDatabase.h"
#include "KxPrompt.h"
#include "KxTabArray.h"

void CGdYwDoc::LoadOpenParams()
{
    CGdBaseDoc::LoadOpenParams();
    m_nKind = 1;
    // Set after the base call so that the base cannot overwrite it. HIDDEN_CELLS is 4, the room
    // LoadData needs behind the shown columns.
    m_nExtraCells = HIDDEN_CELLS;
}

void CGdYwDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CGdBaseDoc::GetCommandText(command, remove, text);
    if (command == 43043 || command == 43044) {
        remove = false;
        text = command == 43043 ? QStringLiteral("查账") : QStringLiteral("查业务");
    }
}

bool CGdYwDoc::IsCommandEnabled(int command)
{
    // The two commands are enabled here without asking the base class, which decides the others.
    return command == 43043 || command == 43044 || CGdBaseDoc::IsCommandEnabled(command);
}

void CGdYwDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    definition.AddColumn(170, 606, 0, 0, QStringLiteral("日期/STRING DIGIT/MID"));
    definition.AddColumn(171, 606, 0, 0, QStringLiteral("业务号/MDBSTRING/MID"));
    definition.AddColumn(172, 606, 0, 0, QStringLiteral("业务类型/MDBSTRING/MID"));
    definition.AddColumn(173, 2020, 0, 0, QStringLiteral("摘要/MDBSTRING/LEFT"));
    AddAssetColumns(definition, 1);
    AddClassColumns(definition, 10);
    AddQuantityColumns(definition, 45);
    AddLifeColumns(definition, true, 50);
    AddValueColumns(definition, 55);
    CKxDoc::MakeDefaultColumns(definition);
}

void CGdYwDoc::LoadData()
{
    CGdBusinessArray lines;
    // On failure the old rows remain, because clearing comes later.
    if (!LoadGdBusinessLines(m_pDb, Conditions(), lines)) {
        KxError(m_pDb->LastError());
        return;
    }
    m_rows.clear();
    m_rowFlags.clear();
    // Types 170 to 173 are looked up by their last two digits. A column that is not shown gives a
    // negative position, which set ignores.
    const int at[4] = {FindValueColumn(70), FindValueColumn(71), FindValueColumn(72), FindValueColumn(73)};
    for (int i = 0; i < lines.size(); ++i) {
        CGdBusinessRecord r = lines[i];
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        const auto set = [&](int position, const QString& text) {
            if (position >= 0 && position < row.size())
                row[position] = text;
        };
        set(m_nShownColumns + CELL_ASSET, r.KNO);
        set(m_nShownColumns + CELL_DATE, r.T);
        set(m_nShownColumns + CELL_NUMBER, r.DH);
        set(m_nShownColumns + CELL_KIND, QString::number(r.yw));
        // A business's date and number stand on its first line only.
        if (i == 0 || r.T != lines[i - 1].T)
            set(at[0], r.T.mid(4, 2) + u'.' + r.T.mid(6, 2));
        // Date and number are tested separately against the line above. A second business on
        // 20240531 thus shows its new number but no repeated 05.31.
        if (i == 0 || r.DH != lines[i - 1].DH)
            set(at[1], r.DH);
        set(at[2], r.GetKindName());
        set(at[3], r.GetSummaryText());
        m_rows.append(row);
        m_rowFlags.append(flags);
    }
    // Here lines matches the rows one to one, so the same index serves both.
    FillCardColumns(1, lines, GetUnitCode(), true);
    for (int kind = 0; kind <= 6; ++kind)
        FillClassColumns(kind, 10 + kind, 1, lines);
}

// ===== The view ==================================================================================

CGdYwView::CGdYwView(QWidget* parent) : CGdBaseView(parent)
{
}

CGdYwView::~CGdYwView() = default;

int CGdYwView::ShowCurrentCellChoices()
{
    OpenDetailLedger(CGdYwDoc::CELL_ASSET);
    return 1;
}

bool CGdYwView::OnCommand(int id)
{
    if (id == 43043) {
        OpenDetailLedger(CGdYwDoc::CELL_ASSET);
        return true;
    }
    if (id == 43044) {
        OpenBusiness(CGdYwDoc::CELL_DATE);
        return true;
    }
    return CGdBaseView::OnCommand(id);
}
