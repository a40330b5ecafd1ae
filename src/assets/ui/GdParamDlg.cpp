#include "GdParamDlg.h"

#include "BusyWindow.h"
#include "GdParams.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxListCtrl.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kModule = 21;
}

CGdParamDlg::CGdParamDlg(CKxDatabase* db, QWidget* parent) : CKxVrkDlg(822, db, parent)
{
    auto* layout = new QVBoxLayout(this);
    m_pList = new CKxListCtrl(this);
    KxSetControlId(m_pList, 1016);
    layout->addWidget(m_pList);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* set = new QPushButton(QStringLiteral("&S.设置"), this);
    KxSetControlId(set, IDOK);
    set->setDefault(true);
    auto* quit = new QPushButton(QStringLiteral("&X.退出"), this);
    KxSetControlId(quit, IDCANCEL);
    buttons->addWidget(set);
    buttons->addWidget(quit);
    layout->addLayout(buttons);
    resize(600, 260);
}

bool CGdParamDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    const CKxDataType* module = FindModuleDataType(kModule, false);
    setWindowTitle(QStringLiteral("核算参数(%1)").arg(module ? module->m_strName : QStringLiteral("固定资产")));
    ShowItem(IDOK, 1, HasModuleRight(kModule, QStringLiteral("80")) ? 1 : 0);
    m_pList->SetColumns({QStringLiteral("标识"), QStringLiteral("参数名称"), QStringLiteral("参数值")}, {60, 300, 190});
    FillList();
    return true;
}

void CGdParamDlg::FillList()
{
    m_pList->DeleteAllRows();
    QString captions[10], defaults[5];
    DefineFixedAssetParams(captions, defaults);
    for (int i = 0; i < 5; ++i)
        m_pList->AddRow({QStringLiteral("A%1").arg(i + 1), captions[2 * i],
                         FixedAssetParamChoiceText(i, GetFixedAssetParamInt(i, m_pDatabase))});
}

void CGdParamDlg::OnOK()
{
    if (!HasModuleRight(kModule, QStringLiteral("80")))
        return;
    const QList<int> rows = m_pList->GetSelectedRows();
    if (rows.size() != 1)
        return;
    const QString id = m_pList->GetItemText(rows[0], 0);
    if (!id.startsWith(u'A'))
        return;
    const int index = id.mid(1).toInt() - 1;
    QString captions[10], defaults[5];
    DefineFixedAssetParams(captions, defaults);
    if (index < 0 || index > 4)
        return;
    const int current = GetFixedAssetParamInt(index, m_pDatabase);
    const int chosen = ChooseOptionText(captions[2 * index + 1], captions[2 * index], QStringLiteral("选择核算参数"),
                                        current);
    if (chosen < 0 || chosen == current)
        return;
    QString warning = QStringLiteral("核算参数用于刻划会计核算流程和方法，不宜轻易改动！")
                      + QStringLiteral("若真要修改，在修改前系统会自动作一次数据备份。");
    if (index == 3 && chosen != 1)
        warning += QStringLiteral("取消固定资产模块与复账的连接后，可能没法将他们再连接起来，务请慎之又慎。");
    warning += QStringLiteral("\n你真的要修改此核算参数吗？");
    if (KxMessageBox(warning, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    bool stored = false;
    QString message;
    {
        CBusyWindow busy;
        stored = SetFixedAssetParam(m_pDatabase, index, chosen, &message);
    }
    if (!stored && !message.isEmpty())
        KxError(message);
    FillList();
    m_pList->FindAndSelect(id);
}

void CGdParamDlg::OnCancel()
{
    CKxVrkDlg::OnCancel();
    if (CKxDataType* module = FindModuleDataType(kModule, false))
        module->RefreshFunctionTree();
}
