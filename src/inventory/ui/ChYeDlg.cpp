/*
 * Asks for the filters of the stock and customer balance reports: unit, warehouse and category or
 * customer group, one time or a start and end, and the ledger kind. The constructor creates the
 * controls of the chosen variant and records them in rows. OnInitDialog then fills lists from the
 * members, hides the warehouse row when there are no warehouses, and stacks the rows again without
 * gaps. A change of unit refills the warehouse and customer group lists, and CheckAndSave writes
 * the choices back into the members.
 */
#include "ChYeDlg.h"

#include "ChCatalogue.h"
#include "ChCategoryCombos.h"
#include "ChCodeTables.h"
#include "DropDownTree.h"
#include "KxComboHelpers.h"
#include "KxDatabase.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "KxTabPickCtrl.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "StockReportVocabulary.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kYeRowTop = 7;
constexpr int kYeRowStep = 16;

QString YeDlgCaption(int dialogId)
{
    switch (dialogId) {
    case 836:
        return QStringLiteral("打开存货余额及发生额表");
    case 835:
        return QStringLiteral("打开往来账余额表");
    case 889:
        return QStringLiteral("打开往来账余额及发生额表");
    default:
        return QStringLiteral("打开存货余额表");
    }
}

} // namespace

// Scales dialog units to pixels by 3/2 across and 7/4 down, truncating each component on its own:
// a 42 by 14 button becomes 63 by 24.
QRect ReportDialogUnits(int x, int y, int w, int h)
{
    return QRect(x * 3 / 2, y * 7 / 4, w * 3 / 2, h * 7 / 4);
}

QWidget* PlaceReportControl(QWidget* control, int id, QRect rect)
{
    if (id != 0)
        KxSetControlId(control, id);
    control->setGeometry(rect);
    return control;
}

void AddReportRowLabel(QWidget* dialog, int id, const char* text, int y)
{
    auto* l = new QLabel(QString::fromUtf8(text), dialog);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PlaceReportControl(l, id, ReportDialogUnits(7, y, 40, 12));
}

// A tree gives the codes of its chosen lines. A plain combo gives its text up to the first blank,
// so its entries must start with the code.
QString ChosenItemCode(QWidget* control)
{
    if (auto* tree = qobject_cast<CDropDownTree*>(control))
        return CollectLineCodes(tree);
    return CutAtBlank(GetComboSelText(qobject_cast<QComboBox*>(control)));
}

CChYeDlg::CChYeDlg(CKxDatabase* db, int dialogId, QWidget* parent)
    : CKxVrkDlg(dialogId, db, parent), m_nDialogId(dialogId)
{
    setWindowTitle(YeDlgCaption(dialogId));
    const bool customers = IsCustomerDialog();
    // Controls are placed at height 0 here; ArrangeRows gives them their real height once the rows
    // are known.
    const auto place = [this](QWidget* w, int id, int x, int w_) {
        if (id != 0)
            KxSetControlId(w, id);
        w->setGeometry(ReportDialogUnits(x, 0, w_, 12));
        return w;
    };
    const auto label = [&](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return place(l, id, 7, 52);
    };
    const auto combo = [&](int id, int x, int w) { return place(new QComboBox(this), id, x, w); };
    // Rows of control ids, top to bottom; a label without a number gets one of its own here.
    int nextLabel = 3900;
    const auto row = [&](QList<int> ids) { m_rows.append(ids); };
    label(1064, customers ? QStringLiteral("&U.单    位：") : QStringLiteral("&U.单位："));
    combo(2001, 61, 150);
    row({1064, 2001});
    if (!customers) {
        label(1025, QStringLiteral("&L.仓库："));
        combo(1024, 61, 150);
        row({1025, 1024});
        label(1011, QStringLiteral("&C.分类："));
        combo(2002, 61, 50);
        combo(1047, 113, 98);
        row({1011, 2002, 1047});
    } else {
        label(1026, QStringLiteral("&F.客 户 组："));
        combo(1027, 61, 150);
        row({1026, 1027});
    }
    if (!HasPeriodRange()) {
        label(nextLabel, customers ? QStringLiteral("&T.时    间：") : QStringLiteral("&T.时间："));
        combo(2004, 61, 48);
        combo(2005, 111, 48);
        combo(2006, 161, 48);
        row({nextLabel++, 2004, 2005, 2006});
    } else {
        label(nextLabel, QStringLiteral("&F.起始时间："));
        combo(2007, 61, 48);
        combo(2008, 111, 48);
        combo(2009, 161, 48);
        row({nextLabel++, 2007, 2008, 2009});
        // The start row used label number 3900, so this label gets 3901. The label must be created
        // before its row is recorded, because recording advances the counter.
        label(nextLabel, QStringLiteral("&T.终止时间："));
        combo(2010, 61, 48);
        combo(2011, 111, 48);
        combo(2012, 161, 48);
        row({nextLabel++, 2010, 2011, 2012});
    }
    label(1425, customers ? QStringLiteral("&Z.账    簿：") : QStringLiteral("&Z.账簿："));
    combo(2015, 61, 150);
    row({1425, 2015});
    auto* ok = new QPushButton(QStringLiteral("&O.打开"), this);
    ok->setDefault(true);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    ArrangeRows();
}

CChYeDlg::~CChYeDlg() = default;

// Stacks the rows that have at least one control not hidden, moving only their tops so that left
// edges and sizes stay. The tops fall at 7, 23 and 39 dialog units, which is 12, 40 and 68 pixels.
void CChYeDlg::ArrangeRows()
{
    int y = kYeRowTop;
    for (const QList<int>& ids : std::as_const(m_rows)) {
        bool shown = false;
        for (int id : ids) {
            QWidget* w = GetDlgItem(id);
            // isHidden is the right test because isVisible stays false for child controls until
            // the dialog itself is shown, and the constructor already calls this.
            if (w && !w->isHidden())
                shown = true;
        }
        if (!shown)
            continue;
        for (int id : ids) {
            if (QWidget* w = GetDlgItem(id)) {
                QRect r = w->geometry();
                r.moveTop(y * 7 / 4);
                w->setGeometry(r);
            }
        }
        y += kYeRowStep;
    }
    // With five shown rows y ends at 7 + 5 * 16 = 87, the buttons stand at 91 and the window is
    // 121 units high, or 211 pixels. One hidden row takes 28 pixels off.
    const int buttons = y + 4;
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setGeometry(ReportDialogUnits(123, buttons, 42, 14));
    if (QWidget* cancel = GetDlgItem(IDCANCEL))
        cancel->setGeometry(ReportDialogUnits(169, buttons, 42, 14));
    // The bottom edge 16 units below the buttons.
    setFixedSize(ReportDialogUnits(0, 0, 218, buttons + 14 + 16).size());
}

bool CChYeDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    m_bInitializing = 1;
    if (!m_strCaption.isEmpty())
        setWindowTitle(m_strCaption);
    InitUnitSelector(1064, 2001, -1, 2, QString(), QStringLiteral("全部"));
    if (GetDlgItem(1024)) {
        // No database counts as no warehouses. At zero or less the label and combo are hidden and
        // the filter is cleared, so a code left from before cannot narrow the report unseen.
        m_nWarehouses = m_pDatabase ? m_pDatabase->CountRecords(QStringLiteral("ChLb")) : 0;
        if (m_nWarehouses <= 0) {
            ShowItemRange(1025, 1025, 0, 0);
            ShowItem(1024, 0, 0);
            m_strWarehouse.clear();
        }
    } else {
        m_strWarehouse.clear();
    }
    m_pCategoryTree = InitItemClassCombos(m_pDatabase, this, m_strClass, m_strCategory, -1, -1, 0);
    if (GetDlgItem(1027))
        m_pGroupTree = CDropDownTree::ReplaceCombo(1027, this);
    else
        m_strCustomerGroup.clear();
    if (auto* kinds = Item<QComboBox>(2015)) {
        const bool allowWarehouse = m_bWarehouseLedger != 0;
        // The kind is normalized against the same options that build the list. Entries are matched
        // by their first character read as a number, and the first entry is chosen when none
        // matches.
        m_nLedgerKind = NormalizeLedgerKind(m_nLedgerKind, allowWarehouse, m_pDatabase);
        kinds->clear();
        int selected = 0;
        for (const QString& entry : ListLedgerKinds(allowWarehouse, m_pDatabase)) {
            if (TextToInt(entry.left(1)) == m_nLedgerKind)
                selected = kinds->count();
            kinds->addItem(entry);
        }
        kinds->setCurrentIndex(selected);
    }
    // TRUE forces the first fill and keeps the filters already in the members. The rows are
    // arranged after it, when it is settled which controls are hidden.
    OnUnitChanged(true);
    ArrangeRows();
    m_bInitializing = 0;
    return true;
}

void CChYeDlg::RefillUnitCombo()
{
    CKxVrkDlg::RefillUnitCombo();
    OnUnitChanged(false);
}

void CChYeDlg::OnUnitChanged(bool starting)
{
    const QString unit = GetCurrentUnitCode();
    // An unchanged unit leaves the lists and the user's choices in them alone.
    if (!starting && unit == m_lastUnit)
        return;
    m_lastUnit = unit;
    if (auto* warehouses = Item<QComboBox>(1024); warehouses && m_nWarehouses > 0) {
        // The present choice is read before the list is cleared, so that it can be handed to the
        // refill. At the start the member itself holds the wanted code and must not be overwritten
        // from an empty combo.
        if (!starting)
            m_strWarehouse = ChosenItemCode(warehouses);
        CChLb table(0);
        warehouses->clear();
        FillComboWithColumn(table, m_pDatabase, 0, warehouses, GetDlgItem(1025), &m_strWarehouse, 1, QString(),
                            &unit);
        ShowItem(1024, 1, 1);
        ShowItem(1025, 1, 1);
    }
    if (m_pGroupTree) {
        if (!starting)
            m_strCustomerGroup = CollectLineCodes(m_pGroupTree);
        // As in the reports, the pay side uses customer kind 0 and the receive side kind 1.
        const int kind = m_nSign < 1 ? 1 : 0;
        CChKh customers(kind);
        FillTreeCtrl(customers, m_pDatabase, kind, m_pGroupTree, GetDlgItem(1026), QStringLiteral("全部"), QString(),
                     &m_strCustomerGroup, &unit, nullptr, 1);
    }
}

bool CChYeDlg::CheckAndSave()
{
    // A hidden warehouse combo is not read, so the filter stays empty as OnInitDialog left it.
    if (QWidget* w = GetDlgItem(1024); w && !w->isHidden())
        m_strWarehouse = ChosenItemCode(w);
    if (GetDlgItem(2002))
        m_strClass = ChosenItemCode(GetDlgItem(2002));
    // A hidden category tree clears the filter instead of passing on a choice the user cannot see.
    if (m_pCategoryTree)
        m_strCategory = m_pCategoryTree->isHidden() ? QString() : CollectLineCodes(m_pCategoryTree);
    if (m_pGroupTree)
        m_strCustomerGroup = CollectLineCodes(m_pGroupTree);
    if (auto* kinds = Item<QComboBox>(2015))
        m_nLedgerKind = TextToInt(kinds->currentText().left(1));
    // The members are already overwritten when the base check runs, so a refusal there does not
    // bring back the earlier filters.
    return CKxVrkDlg::CheckAndSave();
}
