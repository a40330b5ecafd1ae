/*
 * Plugs the fixed-asset parameters into the generic parameter dialog by overriding its captions,
 * current value, warning and apply steps, with the same index naming the parameter in each of
 * them.
 */
#include "GdParamDlg.h"

#include "GdParams.h"

CGdParamDlg::CGdParamDlg(CKxDatabase* db, QWidget* parent) : CKxParamDlg(21, QStringLiteral("80"), db, parent)
{
    resize(600, 260);
}

QStringList CGdParamDlg::Definitions() const
{
    QString captions[10], defaults[5];
    DefineFixedAssetParams(captions, defaults);
    return QStringList(std::begin(captions), std::end(captions));
}

int CGdParamDlg::CurrentValue(int index) const
{
    return GetFixedAssetParamInt(index, m_pDatabase);
}

QString CGdParamDlg::Warning(int index, int chosen) const
{
    QString text = CKxParamDlg::Warning(index, chosen);
    // Appended to the base warning, so setting parameter 3 to anything but 1 shows both texts.
    if (index == 3 && chosen != 1)
        text += QStringLiteral("取消固定资产模块与复账的连接后，可能没法将他们再连接起来，务请慎之又慎。");
    return text;
}

bool CGdParamDlg::Apply(int index, int chosen, QString* message)
{
    return SetFixedAssetParam(m_pDatabase, index, chosen, message);
}
