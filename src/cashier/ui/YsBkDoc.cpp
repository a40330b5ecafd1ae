/*
 * Holds one bank slip with the records it refers to and lays them out as the cells of a bank form.
 * InitDocument sets up an empty slip from the open parameters; LoadData then looks up the maker,
 * the receiving account, the auxiliary items and both fund accounts and ends in BuildCardCells,
 * which reads only what these lookups left in the members. The receiving account has to be loaded
 * before the auxiliary items, because it may rewrite or clear their codes. A caller that changes a
 * code in m_slip must therefore run the matching load before it rebuilds the cells.
 */
#include "YsBkDoc.h"

#include "CwDataType.h"
#include "KxContext.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxRights.h"
#include "KxText.h"
#include "OperatingEnvironment.h"
#include "OverlayPrintSetDlg.h"
#include "SlipKind.h"
#include "YsPrinters.h"

#include <QDate>

namespace {

constexpr int kParameterCount = 8;

// Ways 1 and 2 are remittances: the card names places and banks by remittance.
bool IsRemittance(int way)
{
    return way == 1 || way == 2;
}

} // namespace

CYsBkDoc::CYsBkDoc()
{
    for (CCwPrj& item : m_aux)
        item = CCwPrj(-1);
}

CYsBkDoc::~CYsBkDoc() = default;

std::function<bool(CYsBkDoc*)>& CYsBkDoc::OpenDialog()
{
    static std::function<bool(CYsBkDoc*)> dialog;
    return dialog;
}

// With a template the reference is to the template's own list, so writing through it also changes
// what other users of that template read. Without one the list belongs to this document alone.
QStringList& CYsBkDoc::OpenParameters()
{
    return m_pTemplate ? m_pTemplate->m_openModes : m_ownParameters;
}

QString CYsBkDoc::GetCardTitle(int page)
{
    Q_UNUSED(page);
    switch (GetWay()) {
    case 0:
        return QStringLiteral("拨款凭证");
    case 1:
        return QStringLiteral("信汇凭证");
    case 2:
        return QStringLiteral("电汇凭证");
    default:
        return QStringLiteral("转账凭证");
    }
}

int CYsBkDoc::GetTitleHeight(int page)
{
    Q_UNUSED(page);
    return 10;
}

// Once a payee code is set, the loaded payee record decides and Fs is ignored. m_funds[1] must
// therefore belong to MNO[1]: after a change of the code, LoadFundAccount(1) comes first.
int CYsBkDoc::GetWay() const
{
    return m_slip.MNO[1].isEmpty() ? m_slip.Fs : m_funds[1].Way();
}

void CYsBkDoc::InitDocument()
{
    if (!m_pDb)
        m_pDb = KxContext().GetDatabase();
    m_card.SetMargins(10, 20, 10, 250, 0);
    QStringList& parameters = OpenParameters();
    // A list of any other length counts as not filled and is replaced whole, so the indexes 0 to 7
    // are valid below. The date of new slips joins the year m_nPY to today's month and day: 2023
    // on 5 March gives 20230305.
    if (parameters.size() != kParameterCount) {
        parameters = QStringList(kParameterCount, QString());
        const QDate today = QDate::currentDate();
        parameters[0] = today.toString(QStringLiteral("yyyyMM"));
        parameters[4] = QString::number(GetAppEnvironment().m_nPY) + today.toString(QStringLiteral("MMdd"));
    }
    m_slip.Clear();
    m_slip.LB = 0;
    m_slip.T = parameters[4];
    m_slip.KNO = parameters[5];
    m_slip.MNO[0] = parameters[6];
    m_slip.OPNO[0] = KxContext().GetOperatorCode();
    m_slip.typ = GetDefaultAccountChart();
    // The comparison copy starts equal to the slip, so a document nobody has touched does not
    // count as modified.
    m_stored = m_slip;
    m_printOnSave = TextToInt(parameters[7]) != 0 ? 1 : 0;
    m_editable = 1;
    CCwPrj::GetAuxGroups(m_pDb, m_groups);
}

bool CYsBkDoc::CanOpen(int mode)
{
    Q_UNUSED(mode);
    return !OpenDialog() || OpenDialog()(this);
}

void CYsBkDoc::SaveOpenMode()
{
    QStringList& parameters = OpenParameters();
    // The length is made right first, or the assignments below could run out of range. Parameters
    // 0 to 4 are left alone here; saving a slip changes them elsewhere.
    if (parameters.size() != kParameterCount)
        parameters = QStringList(kParameterCount, QString());
    parameters[5] = m_slip.KNO;
    parameters[6] = m_slip.MNO[0];
    parameters[7] = QString::number(m_printOnSave);
    CKxCardDoc::SaveOpenMode();
}

int CYsBkDoc::GetDefaultAccountChart()
{
    const int chart = GetLedgerParam(2, 2, m_pDb);
    return chart == 0 ? -1 : chart == 1 ? 1 : 2;
}

void CYsBkDoc::LoadData()
{
    m_makerName = m_slip.OPNO[0].isEmpty() ? QString() : GetOperatorName(m_slip.OPNO[0]);
    LoadReceivingAccount();
    for (int p = 0; p < 5; ++p)
        LoadAuxItem(p);
    LoadFundAccount(0);
    LoadFundAccount(1);
    BuildCardCells();
}

// Works on the slip itself and not just on the display: the K texts are adjusted to the groups the
// account asks for. The first character of a K text is the group and the rest the item's code,
// which LoadAuxItem, the card and the entry form all rely on.
void CYsBkDoc::LoadReceivingAccount()
{
    const int chart = m_slip.typ;
    m_accountCaption = chart < 0 ? QString() : QString(chart == 1 ? u'复' : u'单') + QStringLiteral("式账科目：");
    m_account = CCwPrj(chart < 0 ? 2 : chart);
    if (!m_slip.KNO.isEmpty() && chart >= 0) {
        const QString unit = GetUnitCode();
        // An unknown code is kept in a fresh record, so that the code stays while nothing of a
        // failed lookup shows beside it.
        if (m_account.LoadByKey(m_pDb, chart, m_slip.KNO, nullptr, CKxTab::MATCH_KEY, &unit, 0) <= 0) {
            m_account = CCwPrj(chart);
            m_account.CodeValue() = m_slip.KNO;
        }
    }
    // Bit p opens position p even when the account asks for no group there: a value of 5, binary
    // 101, opens positions 0 and 2.
    const int openPositions = GetLedgerParam(2, 3, m_pDb);
    for (int p = 0; p < 5; ++p) {
        m_auxCaptions[p].clear();
        QString& k = m_slip.K[p];
        int g = chart < 0 ? -1 : m_account.GetAuxGroup(p);
        if (g < 0) {
            // Where the account names no group, an open position keeps its code and takes the
            // group from the first digit. A closed one is emptied, so that no code chosen for an
            // earlier account stays in the slip.
            if (openPositions & (1 << p))
                g = k.isEmpty() ? -1 : k.left(1).toInt();
            else
                k.clear();
        } else {
            // The account's group replaces the leading digit and the code behind it stays: group 3
            // turns 1205 into 3205, and an empty text into 3, a group without an item.
            k = QString::number(g) + k.mid(1);
        }
        if (g >= 0 && g < m_groups.size())
            m_auxCaptions[p] = m_groups[g].NameValue() + QStringLiteral("：");
    }
}

// A text of at most one character has a group but no item, and the record stays empty. The lookup
// needs the group digit; it is cut from the found code afterwards, so 3205 is held as 205.
void CYsBkDoc::LoadAuxItem(int position)
{
    CCwPrj& item = m_aux[position];
    const QString& k = m_slip.K[position];
    item = CCwPrj(-1);
    if (k.size() <= 1)
        return;
    const QString unit = GetUnitCode();
    if (item.LoadByKey(m_pDb, -1, k, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0)
        item.CodeValue() = item.CodeValue().mid(1);
    else
        item.NameValue().clear();
}

// Side 0 is the payer, side 1 the payee. The record is reset before the code is tested, so
// clearing a code also clears the account shown before.
void CYsBkDoc::LoadFundAccount(int side)
{
    m_funds[side] = CBk();
    const QString& code = m_slip.MNO[side];
    if (code.isEmpty())
        return;
    const QString unit = GetUnitCode();
    m_funds[side].LoadByKeyDefault(m_pDb, code, nullptr, CKxTab::MATCH_KEY, &unit, 0);
}

// The order of these calls fixes the index of each cell, and CYsBkFrmView::OnUpdate places its
// controls by index. There are 27 cells, or 31 for a remittance, which needs two more on either
// side; adding or moving a cell means adapting the indexes there.
void CYsBkDoc::BuildCardCells()
{
    const int way = GetWay();
    const bool remit = IsRemittance(way);
    m_card.title.text = GetCardTitle(0);
    m_card.cells.clear();
    // Captions are centred and left out when overprinting; values are left-aligned and printed.
    const auto caption = [this](const QString& text, int l, int t, int r, int b, int lb, int tb, int rb, int bb,
                                int printed = 0) { m_card.AddCell(text, l, t, r, b, lb, tb, rb, bb, printed, 6, 1); };
    const auto value = [this](const QString& text, int l, int t, int r, int b, int lb, int tb, int rb, int bb) {
        m_card.AddCell(text, l, t, r, b, lb, tb, rb, bb, 1, 0, 0);
    };
    const QString& date = m_slip.T;
    caption(QStringLiteral("开单："), 0, 0, 100, 10, 0, 0, 0, 0, 1);
    value(m_makerName, 100, 0, 350, 10, 0, 0, 0, 0);
    caption(remit ? QStringLiteral("委托日期：") : QStringLiteral("拨款日期："), 350, 0, 520, 10, 0, 0, 0, 0);
    value(QStringLiteral("%1年 %2月 %3日").arg(date.left(4), date.mid(4, 2), date.mid(6, 2)), 520, 0, 1250, 10, 0, 0, 0, 0);
    caption(QStringLiteral("№"), 1250, 0, 1310, 10, 0, 0, 0, 0);
    value(m_slip.DH, 1310, 0, 1580, 10, 0, 0, 0, 0);
    for (int p = 0; p < 2; ++p) {
        // The payer fills the left half, 0 to 790, and the payee the right half, 790 to 1580.
        // Border value 2 goes to the outer edge and 1 to the line between them: 2 - p is 2 for the
        // payer, 1 + p is 2 for the payee.
        const int x = 790 * p;
        const int e = x + 790;
        const CBk& fund = m_funds[p];
        const QString who = p == 1 ? QStringLiteral("收") : remit ? QStringLiteral("汇") : QStringLiteral("付");
        caption(who + (remit ? QStringLiteral("\\款\\人") : QStringLiteral("\\款\\单\\位")), x, 10, x + 90, 40, 2 - p, 2,
                1, 1);
        caption(QStringLiteral("全  称"), x + 90, 10, x + 205, 20, 1, 2, 1, 1);
        value(fund.TextValue(CBk::kHolder), x + 205, 10, e, 20, 1, 2, 1 + p, 1);
        caption(remit ? QStringLiteral("帐  号\\或住址") : QStringLiteral("帐  号"), x + 90, 20, x + 205, 30, 1, 1, 1, 1);
        value(fund.TextValue(CBk::kBankNo), x + 205, 20, e, 30, 1, 1, 1 + p, 1);
        if (!remit) {
            caption(QStringLiteral("开  户\\银  行"), x + 90, 30, x + 205, 40, 1, 1, 1, 1);
            value(fund.TextValue(CBk::kBranch), x + 205, 30, e, 40, 1, 1, 1 + p, 1);
        } else {
            const QString side = p == 0 ? QStringLiteral("出") : QStringLiteral("入");
            caption(QStringLiteral("汇  ") + side + QStringLiteral("\\地  点"), x + 90, 30, x + 205, 40, 1, 1, 1, 1);
            value(fund.TextValue(CBk::kBranchAddress), x + 205, 30, x + 460, 40, 1, 1, 1, 1);
            caption(QStringLiteral("汇") + side + QStringLiteral("行\\名  称"), x + 460, 30, x + 580, 40, 1, 1, 1, 1);
            value(fund.TextValue(CBk::kBranch), x + 580, 30, e, 40, 1, 1, 1 + p, 1);
        }
    }
    caption(QStringLiteral("金额人民币\\（大写）"), 0, 40, 205, 50, 2, 1, 1, 1);
    value(GetAmountInWords(m_slip.My), 205, 40, 1140, 50, 1, 1, 1, 1);
    value(QStringLiteral("￥") + FormatNumber(m_slip.My, 0, 2, 2), 1140, 40, 1580, 50, 1, 1, 2, 1);
    caption(remit ? QStringLiteral("汇款用途") : QStringLiteral("用途"), 0, 50, 205, 60, 2, 1, 1, 2);
    value(m_slip.Mry, 205, 50, 790, 60, 1, 1, 1, 2);
    caption(QStringLiteral("科目"), 790, 50, 875, 60, 1, 1, 1, 2);
    // A lone group digit counts as no item and leaves the cell empty; 3205 is shown as (205)
    // followed by the item's name.
    value(m_slip.K[0].size() < 2 ? QString() : QStringLiteral("(%1)%2").arg(m_slip.K[0].mid(1), m_aux[0].NameValue()),
          875, 50, 1580, 60, 1, 1, 2, 2);
}

void CYsBkDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base class answers first, so that the cases below have the last word on its text and its
    // removal mark.
    CKxCardDoc::GetCommandText(command, remove, text);
    switch (command) {
    case 43007:
        text = QStringLiteral("删除");
        remove = false;
        break;
    case 43047:
        text = QStringLiteral("生成记账凭证");
        remove = false;
        break;
    case 43051:
        text = QStringLiteral("套打设置");
        remove = false;
        break;
    case 43052:
        text = QStringLiteral("套打");
        remove = false;
        break;
    case 57601:
    case 57634:
    case 57635:
    case 57637:
    case 57643:
    case 57644:
        remove = true;
        break;
    default:
        break;
    }
}

bool CYsBkDoc::OnCommand(int command)
{
    if (command == 43557) {
        m_printOnSave = m_printOnSave ? 0 : 1;
        return true;
    }
    if (command == 43051) {
        CYsSlipPrinter printer(m_pDb, GetWay());
        COverlayPrintSetDlg dlg(m_pDb, &printer);
        dlg.DoModal();
        return true;
    }
    return CKxCardDoc::OnCommand(command);
}
