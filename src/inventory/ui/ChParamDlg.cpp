/*
 * Supplies the general parameter dialog with the inventory parameters: their texts, current
 * values, warnings and the call that stores a change. Behind them it adds rows for the additional
 * fields of the stock document types. A row's key carries class, kind, sign and part, and
 * OpenExtraRow reads them back out by position, so the key's layout must stay the same at both
 * ends.
 */
#include "ChParamDlg.h"

#include "ChDocFieldDlg.h"
#include "InventoryParams.h"
#include "KxListCtrl.h"
#include "KxText.h"
#include "StockDocEngine.h"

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

void CChParamDlg::AddExtraRows()
{
    // One reading of the dialog's file; the rows take their counts from it.
    (void)GetStockDocCardFields(0, 0, -1, 0, m_pDatabase);
    for (int kind = 0; kind <= 6; ++kind)
        for (const int sign : {1, -1})
            for (const int docClass : {2, 1, 0})
                for (const int part : {1, 0}) {
                    // The loops form 7 × 2 × 3 × 2 = 84 combinations, part 1 before part 0; those
                    // that are no valid document type give no row.
                    if (!IsValidStockDocType(docClass, kind, sign))
                        continue;
                    const int count = GetStockDocCardFields(docClass, kind, sign, part).size();
                    List()->AddRow({StockDocFieldSetKey(docClass, kind, sign, part),
                                    CStockDocEngine::GetDocTitle(part != 0, docClass, kind, sign, false)
                                        + QStringLiteral("附加信息"),
                                    count > 0 ? FormatString("共%d项", count) : QStringLiteral("未设置")});
                }
}

void CChParamDlg::OpenExtraRow(const QString& id, const QString& name)
{
    // "D1311" is read as class 1, kind 3, sign 1, part 1; an id of another shape is ignored.
    if (id.size() != 5 || !id.startsWith(u'D'))
        return;
    const int docClass = id.at(1).digitValue();
    const int kind = id.at(2).digitValue();
    const int sign = id.at(3) == u'1' ? 1 : -1;
    const int part = id.at(4).digitValue();
    // digitValue gives -1 for a character that is no digit. The sign needs no such test: whatever
    // is not '1' counts as -1.
    if (docClass < 0 || kind < 0 || part < 0)
        return;
    CChDocFieldDlg dlg(docClass, kind, sign, part, name, m_pDatabase);
    dlg.DoModal();
}
