/*
 * Builds small record dialogs by adding rows to the standard code-and-name template, and wires
 * them to the table dialogs that list the items. A table dialog first sets its table object,
 * record dialog, settings number and variant, then creates its views, and last puts the starting
 * code into the table. The record dialog exchanges its added fields by column name, so one class
 * serves several tables.
 */
#include "GdItemDlg.h"

#include "GdBis.h"
#include "GdFun.h"
#include "GdGb.h"
#include "KxEdit.h"
#include "KxLayout.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

CGdItemModifyDlg::CGdItemModifyDlg(int templateId, const QString& caption, int noteId, int measureId,
                                   CKxDatabase* db, QWidget* parent)
    : CKxTabModifyDlg(templateId, db, parent), m_noteId(noteId), m_measureId(measureId)
{
    // The template has to exist first: it supplies the grid that the rows below are appended to.
    BuildStandardTemplate();
    setWindowTitle(caption);
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    if (measureId)
        AddEditRow(row, measureId, QStringLiteral("&W.计量单位："));
    auto* noteLabel = new QLabel(QStringLiteral("&Q.备    注："), this);
    auto* note = new QPlainTextEdit(this);
    KxSetControlId(note, noteId);
    note->setMaximumHeight(60);
    noteLabel->setBuddy(note);
    grid->addWidget(noteLabel, row, 0, Qt::AlignTop);
    grid->addWidget(note, row++, 1);
    PutButtonsLast(row);
}

bool CGdItemModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (!m_pRecord)
        return true;
    // The column is looked up by name because its position may differ between the tables; a
    // negative index leaves the control alone.
    const int note = m_pRecord->FindColumn(QStringLiteral("NT"));
    if (note >= 0)
        DDX_Text(save, m_noteId, m_pRecord->TextValue(note));
    const int measure = m_pRecord->FindColumn(QStringLiteral("DW"));
    if (m_measureId && measure >= 0)
        DDX_Text(save, m_measureId, m_pRecord->TextValue(measure));
    return true;
}

CGdGbDlg::CGdGbDlg(CKxDatabase* db, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
    // Static, as the dialog keeps just a pointer to it: the object is built at the first opening
    // and outlives each dialog.
    static CGdGb table;
    m_tabs.m_pTableClass = &table;
    m_tabs.m_pRecordDlg = new CGdItemModifyDlg(865, QStringLiteral("固定资产国标分类"), 1022, 1021, m_pDatabase);
    m_tabs.m_nSettings = 1211;
    m_tabs.CreateViews();
    GetTable()->CodeValue() = code;
}

CGdBisDlg::CGdBisDlg(CKxDatabase* db, int selectMode, int kind, const QString& code)
    : CKxTabDlg(selectMode, 760, db, 0)
{
    static CGdBis ways(0);
    static CGdBis reasons(1);
    m_tabs.m_pTableClass = kind == 1 ? &reasons : &ways;
    m_tabs.m_pRecordDlg =
        new CGdItemModifyDlg(866, QStringLiteral("固定资产取得或退役原因"), 1032, 0, m_pDatabase);
    // Each kind keeps its own settings: 1212 for the ways, 1213 for the reasons.
    m_tabs.m_nSettings = 1212 + kind;
    m_tabs.m_nVariant = kind;
    m_tabs.CreateViews();
    GetTable()->CodeValue() = code;
}

CGdFunDlg::CGdFunDlg(CKxDatabase* db, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
    static CGdFun table;
    m_tabs.m_pTableClass = &table;
    m_tabs.m_pRecordDlg = new CGdItemModifyDlg(868, QStringLiteral("固定资产用途"), 1025, 0, m_pDatabase);
    m_tabs.m_nSettings = 1215;
    m_tabs.CreateViews();
    GetTable()->CodeValue() = code;
}
