// Rows copied from a list carry the data file they come from, never its password; a paste
// into a list on the same data file uses that file, a paste into another one opens the source.
// Operator combo boxes read the operators of a data file.

#include "DbFixture.h"
#include "KxClipboard.h"
#include "KxComboHelpers.h"
#include "KxCommandEvent.h"
#include "KxDatabase.h"
#include "KxListCtrl.h"
#include "ScriptedPrompt.h"

#include "KxPlatform.h"

#include <gtest/gtest.h>

#include <QComboBox>

namespace {

class CPasteList : public CKxListCtrl
{
public:
    explicit CPasteList(CKxDatabase* db)
    {
        m_pDatabase = db;
        SetColumns({QString::fromUtf8("编码")}, {80});
    }
    QStringList m_rows;
    bool m_sameFile = false;
    QString m_sourceName;
    int m_sourceKind = -1;
    void PasteRows(const QStringList& rows, bool sameFile, bool, CKxDatabase* source) override
    {
        m_rows = rows;
        m_sameFile = sameFile;
        m_sourceName = source ? source->GetDatabaseName() : QString();
        m_sourceKind = source ? source->GetType() : -1;
    }
};

} // namespace

class KxClipboardDbTest : public KxDbTest
{
};

TEST_P(KxClipboardDbTest, RowsCarryTheirDataFileWithoutPassword)
{
    CPasteList source(Db());
    source.AddRow({QStringLiteral("1001")});
    source.AddRow({QStringLiteral("1002")});
    source.SelectRows({QStringLiteral("1001"), QStringLiteral("1002")});
    ASSERT_TRUE(source.RunCommand(ID_EDIT_COPY));

    QString raw;
    ASSERT_TRUE(GetClipboardText(raw, KxClipboardMimeType(512)));
    EXPECT_TRUE(raw.contains(Db()->GetDatabaseName())) << raw.toStdString();
    if (!Params().password.isEmpty()) {
        EXPECT_FALSE(raw.contains(Params().password));
    }
    const KxClipboardOrigin origin = KxClipboardOriginOf(Db());
    EXPECT_EQ(origin.kind, Kind());

    // Same data file, another connection: nothing is opened.
    CPasteList same(OpenSecond());
    ASSERT_TRUE(same.RunCommand(ID_EDIT_PASTE));
    EXPECT_TRUE(same.m_sameFile);
    EXPECT_EQ(same.m_rows, (QStringList{QStringLiteral("1001"), QStringLiteral("1002")}));
    EXPECT_EQ(same.m_sourceName, Db()->GetDatabaseName());

    // Another data file: the source is opened from the clipboard's description.
    CKxDatabase* other = OpenDatabase(MakeExtraDatabase());
    ASSERT_TRUE(other);
    CPasteList elsewhere(other);
    ASSERT_TRUE(elsewhere.RunCommand(ID_EDIT_PASTE));
    EXPECT_FALSE(elsewhere.m_sameFile);
    EXPECT_EQ(elsewhere.m_sourceKind, Kind());
    EXPECT_EQ(elsewhere.m_sourceName, Db()->GetDatabaseName());
}

TEST_P(KxClipboardDbTest, OperatorComboListsCodeAndName)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table OPR (OPNO Char(3), NA Char(20), PSD Char(40))")));
    ASSERT_TRUE(Db()->Execute(QString::fromUtf8("Insert Into OPR (OPNO, NA, PSD) Values ('102', '李四', '')")));
    ASSERT_TRUE(Db()->Execute(QString::fromUtf8("Insert Into OPR (OPNO, NA, PSD) Values ('101', '张三', '')")));
    QComboBox combo;
    FillOperatorComboOf(&combo, Db(), QStringLiteral("102"), true);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), QString());
    EXPECT_EQ(combo.itemText(1).trimmed(), QString::fromUtf8("101张三"));
    EXPECT_EQ(combo.currentIndex(), 2);
    QString code;
    ASSERT_TRUE(GetComboOperatorCode(&combo, code, false));
    EXPECT_EQ(code, QStringLiteral("102"));

    CScriptedPrompt prompt;
    combo.setCurrentIndex(-1);
    EXPECT_TRUE(GetComboOperatorCode(&combo, code, true));
    EXPECT_TRUE(code.isEmpty());
    prompt.ExpectMessage(QString::fromUtf8("未选择操作员！"));
    EXPECT_FALSE(GetComboOperatorCode(&combo, code, false));
}

KX_INSTANTIATE_BACKENDS(KxClipboardDbTest);
