// The system-management module: its entries and what picking them does, its rights in a new
// book, and the operation log's names of its operations.

#include "FormsFixture.h"
#include "GlDataType.h"
#include "KxDataType.h"
#include "KxLogTask.h"
#include "KxRights.h"
#include "ModuleBroadcasts.h"
#include "ScriptedPrompt.h"
#include "SystemModule.h"

#include <gtest/gtest.h>

namespace {

QString SmU(const char* text)
{
    return QString::fromUtf8(text);
}

// Notes what the module asks of the shell.
class CRecordingShell final : public IKxSystemShell
{
public:
    CRecordingShell() : m_previous(SetKxSystemShell(this)) {}
    ~CRecordingShell() override { SetKxSystemShell(m_previous); }
    QString UnitCaption() const override { return unit; }
    bool HasOpenDocument() const override { return documentOpen; }
    void SendCommand(int id) override { done.append(QStringLiteral("command %1").arg(id)); }
    void RunEntryWindow(int entry) override { done.append(QStringLiteral("window %1").arg(entry)); }

    QString unit = QString::fromUtf8("独立核算单位");
    bool documentOpen = false;
    QStringList done;

private:
    IKxSystemShell* m_previous;
};

QList<int> EntryKeys(CGlDataType& gl)
{
    gl.RebuildCatalogue();
    QList<int> keys;
    for (const CFormEntry& e : gl.GetEntries())
        keys.append(e.nKey);
    return keys;
}

} // namespace

TEST(SystemModule, EntriesRunTheirCommandsAndRefuseWhileADocumentIsOpen)
{
    CRecordingShell shell;
    CGlDataType gl;
    gl.Register();
    KxTabState().SetRightsText(QStringLiteral("0001 0006 0004 0007"));
    EXPECT_EQ(EntryKeys(gl), QList<int>({10001, 10002, 10003, 10004, 10005, 10006, 10014, 10008, 10009, 10010, 10012,
                                         10013, 10015, 10016, 990}));
    EXPECT_EQ(gl.GetEntries()[3].sName, SmU("独立核算单位"));
    EXPECT_EQ(gl.GetEntries()[2].sRightCode, QStringLiteral("0001"));
    // The operation log is a document entry of template 990 under right 0013.
    const CFormEntry& log = gl.GetEntries().last();
    EXPECT_EQ(log.sName, SmU("操作日志"));
    EXPECT_EQ(log.sRightCode, QStringLiteral("0013"));
    EXPECT_TRUE(log.bIsDocument);
    EXPECT_EQ(log.nTemplate, 990);
    EXPECT_EQ(log.nIcon, 583);
    EXPECT_FALSE(log.bHasRight);

    // Without right 0001 the data-file information is not offered; without a unit word no units.
    KxTabState().SetRightsText(QStringLiteral("0006"));
    shell.unit.clear();
    const QList<int> keys = EntryKeys(gl);
    EXPECT_FALSE(keys.contains(10003));
    EXPECT_FALSE(keys.contains(10004));
    EXPECT_TRUE(keys.contains(10005));
    shell.unit = SmU("独立核算单位");

    struct Case
    {
        int entry;
        const char* done; // empty: refused
    };
    KxTabState().SetRightsText(QStringLiteral("0001 0006 0004 0007"));
    const Case plain[] = {{10001, "command 43100"}, {10003, "command 43108"}, {10005, "command 43104"},
                          {10006, "command 43105"}, {10012, "command 43168"}, {10013, "command 43002"},
                          {10015, "command 43001"}, {10016, "command 43039"}, {10014, "window 10014"},
                          {10002, "window 10002"},  {10004, "window 10004"},  {10008, "window 10008"},
                          {10009, "window 10009"},  {10010, "window 10010"},  {990, ""}};
    for (const Case& c : plain) {
        shell.done.clear();
        gl.RunEntry(c.entry, c.entry);
        EXPECT_EQ(shell.done.join(QLatin1Char(',')), QLatin1String(c.done)) << c.entry;
    }

    // With a document open the entries that replace or rewrite the file refuse; the plain
    // commands leave the check to their handlers.
    shell.documentOpen = true;
    CScriptedPrompt prompt;
    for (int entry : {10002, 10004, 10008, 10009, 10010}) {
        shell.done.clear();
        prompt.ExpectMessage(SmU("请关闭当前打开的文档，再执行此功能！"), IDOK, MB_ICONHAND);
        gl.RunEntry(entry, entry);
        EXPECT_TRUE(shell.done.isEmpty()) << entry;
    }
    shell.done.clear();
    gl.RunEntry(10003, 10003);
    EXPECT_EQ(shell.done, QStringList({QStringLiteral("command 43108")}));

    // The guarded entries check their right where they run.
    shell.documentOpen = false;
    KxTabState().SetRightsText(QStringLiteral("0001"));
    for (int entry : {10008, 10009, 10010}) {
        shell.done.clear();
        prompt.ExpectMessage(SmU("当前操作员没有此项功能的操作权限！"), IDOK, MB_ICONHAND);
        gl.RunEntry(entry, entry);
        EXPECT_TRUE(shell.done.isEmpty()) << entry;
    }
    prompt.Verify();
}

TEST(SystemModule, RightsAndLogNamesOfTheModule)
{
    CGlDataType gl;
    gl.Register();
    QStringList codes, names;
    CollectModuleRights(codes, names);
    EXPECT_EQ(codes, QStringList({"0001", "0014", "0006", "0004", "0007", "0009", "0010", "0011", "0012", "0015", "0013"}));
    EXPECT_EQ(names[1], SmU("月结"));
    EXPECT_EQ(names[5], SmU("独立核算单位"));

    InstallModuleLogNames();
    struct Case
    {
        int operation;
        const char* name;
    };
    const Case cases[] = {{30, "月结"},       {27, "保存成文本文档"}, {2, "年度文件信息"},
                          {26, "SQL语言数据维护"}, {31, "薪酬所得税税率"}, {4, ""},
                          {730, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(GetLogFunctionName(c.operation), SmU(c.name)) << c.operation;
    SetLogFunctionNameSource(nullptr);
}

class SystemModuleBookTest : public FormsDbTest
{
};

// A new book's administrator and his deputy hold every right of system management.
TEST_P(SystemModuleBookTest, ANewBooksAdministratorHoldsTheModulesRights)
{
    CGlDataType gl;
    gl.Register();
    ASSERT_TRUE(InitNewDataFile(Db(), 2026));
    for (const char* code : {"0001", "0014", "0006", "0004", "0007", "0009", "0010", "0011", "0012", "0013", "0015"}) {
        EXPECT_EQ(Rows(QStringLiteral("PWR"), QStringLiteral("Where OPNO='101' And PWR='%1'").arg(QLatin1String(code))), 1)
            << code;
    }
}

KX_INSTANTIATE_BACKENDS(SystemModuleBookTest);
