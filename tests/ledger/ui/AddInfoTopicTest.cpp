// The topics of an account: the property digit, the registrations of the card form, the values
// of the sub-accounts that follow a moved or deleted topic, and the refusals that protect them.

#include "AddInfoTopicDlg.h"
#include "LedgerFixture.h"
#include "LedgerSums.h"
#include "UiTestSupport.h"

#include <QTreeWidget>

// Runs the dialog for the topics of an account against the ledger tables, calling its add, modify
// and delete paths directly and counting rows in SQL afterwards. Topics go on account 1131, values
// are written to its sub-account 113101, and the tests check what the dialog does to both. Each
// expected prompt is announced before the call that raises it, and the steps of the first test
// build on each other. The probe makes OnCommand public so that a command can be sent without
// showing the window.
class TopicDlgProbe : public CAddInfoTopicDlg
{
public:
    using CAddInfoTopicDlg::CAddInfoTopicDlg;
    using CAddInfoTopicDlg::OnCommand;
};

class AddInfoTopicTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        // A skip or fatal failure only leaves the base function, so its outcome is checked before
        // this one touches the database.
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CBookCardValue::CreateTables(Db(), 1));
        Store(Account(1, "1131", "应收账款"));
        Store(Account(1, "113101", "甲公司"), "1131");
        Store(Account(1, "1001", "现金"));
    }
    static CBookCardField Field(int rn, const char* name, int lb, int dot)
    {
        CBookCardField f;
        f.rn = rn;
        f.NA = QString::fromUtf8(name);
        f.lb = lb;
        f.dot = dot;
        return f;
    }
    // Writes past the dialog, so the dialog meets the value as data already there. A failed ASSERT
    // here ends only this helper, not the calling test.
    void Value(const char* code, int rn, const char* text)
    {
        CBookCardValue v;
        v.HDO.clear();
        v.KNO = QString::fromUtf8(code);
        v.rn = rn;
        v.lb = CBookCardField::Text;
        v.sv = QString::fromUtf8(text);
        ASSERT_TRUE(v.Insert(Db(), 1));
    }
    int Digit13() { return Load(1, QStringLiteral("1131")).GetProperty(CCwPrj::P_INFO_ROOT); }
    // EXPECT is used because ASSERT needs a function returning void; a failed query reports its
    // SQL and the test goes on.
    int Count(const QString& sql)
    {
        bool ok = true;
        const int n = Db()->QueryInt(sql, QString(), QVariantList(), &ok);
        EXPECT_TRUE(ok) << sql.toStdString();
        return n;
    }
};

TEST_P(AddInfoTopicTest, TopicsMarkTheAccountAndCarryTheirValues)
{
    // Opening an account without topics explains the feature.
    Prompt().ExpectMessage(QStringLiteral("给科目设置附加信息主题"), IDOK, MB_ICONINFORMATION);
    // The handler is registered first because DoModal does not return until the dialog is closed,
    // which the handler does with Cancel.
    KxTest::WhenModalShown([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("(1131)应收账款附加信息主题"));
        KxTest::SaveScreenshot(w, QStringLiteral("add_info_topics_empty"));
        KxTest::ClickControl(w, IDCANCEL);
    });
    {
        CAddInfoTopicDlg dlg(1, 1, 20, QStringLiteral("1131"), Db());
        dlg.DoModal();
    }

    TopicDlgProbe dlg(1, 1, 20, QStringLiteral("1131"), Db());
    dlg.Reload();
    ASSERT_TRUE(dlg.AddField(Field(3, "电话", CBookCardField::Text, 20)));
    EXPECT_EQ(Digit13(), 1);
    ASSERT_TRUE(dlg.AddField(Field(5, "额度", CBookCardField::Numeric, 2)));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From SysCsTab Where Cs=4011 And CsVal='1131'")), 2)
        << "each topic registers the account once more";
    Value("113101", 3, "12345");
    Value("113101", 5, "9");

    // Fewer decimals, or another type, while a sub-account holds a value: refused.
    Prompt().ExpectMessage(QStringLiteral("下级科目中已有此主题的信息，不能缩小小数位长度！"), IDOK, MB_ICONERROR);
    // The first field is the topic as it stands, the second the wanted one: 2 decimals to 1 is
    // refused, while 2 to 4 passes below with the same value stored.
    EXPECT_FALSE(dlg.ModifyField(Field(5, "额度", CBookCardField::Numeric, 2), Field(5, "额度", CBookCardField::Numeric, 1)));
    Prompt().ExpectMessage(QStringLiteral("下级科目中已有此主题的信息，不能修改主题数值类别！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(dlg.ModifyField(Field(5, "额度", CBookCardField::Numeric, 2), Field(5, "额度", CBookCardField::Text, 2)));
    EXPECT_TRUE(dlg.ModifyField(Field(5, "额度", CBookCardField::Numeric, 2), Field(5, "额度", CBookCardField::Numeric, 4)));

    // Moving position 3 to 7 moves the stored value along.
    ASSERT_TRUE(dlg.ModifyField(Field(3, "电话", CBookCardField::Text, 20), Field(7, "电话", CBookCardField::Text, 20)));
    // One row at 7 and none at 3 together prove a move; either count alone would also fit a copy
    // or a loss.
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From BookCard1 Where KNO='113101' And rn=7")), 1);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From BookCard1 Where KNO='113101' And rn=3")), 0);

    // Deleting a topic with values asks first; No keeps topic and values.
    auto select = [&](int rn) {
        auto* list = dlg.findChild<QTreeWidget*>();
        ASSERT_NE(list, nullptr);
        // Relies on list row i showing Fields().at(i). A position that is not found leaves the
        // selection as it was.
        for (int i = 0; i < dlg.Fields().size(); ++i)
            if (dlg.Fields().at(i).rn == rn)
                list->setCurrentItem(list->topLevelItem(i));
    };
    select(7);
    Prompt().ExpectMessage(QStringLiteral("下级科目中已有此主题的信息，若删除它，将一起被删除！"), IDNO, MB_ICONINFORMATION);
    dlg.OnCommand(1007);
    EXPECT_EQ(dlg.Fields().size(), 2);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From BookCard1 Where rn=7")), 1);

    select(7);
    // The expected text is only the beginning of the message spelled out above. Yes leads on to a
    // second question that names the topic.
    Prompt().ExpectMessage(QStringLiteral("下级科目中已有此主题的信息"), IDYES, MB_ICONINFORMATION);
    Prompt().ExpectMessage(QStringLiteral("真的要删除主题“电话”吗？"), IDYES, MB_ICONQUESTION);
    dlg.OnCommand(1007);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From BookCard1 Where rn=7")), 0);
    EXPECT_EQ(Digit13(), 1) << "one topic is left";

    // Position 5 still holds the value 9, so both prompts come again; with the last topic gone the
    // digit falls back to 0.
    select(5);
    Prompt().ExpectMessage(QStringLiteral("下级科目中已有此主题的信息"), IDYES, MB_ICONINFORMATION);
    Prompt().ExpectMessage(QStringLiteral("真的要删除主题“额度”吗？"), IDYES, MB_ICONQUESTION);
    dlg.OnCommand(1007);
    EXPECT_TRUE(dlg.Fields().isEmpty());
    EXPECT_EQ(Digit13(), 0);
}

TEST_P(AddInfoTopicTest, ATopicOfAMissingAccountIsRefusedAndNothingStays)
{
    TopicDlgProbe dlg(1, 1, 20, QStringLiteral("9999"), Db());
    dlg.Reload();
    Prompt().ExpectMessage(QStringLiteral("科目：9999不存在！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(dlg.AddField(Field(0, "电话", CBookCardField::Text, 20)));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From BookCardTop1 Where KNO='9999'")), 0);
    // Counts without an account filter, since no other topic is added in this test and one
    // leftover registration would show.
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From SysCsTab Where Cs=4011")), 0);
}

KX_INSTANTIATE_BACKENDS(AddInfoTopicTest);
