// The additional-information cards of accounts in the chart's list and the account dialog,
// offscreen, driven by keys and clicks, on every back end.

#include "CwPrjDlg.h"
#include "CwPrjModifyDlg.h"
#include "KxLayout.h"
#include "KxUiSettings.h"
#include "LedgerSums.h"
#include "LedgerWindowsFixture.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

class AccountCardTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The single-level list: the accounts of one level under their parent.
        KxWriteUiSetting(QString(), QStringLiteral("Tab760_Index"), QStringLiteral("0"));
        KxWriteUiSetting(QString(), QStringLiteral("Tab760_YE0"), QStringLiteral("0"));
        Store(Account(1, "1001", "现金"));
        // 1122 is the card root (property digit 13); its sub-accounts fill the card.
        Store(Account(1, "1122", "应收账款", "00000000000001"));
        CCwPrj first = Account(1, "112201", "甲公司");
        first.Text(CCwPrj::kNote) = QStringLiteral("老客户");
        Store(first, "1122");
        Store(Account(1, "112202", "乙公司"), "1122");
        ASSERT_TRUE(CBookCardValue::CreateTables(Db(), 1));
        // Position 2 is unused: the columns and inputs go by position, not by count.
        AddField(0, "联系人", CBookCardField::Text, 10);
        AddField(1, "信用额度", CBookCardField::Amount, 2);
        AddField(3, "开户日期", CBookCardField::Date, 0);
        AddValue("112201", 0, CBookCardField::Text, "张三");
        AddValue("112201", 1, CBookCardField::Amount, "", 5000);
    }

    void AddField(int rn, const char* caption, int type, int digits)
    {
        CBookCardField f;
        f.KNO = QStringLiteral("1122");
        f.rn = rn;
        f.NA = QString::fromUtf8(caption);
        f.lb = type;
        f.dot = digits;
        ASSERT_TRUE(f.Insert(Db(), 1));
    }
    void AddValue(const char* code, int rn, int type, const char* text, double number = 0)
    {
        CBookCardValue v;
        v.HDO.clear();
        v.KNO = QString::fromUtf8(code);
        v.rn = rn;
        v.lb = type;
        v.sv = QString::fromUtf8(text);
        v.dv = number;
        ASSERT_TRUE(v.Insert(Db(), 1));
    }
    // The stored values of an account as "rn=value", in position order.
    QStringList Values(const char* code)
    {
        QList<CBookCardValue> values;
        CBookCardValue::LoadWhere(Db(), 1, QStringLiteral("Where KNO=?"), &values, {QString::fromUtf8(code)});
        QStringList texts;
        for (const CBookCardValue& v : values)
            texts << QStringLiteral("%1=%2").arg(v.rn).arg(v.lb > CBookCardField::Amount ? v.sv : QString::number(v.dv));
        return texts;
    }

    static QStringList Captions(const CKxTabList* list)
    {
        QStringList captions;
        for (int c = 0; c < list->columnCount(); ++c)
            captions.append(list->headerItem()->text(c));
        return captions;
    }
    static QString Text(QWidget* dlg, int id)
    {
        auto* edit = qobject_cast<QLineEdit*>(KxFindControl(dlg, id));
        return edit ? edit->text() : QStringLiteral("(none)");
    }

    // An account as the chart hands it to the dialog: its parent code set.
    CCwPrj Edited(const char* code)
    {
        CCwPrj record = Load(1, QString::fromLatin1(code));
        record.ParentValue() = record.CodeValue().size() > 4 ? record.CodeValue().left(4) : QString();
        return record;
    }
    int RunDialog(CCwPrj record, int mode, const std::function<void(CCwPrjModifyDlg*)>& action)
    {
        CCwPrjModifyDlg dlg(Db());
        dlg.AttachTable(&record, record.m_nBook, mode, 0, 0);
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* d = qobject_cast<CCwPrjModifyDlg*>(w);
            ASSERT_NE(d, nullptr);
            action(d);
        });
        return dlg.DoModal();
    }
};

TEST_P(AccountCardTest, TheLevelUnderACardRootShowsTheCardBesideThePlainRemark)
{
    {
        CCwPrjDlg dlg(Db(), 0, 1, 2, 0, QStringLiteral("112201"));
        dlg.show();
        CCwPrjList* list = dlg.ChartList();
        const QStringList captions = Captions(list);
        ASSERT_GE(captions.size(), 4);
        // The card's columns follow the name; a field nobody filled is dropped.
        EXPECT_EQ(captions.mid(0, 4), (QStringList{"代码", "名称", "联系人", "信用额度"}));
        EXPECT_FALSE(captions.contains(QStringLiteral("开户日期")));
        ASSERT_EQ(list->GetRowCount(), 2);
        EXPECT_EQ(list->GetItemText(0, 2), QStringLiteral("张三"));
        EXPECT_EQ(list->GetItemText(0, 3), QStringLiteral("5000.00"));
        EXPECT_EQ(list->GetItemText(1, 2), QString());
        const int remark = int(captions.indexOf(QStringLiteral("备注")));
        ASSERT_GE(remark, 0);
        EXPECT_EQ(list->GetItemText(0, remark), QStringLiteral("老客户")) << "the remark without the card's texts";
        KxTest::SaveScreenshot(&dlg, QStringLiteral("chart_cards"));
        dlg.reject();
    }
    // The first level lies above the root: no card there, nor in the multi-level list.
    for (const char* page : {"0", "1"}) {
        KxWriteUiSetting(QString(), QStringLiteral("Tab760_Index"), QString::fromLatin1(page));
        CCwPrjDlg dlg(Db(), 0, 1, 2, 0, QString::fromLatin1(page[0] == '0' ? "1001" : "112201"));
        dlg.show();
        EXPECT_FALSE(Captions(dlg.ChartList()).contains(QStringLiteral("联系人"))) << page;
        dlg.reject();
    }
}

TEST_P(AccountCardTest, TheDialogEditsTheCardAndRefusesABadValueOnItsInput)
{
    const int result = RunDialog(Edited("112201"), 0, [&](CCwPrjModifyDlg* dlg) {
        ASSERT_EQ(dlg->m_cardFields.size(), 3);
        const int base = dlg->m_nFirstCardId;
        auto* caption = qobject_cast<QLabel*>(dlg->GetDlgItem(base + 2));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QStringLiteral("信用额度："));
        EXPECT_EQ(Text(dlg, base + 1), QStringLiteral("张三"));
        EXPECT_EQ(Text(dlg, base + 3), QStringLiteral("5000"));
        EXPECT_EQ(Text(dlg, base + 5), QString());
        KxTest::SaveScreenshot(dlg, QStringLiteral("account_cards"));

        // No 13th month: refused on the date's input, nothing saved.
        // The code edit holds the account's own part under its parent.
        KxTest::TypeInto(dlg, 1406, QStringLiteral("01"));
        KxTest::TypeInto(dlg, base + 5, QStringLiteral("20241301"));
        Prompt().ExpectMessage(QStringLiteral("不是有效日期！"), IDOK, MB_ICONHAND);
        KxTest::ClickControl(dlg, IDOK);
        Prompt().Verify();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), dlg->GetDlgItem(base + 5));
        EXPECT_EQ(Values("112201"), (QStringList{"0=张三", "1=5000"}));

        KxTest::TypeInto(dlg, base + 5, QStringLiteral("20240301"));
        KxTest::TypeInto(dlg, base + 3, QStringLiteral("6000.5"));
        KxTest::TypeInto(dlg, base + 1, QString());
        KxTest::ClickControl(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // A cleared field keeps no row.
    EXPECT_EQ(Values("112201"), (QStringList{"1=6000.5", "3=20240301"}));
}

TEST_P(AccountCardTest, OnlyLeafAccountsUnderARootGetInputs)
{
    struct Case
    {
        const char* code;
        int mode;
        int fields;
    };
    // The root itself has sub-accounts; 1001 lies outside any card.
    const Case cases[] = {{"1122", 0, 0}, {"1001", 0, 0}, {"112202", 0, 3}};
    for (const Case& c : cases) {
        RunDialog(Edited(c.code), c.mode, [&](CCwPrjModifyDlg* dlg) {
            EXPECT_EQ(dlg->m_cardFields.size(), c.fields) << c.code;
            if (c.fields == 0) {
                EXPECT_EQ(Text(dlg, dlg->m_nFirstCardId + 1), QStringLiteral("(none)")) << c.code;
            }
            KxTest::ClickControl(dlg, IDCANCEL);
        });
    }

    // A new account under the root starts with empty inputs; its values go with it.
    CCwPrj record(1);
    record.ParentValue() = QStringLiteral("1122");
    const int result = RunDialog(record, 1, [&](CCwPrjModifyDlg* dlg) {
        ASSERT_EQ(dlg->m_cardFields.size(), 3);
        EXPECT_EQ(Text(dlg, dlg->m_nFirstCardId + 1), QString());
        KxTest::TypeInto(dlg, 1406, QStringLiteral("03"));
        KxTest::TypeInto(dlg, 1407, QStringLiteral("丙公司"));
        KxTest::TypeInto(dlg, dlg->m_nFirstCardId + 1, QStringLiteral("王五"));
        KxTest::ClickControl(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Values("112203"), QStringList{"0=王五"});
}

TEST_P(AccountCardTest, AFailedCardSaveLeavesTheAccountAsItWas)
{
    const int result = RunDialog(Edited("112202"), 0, [&](CCwPrjModifyDlg* dlg) {
        KxTest::TypeInto(dlg, 1406, QStringLiteral("02"));
        KxTest::TypeInto(dlg, 1407, QStringLiteral("乙公司（新）"));
        KxTest::TypeInto(dlg, dlg->m_nFirstCardId + 1, QStringLiteral("李四"));
        // The value table goes away behind the dialog's back: the card cannot be saved.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table ") + CBookCardValue::GetTableName(1)));
        KxTest::ClickControl(dlg, IDOK);
        EXPECT_TRUE(dlg->isVisible());
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Load(1, QStringLiteral("112202")).NameValue(), QStringLiteral("乙公司"));
}

// Card fields that could not be read are no card: the save refuses instead of taking the
// account for one without values and wiping them.
TEST_P(AccountCardTest, UnreadCardFieldsRefuseTheSaveAndKeepTheValues)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("ALTER TABLE ") + GetCardTableName(1)
                              + QStringLiteral(" RENAME COLUMN dot TO dot_away")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    const int result = RunDialog(Edited("112201"), 0, [&](CCwPrjModifyDlg* dlg) {
        Prompt().Verify();
        EXPECT_TRUE(dlg->m_cardFields.isEmpty());
        KxTest::TypeInto(dlg, 1406, QStringLiteral("01"));
        KxTest::TypeInto(dlg, 1407, QStringLiteral("甲公司（新）"));
        Prompt().ExpectMessage(QStringLiteral("读取附加信息主题失败！"), IDOK, MB_ICONHAND);
        KxTest::ClickControl(dlg, IDOK);
        Prompt().Verify();
        EXPECT_TRUE(dlg->isVisible());
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Values("112201"), (QStringList{"0=张三", "1=5000"}));
}

// Card values that could not be read leave the inputs empty: a save would store the empty
// inputs over the values, so it refuses even once the values could be read again.
TEST_P(AccountCardTest, UnreadCardValuesRefuseTheSaveAndKeepTheValues)
{
    const QString table = CBookCardValue::GetTableName(1);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" RENAME TO ") + table
                              + QStringLiteral("_away")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    const int result = RunDialog(Edited("112201"), 0, [&](CCwPrjModifyDlg* dlg) {
        Prompt().Verify();
        ASSERT_EQ(dlg->m_cardFields.size(), 3);
        EXPECT_EQ(Text(dlg, dlg->m_nFirstCardId + 1), QString());
        ASSERT_TRUE(Db()->Execute(QStringLiteral("ALTER TABLE ") + table + QStringLiteral("_away RENAME TO ")
                                  + table));
        KxTest::TypeInto(dlg, 1407, QStringLiteral("甲公司（新）"));
        Prompt().ExpectMessage(QString(), IDOK, MB_ICONHAND);
        KxTest::ClickControl(dlg, IDOK);
        Prompt().Verify();
        ASSERT_FALSE(Prompt().Shown().isEmpty());
        EXPECT_NE(Prompt().Shown().last(), QStringLiteral("message: "));
        EXPECT_TRUE(dlg->isVisible());
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Values("112201"), (QStringList{"0=张三", "1=5000"}));
    EXPECT_EQ(Load(1, QStringLiteral("112201")).NameValue(), QStringLiteral("甲公司"));
}

KX_INSTANTIATE_BACKENDS(AccountCardTest);
