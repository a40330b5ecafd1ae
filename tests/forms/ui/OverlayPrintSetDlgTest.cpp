// The positioned print settings driven as an operator would: the printer class's right is
// checked where the dialog opens, the fields of the chosen form are listed and changed, the
// page of the form is edited in place and refused when it cannot be paper, field numbers are
// unique over every printer's rows of a form, and the coordinate chart prints on the form's
// paper, on every back end.

#include "FormsFixture.h"
#include "KxLogTask.h"
#include "KxCommandEvent.h"
#include "KxLayout.h"
#include "KxListCtrl.h"
#include "OverlayPrintSetDlg.h"
#include "PositionedPrintJob.h"
#include "PrintTestSupport.h"
#include "Printers.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QChar kBs(8);

// A cashier's slip printer: form 12 a 190 x 101.6 mm slip, form 13 a cheque on A4.
class CashierSlipPrinter : public CPrintJob
{
public:
    using CPrintJob::CPrintJob;
    int GetPrintForms(QStringList& numbers, QStringList& names, QStringList& pages) const override
    {
        AddTextRow(numbers, names, pages, QStringLiteral("12"), QStringLiteral("进账单"), QStringLiteral("1900 1016"));
        AddTextRow(numbers, names, pages, QStringLiteral("13"), QStringLiteral("支票"), QStringLiteral("2100 2970"));
        return 2;
    }
    int GetDefaultFields(int form, QStringList& names, QStringList& texts, QStringList& values) const override
    {
        if (form == 13) {
            AddTextRow(names, texts, values, QStringLiteral("金额"), QStringLiteral("#je"), QStringLiteral("100 100 14 400 0 0 宋体"));
            return 1;
        }
        AddTextRow(names, texts, values, QStringLiteral("单据类别") + kBs + QStringLiteral("01"), QStringLiteral("预算"),
                   QStringLiteral("420 100 22 400 0 0 宋体"));
        AddTextRow(names, texts, values, QStringLiteral("金额"), QStringLiteral("#je"), QStringLiteral("500 300 14 400 0 0 宋体"));
        AddTextRow(names, texts, values, QStringLiteral("每单项目数") + kBs + QStringLiteral("02") + kBs + QStringLiteral("1") + kBs + QStringLiteral("1"),
                   QStringLiteral("3"), QStringLiteral("0 0 0 0 0 0 "));
        AddTextRow(names, texts, values, QStringLiteral("项目栏") + kBs + kBs + QStringLiteral("2"), QStringLiteral("#xm"),
                   QStringLiteral("500 0 14 400 0 0 宋体"));
        AddTextRow(names, texts, values, QStringLiteral("摘要"), QStringLiteral("#zy"), QStringLiteral("300 700 14 400 0 100 宋体"));
        return 5;
    }
    int GetModuleNumber() const override { return 12; }
    QString GetRightCode() const override { return rightCode; }
    int GetOperationCode() const override { return 31; }

    QString rightCode = QStringLiteral("05");
};

class OverlayPrintSetDlgTest : public FormsDbTest
{
protected:
    // Log rows are written within a work session.
    void PrepareForms() override { ASSERT_TRUE(BeginWorkSession(Db())); }
    void TearDown() override
    {
        if (GetWorkSession().nTask != 0) {
            EXPECT_TRUE(EndWorkSession());
        }
        FormsDbTest::TearDown();
    }
    int FieldRows(int number, const QString& printer)
    {
        return Db()->QueryInt(QStringLiteral("Select Count(*) From SYSPRTCS Where Cs=12 And CsN=? And rtrim(LPO)=?"),
                              QString(), {number, printer});
    }
    // Whether the settings dialog logged `note` under the printer class's operation.
    bool Logged(const QString& note)
    {
        return Db()->QueryInt(QStringLiteral("Select Count(*) From KxLog Where nTaskID=1231 And rtrim(sNote)=?"), QString(),
                              {note}) == 1;
    }
    static void TypeCombo(QWidget* dlg, int id, const QString& text)
    {
        QLineEdit* edit = KxFindControl(dlg, id)->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
};

TEST_P(OverlayPrintSetDlgTest, TheRightOfThePrinterClassIsCheckedWhereTheDialogOpens)
{
    const struct
    {
        const char* code;
        const char* rights;
        bool opens;
    } cases[] = {
        {"05", "", false},
        {"05", "1204 1205", true},
        {"", "", true}, // a class without a right code lets every operator in
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        KxTabState().SetRightsText(QString::fromUtf8(c.rights));
        CashierSlipPrinter job(Db(), 0);
        job.rightCode = QString::fromUtf8(c.code);
        COverlayPrintSetDlg dlg(Db(), &job, 0);
        CScriptedPrompt prompt;
        if (!c.opens)
            prompt.ExpectMessage(QStringLiteral("你没有此种自定位套打设置的权限！"), IDOK, MB_ICONHAND);
        dlg.show();
        KxTest::Pump();
        EXPECT_EQ(dlg.isVisible(), c.opens);
        EXPECT_EQ(dlg.GetList()->GetRowCount() > 0, c.opens) << "no form is read without the right";
        prompt.Verify();
    }
}

TEST_P(OverlayPrintSetDlgTest, FieldsAreListedAndThePageIsEditedInPlace)
{
    KxTabState().SetRightsText(QStringLiteral("1205"));
    CashierSlipPrinter job(Db(), 0);
    // A first form past the last shows the last one.
    COverlayPrintSetDlg dlg(Db(), &job, 7);
    dlg.show();
    KxTest::Pump();
    auto* forms = dlg.Item<QComboBox>(1000);
    EXPECT_EQ(forms->currentText(), QStringLiteral("支票"));
    EXPECT_EQ(dlg.GetList()->GetRowCount(), 1);

    forms->setCurrentIndex(0);
    emit forms->activated(0);
    KxTest::Pump();
    CKxListCtrl* list = dlg.GetList();
    // The defaults were stored for the printer at the first look; the value-only field has
    // no position or font, the horizontal-only field no vertical position.
    ASSERT_EQ(list->GetRowCount(), 5);
    EXPECT_EQ(FieldRows(0, QString()), 1);
    EXPECT_EQ(list->GetItemText(2, 1), QStringLiteral("每单项目数"));
    EXPECT_EQ(list->GetItemText(2, 3), QString());
    EXPECT_EQ(list->GetItemText(2, 4), QString());
    EXPECT_EQ(list->GetItemText(3, 3), QStringLiteral("(500,?)"));
    EXPECT_EQ(list->GetItemText(4, 11), QStringLiteral("靠左"));
    EXPECT_EQ(list->GetItemText(4, 12), QStringLiteral("10"));
    auto* paper = dlg.Item<QComboBox>(1008);
    EXPECT_EQ(paper->currentText(), QStringLiteral("1900 x 1016 自定义"));
    EXPECT_FALSE(paper->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(1010)->isVisible());

    // Choosing the same form again keeps the list as it is.
    list->SelectRow(4);
    emit forms->activated(0);
    KxTest::Pump();
    EXPECT_EQ(list->GetSelectedIndex(), 4);

    KxTest::ClickControl(&dlg, 1009);
    EXPECT_TRUE(dlg.IsEditingPage());
    EXPECT_FALSE(list->isEnabled());
    EXPECT_TRUE(paper->isEnabled());
    EXPECT_EQ(dlg.Item<QPushButton>(1009)->text(), QStringLiteral("确定"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("overlay-print-set-editing"));

    const struct
    {
        const char* text;
        const char* refusal;
    } refused[] = {{"A4", "未录入有效的纸张宽度！"}, {"2100", "纸张太小！"}, {"450 x 2970", "纸张太小！"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        TypeCombo(&dlg, 1008, QString::fromUtf8(r.text));
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QString::fromUtf8(r.refusal), IDOK, MB_ICONHAND);
        KxTest::ClickControl(&dlg, 1009);
        EXPECT_TRUE(dlg.IsEditingPage());
        prompt.Verify();
    }
    // Cancel shows the page as it was and stores nothing.
    KxTest::ClickControl(&dlg, 1010);
    EXPECT_FALSE(dlg.IsEditingPage());
    EXPECT_EQ(paper->currentText(), QStringLiteral("1900 x 1016 自定义"));

    KxTest::ClickControl(&dlg, 1009);
    TypeCombo(&dlg, 1008, QStringLiteral("2970 x 4200"));
    KxTest::TypeInto(&dlg, 1162, QStringLiteral("15"));
    KxTest::TypeInto(&dlg, 1163, QStringLiteral("-5"));
    KxTest::ClickControl(&dlg, 1167);
    KxTest::ClickControl(&dlg, 1009);
    EXPECT_FALSE(dlg.IsEditingPage());
    EXPECT_EQ(paper->currentText(), QStringLiteral("2970 x 4200 A3纸"));
    CPrintJob stored(Db(), 12);
    ASSERT_TRUE(stored.LoadPageSetup(12, Db()));
    EXPECT_EQ(QList<int>({stored.PaperWidth, stored.PaperLength, stored.OffsetX, stored.OffsetY, stored.Landscape}),
              QList<int>({2970, 4200, 15, -5, 1}));
    EXPECT_EQ(Rows(QStringLiteral("SYSPRTCS"), QStringLiteral("Where Cs=12 And CsN=0 And CsNa='纸张尺寸及打印偏移量'")), 1);

    // The defaults come back with the form's own paper.
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("真的要恢复默认值吗？"), IDYES, MB_ICONQUESTION);
        ASSERT_TRUE(list->RunCommand(43135));
        prompt.Verify();
    }
    EXPECT_EQ(paper->currentText(), QStringLiteral("1900 x 1016 自定义"));
    EXPECT_EQ(dlg.Item<QRadioButton>(1166)->isChecked(), true);
}

TEST_P(OverlayPrintSetDlgTest, FieldNumbersAreUniqueOverEveryPrinterOfTheForm)
{
    KxTabState().SetRightsText(QStringLiteral("0011"));
    ASSERT_TRUE(AddPrinter(Db(), QStringLiteral("甲")));
    ASSERT_TRUE(AddPrinter(Db(), QStringLiteral("乙")));
    CashierSlipPrinter job(Db(), 12);
    KxContext().SetPrinterName(QStringLiteral("乙"));
    QList<CPrintField> fields;
    ASSERT_EQ(job.LoadFields(12, fields, Db()), 5);
    CPrintField extra;
    extra.Number = 7;
    extra.Name = QStringLiteral("备注");
    ASSERT_TRUE(extra.Save(12, Db()));
    KxContext().SetPrinterName(QStringLiteral("甲"));
    fields.clear();
    ASSERT_EQ(job.LoadFields(12, fields, Db()), 5);

    // Adding: the next number over every printer, never a used one, never below 1.
    {
        CPrintFieldDlg dlg(Db(), 12, 0, true);
        dlg.m_pJob = &job;
        dlg.show();
        KxTest::Pump();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("增加打印字域"));
        EXPECT_EQ(KxFindControl(&dlg, 1005)->property("text").toString(), QStringLiteral("8"));
        auto* content = dlg.Item<QComboBox>(1099);
        // The content choices: one variable each, the choice-only field included.
        QStringList choices;
        for (int i = 0; i < content->count(); ++i)
            choices << content->itemText(i);
        EXPECT_EQ(choices, QStringList({QStringLiteral("#je 金额"), QStringLiteral("#xm 项目栏"), QStringLiteral("#zy 摘要")}));
        for (const auto& [number, refusal] : {std::pair{"7", "字域序号重复！"}, std::pair{"0", "字域的序号应不小于1！"}}) {
            KxTest::TypeInto(&dlg, 1005, QString::fromUtf8(number));
            CScriptedPrompt prompt;
            prompt.ExpectMessage(QString::fromUtf8(refusal), IDOK, MB_ICONHAND);
            KxTest::ClickControl(&dlg, IDOK);
            EXPECT_TRUE(dlg.isVisible()) << number;
            prompt.Verify();
        }
        KxTest::TypeInto(&dlg, 1005, QStringLiteral("8"));
        KxTest::TypeInto(&dlg, 1006, QStringLiteral("附言"));
        KxTest::TypeInto(&dlg, 1009, QStringLiteral("250"));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("print-field-add"));
        KxTest::ClickControl(&dlg, IDOK);
        EXPECT_EQ(dlg.result(), IDOK);
    }
    EXPECT_EQ(FieldRows(8, QStringLiteral("甲")), 1);
    EXPECT_EQ(FieldRows(8, QStringLiteral("乙")), 0);
    EXPECT_TRUE(Logged(QStringLiteral("增加：12(8)")));

    // Changing field 2's number: 7 is another printer's, 9 is free; only this printer's row moves.
    {
        CPrintFieldDlg dlg(Db(), 12, 2, false);
        dlg.m_pJob = &job;
        dlg.show();
        KxTest::Pump();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("修改打印字域属性"));
        KxTest::TypeInto(&dlg, 1005, QStringLiteral("7"));
        {
            CScriptedPrompt prompt;
            prompt.ExpectMessage(QStringLiteral("字域序号重复！"), IDOK, MB_ICONHAND);
            KxTest::ClickControl(&dlg, IDOK);
            prompt.Verify();
        }
        KxTest::TypeInto(&dlg, 1005, QStringLiteral("9"));
        KxTest::ClickControl(&dlg, IDOK);
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(dlg.m_field.Number, 9);
    }
    EXPECT_EQ(FieldRows(2, QStringLiteral("甲")), 0);
    EXPECT_EQ(FieldRows(9, QStringLiteral("甲")), 1);
    EXPECT_EQ(FieldRows(2, QStringLiteral("乙")), 1);
    EXPECT_TRUE(Logged(QStringLiteral("修改：12(2-->9)")));

    // A field that is not there cannot be changed.
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("该字域不存在！"), IDOK, MB_ICONHAND);
        CPrintFieldDlg dlg(Db(), 12, 42, false);
        dlg.m_pJob = &job;
        dlg.show();
        KxTest::Pump();
        EXPECT_FALSE(dlg.isVisible());
        prompt.Verify();
    }
}

TEST_P(OverlayPrintSetDlgTest, TheListAddsInARowDeletesOnlyUncodedFieldsAndPrintsTheChart)
{
    KxTabState().SetRightsText(QStringLiteral("1205"));
    CashierSlipPrinter job(Db(), 0);
    COverlayPrintSetDlg dlg(Db(), &job, 0);
    dlg.show();
    KxTest::Pump();
    CKxListCtrl* list = dlg.GetList();
    ASSERT_EQ(list->GetRowCount(), 5);

    // The context menu trades cut, copy and paste for the chart and the defaults.
    std::unique_ptr<QMenu> menu(list->BuildContextMenu());
    QList<int> ids;
    for (QAction* a : menu->actions())
        ids << a->data().toInt();
    EXPECT_TRUE(ids.contains(43019) && ids.contains(43135));
    EXPECT_FALSE(ids.contains(57635) || ids.contains(57634) || ids.contains(57637));

    // Enter on the list changes the chosen field; the dialog stays.
    list->SelectRow(1);
    list->setFocus();
    QString caption;
    KxTest::WhenModalShown([&](QWidget* field) {
        caption = field->windowTitle();
        KxTest::ClickControl(field, IDCANCEL);
    });
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(caption, QStringLiteral("修改打印字域属性"));
    EXPECT_TRUE(dlg.isVisible());

    // After each OK the add dialog comes back with the next free number.
    QStringList offered;
    KxTest::WhenModalShown([&](QWidget* first) {
        offered << KxFindControl(first, 1005)->property("text").toString();
        KxTest::TypeInto(first, 1006, QStringLiteral("附言"));
        KxTest::WhenModalShown([&](QWidget* second) {
            offered << KxFindControl(second, 1005)->property("text").toString();
            KxTest::ClickControl(second, IDCANCEL);
        });
        KxTest::ClickControl(first, IDOK);
    });
    ASSERT_TRUE(list->RunCommand(ID_KX_NEW));
    EXPECT_EQ(offered, QStringList({QStringLiteral("6"), QStringLiteral("7")}));
    ASSERT_EQ(list->GetRowCount(), 6);
    EXPECT_EQ(list->GetSelectedIndex(), 5);

    // A coded field stays; an ordinary one goes and the selection keeps its place.
    const struct
    {
        int row;
        const char* refusal;
        int rowsAfter;
    } deletions[] = {{0, "该字域不能删除！", 6}, {1, nullptr, 5}};
    for (const auto& d : deletions) {
        list->SelectRow(d.row);
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("真的要删除这个字域吗？"), IDYES, MB_ICONQUESTION);
        if (d.refusal)
            prompt.ExpectMessage(QString::fromUtf8(d.refusal), IDOK, MB_ICONHAND);
        ASSERT_TRUE(list->RunCommand(ID_KX_DELETE));
        prompt.Verify();
        EXPECT_EQ(list->GetRowCount(), d.rowsAfter);
        EXPECT_EQ(list->GetSelectedIndex(), d.row);
    }
    EXPECT_EQ(FieldRows(2, QString()), 0);
    EXPECT_TRUE(Logged(QStringLiteral("删除：12(2)")));

    // The chart prints at once on the form's paper, without offsets.
    CTestPrintSeam seam(QStringLiteral("overlay-chart.pdf"));
    ASSERT_TRUE(list->RunCommand(43019));
    EXPECT_EQ(seam.dialogs, 0);
    const PdfFacts facts = ReadPdfInfo(seam.File());
    EXPECT_NEAR(facts.size.width(), 1900 * kPointsPerTenthMm, 0.6);
    EXPECT_NEAR(facts.size.height(), 1016 * kPointsPerTenthMm, 0.6);
    const QList<PdfWord> words = ReadPdfWords(seam.File());
    const PdfWord* across = nullptr;
    for (const PdfWord& w : words)
        if (w.text == QStringLiteral("1000") && w.yMin < 30)
            across = &w;
    ASSERT_TRUE(across);
    EXPECT_NEAR(across->xMax, 980 * kPointsPerTenthMm, 10 * kPointsPerTenthMm);
    KxTest::SaveScreenshot(&dlg, QStringLiteral("overlay-print-set"));
}

TEST_P(OverlayPrintSetDlgTest, AValueOnlyFieldShowsAShortDialog)
{
    CashierSlipPrinter job(Db(), 12);
    QList<CPrintField> fields;
    job.LoadFields(12, fields, Db());
    CPrintFieldDlg dlg(Db(), 12, 3, false);
    dlg.m_pJob = &job;
    dlg.show();
    KxTest::Pump();
    EXPECT_FALSE(dlg.GetDlgItem(1009)->isVisible());
    EXPECT_FALSE(dlg.GetDlgItem(1014)->isVisible());
    EXPECT_FALSE(dlg.GetDlgItem(1006)->isEnabled()) << "a coded field keeps its name";
    KxTest::SaveScreenshot(&dlg, QStringLiteral("print-field-value-only"));
    // Changed in place, its code, kind and choice flag are kept.
    TypeCombo(&dlg, 1099, QStringLiteral("4"));
    KxTest::ClickControl(&dlg, IDOK);
    CPrintField back;
    ASSERT_EQ(back.Load(12, 3, Db()), 1);
    EXPECT_EQ(back.Text, QStringLiteral("4"));
    EXPECT_EQ(back.Code, QStringLiteral("02"));
    EXPECT_EQ(back.Kind, 1);
    EXPECT_EQ(back.ChoiceFlag, 1);
}

KX_INSTANTIATE_BACKENDS(OverlayPrintSetDlgTest);

} // namespace
