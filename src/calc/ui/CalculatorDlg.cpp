/*
 * Evaluates a typed expression and shows either its value or an error text below it. Compute is
 * the centre: it pulls the expression from the field, runs the calculator on it and pushes value
 * and error back through DoDataExchange. The compute button, the Enter key, opening with a given
 * expression and confirming in the base class all end there.
 */
#include "CalculatorDlg.h"

#include "CaculateChild.h"
#include "KxLayout.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int kCalcExpressionId = 1001;
constexpr int kCalcResultId = 1003;
constexpr int kCalcErrorId = 1004;
constexpr int kCalcButtonId = 1005;

} // namespace

CCalculatorDlg::CCalculatorDlg(int bWritable, const QString& expression, QWidget* parent)
    : CCalcResultDlg(700, bWritable, kCalcButtonId, parent), m_strExpression(expression)
{
    setWindowTitle(QStringLiteral("计算器"));
    m_bEnterMovesFocus = false;
    auto* grid = new QGridLayout(this);
    auto* exprLabel = new QLabel(QStringLiteral("&E.表达式："), this);
    KxSetControlId(exprLabel, 1000);
    auto* expr = new QLineEdit(this);
    KxSetControlId(expr, kCalcExpressionId);
    expr->setMinimumWidth(360);
    exprLabel->setBuddy(expr);
    auto* resultLabel = new QLabel(QStringLiteral("结  果："), this);
    KxSetControlId(resultLabel, 1002);
    auto* result = new QLineEdit(this);
    KxSetControlId(result, kCalcResultId);
    result->setReadOnly(true);
    auto* error = new QLabel(this);
    KxSetControlId(error, kCalcErrorId);
    error->setStyleSheet(QStringLiteral("color: #c00000"));
    grid->addWidget(exprLabel, 0, 0);
    grid->addWidget(expr, 0, 1);
    grid->addWidget(resultLabel, 1, 0);
    grid->addWidget(result, 1, 1);
    grid->addWidget(error, 2, 1);

    auto* buttons = MakeButtons();
    grid->addLayout(buttons, 3, 0, 1, 2);
}

CCalculatorDlg::~CCalculatorDlg() = default;

bool CCalculatorDlg::OnInitDialog()
{
    CCalcResultDlg::OnInitDialog();
    // A blank expression is not evaluated, so the dialog does not open with an error on show.
    if (!m_strExpression.trimmed().isEmpty())
        Compute();
    GetDlgItem(kCalcExpressionId)->setFocus();
    return true;
}

bool CCalculatorDlg::DoDataExchange(bool save)
{
    DDX_Text(save, kCalcExpressionId, m_strExpression);
    // Value and error are output only: saving reads back just the expression.
    if (!save) {
        DDX_Text(false, kCalcResultId, m_strShown);
        DDX_Text(false, kCalcErrorId, m_strError);
    }
    return true;
}

bool CCalculatorDlg::Compute(bool onOk)
{
    // Fetches what is typed now; without it the expression of the last exchange would be
    // evaluated.
    UpdateData(true);
    CCaculateChild calc;
    // The expression is evaluated with an empty variable list.
    calc.m_varList.RemoveAll();
    int type = 0;
    const bool ok = calc.Calculate(m_strExpression, m_strShown, type);
    m_strError.clear();
    if (!ok) {
        // ResultText returns this member, so nothing Calculate may have left in it must survive a
        // failure.
        m_strShown.clear();
        calc.GetErrorText(m_strError);
        if (m_strError.isEmpty())
            m_strError = QStringLiteral("表达式错误！");
    }
    UpdateData(false);
    // Outside OK a failure shows only in the error label, so trying out an unfinished expression
    // is not interrupted.
    if (!ok && onOk)
        return FailAt(kCalcExpressionId, m_strError);
    return ok;
}

// Enter computes and does not reach the base class.
bool CCalculatorDlg::OnEnterKey()
{
    Compute();
    return true;
}
