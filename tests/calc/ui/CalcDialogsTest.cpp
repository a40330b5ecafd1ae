// The calculator, interest calculator, variable table and function wizard as a user meets
// them, offscreen.

#include "CalculatorDlg.h"
#include "Caculate.h"
#include "FormulaVarDlg.h"
#include "FunctionCatalog.h"
#include "FunctionWizardDlg.h"
#include "InterestCalcDlg.h"
#include "KxClock.h"
#include "KxFormulaHost.h"
#include "KxLayout.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Controls are addressed by number, as in the dialogs themselves. The cast gives null when the
// control is not a line edit, and callers use the result unchecked, so the number must belong to
// an edit box.
QLineEdit* EditOf(QWidget& dlg, int id)
{
    return qobject_cast<QLineEdit*>(KxFindControl(&dlg, id));
}

TEST(CalculatorDlg, ShowsTheValueAndKeepsItOnOk)
{
    CScriptedPrompt prompt;
    // The formula handed over is evaluated without any click: 1003 shows 7 as soon as the dialog
    // is up. 1001 is the expression and 1004 the line for errors.
    CCalculatorDlg dlg(1, QStringLiteral("1+2*3"));
    dlg.show();
    EXPECT_EQ(EditOf(dlg, 1003)->text(), QStringLiteral("7"));

    // Enter in the expression evaluates without closing.
    QApplication::setActiveWindow(&dlg);
    // The division by zero must blank the earlier 7, so that no old value stands beside the error.
    EditOf(dlg, 1001)->setText(QStringLiteral("len(\"中文\")/0"));
    QTest::keyClick(EditOf(dlg, 1001), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(EditOf(dlg, 1003)->text().isEmpty());
    EXPECT_EQ(dlg.Item<QLabel>(1004)->text(), QStringLiteral("除数为零！"));

    // OK on a wrong expression says why and stays open.
    prompt.ExpectMessage(QStringLiteral("除数为零！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());

    // OK evaluates what is in the box by itself, with no separate calculation first: 9/4 gives
    // 2.25, and that is what the caller finds in m_strResult.
    EditOf(dlg, 1001)->setText(QStringLiteral("(1+2)*3/4"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_strResult, QStringLiteral("2.25"));
}

TEST(CalculatorDlg, WithoutACallerThereIsNothingToConfirm)
{
    // The first argument decides whether a caller waits for a value. With 0 the OK button is
    // hidden and only cancelling is left.
    CCalculatorDlg dlg(0);
    dlg.show();
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isVisible());
    // In binary floating point this product comes out slightly above 2, so the plain 2 below shows
    // that the displayed value is rounded.
    EditOf(dlg, 1001)->setText(QStringLiteral("sqrt(2)*sqrt(2)"));
    KxTest::ClickControl(&dlg, 1005);
    EXPECT_EQ(EditOf(dlg, 1003)->text(), QStringLiteral("2"));
    KxTest::ClickControl(&dlg, IDCANCEL);
    EXPECT_EQ(dlg.result(), IDCANCEL);
    // A value was calculated and shown, but cancelling must not hand it on.
    EXPECT_TRUE(dlg.m_strResult.isEmpty());
}

TEST(InterestCalcDlg, PrincipalTimesDailyRateTimesDays)
{
    // The clock has to be fixed before the dialog is built, because the end date is filled in with
    // today, here 20240301.
    KxClock::Scoped fixed(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    CScriptedPrompt prompt;
    CInterestCalcDlg dlg(1);
    dlg.show();
    EXPECT_EQ(EditOf(dlg, 1003)->text(), QStringLiteral("20240301"));
    // The rate unit is on the dialog.
    EXPECT_TRUE(qobject_cast<QLabel*>(KxFindControl(&dlg, 2001))->text().contains(QStringLiteral("日利率(%)")));

    // The checks run in a fixed order, and each click stops at the first one that fails:
    // principal, rate, valid date, then order of the dates. The test mends one field at a time to
    // reach the next message.
    prompt.ExpectMessage(QStringLiteral("请输入本金！"));
    KxTest::ClickControl(&dlg, 1007);
    EditOf(dlg, 1000)->setText(QStringLiteral("10000"));
    prompt.ExpectMessage(QStringLiteral("请输入日利率！"));
    KxTest::ClickControl(&dlg, 1007);
    EditOf(dlg, 1001)->setText(QStringLiteral("0.05"));
    // Even in a leap year February has no 30th, so eight digits alone do not make a date.
    EditOf(dlg, 1002)->setText(QStringLiteral("20240230"));
    prompt.ExpectMessage(QStringLiteral("日期超界"));
    KxTest::ClickControl(&dlg, 1007);
    // A valid date, but one day after the end date that the dialog filled in.
    EditOf(dlg, 1002)->setText(QStringLiteral("20240302"));
    prompt.ExpectMessage(QStringLiteral("起止时间倒置！"));
    KxTest::ClickControl(&dlg, 1007);
    prompt.Verify();
    // None of the four refused attempts may leave an interest figure behind.
    EXPECT_TRUE(EditOf(dlg, 1006)->text().isEmpty());

    struct Case
    {
        const char* from;
        const char* to;
        bool thirty;
        const char* days;
        const char* interest;
    };
    // On 10000 at 0.05% a day brings 5.00. From 1 January to 1 March 2024 is 31 + 29 = 60 days,
    // hence 300.00. With thirty-day months the 31st counts as the 30th: two months make 60, less
    // 29 makes 31 days and 155.00, against 30 by the calendar. Equal dates are allowed and give
    // zero.
    const Case cases[] = {
        {"20240101", "20240301", false, "60", "300.00"},
        {"20240131", "20240301", false, "30", "150.00"},
        {"20240131", "20240301", true, "31", "155.00"},
        {"20240301", "20240301", false, "0", "0.00"},
    };
    for (const Case& c : cases) {
        EditOf(dlg, 1002)->setText(QString::fromUtf8(c.from));
        EditOf(dlg, 1003)->setText(QString::fromUtf8(c.to));
        dlg.Item<QCheckBox>(1004)->setChecked(c.thirty);
        KxTest::ClickControl(&dlg, 1007);
        EXPECT_EQ(EditOf(dlg, 1005)->text(), QString::fromUtf8(c.days)) << c.from << c.thirty;
        EXPECT_EQ(EditOf(dlg, 1006)->text(), QString::fromUtf8(c.interest)) << c.from << c.thirty;
    }

    EditOf(dlg, 1000)->setText(QStringLiteral("123456.78"));
    EditOf(dlg, 1001)->setText(QStringLiteral("0.021"));
    EditOf(dlg, 1002)->setText(QStringLiteral("20240101"));
    // 2024 has 366 days, but the start day is not counted, so the whole year gives 365.
    EditOf(dlg, 1003)->setText(QStringLiteral("20241231"));
    dlg.Item<QCheckBox>(1004)->setChecked(false);
    // OK calculates afresh before it closes; the calculate button is not pressed for these
    // figures.
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_nDays, 365);
    EXPECT_EQ(dlg.m_strResult, QStringLiteral("9462.96")); // 123456.78 × 0.021% × 365
}

// A stand-in for the variable editor of the form windows: it checks what it is given and
// applies a scripted change.
struct CEditorScript
{
    // This and the next three lists record what each call of the editor was given; answers and
    // accept decide what it gives back.
    QStringList captions;
    QStringList oldNames;
    QList<CFormulaVar> presets;
    // Size of the dialog's list at the moment of each call, which shows whether the editor sees
    // earlier changes.
    QList<int> ownerCounts;
    // Used up from the front, one for each accepted call, so their order must follow the clicks in
    // the test.
    QList<CFormulaVar> answers;
    bool accept = true;
};

TEST(FormulaVarDlg, AddsAndChangesThroughTheEditor)
{
    CFormulaVarList list(3, 1);
    list.RemoveAll();
    list.SetVariable(QStringLiteral("#a"), QStringLiteral("1+1"), KX_TYPE_NUMBER, QStringLiteral("甲"));
    const int count = list.GetCount();

    CEditorScript script;
    script.answers = {CFormulaVar(QStringLiteral("#new"), QStringLiteral("\"x\""), KX_TYPE_TEXT, QStringLiteral("新")),
                      CFormulaVar(QStringLiteral("#a2"), QStringLiteral("2*2"), KX_TYPE_ANY, QStringLiteral("乙"))};
    // The editor is shared by all these dialogs and this one refers to the local script, so the
    // previous one has to be put back before the test ends.
    auto previous = CFormulaVarDlg::SetVariableEditor(
        [&script](CFormulaVarDlg& owner, const QString& caption, const QString& oldName, CFormulaVar& var) {
            script.captions << caption;
            script.oldNames << oldName;
            script.presets << var;
            script.ownerCounts << owner.GetVarList().GetCount();
            // False stands for a cancelled edit. The calls are logged before this point, so
            // cancelled ones appear in the lists too.
            if (!script.accept || script.answers.isEmpty())
                return false;
            // The same variable carries the preset in and the answer out.
            var = script.answers.takeFirst();
            return true;
        });

    CFormulaVarDlg dlg(list);
    dlg.show();
    auto* tree = dlg.Item<QTreeWidget>(1000);
    ASSERT_EQ(tree->topLevelItemCount(), count);
    EXPECT_TRUE(dlg.GetDlgItem(1001)->isEnabled());

    KxTest::ClickControl(&dlg, 1001);
    ASSERT_EQ(tree->topLevelItemCount(), count + 1);
    // A new variable goes to the end of the table and becomes the selected row, so its index
    // equals the old count.
    EXPECT_EQ(tree->topLevelItem(count)->text(0), QStringLiteral("#new"));
    EXPECT_EQ(tree->topLevelItem(count)->text(2), QStringLiteral("字符"));
    EXPECT_EQ(dlg.GetSelectedIndex(), count);

    int index = -1;
    // Table rows and list entries share one order, so the index found in the list also selects the
    // row.
    ASSERT_TRUE(dlg.m_varList.Find(QStringLiteral("#a"), nullptr, &index));
    dlg.SelectIndex(index);
    KxTest::ClickControl(&dlg, 1002);
    // The edit renames #a in place: #a2 stands at the same index, and no second entry is made.
    EXPECT_EQ(dlg.m_varList.GetAt(index).m_strName, QStringLiteral("#a2"));
    EXPECT_EQ(tree->topLevelItem(index)->text(2), QStringLiteral("自动"));

    // A cancelled edit changes nothing.
    script.accept = false;
    // The row just changed is still selected, so this edit opens on #a2.
    KxTest::ClickControl(&dlg, 1002);
    EXPECT_EQ(dlg.m_varList.GetAt(index).m_strExp, QStringLiteral("2*2"));

    EXPECT_EQ(script.captions, (QStringList{QStringLiteral("新增变量"), QStringLiteral("修改变量"),
                                            QStringLiteral("修改变量")}));
    // The old name is empty when adding. The third call gets #a2, so the name comes from the list
    // as already changed, not from the one the dialog was opened with.
    EXPECT_EQ(script.oldNames, (QStringList{QString(), QStringLiteral("#a"), QStringLiteral("#a2")}));
    // A new variable starts as a bare # with its type left open, and the user types the rest of
    // the name after it.
    EXPECT_EQ(script.presets.at(0).m_strName, QStringLiteral("#"));
    EXPECT_EQ(script.presets.at(0).m_nType, KX_TYPE_ANY);
    EXPECT_TRUE(script.presets.at(1).IsEqual(CFormulaVar(QStringLiteral("#a"), QStringLiteral("1+1"), KX_TYPE_NUMBER,
                                                          QStringLiteral("甲"))));
    // The editor checks names against the list as the owner holds it now.
    EXPECT_EQ(script.ownerCounts, (QList<int>{count, count + 1, count + 1}));

    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    // The dialog works on its own copy. The caller's list is still as it was after OK, and the
    // changes have to be fetched from m_varList.
    EXPECT_FALSE(dlg.m_varList.IsEqual(list));
    EXPECT_TRUE(dlg.m_varList.Find(QStringLiteral("#new")));

    // Without an editor the list can only be looked at.
    CFormulaVarDlg::SetVariableEditor(nullptr);
    CFormulaVarDlg plain(list);
    plain.show();
    EXPECT_FALSE(plain.GetDlgItem(1001)->isEnabled());
    EXPECT_FALSE(plain.GetDlgItem(1002)->isEnabled());
    // Called directly because a disabled button cannot be clicked: the handler itself must also do
    // nothing without an editor.
    plain.OnAdd();
    EXPECT_TRUE(plain.m_varList.IsEqual(list));
    CFormulaVarDlg::SetVariableEditor(previous);
}

class CPickHost : public IKxFormulaHost
{
public:
    CPickHost() { m_previous = SetKxFormulaHost(this); }
    ~CPickHost() override { SetKxFormulaHost(m_previous); }
    // Adds a fixed ending to the text it is given, so an answer from the host can be told from
    // what was typed, and logs module, flag and text for comparison.
    QString PickFormulaParameter(int module, int flag, const QString& text) override
    {
        m_asked << QStringLiteral("%1/%2/%3").arg(module).arg(flag).arg(text);
        return text + QStringLiteral("\\L01");
    }
    QStringList m_asked;

private:
    IKxFormulaHost* m_previous = nullptr;
};

// Takes the top level only, so the result holds branch names and no functions.
QStringList BranchCaptions(const QTreeWidget* tree)
{
    QStringList captions;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        captions << tree->topLevelItem(i)->text(0);
    return captions;
}

TEST(FunctionWizardDlg, BuildsCallsIntoTheFormula)
{
    CPickHost host;
    CFormulaVarList list(1, 0);
    list.RemoveAll();
    CFunctionWizardDlg dlg(&list);
    // Set before the dialog is shown, since that is when the first word of the formula picks the
    // function.
    dlg.m_strFormula = QStringLiteral("left");
    dlg.show();
    auto* tree = dlg.Item<QTreeWidget>(1000);
    EXPECT_TRUE(BranchCaptions(tree).contains(QStringLiteral("会计复式账簿取数函数")));
    // Every function's name and caption shows whole; an argument box holds a long account.
    const QFontMetrics metrics(tree->font());
    for (int b = 0; b < tree->topLevelItemCount(); ++b) {
        for (int f = 0; f < tree->topLevelItem(b)->childCount(); ++f) {
            const QTreeWidgetItem* item = tree->topLevelItem(b)->child(f);
            // The names sit one level down in the tree, so the first column has to fit the
            // indentation as well as the text.
            EXPECT_GE(tree->columnWidth(0), metrics.horizontalAdvance(item->text(0)) + tree->indentation())
                << item->text(0).toStdString();
            EXPECT_GE(tree->columnWidth(1), metrics.horizontalAdvance(item->text(1))) << item->text(1).toStdString();
        }
    }
    EXPECT_GE(EditOf(dlg, 1020)->minimumWidth(), EditOf(dlg, 1020)->fontMetrics().horizontalAdvance(
                                                     QStringLiteral("1002\\01\\0101\\202601:202612")));

    // The formula's first word chose the function; its arguments have fields.
    ASSERT_NE(dlg.GetSelectedFunction(), nullptr);
    EXPECT_EQ(dlg.GetSelectedFunction()->strName, QStringLiteral("left"));
    EXPECT_TRUE(dlg.GetDlgItem(1021)->isVisible());
    // Argument fields run from 1020 upwards and their pickers from 1030. left takes two arguments,
    // so the third field is hidden, and neither argument has a picker.
    EXPECT_FALSE(dlg.GetDlgItem(1022)->isVisible());
    EXPECT_FALSE(dlg.GetDlgItem(1030)->isVisible());
    EditOf(dlg, 1020)->setText(QStringLiteral("\"中文abc\""));
    EditOf(dlg, 1021)->setText(QStringLiteral("3"));
    // Arguments go in exactly as typed; the quotes round the text are the user's own and are not
    // added by the wizard.
    EXPECT_EQ(dlg.BuildCall(), QStringLiteral("left(\"中文abc\",3)"));

    auto* formula = dlg.Item<QPlainTextEdit>(1003);
    formula->setPlainText(QStringLiteral("1+"));
    // Setting the text puts the cursor back at the start, and the call goes in at the cursor.
    // Without this move it would land before 1+.
    formula->moveCursor(QTextCursor::End);
    KxTest::ClickControl(&dlg, 1004);
    EXPECT_EQ(formula->toPlainText(), QStringLiteral("1+left(\"中文abc\",3)"));

    // A module's argument has a picker that asks the module.
    ASSERT_TRUE(dlg.SelectFunction(QStringLiteral("chslyc")));
    EXPECT_TRUE(dlg.GetDlgItem(1030)->isVisible());
    EXPECT_TRUE(dlg.GetDlgItem(1031)->isVisible()) << "a period has the ledger's chooser";
    EXPECT_FALSE(dlg.GetDlgItem(1032)->isVisible()) << "a data file has none";
    EditOf(dlg, 1020)->setText(QStringLiteral("C01"));
    // The picker sends what is already in its field to the host and replaces it with the answer,
    // so C01 becomes C01\L01.
    KxTest::ClickControl(&dlg, 1030);
    EXPECT_EQ(host.m_asked, QStringList{QStringLiteral("7/1/C01")});
    EXPECT_EQ(EditOf(dlg, 1020)->text(), QStringLiteral("C01\\L01"));
    EditOf(dlg, 1021)->setText(QStringLiteral("1:3"));
    KxTest::ClickControl(&dlg, 1031);
    EXPECT_EQ(host.m_asked.value(1), QStringLiteral("1/2/1:3"));
    // The picker has just left 1:3\L01 in this field, so the plain period is typed again for the
    // call to be inserted.
    EditOf(dlg, 1021)->setText(QStringLiteral("1:3"));
    formula->moveCursor(QTextCursor::End);
    formula->insertPlainText(QStringLiteral("-"));
    KxTest::ClickControl(&dlg, 1004);

    // Double-clicking a variable puts its name in.
    auto* vars = dlg.Item<QTreeWidget>(1005);
    ASSERT_GT(vars->topLevelItemCount(), 0);
    formula->moveCursor(QTextCursor::End);
    formula->insertPlainText(QStringLiteral("+"));
    // The signal is sent directly, with no mouse involved. The first variable is #y, one that
    // RemoveAll left in the list, and it ends the formula checked below.
    emit vars->itemDoubleClicked(vars->topLevelItem(0), 0);

    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    // The third argument of chslyc was left blank and is missing from the call together with its
    // comma.
    EXPECT_EQ(dlg.m_strFormula, QStringLiteral("1+left(\"中文abc\",3)-chslyc(C01\\L01,1:3)+#y"));

    // The variable table opens on the wizard's variables and its result comes back.
    CFunctionWizardDlg withTable(&list);
    withTable.show();
    ASSERT_TRUE(withTable.GetDlgItem(1006)->isEnabled());
    // Arranged before the click, because the click opens a modal dialog and does not return until
    // that is closed. The function then runs inside it, adds a variable and presses OK.
    KxTest::WhenModalShown([](QWidget* modal) {
        auto* table = qobject_cast<CFormulaVarDlg*>(modal);
        ASSERT_NE(table, nullptr);
        table->m_varList.SetVariable(QStringLiteral("#w"), QStringLiteral("9"), KX_TYPE_NUMBER, QStringLiteral("向导"));
        KxTest::ClickControl(table, IDOK);
    });
    KxTest::ClickControl(&withTable, 1006);
    EXPECT_TRUE(withTable.m_varList.Find(QStringLiteral("#w")));
    // The wizard's own table of variables must be filled again too, not only the list behind it.
    EXPECT_EQ(withTable.Item<QTreeWidget>(1005)->topLevelItemCount(), withTable.m_varList.GetCount());
    withTable.reject();

    // Without a list there is no variable table.
    CFunctionWizardDlg noList;
    noList.show();
    EXPECT_FALSE(noList.GetDlgItem(1006)->isEnabled());
    noList.reject();
}

TEST(FunctionWizardDlg, TheColumnContextLeavesOutTheAccountBooks)
{
    CFunctionWizardDlg dlg;
    // Both the context and the formula have to be set before the dialog is shown, because the
    // branches and the first selection are made from them.
    dlg.m_nContext = CFunctionCatalog::kColumnContext;
    dlg.m_strFormula = QStringLiteral("ydc");
    dlg.show();
    const QStringList captions = BranchCaptions(dlg.Item<QTreeWidget>(1000));
    for (const char* left : {"会计复式账簿取数函数", "会计单式账簿取数函数", "现金流量账取数函数"})
        EXPECT_FALSE(captions.contains(QString::fromUtf8(left))) << left;
    EXPECT_TRUE(captions.contains(QStringLiteral("数学函数")));
    // ydc is not offered in this context, so nothing is selected and it cannot be chosen by name
    // either. The formula the user brought along still stays as it was.
    EXPECT_EQ(dlg.GetSelectedFunction(), nullptr);
    EXPECT_FALSE(dlg.SelectFunction(QStringLiteral("ydc")));
    EXPECT_EQ(dlg.Item<QPlainTextEdit>(1003)->toPlainText(), QStringLiteral("ydc"));
    dlg.reject();
}

TEST(FunctionCatalog, OffersOnlyFunctionsThatExist)
{
    // The calculator's own branches name its built-in functions, and every argument kind of
    // every function is described.
    const QStringList builtIns = CCaculate::FunctionNames();
    for (const KxFormulaBranch& branch : CFunctionCatalog::Branches(0)) {
        for (const KxFormulaFunction& function : branch.functions) {
            for (int kind : function.args)
                EXPECT_NE(CFunctionCatalog::FindArgKind(kind), nullptr) << function.strName.toStdString() << " " << kind;
            // The wizard has a fixed number of argument fields, and a function with more arguments
            // could not be filled in completely.
            EXPECT_LE(function.args.size(), CFunctionWizardDlg::kMaxArguments) << function.strName.toStdString();
        }
        // Only the logic, text, mathematics and date branches are held against the calculator's
        // own names; functions of other branches are not looked up there.
        const bool own = branch.strCaption == QStringLiteral("逻辑函数") || branch.strCaption == QStringLiteral("字符函数")
                         || branch.strCaption == QStringLiteral("数学函数") || branch.strCaption == QStringLiteral("日期函数");
        for (const KxFormulaFunction& function : branch.functions) {
            if (own) {
                EXPECT_TRUE(builtIns.contains(function.strName)) << function.strName.toStdString();
            }
        }
    }
    // Blank arguments at the end are dropped, and one holding only spaces counts as blank: a,
    // nothing and a space give f(a).
    EXPECT_EQ(CFunctionCatalog::BuildCall(QStringLiteral("f"), {QStringLiteral("a"), QString(), QStringLiteral(" ")}),
              QStringLiteral("f(a)"));
    // A blank argument before a filled one keeps its comma, otherwise b would move into first
    // place.
    EXPECT_EQ(CFunctionCatalog::BuildCall(QStringLiteral("f"), {QString(), QStringLiteral("b")}),
              QStringLiteral("f(,b)"));
}

} // namespace
