/*
 * Lists the accounting parameters of one module and lets a user with right "05" change one of
 * them. Definitions come as a flat text list in which parameter i has its name at 2*i and its
 * options, separated by semicolons, at 2*i+1; the stored value is the index of an option. FillList
 * turns this into rows, and OnOK goes back from the selected row to the index, asks for a new
 * option and stores it.
 */
#include "LedgerParamDlg.h"

#include "BusyWindow.h"
#include "CwDataType.h"
#include "KxDatabase.h"
#include "KxListCtrl.h"
#include "KxOperationBackup.h"
#include "KxRights.h"
#include "KxText.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CLedgerParamDlg::CLedgerParamDlg(int module, CKxDatabase* db, QWidget* parent)
    : CKxVrkDlg(822, db, parent), m_nModule(module)
{
    auto* layout = new QVBoxLayout(this);
    m_pList = new CKxListCtrl(this);
    KxSetControlId(m_pList, 1016);
    layout->addWidget(m_pList);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* set = new QPushButton(QStringLiteral("&S.设置"), this);
    KxSetControlId(set, IDOK);
    auto* quit = new QPushButton(QStringLiteral("&X.退出"), this);
    KxSetControlId(quit, IDCANCEL);
    buttons->addWidget(set);
    buttons->addWidget(quit);
    layout->addLayout(buttons);
    resize(600, 320);
}

bool CLedgerParamDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    const bool mayChange = HasModuleRight(m_nModule, QStringLiteral("05"));
    // Without the right the button is hidden and disabled; OnOK tests the right again on its own.
    ShowItem(IDOK, mayChange ? 1 : 0, mayChange ? 1 : 0);
    const CKxDataType* module = FindModuleDataType(m_nModule, false);
    setWindowTitle(FormatString("核算参数(%s)", module ? module->m_strName : QString()));
    m_pList->SetColumns({QStringLiteral("标识"), QStringLiteral("参数名称"), QStringLiteral("参数值")}, {60, 300, 190});
    FillList();
    return true;
}

void CLedgerParamDlg::FillList()
{
    m_pList->DeleteAllRows();
    QStringList definitions;
    CCwDataType::LedgerParamDefinitions(m_nModule, &definitions, nullptr);
    // Parameters without a name are skipped, so a row's position is not its parameter index. The
    // id in column 0 carries the index plus one: index 2 becomes "A3". With options "x;y" a stored
    // 1 shows "y", and a value beyond the options shows an empty text.
    for (int i = 0; i < 12; ++i) {
        if (definitions[2 * i].isEmpty())
            continue;
        const int value = GetLedgerParam(m_nModule, i);
        m_pList->AddRow({QStringLiteral("A%1").arg(i + 1), definitions[2 * i],
                         definitions[2 * i + 1].split(u';').value(value)});
    }
}

void CLedgerParamDlg::OnOK()
{
    if (!HasModuleRight(m_nModule, QStringLiteral("05")))
        return;
    const QList<int> rows = m_pList->GetSelectedRows();
    if (rows.size() != 1)
        return;
    const QString id = m_pList->GetItemText(rows[0], 0);
    if (!id.startsWith(u'A'))
        return;
    // Reverses the id made by FillList: "A3" gives index 2, whose name is at 4 and options at 5.
    const int index = id.mid(1).toInt() - 1;
    QStringList definitions;
    CCwDataType::LedgerParamDefinitions(m_nModule, &definitions, nullptr);
    const int current = GetLedgerParam(m_nModule, index);
    const int chosen = ChooseOptionText(definitions.value(2 * index + 1), definitions.value(2 * index),
                                        QStringLiteral("选择核算参数"), current);
    // A negative result counts as no choice, and picking the current option again ends here too,
    // before any warning or backup.
    if (chosen < 0 || chosen == current)
        return;
    const QString word = m_nModule == 1 ? QStringLiteral("凭证") : QStringLiteral("单据");
    QString warning = QStringLiteral("核算参数用于刻划会计核算流程和方法，不宜轻易改动！")
        + QStringLiteral("若真要修改，在修改前系统会自动作一次数据备份。");
    // Parameter 0 governs how numbers are assigned, so its warning also tells the user where to
    // renumber.
    if (index == 0) {
        warning += FormatString("您改变了%s号编排方式，请在%s打开框中的右键菜单中", word, word)
            + FormatString("使用“重排%s号”功能，自动重排%s号。", word, word);
    }
    warning += QStringLiteral("\n你真的要修改此核算参数吗？");
    if (KxMessageBox(warning, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    // The backup and the exclusive use come first; the change itself is one transaction.
    if (!KxBackupBeforeOperation())
        return;
    if (!m_pDatabase->CheckExclusive(true))
        return;
    bool stored = false;
    {
        // The block limits the busy window to the storing; it is hidden before a message box
        // appears.
        CBusyWindow busy;
        QString message;
        stored = SetLedgerParam(m_pDatabase, m_nModule, index, chosen, &message);
        if (!stored) {
            busy.Hide();
            if (!message.isEmpty())
                KxMessageBox(message, MB_OK | MB_ICONHAND);
        }
    }
    // A database that is not on a server is reopened whether or not the change was stored, so this
    // has to stay ahead of the return below.
    if (!m_pDatabase->IsServer() && !m_pDatabase->Reopen())
        KxMessageBox(m_pDatabase->LastError(), MB_OK | MB_ICONHAND);
    if (!stored)
        return;
    FillList();
    // Refilling deletes the rows, so the changed parameter is selected again by its id, which
    // stays the same.
    m_pList->FindAndSelect(id);
}

void CLedgerParamDlg::OnCancel()
{
    CKxVrkDlg::OnCancel();
    // The numbering may have changed what the function box offers.
    if (CKxDataType* module = FindModuleDataType(m_nModule, false))
        module->RefreshFunctionTree();
}
