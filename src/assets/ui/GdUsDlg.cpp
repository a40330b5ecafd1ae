/*
 * Extends the standard record dialog with a depreciation check box and a note, bound by control
 * ids 1024 and 1023, and opens it from a tabbed list of usage states. When fixed-asset parameter 0
 * is zero, the record dialog hides the check box and clears the flag behind it.
 */
#include "GdUsDlg.h"

#include "GdParams.h"
#include "GdUs.h"
#include "KxLayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

CGdUsModifyDlg::CGdUsModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(867, db, parent)
{
    BuildStandardTemplate();
    setWindowTitle(QStringLiteral("固定资产使用状态"));
    // The grid comes from BuildStandardTemplate, so that call has to be first. New rows start at
    // rowCount(), and PutButtonsLast then needs the final row number.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    auto* depreciated = new QCheckBox(QStringLiteral("提折旧"), this);
    KxSetControlId(depreciated, 1024);
    grid->addWidget(depreciated, row++, 1);
    auto* noteLabel = new QLabel(QStringLiteral("&Q.备    注："), this);
    auto* note = new QPlainTextEdit(this);
    KxSetControlId(note, 1023);
    note->setMaximumHeight(60);
    noteLabel->setBuddy(note);
    grid->addWidget(noteLabel, row, 0, Qt::AlignTop);
    grid->addWidget(note, row++, 1);
    PutButtonsLast(row);
}

bool CGdUsModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (auto* record = dynamic_cast<CGdUs*>(m_pRecord)) {
        DDX_Check(save, 1024, record->Depreciated());
        DDX_Text(save, 1023, record->TextValue(CGdUs::kNote));
    }
    return true;
}

bool CGdUsModifyDlg::InitForRecord()
{
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    const bool on = GetFixedAssetParamInt(0, m_pDatabase) != 0;
    if (!on) {
        if (auto* record = dynamic_cast<CGdUs*>(m_pRecord))
            record->Depreciated() = 0;
        // Passing false moves data from the record to the controls, so the box shows the cleared
        // flag.
        UpdateData(false);
    }
    GetDlgItem(1024)->setVisible(on);
    GetDlgItem(1024)->setEnabled(on);
    return true;
}

CGdUsDlg::CGdUsDlg(CKxDatabase* db, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
    // Static, because m_tabs keeps a pointer to it.
    static CGdUs table;
    m_tabs.m_pTableClass = &table;
    m_tabs.m_pRecordDlg = new CGdUsModifyDlg(m_pDatabase, nullptr);
    m_tabs.m_nSettings = 1214;
    m_tabs.CreateViews();
    GetTable()->CodeValue() = code;
}
