/*
 * Lists the columns of the working definition and edits one of them in a dialog. Row n of the list
 * stands for aColumns[n], so adding, removing or moving a column is followed by LoadRows. In nType
 * the last two digits identify a column of the document's module, 0 being a column added by hand,
 * and 100 is added while its box is ticked. RunColumnDialog hands the dialog its pointers;
 * OnInitDialog unpacks the column with ParseColumnSpec into members and controls, and CheckData
 * tests the input and writes the packed result back to the array.
 */
#include "KxPublicPage2.h"

#include "FormDefinition.h"
#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxDoc.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxMenus.h"
#include "KxNumber.h"
#include "SpinButtonCtrl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QStringList& ScaleNames()
{
    // The order carries the meaning: a factor from -6 to 6 sits at index factor + 6, so -2 is
    // index 4, a hundredth, and 0 is index 6, the number unchanged.
    static const QStringList names = {QStringLiteral("百万分之一"), QStringLiteral("十万分之一"), QStringLiteral("万分之一"),
                                      QStringLiteral("千分之一"),   QStringLiteral("百分之一"),   QStringLiteral("十分之一"),
                                      QStringLiteral("原数"),       QStringLiteral("十倍"),       QStringLiteral("百倍"),
                                      QStringLiteral("千倍"),       QStringLiteral("万倍"),       QStringLiteral("十万倍"),
                                      QStringLiteral("百万倍")};
    return names;
}

QString KindName(int kind)
{
    return kind == 1 ? QStringLiteral("公式栏") : (kind == 2 ? QStringLiteral("运算栏") : QStringLiteral("固定栏"));
}

QString AlignName(const QString& align)
{
    // An empty alignment counts as left, and whatever is neither LEFT nor RIGHT as centred.
    if (align.isEmpty() || align == QLatin1String("LEFT"))
        return QStringLiteral("居左");
    return align == QLatin1String("RIGHT") ? QStringLiteral("居右") : QStringLiteral("居中");
}

QString Tick(bool on)
{
    return on ? QStringLiteral("√") : QString();
}

int Identity(const CFormItem& c)
{
    // Both 7 and 107 give 7; an added column, stored as 100, gives 0.
    return c.nType % 100;
}

QRadioButton* Radio(QWidget* parent, int id, const char* text)
{
    auto* radio = new QRadioButton(QString::fromUtf8(text), parent);
    KxSetControlId(radio, id);
    return radio;
}

} // namespace

// ===== The list ===================================================================================

CFormColumnList::CFormColumnList(QWidget* parent) : CKxListCtrl(parent)
{
    // itemChanged also fires for changes made by code and for other columns, so the column is
    // tested here and OnItemChanging ignores what happens during a fill.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0)
            OnItemChanging(indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });
}

void CFormColumnList::AddContextMenuItems(QMenu* menu)
{
    for (int id : {int(ID_KX_OPEN), int(ID_EDIT_CUT), int(ID_EDIT_COPY), int(ID_EDIT_PASTE), int(ID_EDIT_SELECT_ALL),
                   int(ID_KX_INVERT_SELECTION)})
        KxRemoveMenuItem(menu, id);
    // Inserted after the removals, so that the second place is counted among the entries that
    // stay.
    InsertDefaultsMenuItem(menu);
}

bool CFormColumnList::IsCommandAllowed(int id) const
{
    const QList<int> rows = GetSelectedRows();
    switch (id) {
    case ID_KX_MODIFY: return rows.size() == 1;
    // The count is tested first, since first() needs a row. A column of the module cannot be
    // deleted, just unticked where the module allows it.
    case ID_KX_DELETE: return rows.size() == 1 && Identity(m_pDef->aColumns.at(rows.first())) == 0;
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE: return false;
    default: return true;
    }
}

void CFormColumnList::LoadRows()
{
    m_bFilling = 1;
    DeleteAllRows();
    for (int i = 0; i < m_pDef->aColumns.size(); ++i) {
        CFormItem& c = m_pDef->aColumns[i];
        QString name, type, align, formula;
        int kind = 0, scale = 0, total = 0, wrap = 0, abbreviate = 0;
        ParseColumnSpec(c, name, type, align, kind, formula, scale, total, wrap, abbreviate);
        const QString totalText = total == 1 ? QStringLiteral("√↓") : (total == 2 ? QStringLiteral("√→") : QString());
        // nFact packs two widths: 1210 shows as display width 12 and edit width 10. The order of
        // the cells must follow the headings set in CKxPublicPage2::OnInitDialog.
        const int row = AddRow({QString::number(i + 1), name, formula, KindName(kind),
                                type.startsWith(QLatin1String("NUMBER")) ? QStringLiteral("数值") : QStringLiteral("文字"),
                                AlignName(align), QString::number(c.nFact / 100), QString::number(c.nFact % 100),
                                QString::number(c.nLess), QString::number(c.nMore), ScaleNames().value(scale + 6),
                                totalText, Tick(wrap), Tick(abbreviate)},
                               0);
        const int id = Identity(c);
        if (id != 0 && m_pDoc) {
            // The document has the last word on its module's columns: 1 ticks the column, 0
            // unticks it, and another answer keeps the stored state. Listing the columns may thus
            // change the definition.
            const int decided = m_pDoc->GetColumnKind(*m_pDef, i);
            if (decided == 1)
                c.nType = id + 100;
            else if (decided == 0)
                c.nType = id;
        }
        topLevelItem(row)->setCheckState(0, c.nType >= 100 ? Qt::Checked : Qt::Unchecked);
    }
    m_bFilling = 0;
}

void CFormColumnList::OnItemChanging(int row, bool checked)
{
    if (m_bFilling || row < 0 || row >= m_pDef->aColumns.size())
        return;
    CFormItem& c = m_pDef->aColumns[row];
    if ((c.nType >= 100) == checked)
        return;
    const int id = Identity(c);
    // An answer of 2 leaves the choice to the user; a column without identity is free to tick
    // without asking.
    if (id != 0 && m_pDoc && m_pDoc->GetColumnKind(*m_pDef, row) != 2) {
        // The module requires or forbids this column: the box goes back.
        m_bFilling = 1;
        topLevelItem(row)->setCheckState(0, c.nType >= 100 ? Qt::Checked : Qt::Unchecked);
        m_bFilling = 0;
        return;
    }
    c.nType = checked ? id + 100 : id;
}

void CFormColumnList::OnDefaultColumns()
{
    // Without a document nothing could make new columns, so the present ones are kept.
    if (m_pDoc) {
        m_pDef->aColumns.clear();
        m_pDoc->MakeDefaultColumns(*m_pDef);
    }
    LoadRows();
}

void CFormColumnList::OnDelete()
{
    const int row = GetSelectedIndex();
    // The rule of IsCommandAllowed again, since this is where the column is removed; a missing
    // selection ends here too.
    if (row < 0 || Identity(m_pDef->aColumns.at(row)) != 0)
        return;
    m_pDef->aColumns.removeAt(row);
    LoadRows();
    // Deleting index 4 of five columns leaves four, and min(4, 3) selects the new last one.
    if (GetRowCount() > 0)
        SelectRow(qMin(row, GetRowCount() - 1));
}

void CFormColumnList::RunColumnDialog(bool add)
{
    const int row = GetSelectedIndex();
    // Adding needs no selection: -1 becomes 0 and the new column is first offered the front place.
    if (!add && row < 0)
        return;
    CColumnPropertyDlg dlg(qMax(row, 0), this);
    // These must be set before DoModal, because OnInitDialog already reads the definition and the
    // mode.
    dlg.m_bAdd = add;
    dlg.m_pDoc = m_pDoc;
    dlg.m_pList = this;
    dlg.m_pDef = m_pDef;
    if (dlg.DoModal() != IDOK)
        return;
    LoadRows();
    // CheckData has left the final place in m_nPosition, counted from 1.
    SelectRow(dlg.m_nPosition - 1);
}

void CFormColumnList::OnAdd()
{
    RunColumnDialog(true);
}

void CFormColumnList::OnModify()
{
    RunColumnDialog(false);
}

bool CFormColumnList::OnCommand(int id)
{
    if (id == ID_KX_FORMAT_DEFAULTS) {
        OnDefaultColumns();
        return true;
    }
    return CKxListCtrl::OnCommand(id);
}

// ===== The page ===================================================================================

CKxPublicPage2::CKxPublicPage2(QWidget* parent) : CKxPublicPage(753, parent)
{
    setWindowTitle(QStringLiteral("栏 属 性  "));
    m_pList = new CFormColumnList(this);
    KxSetControlId(m_pList, 1007);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
}

bool CKxPublicPage2::OnInitDialog()
{
    CKxPublicPage::OnInitDialog();
    // Set before LoadRows, which reads the definition without a test for null.
    m_pList->m_pDef = m_pDef;
    m_pList->m_pDoc = m_pDoc;
    m_pList->ApplySavedLook();
    m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    m_pList->SetColumns({QStringLiteral("栏序"), QStringLiteral("栏名称"), QStringLiteral("栏公式"), QStringLiteral("栏类型"),
                         QStringLiteral("值类型"), QStringLiteral("对齐方式"), QStringLiteral("显示宽度"),
                         QStringLiteral("编辑宽度"), QStringLiteral("至少小数位"), QStringLiteral("至多小数位"),
                         QStringLiteral("放缩因子"), QStringLiteral("合计栏"), QStringLiteral("折行"),
                         QStringLiteral("允许简省格式")},
                        {50, 100, 100, 50, 50, 60, 60, 60, 75, 75, 75, 70, 70, 70});
    m_pList->LoadRows();
    return true;
}

// ===== The column dialog ==========================================================================

CColumnPropertyDlg::CColumnPropertyDlg(int position, QWidget* parent)
    : CKxAppDlg(754, nullptr, parent, 128), m_nPosition(position)
{
    setWindowTitle(QStringLiteral("修改栏属性"));
    m_pNameEdit = new CKxEdit(this);
    KxSetControlId(m_pNameEdit, 1014);
    m_pFormulaEdit = new CKxEdit(this);
    KxSetControlId(m_pFormulaEdit, 1018);
    auto* chooser = new QPushButton(QStringLiteral("…"), this);
    KxSetControlId(chooser, 1035);
    chooser->setAutoDefault(false);
    m_pKindCombo = new QComboBox(this);
    KxSetControlId(m_pKindCombo, 1019);
    m_pScaleCombo = new QComboBox(this);
    KxSetControlId(m_pScaleCombo, 1028);
    m_pTotalCombo = new QComboBox(this);
    KxSetControlId(m_pTotalCombo, 1030);

    auto* number = Radio(this, 1012, "数值");
    auto* text = Radio(this, 1013, "文字");
    // Radio buttons under one parent exclude each other, so type and alignment need a group each,
    // or choosing one would clear the other.
    auto* types = new QButtonGroup(this);
    types->addButton(number);
    types->addButton(text);
    connect(number, &QRadioButton::clicked, this, [this] {
        // Changing from text to number resets the total, which a text column does not keep; a
        // second click on the number button leaves a chosen total alone.
        if (!m_bNumber) {
            m_bNumber = 1;
            m_bText = 0;
            m_pTotalCombo->setCurrentIndex(0);
        }
        EnableByType();
    });
    connect(text, &QRadioButton::clicked, this, [this] {
        m_bNumber = 0;
        m_bText = 1;
        EnableByType();
    });
    auto* left = Radio(this, 1015, "居左");
    auto* centre = Radio(this, 1016, "居中");
    auto* right = Radio(this, 1017, "居右");
    auto* aligns = new QButtonGroup(this);
    for (QRadioButton* b : {left, centre, right})
        aligns->addButton(b);
    auto* wrap = new QCheckBox(QStringLiteral("自动折行"), this);
    KxSetControlId(wrap, 1033);
    auto* abbreviate = new QCheckBox(QStringLiteral("允许简省"), this);
    KxSetControlId(abbreviate, 1034);

    auto* grid = new QGridLayout;
    int r = 0;
    grid->addWidget(new QLabel(QStringLiteral("栏  序："), this), r, 0);
    grid->addWidget(MakeSpinRow(this, 1010, 1011, &m_pPositionSpin), r, 1);
    grid->addWidget(m_pKindCombo, r++, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("栏名称："), this), r, 0);
    grid->addWidget(m_pNameEdit, r++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("栏公式："), this), r, 0);
    auto* formulaRow = new QHBoxLayout;
    formulaRow->addWidget(m_pFormulaEdit, 1);
    formulaRow->addWidget(chooser);
    grid->addLayout(formulaRow, r++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("栏值类型"), this), r, 0);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(number);
    typeRow->addWidget(text);
    typeRow->addStretch(1);
    grid->addLayout(typeRow, r++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("对齐方式"), this), r, 0);
    auto* alignRow = new QHBoxLayout;
    for (QRadioButton* b : {left, centre, right})
        alignRow->addWidget(b);
    alignRow->addWidget(wrap);
    alignRow->addWidget(abbreviate);
    alignRow->addStretch(1);
    grid->addLayout(alignRow, r++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("数值放缩因子："), this), r, 0);
    grid->addWidget(m_pScaleCombo, r, 1);
    grid->addWidget(new QLabel(QStringLiteral("栏合计:"), this), r, 2);
    grid->addWidget(m_pTotalCombo, r++, 3);
    // MakeSpinRow fills the member that `target` points to, so the connections that use these spin
    // buttons have to come after the loop.
    const struct
    {
        const char* before;
        int edit;
        int spin;
        CSpinButtonCtrl** target;
        const char* after;
    } spins[] = {{"显示宽度", 1020, 1021, &m_pDisplayWidthSpin, "个字符"},
                 {"编辑框宽度", 1022, 1023, &m_pEditWidthSpin, "个字符"},
                 {"至少保留", 1024, 1025, &m_pLeastSpin, "位小数"},
                 {"最多保留", 1026, 1027, &m_pMostSpin, "位小数"}};
    for (const auto& s : spins) {
        grid->addWidget(new QLabel(QString::fromUtf8(s.before), this), r, 0);
        grid->addWidget(MakeSpinRow(this, s.edit, s.spin, s.target), r, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(s.after), this), r++, 2);
    }
    // Leaving the decimals: the least bounds the most (at most 4) and the most bounds the least.
    connect(m_pLeastSpin->GetBuddy(), &QLineEdit::editingFinished, this, [this] {
        // Typing 3 as the least while the most is 2 sets the range of the most to 3..4 and its
        // text to 3. setText does not emit editingFinished, so the other handler is not started.
        const int least = TextToInt(m_pLeastSpin->GetBuddy()->text());
        m_pMostSpin->SetRange(least, 4);
        if (TextToInt(m_pMostSpin->GetBuddy()->text()) < least)
            m_pMostSpin->GetBuddy()->setText(QString::number(least));
    });
    connect(m_pMostSpin->GetBuddy(), &QLineEdit::editingFinished, this,
            [this] { m_pLeastSpin->SetRange(0, TextToInt(m_pMostSpin->GetBuddy()->text())); });

    auto* ok = new QPushButton(QStringLiteral("&S.确认"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
}

bool CColumnPropertyDlg::OnInitDialog()
{
    CKxAppDlg::OnInitDialog();
    if (m_bAdd)
        setWindowTitle(QStringLiteral("新增栏"));
    m_pNameEdit->SetValueSpec(QStringLiteral("MDBSTRING"), 50);
    m_pFormulaEdit->SetValueSpec(QStringLiteral("MDBSTRING"), 180);
    // The dialog sits at the main window's bottom right.
    if (QWidget* main = KxApp().GetMainWnd()) {
        const QRect frame = main->frameGeometry();
        adjustSize();
        move(frame.right() - frameGeometry().width() + 1, frame.bottom() - frameGeometry().height() + 1);
    }
    const int count = int(m_pDef->aColumns.size());
    // Places are shown from 1 while m_nPosition counts from 0. A new column may also go behind the
    // last: with five columns, 1 to 6.
    m_pPositionSpin->SetRange(1, count + (m_bAdd ? 1 : 0));
    m_pPositionSpin->SetPos(m_nPosition + 1);

    // The module's own column may not grow beyond its default widths.
    int widest = 60;
    int longest = 60;
    const CFormItem column = m_nPosition < count ? m_pDef->aColumns.at(m_nPosition) : CFormItem();
    if (!m_bAdd && Identity(column) != 0 && m_pDoc) {
        // The defaults are made in a copy, so that the sheet's own columns stay as they are.
        CFormDefinition defaults = *m_pDef;
        defaults.aColumns.clear();
        m_pDoc->MakeDefaultColumns(defaults);
        for (const CFormItem& d : defaults.aColumns) {
            if (Identity(d) == Identity(column)) {
                // A default of 2010 limits the display width to 20 and the edit width to 10;
                // without a match both stay at 60.
                widest = d.nFact / 100;
                longest = d.nFact % 100;
                break;
            }
        }
    }
    m_pDisplayWidthSpin->SetRange(1, widest);
    m_pEditWidthSpin->SetRange(1, longest);
    m_pLeastSpin->SetRange(0, 6);
    m_pMostSpin->SetRange(0, 6);

    QString type, align;
    int scale = 0, total = 0, wrap = 0, abbreviate = 0;
    ParseColumnSpec(column, m_strName, type, align, m_nKind, m_strFormula, scale, total, wrap, abbreviate);
    // ParseColumnSpec has just read the column at m_nPosition, so a new one starts with its name,
    // formula, factor and total; type, alignment and kind are set afresh.
    if (m_bAdd) {
        type = QStringLiteral("NUMBER");
        align = QStringLiteral("RIGHT");
        m_nKind = 1;
    }
    m_pKindCombo->clear();
    // A fixed column gets a one-entry kind box and cannot change its type; CheckData then keeps
    // the stored kind and type. For the others the index is kind - 1.
    const bool fixed = !m_bAdd && m_nKind == 0;
    if (fixed) {
        m_pKindCombo->addItem(QStringLiteral("固定栏"));
        m_pKindCombo->setCurrentIndex(0);
        m_pFormulaEdit->setEnabled(false);
        m_pKindCombo->setEnabled(false);
        GetDlgItem(1012)->setEnabled(false);
        GetDlgItem(1013)->setEnabled(false);
    } else {
        m_pKindCombo->addItems({QStringLiteral("公式栏"), QStringLiteral("运算栏")});
        m_pKindCombo->setCurrentIndex(m_nKind - 1);
    }
    m_pScaleCombo->addItems(ScaleNames());
    m_pScaleCombo->setCurrentIndex(scale + 6);
    m_pTotalCombo->addItems({QStringLiteral("不需要"), QStringLiteral("垂直求和产生"), QStringLiteral("水平运算产生")});
    m_nTotal = total;
    m_bNumber = type.startsWith(QLatin1String("NUMBER")) ? 1 : 0;
    m_bText = 1 - m_bNumber;
    m_bRight = align == QLatin1String("RIGHT") ? 1 : 0;
    m_bCentre = align == QLatin1String("MID") ? 1 : 0;
    // Left is what remains, so an empty or unknown alignment shows as left.
    m_bLeft = m_bRight || m_bCentre ? 0 : 1;
    m_bWrap = wrap;
    m_bAbbreviate = abbreviate;
    if (m_bAdd) {
        m_pEditWidthSpin->SetPos(10);
        m_pDisplayWidthSpin->SetPos(10);
        m_pLeastSpin->SetPos(2);
        m_pMostSpin->SetPos(2);
    } else {
        m_pEditWidthSpin->GetBuddy()->setText(QString::number(column.nFact % 100));
        m_pDisplayWidthSpin->GetBuddy()->setText(QString::number(column.nFact / 100));
        m_pLeastSpin->GetBuddy()->setText(QString::number(column.nLess));
        m_pMostSpin->GetBuddy()->setText(QString::number(column.nMore));
    }
    if ((m_bAdd || m_nKind != 0) && m_pDoc) {
        QString result;
        // The call is made for m_bChooser, through which the document says whether it offers a
        // formula chooser; the returned formula is dropped. Without a chooser the button is
        // hidden.
        m_pDoc->ChooseColumnFormula(result, &m_bChooser, QString());
    }
    if (!m_bChooser)
        GetDlgItem(1035)->hide();
    // Comes last, because the total's box must hold its entries before its index can be set.
    UpdateData(false);
    return true;
}

void CColumnPropertyDlg::EnableByType()
{
    const bool number = m_bNumber != 0;
    // Decimals, factor and total are open for number columns, abbreviation (1034) for text
    // columns.
    for (int id : {1024, 1025, 1026, 1027, 1028, 1030})
        GetDlgItem(id)->setEnabled(number);
    GetDlgItem(1034)->setEnabled(!number);
}

bool CColumnPropertyDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1014, m_strName);
    DDX_Text(save, 1018, m_strFormula);
    DDX_Check(save, 1012, m_bNumber);
    DDX_Check(save, 1013, m_bText);
    DDX_Check(save, 1015, m_bLeft);
    DDX_Check(save, 1016, m_bCentre);
    DDX_Check(save, 1017, m_bRight);
    DDX_CBIndex(save, 1030, m_nTotal);
    DDX_Check(save, 1033, m_bWrap);
    DDX_Check(save, 1034, m_bAbbreviate);
    // Runs in both directions, once m_bNumber holds the type just exchanged.
    EnableByType();
    return true;
}

bool CColumnPropertyDlg::OnCommand(int id)
{
    if (id == 1035 && m_bChooser && m_pDoc) {
        // The controls are read first, so that the chooser starts from the formula as typed and
        // the second UpdateData does not undo other edits.
        UpdateData(true);
        QString result;
        m_strFormula = m_pDoc->ChooseColumnFormula(result, &m_bChooser, m_strFormula);
        UpdateData(false);
        m_pFormulaEdit->setFocus();
        return true;
    }
    return CKxAppDlg::OnCommand(id);
}

bool CColumnPropertyDlg::CheckData()
{
    // Trailing blanks go before the test, so a name made of blanks counts as empty; leading ones
    // stay.
    while (m_strName.endsWith(QLatin1Char(' ')))
        m_strName.chop(1);
    if (m_strName.isEmpty())
        return FailAt(1014, QStringLiteral("栏名不能为空，重输！"), MB_OK);
    const struct
    {
        CSpinButtonCtrl* spin;
        int edit;
        const char* message;
    } numbers[] = {{m_pPositionSpin, 1010, "栏顺序号超界！"},
                   {m_pDisplayWidthSpin, 1020, "显示宽度超界！"},
                   {m_pEditWidthSpin, 1022, "编辑宽度超界！"},
                   {m_pLeastSpin, 1024, "至少保留小数位数不合适！"},
                   {m_pMostSpin, 1026, "最多保留小数位数不合适！"}};
    for (const auto& n : numbers) {
        if (!n.spin->InRange(TextToInt(n.spin->GetBuddy()->text())))
            return FailAt(n.edit, QString::fromUtf8(n.message), MB_OK);
    }
    const int least = m_pLeastSpin->GetPos();
    const int most = m_pMostSpin->GetPos();
    if (most < least)
        return FailAt(1026, QStringLiteral("最多保留小数位数不合适！"), MB_OK);
    if (m_pKindCombo->currentIndex() < 0)
        return FailAt(1019, QStringLiteral("未选择栏类型！"), MB_OK);
    if (m_pScaleCombo->currentIndex() < 0)
        return FailAt(1028, QStringLiteral("未选择放缩因子！"), MB_OK);

    const int count = int(m_pDef->aColumns.size());
    // Work goes on in a copy; aColumns is touched after the last test, so a refused input leaves
    // the definition unchanged.
    CFormItem column = m_nPosition < count ? m_pDef->aColumns.at(m_nPosition) : CFormItem();
    // Display width 12 and edit width 10 give 1210. The edit width stays below 100 through its
    // range, so it cannot spill into the other.
    column.nFact = m_pDisplayWidthSpin->GetPos() * 100 + m_pEditWidthSpin->GetPos();
    column.nLess = least;
    column.nMore = most;
    QString name, type, align, formula;
    int kind = 0, scale = 0, total = 0, wrap = 0, abbreviate = 0;
    // Read for the stored kind and type, which a fixed column keeps; the remaining values are
    // replaced from the dialog.
    ParseColumnSpec(column, name, type, align, kind, formula, scale, total, wrap, abbreviate);
    total = m_nTotal;
    if (m_bAdd || kind == 1 || kind == 2) {
        kind = m_pKindCombo->currentIndex() + 1;
        type = m_bText ? QStringLiteral("MDBSTRING") : QStringLiteral("NUMBER");
        if (m_bText)
            total = 0;
    }
    // A box with nothing selected gives -1, which counts as no total.
    if (total < 0)
        total = 0;
    // A horizontal total needs a column of kind 2; elsewhere 2 falls back to 1, the vertical sum.
    if (total == 2 && kind != 2)
        total = 1;
    align = m_bRight ? QStringLiteral("RIGHT") : (m_bCentre ? QStringLiteral("MID") : QStringLiteral("LEFT"));
    scale = m_pScaleCombo->currentIndex() - 6;
    column.SetColumnSpec(m_strName, type, align, kind, m_strFormula, scale, total, m_bWrap, m_bAbbreviate);
    // Measured after SetColumnSpec, so the limit covers what that call puts into sFormula and not
    // the typed formula alone.
    if (column.sFormula.size() > 200)
        return FailAt(1018, QStringLiteral("公式长度超界！"), MB_OK);
    if (m_bAdd) {
        // Ticked and without identity, so the column can be deleted later.
        column.nType = 100;
        m_pDef->aColumns.insert(qMin(m_nPosition, count), column);
    } else {
        m_pDef->aColumns[m_nPosition] = column;
    }
    const int chosen = m_pPositionSpin->GetPos();
    // A new column is inserted at the selected place and then moved: with five columns, selected
    // index 2 and place 6, it goes from 2 to 5. The range checked above keeps chosen - 1 within
    // the list.
    m_pDef->aColumns.move(qMin(m_nPosition, int(m_pDef->aColumns.size()) - 1), chosen - 1);
    m_nPosition = chosen;
    return true;
}
