/*
 * Lets the user pick a cash-flow item, choose an item and period for the ledger, or see amounts
 * per item; m_nKind selects which. The constructor builds the controls, hands the base a factory
 * for the list and a record dialog, and may create the views at once. OnInitDialog then hides or
 * fills the period controls, and OnPeriodToggled keeps them in step with the two check boxes. For
 * kind 2 the voucher rows pass from SetRows to the list, which gives them to its records as they
 * are loaded.
 */
#include "CshfDlg.h"

#include "Cshf.h"
#include "KxEdit.h"
#include "KxLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

// ===== CCshfModifyDlg ======================================================================

CCshfModifyDlg::CCshfModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(790, db, parent)
{
    BuildStandardTemplate();
    setWindowTitle(QStringLiteral("现金流量项目"));
    // Items have no mnemonic and no authorised operators.
    for (int id : {1419, 1420}) {
        if (QWidget* w = GetDlgItem(id))
            w->hide();
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        PutButtonsLast(grid->rowCount());
}

// ===== CCshfList ===========================================================================

void CCshfList::OnColumnsBuilt(QStringList& captions, QList<int>& widths, QList<int>& formats, QList<int>& ids)
{
    captions = {QStringLiteral("代码"), QStringLiteral("名称")};
    // The amount column takes its room from the name: 220 + 130 = 350, so both layouts are 410
    // wide with the code column. The four lists are parallel and must grow together.
    widths = {60, m_nKind == 2 ? 220 : 350};
    formats = {LVCFMT_LEFT, LVCFMT_LEFT};
    ids = {2000, 2001};
    if (m_nKind == 2) {
        captions.append(QStringLiteral("金额"));
        widths.append(130);
        formats.append(LVCFMT_RIGHT);
        ids.append(1090);
    }
}

void CCshfList::OnRecordsLoaded(int arg1, CKxTabArray& records, int arg2)
{
    // The records get only the pointer to the caller's rows, and only while loading, so those rows
    // must stay alive as long as the list can load. The pointer is null until SetRows has been
    // called.
    CKxTabList::OnRecordsLoaded(arg1, records, arg2);
    for (CKxTab& record : records) {
        if (auto* item = dynamic_cast<CCshf*>(&record))
            item->SetAmountRows(m_pRows);
    }
}

// ===== CCshfDlg ============================================================================

CCshfDlg::CCshfDlg(CKxDatabase* db, int mode, int kind, int unitFilter, int unitSelection, const QString& code,
                   const QString* root, int templateId, bool preset)
    : CKxTabDlg(mode, templateId == 760 ? 789 : templateId, db, 0, nullptr, nullptr), m_nKind(kind)
{
    // One record serves every instance of this dialog; being static, its address stays valid after
    // the constructor returns.
    static CCshf table;
    BuildTemplate789();
    setWindowTitle(QStringLiteral("现金流量项目"));
    m_tabs.m_pTableClass = &table;
    // The lambda reads the kind and the rows when a list is made, not here. A list created by the
    // preset below therefore starts with null rows and gets them later through SetRows.
    m_tabs.m_listClass = [this] {
        auto* list = new CCshfList;
        list->m_nKind = m_nKind;
        list->m_pRows = m_pRows;
        return list;
    };
    m_tabs.m_pRecordDlg = new CCshfModifyDlg(m_pDatabase, nullptr);
    m_nUnitFillMode = unitFilter;
    m_nUnitCheckMode = unitSelection;
    m_bPeriod = kind == 1 ? 1 : 0;
    m_bPeriodGiven = m_bPeriod;
    if (preset) {
        m_tabs.CreateViews();
        // The amounts are read in the list of every item.
        if (kind == 2)
            m_tabs.m_nViewMode = 1;
        GetTable()->CodeValue() = code;
        if (root)
            GetRoot()->CodeValue() = *root;
    }
}

// Null when there is no current list or it is of another class, so callers must test the result.
CCshfList* CCshfDlg::GetCshfList() const
{
    return qobject_cast<CCshfList*>(GetList());
}

// Stores the pointer for lists made later and passes it to the current one. Nothing is reloaded,
// so records already in the list see the new rows only at the next load.
void CCshfDlg::SetRows(const QList<CVoucherLine>* rows)
{
    m_pRows = rows;
    if (CCshfList* list = GetCshfList())
        list->m_pRows = rows;
}

// The ids given here are how DoDataExchange, OnInitDialog and OnPeriodToggled find the controls,
// so an id changed here must be changed there too.
void CCshfDlg::BuildTemplate789()
{
    auto* grid = new QGridLayout(this);
    auto* unitLabel = new QLabel(QStringLiteral("父项："), this);
    KxSetControlId(unitLabel, 2000);
    auto* unit = new QComboBox(this);
    KxSetControlId(unit, 2001);
    grid->addWidget(unitLabel, 0, 0);
    grid->addWidget(unit, 0, 1);
    auto* parentLabel = new QLabel(QStringLiteral("父项："), this);
    KxSetControlId(parentLabel, 1405);
    auto* parentEdit = new CKxEdit(this);
    KxSetControlId(parentEdit, 1404);
    parentEdit->setReadOnly(true);
    grid->addWidget(parentLabel, 1, 0);
    grid->addWidget(parentEdit, 1, 1);
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("kxViewArea"));
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    area->setMinimumSize(480, 300);
    grid->addWidget(area, 2, 0, 1, 2);
    auto* bottom = new QHBoxLayout;
    auto* pages = new QTabBar(this);
    KxSetControlId(pages, 1402);
    pages->setShape(QTabBar::RoundedSouth);
    auto* status = new QLabel(this);
    KxSetControlId(status, 1403);
    bottom->addWidget(pages);
    bottom->addWidget(status, 1);
    grid->addLayout(bottom, 3, 0, 1, 2);

    // The period of the cash-flow ledger.
    auto* period = new QHBoxLayout;
    auto* given = new QCheckBox(QStringLiteral("&T.指定时段："), this);
    KxSetControlId(given, 1124);
    period->addWidget(given);
    for (int id : {2004, 2008, 2009}) {
        auto* box = new QComboBox(this);
        KxSetControlId(box, id);
        period->addWidget(box);
    }
    auto* range = new QCheckBox(QStringLiteral("至"), this);
    KxSetControlId(range, 2013);
    period->addWidget(range);
    for (int id : {2011, 2012}) {
        auto* box = new QComboBox(this);
        KxSetControlId(box, id);
        period->addWidget(box);
    }
    period->addStretch(1);
    grid->addLayout(period, 4, 0, 1, 2);
    connect(given, &QCheckBox::toggled, this, [this] { OnPeriodToggled(); });
    connect(range, &QCheckBox::toggled, this, [this] { OnPeriodToggled(); });
    auto* unreviewed = new QCheckBox(QStringLiteral("&A.包含未复核凭证"), this);
    KxSetControlId(unreviewed, 1126);
    grid->addWidget(unreviewed, 5, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    auto* open = new QPushButton(QStringLiteral("&O.打开"), this);
    KxSetControlId(open, 1411);
    open->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    cancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(open);
    buttons->addWidget(cancel);
    // The button column spans grid rows 0 to 5, ending beside the 1126 check box; a further row
    // needs a larger span.
    grid->addLayout(buttons, 0, 2, 6, 1);
}

bool CCshfDlg::DoDataExchange(bool save)
{
    CKxTabDlg::DoDataExchange(save);
    DDX_Check(save, 1124, m_bPeriod);
    DDX_Check(save, 1126, m_bUnreviewed);
    if (m_nKind == 1)
        m_bPeriodGiven = m_bPeriod;
    return true;
}

bool CCshfDlg::OnInitDialog()
{
    if (!CKxTabDlg::OnInitDialog())
        return false;
    if (m_nKind == 2)
        setWindowTitle(QStringLiteral("现金流量表"));
    else if (m_nKind == 1)
        setWindowTitle(QStringLiteral("打开现金流量账"));
    // Outside kind 1 the period is switched off before UpdateData, and the open and cancel buttons
    // are hidden along with the period controls.
    if (m_nKind != 1) {
        m_bPeriod = 0;
        for (int id : {1124, 2004, 2008, 2009, 2013, 2011, 2012, 1126, 1411, IDCANCEL})
            ShowItem(id, SW_HIDE, 0);
    } else {
        FillPeriodControls(this);
    }
    // The members must reach the controls first, because OnPeriodToggled reads them back. In the
    // other order the still unticked box would turn m_bPeriod from 1 to 0.
    UpdateData(false);
    OnPeriodToggled();
    return true;
}

// The end of the range follows both boxes. With 1124 and 2013 ticked, 2011 and 2012 get SW_SHOW
// and 1; if 1124 is then cleared they get SW_SHOW and 0; without 2013 they get SW_HIDE and 0.
void CCshfDlg::OnPeriodToggled()
{
    if (m_nKind != 1)
        return;
    UpdateData(true);
    const bool given = m_bPeriod != 0;
    int range = 0;
    if (auto* box = Item<QCheckBox>(2013))
        range = box->isChecked() ? 1 : 0;
    for (int id : {2004, 2008, 2009, 2013})
        ShowItem(id, SW_SHOW, given ? 1 : 0);
    for (int id : {2011, 2012})
        ShowItem(id, range ? SW_SHOW : SW_HIDE, given && range ? 1 : 0);
    UpdateData(false);
}
