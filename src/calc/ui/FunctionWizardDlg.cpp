/*
 * Helps to write a formula: a function is chosen in a tree, its arguments are typed or picked, and
 * the finished call is inserted at the caret of the formula field. The tree selection drives
 * everything else, since ShowArguments, BuildCall and PickArgument each ask GetSelectedFunction
 * for the current function. Argument controls exist as a fixed set of rows that are shown, hidden
 * and addressed by control id. Variables come from a copied list, which the variable table dialog
 * can replace, and m_strFormula follows the field through DoDataExchange.
 */
#include "FunctionWizardDlg.h"

#include "CaculateChild.h"
#include "FormulaVarDlg.h"
#include "FunctionCatalog.h"
#include "KxFormulaHost.h"
#include "KxLayout.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kWizardTreeId = 1000;
constexpr int kWizardHelpId = 1001;
constexpr int kWizardArgHelpId = 1002;
constexpr int kWizardFormulaId = 1003;
constexpr int kWizardInsertId = 1004;
constexpr int kWizardVarsId = 1005;
constexpr int kWizardVarTableId = 1006;
// Base ids of the argument rows: row i uses base + i, so row 1 has label 1011, field 1021 and pick
// button 1031. The bases lie 10 apart, so kMaxArguments must not exceed 10 or the ranges would
// overlap.
constexpr int kWizardArgLabelId = 1010;
constexpr int kWizardArgEditId = 1020;
constexpr int kWizardArgPickId = 1030;

// The role under which a function item keeps its name.
constexpr int kFunctionNameRole = Qt::UserRole + 1;

} // namespace

// A null list and an empty one differ: only with a list, even an empty one, can the variable table
// be opened.
CFunctionWizardDlg::CFunctionWizardDlg(const CFormulaVarList* list, QWidget* parent)
    : CKxDlg(699, parent), m_bHasVarList(list != nullptr)
{
    if (list)
        m_varList = *list;
    setWindowTitle(QStringLiteral("函数向导"));
    m_tree = new QTreeWidget(this);
    KxSetControlId(m_tree, kWizardTreeId);
    m_tree->setHeaderLabels({QStringLiteral("函数"), QStringLiteral("名称")});
    m_tree->setMinimumSize(260, 320);
    // ShowArguments uses controls made further down. That works because the tree stays empty,
    // without a current item to change, until OnInitDialog fills it.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { ShowArguments(); });
    // A double-click on a branch finds no function and inserts nothing.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (GetSelectedFunction())
            InsertCall();
    });

    auto* help = new QLabel(this);
    KxSetControlId(help, kWizardHelpId);
    help->setWordWrap(true);
    auto* args = new QGridLayout;
    // The rows are created once for the largest number of arguments; ShowArguments later shows as
    // many as the function needs.
    for (int i = 0; i < kMaxArguments; ++i) {
        auto* label = new QLabel(this);
        KxSetControlId(label, kWizardArgLabelId + i);
        auto* edit = new QLineEdit(this);
        KxSetControlId(edit, kWizardArgEditId + i);
        // Room for an account with its auxiliary codes or a period range.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(28, u'0')));
        label->setBuddy(edit);
        auto* pick = new QPushButton(QStringLiteral("…"), this);
        KxSetControlId(pick, kWizardArgPickId + i);
        pick->setMaximumWidth(32);
        args->addWidget(label, i, 0);
        args->addWidget(edit, i, 1);
        args->addWidget(pick, i, 2);
    }
    auto* argHelp = new QLabel(this);
    KxSetControlId(argHelp, kWizardArgHelpId);
    argHelp->setWordWrap(true);
    auto* insert = new QPushButton(QStringLiteral("&I.插入函数"), this);
    KxSetControlId(insert, kWizardInsertId);
    auto* formulaLabel = new QLabel(QStringLiteral("&F.公式："), this);
    m_formula = new QPlainTextEdit(this);
    KxSetControlId(m_formula, kWizardFormulaId);
    m_formula->setMaximumHeight(90);
    formulaLabel->setBuddy(m_formula);
    m_vars = new QTreeWidget(this);
    KxSetControlId(m_vars, kWizardVarsId);
    m_vars->setRootIsDecorated(false);
    m_vars->setHeaderLabels({QStringLiteral("变量"), QStringLiteral("说明")});
    m_vars->setMinimumWidth(200);
    connect(m_vars, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { InsertVariable(item->text(0)); });
    auto* varTable = new QPushButton(QStringLiteral("&V.变量表"), this);
    KxSetControlId(varTable, kWizardVarTableId);
    auto* ok = new QPushButton(QStringLiteral("&S.确认"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);

    auto* middle = new QVBoxLayout;
    middle->addWidget(help);
    middle->addLayout(args);
    middle->addWidget(argHelp);
    middle->addWidget(insert, 0, Qt::AlignRight);
    middle->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_vars, 1);
    right->addWidget(varTable);
    auto* top = new QHBoxLayout;
    top->addWidget(m_tree, 1);
    top->addLayout(middle, 1);
    top->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(formulaLabel);
    layout->addWidget(m_formula);
    layout->addLayout(buttons);

    // The help of the argument being typed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const int id = KxControlId(now);
        // The signal covers the whole application, so only the ids of the argument fields pass.
        // Because other widgets return early, the help stays on show when the focus moves from a
        // field to its pick button.
        if (id < kWizardArgEditId || id >= kWizardArgEditId + kMaxArguments)
            return;
        const KxFormulaFunction* function = GetSelectedFunction();
        const int index = id - kWizardArgEditId;
        const KxFormulaArgKind* kind =
            function && index < function->args.size() ? CFunctionCatalog::FindArgKind(function->args.at(index)) : nullptr;
        if (auto* label = Item<QLabel>(kWizardArgHelpId))
            label->setText(kind ? kind->strHelp : QString());
    });
}

CFunctionWizardDlg::~CFunctionWizardDlg() = default;

bool CFunctionWizardDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    m_bEnterMovesFocus = true;
    // The tree must be filled before SelectFunction searches it below.
    FillFunctions();
    FillVariables();
    GetDlgItem(kWizardVarTableId)->setEnabled(m_bHasVarList);
    UpdateData(false);
    // A formula that begins with a function's name opens on that function.
    const QString word = CCaculateChild::GetWordAtCaret(m_strFormula.trimmed(), 0);
    if (!word.isEmpty())
        SelectFunction(word);
    // Called directly because without a match no selection signal has come, and the argument rows
    // would still be visible.
    ShowArguments();
    m_tree->setFocus();
    return true;
}

bool CFunctionWizardDlg::DoDataExchange(bool save)
{
    if (save)
        m_strFormula = m_formula->toPlainText();
    else
        m_formula->setPlainText(m_strFormula);
    return true;
}

void CFunctionWizardDlg::FillFunctions()
{
    m_tree->clear();
    for (const KxFormulaBranch& branch : CFunctionCatalog::Branches(m_nContext)) {
        auto* top = new QTreeWidgetItem(m_tree, {branch.strCaption});
        for (const KxFormulaFunction& function : branch.functions) {
            auto* item = new QTreeWidgetItem(top, {function.strName, function.strCaption});
            // Only function rows carry this role; GetSelectedFunction tells a branch from a
            // function by its absence.
            item->setData(0, kFunctionNameRole, function.strName);
        }
    }
    // Every name and caption whole, the collapsed ones too.
    m_tree->expandAll();
    m_tree->resizeColumnToContents(0);
    m_tree->resizeColumnToContents(1);
    m_tree->collapseAll();
}

// Run on opening and again after the variable table was confirmed, so it starts by clearing the
// old rows.
void CFunctionWizardDlg::FillVariables()
{
    m_vars->clear();
    for (const CFormulaVar& var : m_varList.Variables())
        new QTreeWidgetItem(m_vars, {var.m_strName, var.m_strNote});
}

const KxFormulaFunction* CFunctionWizardDlg::GetSelectedFunction() const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return nullptr;
    // The item holds only the name, and the function is looked up in the catalog with the same
    // context that filled the tree. A branch row gives an empty name and so null.
    const QString name = item->data(0, kFunctionNameRole).toString();
    return name.isEmpty() ? nullptr : CFunctionCatalog::FindFunction(name, m_nContext);
}

bool CFunctionWizardDlg::SelectFunction(const QString& name)
{
    for (int b = 0; b < m_tree->topLevelItemCount(); ++b) {
        QTreeWidgetItem* branch = m_tree->topLevelItem(b);
        for (int f = 0; f < branch->childCount(); ++f) {
            QTreeWidgetItem* item = branch->child(f);
            // Case is ignored, so a function name typed in small letters is found too. The first
            // match in tree order wins.
            if (item->data(0, kFunctionNameRole).toString().compare(name, Qt::CaseInsensitive) == 0) {
                branch->setExpanded(true);
                // Changing the current item fires the signal that runs ShowArguments.
                m_tree->setCurrentItem(item);
                m_tree->scrollToItem(item);
                return true;
            }
        }
    }
    return false;
}

void CFunctionWizardDlg::ShowArguments()
{
    const KxFormulaFunction* function = GetSelectedFunction();
    // The three texts are filled in by one arg call, so a percent sign followed by a digit in a
    // catalog text is not taken for a place to fill.
    if (auto* help = Item<QLabel>(kWizardHelpId))
        help->setText(function ? QStringLiteral("%1  %2\n%3").arg(function->strName, function->strCaption, function->strHelp)
                               : QString());
    if (auto* argHelp = Item<QLabel>(kWizardArgHelpId))
        argHelp->clear();
    for (int i = 0; i < kMaxArguments; ++i) {
        // Null when no function is selected, when the row lies past its last argument, or when the
        // catalog does not know the kind; each case hides the row.
        const KxFormulaArgKind* kind =
            function && i < function->args.size() ? CFunctionCatalog::FindArgKind(function->args.at(i)) : nullptr;
        auto* label = Item<QLabel>(kWizardArgLabelId + i);
        auto* edit = Item<QLineEdit>(kWizardArgEditId + i);
        auto* pick = Item<QPushButton>(kWizardArgPickId + i);
        // Rows count from 0 but are numbered from 1 for the user.
        label->setText(kind ? QStringLiteral("%1.%2：").arg(i + 1).arg(kind->strCaption) : QString());
        label->setVisible(kind != nullptr);
        // Emptied on each change of function, so a value typed for one function cannot slip into
        // the call of another.
        edit->clear();
        edit->setVisible(kind != nullptr);
        edit->setToolTip(kind ? kind->strHelp : QString());
        // Module 0 means there is nothing to pick from; PickArgument applies the same test.
        pick->setVisible(kind && kind->nModule != 0);
    }
    GetDlgItem(kWizardInsertId)->setEnabled(function != nullptr);
}

QString CFunctionWizardDlg::BuildCall() const
{
    const KxFormulaFunction* function = GetSelectedFunction();
    if (!function)
        return QString();
    QStringList arguments;
    // Blank fields are passed on as empty texts, so the arguments after them keep their positions.
    // With "a", blank and "c" typed the list is "a", "", "c".
    for (int i = 0; i < function->args.size() && i < kMaxArguments; ++i)
        arguments << Item<QLineEdit>(kWizardArgEditId + i)->text().trimmed();
    return CFunctionCatalog::BuildCall(function->strName, arguments);
}

void CFunctionWizardDlg::InsertAtCaret(const QString& text)
{
    // Selected text in the formula is replaced; otherwise the text goes in at the caret.
    m_formula->insertPlainText(text);
    m_formula->setFocus();
    // Brings m_strFormula up to date at once, since an insertion changes only the field.
    UpdateData(true);
}

void CFunctionWizardDlg::InsertCall()
{
    const QString call = BuildCall();
    // Empty when no function is selected, for instance on a branch row.
    if (!call.isEmpty())
        InsertAtCaret(call);
}

void CFunctionWizardDlg::InsertVariable(const QString& name)
{
    InsertAtCaret(name);
}

void CFunctionWizardDlg::PickArgument(int index)
{
    const KxFormulaFunction* function = GetSelectedFunction();
    // The index must fit both the function's arguments and the rows that exist, as it is used for
    // args and for the control id.
    if (!function || index < 0 || index >= function->args.size() || index >= kMaxArguments)
        return;
    const KxFormulaArgKind* kind = CFunctionCatalog::FindArgKind(function->args.at(index));
    if (!kind || kind->nModule == 0)
        return;
    auto* edit = Item<QLineEdit>(kWizardArgEditId + index);
    // The present text goes to the picker as its starting value, and whatever comes back replaces
    // it.
    edit->setText(KxFormulaHost().PickFormulaParameter(kind->nModule, kind->nFlag, edit->text()));
    edit->setFocus();
}

void CFunctionWizardDlg::OnVariableTable()
{
    if (!m_bHasVarList)
        return;
    // The dialog edits its own copy, so m_varList changes only after OK.
    CFormulaVarDlg dlg(m_varList, this);
    if (dlg.DoModal() != IDOK)
        return;
    m_varList = dlg.m_varList;
    FillVariables();
}

bool CFunctionWizardDlg::OnCommand(int id)
{
    // The pick buttons share one range of ids, and the offset is the argument index: id 1032 picks
    // for index 2.
    if (id >= kWizardArgPickId && id < kWizardArgPickId + kMaxArguments) {
        PickArgument(id - kWizardArgPickId);
        return true;
    }
    switch (id) {
    case kWizardInsertId: InsertCall(); return true;
    case kWizardVarTableId: OnVariableTable(); return true;
    default: return CKxDlg::OnCommand(id);
    }
}
