// The find history of the list dialogs: a text already in the history, in any letter case,
// is not stored again; a new one is added after the others.

#include "KxApp.h"
#include "ListFindDlg.h"
#include "RegistryKey.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

TEST(ListFindDlg, AKnownTextInAnyCaseIsNotStoredAgain)
{
    CKxDlg owner(759);
    owner.setWindowTitle(QStringLiteral("查找历史"));
    CRegistryKey::DeleteKeyTree(HKEY_CURRENT_USER, KxApp().GetAppRegistryKey() + QStringLiteral("\\KxListCtrl\\查找历史"));
    {
        CListFindDlg first(&owner, QStringLiteral("Abc"));
        first.SaveHistory();
    }
    auto find = [&](const QString& text) {
        CListFindDlg dlg(&owner, text);
        dlg.show();
        KxTest::ClickControl(&dlg, IDOK);
        QStringList history;
        dlg.LoadHistory(history);
        return history;
    };
    EXPECT_EQ(find(QStringLiteral("aBC")), QStringList({QStringLiteral("Abc")}));
    EXPECT_EQ(find(QStringLiteral("xyz")), QStringList({QStringLiteral("Abc"), QStringLiteral("xyz")}));
    EXPECT_EQ(find(QStringLiteral("XYZ")), QStringList({QStringLiteral("Abc"), QStringLiteral("xyz")}));
}
