/*
 * Recomputes the cost of outbound stock from a chosen month onwards and shows the outcome in the
 * dialog itself. The constructor lays out the controls by id, OnInitDialog restores the month used
 * last and prepares the explanation, and DoDataExchange moves m_strText to and from the read-only
 * edit. CheckAndSave checks the right and the month, runs the costing and puts its report where
 * the explanation stood. The start month travels as one string, year followed by month, both to
 * the costing and to the registry.
 */
#include "ChCaculateBenDlg.h"

#include "BusyWindow.h"
#include "KxApp.h"
#include "KxLayout.h"
#include "KxRights.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"
#include "StockCosting.h"
#include "VoucherBook.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString kStartMonth = QStringLiteral("ChCaculateBenDlg_TT");

QString Explanation()
{
    return QStringLiteral("　　操作说明：\r\n"
                          "　　一般来说，在做出库业务时，系统就即时生成出库货物的成本，所以一般是不用再次生成"
                          "出库货物的成本的。但是，由于在多用户操作时，单据保存顺序可能与单号顺序不一致；单据"
                          "保存后又修改、删除、插入过单据，这些原因可能导致原先计算的出库成本不再正确。因此有"
                          "必要按月重新计算出库货物的成本。\r\n"
                          "　　按月重新计算出库成本时，要求指定重算起始月，系统就会重新计算起始月及其后月份出库"
                          "货物的成本。但是，若存货模块连接着复式账模块，那些已做成本凭证的出库单据是不能重新计"
                          "算成本的。因此，若存货连接着复式账，建议平时仅做入库单的成本凭证、销售收入凭证，月末"
                          "所有单据都处理完毕后，再执行此功能计算出库单据的成本，然后再做各类出库业务成本的会计"
                          "凭证，一个月一类出库业务一张凭证即可。一个月出库业务会计凭证生成后，应不要再操作本月"
                          "单据和重新计算出库业务单据的成本！");
}

} // namespace

CChCaculateBenDlg::CChCaculateBenDlg(CKxDatabase* db, QWidget* parent) : CKxVrkDlg(826, db, parent, 128)
{
    setWindowTitle(QStringLiteral("按月计算出库存货成本"));
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("开始月份："), this);
    grid->addWidget(label, 0, 0);
    for (int i = 0; i < 2; ++i) {
        auto* combo = new QComboBox(this);
        KxSetControlId(combo, 2004 + i);
        grid->addWidget(combo, 0, 1 + i);
    }
    auto* text = new QPlainTextEdit(this);
    KxSetControlId(text, 1038);
    text->setReadOnly(true);
    text->setMinimumSize(420, 220);
    grid->addWidget(text, 1, 0, 1, 4);
    auto* run = new QPushButton(QStringLiteral("&S.开始计算"), this);
    KxSetControlId(run, IDOK);
    run->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(run);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 4);
}

bool CChCaculateBenDlg::DoDataExchange(bool save)
{
    CKxVrkDlg::DoDataExchange(save);
    if (auto* text = Item<QPlainTextEdit>(1038)) {
        if (save)
            m_strText = text->toPlainText();
        else
            text->setPlainText(m_strText);
    }
    return true;
}

bool CChCaculateBenDlg::OnInitDialog()
{
    QString month;
    CRegistryKey::GetString(HKEY_CURRENT_USER, KxApp().GetAppRegistryKey(), kStartMonth, month);
    if (!month.isEmpty()) {
        // The stored value is year and month run together: "202403" gives 2024 and 03. Nothing
        // stored leaves both fields as they were.
        m_strYear = month.left(4);
        m_strMonth = month.mid(4);
    }
    // The open year's months.
    m_nFirstYear = GetAppEnvironment().m_nPY;
    CKxVrkDlg::OnInitDialog();
    m_strText = Explanation();
    // m_strText is set after the base class has initialised, so this second exchange is what
    // brings the explanation into the edit.
    UpdateData(false);
    return true;
}

bool CChCaculateBenDlg::CheckAndSave()
{
    // Asked here first; the run checks the right again itself.
    if (!HasModuleRight(7, QStringLiteral("70")))
        return FailAt(IDCANCEL, QStringLiteral("你无此权限！"));
    const COperatingEnvironment& env = GetAppEnvironment();
    // The month is compared within the open year alone: with m_nMM at 3, month 03 is refused and
    // 04 passes. Other years are left to CanEditYearData.
    if (m_strYear.toInt() == env.m_nPY && m_strMonth.toInt() <= env.m_nMM)
        return FailAt(2005, QStringLiteral("起始月已经月结！"));
    if (!CanEditYearData(m_strYear)) {
        if (QWidget* year = GetDlgItem(2004))
            year->setFocus();
        return false;
    }
    const QString from = m_strYear + m_strMonth;
    QString report;
    {
        // The inner scope destroys the busy window before the report is displayed.
        CBusyWindow busy;
        // A failure that brings its own report keeps that text; the general message stands in when
        // the report is empty.
        if (CostOutboundDocumentsFromMonth(m_pDatabase, from, &report) < 0 && report.isEmpty())
            report = QStringLiteral("计算失败！");
    }
    m_strText = report;
    UpdateData(false);
    // The month is remembered whatever the costing returned.
    const bool stored = CRegistryKey::SetString(HKEY_CURRENT_USER, KxApp().GetAppRegistryKey(), kStartMonth, from);
    Q_UNUSED(stored);
    return false;
}
