/*
 * Holds the process-wide registries through which other layers plug into this one: descriptor
 * makers, commands by number and the shell in force. The first two sit in function-local statics,
 * built at first use, so they can be filled even during static initialisation. Descriptors are
 * made anew at each request, while commands and log names are looked up when needed. Nothing here
 * locks.
 */
#include "SystemModule.h"

#include "KxContext.h"
#include "KxDataType.h"
#include "KxLogTask.h"

#include <map>

namespace {

struct MakerList
{
    // Kept in step with `makers`: the key at an index belongs to the maker at that index.
    QStringList keys;
    std::vector<KxDataTypeMaker> makers;
};

MakerList& Makers()
{
    static MakerList list;
    return list;
}

class CPlainShell final : public IKxSystemShell
{
public:
    QString UnitCaption() const override { return QString::fromUtf8("独立核算单位"); }
    bool HasOpenDocument() const override { return false; }
    void SendCommand(int) override {}
    void RunEntryWindow(int) override {}
};

IKxSystemShell* g_shell = nullptr;

std::map<int, std::function<void()>>& ShellCommands()
{
    static std::map<int, std::function<void()>> commands;
    return commands;
}

} // namespace

IKxSystemShell::~IKxSystemShell() = default;

void AddKxDataTypeMaker(const QString& key, KxDataTypeMaker maker)
{
    MakerList& list = Makers();
    if (list.keys.contains(key))
        return;
    list.keys.append(key);
    list.makers.push_back(std::move(maker));
}

std::vector<std::unique_ptr<CKxDataType>> MakeKxDataTypes()
{
    std::vector<std::unique_ptr<CKxDataType>> modules;
    // A maker must not add makers itself: growing the vector would invalidate this loop.
    for (const KxDataTypeMaker& make : Makers().makers)
        if (auto module = make())
            modules.push_back(std::move(module));
    return modules;
}

void SetKxShellCommand(int id, std::function<void()> run)
{
    if (run)
        ShellCommands()[id] = std::move(run);
    else
        ShellCommands().erase(id);
}

bool RunKxShellCommand(int id)
{
    const auto it = ShellCommands().find(id);
    if (it == ShellCommands().end())
        return false;
    // A copy: the command may install or remove commands while it runs.
    const std::function<void()> run = it->second;
    run();
    return true;
}

IKxSystemShell& KxSystemShell()
{
    static CPlainShell plain;
    return g_shell ? *g_shell : plain;
}

IKxSystemShell* SetKxSystemShell(IKxSystemShell* shell)
{
    IKxSystemShell* previous = g_shell;
    // Not owned: the caller keeps the shell alive until another is installed. A null `previous`
    // means the plain shell was answering.
    g_shell = shell;
    return previous;
}

QString ModuleLogName(int operation)
{
    if (operation < 0)
        return QString();
    // Operation 1205 is number 5 of module 12. Negatives are turned away above because division
    // rounds towards zero: -5 would land in module 0.
    CKxDataType* module = FindModuleDataType(operation / 100, false);
    if (!module)
        return QString();
    QList<int> numbers;
    QStringList names;
    module->GetLogOperations(numbers, names);
    for (qsizetype i = 0; i < numbers.size() && i < names.size(); ++i)
        if (numbers[i] == operation % 100)
            return names[i];
    return QString();
}

void InstallModuleLogNames()
{
    SetLogFunctionNameSource(&ModuleLogName);
}
