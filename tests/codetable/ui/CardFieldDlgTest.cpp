// The card-field dialog: each change one transaction with its hooks inside it, duplicate
// positions refused, the module's right checked where the definition is written.

#include "CodeTableFixture.h"
#include "KxCardFieldDlg.h"
#include "KxLayout.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace {

// Stands in for a module's own dialog: each overridden hook logs its call in m_calls and returns
// false once m_failAfter is set, which is how the tests make an otherwise valid change fail at its
// last step.
class CHookedCardFieldDlg : public CCardFieldDlg
{
public:
    CHookedCardFieldDlg(CKxDatabase* db) : CCardFieldDlg(7, 7, 5, QStringLiteral("D1010"), db, QStringLiteral("附加信息")) {}
    bool m_failAfter = false;
    QStringList m_calls;
    // Starts at -1 so that a hook that never ran cannot be mistaken for one that ran outside a
    // transaction, which would leave 0.
    int m_depthInAfter = -1;

protected:
    bool AfterAdd(const CBookCardField& field) override
    {
        m_calls << QStringLiteral("add %1 %2").arg(m_nEditedPosition).arg(field.NA);
        m_depthInAfter = m_pDatabase->GetTransDepth();
        return !m_failAfter;
    }
    bool AfterModify(const CBookCardField& old, const CBookCardField& field) override
    {
        // The position before the change stands left of the ">" and the one in the new field right
        // of it, so a move shows both ends.
        m_calls << QStringLiteral("modify %1>%2").arg(m_nOldPosition).arg(field.rn);
        Q_UNUSED(old);
        return !m_failAfter;
    }
    bool AfterDelete(const CBookCardField& field) override
    {
        m_calls << QStringLiteral("delete %1").arg(field.rn);
        return !m_failAfter;
    }
};

// Builds a text field with just the members the tests set; the name is taken as UTF-8 because the
// tests pass Chinese literals.
CBookCardField Field(int rn, const char* name)
{
    CBookCardField f;
    f.rn = rn;
    f.NA = QString::fromUtf8(name);
    f.lb = CBookCardField::Text;
    f.dot = 20;
    return f;
}

} // namespace

class CardFieldDlgTest : public CodeTableTest
{
protected:
    void SetUpTables() override
    {
        CreateSystemTables();
        // The tests' changes depend on this right: the last test empties the text and the same
        // kind of add is then refused.
        State().SetRightsText(QStringLiteral("0702"));
    }
    // Reads the card back from the database rather than from the dialog, so a change that was
    // rolled back does not show. Each field becomes "position name", such as "0 联系人".
    QStringList Stored()
    {
        QList<CBookCardField> fields;
        CBookCardField::LoadCard(Db(), 7, QStringLiteral("D1010"), &fields);
        QStringList out;
        for (const CBookCardField& f : fields)
            out << QString::number(f.rn) + u' ' + f.NA;
        return out;
    }
};

TEST_P(CardFieldDlgTest, AFieldAddedByTheUserIsStoredAndADuplicatePositionIsRefused)
{
    CHookedCardFieldDlg dlg(Db());
    dlg.show();
    // The handler has to be set before the button is clicked, because the click opens a modal
    // dialog and does not return until that dialog is closed by the OK inside the handler.
    KxTest::WhenModalShown([](QWidget* w) {
        auto* name = qobject_cast<QLineEdit*>(KxFindControl(w, 1002));
        name->setFocus();
        for (QChar c : QString::fromUtf8("联系人")) {
            // A Chinese character has no key code of its own, so the event carries Qt::Key_unknown
            // and the character travels as the event's text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(name, &press);
        }
        KxTest::ClickControl(w, IDOK);
    });
    KxTest::ClickControl(&dlg, 1005);
    EXPECT_EQ(Stored(), QStringList{QString::fromUtf8("0 联系人")});
    EXPECT_EQ(dlg.m_calls, QStringList{QString::fromUtf8("add 0 联系人")});
    EXPECT_EQ(dlg.m_depthInAfter, 1) << "the hook runs inside the transaction";
    KxTest::SaveScreenshot(&dlg, QStringLiteral("CardFieldDlg"));

    Prompt().ExpectMessage(QString::fromUtf8("序号重复！"), IDOK, MB_ICONERROR);
    // Position 0 is already taken, so a different name does not help. The depth of 0 checked below
    // shows that the refusal leaves no transaction open.
    EXPECT_FALSE(dlg.AddField(Field(0, "电话")));
    EXPECT_EQ(Stored(), QStringList{QString::fromUtf8("0 联系人")});
    EXPECT_EQ(Db()->GetTransDepth(), 0);
}

TEST_P(CardFieldDlgTest, AFailingAfterHookUndoesTheChange)
{
    CHookedCardFieldDlg dlg(Db());
    dlg.show();
    ASSERT_TRUE(dlg.AddField(Field(0, "联系人")));
    // Set only after the first add has gone through, so that there is one stored row which the
    // three failing changes could damage.
    dlg.m_failAfter = true;
    Prompt().ExpectMessage(QString::fromUtf8("保存附加信息主题失败！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(dlg.AddField(Field(1, "电话")));
    Prompt().ExpectMessage(QString::fromUtf8("保存附加信息主题失败！"), IDOK, MB_ICONERROR);
    // The modification would move the field from position 0 to 2; the row still found at 0 at the
    // end proves that the move was undone.
    EXPECT_FALSE(dlg.ModifyField(Field(0, "联系人"), Field(2, "联系人")));
    // Deleting brings two messages in this order: the question, answered with yes, and then the
    // failure reported after the hook has returned false.
    Prompt().ExpectMessage(QString::fromUtf8("真的要删除主题“联系人”吗？"), IDYES, MB_ICONQUESTION);
    Prompt().ExpectMessage(QString::fromUtf8("删除附加信息主题失败！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(dlg.DeleteField(Field(0, "联系人")));
    EXPECT_EQ(Stored(), QStringList{QString::fromUtf8("0 联系人")});
}

TEST_P(CardFieldDlgTest, TheDeleteQuestionComesBeforeTheTransactionAndTheRightIsChecked)
{
    CHookedCardFieldDlg dlg(Db());
    dlg.show();
    ASSERT_TRUE(dlg.AddField(Field(0, "联系人")));
    Prompt().ExpectMessage(QString::fromUtf8("真的要删除主题“联系人”吗？"), IDNO, MB_ICONQUESTION);
    EXPECT_FALSE(dlg.DeleteField(Field(0, "联系人")));
    EXPECT_EQ(Stored().size(), 1);
    // The one logged call is the add that prepared the row.
    EXPECT_EQ(dlg.m_calls.size(), 1) << "no delete hook for a declined question";

    // The right is withdrawn while the dialog is already open, so the refusal shows that it is
    // looked up again at the time of the change.
    State().SetRightsText(QString());
    Prompt().ExpectMessage(QString::fromUtf8("当前操作员没有此项功能的操作权限！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(dlg.AddField(Field(1, "电话")));
    EXPECT_EQ(Stored().size(), 1);
}

KX_INSTANTIATE_BACKENDS(CardFieldDlgTest);
