/*
 * Fills the condition part of a stock document query dialog and keeps what the user picks.
 * InitConditions loads each selector from the table and label that belong to the document class,
 * business kind and sign; the close-up handlers then copy the picked code into m_filter or a
 * member and call OnConditionChanged, the hook for derived dialogs. m_bInitializing ties these
 * together: it is set during the first fill, when trees may replace their boxes and period changes
 * are not reported. A new accounting unit refills the lists that depend on it, as a new transfer
 * unit does for the counterparts of transfer kinds.
 */
#include "ChCondDlg.h"

#include "DropDownTree.h"
#include "KxComboHelpers.h"
#include "KxNumber.h"
#include "KxTab.h"
#include "KxTabPickCtrl.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"

#include <QComboBox>

#include <algorithm>
#include <QRegularExpression>

#include <memory>

CChCondDlg::CChCondDlg(int templateId, CKxDatabase* db, int docClass, int kind, int sign, QWidget* parent)
    : CKxVrkDlg(templateId, db, parent, 128), m_nDocClass(docClass), m_nBusinessKind(kind), m_nSign(sign)
{
    m_bEnterMovesFocus = false;
    m_bYearOptional = true;
    m_bMonthOptional = true;
    // The book's open year, not the calendar's: a book of an earlier year is still queried.
    m_nFirstYear = std::max(0, GetAppEnvironment().m_nPY);
}

CChCondDlg::~CChCondDlg() = default;

// The base has to succeed first; when it fails, no selector is filled and the failure is passed
// on.
bool CChCondDlg::OnInitDialog()
{
    return CKxVrkDlg::OnInitDialog() && InitConditions();
}

void CChCondDlg::ConnectCloseUps()
{
    // A second connect of the same lambda would add another connection and run the handler twice
    // per choice, so the connections are made once even if InitConditions runs again.
    if (m_bCloseUpsConnected)
        return;
    m_bCloseUpsConnected = true;
    // Ids that the template lacks are passed over. The activated signal comes from the user's
    // choice only, so setting an index from code while filling does not reach the handlers.
    const auto connectCloseUp = [this](int id, void (CChCondDlg::*handler)()) {
        if (auto* box = Item<QComboBox>(id))
            connect(box, qOverload<int>(&QComboBox::activated), this, [this, handler] { (this->*handler)(); });
    };
    connectCloseUp(1024, &CChCondDlg::OnWarehouseCloseUp);
    connectCloseUp(1029, &CChCondDlg::OnSecondCounterpartCloseUp);
    connectCloseUp(1033, &CChCondDlg::OnFlowStateCloseUp);
    connectCloseUp(1034, &CChCondDlg::OnOperatorCloseUp);
    // For kind 0 the counterpart box is replaced by a tree, whose closeUp signal FillCodeTree
    // connects itself.
    if (m_nBusinessKind != 0)
        connectCloseUp(1027, &CChCondDlg::OnCounterpartCloseUp);
}

bool CChCondDlg::InitConditions()
{
    m_bInitializing = 1;
    ConnectCloseUps();
    // A title set before the dialog opens is kept; only an empty one is built from the type and
    // class names.
    if (m_strTitle.isEmpty())
        m_strTitle = CStockDocEngine::GetBusinessTypeName(m_nDocClass, m_nBusinessKind, m_nSign)
                     + GetDocClassName(m_nDocClass, m_nBusinessKind);
    setWindowTitle(QStringLiteral("打开") + m_strTitle);
    BeforeInitSelectors();
    InitUnitSelector(1023, 2001, 1, 2, QString(), QStringLiteral("全部"));
    if (IsTransferKind()) {
        if (auto* label = GetDlgItem(1023))
            label->setProperty("text", m_nSign > 0 ? QStringLiteral("调入单位：") : QStringLiteral("调出单位："));
    }
    FillWarehouseSelector();
    FillSecondCounterpartSelector();
    FillCounterpartSelector();
    FillTransferUnitSelector();
    FillFlowStateCombo();
    // Called while m_bInitializing is still set, so an override can tell this first call from a
    // later change.
    OnConditionChanged();
    m_bInitializing = 0;
    return true;
}

// The code goes with the selector: a preset value left behind a hidden box would still narrow the
// query without the user seeing it.
void CChCondDlg::HideSelector(int labelId, int boxId, QString& code)
{
    ShowItem(labelId, 0, 0);
    ShowItem(boxId, 0, 0);
    code.clear();
}

bool CChCondDlg::LabelSelector(int labelId, int boxId, const CKxTab* table, const QString& label, QString& code)
{
    // A missing table or an empty label both mean that the type has no such column. The caller
    // must stop on false, as nothing is left to fill.
    if (!table || label.isEmpty()) {
        HideSelector(labelId, boxId, code);
        return false;
    }
    if (auto* l = GetDlgItem(labelId))
        l->setProperty("text", label + QStringLiteral("："));
    return true;
}

void CChCondDlg::FillCodeCombo(int labelId, int boxId, CKxTab* created, int tableKind, const QString& label,
                               QString& code, const QString* unit)
{
    // Owning the table from the first statement on deletes it on the early return as well.
    std::unique_ptr<CKxTab> table(created);
    auto* box = Item<QComboBox>(boxId);
    if (!box || !LabelSelector(labelId, boxId, table.get(), label, code))
        return;
    box->clear();
    FillComboWithColumn(*table, m_pDatabase, tableKind, box, GetDlgItem(labelId), &code, 1, QString(), unit);
}

void CChCondDlg::FillCodeTree(CDropDownTree*& tree, int labelId, int boxId, CKxTab* created, int tableKind,
                               const QString& label, QString& code, void (CChCondDlg::*closeUp)())
{
    std::unique_ptr<CKxTab> table(created);
    if (!LabelSelector(labelId, boxId, table.get(), label, code))
        return;
    // The tree takes the box's place once, while the dialog opens; later fills reuse it.
    if (!tree && m_bInitializing) {
        tree = CDropDownTree::ReplaceCombo(boxId, this);
        if (tree)
            connect(tree, &CDropDownTree::closeUp, this, [this, closeUp] { (this->*closeUp)(); });
    }
    // A selector that got no tree during the first fill, for instance because it was hidden then,
    // stays unfilled on later calls.
    if (tree)
        FillTreeCtrl(*table, m_pDatabase, tableKind, tree, GetDlgItem(labelId), QStringLiteral("全部"), QString(), &code,
                     nullptr, nullptr, 2);
}

void CChCondDlg::FillWarehouseSelector()
{
    int tableKind = 0;
    // The factory sets tableKind to go with the table it creates, so the two are handed on
    // together; FillCodeCombo deletes the table.
    CKxTab* table = CreateWarehouseTable(QString(), m_nDocClass, m_nBusinessKind, m_nSign, &tableKind, true);
    FillCodeCombo(1025, 1024, table, tableKind, GetWarehouseLabel(m_nDocClass, m_nBusinessKind, m_nSign),
                  m_filter.LNO, nullptr);
}

void CChCondDlg::FillSecondCounterpartSelector()
{
    int tableKind = 0;
    CKxTab* table = CreateSecondCounterpartTable(QString(), m_nDocClass, m_nBusinessKind, m_nSign, &tableKind, true);
    FillCodeCombo(1028, 1029, table, tableKind, GetSecondCounterpartLabel(m_nDocClass, m_nBusinessKind, m_nSign),
                  m_filter.FNO2, nullptr);
}

void CChCondDlg::FillCounterpartSelector()
{
    // Without the box no table is created and a preset FNO stays in the filter, whereas a hidden
    // selector clears it.
    if (!GetDlgItem(1027))
        return;
    int tableKind = 0;
    CKxTab* created =
        CStockDocEngine::CreateCounterpartTable(QString(), m_nDocClass, m_nBusinessKind, m_nSign, &tableKind, true);
    const QString label = GetCounterpartLabel(m_nDocClass, m_nBusinessKind, m_nSign);
    // Customers are a tree; the other counterparts a plain list.
    if (m_nBusinessKind != 0) {
        // Transfer kinds list the counterparts of the transfer unit once one is chosen; with FDO
        // empty, and for the other kinds, the current accounting unit is used.
        const QString unit = IsTransferKind() && !m_filter.FDO.isEmpty() ? m_filter.FDO : GetCurrentUnitCode();
        return FillCodeCombo(1026, 1027, created, tableKind, label, m_filter.FNO, &unit);
    }
    FillCodeTree(m_pCounterpartTree, 1026, 1027, created, tableKind, label, m_filter.FNO,
                 &CChCondDlg::OnCounterpartCloseUp);
}

void CChCondDlg::FillTransferUnitSelector()
{
    if (!GetDlgItem(1031))
        return;
    int tableKind = 0;
    CKxTab* created = CStockDocEngine::CreateUnitTable(QString(), m_nBusinessKind, m_nSign, &tableKind, true);
    FillCodeTree(m_pTransferUnitTree, 1030, 1031, created, tableKind, GetTransferUnitLabel(m_nBusinessKind, m_nSign),
                 m_filter.FDO, &CChCondDlg::OnTransferUnitCloseUp);
}

void CChCondDlg::FillFlowStateCombo()
{
    auto* states = Item<QComboBox>(1033);
    if (!states)
        return;
    states->clear();
    if (auto* operators = Item<QComboBox>(1034))
        FillOperatorCombo(operators, m_strOperator, true);
    // With steps 0, 5 and 6 the list reads A, N5, N6, Y0, Y5, Y6: the not-done entries start at
    // the second step, the done entries at the first.
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(3, m_nDocClass, m_nBusinessKind, m_nSign, &steps);
    states->addItem(QStringLiteral("A 不限制"));
    // The blank after the number ends the code: OnFlowStateCloseUp cuts the entry there and reads
    // the letter and the number back.
    const auto entry = [this](char letter, int step, const char* state) {
        return FormatString("%c%d %s：%s", letter, step,
                            CStockDocEngine::GetFlowStepName(m_nDocClass, m_nBusinessKind, m_nSign, step, 1),
                            QString::fromUtf8(state));
    };
    // The first step is never offered as not done.
    for (int i = 1; i < steps.size(); ++i)
        states->addItem(entry('N', steps[i], "未操作"));
    for (int step : steps)
        states->addItem(entry('Y', step, "已操作"));
    const QString wanted = m_nFlowStep < 0 ? QStringLiteral("A")
                                           : QString(QLatin1Char(m_bStepDone ? 'Y' : 'N')) + QString::number(m_nFlowStep);
    int found = -1;
    for (int i = 0; i < states->count() && found < 0; ++i)
        if (states->itemText(i).startsWith(wanted))
            found = i;
    // A preset state that is not on the list, such as the first step as not done, falls back to
    // the unrestricted entry, and m_nFlowStep follows so that the member agrees with the box.
    // m_bStepDone may still be 1, which is why the step is tested along with it below.
    if (found < 0) {
        m_nFlowStep = -1;
        found = 0;
    }
    states->setCurrentIndex(found);
    ShowItem(1034, 1, m_bStepDone && m_nFlowStep >= 0 ? 1 : 0);
}

// The control found under the id decides how the code is read, since FillCodeTree may have put a
// tree in the combo's place.
QString CChCondDlg::ChosenCode(int boxId) const
{
    if (auto* tree = qobject_cast<CDropDownTree*>(GetDlgItem(boxId)))
        return CollectLineCodes(tree);
    return CutAtBlank(GetComboSelText(Item<QComboBox>(boxId)));
}

bool CChCondDlg::TakeChosenCode(int boxId, QString& code)
{
    // Closing a list on the code already held returns false, which spares the handlers a needless
    // OnConditionChanged.
    const QString chosen = ChosenCode(boxId);
    if (chosen == code)
        return false;
    code = chosen;
    return true;
}

void CChCondDlg::OnWarehouseCloseUp()
{
    if (TakeChosenCode(1024, m_filter.LNO))
        OnConditionChanged();
}

void CChCondDlg::OnSecondCounterpartCloseUp()
{
    if (TakeChosenCode(1029, m_filter.FNO2))
        OnConditionChanged();
}

void CChCondDlg::OnCounterpartCloseUp()
{
    if (TakeChosenCode(1027, m_filter.FNO))
        OnConditionChanged();
}

void CChCondDlg::OnTransferUnitCloseUp()
{
    if (!TakeChosenCode(1031, m_filter.FDO))
        return;
    // The counterpart warehouses belong to the chosen unit.
    if (IsTransferKind())
        FillCounterpartSelector();
    OnConditionChanged();
}

void CChCondDlg::OnFlowStateCloseUp()
{
    // "Y5 …" is cut to "Y5", giving done = 1 and step 5; "A …" leaves nothing after its letter and
    // gives step -1, any state.
    const QString text = CutAtBlank(GetComboSelText(Item<QComboBox>(1033)));
    m_bStepDone = text.startsWith(QLatin1Char('Y')) ? 1 : 0;
    QString rest = text.mid(1);
    rest.remove(QRegularExpression(QStringLiteral("[ \\n\\t\\r]")));
    m_nFlowStep = !rest.isEmpty() && IsDigitsOnly(rest) ? TextToInt(rest) : -1;
    ShowItem(1034, 1, m_bStepDone && m_nFlowStep >= 0 ? 1 : 0);
    if (!m_bInitializing)
        OnConditionChanged();
}

void CChCondDlg::OnOperatorCloseUp()
{
    // The code is taken from the first three characters, with the blanks around a shorter code
    // trimmed; an empty result means anyone.
    m_strOperator = GetComboSelText(Item<QComboBox>(1034)).left(3).trimmed();
    if (!m_bInitializing)
        OnConditionChanged();
}

void CChCondDlg::OnPeriodChange(int id)
{
    if (m_bInitializing)
        return CKxVrkDlg::OnPeriodChange(id);
    // The date members are joined before and after the base call, and only a different text counts
    // as a change, so an event that leaves the period as it was does not trigger the hook.
    const QString before = m_strYear1 + m_strMonth1 + m_strDay1 + m_strYear2 + m_strMonth2 + m_strDay2 + m_strYear
                           + m_strMonth + m_strDay;
    CKxVrkDlg::OnPeriodChange(id);
    const QString after = m_strYear1 + m_strMonth1 + m_strDay1 + m_strYear2 + m_strMonth2 + m_strDay2 + m_strYear
                          + m_strMonth + m_strDay;
    if (after != before)
        OnConditionChanged();
}

void CChCondDlg::RefillUnitCombo()
{
    UpdateData(true);
    const QString before = GetCurrentUnitCode();
    CKxVrkDlg::RefillUnitCombo();
    // With the unit unchanged the dependent lists and their chosen codes are left alone.
    if (GetCurrentUnitCode() == before)
        return;
    FillWarehouseSelector();
    FillSecondCounterpartSelector();
    if (!IsTransferKind())
        FillCounterpartSelector();
    OnConditionChanged();
}

int CChCondDlg::ArrangeSelectors()
{
    // Shown selectors move up over missing or hidden ones. With the unit, 1031 and 1029 shown, the
    // unit keeps the first row, 1031 goes to 1038, 1029 to 1040, and 1040 is returned. If the unit
    // is not shown, the next selector takes its row.
    static const int targets[][2] = {{1023, 2001}, {1037, 1038}, {1039, 1040}, {1041, 1042}, {1043, 1044}};
    static const int selectors[][2] = {{1023, 2001}, {1025, 1024}, {1030, 1031}, {1026, 1027}, {1028, 1029}};
    int used = 0;
    for (const auto& selector : selectors) {
        QWidget* box = GetDlgItem(selector[1]);
        // isHidden is tested rather than isVisible because a child counts as not visible until its
        // dialog is shown.
        if (!box || box->isHidden() || used >= 5)
            continue;
        // The unit comes first in both tables, so it already stands on its own row and only uses
        // up the place.
        if (selector[0] != 1023) {
            if (QWidget* label = GetDlgItem(selector[0]))
                PlaceWindowBy(0, label, GetDlgItem(targets[used][0]), 11);
            PlaceWindowBy(0, box, GetDlgItem(targets[used][1]), 11);
        }
        ++used;
    }
    return used == 0 ? -1 : targets[used - 1][1];
}

bool CChCondDlg::CheckAndSave()
{
    // Item class and category have no close-up handler here and are read only at this point; if
    // the control is absent, the member keeps its value.
    if (auto* classes = Item<QComboBox>(2002)) {
        // The first, empty entry chooses no class.
        m_strItemClass = classes->currentIndex() > 0 ? CutAtBlank(GetComboSelText(classes)) : QString();
    }
    if (auto* categories = qobject_cast<CDropDownTree*>(GetDlgItem(1047)))
        m_strItemCategory = CollectLineCodes(categories);
    return true;
}
