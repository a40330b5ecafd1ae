/*
 * Builds its controls in code at fixed places, fills the three choices when the dialog opens and
 * copies them into the public members when it is accepted. The warehouse list depends on the
 * current unit, so a change of unit fills it again. Two flags remember whether the unit row and
 * the warehouse row are shown, and the width of the unit box follows from them.
 */
#include "ChStocktakeRangeDlg.h"

#include "ChCategoryCombos.h"
#include "ChCodeTables.h"
#include "DropDownTree.h"
#include "KxComboHelpers.h"
#include "KxLayout.h"
#include "KxTabPickCtrl.h"
#include "KxText.h"
#include "KxUnitServices.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

CChStocktakeRangeDlg::CChStocktakeRangeDlg(CKxDatabase* db, QWidget* parent) : CKxVrkDlg(882, db, parent, 128)
{
    m_bEnterMovesFocus = false;
    setWindowTitle(QStringLiteral("指定盘存范围"));
    const auto place = [this](QWidget* w, int id, int x, int y, int width, int height = 22) {
        if (id != 0)
            KxSetControlId(w, id);
        w->setGeometry(x, y, width, height);
        return w;
    };
    const auto label = [this, &place](int id, const char* text, int y) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(l, id, 8, y, 48);
    };
    label(1009, "单位：", 12);
    place(new QComboBox(this), 2001, 60, 12, 300);
    // A hidden marker: PlaceUnitSelector takes its right edge as the end of the unit box.
    auto* mark = new QLabel(QStringLiteral("单位右端位置"), this);
    place(mark, 1072, 60, 12, 140);
    mark->hide();
    mark->setEnabled(false);
    label(1010, "仓库：", 40);
    place(new QComboBox(this), 1046, 60, 40, 300);
    label(1011, "分类：", 68);
    place(new QComboBox(this), 2002, 60, 68, 110);
    place(new QComboBox(this), 1047, 174, 68, 186);
    auto* ok = new QPushButton(QStringLiteral("&O.打开"), this);
    ok->setDefault(true);
    place(ok, IDOK, 200, 100, 76, 24);
    place(new QPushButton(QStringLiteral("&X.取消"), this), IDCANCEL, 284, 100, 76, 24);
    resize(372, 136);
}

CChStocktakeRangeDlg::~CChStocktakeRangeDlg() = default;

bool CChStocktakeRangeDlg::FillWarehouses()
{
    auto* box = Item<QComboBox>(1046);
    if (!box)
        return false;
    box->clear();
    CChLb warehouses(0);
    const QString unit = GetCurrentUnitCode();
    return FillComboWithColumn(warehouses, m_pDatabase, 0, box, GetDlgItem(1010), &m_strWarehouse, 1, QString(), &unit)
           > 0;
}

bool CChStocktakeRangeDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    m_bUnitShown = InitUnitSelector(1009, -1, 0, 2, QString(), QStringLiteral("全部"));
    m_bWarehouseWanted = true;
    m_bWarehouseShown = FillWarehouses();
    InitItemClassCombos(m_pDatabase, this, m_strItemClass, m_strCategory);
    if (!m_bUnitShown && !m_bWarehouseShown) {
        AlignRowsWith(GetDlgItem(2002), GetDlgItem(2001), 10);
        StretchWindowTo(this, GetDlgItem(IDOK), 30, 16);
    }
    // Needs both row flags, so it comes after the unit selector and the warehouses are set up.
    PlaceUnitSelector();
    return true;
}

void CChStocktakeRangeDlg::PlaceUnitSelector()
{
    if (!m_bUnitShown)
        return;
    QWidget* unit = m_pUnitSelector ? static_cast<QWidget*>(m_pUnitSelector) : GetDlgItem(2001);
    QWidget* edge = m_bWarehouseShown ? GetDlgItem(1072) : GetDlgItem(1046);
    // right() is x plus width minus 1, hence the 1 added back. With the constructor's places the
    // marker gives 199 - 60 + 1 = 140 and the warehouse box 359 - 60 + 1 = 300.
    if (unit && edge)
        unit->setGeometry(unit->x(), unit->y(), edge->geometry().right() - unit->x() + 1, unit->height());
}

void CChStocktakeRangeDlg::RefillUnitCombo()
{
    UpdateData(true);
    const QString before = GetCurrentUnitCode();
    CKxVrkDlg::RefillUnitCombo();
    // Filling clears the box, so it runs only when the unit really changed, and not before
    // OnInitDialog has asked for the warehouses.
    if (GetCurrentUnitCode() != before && m_bWarehouseWanted)
        m_bWarehouseShown = FillWarehouses();
    PlaceUnitSelector();
}

bool CChStocktakeRangeDlg::CheckAndSave()
{
    // A hidden box leaves m_strWarehouse as it was.
    if (auto* box = Item<QComboBox>(1046); box && !box->isHidden())
        m_strWarehouse = CutAtBlank(GetComboSelText(box));
    // Entry 0, or no selection, gives an empty class.
    if (auto* classes = Item<QComboBox>(2002))
        m_strItemClass = classes->currentIndex() > 0 ? CutAtBlank(GetComboSelText(classes)) : QString();
    // The constructor puts a plain combo box under 1047; the cast succeeds once a CDropDownTree
    // stands there, else the category is kept.
    if (auto* tree = qobject_cast<CDropDownTree*>(GetDlgItem(1047)))
        m_strCategory = CollectLineCodes(tree);
    return true;
}
