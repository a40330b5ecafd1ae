/*
 * Fills a whole grid column from a formula. OnInitDialog lists the numeric columns with their
 * variables, and opening a list row appends its variable to the formula. CheckData has
 * ComputeColumn evaluate the formula for the document's rows, with a CColCaculate that resolves
 * "#cN" to the cell of its current row, and writes the results only when all of that has
 * succeeded. The variable numbers are 1-based positions among the shown columns, while m_nColumn
 * and the document calls count from 0. The formula is read from the settings on opening and
 * written back in done.
 */
#include "ColumnValueDlg.h"

#include "BusyWindow.h"
#include "ForthView.h"
#include "FunctionWizardDlg.h"
#include "KxApp.h"
#include "KxDoc.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxText.h"
#include "RegistryKey.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// ===== Column variables ========================================================================

bool CColCaculate::GetVariableValue(const QString& name, int& type, QString& text)
{
    // Handles only "#c" or "#C" followed by digits that name a shown column of an existing row;
    // anything else goes to the base class, so its own variables keep working.
    if (!m_pDoc || name.left(2).toLower() != QLatin1String("#c"))
        return CCaculate::GetVariableValue(name, type, text);
    const QString digits = name.mid(2);
    if (digits.isEmpty() || !IsDigitsOnly(digits))
        return CCaculate::GetVariableValue(name, type, text);
    // "#c3" reads column 2. "#c0" gives -1, as does a number too large for int, which toInt turns
    // into 0; both fail the range check below.
    const int n = digits.toInt() - 1;
    if (n < 0 || n >= m_pDoc->m_nShownColumns || m_nRow < 0 || m_nRow >= m_pDoc->m_rows.size())
        return CCaculate::GetVariableValue(name, type, text);
    type = 4;
    text = DoubleToText(TextToDouble(m_pDoc->m_rows[m_nRow].value(n)));
    // A cell without a value must still give the formula an operand, so empty text becomes "0".
    if (text.isEmpty())
        text = QStringLiteral("0");
    return true;
}

// Carries document and row over to another calculator. Without it a copy would have no document,
// and its "#c" variables would fall through to the base class. A target of another type gets the
// base context only.
void CColCaculate::CopyContextTo(CCaculate& other) const
{
    CCaculate::CopyContextTo(other);
    if (auto* copy = dynamic_cast<CColCaculate*>(&other)) {
        copy->m_pDoc = m_pDoc;
        copy->m_nRow = m_nRow;
    }
}

// ===== The list of variables ===================================================================

CColValList::CColValList(QWidget* parent) : CKxListCtrl(parent) {}

void CColValList::AddContextMenuItems(QMenu* menu)
{
    // actions() returns a list of its own, so removing from the menu inside the loop does not
    // disturb the iteration. Entries without a number in their data read as 0 and stay.
    for (QAction* action : menu->actions()) {
        const int id = action->data().toInt();
        if (id == 43004 || id == 43006 || id == 43005 || id == 43007 || id == 57634 || id == 57635 || id == 57637)
            menu->removeAction(action);
    }
}

// Refuses the commands themselves, however they are triggered. 43005 and 43007 are taken out of
// the menu but not refused here.
bool CColValList::IsCommandAllowed(int id) const
{
    return !(id == 43004 || id == 43006 || id == 57634 || id == 57635 || id == 57637);
}

// The order of the columns matters: OnOpen takes the variable from column 1, and OnInitDialog
// fills the rows in this order.
void CColValList::SetupColumns()
{
    DeleteAllRows();
    SetColumns({QStringLiteral("栏序"), QStringLiteral("栏变量"), QStringLiteral("栏名称")}, {50, 70, 160});
}

void CColValList::OnOpen()
{
    auto* dlg = qobject_cast<CColumnValueDlg*>(window());
    const int row = GetSelectedIndex();
    if (!dlg || row < 0)
        return;
    // The typed formula is fetched first; otherwise writing the member back would discard what was
    // entered since the last exchange. The variable is added at the end, wherever the cursor
    // stands.
    dlg->UpdateData(true);
    dlg->m_strFormula += GetItemText(row, 1);
    dlg->UpdateData(false);
}

// ===== The dialog ==============================================================================

CColumnValueDlg::CColumnValueDlg(CForthView* view, QWidget* parent)
    : CKxDlg(843, parent), m_pDoc(view ? view->GetKxDoc() : nullptr), m_pView(view)
{
    setWindowTitle(QStringLiteral("整栏操作栏值"));
    m_strNote = QStringLiteral("    注：整栏操作栏值就是，选择一个操作栏，") + QStringLiteral("按照设定的公式计算此栏的值。公式中可以使用")
                + QStringLiteral("运算符号、数学函数，还可以使用栏变量。") + QStringLiteral("可以使用的栏变量见上述列表框。\r\n")
                + QStringLiteral("    使用此功能，可以将若干栏求和后赋于某一栏，")
                + QStringLiteral("可以将某一栏加上一个数，甚至于可以根据某些栏") + QStringLiteral("的值来生成个人所得税栏，等等。");

    auto* list = new CColValList(this);
    KxSetControlId(list, 1041);
    auto* combo = new QComboBox(this);
    KxSetControlId(combo, 1042);
    auto* equals = new QLabel(QStringLiteral("＝"), this);
    auto* formula = new QLineEdit(this);
    KxSetControlId(formula, 1043);
    auto* note = new QPlainTextEdit(this);
    note->setReadOnly(true);
    KxSetControlId(note, 1044);
    note->setMaximumHeight(90);
    auto* functions = new QPushButton(QStringLiteral("函数"), this);
    KxSetControlId(functions, 1046);
    auto* ok = new QPushButton(QStringLiteral("&S.确定"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);

    auto* line = new QHBoxLayout;
    line->addWidget(combo);
    line->addWidget(equals);
    line->addWidget(formula, 1);
    line->addWidget(functions);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addLayout(line);
    layout->addWidget(note);
    layout->addLayout(buttons);
    resize(460, 380);
}

CColumnValueDlg::~CColumnValueDlg() = default;

// Gives the name under which the formula is kept, one for each template, such as "ColVal_12" for
// template 12. OnInitDialog reads and done writes under this name, so both must go through here.
QString CColumnValueDlg::RegistryName() const
{
    return QString::asprintf("ColVal_%d", m_pDoc ? m_pDoc->m_nTemplate : 0);
}

bool CColumnValueDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    auto* list = Item<CColValList>(1041);
    list->ApplySavedLook();
    list->SetupColumns();
    auto* combo = Item<QComboBox>(1042);
    combo->clear();
    if (m_pDoc) {
        int shown = 0;
        // Items with a type below 100 take no number. Among the rest, columns that are not numeric
        // are counted but not listed: with a text column before a NUMBER column, the list shows
        // only "#c2", which is the number GetVariableValue expects.
        for (const CFormItem& item : m_pDoc->m_def.aColumns) {
            if (item.nType < 100)
                continue;
            const int n = ++shown;
            // The type is stored by data position, so the shown index is first translated through
            // m_columnPositions.
            if (!m_pDoc->m_types.value(m_pDoc->m_columnPositions.value(n - 1)).startsWith(QLatin1String("NUMBER")))
                continue;
            const QString variable = QString::asprintf("#c%d", n);
            combo->addItem(variable);
            const int row = list->AddRow({QString::number(n), variable, item.GetColumnTitle()});
            // Preselects the column in which the grid's cursor stands, in both the combo box and
            // the list.
            if (m_pView && m_pView->m_cur.nColumn == n - 1) {
                combo->setCurrentIndex(combo->count() - 1);
                list->SelectRow(row);
            }
        }
    }
    if (combo->currentIndex() < 0 && combo->count() > 0)
        combo->setCurrentIndex(-1);
    (void)CRegistryKey::GetString(HKEY_CURRENT_USER, KxApp().GetAppRegistryKey(), RegistryName(), m_strFormula);
    UpdateData(false);
    return true;
}

bool CColumnValueDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1043, m_strFormula);
    DDX_Text(save, 1044, m_strNote);
    return true;
}

// Leaves the document unchanged and returns one text for each row, so that results[r] belongs to
// row r. When the formula fails, `results` is incomplete and must not be used.
bool CColumnValueDlg::ComputeColumn(const QString& formula, int column, QStringList& results, QString& error)
{
    results.clear();
    if (!m_pDoc)
        return false;
    // Results are rounded to the decimals of the target column: with two decimals, "#c1/3" on a
    // cell holding 10 gives 3.33.
    const int decimals = m_pDoc->m_maxDecimals.value(m_pDoc->m_columnPositions.value(column));
    CColCaculate calc;
    calc.m_pDoc = m_pDoc;
    for (int r = 0; r < m_pDoc->m_rows.size(); ++r) {
        // The place is added before the row is examined, so a skipped empty row still keeps the
        // indexes aligned.
        results << QString();
        if (m_pDoc->IsRowEmpty(r, false))
            continue;
        calc.m_nRow = r;
        double x = 0;
        if (!calc.CalculateNumber(formula, x)) {
            error = QStringLiteral("公式错误！");
            return false;
        }
        results[r] = DoubleToText(RoundDouble(x, decimals));
    }
    return true;
}

bool CColumnValueDlg::CheckData()
{
    auto* combo = Item<QComboBox>(1042);
    // The column comes from the variable's text, not from the index in the combo box, since the
    // list leaves out columns that are not numeric: "#c5" gives 4.
    m_nColumn = combo->currentIndex() < 0 ? -1 : TextToInt(combo->currentText().mid(2)) - 1;
    if (!m_pDoc || m_nColumn < 0 || m_nColumn >= m_pDoc->m_nShownColumns)
        return FailAt(1042, QStringLiteral("没有选择有效操作栏！"), MB_OK | MB_ICONERROR);
    QStringList results;
    QString error;
    {
        CBusyWindow busy;
        if (!ComputeColumn(m_strFormula, m_nColumn, results, error)) {
            // The busy window has to go before FailAt shows the message; its own scope would end
            // only after that.
            busy.Hide();
            return FailAt(1043, error, MB_OK | MB_ICONERROR);
        }
        // With a view, cells it does not allow to be edited keep their value; without one every
        // row is written. Empty rows are given empty text.
        for (int r = 0; r < results.size(); ++r) {
            if (!m_pView || m_pView->IsCellEditable(r, m_nColumn, QStringLiteral("TEXT")))
                m_pDoc->SetCellText(r, m_nColumn, QStringLiteral("TEXT"), results[r]);
        }
    }
    return true;
}

bool CColumnValueDlg::OnCommand(int id)
{
    if (id == 1046) {
        // Takes over what has been typed so that the wizard starts from it; if the wizard is
        // cancelled, the formula stays as typed.
        UpdateData(true);
        CFunctionWizardDlg wizard(nullptr, this);
        wizard.m_nContext = 4;
        wizard.m_strFormula = m_strFormula;
        if (wizard.DoModal() == IDOK) {
            m_strFormula = wizard.m_strFormula;
            UpdateData(false);
        }
        return true;
    }
    return CKxDlg::OnCommand(id);
}

void CColumnValueDlg::done(int result)
{
    // Runs for every result, so a formula is remembered after a cancel too. It is read straight
    // from the field because the member may be older than the last typing.
    if (auto* edit = Item<QLineEdit>(1043))
        m_strFormula = edit->text();
    // Remembering the formula is a convenience: a settings file that cannot be written
    // changes nothing else.
    if (!CRegistryKey::SetString(HKEY_CURRENT_USER, KxApp().GetAppRegistryKey(), RegistryName(), m_strFormula))
        qWarning("the formula of the whole-column value could not be remembered");
    CKxDlg::done(result);
}
