/*
 * Lets the user browse paying agencies and edit one, adding a manager and a multi-line note to the
 * standard record form. The dialog owns the setup of table, editor and views, and the editor moves
 * the two extra values after the base class has moved its own.
 */
#include "GzPayDlg.h"

#include "GzPay.h"
#include "KxEdit.h"
#include "KxLayout.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

CGzPayModifyDlg::CGzPayModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(870, db, parent)
{
    BuildStandardTemplate();
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    AddEditRow(row, 1029, QStringLiteral("&Z.负 责 人："));
    auto* noteLabel = new QLabel(QStringLiteral("&Q.备    注："), this);
    auto* note = new QPlainTextEdit(this);
    KxSetControlId(note, 1026);
    note->setMaximumHeight(60);
    noteLabel->setBuddy(note);
    grid->addWidget(noteLabel, row, 0, Qt::AlignTop);
    grid->addWidget(note, row++, 1);
    PutButtonsLast(row);
}

bool CGzPayModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (!m_pRecord)
        return true;
    // The columns are looked up by name at each exchange, so their position in the table doesn't
    // matter here.
    DDX_Text(save, 1029, m_pRecord->TextValue(m_pRecord->FindColumn(QStringLiteral("MGR"))));
    DDX_Text(save, 1026, m_pRecord->TextValue(m_pRecord->FindColumn(QStringLiteral("NT"))));
    return true;
}

bool CGzPayModifyDlg::InitForRecord()
{
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    // The value rule is set after the base class has accepted the record, and skipped if the
    // control isn't a CKxEdit.
    if (auto* manager = Item<CKxEdit>(1029))
        manager->SetValueSpec(QStringLiteral("MDBSTRING"), 12, -1);
    return true;
}

CGzPayDlg::CGzPayDlg(CKxDatabase* db, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
    // The static record is shared by each opening of the dialog, so the starting code is written
    // anew below.
    static CGzPay table;
    m_tabs.m_pTableClass = &table;
    m_tabs.m_pRecordDlg = new CGzPayModifyDlg(m_pDatabase, nullptr);
    m_tabs.CreateViews();
    GetTable()->CodeValue() = code;
}
