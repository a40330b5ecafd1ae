// The payroll pickers reached from the formula wizard: the report's formula host asks the
// descriptor of the argument's module, which opens the payroll choice and table dialogs.

#if __has_include("BbDataType.h") // a build without the report layer has no formula host

#include "PayrollFixture.h"

#include "BbDataType.h"
#include "FunctionCatalog.h"
#include "FunctionWizardDlg.h"
#include "GzFormulaPickDlg.h"
#include "KxDataType.h"
#include "KxDep.h"
#include "UiTestSupport.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// The payroll module as the wizard reaches it (its descriptor comes with the payroll windows).
class CPayrollPickerModule final : public CKxDataType
{
public:
    explicit CPayrollPickerModule(CKxDatabase* db) : m_db(db) { m_nType = 6; }
    QString PickFormulaArgument(int flag, const QString& text) override
    {
        return PickGzFormulaArgument(m_db, flag, text);
    }

private:
    CKxDatabase* m_db;
};

// Chooses the first entry of the table dialog shown next, by keys.
void ChooseFirstEntry()
{
    KxTest::WhenModalShown([](QWidget* w) {
        for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>()) {
            if (v->isVisible()) {
                v->setFocus();
                QTest::keyClick(v, Qt::Key_Home);
                // Past the root of a tree, to the first record.
                if (v->model() && v->model()->hasChildren(v->currentIndex()))
                    QTest::keyClick(v, Qt::Key_Down);
            }
        }
        KxTest::Pump();
        KxTest::SaveScreenshot(w, QStringLiteral("GzFormulaPick-") + w->windowTitle());
        QWidget* choose = KxFindControl(w, 1411);
        ASSERT_TRUE(choose);
        KxTest::ClickControl(w, 1411);
    });
}

} // namespace

class GzFormulaPickTest : public PayrollTest
{
};

TEST_P(GzFormulaPickTest, TheWizardPicksPayrollObjectsAndItems)
{
    InitReportLayer();
    StoreItem(Item("01", "工资", 10));
    StoreItem(Item("02", "奖金", 10));
    for (const char* code : {"01", "02"}) {
        CKxDep dep;
        dep.CodeValue() = QString::fromLatin1(code);
        dep.NameValue() = QStringLiteral("部门") + dep.CodeValue();
        ASSERT_TRUE(dep.InsertRecord(Db(), 6));
    }
    CPayrollPickerModule module(Db());
    KxContext().AddModule(&module);
    {
        CFunctionWizardDlg dlg;
        dlg.m_strFormula = QStringLiteral("gz");
        dlg.show();
        ASSERT_NE(dlg.GetSelectedFunction(), nullptr);
        ASSERT_EQ(dlg.GetSelectedFunction()->strName, QStringLiteral("gz"));
        KxTest::TypeInto(&dlg, 1020, QStringLiteral("001"));
        // The object: a department chosen after the employee.
        Prompt().ExpectChoice(QStringLiteral("请选择对象"), 1);
        ChooseFirstEntry();
        dlg.GetDlgItem(1030)->setFocus();
        QTest::keyClick(dlg.GetDlgItem(1030), Qt::Key_Space);
        Prompt().Verify();
        EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgItem(1020))->text(), QStringLiteral("001\\B01"));
        // A cancelled choice of kind leaves the text.
        Prompt().ExpectChoice(QStringLiteral("请选择对象"), -1);
        QTest::keyClick(dlg.GetDlgItem(1030), Qt::Key_Space);
        Prompt().Verify();
        EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgItem(1020))->text(), QStringLiteral("001\\B01"));
        // The item.
        ChooseFirstEntry();
        dlg.GetDlgItem(1031)->setFocus();
        QTest::keyClick(dlg.GetDlgItem(1031), Qt::Key_Space);
        EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgItem(1021))->text(), QStringLiteral("01"));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GzFormulaPick-wizard"));
        KxTest::ClickControl(&dlg, 1004);
        // The call goes in at the caret, before the word that chose the function.
        EXPECT_TRUE(dlg.Item<QPlainTextEdit>(1003)->toPlainText().startsWith(QStringLiteral("gz(001\\B01,01)")));
        dlg.reject();
    }
    KxContext().RemoveModule(&module);
}

KX_INSTANTIATE_FILE_BACKEND(GzFormulaPickTest);

#endif
