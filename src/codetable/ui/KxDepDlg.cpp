/*
 * Builds the department record dialog and the departments dialog on the general table dialogs. The
 * record dialog adds a manager and a note row to the standard template and ties them to record
 * columns found by name. The departments dialog chooses a table class by variant and hands m_tabs
 * its settings before the views are created.
 */
#include "KxDepDlg.h"

#include "KxDep.h"
#include "KxEdit.h"
#include "KxLayout.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

// ===== CKxDepModifyDlg =====================================================================

CKxDepModifyDlg::CKxDepModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(870, db, parent)
{
    BuildStandardTemplate();
    setWindowTitle(QString::fromUtf8("部门"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    AddEditRow(row, 1029, QString::fromUtf8("&Z.负 责 人："));
    auto* noteLabel = new QLabel(QString::fromUtf8("&Q.备    注："), this);
    auto* note = new QPlainTextEdit(this);
    KxSetControlId(note, 1026);
    note->setMaximumHeight(60);
    noteLabel->setBuddy(note);
    grid->addWidget(noteLabel, row, 0, Qt::AlignTop);
    grid->addWidget(note, row++, 1);
    PutButtonsLast(row);
}

bool CKxDepModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (!m_pRecord)
        return true;
    const int manager = m_pRecord->FindColumn(QStringLiteral("MGR"));
    const int note = m_pRecord->FindColumn(QStringLiteral("NT"));
    // A table without the column gives a negative index; the control is then left alone.
    if (manager >= 0)
        DDX_Text(save, 1029, m_pRecord->TextValue(manager));
    if (note >= 0)
        DDX_Text(save, 1026, m_pRecord->TextValue(note));
    return true;
}

bool CKxDepModifyDlg::InitForRecord()
{
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    if (auto* manager = Item<CKxEdit>(1029))
        manager->SetValueSpec(QStringLiteral("MDBSTRING"), 12, -1);
    return true;
}

// ===== CKxDepDlg ===========================================================================

CKxDepDlg::CKxDepDlg(CKxDatabase* db, int selectMode, int variant, int unitFillMode, int unitCheckMode,
                     const QString& code, const QString* rootCode, int templateId, int createViews)
    : CKxTabDlg(selectMode, templateId, db, 0, nullptr, nullptr)
{
    // Static because m_tabs keeps just a pointer: the two table classes outlive each dialog and
    // are shared by all of them.
    static CKxDep payroll;
    static CKxDep assets;
    assets.m_nVariant = 21;
    // Every variant other than 21 gets the payroll class.
    m_tabs.m_pTableClass = variant == 21 ? &assets : &payroll;
    m_tabs.m_pRecordDlg = new CKxDepModifyDlg(m_pDatabase, nullptr);
    m_nUnitFillMode = unitFillMode;
    // Every department dialog shares one remembered page.
    m_tabs.m_nSettings = 1001;
    m_nUnitCheckMode = unitCheckMode;
    m_tabs.m_nVariant = variant;
    // With createViews 0 the caller has to create the views and set the code and root itself.
    if (createViews) {
        m_tabs.CreateViews();
        GetTable()->CodeValue() = code;
        // An explicit root wins. Otherwise, in a table with a class level, the first character is
        // the root: code "203" gives "2".
        if (rootCode)
            GetRoot()->CodeValue() = *rootCode;
        else if (GetTable()->HasClassLevel(variant))
            GetRoot()->CodeValue() = code.left(1);
    }
}
