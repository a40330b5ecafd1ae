/*
 * Asks whether to save and whether to compute costs, handing both answers back through public
 * members. The option enters by the constructor, reaches the box in OnInitDialog and is read back
 * by Answer, which handles Yes and No. Cancel goes to the base class and leaves m_nResult at
 * IDCANCEL.
 */
#include "ChDocSaveDlg.h"

#include "KxLayout.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

CChDocSaveDlg::CChDocSaveDlg(bool computeCost, QWidget* parent)
    : CKxVrkDlg(884, nullptr, parent, 128), m_bComputeCost(computeCost ? 1 : 0)
{
    m_bEnterMovesFocus = false;
    setWindowTitle(QStringLiteral("存货单据保存"));
    const auto place = [this](QWidget* w, int id, int x, int y, int width, int height) {
        // Labels pass 0 and get no control id.
        if (id != 0)
            KxSetControlId(w, id);
        w->setGeometry(x, y, width, height);
    };
    place(new QLabel(QStringLiteral("当前单据发生了变化，保存吗？"), this), 0, 20, 16, 280, 20);
    place(new QCheckBox(QStringLiteral("在保存单据时，计算本单存货成本"), this), 1038, 20, 44, 280, 20);
    auto* yes = new QPushButton(QStringLiteral("&Y.是"), this);
    yes->setDefault(true);
    place(yes, 1086, 40, 80, 72, 24);
    place(new QPushButton(QStringLiteral("&N.否"), this), 1085, 120, 80, 72, 24);
    place(new QPushButton(QStringLiteral("&X.取消"), this), IDCANCEL, 200, 80, 72, 24);
    resize(300, 120);
}

CChDocSaveDlg::~CChDocSaveDlg() = default;

bool CChDocSaveDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    UpdateData(false);
    return true;
}

bool CChDocSaveDlg::DoDataExchange(bool save)
{
    if (!CKxVrkDlg::DoDataExchange(save))
        return false;
    DDX_Check(save, 1038, m_bComputeCost);
    return true;
}

bool CChDocSaveDlg::OnCommand(int id)
{
    if (id == 1086 || id == 1085) {
        Answer(id == 1086 ? IDYES : IDNO);
        return true;
    }
    return CKxVrkDlg::OnCommand(id);
}

// No also closes with IDOK, so m_nResult and not the dialog's return value tells the answers
// apart. If the exchange fails, the dialog stays open with m_nResult unchanged.
void CChDocSaveDlg::Answer(int result)
{
    if (!UpdateData(true))
        return;
    m_nResult = result;
    done(IDOK);
}
