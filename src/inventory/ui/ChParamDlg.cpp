#include "ChParamDlg.h"

#include "BusyWindow.h"
#include "InventoryParams.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxListCtrl.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CChParamDlg::CChParamDlg(CKxDatabase* db, QWidget* parent) : CKxVrkDlg(822, db, parent)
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
    resize(600, 360);
}

bool CChParamDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    setWindowTitle(QStringLiteral("存货核算参数"));
    const bool mayChange = HasModuleRight(7, QStringLiteral("02"));
    ShowItem(IDOK, 1, mayChange ? 1 : 0);
    m_pList->SetColumns({QStringLiteral("标识"), QStringLiteral("参数名称"), QStringLiteral("参数值")}, {60, 300, 190});
    FillList();
    return true;
}

void CChParamDlg::FillList()
{
    m_pList->DeleteAllRows();
    QStringList names;
    InitInventoryParamTexts(&names, nullptr);
    for (int i = 0; i < kInventoryParamCount; ++i)
        m_pList->AddRow({QStringLiteral("A%1").arg(i + 1), names[2 * i],
                         InventoryParamChoiceText(i, GetInventoryParamInt(i, m_pDatabase))});
}

void CChParamDlg::OnOK()
{
    if (!HasModuleRight(7, QStringLiteral("02")))
        return;
    const QList<int> rows = m_pList->GetSelectedRows();
    if (rows.size() != 1)
        return;
    const QString id = m_pList->GetItemText(rows[0], 0);
    if (!id.startsWith(u'A'))
        return;
    const int index = id.mid(1).toInt() - 1;
    QStringList names;
    InitInventoryParamTexts(&names, nullptr);
    const int current = GetInventoryParamInt(index, m_pDatabase);
    const int chosen = ChooseOptionText(names.value(2 * index + 1), names.value(2 * index),
                                        QStringLiteral("选择核算参数"), current);
    if (chosen < 0 || chosen == current)
        return;
    QString warning = QStringLiteral("核算参数用于刻划存货核算流程和方法，不宜轻易改动！")
                      + QStringLiteral("若真要修改，在修改前系统会自动作一次数据备份。");
    if (index == 1 && chosen == 0)
        warning += QStringLiteral("删除存货与复账的连接后，可能没法将他们再连接起来，务请慎之又慎。");
    if (index == 6 || index == 7)
        warning += QStringLiteral("在修改后系统会自动重新编排单据号。");
    warning += QStringLiteral("\n你真的要修改此核算参数吗？");
    if (KxMessageBox(warning, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    bool stored = false;
    QString message;
    {
        CBusyWindow busy;
        stored = SetInventoryParam(m_pDatabase, index, chosen, &message);
    }
    if (!stored) {
        if (!message.isEmpty())
            KxError(message);
        return;
    }
    FillList();
    m_pList->FindAndSelect(id);
}

void CChParamDlg::OnCancel()
{
    CKxVrkDlg::OnCancel();
    if (CKxDataType* module = FindModuleDataType(7, false))
        module->RefreshFunctionTree();
}
