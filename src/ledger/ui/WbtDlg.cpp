/*
 * Adapts the generic coded-table dialogs to currencies. The record dialog adds one edit to the
 * standard layout, exchanges it with the record and stops a blank unit before the base class
 * saves. The table dialog must hand over table class and record dialog before CreateViews.
 */
#include "WbtDlg.h"

#include "KxEdit.h"
#include "KxPrompt.h"
#include "Wbt.h"

#include <QGridLayout>

CWbtModifyDlg::CWbtModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(778, db, parent)
{
    BuildStandardTemplate();
    setWindowTitle(QStringLiteral("外币"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    AddEditRow(row, 1408, QStringLiteral("&W.币值单位："));
    PutButtonsLast(row);
}

bool CWbtModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (m_pRecord)
        DDX_Text(save, 1408, m_pRecord->TextValue(CWbt::kUnit));
    return true;
}

bool CWbtModifyDlg::CheckAndSave()
{
    if (m_pRecord && m_pRecord->TextValue(CWbt::kUnit).trimmed().isEmpty()) {
        KxMessageBox(QStringLiteral("币值单位不能为空！"), MB_OK | MB_ICONHAND);
        if (QWidget* edit = GetDlgItem(1408))
            edit->setFocus();
        return false;
    }
    return CKxTabModifyDlg::CheckAndSave();
}

CWbtDlg::CWbtDlg(int selectMode, CKxDatabase* db, QWidget* parent) : CKxTabDlg(selectMode, 760, db, 0, parent)
{
    // Static because the tab view is given only its address, which must outlive this constructor.
    static CWbt table;
    m_tabs.m_pTableClass = &table;
    m_tabs.m_pRecordDlg = new CWbtModifyDlg(m_pDatabase, nullptr);
    m_nUnitCheckMode = -1;
    m_tabs.m_nVariant = 0;
    m_tabs.CreateViews();
}
