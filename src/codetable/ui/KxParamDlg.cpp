/*
 * Lists a module's parameters with the text of their current option and changes one at a time.
 * Definitions gives a flat list of caption and option pairs, FillList turns it into rows with the
 * ids A1, A2 and so on, and OnOK turns the id of the selected row back into the index for
 * CurrentValue, Warning and Apply. Values are not cached, so the list is filled again after a
 * change was tried.
 */
#include "KxParamDlg.h"

#include "BusyWindow.h"
#include "KxDataType.h"
#include "KxListCtrl.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CKxParamDlg::CKxParamDlg(int module, const QString& right, CKxDatabase* db, QWidget* parent)
    : CKxVrkDlg(822, db, parent), m_nModule(module), m_strRight(right)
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

QString CKxParamDlg::Title() const
{
    const CKxDataType* module = FindModuleDataType(m_nModule, false);
    return FormatString("核算参数(%s)", module ? module->m_strName : QString());
}

QString CKxParamDlg::Warning(int, int) const
{
    return QStringLiteral("核算参数用于刻划会计核算流程和方法，不宜轻易改动！") +
           QStringLiteral("若真要修改，在修改前系统会自动作一次数据备份。");
}

bool CKxParamDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    setWindowTitle(Title());
    ShowItem(IDOK, 1, HasModuleRight(m_nModule, m_strRight) ? 1 : 0);
    m_pList->SetColumns({QStringLiteral("标识"), QStringLiteral("参数名称"), QStringLiteral("参数值")}, {60, 300, 190});
    FillList();
    return true;
}

void CKxParamDlg::FillList()
{
    m_pList->DeleteAllRows();
    const QStringList definitions = Definitions();
    // Parameter i has its caption at 2i and its options at 2i+1; of five strings A1 and A2 are
    // listed and the unpaired last one is ignored. A current value outside the options gives an
    // empty text.
    for (int i = 0; 2 * i + 1 < definitions.size(); ++i)
        m_pList->AddRow({QStringLiteral("A%1").arg(i + 1), definitions[2 * i],
                         definitions[2 * i + 1].split(u';').value(CurrentValue(i))});
    AddExtraRows();
}

void CKxParamDlg::OnOK()
{
    if (!HasModuleRight(m_nModule, m_strRight))
        return;
    const QList<int> rows = m_pList->GetSelectedRows();
    if (rows.size() != 1)
        return;
    const QString id = m_pList->GetItemText(rows[0], 0);
    if (!id.startsWith(u'A')) {
        OpenExtraRow(id, m_pList->GetItemText(rows[0], 1));
        FillList();
        m_pList->FindAndSelect(id);
        return;
    }
    // A3 becomes index 2, with its caption at 4 and its options at 5. An id without a number gives
    // index -1, which the range test stops.
    const int index = id.mid(1).toInt() - 1;
    const QStringList definitions = Definitions();
    if (index < 0 || 2 * index + 1 >= definitions.size())
        return;
    const int current = CurrentValue(index);
    const int chosen = ChooseOptionText(definitions[2 * index + 1], definitions[2 * index],
                                        QStringLiteral("选择核算参数"), current);
    // Picking the option already in force ends here too, so the warning and Apply come only for a
    // real change.
    if (chosen < 0 || chosen == current)
        return;
    const QString warning = Warning(index, chosen) + QStringLiteral("\n你真的要修改此核算参数吗？");
    if (KxMessageBox(warning, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    bool stored = false;
    QString message;
    {
        // The inner block destroys the busy object before KxError can open its message.
        CBusyWindow busy;
        stored = Apply(index, chosen, &message);
    }
    if (!stored && !message.isEmpty())
        KxError(message);
    FillList();
    m_pList->FindAndSelect(id);
}

void CKxParamDlg::OnCancel()
{
    CKxVrkDlg::OnCancel();
    if (CKxDataType* module = FindModuleDataType(m_nModule, false))
        module->RefreshFunctionTree();
}
