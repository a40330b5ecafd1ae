// The operators dialog: the operator record dialog's code rule, the rights tree with its unit
// authorisations, and rights copied between operators.

#include "CodeTableFixture.h"
#include "KxLayout.h"
#include "KxDataType.h"
#include "KxDwDlg.h"
#include "KxOprDlg.h"
#include "KxUiSettings.h"
#include "KxTabListCtrl.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

// Starts with operators 101 and 102, two top-level units of which 01 has two children, and no unit
// rights rows. Tests that need such rows add them themselves.
class OprDlgTest : public CodeTableTest
{
protected:
    void SetUpTables() override
    {
        CreateSystemTables();
        AddOperators({{"101", "管理员"}, {"102", "张三"}});
        AddUnits({{"01", "总部"}, {"0101", "一厂"}, {"0102", "二厂"}, {"02", "分部"}});
    }
    // Replaces the text of an edit through key events instead of setText, so that the dialog's
    // reaction to typing takes part. The assertion leaves only this helper, not the test that
    // called it.
    static void TypeInto(QWidget* dlg, int id, const QString& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(KxFindControl(dlg, id));
        ASSERT_NE(edit, nullptr) << id;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        for (QChar c : text) {
            // For ASCII digits and letters the upper-case character code equals the Qt key code,
            // so "a" is sent as Qt::Key_A; anything else goes as an unknown key and counts only by
            // its text.
            QKeyEvent press(QEvent::KeyPress, c.unicode() < 128 ? int(c.toUpper().unicode()) : Qt::Key_unknown,
                            Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }
    // A failed query is reported with its SQL text, so it is not mistaken for a genuine count of
    // 0.
    int CountRows(const QString& sql)
    {
        bool ok = false;
        const int n = Db()->QueryInt(sql, QString(), QVariantList(), &ok);
        EXPECT_TRUE(ok) << sql.toStdString();
        return n;
    }
    // Opens dialog 710 with operator `code` selected.
    void SelectOperator(CKxOprDlg& dlg, const char* code)
    {
        dlg.show();
        // A negative result means that the code is not in the list. As in TypeInto, the assertion
        // ends only the helper.
        ASSERT_GE(dlg.GetList()->FindAndSelect(QString::fromLatin1(code)), 0);
    }
};

TEST_P(OprDlgTest, OperatorCodesBelow101AreRefusedAndANewOperatorHasNoPassword)
{
    for (const char* code : {"099", "1"}) {
        CKxOperaters record;
        CKxOprModifyDlg dlg(Db());
        // The third argument, 1, opens the dialog for a new record; the administrator test passes
        // 0 to edit an existing one.
        dlg.AttachTable(&record, 0, 1, 0, 0);
        dlg.show();
        EXPECT_FALSE(dlg.GetDlgItem(1419)->isVisible()) << "operators have no mnemonic";
        TypeInto(&dlg, 1406, QString::fromLatin1(code));
        TypeInto(&dlg, 1407, QString::fromUtf8("李四"));
        Prompt().ExpectMessage(QString::fromUtf8("操作员代码应该不小于101！"), IDOK, MB_ICONHAND);
        KxTest::ClickControl(&dlg, IDOK);
        Prompt().Verify();
        // A refused OK keeps the dialog open and puts the focus back on the code, so the entry can
        // be corrected.
        EXPECT_TRUE(dlg.isVisible()) << code;
        EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(1406));
        dlg.reject();
    }
    CKxOperaters record;
    // Left in the record on purpose: the new operator must not inherit a password already in the
    // object, so the stored row has to accept the empty one and reject this one.
    record.PasswordValue() = QStringLiteral("secret");
    CKxOprModifyDlg dlg(Db());
    dlg.AttachTable(&record, 0, 1, 0, 0);
    dlg.show();
    TypeInto(&dlg, 1406, QStringLiteral("103"));
    TypeInto(&dlg, 1407, QString::fromUtf8("李四"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.isVisible());
    // A fresh record filled by the select, so the password is checked against the stored row and
    // not against the object the dialog worked on.
    CKxOperaters stored;
    stored.CodeValue() = QStringLiteral("103");
    ASSERT_EQ(stored.SelectWhere(Db(), 0, nullptr, false, CKxTab::MATCH_KEY, nullptr, -1), 1);
    EXPECT_TRUE(stored.VerifyPassword(QString()));
    EXPECT_FALSE(stored.VerifyPassword(QStringLiteral("secret")));
}

TEST_P(OprDlgTest, TheAdministratorsCodeCannotChange)
{
    CKxOperaters record;
    record.CodeValue() = QStringLiteral("101");
    CKxOprModifyDlg dlg(Db());
    dlg.AttachTable(&record, 0, 0, 0, 0);
    dlg.show();
    EXPECT_FALSE(dlg.GetDlgItem(1406)->isEnabled());
    // The record was given only its code; the name in the edit shows that the dialog loaded the
    // rest from the table.
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgItem(1407))->text(), QString::fromUtf8("管理员"));
    dlg.reject();
}

TEST_P(OprDlgTest, AnOperatorWithoutUnitRowsShowsEveryUnitCheckedAndAUnitIsRevokedByItsBox)
{
    CKxOprDlg dlg(0, Db());
    SelectOperator(dlg, "102");
    COperatorRightsTree* tree = dlg.GetRightsTree();
    ASSERT_GE(tree->topLevelItemCount(), 2);
    // The unit branch comes first and the function rights second; the tests below rely on these
    // positions.
    QTreeWidgetItem* units = tree->topLevelItem(0);
    EXPECT_EQ(units->text(0), QString::fromUtf8("单位授权"));
    ASSERT_EQ(units->childCount(), 2);
    EXPECT_EQ(units->child(0)->text(0), QString::fromUtf8("01 总部"));
    // Below a parent only the code's own level is shown: 0102 appears under 01 as "02 二厂", while
    // the top-level unit 02 shows its whole code.
    EXPECT_EQ(units->child(0)->child(1)->text(0), QString::fromUtf8("02 二厂"));
    EXPECT_EQ(tree->GetItemCheck(units->child(0)->child(1)), 1);
    EXPECT_EQ(tree->GetItemCheck(units->child(1)), 1);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QString::fromUtf8("功能权限"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("OprDlg"));

    // Unchecking 0102 leaves 0101 and 02.
    tree->SetItemCheck(units->child(0)->child(1), 0);
    KxTest::Pump();
    EXPECT_EQ(CountRows(QStringLiteral("Select Count(*) From SysCsTab Where Cs=4000 And CsVal='102'")), 2);
    // Fetched again because the change may have rebuilt the tree, and the items held before would
    // then be gone.
    units = tree->topLevelItem(0);
    EXPECT_EQ(tree->GetItemCheck(units->child(0)->child(0)), 1);
    EXPECT_EQ(tree->GetItemCheck(units->child(0)->child(1)), 0);
    dlg.reject();
}

TEST_P(OprDlgTest, ModuleItemsShowTheirModulesIcon)
{
    // Registers itself for as long as it lives. The instances are declared before the dialog, so
    // they are in the context when the tree is built and leave it only after the dialog is
    // destroyed.
    struct CIconModule : CKxDataType
    {
        CIconModule(int type, int icon, const char* name)
        {
            m_nType = type;
            m_nResourceId = icon;
            m_strName = QString::fromUtf8(name);
            KxContext().AddModule(this);
        }
        ~CIconModule() override { KxContext().RemoveModule(this); }
        void GetFunctionRights(QStringList& codes, QStringList& names) override
        {
            codes << QStringLiteral("01");
            names << QString::fromUtf8("凭证");
        }
    };
    // The second module's icon is one of the tree's own: it is not listed twice.
    const CIconModule ledger(1, 308, "账务"), reports(3, 504, "报表"), bare(6, 0, "工资");
    CKxOprDlg dlg(0, Db());
    SelectOperator(dlg, "102");
    COperatorRightsTree* tree = dlg.GetRightsTree();
    QList<int> ids;
    tree->GetIconIds(ids);
    // Only 308 is appended to the tree's six own icons: 504 is already among them and 0 means no
    // icon. The image numbers below are positions in this list, so 308 is image 6 and 504 is image
    // 4.
    EXPECT_EQ(ids, (QList<int>{500, 501, 506, 519, 504, 538, 308}));
    QTreeWidgetItem* rights = tree->topLevelItem(1);
    ASSERT_EQ(rights->childCount(), 3);
    EXPECT_EQ(rights->child(0)->text(0), QString::fromUtf8("01 账务"));
    EXPECT_EQ(tree->GetItemImage(rights->child(0)), 6);
    EXPECT_EQ(tree->GetItemImage(rights->child(1)), 4);
    EXPECT_EQ(tree->GetItemImage(rights->child(2)), 4) << "a module without an icon keeps the rights icon";
    // The single right under a module shows image 5, which is icon 538, whatever icon its module
    // has.
    EXPECT_EQ(tree->GetItemImage(rights->child(0)->child(0)), 5);
    KxTest::SaveScreenshot(&dlg, QStringLiteral("OprDlgModuleIcons"));
    dlg.reject();
}

TEST_P(OprDlgTest, RightsAreWrittenOnlyByTheAdministrator)
{
    // The operator at work is 102, who is also the one selected, so not even an operator's own
    // units can be changed without being 101.
    KxContext().SetOperator(QStringLiteral("102"), QString::fromUtf8("张三"));
    CKxOprDlg dlg(0, Db());
    SelectOperator(dlg, "102");
    COperatorRightsTree* tree = dlg.GetRightsTree();
    Prompt().ExpectMessage(QString::fromUtf8("只有代码为“101”的操作员"), IDOK, MB_ICONERROR);
    tree->SetItemCheck(tree->topLevelItem(0)->child(1), 0);
    KxTest::Pump();
    Prompt().Verify();
    // No row was written, and since no rows mean every unit, the box has to return to checked.
    EXPECT_EQ(CountRows(QStringLiteral("Select Count(*) From SysCsTab Where Cs=4000")), 0);
    EXPECT_EQ(tree->GetItemCheck(tree->topLevelItem(0)->child(1)), 1) << "the box shows the stored state again";
    dlg.reject();
}

TEST_P(OprDlgTest, RightsOfAnotherProductKindAreNotPasted)
{
    // Operator 101 holds two rights and 102 a different one, so the counts below tell a
    // replacement (2 rows) from a merge (3 rows) and from a refusal (the old row alone).
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values('101','0101')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values('101','0102')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values('102','0301')")));
    COperatorRightsTree::SetProductKindSource([] { return 2; });
    CKxOprDlg dlg(0, Db());
    SelectOperator(dlg, "102");
    COperatorRightsTree* tree = dlg.GetRightsTree();
    Prompt().ExpectMessage(QString::fromUtf8("不是同种类型软件，不能粘贴功能权限！"), IDOK, MB_ICONHAND);
    // The pasted items are the product kind followed by the operator to copy from. Kind 1 differs
    // from the 2 reported by the source set above, so nothing is copied.
    tree->PasteItems({QStringLiteral("1"), QStringLiteral("101")}, true, false, nullptr);
    Prompt().Verify();
    EXPECT_EQ(CountRows(QStringLiteral("Select Count(*) From PWR Where OPNO='102' And PWR='0301'")), 1);

    // With the kind matching, the target's rights are replaced and not added to: 0301 goes and the
    // two rights of 101 take its place.
    tree->PasteItems({QStringLiteral("2"), QStringLiteral("101")}, true, false, nullptr);
    EXPECT_EQ(CountRows(QStringLiteral("Select Count(*) From PWR Where OPNO='102'")), 2);
    EXPECT_EQ(CountRows(QStringLiteral("Select Count(*) From PWR Where OPNO='102' And PWR='0301'")), 0);
    EXPECT_EQ(tree->CollectCopyItems(), (QStringList{QStringLiteral("2"), QStringLiteral("102")}));
    // The source is static and would otherwise still report kind 2 in the tests that follow.
    COperatorRightsTree::SetProductKindSource({});
    dlg.reject();
}

KX_INSTANTIATE_BACKENDS(OprDlgTest);

// ===== Units dialog ========================================================================

class DwDlgTest : public OprDlgTest
{
protected:
    // The base fixture must run first, as it creates the tables and fills in the operators and
    // units that the unit dialog shows.
    void SetUpTables() override
    {
        OprDlgTest::SetUpTables();
        // Units kept (09) and their data moved (10).
        State().SetRightsText(QStringLiteral("0009 0010"));
    }
};

TEST_P(DwDlgTest, OnlyAnOperatorWithEveryUnitKeepsTheUnits)
{
    // One row is enough to limit 102 to that unit, while keeping the units table calls for access
    // to all of them; DoModal therefore gives the message and ends as cancelled.
    GrantUnit("102", "0101");
    KxContext().SetOperator(QStringLiteral("102"), QString::fromUtf8("张三"));
    CKxDwDlg dlg(0, QString(), Db());
    Prompt().ExpectMessage(QString::fromUtf8("当前操作员没有全部单位的数据访问权！"), IDOK, MB_ICONERROR);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_P(DwDlgTest, UnitCommandsNeedOneUnitAndTheRightAndClearingKeepsTheUnits)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table TDATA(HDO Char(14),KM Char(20))")));
    // Tells the program that TDATA.HDO holds unit codes; clearing a unit finds the rows to delete
    // through this reference. Declared before the dialog so that it stays registered throughout
    // the dialog's life.
    struct CDataModule : CKxDataType
    {
        CDataModule() { KxContext().AddModule(this); }
        ~CDataModule() override { KxContext().RemoveModule(this); }
        void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns, QStringList& captions,
                               QStringList& fileConditions, QStringList& serverConditions) override
        {
            if (table != QLatin1String("KXDW"))
                return;
            tables << QStringLiteral("TDATA");
            columns << QStringLiteral("HDO");
            captions << QStringLiteral("凭证表");
            fileConditions << QString();
            serverConditions << QString();
        }
    } module;
    for (const char* row : {"('01','a')", "('0101','b')", "('0102','c')", "('02','d')"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into TDATA(HDO,KM) Values") + QString::fromLatin1(row)));
    KxWriteUiSetting(QString(), QStringLiteral("Tab690_Index"), QStringLiteral("1"));
    CKxDwDlg dlg(0, QStringLiteral("01"), Db());
    dlg.show();
    CKxTabList* list = dlg.GetList();
    ASSERT_EQ(list->GetRowCount(), 4);
    // The unit code passed to the constructor is the one selected when the dialog opens.
    EXPECT_EQ(list->GetSelectedTexts(), QStringList{QStringLiteral("01")});
    EXPECT_TRUE(dlg.GetDlgItem(1007)->isEnabled());
    list->SelectRows({QStringLiteral("01"), QStringLiteral("02")});
    EXPECT_FALSE(dlg.GetDlgItem(1005)->isEnabled()) << "two units selected";
    EXPECT_FALSE(dlg.GetDlgItem(1007)->isEnabled());
    list->SelectRows({QStringLiteral("01")});
    State().SetRightsText(QStringLiteral("0009"));
    // Changing the rights text does not notify the dialog, so the button states are recomputed
    // explicitly.
    dlg.UpdateControlStates();
    EXPECT_FALSE(dlg.GetDlgItem(1007)->isEnabled()) << "without right 10 of module 0";
    State().SetRightsText(QStringLiteral("0009 0010"));
    dlg.UpdateControlStates();
    KxTest::SaveScreenshot(&dlg, QStringLiteral("DwDlg"));

    Prompt().ExpectMessage(QString::fromUtf8("真的要清空此单位的数据吗？"), IDYES, MB_ICONQUESTION);
    KxTest::ClickControl(&dlg, 1007);
    Prompt().Verify();
    // Clearing 01 takes its subunits along: the rows of 01, 0101 and 0102 are deleted and one of
    // the four remains. The units themselves stay, as the next count shows.
    EXPECT_EQ(CountRows(QStringLiteral("Select Count(*) From TDATA")), 1) << "only 02 keeps its row";
    EXPECT_EQ(CountRows(QStringLiteral("Select Count(*) From KXDW")), 4);
    // The second click finds no data, so it reports that at once and does not ask the question
    // again.
    Prompt().ExpectMessage(QString::fromUtf8("(01)总部，此单位没有数据！"), IDOK, MB_ICONERROR);
    KxTest::ClickControl(&dlg, 1007);
    dlg.reject();
}

TEST_P(DwDlgTest, AUnitNeedsItsShortName)
{
    CKxDw record;
    // Only the parent is given. The code is not typed anywhere in this test: 0101 and 0102 are
    // taken, so the dialog arrives at 0103, which the final count looks for.
    record.ParentValue() = QStringLiteral("01");
    CKxDwModifyDlg dlg(Db());
    dlg.AttachTable(&record, 0, 1, 0, 0);
    dlg.show();
    TypeInto(&dlg, 1407, QString::fromUtf8("三厂"));
    Prompt().ExpectMessage(QString::fromUtf8("简称不能为空！"), IDOK, MB_ICONERROR);
    KxTest::ClickControl(&dlg, IDOK);
    Prompt().Verify();
    // The focus goes to the missing short name. The name typed earlier is kept, so filling in this
    // one edit is enough for the second OK to succeed.
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(1004));
    TypeInto(&dlg, 1004, QString::fromUtf8("三厂"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(CountRows(QStringLiteral("Select Count(*) From KXDW Where KNO='0103'")), 1);
}

// Deriving from OprDlgTest shares its helpers but not its tests, and GoogleTest instantiates
// parameterised suites by name, so this suite needs its own line.
KX_INSTANTIATE_BACKENDS(DwDlgTest);
