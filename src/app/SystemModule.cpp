#include "SystemModule.h"

#include "KxContext.h"
#include "KxDataType.h"
#include "KxLogTask.h"

namespace {

struct MakerList
{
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
    for (const KxDataTypeMaker& make : Makers().makers)
        if (auto module = make())
            modules.push_back(std::move(module));
    return modules;
}

IKxSystemShell& KxSystemShell()
{
    static CPlainShell plain;
    return g_shell ? *g_shell : plain;
}

IKxSystemShell* SetKxSystemShell(IKxSystemShell* shell)
{
    IKxSystemShell* previous = g_shell;
    g_shell = shell;
    return previous;
}

QString ModuleLogName(int operation)
{
    if (operation < 0)
        return QString();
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
