// The operators dialog: the operator record dialog's code rule, the rights tree with its unit
// authorisations, and rights copied between operators.

#include "CodeTableFixture.h"
#include "KxLayout.h"
#include "KxOprDlg.h"
#include "KxTabListCtrl.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

// Gives the dialogs two operators and a small tree of units: 01 with the children 0101 and 0102,
// and 02 without children. No rights are stored, so a test that needs some inserts them itself.
class OprDlgTest : public CodeTableTest
{
protected:
    void SetUpTables() override
    {
        CreateSystemTables();
        AddOperators({{"101", "管理员"}, {"102", "张三"}});
        AddUnits({{"01", "总部"}, {"0101", "一厂"}, {"0102", "二厂"}, {"02", "分部"}});
    }
    static void TypeInto(QWidget* dlg, int id, const QString& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(KxFindControl(dlg, id));
        ASSERT_NE(edit, nullptr) << id;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // Sends one key press per character, so the edit's own key handling sees the text, which
        // setText would bypass. Qt names letter keys by their capitals, hence toUpper; characters
        // beyond ASCII have no such key and travel only as the event's text.
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, c.unicode() < 128 ? int(c.toUpper().unicode()) : Qt::Key_unknown,
                            Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }
    int CountRows(const QString& sql)
    {
        // The flag separates a failed query from a true count of 0, which several tests expect.
        bool ok = false;
        const int n = Db()->QueryInt(sql, QString(), QVariantList(), &ok);
        EXPECT_TRUE(ok) << sql.toStdString();
        return n;
    }
    // Opens dialog 710 with operator `code` selected.
    void SelectOperator(CKxOprDlg& dlg, const char* code)
    {
        dlg.show();
        // A negative result means that the operator is not in the list.
        ASSERT_GE(dlg.GetList()->FindAndSelect(QString::fromLatin1(code)), 0);
    }
};

TEST_P(OprDlgTest, OperatorCodesBelow101AreRefusedAndANewOperatorHasNoPassword)
{
    // Both codes are below 101, whether compared as text or as numbers.
    for (const char* code : {"099", "1"}) {
        CKxOperaters record;
        CKxOprModifyDlg dlg(Db());
        // The third argument is 1 here for a new record and 0 in the test that opens an existing
        // one.
        dlg.AttachTable(&record, 0, 1, 0, 0);
        dlg.show();
        EXPECT_FALSE(dlg.GetDlgItem(1419)->isVisible()) << "operators have no mnemonic";
        TypeInto(&dlg, 1406, QString::fromLatin1(code));
        TypeInto(&dlg, 1407, QString::fromUtf8("李四"));
        Prompt().ExpectMessage(QString::fromUtf8("操作员代码应该不小于101！"), IDOK, MB_ICONHAND);
        KxTest::ClickControl(&dlg, IDOK);
        Prompt().Verify();
        EXPECT_TRUE(dlg.isVisible()) << code;
        // The refused dialog stays open with the focus back on the code, ready for correction.
        EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(1406));
        dlg.reject();
    }
    CKxOperaters record;
    // A password already in the record must not reach the table: the stored operator accepts the
    // empty password and rejects this one.
    record.PasswordValue() = QStringLiteral("secret");
    CKxOprModifyDlg dlg(Db());
    dlg.AttachTable(&record, 0, 1, 0, 0);
    dlg.show();
    TypeInto(&dlg, 1406, QStringLiteral("103"));
    TypeInto(&dlg, 1407, QString::fromUtf8("李四"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.isVisible());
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
    // The record was given only its code, so the name shown must have been read from the table.
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgItem(1407))->text(), QString::fromUtf8("管理员"));
    dlg.reject();
}

TEST_P(OprDlgTest, AnOperatorWithoutUnitRowsShowsEveryUnitCheckedAndAUnitIsRevokedByItsBox)
{
    CKxOprDlg dlg(0, Db());
    SelectOperator(dlg, "102");
    COperatorRightsTree* tree = dlg.GetRightsTree();
    ASSERT_GE(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* units = tree->topLevelItem(0);
    EXPECT_EQ(units->text(0), QString::fromUtf8("单位授权"));
    // Only the top units 01 and 02 are direct children; 0101 and 0102 hang below 01 and show just
    // their own part of the code, so 0102 reads "02 二厂".
    ASSERT_EQ(units->childCount(), 2);
    EXPECT_EQ(units->child(0)->text(0), QString::fromUtf8("01 总部"));
    EXPECT_EQ(units->child(0)->child(1)->text(0), QString::fromUtf8("02 二厂"));
    // No unit rows are stored for 102, and that counts as access to all units, not to none.
    EXPECT_EQ(tree->GetItemCheck(units->child(0)->child(1)), 1);
    EXPECT_EQ(tree->GetItemCheck(units->child(1)), 1);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QString::fromUtf8("功能权限"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("OprDlg"));

    // Unchecking 0102 leaves 0101 and 02.
    tree->SetItemCheck(units->child(0)->child(1), 0);
    KxTest::Pump();
    // The first revocation turns the implied "all" into explicit rows for what remains. Two rows,
    // for 0101 and 02, mean that the parent 01 gets none of its own.
    EXPECT_EQ(CountRows(QStringLiteral("Select Count(*) From SysCsTab Where Cs=4000 And CsVal='102'")), 2);
    // Fetched again, because refreshing the tree may have replaced the items the old pointer led
    // to.
    units = tree->topLevelItem(0);
    EXPECT_EQ(tree->GetItemCheck(units->child(0)->child(0)), 1);
    EXPECT_EQ(tree->GetItemCheck(units->child(0)->child(1)), 0);
    dlg.reject();
}

TEST_P(OprDlgTest, RightsAreWrittenOnlyByTheAdministrator)
{
    KxContext().SetOperator(QStringLiteral("102"), QString::fromUtf8("张三"));
    CKxOprDlg dlg(0, Db());
    SelectOperator(dlg, "102");
    COperatorRightsTree* tree = dlg.GetRightsTree();
    Prompt().ExpectMessage(QString::fromUtf8("只有系统管理员"), IDOK, MB_ICONHAND);
    // Operator 102 is logged on and tries to revoke a unit from himself, which needs the
    // administrator just the same.
    tree->SetItemCheck(tree->topLevelItem(0)->child(1), 0);
    KxTest::Pump();
    Prompt().Verify();
    EXPECT_EQ(CountRows(QStringLiteral("Select Count(*) From SysCsTab Where Cs=4000")), 0);
    EXPECT_EQ(tree->GetItemCheck(tree->topLevelItem(0)->child(1)), 1) << "the box shows the stored state again";
    dlg.reject();
}

TEST_P(OprDlgTest, RightsOfAnotherProductKindAreNotPasted)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values('101','0101')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values('101','0102')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values('102','0301')")));
    // The source is static and shared by all trees, so it is reset at the end of the test to keep
    // it from affecting others.
    COperatorRightsTree::SetProductKindSource([] { return 2; });
    CKxOprDlg dlg(0, Db());
    SelectOperator(dlg, "102");
    COperatorRightsTree* tree = dlg.GetRightsTree();
    Prompt().ExpectMessage(QString::fromUtf8("不是同种类型软件，不能粘贴功能权限！"), IDOK, MB_ICONHAND);
    // The first item is the product kind the rights were copied from, the second the operator they
    // belong to. Kind 1 does not match the current kind 2, so 102 keeps his right 0301.
    tree->PasteItems({QStringLiteral("1"), QStringLiteral("101")}, true, false, nullptr);
    Prompt().Verify();
    EXPECT_EQ(CountRows(QStringLiteral("Select Count(*) From PWR Where OPNO='102' And PWR='0301'")), 1);

    // With the matching kind the paste replaces rather than merges: 102 ends with the two rights
    // of 101, and 0301 is gone.
    tree->PasteItems({QStringLiteral("2"), QStringLiteral("101")}, true, false, nullptr);
    EXPECT_EQ(CountRows(QStringLiteral("Select Count(*) From PWR Where OPNO='102'")), 2);
    EXPECT_EQ(CountRows(QStringLiteral("Select Count(*) From PWR Where OPNO='102' And PWR='0301'")), 0);
    // Copying yields the same layout that pasting takes: the current kind, then the selected
    // operator.
    EXPECT_EQ(tree->CollectCopyItems(), (QStringList{QStringLiteral("2"), QStringLiteral("102")}));
    COperatorRightsTree::SetProductKindSource({});
    dlg.reject();
}

KX_INSTANTIATE_BACKENDS(OprDlgTest);
