// The hooks the application installs for the layers below it: the book month that the
// coded-table record dialog asks (a closed month keeps year-begin balances fixed), the
// product kind of a rights copy, and the one message handler that strips row values.

#include "AccountingApp.h"
#include "AppVersion.h"
#include "KxOprDlg.h"
#include "KxTabModifyDlg.h"
#include "OperatingEnvironment.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QStringList g_messages;

void Keep(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages.append(text);
}

} // namespace

TEST(AppHooks, TheApplicationAnswersTheBookMonthTheProductKindAndStripsDriverMessages)
{
    COperatingEnvironment env;
    COperatingEnvironment* previousEnv = SetAppEnvironment(&env);
    const QtMessageHandler previous = qInstallMessageHandler(Keep);
    EXPECT_EQ(CKxTabModifyDlg::BookMonth(), 0);
    EXPECT_EQ(COperatorRightsTree::ProductKind(), 0);

    CAccountingApp::InstallHooks();
    env.m_nMM = 4;
    EXPECT_EQ(CKxTabModifyDlg::BookMonth(), 4);
    EXPECT_EQ(COperatorRightsTree::ProductKind(), KX_PRODUCT_NUMBER);
    g_messages.clear();
    qWarning("%s", "QODBCResult::exec: Unable to execute statement: \"ERROR: null value; DETAIL: Failing row "
                   "contains (null, secret-hash);\"");
    ASSERT_EQ(g_messages.size(), 1);
    EXPECT_FALSE(g_messages.first().contains(QLatin1String("secret-hash"))) << g_messages.first().toStdString();
    EXPECT_TRUE(g_messages.first().startsWith(QLatin1String("QODBCResult::exec")));

    CAccountingApp::RemoveHooks();
    EXPECT_EQ(CKxTabModifyDlg::BookMonth(), 0);
    EXPECT_EQ(COperatorRightsTree::ProductKind(), 0);
    qInstallMessageHandler(previous);
    SetAppEnvironment(previousEnv);
}
