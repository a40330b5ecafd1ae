/*
 * Shows the stock documents that match the owner's conditions and turns rows into document keys
 * and back. The owner binds its own variables by pointer, so it changes them and calls LoadRows to
 * see the effect. A load also fixes the year and month against which row keys are shortened, and
 * the selection methods use the same values, so they fit the rows of the last load. Stopping or
 * resuming orders takes the selection as full keys, changes the orders under a write lock, then
 * reloads and selects the changed ones again.
 */
#include "ChDocList.h"

#include "KxCommandEvent.h"
#include "KxDatabase.h"
#include "KxListHelpers.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxUnitServices.h"

#include <QHash>
#include <QMenu>

#include <memory>

namespace {

constexpr int kStopOrder = 44225;

// An empty text gives false, so a blank month adds no condition in BuildWhereFor.
bool IsDigits(const QString& text)
{
    for (QChar c : text)
        if (!c.isDigit())
            return false;
    return !text.isEmpty();
}

// A condition the owner did not bind counts as blank.
QString Value(const QString* text) { return text ? *text : QString(); }

} // namespace

CChDocList::CChDocList(QWidget* parent) : CKxListCtrl(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

CChDocList::~CChDocList() = default;

int CChDocList::GetColumnFormat(int column) const
{
    return column < 2 ? LVCFMT_LEFT : LVCFMT_CENTER;
}

void CChDocList::GetIconIds(QList<int>& ids) const
{
    // LoadRows passes DOCASE 1 to 4 as the row image, so the order here has to follow the state
    // numbers, with the plain document icon at 0.
    ids << m_nDocIcon << 588 << 581 << 535 << 580;
}

// The steps found here also drive the cells in LoadRows. Both must keep the same order: key, date,
// one column per step, then the linked document if the type has a name for it.
void CChDocList::SetupColumns()
{
    DeleteAllRows();
    setColumnCount(0);
    QStringList titles{QStringLiteral("单号"), QStringLiteral("日期")};
    QList<int> widths{80, 55};
    m_steps.clear();
    CStockDocEngine::ListFlowSteps(1, m_nDocClass, m_nBusinessKind, m_nSign, &m_steps);
    for (int step : std::as_const(m_steps)) {
        titles.append(CStockDocEngine::GetFlowStepName(m_nDocClass, m_nBusinessKind, m_nSign, step, 1));
        // Steps 7 and 8 are wider because LoadRows appends a period and a number to the operator
        // there.
        widths.append(step == 7 || step == 8 ? 120 : 45);
    }
    const QString linked = GetDocKindName(m_nDocClass, m_nBusinessKind, m_nSign);
    if (!linked.isEmpty()) {
        titles.append(linked);
        widths.append(100);
    }
    SetColumns(titles, widths);
}

QString CChDocList::BuildWhere() const
{
    static const CStockDocEngine none;
    return BuildWhereFor(m_pFilter ? *m_pFilter : none);
}

// The engine's condition is narrowed by the finest date part given. Year 2024, month 03 and day 15
// test T for 20240315; without the day TT is tested for 202403; the year alone becomes a prefix
// test on TT.
QString CChDocList::BuildWhereFor(const CStockDocEngine& pattern) const
{
    // The owner keeps an int while the engine takes a bool pointer, so a local copy stands between
    // them; null is passed on when nothing is bound.
    bool done = m_pStepDone && *m_pStepDone;
    QString where = CStockDocEngine::BuildDocFilter(m_nBusinessKind, m_nSign, pattern, m_pFlowStep,
                                                    m_pStepDone ? &done : nullptr, m_pOperator, GetCurrentUnitCode(),
                                                    m_pDatabase);
    const QString year = Value(m_pYear), month = Value(m_pMonth), day = Value(m_pDay);
    if (!day.isEmpty())
        where += QStringLiteral(" And T=") + KxSqlLiteral(year + month + day, m_pDatabase);
    else if (!year.isEmpty() && !month.isEmpty())
        where += QStringLiteral(" And TT=") + KxSqlLiteral(year + month, m_pDatabase);
    else if (!year.isEmpty())
        where += QStringLiteral(" And TT Like ") + KxLikePrefix(year, m_pDatabase);
    else if (IsDigits(month))
        // Any year: four single-character wildcards before the month.
        where += QStringLiteral(" And TT Like '\a?\b\a?\b\a?\b\a?\b") + month + QStringLiteral("'");
    return where;
}

QString CChDocList::FixedCounterpart() const
{
    if (!m_pFilter)
        return QString();
    // Works on a copy, so the owner's filter keeps its own kind and sign. The result goes into
    // shortening and parsing of row keys alike; a different value on one side would break the way
    // back to the full key.
    CStockDocEngine key = *m_pFilter;
    key.YW = m_nBusinessKind;
    key.F = m_nSign;
    return key.GetDocKeyValue(m_nDocClass);
}

// The columns come first because the cells follow m_steps, and the key year and month are set
// before the first row key is made from them.
void CChDocList::LoadRows()
{
    SetupColumns();
    const QString where = BuildWhere();
    const QString fixed = FixedCounterpart();
    CStockDocEngineArray docs;
    CStockDocEngine reader;
    m_bLoaded = true;
    reader.LoadRecords(m_pDatabase, m_nDocClass, true, where, QStringLiteral("Order By T,RD,DH"), &docs,
                       QVariantList(), &m_bLoaded);
    m_strKeyYear = Value(m_pYear);
    m_strKeyMonth = Value(m_pMonth);
    // With a day condition the rows share one date, so the first document's T supplies the year
    // and month: 20240315 gives 2024 and 03.
    if (!Value(m_pDay).isEmpty() && !docs.isEmpty()) {
        m_strKeyYear = docs.first().T.left(4);
        m_strKeyMonth = docs.first().T.mid(4, 2);
    }
    const bool hasLinked = !GetDocKindName(m_nDocClass, m_nBusinessKind, m_nSign).isEmpty();
    const QString unit = GetCurrentUnitCode();
    auto rows = std::make_shared<CChListRows>();
    rows->cells.reserve(docs.size());
    // Kept apart because images can be set after SetRows has put the rows in. States and rows are
    // appended together, past the access check, so their indexes agree.
    QList<int> states;
    QHash<QString, bool> access;
    for (const CStockDocEngine& d : std::as_const(docs)) {
        // Asked once per unit of the load.
        auto seen = access.constFind(d.HDO);
        if (seen == access.constEnd())
            seen = access.insert(d.HDO, CheckUnitAccess(d.HDO, false));
        if (!*seen)
            continue;
        QStringList cells{d.GetDocListKey(m_nDocClass, m_strKeyYear, m_strKeyMonth, fixed, &unit),
                          d.T.mid(4, 2) + u'.' + d.T.mid(6, 2)};
        for (int step : std::as_const(m_steps)) {
            // A step outside 0 to 8 has no operator slot; its empty cell keeps the later columns
            // in place.
            QString cell = step >= 0 && step < 9 ? d.OPR[step] : QString();
            // Operator A with TT0 202403 and CER0 12 shows as A_202403_12. Step 5 adds JNO in the
            // same way, but just when it has an operator.
            if (step == 7 && !d.CER0.isEmpty())
                cell += u'_' + d.TT0 + u'_' + d.CER0;
            else if (step == 8 && !d.CER1.isEmpty())
                cell += u'_' + d.TT1 + u'_' + d.CER1;
            else if (step == 5 && !cell.isEmpty() && !d.JNO.isEmpty())
                cell += u'_' + d.JNO;
            cells.append(cell);
        }
        if (hasLinked) {
            QString cell;
            if (!d.fDH.isEmpty()) {
                CStockDocEngine linked;
                linked.YW = d.YW;
                linked.F = d.F;
                linked.DH = d.fDH;
                linked.TT = d.fTT;
                linked.LNO = d.fLNO;
                linked.FNO = d.fFNO;
                linked.FNO2 = d.fFNO2;
                linked.HDO = d.HDO;
                // For kinds other than 0 and 6 the linked document stands in the counterpart unit
                // with the opposite sign, so F 1 looks for -1. Kinds 0 and 6 keep the unit and
                // sign of this document.
                if (d.YW != 0 && d.YW != 6) {
                    linked.HDO = d.FDO;
                    linked.F = -d.F;
                }
                // Kind 0 links across classes, class 0 to 1 and any other class to 0; the other
                // kinds stay within the list's class.
                const int linkedClass = d.YW == 0 ? (m_nDocClass == 0 ? 1 : 0) : m_nDocClass;
                cell = linked.GetDocListKey(linkedClass, m_strKeyYear, m_strKeyMonth, QString(), &unit);
            }
            cells.append(cell);
        }
        rows->cells.append(cells);
        // A state outside 0 to 4 has no image and is shown as a plain document.
        states.append(d.DOCASE >= 0 && d.DOCASE <= 4 ? d.DOCASE : 0);
    }
    SetRows(rows, 0);
    for (int i = 0; i < states.size(); ++i)
        if (states[i] != 0)
            SetRowImage(i, states[i]);
    // Sent once the rows are in place, so the parent can read them while handling it. An empty or
    // failed load sends it too.
    if (parentWidget())
        KxSendCommand(parentWidget(), 43180);
}

QStringList CChDocList::GetSelectedTexts() const
{
    const QString fixed = FixedCounterpart();
    QStringList keys;
    for (const QString& text : CKxListCtrl::GetSelectedTexts()) {
        if (text.isEmpty())
            continue;
        CStockDocEngine r;
        keys.append(r.ParseDocListKey(m_nDocClass, m_nBusinessKind, m_nSign, m_strKeyYear, m_strKeyMonth, fixed, text));
    }
    return keys;
}

// The keys are overwritten with their shortened row form, so a caller that still needs full keys
// must keep a copy. The result counts the rows selected and can be below the number of keys when a
// document is not listed.
int CChDocList::SelectDocuments(QStringList& keys)
{
    const QString fixed = FixedCounterpart();
    CStockDocEngine r;
    for (QString& key : keys)
        key = r.ShortenDocKeyText(m_nDocClass, m_nBusinessKind, m_nSign, m_strKeyYear, m_strKeyMonth, fixed, key);
    clearSelection();
    SelectRows(keys);
    return int(GetSelectedRows().size());
}

void CChDocList::AddContextMenuItems(QMenu* menu)
{
    if (!menu || m_nDocClass != 1 || m_nBusinessKind != 0)
        return;
    auto* action = new QAction(QStringLiteral("中止"), menu);
    action->setData(kStopOrder);
    const QList<QAction*> actions = menu->actions();
    // The action goes before the fifth entry, or to the end when there are four or fewer, as
    // insertAction appends when given null.
    menu->insertAction(actions.size() > 4 ? actions[4] : nullptr, action);
}

bool CChDocList::IsCommandAllowed(int id) const
{
    if (id != kStopOrder)
        return true;
    if (GetSelectedRows().isEmpty() || m_nDocClass != 1 || m_nBusinessKind != 0)
        return false;
    QList<int> steps;
    // The right is that of the first mode 2 step of class 0, although the list shows class 1.
    // Without such a step the command is refused.
    CStockDocEngine::ListFlowSteps(2, 0, m_nBusinessKind, m_nSign, &steps);
    return !steps.isEmpty() && CStockDocEngine::CheckFlowStepRights(0, m_nBusinessKind, m_nSign, steps.first(), false);
}

bool CChDocList::OnCommand(int id)
{
    if (id == kStopOrder) {
        OnStopOrder();
        return true;
    }
    return CKxListCtrl::OnCommand(id);
}

void CChDocList::OnStopOrder()
{
    if (!IsCommandEnabled(kStopOrder))
        return;
    // The full keys are taken while the selection still stands; the reload below replaces the
    // rows.
    m_arrKeys = GetSelectedTexts();
    QString state;
    const int common = GetSelectedCommonText(this, -1, &state);
    bool stop = true;
    // With one common state the direction follows from it: 2 is finished and is refused, 3 is
    // stopped and is resumed, anything else is stopped.
    if (common == 1) {
        if (state == QStringLiteral("2")) {
            KxMessageBox(QStringLiteral("所选择订单已执行完毕，不必再做中止操作！"), MB_OK | MB_ICONSTOP);
            return;
        }
        stop = state != QStringLiteral("3");
    } else {
        // Mixed states can be stopped together unless one is already stopped: 0 with 1 goes on, 1
        // with 3 is refused because the direction would be unclear.
        for (int row : GetSelectedRows()) {
            if (GetRowImage(row) == 3) {
                KxMessageBox(QStringLiteral("所选择订单有些已中止，有些还没有中止，无法判断操作模式！"), MB_OK | MB_ICONSTOP);
                return;
            }
        }
    }
    const QString mode = stop ? QStringLiteral("中止") : QStringLiteral("恢复");
    if (KxMessageBox(QStringLiteral("真的要") + mode + QStringLiteral("执行所选择订单吗？"),
                     MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    // From here to UnlockExclusiveWrite there must be no return, or the table would stay locked.
    if (!m_pDatabase->LockExclusiveWrite(GetStockDocTableName(1, true), mode + QStringLiteral("执行订单")))
        return;
    QStringList changed, refused;
    for (const QString& key : std::as_const(m_arrKeys)) {
        CStockDocEngine order;
        order.SetKeyFromKeyText(1, m_nBusinessKind, m_nSign, key);
        // Read again under the lock: another machine may have changed it since the list loaded.
        const int found = order.LoadDocumentHeader(m_pDatabase, 1, true);
        QString reason;
        // A negative result is a failed read, explained by the database; zero means the order is
        // gone.
        if (found <= 0) {
            reason = found < 0 ? m_pDatabase->LastError() : QStringLiteral("不存在");
        } else if (stop ? order.DOCASE == 3 : order.DOCASE != 3) {
            // Stopping needs a state other than 3 and resuming needs 3, so an order already in the
            // wanted state is reported and left alone.
            reason = stop ? QStringLiteral("已经中止") : QStringLiteral("没有中止");
        } else if (order.StopOrResumeOrder(m_pDatabase, stop, &reason) == 1) {
            changed.append(key);
            continue;
        }
        refused.append(order.DescribeDoc(1) + QStringLiteral("：") + reason);
    }
    // Released before the reload and the message, so a box left open does not keep others from
    // writing.
    m_pDatabase->UnlockExclusiveWrite();
    m_arrKeys = changed;
    LoadRows();
    SelectDocuments(m_arrKeys);
    if (!refused.isEmpty())
        KxMessageBox(QStringLiteral("以下订单没有") + mode + QStringLiteral("：\n") + refused.join(u'\n'),
                     MB_OK | MB_ICONEXCLAMATION);
}
