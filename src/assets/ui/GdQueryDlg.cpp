/*
 * Collects report conditions into m_cond, the type flags and the row and column choices, with the
 * report kind deciding which controls are offered and which checks apply. The constructor builds
 * the controls; SetUpControls hides what the kind or the asset parameters rule out and fills the
 * combos from the current choices. Typed codes travel through DoDataExchange, while the filter,
 * row and column combos are read back in CheckAndSave. Row and column choices are kept as
 * classification numbers and translated to combo positions through m_classes, because a
 * classification may be left out.
 */
#include "GdQueryDlg.h"

#include "GdItemDlg.h"
#include "GdLbDlg.h"
#include "GdParams.h"
#include "KxDepDlg.h"
#include "KxEdit.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxUnitServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Indexed by classification number, the same number that GetClassField takes.
const char* const kClassNames[7] = {"内部分类", "国标分类", "取得方式", "使用部门", "用途", "使用状态", "退役原因"};
// The position in this list is what m_nColFigure stores, so the order must not change alone.
const char* const kFigureNames[6] = {"期初", "新置", "变更", "折旧", "退役", "期末"};

// The combo filters: kind, combo id, label id, caption.
struct ComboFilter
{
    int kind;
    int id;
    int labelId;
    const char* caption;
};
// Kinds 0, 1 and 3 are absent because they have edit fields with a pick button. m_pCombos follows
// the order of these entries, and both are walked with the same index.
const ComboFilter kComboFilters[4] = {
    {2, 1206, 1205, "&Q.取得方式："}, {4, 1130, 1129, "&Y.用途："},
    {5, 1127, 1126, "&Z.使用状态："}, {6, 1208, 1207, "&T.退役原因："},
};

} // namespace

CGdQueryDlg::CGdQueryDlg(CKxDatabase* db, int kind, int form, QWidget* parent)
    : CKxVrkDlg(873, db, parent, 0), m_nKind(kind), m_nForm(form)
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    const auto label = [&](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        KxSetControlId(l, id);
        return l;
    };
    const auto combo = [&](int id) {
        auto* box = new QComboBox(this);
        KxSetControlId(box, id);
        return box;
    };
    grid->addWidget(label(2000, QStringLiteral("独立核算单位：")), row++, 0);
    grid->addWidget(label(1150, QStringLiteral("&D.时段：")), row, 0);
    grid->addWidget(combo(2004), row, 1);
    grid->addWidget(combo(2008), row, 2);
    grid->addWidget(combo(2009), row, 3);
    auto* to = new QCheckBox(QStringLiteral("至"), this);
    KxSetControlId(to, 2013);
    grid->addWidget(to, row++, 4);
    grid->addWidget(combo(2011), row, 2);
    grid->addWidget(combo(2012), row++, 3);

    // The coded filters typed or picked: internal and national category, department.
    const struct
    {
        int kind;
        int labelId;
        int editId;
        int buttonId;
        const char* caption;
    } edits[] = {
        {0, 1115, 1113, 1114, "&L.内部类别："},
        {1, 1119, 1117, 1118, "&G.国标类别："},
        {3, 1135, 1133, 1134, "&B.使用部门："},
    };
    for (const auto& e : edits) {
        grid->addWidget(label(e.labelId, QString::fromUtf8(e.caption)), row, 0);
        auto* edit = new CKxEdit(this);
        KxSetControlId(edit, e.editId);
        grid->addWidget(edit, row, 1, 1, 3);
        auto* button = new QPushButton(QStringLiteral("…"), this);
        KxSetControlId(button, e.buttonId);
        grid->addWidget(button, row++, 4);
        // Copied into locals so that the lambda captures plain values; e itself is gone when the
        // button is clicked.
        const int kind = e.kind, editId = e.editId;
        connect(button, &QPushButton::clicked, this, [this, kind, editId] { Pick(kind, editId); });
    }
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(label(kComboFilters[i].labelId, QString::fromUtf8(kComboFilters[i].caption)), row, 0);
        m_pCombos[i] = combo(kComboFilters[i].id);
        grid->addWidget(m_pCombos[i], row++, 1, 1, 3);
    }

    auto* types = new QGroupBox(QStringLiteral("业务类型"), this);
    KxSetControlId(types, 1151);
    auto* typeRow = new QHBoxLayout(types);
    const char* const typeNames[4] = {"取得", "变更", "折旧", "退役"};
    for (int i = 0; i < 4; ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(typeNames[i]), types);
        // The id offset ties each box to m_bTypes[i], which makes 1212 the depreciation box that
        // SetUpControls may hide.
        KxSetControlId(box, 1210 + i);
        typeRow->addWidget(box);
    }
    grid->addWidget(types, row++, 0, 1, 5);

    auto* rows = new QGroupBox(QStringLiteral("行输出"), this);
    KxSetControlId(rows, 1152);
    auto* rowLine = new QHBoxLayout(rows);
    rowLine->addWidget(combo(1215));
    auto* detail = new QCheckBox(QStringLiteral("&E.明细到资产"), rows);
    KxSetControlId(detail, 1214);
    rowLine->addWidget(detail);
    grid->addWidget(rows, row++, 0, 1, 5);
    auto* columns = new QGroupBox(QStringLiteral("栏输出"), this);
    KxSetControlId(columns, 1153);
    auto* columnLine = new QHBoxLayout(columns);
    columnLine->addWidget(combo(1147));
    columnLine->addWidget(combo(1148));
    grid->addWidget(columns, row++, 0, 1, 5);

    auto* unreviewed = new QCheckBox(QStringLiteral("&A.包含未复核业务"), this);
    KxSetControlId(unreviewed, 1144);
    grid->addWidget(unreviewed, row++, 0, 1, 3);
    auto* ok = new QPushButton(QStringLiteral("&S.确认"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    grid->addWidget(ok, row, 3);
    grid->addWidget(cancel, row, 4);
}

CGdQueryDlg::~CGdQueryDlg() = default;

QComboBox* CGdQueryDlg::Combo(int id)
{
    return Item<QComboBox>(id);
}

bool CGdQueryDlg::OnInitDialog()
{
    // Balances have no end of period: the range flag is cleared and the end controls are hidden
    // before the base class initialises.
    if (m_nKind == 0) {
        m_bRange = 0;
        ShowItem(2013, 0);
        ShowItem(2011, 0);
        ShowItem(2012, 0);
    }
    CKxVrkDlg::OnInitDialog();
    setWindowTitle(QStringLiteral("打开") + CGdBusinessRecord::GetReportTitle(m_nKind, m_nForm, false));
    // Must come before UpdateData(false), so that a flag cleared there, such as m_bTypes[2],
    // reaches its check box.
    SetUpControls();
    UpdateData(false);
    return true;
}

void CGdQueryDlg::SetUpControls()
{
    const int unitMode = m_nKind == 2 || m_nKind == 3 ? 2 : 0;
    if (!InitUnitSelector(-1, -1, -1, unitMode, QString(), QStringLiteral("全部")))
        HideUnitSelector();
    // With parameter 1 at zero the national category row disappears here and classification 1 is
    // left out of the row and column lists below.
    const bool national = GetFixedAssetParamInt(1, m_pDatabase) != 0;
    if (!national) {
        ShowItem(1119, 0);
        ShowItem(1117, 0);
        ShowItem(1118, 0);
    }
    // The flag is cleared along with the hidden box, otherwise a type the user cannot see would
    // still count as chosen.
    if (GetFixedAssetParamInt(0, m_pDatabase) == 0) {
        ShowItem(1212, 0);
        m_bTypes[2] = 0;
    }
    // Each combo: an empty first entry (all), then "code name" of every record.
    for (int i = 0; i < 4; ++i) {
        QComboBox* box = m_pCombos[i];
        box->clear();
        box->addItem(QString());
        int variant = 0;
        const auto table = GetGdItemTableClass(kComboFilters[i].kind, &variant);
        CKxTabArray records;
        // A kind without a table keeps just the empty entry.
        if (table)
            table->LoadByKey(m_pDatabase, variant, QString(), &records, CKxTab::MATCH_BRANCH, nullptr, 0);
        const QString selected = *m_cond.GetClassField(kComboFilters[i].kind);
        // Stays at the empty entry when the wanted code is not among the records, so confirming
        // then clears that filter.
        int index = 0;
        for (const CKxTab& r : records) {
            box->addItem(r.CodeValue() + u' ' + r.NameValue());
            if (!selected.isEmpty() && r.CodeValue() == selected)
                index = box->count() - 1;
        }
        box->setCurrentIndex(index);
    }
    if (m_nKind == 0) {
        ShowItem(1207, 0);
        ShowItem(1208, 0);
    }
    if (m_nKind != 1)
        ShowItem(1151, 0);
    ShowItem(1152, m_nKind == 2 || m_nKind == 3 ? 1 : 0, 1);
    ShowItem(1153, m_nKind == 3 ? 1 : 0, 1);

    m_classes.clear();
    m_classNames.clear();
    // Position and classification number differ once national categories are off: the list is then
    // 0, 2, 3, 4, 5, 6, and classification 3 sits at position 2.
    for (int k = 0; k <= 6; ++k) {
        if (k == 1 && !national)
            continue;
        m_classes.append(k);
        m_classNames.append(QString::fromUtf8(kClassNames[k]));
    }
    QComboBox* rowBox = Combo(1215);
    rowBox->clear();
    rowBox->addItem(QString());
    rowBox->addItems(m_classNames);
    // The added 1 skips the empty first entry and also turns indexOf's -1 for no classification
    // into that entry. With all seven listed, classification 3 selects entry 4.
    rowBox->setCurrentIndex(int(m_classes.indexOf(m_nRowClass)) + 1);
    QComboBox* columnBox = Combo(1147);
    columnBox->clear();
    columnBox->addItems(m_classNames);
    // There is no empty entry here, so -1 leaves the combo without a selection, which CheckAndSave
    // refuses for kind 3.
    columnBox->setCurrentIndex(int(m_classes.indexOf(m_nColClass)));
    QComboBox* figureBox = Combo(1148);
    figureBox->clear();
    for (const char* name : kFigureNames)
        figureBox->addItem(QString::fromUtf8(name));
    figureBox->setCurrentIndex(m_nColFigure >= 0 && m_nColFigure < 6 ? m_nColFigure : -1);
}

bool CGdQueryDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1113, m_cond.LB);
    DDX_Text(save, 1117, m_cond.GB);
    DDX_Text(save, 1133, m_cond.DEP);
    DDX_Check(save, 1144, m_bUnreviewed);
    for (int i = 0; i < 4; ++i)
        DDX_Check(save, 1210 + i, m_bTypes[i]);
    DDX_Check(save, 1214, m_bDetail);
    // Trimmed only on the way in from the controls, so an entry of blanks becomes an empty code.
    if (save) {
        m_cond.LB = m_cond.LB.trimmed();
        m_cond.GB = m_cond.GB.trimmed();
        m_cond.DEP = m_cond.DEP.trimmed();
    }
    return true;
}

void CGdQueryDlg::Pick(int kind, int editId)
{
    // What was typed is read first: the picker opens with the current code, and the
    // UpdateData(false) below would otherwise overwrite other unsaved entries.
    UpdateData(true);
    // Points into m_cond, so assigning through it changes the field that the later UpdateData
    // shows.
    QString* code = m_cond.GetClassField(kind);
    QString chosen;
    bool picked = false;
    if (kind == 0) {
        CGdLbDlg dlg(m_pDatabase, 2, *code);
        picked = dlg.DoModal() == IDOK && dlg.GetTable();
        chosen = picked ? dlg.GetTable()->CodeValue() : QString();
    } else if (kind == 1) {
        CGdGbDlg dlg(m_pDatabase, 2, *code);
        picked = dlg.DoModal() == IDOK && dlg.GetTable();
        chosen = picked ? dlg.GetTable()->CodeValue() : QString();
    } else {
        CKxDepDlg dlg(m_pDatabase, 2, 21, 1, 0, *code);
        picked = dlg.DoModal() == IDOK && dlg.GetTable();
        chosen = picked ? dlg.GetTable()->CodeValue() : QString();
    }
    // Cancelling, or confirming without a table, leaves the earlier code in place.
    if (picked)
        *code = chosen.trimmed();
    UpdateData(false);
    if (QWidget* edit = Item<QWidget>(editId))
        edit->setFocus();
}

bool CGdQueryDlg::CheckAndSave()
{
    // Entries read "code name", so cutting at the blank leaves the code: "01 abc" gives 01, and
    // the empty entry gives an empty code.
    for (int i = 0; i < 4; ++i)
        *m_cond.GetClassField(kComboFilters[i].kind) = CutAtBlank(m_pCombos[i]->currentText()).trimmed();
    // Repeated before the test below, so that depreciation alone cannot satisfy it while the
    // parameter is off.
    if (GetFixedAssetParamInt(0, m_pDatabase) == 0)
        m_bTypes[2] = 0;
    if (m_nKind == 1 && !m_bTypes[0] && !m_bTypes[1] && !m_bTypes[2] && !m_bTypes[3])
        return FailAt(1210, QStringLiteral("没有选择业务类型！"));
    const int rowIndex = Combo(1215)->currentIndex();
    // Reverses the shift made in SetUpControls: entry 0 means no classification, and without
    // national categories entry 3 reads position 2, which is classification 3.
    m_nRowClass = rowIndex > 0 ? m_classes.value(rowIndex - 1, -1) : -1;
    const int columnIndex = Combo(1147)->currentIndex();
    m_nColClass = columnIndex >= 0 ? m_classes.value(columnIndex, -1) : -1;
    if (m_nKind == 2 || m_nKind == 3) {
        // Detail down to the asset is enough as a row mode, so m_nRowClass may stay -1 past this
        // point.
        if (m_nRowClass < 0 && !m_bDetail)
            return FailAt(1215, QStringLiteral("没有选择行输出模式！"));
        // Asset detail needs a unit of the lowest level. The focus goes to the unit selector if it
        // exists, otherwise to the row combo.
        if (m_bDetail && !CheckCurrentUnitIsLeaf(nullptr))
            return FailAt(Item<QWidget>(2001) ? Item<QWidget>(2001) : Combo(1215),
                          QStringLiteral("非末级核算单位，不能选择明细到资产！"));
    }
    if (m_nKind == 3 && m_nColClass < 0)
        return FailAt(1147, QStringLiteral("没有选择栏输出模式！"));
    m_nColFigure = Combo(1148)->currentIndex();
    if (m_nKind == 3 && m_nColFigure < 0)
        return FailAt(1148, QStringLiteral("没有选择栏值类别！"));
    // m_nColClass is at least 0 by now, so detail-only rows with their -1 cannot match it by
    // accident.
    if (m_nKind == 3 && m_nRowClass == m_nColClass)
        return FailAt(1215, QStringLiteral("行、栏不能选择同一个属性要素！"));
    // The base check runs last, once the report's own rules have passed.
    return CKxVrkDlg::CheckAndSave();
}
