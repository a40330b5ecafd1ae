#include "ChParamDlg.h"

#include "InventoryParams.h"

CChParamDlg::CChParamDlg(CKxDatabase* db, QWidget* parent) : CKxParamDlg(7, QStringLiteral("02"), db, parent)
{
}

QString CChParamDlg::Title() const
{
    return QStringLiteral("存货核算参数");
}

QStringList CChParamDlg::Definitions() const
{
    QStringList names;
    InitInventoryParamTexts(&names, nullptr);
    return names.mid(0, 2 * kInventoryParamCount);
}

int CChParamDlg::CurrentValue(int index) const
{
    return GetInventoryParamInt(index, m_pDatabase);
}

QString CChParamDlg::Warning(int index, int chosen) const
{
    QString warning = QStringLiteral("核算参数用于刻划存货核算流程和方法，不宜轻易改动！")
                      + QStringLiteral("若真要修改，在修改前系统会自动作一次数据备份。");
    if (index == 1 && chosen == 0)
        warning += QStringLiteral("删除存货与复账的连接后，可能没法将他们再连接起来，务请慎之又慎。");
    if (index == 6 || index == 7)
        warning += QStringLiteral("在修改后系统会自动重新编排单据号。");
    return warning;
}

bool CChParamDlg::Apply(int index, int chosen, QString* message)
{
    return SetInventoryParam(m_pDatabase, index, chosen, message);
}
