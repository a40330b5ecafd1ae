// The choice of fund account and mode of a payment or receipt (883): the remembered choice,
// a receipt without right "86" held to cash on delivery, and the settlement through the
// current account taking no account.

#include "ChCodeTables.h"
#include "ChJsCheckDlg.h"
#include "InventoryFixture.h"
#include "KxApp.h"
#include "KxLayout.h"
#include "RegistryKey.h"
#include "UiTestSupport.h"

#include <QRadioButton>

// Runs the dialog once per case of a table and checks what it returns and what it keeps. Each pass
// sets the rights and the remembered choice first, then constructs the dialog, lets a callback act
// as the user, and compares the result after the dialog has closed. The remembered choice lives in
// the current user's registry, outside the database, so it carries over from one case to the next
// unless it is written again.
class ChJsCheckDlgTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        ASSERT_TRUE(CChDataType().CreateTables(Db()));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")));
    }
    // Writes the two values under the same key and names that Stored reads back, the mode as text
    // such as "0" or "1".
    static void Remember(const QString& mode, const QString& account)
    {
        const QString key = KxApp().GetAppRegistryKey();
        ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("ChJsCheckDlg_Fs"), mode));
        ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("ChJsCheckDlg_JNO"), account));
    }
    static QString Stored(const char* name)
    {
        QString value;
        CRegistryKey::GetString(HKEY_CURRENT_USER, KxApp().GetAppRegistryKey(), QString::fromLatin1(name), value);
        return value;
    }
};

TEST_P(ChJsCheckDlgTest, TheModeAndAccountFollowTheRightAndTheChoice)
{
    for (const char* code : {"01", "02"}) {
        CChDesh account;
        account.CodeValue() = QString::fromLatin1(code);
        // The second digit picks the name: "01" becomes 现金 and "02" becomes 银行.
        account.NameValue() = code[1] == '1' ? QStringLiteral("现金") : QStringLiteral("银行");
        ASSERT_TRUE(account.InsertRecord(Db(), 0));
    }
    // The first six fields are what goes in and what must come out: the third row starts from mode
    // 1 with account "02", turns to full settlement and must end with mode 0 and no account, while
    // the fourth leaves the same start untouched and keeps both.
    struct Case
    {
        int sign;
        bool right86;
        const char* rememberedMode;
        bool chooseFull;   // the user turns to 全额通过往来款结算
        int mode;
        const char* account;
        const char* title;
    } cases[] = {
        // A receipt without right 86: cash on delivery whatever was kept.
        {-1, false, "0", false, 1, "02", "选择收款账户和方式"},
        {-1, true, "0", false, 0, "", "选择收款账户和方式"},
        {1, false, "1", true, 0, "", "选择付款账户和方式"},
        {1, false, "1", false, 1, "02", "选择付款账户和方式"},
    };
    for (const Case& c : cases) {
        // The list type is spelled out in both branches because a bare braced list cannot be an
        // operand of the conditional operator.
        GrantRights(c.right86 ? std::initializer_list<const char*>{"0702", "0786"}
                              : std::initializer_list<const char*>{"0702"});
        // Account "02" is put back for every case, as a case ending in mode 0 leaves an empty
        // account stored.
        Remember(QString::fromLatin1(c.rememberedMode), QStringLiteral("02"));
        CChJsCheckDlg dlg(Db());
        dlg.m_nSign = c.sign;
        dlg.m_strPrompt = QStringLiteral("请选择结算方式");
        bool disabled = false;
        QString title;
        // Set up before DoModal, which does not return until the dialog closes; the title and the
        // button's state are copied out here for the checks that follow.
        KxTest::WhenModalShown([&](QWidget* w) {
            title = w->windowTitle();
            auto* full = qobject_cast<QRadioButton*>(KxFindControl(w, 1086));
            ASSERT_NE(full, nullptr);
            disabled = !full->isEnabled();
            if (c.chooseFull)
                full->click();
            // True for the first row alone, so the picture is taken once per back end and shows
            // the disabled choice.
            if (c.sign < 0 && !c.right86)
                KxTest::SaveScreenshot(w, QStringLiteral("inventory_settlement_account"));
            KxTest::ClickControl(w, 1411);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.title;
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(disabled, c.sign < 0 && !c.right86);
        EXPECT_EQ(dlg.m_nSettleMode, c.mode) << c.title << c.chooseFull;
        EXPECT_EQ(dlg.ChosenAccount(), QString::fromLatin1(c.account));
        // The mode in force is stored, not the one remembered: the first row starts from "0" and
        // ends with "1".
        EXPECT_EQ(Stored("ChJsCheckDlg_Fs"), QString::number(c.mode));
        EXPECT_EQ(Stored("ChJsCheckDlg_JNO"), QString::fromLatin1(c.account)) << "an empty account is kept as empty";
    }
}

KX_INSTANTIATE_BACKENDS(ChJsCheckDlgTest);
