/*
 * A set of modal dialogs for shaping a report sheet: adding or deleting rows and columns, sizes,
 * lines and backgrounds, alignment, number format and the formula of the current cell, with a
 * small wrapper around the font dialog. A constructor builds the controls and numbers them,
 * OnInitDialog fills them from members, handlers adjust them, and the choice ends up in members
 * that can be read after IDOK. Mixed selections are carried as "known", "uniform" or "keep" flags,
 * so that untouched settings can be left alone. Rows are zero-based in members and one-based on
 * screen, columns are shown by name, and sizes are held in tenths of a millimetre.
 */
#include "ReportCellDlg.h"

#include "KxContext.h"
#include "BusyWindow.h"
#include "CaculateChild.h"
#include "ColorPickDlg.h"
#include "FontDlg.h"
#include "FormulaVarDlg.h"
#include "FunctionWizardDlg.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxNumber.h"
#include "KxText.h"
#include "ReportCalcDlg.h"
#include "ReportPainter.h"
#include "ReportSource.h"
#include "SqlUserDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kTitle = QString::fromUtf8("岚衡泰软件");

// Takes two grid columns, the label in col and the edit in col + 1, which is why callers place the
// matching spin in col + 2. The buddy link lets a mnemonic in the label move the focus to the
// edit.
QLineEdit* AddEdit(QGridLayout* grid, int row, int col, const QString& label, int id)
{
    auto* text = new QLabel(label);
    auto* edit = new QLineEdit;
    KxSetControlId(edit, id);
    text->setBuddy(edit);
    grid->addWidget(text, row, col);
    grid->addWidget(edit, row, col + 1);
    return edit;
}

// A spin button: two small arrows sending the command of the spin's number (up) and its
// negative (down).
QWidget* AddSpin(QGridLayout* grid, int row, int col, int id)
{
    auto* box = new QWidget;
    KxSetControlId(box, id);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* up = new QToolButton;
    up->setArrowType(Qt::UpArrow);
    // ConnectSpin tells the two arrows apart by these object names, so they must match the text it
    // compares with.
    up->setObjectName(QStringLiteral("up"));
    up->setFixedSize(16, 10);
    auto* down = new QToolButton;
    down->setArrowType(Qt::DownArrow);
    down->setObjectName(QStringLiteral("down"));
    down->setFixedSize(16, 10);
    lay->addWidget(up);
    lay->addWidget(down);
    grid->addWidget(box, row, col);
    return box;
}

// Each arrow's lambda keeps its own copy of step, so the caller may pass a temporary. The dialog
// is the context object, and Qt drops the connection when it is destroyed. The bool that step
// returns is not used.
void ConnectSpin(QWidget* dialog, QWidget* spin, std::function<bool(bool)> step)
{
    if (!spin)
        return;
    for (auto* b : spin->findChildren<QToolButton*>()) {
        const bool up = b->objectName() == QLatin1String("up");
        QObject::connect(b, &QToolButton::clicked, dialog, [step, up] { step(up); });
    }
}

QRadioButton* AddRadio(QLayout* lay, const QString& text, int id)
{
    auto* b = new QRadioButton(text);
    KxSetControlId(b, id);
    // Qt treats auto-exclusive radio buttons with the same parent as one group, which would tie
    // the kind and style columns of the line dialog together. Grouping is done by CheckOnly
    // instead, and this also allows a group with nothing checked.
    b->setAutoExclusive(false);
    lay->addWidget(b);
    return b;
}

// Checks the button with this id and clears the rest of the group. An id outside the group clears
// them all.
void CheckOnly(CKxDlg* dlg, const QList<int>& group, int id)
{
    for (int g : group)
        if (auto* b = dlg->Item<QRadioButton>(g))
            b->setChecked(g == id);
}

// Returns the position within the group, not the control id, and -1 when nothing is checked. The
// alignment dialog uses the position as a code or as an index into kVCodes.
int CheckedOf(const CKxDlg* dlg, const QList<int>& group)
{
    for (int i = 0; i < group.size(); ++i)
        if (auto* b = dlg->Item<QRadioButton>(group.at(i)); b && b->isChecked())
            return i;
    return -1;
}

// Turns tenths of a millimetre into text with one decimal: 205 becomes "20.5".
QString Mm(int tenths) { return QString::asprintf("%.1f", tenths * 0.1); }

} // namespace

// ----- Rows and columns -------------------------------------------------------------------------

CRowColDlg::CRowColDlg(int mode, QWidget* parent) : CKxDlg(725, parent), m_nMode(mode)
{
    setWindowTitle(QString::fromUtf8("行、栏操作"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    AddEdit(grid, 0, 0, QString::fromUtf8("从第"), 1025);
    ConnectSpin(this, AddSpin(grid, 0, 2, 1026), [this](bool up) { return SpinStep(1026, up); });
    auto* l1 = new QLabel;
    KxSetControlId(l1, 1047);
    grid->addWidget(l1, 0, 3);
    AddEdit(grid, 0, 4, QString(), 1029);
    ConnectSpin(this, AddSpin(grid, 0, 6, 1030), [this](bool up) { return SpinStep(1030, up); });
    grid->addWidget(new QLabel(QString::fromUtf8("行")), 0, 7);
    auto* col = new CKxEdit;
    col->SetValueSpec(QStringLiteral("STRING CHAR"));
    KxSetControlId(col, 1027);
    grid->addWidget(new QLabel(QString::fromUtf8("从第")), 1, 0);
    grid->addWidget(col, 1, 1);
    ConnectSpin(this, AddSpin(grid, 1, 2, 1028), [this](bool up) { return SpinStep(1028, up); });
    auto* l2 = new QLabel;
    KxSetControlId(l2, 1048);
    grid->addWidget(l2, 1, 3);
    AddEdit(grid, 1, 4, QString(), 1031);
    ConnectSpin(this, AddSpin(grid, 1, 6, 1032), [this](bool up) { return SpinStep(1032, up); });
    grid->addWidget(new QLabel(QString::fromUtf8("栏")), 1, 7);
    layout->addLayout(grid);
    layout->addLayout(MakeDialogButtons(this, QString::fromUtf8("&S.确认"), QString::fromUtf8("&X.取消")));
}

CRowColDlg::~CRowColDlg() = default;

bool CRowColDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    // Mode 1 inserts; every other value is handled as deletion, here and in CheckData.
    const bool insert = m_nMode == 1;
    Item<QLabel>(1047)->setText(QString::fromUtf8(insert ? "行处开始增加" : "行处开始删除"));
    Item<QLabel>(1048)->setText(QString::fromUtf8(insert ? "栏处开始增加" : "栏处开始删除"));
    // The zero-based current row is shown one-based, so row 4 appears as 5. CheckData takes the 1
    // off again.
    Item<QLineEdit>(1025)->setText(QString::number(m_nCurRow + 1));
    Item<QLineEdit>(1027)->setText(GetColumnName(m_nCurCol));
    Item<QLineEdit>(1029)->setText(QStringLiteral("0"));
    Item<QLineEdit>(1031)->setText(QStringLiteral("0"));
    // A sheet without rows has no starting row to choose, so that field and its spin are switched
    // off. When inserting, 30 rows are suggested in place of 0.
    if (m_nRows <= 0) {
        GetDlgItem(1025)->setEnabled(false);
        GetDlgItem(1026)->setEnabled(false);
        if (insert)
            Item<QLineEdit>(1029)->setText(QStringLiteral("30"));
    }
    // The same for a sheet without columns, with 8 as the suggestion.
    if (m_nCols <= 0) {
        GetDlgItem(1027)->setEnabled(false);
        GetDlgItem(1028)->setEnabled(false);
        if (insert)
            Item<QLineEdit>(1031)->setText(QStringLiteral("8"));
    }
    return true;
}

// Moves one field by a single step, or beeps and returns false at the limit. It works from the
// text in the field, so a typed value is the starting point of the next step.
bool CRowColDlg::SpinStep(int spinId, bool up)
{
    auto refuse = [] {
        QApplication::beep();
        return false;
    };
    // The starting column is shown by name, so it is turned into an index, moved and turned back.
    // The steps run from index 0 to m_nCols - 1.
    if (spinId == 1028) {
        QLineEdit* e = Item<QLineEdit>(1027);
        const int i = GetColumnIndex(e->text());
        if (up ? i >= m_nCols - 1 : i <= 0)
            return refuse();
        e->setText(GetColumnName(i + (up ? 1 : -1)));
        return true;
    }
    const int field = spinId == 1026 ? 1025 : spinId == 1030 ? 1029 : 1031;
    QLineEdit* e = Item<QLineEdit>(field);
    const int v = TextToInt(e->text());
    bool refused = false;
    // The starting row moves between 1 and m_nRows. The two counts go down to 0 and up to the room
    // left below kMaxRows or kMaxColumns; the tighter limit for deletion is checked on OK.
    if (spinId == 1026)
        refused = up ? v >= m_nRows : v <= 1;
    else if (spinId == 1030)
        refused = up ? v >= CKxbbData::kMaxRows - m_nRows : v < 1;
    else
        refused = up ? v >= CKxbbData::kMaxColumns - m_nCols : v < 1;
    if (refused)
        return refuse();
    e->setText(QString::number(v + (up ? 1 : -1)));
    return true;
}

bool CRowColDlg::OnCommand(int id)
{
    return CKxDlg::OnCommand(id);
}

bool CRowColDlg::CheckData()
{
    // With no rows the start is 0, whatever the disabled field shows. Otherwise the typed number
    // becomes zero-based: 5 gives 4.
    m_nStartRow = m_nRows > 0 ? TextToInt(Item<QLineEdit>(1025)->text()) - 1 : 0;
    m_nStartCol = m_nCols > 0 ? GetColumnIndex(Item<QLineEdit>(1027)->text()) : 0;
    m_nRowCount = TextToInt(Item<QLineEdit>(1029)->text());
    m_nColCount = TextToInt(Item<QLineEdit>(1031)->text());
    const unsigned warn = MB_OK | MB_ICONEXCLAMATION;
    // A start equal to m_nRows is accepted, which allows adding after the last row: with 5 rows,
    // typing 6 gives index 5. In deletion the same start leaves nothing to remove, so only a count
    // of 0 passes.
    if (m_nStartRow < 0 || m_nStartRow > m_nRows)
        return FailAt(1025, QString::fromUtf8("开始行不合理！"), warn);
    if (m_nStartCol < 0 || m_nStartCol > m_nCols)
        return FailAt(1027, QString::fromUtf8("开始栏不合理！"), warn);
    // Insertion is limited by the size the sheet may reach, whatever the starting position.
    if (m_nMode == 1) {
        if (m_nRowCount < 0 || m_nRowCount > CKxbbData::kMaxRows - m_nRows)
            return FailAt(1029, QString::fromUtf8("企图增加的行数太多！"), warn);
        if (m_nColCount < 0 || m_nColCount > CKxbbData::kMaxColumns - m_nCols)
            return FailAt(1031, QString::fromUtf8("企图增加的栏数太多！"), warn);
    } else {
        // Deletion can take only what lies from the start to the end. With 10 rows and 8 typed as
        // the start, the index is 7 and at most 3 rows can go.
        if (m_nRowCount < 0 || m_nRowCount > m_nRows - m_nStartRow)
            return FailAt(1029, QString::fromUtf8("企图删除的行数太多！"), warn);
        if (m_nColCount < 0 || m_nColCount > m_nCols - m_nStartCol)
            return FailAt(1031, QString::fromUtf8("企图删除的栏数太多！"), warn);
    }
    return true;
}

// ----- Heights and widths ---------------------------------------------------------------------

CRowHeightDlg::CRowHeightDlg(QWidget* parent) : CKxDlg(729, parent)
{
    setWindowTitle(QString::fromUtf8("行高列宽设置"));
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QGroupBox;
    auto* rg = new QGridLayout(rows);
    auto* keepRows = new QCheckBox(QString::fromUtf8("行高保持原状"));
    KxSetControlId(keepRows, 1015);
    rg->addWidget(keepRows, 0, 0, 1, 2);
    AddEdit(rg, 1, 0, QString::fromUtf8("开始行"), 1004);
    AddEdit(rg, 2, 0, QString::fromUtf8("终止行"), 1007);
    AddEdit(rg, 3, 0, QString::fromUtf8("行高"), 1009);
    ConnectSpin(this, AddSpin(rg, 1, 2, 1006), [this](bool up) { return SpinStep(1006, up); });
    ConnectSpin(this, AddSpin(rg, 2, 2, 1008), [this](bool up) { return SpinStep(1008, up); });
    ConnectSpin(this, AddSpin(rg, 3, 2, 1010), [this](bool up) { return SpinStep(1010, up); });
    auto* rowCount = new QLabel;
    KxSetControlId(rowCount, 1012);
    auto* rowTotal = new QLabel;
    KxSetControlId(rowTotal, 1037);
    rg->addWidget(new QLabel(QString::fromUtf8("总 行 数:")), 4, 0);
    rg->addWidget(rowCount, 4, 1);
    rg->addWidget(new QLabel(QString::fromUtf8("行高合计:")), 5, 0);
    rg->addWidget(rowTotal, 5, 1);
    auto* cols = new QGroupBox;
    auto* cg = new QGridLayout(cols);
    auto* keepCols = new QCheckBox(QString::fromUtf8("栏宽保持原状"));
    KxSetControlId(keepCols, 1016);
    cg->addWidget(keepCols, 0, 0, 1, 2);
    AddEdit(cg, 1, 0, QString::fromUtf8("开始栏"), 1024);
    AddEdit(cg, 2, 0, QString::fromUtf8("终止栏"), 1027);
    AddEdit(cg, 3, 0, QString::fromUtf8("栏宽"), 1032);
    ConnectSpin(this, AddSpin(cg, 1, 2, 1026), [this](bool up) { return SpinStep(1026, up); });
    ConnectSpin(this, AddSpin(cg, 2, 2, 1029), [this](bool up) { return SpinStep(1029, up); });
    ConnectSpin(this, AddSpin(cg, 3, 2, 1031), [this](bool up) { return SpinStep(1031, up); });
    // Leaving a field with a value out of range beeps.
    for (int id : {1004, 1007, 1009, 1024, 1027, 1032})
        connect(Item<QLineEdit>(id), &QLineEdit::editingFinished, this, [this, id] { CheckField(id); });
    auto* colCount = new QLabel;
    KxSetControlId(colCount, 1013);
    auto* colTotal = new QLabel;
    KxSetControlId(colTotal, 1047);
    cg->addWidget(new QLabel(QString::fromUtf8("总 栏 数:")), 4, 0);
    cg->addWidget(colCount, 4, 1);
    cg->addWidget(new QLabel(QString::fromUtf8("栏宽合计:")), 5, 0);
    cg->addWidget(colTotal, 5, 1);
    auto* both = new QHBoxLayout;
    both->addWidget(rows);
    both->addWidget(cols);
    layout->addLayout(both);
    layout->addLayout(MakeDialogButtons(this, QString::fromUtf8("&S.确认"), QString::fromUtf8("&X.取消")));
}

CRowHeightDlg::~CRowHeightDlg() = default;

bool CRowHeightDlg::SpinStep(int spinId, bool up)
{
    auto refuse = [] {
        QApplication::beep();
        return false;
    };
    // Pairs each spin with the edit it moves; an id not named here falls through to the column
    // width, 1032.
    const int field = spinId == 1006 ? 1004 : spinId == 1008 ? 1007 : spinId == 1010 ? 1009
                      : spinId == 1026 ? 1024 : spinId == 1029 ? 1027 : 1032;
    QLineEdit* e = Item<QLineEdit>(field);
    // The edits of a group marked "keep" are disabled, and their arrows must not write into them.
    if (!e->isEnabled())
        return refuse();
    // Sizes move by 0.1 between 0 and 200 and are written with one decimal, so 8.0 goes to 8.1.
    // The small lower bound makes a value that is zero but for rounding count as zero.
    if (field == 1009 || field == 1032) {
        const double v = TextToDouble(e->text());
        if (up ? v >= 200 : v <= 0.00001)
            return refuse();
        e->setText(QString::asprintf("%.1f", v + (up ? 0.1 : -0.1)));
        return true;
    }
    // Start and end column move by index and are shown by name, within 0 and m_nCols - 1.
    if (field == 1024 || field == 1027) {
        const int i = GetColumnIndex(e->text());
        if (up ? i >= m_nCols - 1 : i < 1)
            return refuse();
        e->setText(GetColumnName(i + (up ? 1 : -1)));
        return true;
    }
    const int v = TextToInt(e->text());
    if (up ? v >= m_nRows : v <= 1)
        return refuse();
    e->setText(QString::number(v + (up ? 1 : -1)));
    return true;
}

// Only warns with a beep and changes nothing; refusing a bad value is left to CheckData. A
// disabled or blank field passes without a sound.
void CRowHeightDlg::CheckField(int id)
{
    QLineEdit* e = Item<QLineEdit>(id);
    if (!e || !e->isEnabled() || e->text().trimmed().isEmpty())
        return;
    bool bad = false;
    if (id == 1009 || id == 1032) {
        const double v = TextToDouble(e->text());
        bad = v > 200 || v < 0;
    } else if (id == 1004 || id == 1007) {
        const int v = TextToInt(e->text());
        bad = v < 1 || v > m_nRows;
    } else {
        const int i = GetColumnIndex(e->text());
        bad = i < 0 || i >= m_nCols;
    }
    if (bad)
        QApplication::beep();
}

// Switches the edits and spins of one group together. Switching off also clears the edits; refill
// then writes the members back, with rows made one-based. Clearing comes first, so a refilled
// group ends up with its values.
void CRowHeightDlg::EnableGroup(bool rows, bool on, bool refill)
{
    const QList<int> ids = rows ? QList<int>{1004, 1007, 1009} : QList<int>{1024, 1027, 1032};
    for (int spin : rows ? QList<int>{1006, 1008, 1010} : QList<int>{1026, 1029, 1031})
        GetDlgItem(spin)->setEnabled(on);
    for (int id : ids) {
        GetDlgItem(id)->setEnabled(on);
        if (!on)
            Item<QLineEdit>(id)->clear();
    }
    if (!refill)
        return;
    if (rows) {
        Item<QLineEdit>(1004)->setText(QString::number(m_range.top + 1));
        Item<QLineEdit>(1007)->setText(QString::number(m_range.bottom + 1));
        Item<QLineEdit>(1009)->setText(Mm(m_nHeight));
    } else {
        Item<QLineEdit>(1024)->setText(GetColumnName(m_range.left));
        Item<QLineEdit>(1027)->setText(GetColumnName(m_range.right));
        Item<QLineEdit>(1032)->setText(Mm(m_nWidth));
    }
}

bool CRowHeightDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    // The sizes are tenths of a millimetre, so multiplying the sum by 0.01 gives centimetres:
    // three rows of 80 add up to 240 and show as 2.4.
    long long rowSum = 0, colSum = 0;
    for (int h : m_heights)
        rowSum += h;
    for (int w : m_widths)
        colSum += w;
    Item<QLabel>(1012)->setText(QString::fromUtf8("%1 行").arg(m_nRows));
    Item<QLabel>(1037)->setText(QString::asprintf("%.1f", rowSum * 0.01) + QString::fromUtf8("厘米"));
    Item<QLabel>(1013)->setText(QString::fromUtf8("%1 栏").arg(m_nCols));
    Item<QLabel>(1047)->setText(QString::asprintf("%.1f", colSum * 0.01) + QString::fromUtf8("厘米"));
    // "Keep" starts ticked when the selected sizes differ, so pressing OK does not level them
    // unless the box is unticked.
    Item<QCheckBox>(1015)->setChecked(!m_bHeightUniform);
    Item<QCheckBox>(1016)->setChecked(!m_bWidthUniform);
    EnableGroup(true, m_bHeightUniform, m_bHeightUniform);
    EnableGroup(false, m_bWidthUniform, m_bWidthUniform);
    // Has to follow EnableGroup, which clears the fields of a group that is switched off.
    if (!m_bHeightUniform && m_bWidthUniform)
        Item<QLineEdit>(1009)->setText(QStringLiteral("8.0"));
    if (!m_bWidthUniform && m_bHeightUniform)
        Item<QLineEdit>(1032)->setText(QStringLiteral("20.0"));
    return true;
}

bool CRowHeightDlg::OnCommand(int id)
{
    // Unticking "keep" enables the group and refills it from the members; ticking it disables the
    // group and empties the fields.
    if (id == 1015 || id == 1016) {
        const bool rows = id == 1015;
        EnableGroup(rows, !Item<QCheckBox>(id)->isChecked(), !Item<QCheckBox>(id)->isChecked());
        return true;
    }
    return CKxDlg::OnCommand(id);
}

bool CRowHeightDlg::CheckData()
{
    // An unticked "keep" box means the group is to be applied. Fields are read only for such a
    // group, so the range and size of the other stay as they were.
    m_bApplyHeight = !Item<QCheckBox>(1015)->isChecked();
    m_bApplyWidth = !Item<QCheckBox>(1016)->isChecked();
    if (m_bApplyHeight) {
        m_range.top = TextToInt(Item<QLineEdit>(1004)->text()) - 1;
        m_range.bottom = TextToInt(Item<QLineEdit>(1007)->text()) - 1;
        // Back to tenths of a millimetre: 8.0 gives 80. The small addition stops a product just
        // under a whole number from being cut one too low. Further decimals are dropped, so 8.27
        // gives 82.
        m_nHeight = int(TextToDouble(Item<QLineEdit>(1009)->text()) * 10 + 1e-6);
    }
    if (m_bApplyWidth) {
        m_range.left = GetColumnIndex(Item<QLineEdit>(1024)->text());
        m_range.right = GetColumnIndex(Item<QLineEdit>(1027)->text());
        m_nWidth = int(TextToDouble(Item<QLineEdit>(1032)->text()) * 10 + 1e-6);
    }
    // Start and end are both included in the range, so equal values stand for a single row or
    // column.
    const bool rowsOk = m_range.top >= 0 && m_range.top <= m_range.bottom && m_range.bottom <= m_nRows - 1;
    const bool colsOk = m_range.left >= 0 && m_range.left <= m_range.right && m_range.right <= m_nCols - 1;
    // 2000 tenths is the 200 at which the spins stop. Zero is allowed.
    const bool widthOk = m_nWidth >= 0 && m_nWidth <= 2000;
    const bool heightOk = m_nHeight >= 0 && m_nHeight <= 2000;
    // Only a group that is to be applied can refuse the dialog. With both boxes ticked none of
    // these branches is taken, and OK passes with both flags false.
    if (m_bApplyHeight && m_bApplyWidth) {
        if (!rowsOk)
            return FailAt(1004, QString::fromUtf8("开始行或终止行不合理！"), MB_OK);
        if (!colsOk)
            return FailAt(1024, QString::fromUtf8("开始栏或终止栏不合理！"), MB_OK);
        if (!widthOk || !heightOk)
            return FailAt(1009, QString::fromUtf8("行高或栏宽不合理！"), MB_OK);
    } else if (m_bApplyWidth) {
        if (!colsOk)
            return FailAt(1024, QString::fromUtf8("开始栏或终止栏不合理！"), MB_OK);
        if (!widthOk)
            return FailAt(1032, QString::fromUtf8("栏宽不合理！"), MB_OK);
    } else if (m_bApplyHeight) {
        if (!rowsOk)
            return FailAt(1004, QString::fromUtf8("开始行或终止行不合理！"), MB_OK);
        if (!heightOk)
            return FailAt(1009, QString::fromUtf8("行高不合理！"), MB_OK);
    }
    return true;
}

// ----- Lines and backgrounds ------------------------------------------------------------------

namespace {
// The position in this list is the kind number that indexes m_choice, m_colour and m_colourKnown:
// top, bottom, left, right, grid.
const QList<int> kKindIds = {1021, 1022, 1023, 1024, 1020};
// The position is the style number: 0 none, 1 thin, 2 thick, 3 dashed, 4 keep as it is. The button
// texts in the constructor follow the same order.
const QList<int> kStyleIds = {1002, 1003, 1004, 1005, 1025};
// Kinds of the dialog (top, bottom, left, right, grid) in the state's order (left, top, right, bottom, grid).
const int kStateIndex[5] = {1, 3, 0, 2, 4};
} // namespace

CLineSetDlg::CLineSetDlg(const KxLineState& st, QWidget* parent) : CKxDlg(728, parent)
{
    setWindowTitle(QString::fromUtf8("表线设置"));
    for (int k = 0; k < 5; ++k) {
        // The state stores its lines in another order, so each kind goes through kStateIndex: the
        // top edge, kind 0, is read from slot 1, and the left edge, kind 2, from slot 0.
        const int i = kStateIndex[k];
        // A style that differs within the selection becomes 4, "keep". A known style is later used
        // as a position in kStyleIds, so it must lie in that list's range.
        m_choice[k] = st.styleKnown[i] ? st.style[i] : 4;
        m_colour[k] = st.colour[i];
        m_colourKnown[k] = st.colourKnown[i];
    }
    m_background = st.background;
    m_backgroundKnown = st.backgroundKnown;
    auto* layout = new QHBoxLayout(this);
    auto* kinds = new QVBoxLayout;
    const char* kindTexts[] = {"外框上边", "外框下边", "外框左边", "外框右边", "网格线"};
    for (int k = 0; k < 5; ++k)
        AddRadio(kinds, QString::fromUtf8(kindTexts[k]), kKindIds[k]);
    auto* styles = new QVBoxLayout;
    const char* styleTexts[] = {"无  线", "细实线", "粗实线", "虚  线", "保持原状"};
    for (int k = 0; k < 5; ++k)
        AddRadio(styles, QString::fromUtf8(styleTexts[k]), kStyleIds[k]);
    auto* colours = new QGridLayout;
    auto* lineColour = new QPushButton(QString::fromUtf8("线色(&C)"));
    KxSetControlId(lineColour, 43003);
    auto* lineSwatch = new QLabel;
    KxSetControlId(lineSwatch, 1014);
    lineSwatch->setFixedSize(60, 22);
    // The two swatches and the preview are plain labels; the dialog filters their events and
    // paints them itself in eventFilter.
    lineSwatch->installEventFilter(this);
    auto* backColour = new QPushButton(QString::fromUtf8("背景色(&B)"));
    KxSetControlId(backColour, 1009);
    auto* backSwatch = new QLabel;
    KxSetControlId(backSwatch, 1015);
    backSwatch->setFixedSize(60, 22);
    backSwatch->installEventFilter(this);
    auto* preview = new QLabel;
    KxSetControlId(preview, 1026);
    preview->setFixedSize(120, 80);
    preview->installEventFilter(this);
    colours->addWidget(lineColour, 0, 0);
    colours->addWidget(lineSwatch, 0, 1);
    colours->addWidget(backColour, 1, 0);
    colours->addWidget(backSwatch, 1, 1);
    colours->addWidget(new QLabel(QString::fromUtf8("预览")), 2, 0);
    colours->addWidget(preview, 3, 0, 1, 2);
    layout->addLayout(kinds);
    layout->addLayout(styles);
    layout->addLayout(colours);
    auto* buttons = MakeDialogButtons(this, QString::fromUtf8("确认"), QString::fromUtf8("取消"));
    auto* right = new QVBoxLayout;
    right->addStretch(1);
    right->addLayout(buttons);
    layout->addLayout(right);
}

CLineSetDlg::~CLineSetDlg() = default;

bool CLineSetDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    m_nKind = 0;
    ShowKind();
    return true;
}

// Brings the radio buttons in line with the current kind and its stored style, then asks for a
// repaint of both swatches and the preview. update() only queues the paint; the drawing happens in
// eventFilter.
void CLineSetDlg::ShowKind()
{
    CheckOnly(this, kKindIds, kKindIds.at(m_nKind));
    CheckOnly(this, kStyleIds, kStyleIds.at(m_choice[m_nKind]));
    for (int id : {1014, 1015, 1026})
        if (QWidget* w = GetDlgItem(id))
            w->update();
}

bool CLineSetDlg::OnCommand(int id)
{
    // Choosing a kind changes only what is shown. Styles and colours are stored per kind, so
    // switching between edges loses nothing.
    if (const qsizetype k = kKindIds.indexOf(id); k >= 0) {
        m_nKind = int(k);
        ShowKind();
        return true;
    }
    if (const qsizetype s = kStyleIds.indexOf(id); s >= 0) {
        // The style goes to the kind selected at the moment and leaves the other four alone.
        m_choice[m_nKind] = int(s);
        ShowKind();
        return true;
    }
    if (id == 43003 || id == 1009) {
        PickColour(id == 1009);
        return true;
    }
    return CKxDlg::OnCommand(id);
}

// Serves both colour buttons. The background is a single value for the whole dialog, while the
// line colour belongs to the current kind.
void CLineSetDlg::PickColour(bool background)
{
    QWidget* button = GetDlgItem(background ? 1009 : 43003);
    // The picker is placed by screen coordinates, so the lower left corner of the button is
    // converted from the button's own.
    const QPoint below = button->mapToGlobal(QPoint(0, button->height()));
    const bool known = background ? m_backgroundKnown : m_colourKnown[m_nKind];
    const int colour = background ? m_background : m_colour[m_nKind];
    // -1 tells the picker that there is no single current colour to start from.
    CColorPickDlg dlg(known ? colour : -1, below.x(), below.y(), button->height(), this);
    if (dlg.DoModal() != IDOK)
        return;
    // OK may come back without a colour. The setting then counts as unknown, which the swatch
    // shows as "keep", and the old number stays in the member unused by the swatch.
    if (background) {
        m_backgroundKnown = dlg.HasColor();
        if (m_backgroundKnown)
            m_background = int(dlg.GetColor());
    } else {
        m_colourKnown[m_nKind] = dlg.HasColor();
        if (dlg.HasColor())
            m_colour[m_nKind] = int(dlg.GetColor());
    }
    ShowKind();
}

// Takes over the paint events of the three watched labels and returns true, so that the labels do
// not draw over the result. All other events go on to the base class.
bool CLineSetDlg::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (event->type() != QEvent::Paint || !w)
        return CKxDlg::eventFilter(watched, event);
    const int id = KxControlId(w);
    QPainter p(w);
    const QRect r = w->rect();
    if (id == 1014 || id == 1015) {
        const bool known = id == 1015 ? m_backgroundKnown : m_colourKnown[m_nKind];
        const int colour = id == 1015 ? m_background : m_colour[m_nKind];
        // An unknown colour is shown as white with the "keep" text over it, which sets it apart
        // from a white that was really chosen.
        p.fillRect(r.adjusted(2, 2, -2, -2), known ? KxColorFromRef(colour) : QColor(Qt::white));
        if (!known)
            p.drawText(r.adjusted(3, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8("保持原状"));
        return true;
    }
    p.fillRect(r, QApplication::palette().color(QPalette::Base));
    const QRect inner = r.adjusted(20, 10, -20, -10);
    p.fillRect(inner, m_backgroundKnown ? KxColorFromRef(m_background) : QColor(Qt::white));
    const QRect b = inner.adjusted(4, 4, -4, -4);
    // Style 0 draws nothing, 2 is three pixels wide and 3 is dotted. Style 4, "keep", looks the
    // same as the thin solid line here. Half the pen width, 1 for the thick line and 0 for the
    // others, shifts the line up and to the left.
    auto line = [&p](int choice, int colour, QPoint a, QPoint z) {
        if (choice == 0)
            return;
        QPen pen(KxColorFromRef(colour));
        pen.setWidth(choice == 2 ? 3 : 1);
        pen.setStyle(choice == 3 ? Qt::DotLine : Qt::SolidLine);
        p.setPen(pen);
        const int h = pen.width() / 2;
        p.drawLine(a - QPoint(h, h), z - QPoint(h, h));
    };
    // The cross of grid lines is drawn first, so the outer edges cover its ends. The indexes are
    // in the dialog's order, not in that of the state.
    line(m_choice[4], m_colour[4], {b.center().x(), b.top()}, {b.center().x(), b.bottom()});
    line(m_choice[4], m_colour[4], {b.left(), b.center().y()}, {b.right(), b.center().y()});
    line(m_choice[2], m_colour[2], b.topLeft(), b.bottomLeft());
    line(m_choice[0], m_colour[0], b.topLeft(), b.topRight());
    line(m_choice[3], m_colour[3], b.topRight(), b.bottomRight());
    line(m_choice[1], m_colour[1], b.bottomLeft(), b.bottomRight());
    return true;
}

// Reverses the constructor's mapping through kStateIndex and leaves the dialog unchanged.
void CLineSetDlg::GetLineState(KxLineState& st) const
{
    for (int k = 0; k < 5; ++k) {
        const int i = kStateIndex[k];
        st.styleKnown[i] = m_choice[k] < 4;
        // For "keep" a 1 is written merely to have a valid style, so a reader must look at
        // styleKnown first. If the left edge is on 4, slot 0 gets styleKnown false and style 1.
        st.style[i] = m_choice[k] < 4 ? m_choice[k] : 1;
        st.colourKnown[i] = m_colourKnown[k];
        st.colour[i] = m_colour[k];
    }
    st.background = m_background;
    st.backgroundKnown = m_backgroundKnown;
}

// ----- Alignment ------------------------------------------------------------------------------------

namespace {
// The position is the horizontal alignment code, 0 to 7. The last four are the ones that spread
// across columns.
const QList<int> kHIds = {1041, 1042, 1043, 1044, 1045, 1046, 1047, 1048};
const QList<int> kVIds = {1049, 1050, 1051, 1052};
// Vertical codes by button position. They are not consecutive: the fourth button, across rows,
// stands for 4.
const int kVCodes[4] = {0, 1, 2, 4};
} // namespace

CAlignDlg::CAlignDlg(int h, int v, bool knownH, bool knownV, bool noSpanning, QWidget* parent)
    : CKxDlg(726, parent), m_nHAlign(h), m_nVAlign(v), m_bKnownH(knownH), m_bKnownV(knownV),
      m_bNoSpanning(noSpanning)
{
    setWindowTitle(QString::fromUtf8("对齐格式"));
    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    auto* hBox = new QGroupBox(QString::fromUtf8("水平对齐"));
    auto* hl = new QVBoxLayout(hBox);
    const char* hTexts[] = {"居左(&A)", "居右(&B)", "居中(&C)", "分散(&D)", "跨栏居左(&E)", "跨栏居右(&F)", "跨栏居中(&G)", "跨栏分散(&H)"};
    for (int i = 0; i < 8; ++i)
        AddRadio(hl, QString::fromUtf8(hTexts[i]), kHIds[i]);
    auto* vBox = new QGroupBox(QString::fromUtf8("垂直对齐"));
    auto* vl = new QVBoxLayout(vBox);
    const char* vTexts[] = {"居中(&I)", "靠下(&J)", "靠上(&K)", "跨行(&L)"};
    for (int i = 0; i < 4; ++i)
        AddRadio(vl, QString::fromUtf8(vTexts[i]), kVIds[i]);
    groups->addWidget(hBox);
    groups->addWidget(vBox);
    layout->addLayout(groups);
    layout->addLayout(MakeDialogButtons(this, QString::fromUtf8("确认"), QString::fromUtf8("取消")));
    // The buttons do not exclude each other by themselves, so every click clears the others of its
    // own group.
    for (int id : kHIds)
        connect(Item<QRadioButton>(id), &QRadioButton::clicked, this, [this, id] { CheckOnly(this, kHIds, id); });
    for (int id : kVIds)
        connect(Item<QRadioButton>(id), &QRadioButton::clicked, this, [this, id] { CheckOnly(this, kVIds, id); });
}

CAlignDlg::~CAlignDlg() = default;

bool CAlignDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    // A mixed or out-of-range alignment leaves the group without a checked button and the member
    // at -1, so CheckData can tell that nothing was chosen.
    if (m_bKnownH && m_nHAlign >= 0 && m_nHAlign < 8)
        CheckOnly(this, kHIds, kHIds[m_nHAlign]);
    else
        m_nHAlign = -1;
    if (m_bKnownV) {
        // Turns the code back into a button position. Everything other than 0, 1 and 2 ends up on
        // the fourth button, so 4 gives position 3.
        const int i = m_nVAlign == 0 ? 0 : m_nVAlign == 1 ? 1 : m_nVAlign == 2 ? 2 : 3;
        CheckOnly(this, kVIds, kVIds[i]);
    } else {
        m_nVAlign = -1;
    }
    // Where spanning is not allowed, the four buttons across columns and the one across rows are
    // disabled. A current value among them still stays checked.
    if (m_bNoSpanning)
        for (int id : {1045, 1046, 1047, 1048, 1052})
            GetDlgItem(id)->setEnabled(false);
    return true;
}

// A checked button makes its alignment known, even if the selection was mixed before. A group left
// without a choice keeps -1 and its "known" flag false, independently of the other group.
bool CAlignDlg::CheckData()
{
    const int h = CheckedOf(this, kHIds), v = CheckedOf(this, kVIds);
    if (h >= 0) {
        m_nHAlign = h;
        m_bKnownH = true;
    }
    if (v >= 0) {
        m_nVAlign = kVCodes[v];
        m_bKnownV = true;
    }
    return true;
}

// ----- Number format ---------------------------------------------------------------------------

CNumberFormatDlg::CNumberFormatDlg(int minimum, int maximum, bool uniform, QWidget* parent)
    : CKxDlg(733, parent), m_nMin(minimum), m_nMax(maximum), m_bUniform(uniform), m_bKeep(!uniform),
      m_bText(minimum < 0)
{
    // A negative minimum marks the text format. Both limits are set to 0, so switching to numbers
    // starts from valid values; CheckData puts the mark back.
    if (m_bText)
        m_nMin = m_nMax = 0;
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QString::fromUtf8("单 元 数 据 格 式"));
    layout->addWidget(title);
    auto* keep = new QCheckBox(QString::fromUtf8("保持原状"));
    KxSetControlId(keep, 1025);
    layout->addWidget(keep);
    auto* kinds = new QHBoxLayout;
    AddRadio(kinds, QString::fromUtf8("&N.数值型"), 1092);
    AddRadio(kinds, QString::fromUtf8("&C.文字型"), 1093);
    layout->addLayout(kinds);
    auto* grid = new QGridLayout;
    // Read-only because the field holds a number with words after it. The limits change only
    // through the spins, which keep the minimum from passing the maximum.
    AddEdit(grid, 0, 0, QString::fromUtf8("至少保留"), 1045)->setReadOnly(true);
    ConnectSpin(this, AddSpin(grid, 0, 2, 1049), [this](bool up) { return SpinStep(1049, up); });
    AddEdit(grid, 1, 0, QString::fromUtf8("最多保留"), 1050)->setReadOnly(true);
    ConnectSpin(this, AddSpin(grid, 1, 2, 1051), [this](bool up) { return SpinStep(1051, up); });
    layout->addLayout(grid);
    auto* preview = new QLabel;
    KxSetControlId(preview, 1026);
    preview->setMinimumSize(220, 100);
    preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview->setAutoFillBackground(true);
    layout->addWidget(new QLabel(QString::fromUtf8("格式预览")));
    layout->addWidget(preview);
    layout->addLayout(MakeDialogButtons(this, QString::fromUtf8("确认"), QString::fromUtf8("取消")));
}

CNumberFormatDlg::~CNumberFormatDlg() = default;

bool CNumberFormatDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    Item<QCheckBox>(1025)->setChecked(m_bKeep);
    CheckOnly(this, {1092, 1093}, m_bText ? 1093 : 1092);
    Refresh();
    return true;
}

void CNumberFormatDlg::Refresh()
{
    // Decimals can be changed only for a number format that is going to be applied.
    const bool spins = !m_bText && !m_bKeep;
    GetDlgItem(1049)->setEnabled(spins);
    GetDlgItem(1051)->setEnabled(spins);
    // With a mixed selection on "keep" the fields are left untouched, since no single pair of
    // limits holds for all its cells.
    if (m_bUniform || !m_bKeep) {
        Item<QLineEdit>(1045)->setText(QString::fromUtf8("%1 位小数").arg(m_nMin));
        Item<QLineEdit>(1050)->setText(QString::fromUtf8("%1 位小数").arg(m_nMax));
    }
    Item<QLabel>(1026)->setText(PreviewLines().join(QLatin1Char('\n')));
}

QStringList CNumberFormatDlg::PreviewLines() const
{
    if (m_bText)
        return {QString::fromUtf8("岚衡泰软件公司")};
    QStringList lines;
    lines << QStringLiteral("123 --> ") + FormatNumber(123, 0, m_nMin, m_nMax);
    const QString sample = QStringLiteral("123.1234567");
    // "123." takes four characters, so a prefix of n + 4 characters has n decimals. Each limit is
    // tried exactly and with one decimal more: limits 2 and 4 give 123.12, 123.123, 123.1234 and
    // 123.12345. When the maximum is one above the minimum, two of these lengths coincide and one
    // is left out.
    QList<int> lengths;
    if (m_nMin == m_nMax && m_nMin > 0)
        lengths = {m_nMin + 4, m_nMin + 5};
    else if (m_nMin == 0 && m_nMax == 0) {
        lines << QStringLiteral("123.1 --> 123");
        return lines;
    } else if (m_nMax == m_nMin + 1 && m_nMin > 0)
        lengths = {m_nMin + 4, m_nMax + 4, m_nMax + 5};
    else if (m_nMin > 0)
        lengths = {m_nMin + 4, m_nMin + 5, m_nMax + 4, m_nMax + 5};
    else
        lengths = {m_nMax + 4, m_nMax + 5};
    for (int n : lengths) {
        const QString prefix = sample.left(n);
        lines << prefix + QStringLiteral("-->") + FormatNumber(prefix.toDouble(), 0, m_nMin, m_nMax);
    }
    return lines;
}

bool CNumberFormatDlg::SpinStep(int spinId, bool up)
{
    bool refused;
    // The minimum stays between 0 and the maximum, and the maximum between the minimum and 6. At 6
    // the longest preview prefix has 11 characters, exactly the length of the sample.
    if (spinId == 1049)
        refused = up ? (m_nMin > 5 || m_nMin >= m_nMax) : m_nMin <= 0;
    else
        refused = up ? m_nMax > 5 : m_nMin >= m_nMax;
    if (refused) {
        QApplication::beep();
        return false;
    }
    (spinId == 1049 ? m_nMin : m_nMax) += up ? 1 : -1;
    Refresh();
    return true;
}

bool CNumberFormatDlg::OnCommand(int id)
{
    switch (id) {
    case 1025:
        m_bKeep = Item<QCheckBox>(1025)->isChecked();
        Refresh();
        return true;
    case 1092:
    case 1093:
        CheckOnly(this, {1092, 1093}, id);
        m_bText = id == 1093;
        Refresh();
        return true;
    default:
        return CKxDlg::OnCommand(id);
    }
}

bool CNumberFormatDlg::CheckData()
{
    m_bKeep = Item<QCheckBox>(1025)->isChecked();
    // Text is handed back as minimum -1, the sign the constructor tests for. With "keep" ticked
    // the limits are not touched, so m_bKeep has to be looked at before them.
    if (!m_bKeep && m_bText) {
        m_nMin = -1;
        m_nMax = 0;
    }
    return true;
}

// ----- Cell formula editor -------------------------------------------------------------------------

CCellFormulaDlg::CCellFormulaDlg(CKxbbDoc* doc, QWidget* parent) : CKxAppDlg(740, nullptr, parent, 128), m_pDoc(doc)
{
    const CKxbbData& s = doc->sheet;
    m_strFormula = CKxbbData::GetShownText(s.arrCellText.value(s.CellIndex(s.nCurCol, s.nCurRow)), 1, false);
    // The dialog works on its own list of variables; the wizard and the variable table change this
    // member, not the sheet's list.
    m_varList = s.varList;
    setWindowTitle(QString::fromUtf8("编辑报表公式"));
    auto* layout = new QGridLayout(this);
    auto* formulaLabel = new QLabel(QString::fromUtf8("&F.公式："));
    layout->addWidget(formulaLabel, 0, 0);
    auto* formula = new QPlainTextEdit;
    KxSetControlId(formula, 1045);
    formulaLabel->setBuddy(formula);
    layout->addWidget(formula, 1, 0, 3, 3);
    auto* wizard = new QPushButton(QString::fromUtf8("&H.函数向导"));
    KxSetControlId(wizard, 1099);
    auto* vars = new QPushButton(QString::fromUtf8("&V.变量表"));
    KxSetControlId(vars, 1100);
    layout->addWidget(wizard, 1, 3);
    layout->addWidget(vars, 2, 3);
    layout->addWidget(new QLabel(QString::fromUtf8("测试结果：")), 4, 0);
    auto* result = new QLineEdit;
    result->setReadOnly(true);
    KxSetControlId(result, 1097);
    layout->addWidget(result, 4, 1, 1, 2);
    auto* test = new QPushButton(QString::fromUtf8("&D.测试"));
    KxSetControlId(test, 1098);
    layout->addWidget(test, 4, 3);
    layout->addLayout(MakeDialogButtons(this, QString::fromUtf8("&S.确认"), QString::fromUtf8("&X.取消")), 5, 0, 1, 4);
}

CCellFormulaDlg::~CCellFormulaDlg() = default;

bool CCellFormulaDlg::OnInitDialog()
{
    CKxAppDlg::OnInitDialog();
    // The formula box is a multi-line edit, in which Enter is needed to break a line.
    m_bEnterMovesFocus = false;
    const CKxbbData& s = m_pDoc->sheet;
    setWindowTitle(QString::fromUtf8("编辑单元格 ") + GetColumnName(s.nCurCol) + QString::number(s.nCurRow + 1)
                   + QString::fromUtf8(" 的公式："));
    UpdateData(false);
    GetDlgItem(1045)->setFocus();
    return true;
}

// save true reads the formula box into m_strFormula, false writes it back. Whoever changes the
// member must call UpdateData(false), or the box still shows the old text and the next save
// overwrites the change.
bool CCellFormulaDlg::DoDataExchange(bool save)
{
    if (!CKxAppDlg::DoDataExchange(save))
        return false;
    auto* edit = Item<QPlainTextEdit>(1045);
    if (save) {
        // The formula is kept to 250 characters, as the stored formula part is.
        m_strFormula = edit->toPlainText().left(250);
    } else {
        edit->setPlainText(m_strFormula);
    }
    DDX_Text(save, 1097, m_strTestResult);
    return true;
}

bool CCellFormulaDlg::OnCommand(int id)
{
    switch (id) {
    case 1098:
        OnTestFormula();
        return true;
    case 1099: {
        // Brings what has just been typed into m_strFormula, so the wizard does not start from an
        // older text.
        UpdateData(true);
        CFunctionWizardDlg wizard(&m_varList, nullptr);
        wizard.m_strFormula = m_strFormula;
        // Formula and variables are taken over together and only on IDOK, because the new formula
        // may use variables added in the wizard.
        if (wizard.DoModal() == IDOK) {
            m_strFormula = wizard.m_strFormula;
            m_varList = wizard.m_varList;
            UpdateData(false);
        }
        return true;
    }
    case 1100: {
        // The formula is not involved here, so no exchange with the controls is needed.
        CFormulaVarDlg vars(m_varList, nullptr);
        if (vars.DoModal() == IDOK)
            m_varList = vars.m_varList;
        return true;
    }
    default:
        return CKxAppDlg::OnCommand(id);
    }
}

// Calculates the formula as typed, against the cells the sheet holds now, and shows the result or
// an error text while the dialog stays open. The formula is not written to the sheet here.
void CCellFormulaDlg::OnTestFormula()
{
    UpdateData(true);
    CBusyWindow busy;
    const CKxbbData& s = m_pDoc->sheet;
    QString title = m_pDoc->bSubReport ? s.sNa : s.strCaption;
    if (title.isEmpty())
        title = s.sNa;
    if (m_pDoc->bInDataFile) {
        CKxDatabase* db = KxContext().GetDatabase();
        title = QStringLiteral("%1\\%2\\%3").arg(db ? db->GetDatabaseName(true) : QString()).arg(m_pDoc->nNo).arg(m_pDoc->sSubNo);
    }
    CCaculateChild calc;
    QStringList cells;
    // Reads part 3 for a sub-report and part 0 otherwise, the same choice as the calculation
    // dialog makes.
    s.GetFieldArray(cells, m_pDoc->bSubReport ? 3 : 0);
    calc.GetReportSource().SetCells(QString(), title, s.nRowNum, s.nColNum, cells);
    // Passes the dialog's own variables, so changes not yet confirmed already count in the test.
    calc.m_varList = m_varList;
    // A report of the catalogue answers period() with its own period, as its calculation does.
    if (m_pDoc->bInDataFile && m_pDoc->nNo >= 0)
        calc.m_strReportPath = GetReportCalcTitle(*m_pDoc);
    calc.m_bStrip = 1;
    calc.m_bPass = 0;
    calc.IsReady();
    // Source and calculator each hold a position, and both are set to the current cell before
    // Calculate.
    calc.GetReportSource().m_nCol = s.nCurCol;
    calc.GetReportSource().m_nRow = s.nCurRow;
    calc.m_nCol = s.nCurCol;
    calc.m_nRow = s.nCurRow;
    m_strTestResult.clear();
    // White space at the end, line breaks included, is cut before the calculation. The closing
    // UpdateData(false) then puts the shortened formula back into the box.
    while (!m_strFormula.isEmpty() && m_strFormula.back().isSpace())
        m_strFormula.chop(1);
    if (m_strFormula.isEmpty())
        return;
    QString result;
    int type = 0;
    if (calc.Calculate(m_strFormula, result, type)) {
        m_strTestResult = result;
    } else {
        // If the calculator has no message of its own, a plain error word is shown, so a failed
        // test never leaves the result blank.
        calc.GetErrorText(m_strTestResult);
        if (m_strTestResult.isEmpty())
            m_strTestResult = QString::fromUtf8("错误!");
    }
    UpdateData(false);
}

bool RunReportFontDialog(QWidget* parent, KxTextStyle& style, const QString& mixed, QString& codes)
{
    // The style keeps its colour as an int and the font dialog works with KxColorRef, hence the
    // local copy. It is written back after ApplyToLogFont, which receives the font and the colour
    // together.
    KxColorRef colour = KxColorRef(style.colour);
    CFontDlg dlg(style.font, colour, mixed, parent);
    // Cancel returns before codes and style.colour are written.
    if (dlg.DoModal() != IDOK)
        return false;
    codes = dlg.ApplyToLogFont(style.font, colour);
    style.colour = int(colour);
    return true;
}
