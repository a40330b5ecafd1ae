/*
 * Lists the asset cards of the current unit, filtered by the category navigator, and lets callers
 * pick one asset or several for the ledger. The dialog owns the wiring: each filterChanged signal
 * from the pane refills the list, and CGdList narrows the loaded records in OnRecordsLoaded.
 * OnInitDialog restores unit, asset and navigator from the registry before the base fills the
 * views, and done writes them back. The static pick methods run the dialog modally and hand over
 * the chosen codes.
 */
#include "GdDirDlg.h"

#include "Gd.h"
#include "GdCategoryPane.h"
#include "GdModifyDlg.h"
#include "GdReportData.h"
#include "KxUnitServices.h"
#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxMenus.h"
#include "KxUnitServices.h"
#include "RegistryKey.h"

#include "KxDatabase.h"
#include "KxComboHelpers.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "OperatingEnvironment.h"

#include <QAbstractButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QHash>

#include <cmath>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// These names are the registry values for the remembered state. OnInitDialog and done share them,
// so renaming one loses what users have stored under it.
const QString kSelectedAsset = QStringLiteral("GdDirDlg_GD");
const QString kNavigator = QStringLiteral("GdDirDlg_Lead");
const QString kNavigatorPage = QStringLiteral("GdDirDlg_tab");
const QString kCategory = QStringLiteral("GdDirDlg_LB");
const QString kUnit = QStringLiteral("GdDirDlg_HDO");

QString ReadValue(const QString& name)
{
    QString value;
    CRegistryKey::GetString(HKEY_CURRENT_USER, KxApp().GetAppRegistryKey(), name, value);
    return value;
}

} // namespace

CGdList::CGdList(QWidget* parent) : CKxTabList(parent) {}

void CGdList::AddContextMenuItems(QMenu* menu)
{
    CKxTabList::AddContextMenuItems(menu);
    // Purposes 0 and 1 only look at or pick assets, so New is taken off the menu. CheckCommand
    // refuses it as well, which covers other ways of calling it.
    if (m_nPurpose == 0 || m_nPurpose == 1)
        KxRemoveMenuItem(menu, ID_KX_NEW);
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
        KxRemoveMenuItem(menu, id);
}

bool CGdList::CheckCommand(int id) const
{
    switch (id) {
    case ID_KX_NEW:
    case 43177:
        return m_nPurpose != 0 && m_nPurpose != 1 && CKxTabList::CheckCommand(id);
    case ID_KX_OPEN:
        // In select mode 0 exactly one selected row is enough and the base isn't asked; in other
        // modes the base decides.
        if (m_pSelectMode && *m_pSelectMode == 0)
            return GetSelectedRows().size() == 1;
        return CKxTabList::CheckCommand(id);
    case ID_KX_MODIFY:
        return GetSelectedRows().size() == 1 && CKxTabList::CheckCommand(id);
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
        return false;
    default:
        return CKxTabList::CheckCommand(id);
    }
}

void CGdList::OnColumnsBuilt(QStringList& captions, QList<int>& widths, QList<int>& formats, QList<int>& ids)
{
    // Falls back to display page 0 while the dialog hasn't connected its page number yet.
    CGd::BuildListColumns(m_pDatabase, m_pnDisplayPage ? *m_pnDisplayPage : 0, captions, widths, formats, ids);
}

void CGdList::OnRecordsLoaded(int arg1, CKxTabArray& records, int arg2)
{
    CKxTabList::OnRecordsLoaded(arg1, records, arg2);
    // m_figures runs parallel to the final records, one entry per row. The early return below
    // leaves the list unfiltered and without figures.
    m_figures.clear();
    const QString code = m_pPane ? m_pPane->GetCurrentCode() : QString();
    const bool opening = m_nPurpose == 2;
    if (code.isEmpty() && !opening)
        return;
    // -1 means no category filter. It can get past the return above only for purpose 2, which
    // needs the figures of all assets.
    const int kind = m_pPane && !code.isEmpty() ? m_pPane->GetCurrentKind() : -1;
    const QString unit = GetCurrentUnitCode();
    const QString year = QString::number(GetAppEnvironment().m_nPY);
    // One grouped read: the figures by asset, or by asset and the share's category.
    QList<GdCondition> conditions = {{gdExactUnit, unit}};
    // Purpose 2 asks by the year alone, the others by its last day: 2024 gives "20241231".
    conditions.append(opening ? GdCondition(2086, year) : GdCondition(2087, year + QStringLiteral("1231")));
    // Indexed by kind. Kinds 0 and 1 have no bit because those categories are on the card itself.
    static const int shareBits[] = {0, 0, 64, 128, 256, 512, 32};
    const bool byShare = kind >= 2 && kind <= 6;
    CGdBusinessArray figures;
    bool ok = false;
    // For kind 3 the mask is 1+2+4+128 = 135; without a share dimension it is 6.
    CGdBusinessRecord().Query(m_pDatabase, (byShare ? 1 : 0) | 0x2 | 0x4 | (byShare ? shareBits[kind] : 0),
                              CGdBusinessRecord::BuildCondition(m_pDatabase, 1, conditions), QString(), &figures, &ok);
    QHash<QString, CGdBusinessArray> byAsset;
    for (CGdBusinessRecord& f : figures) {
        if (byShare) {
            const QString* value = f.GetClassField(kind);
            // Codes match by prefix, so "01" also takes "0102". The absolute values are added so
            // that 100 and -100 don't cancel out; only shares with practically nothing in both
            // figures are dropped.
            if (!value || !value->startsWith(code) || std::fabs(f.MY0) + std::fabs(f.MY1) < 0.001)
                continue;
        }
        byAsset[f.KNO.trimmed()].append(f);
    }
    CKxTabArray kept;
    for (int i = 0; i < records.GetSize(); ++i) {
        const CGd& card = static_cast<const CGd&>(records[i]);
        const QString asset = card.CodeValue().trimmed();
        // For internal and national categories the card's own code decides. For the other kinds an
        // asset stays when at least one of its shares passed the test above.
        if (kind == 0 || kind == 1) {
            if (!card.TextValue(kind == 0 ? CGd::kLb : CGd::kGb).trimmed().startsWith(code))
                continue;
        } else if (byShare && !byAsset.contains(asset)) {
            continue;
        }
        kept.Add(card);
        // An asset without figures gets an empty entry, which keeps both lists in step.
        m_figures.append(byAsset.value(asset));
    }
    // A total is added only when there is more than one asset to sum up. Its row has a caption but
    // no code, and it needs its own entry in m_figures.
    if (opening && kept.GetSize() > 1) {
        CGdBusinessRecord total;
        for (const CGdBusinessArray& lines : std::as_const(m_figures))
            for (const CGdBusinessRecord& f : lines) {
                total.MY0 += f.MY0;
                total.MY1 += f.MY1;
            }
        CGd row;
        row.NameValue() = QStringLiteral("    合计");
        kept.Add(row);
        m_figures.append({total});
    }
    records = std::move(kept);
    // The cards keep pointers into m_figures, so this has to wait until the last append, which
    // could move the entries. The list must then stay unchanged until the next load.
    for (int i = 0; i < records.GetSize(); ++i)
        static_cast<CGd&>(records[i]).SetAssetStates(&m_figures[i]);
}

CGdDirDlg::CGdDirDlg(CKxDatabase* db, int mode, const QString& code) : CKxTabDlg(mode, 760, db, 0), m_nMode(mode)
{
    // Static because the views keep its address; a local would be gone once the constructor
    // returns.
    static CGd table;
    m_tabs.m_pTableClass = &table;
    m_tabs.m_listClass = [] { return new CGdList; };
    m_tabs.m_pRecordDlg = new CGdModifyDlg(m_pDatabase, nullptr);
    // The record dialog shows the card alone (the directory's kinds 0 and 1).
    m_tabs.m_nExtra = mode == 0 ? 0 : 1;
    m_tabs.m_nSettings = 844;
    m_tabs.CreateViews();
    GetTable()->CodeValue() = code;
    // The navigator left of the list, its check box 1200 "导航" above it.
    m_pPane = new CGdCategoryPane(m_pDatabase, this);
    m_pPane->setFixedWidth(200);
    auto* navigator = new QCheckBox(QStringLiteral("导航"), this);
    KxSetControlId(navigator, 1200);
    auto* grid = qobject_cast<QGridLayout*>(layout());
    QWidget* area = findChild<QWidget*>(QStringLiteral("kxViewArea"));
    // The base's view area is taken out of the grid and put back in a row beside the navigator. If
    // either is missing, the base layout stays as it is.
    if (grid && area) {
        auto* container = new QWidget(this);
        auto* row = new QHBoxLayout(container);
        row->setContentsMargins(0, 0, 0, 0);
        auto* left = new QVBoxLayout;
        left->addWidget(navigator, 0, Qt::AlignLeft);
        left->addWidget(m_pPane, 1);
        row->addLayout(left);
        grid->removeWidget(area);
        row->addWidget(area, 1);
        grid->addWidget(container, 2, 0, 1, 2);
    }
    connect(navigator, &QCheckBox::toggled, this, [this](bool shown) { m_pPane->SetShown(shown); });
    if (auto* list = static_cast<CGdList*>(GetList())) {
        list->m_pDatabase = m_pDatabase;
        list->m_pnDisplayPage = &m_nListPage;
        list->m_pPane = m_pPane;
        connect(m_pPane, &CGdCategoryPane::filterChanged, this, [list] {
            // The selection is taken before the refill and restored after it, so the chosen asset
            // stays selected if the new filter still lists it.
            list->TakeSelection();
            list->Refill();
            list->RestoreSelection();
        });
    }
}

bool CGdDirDlg::PickAsset(CKxDatabase* db, QWidget* parent, QString& code)
{
    CGdDirDlg dlg(db, 1, code);
    dlg.setParent(parent, dlg.windowFlags());
    if (dlg.exec() != IDOK)
        return false;
    const QString chosen = dlg.GetTable()->CodeValue();
    // Several chosen assets come joined by semicolons. Such a result or an empty one is refused,
    // and the caller's code stays unchanged.
    if (chosen.isEmpty() || chosen.contains(QLatin1Char(';')))
        return false;
    code = chosen;
    return true;
}

bool CGdDirDlg::PickLedgerAssets(CKxDatabase* db, QWidget* parent, QString& year, int& withUnreviewed,
                                 QStringList& codes)
{
    CGdDirDlg dlg(db, 3);
    if (auto* list = static_cast<CGdList*>(dlg.GetList()))
        list->m_nPurpose = 1;
    if (parent)
        dlg.setParent(parent, dlg.windowFlags());
    // The years the businesses span, and the book's year.
    QStringList range[2];
    // Starts from the working year, so that year is offered even without businesses. With 2024 and
    // businesses from 20190315 to 20230601 the range is 2019 to 2024, which is 6 years.
    int first = GetAppEnvironment().m_nPY, last = first;
    if (db->QueryStringColumns(QStringLiteral("Select Min(T),Max(T) From GdBk0 Where T<>''"), range, 2) > 0) {
        const int low = range[0].value(0).left(4).toInt(), high = range[1].value(0).left(4).toInt();
        // A date that gives no number, as in an empty table, would yield 0 and is ignored.
        if (low > 0)
            first = std::min(first, low);
        if (high > 0)
            last = std::max(last, high);
    }
    // The base's year box with an empty first entry: every year.
    auto* years = new QComboBox(&dlg);
    KxSetControlId(years, 2004);
    dlg.m_bYearOptional = true;
    dlg.m_nFirstYear = first;
    dlg.m_nYearCount = last - first + 1;
    // The range and the preset year have to be in place before exec.
    dlg.m_strYear = year;
    auto* unreviewed = new QCheckBox(QStringLiteral("包含未核业务"), &dlg);
    KxSetControlId(unreviewed, 1199);
    unreviewed->setChecked(withUnreviewed != 0);
    if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) {
        // Below the list, beside each other.
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QStringLiteral("年度："), &dlg);
        label->setBuddy(years);
        row->addWidget(label);
        row->addWidget(years);
        row->addSpacing(12);
        row->addWidget(unreviewed);
        row->addStretch(1);
        grid->addLayout(row, grid->rowCount(), 0, 1, 2);
    }
    if (dlg.exec() != IDOK)
        return false;
    // The boxes are children of the dialog and still exist after exec. The empty entry gives an
    // empty year. Year and check box are handed back even when no asset was chosen and the result
    // is false.
    year = GetComboSelText(years).left(4).trimmed();
    withUnreviewed = unreviewed->isChecked() ? 1 : 0;
    codes.clear();
    for (const QString& code : dlg.GetTable()->CodeValue().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        codes << code.trimmed();
    return !codes.isEmpty();
}

bool CGdDirDlg::OnInitDialog()
{
    // The unit is settled before the base initialises, because the list is filtered by the current
    // unit's figures.
    const QString unit = ReadValue(kUnit);
    // A stored unit becomes current only when it is still there and the operator may use it.
    if (!unit.isEmpty() && unit != GetCurrentUnitCode() && CheckUnitAccess(unit, false)) {
        const QString before = GetCurrentUnitCode();
        SetCurrentUnit(unit);
        // If the switch didn't take effect, the former unit is set again so the dialog doesn't
        // open on something in between.
        if (GetCurrentUnitCode() != unit)
            SetCurrentUnit(before);
    }
    // A code given by the caller has priority over the remembered one.
    if (GetTable()->CodeValue().isEmpty())
        GetTable()->CodeValue() = ReadValue(kSelectedAsset);
    // The navigator as it was left: shown unless stored otherwise, on its page and category.
    {
        const QString shown = ReadValue(kNavigator);
        // Without the block, restoring the filter could refill the list before the base has
        // initialised the dialog.
        const QSignalBlocker block(m_pPane);
        m_pPane->Restore(shown.isEmpty() || TextToInt(shown) != 0, TextToInt(ReadValue(kNavigatorPage)),
                         ReadValue(kCategory));
        if (auto* navigator = qobject_cast<QCheckBox*>(GetDlgItem(1200))) {
            // The box only mirrors the restored state; its signal would call SetShown a second
            // time.
            const QSignalBlocker quiet(navigator);
            navigator->setChecked(m_pPane->IsShown());
        }
    }
    if (!CKxTabDlg::OnInitDialog())
        return false;
    if (m_nMode == 0)
        if (auto* open = qobject_cast<QAbstractButton*>(GetDlgItem(1411)))
            open->setText(QStringLiteral("&M.修改"));
    return true;
}

void CGdDirDlg::done(int result)
{
    // Stored whatever the result; a failed write only loses the remembered place.
    QString code;
    // Only a single selected asset is remembered; with none or several an empty code is stored.
    if (GetList() && GetList()->TakeSelection() == 1)
        code = GetTable()->CodeValue();
    const QString key = KxApp().GetAppRegistryKey();
    // The writes are chained, so the first one that fails skips the rest. The base closes the
    // dialog afterwards in either case.
    const bool stored = CRegistryKey::SetString(HKEY_CURRENT_USER, key, kSelectedAsset, code) &&
                        CRegistryKey::SetString(HKEY_CURRENT_USER, key, kUnit, GetCurrentUnitCode()) &&
                        CRegistryKey::SetString(HKEY_CURRENT_USER, key, kNavigator,
                                                QString::number(m_pPane->IsShown() ? 1 : 0)) &&
                        CRegistryKey::SetString(HKEY_CURRENT_USER, key, kNavigatorPage,
                                                QString::number(m_pPane->CurrentPage())) &&
                        CRegistryKey::SetString(HKEY_CURRENT_USER, key, kCategory, m_pPane->GetCurrentCode());
    Q_UNUSED(stored);
    CKxTabDlg::done(result);
}
