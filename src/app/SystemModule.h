#pragma once
// What the system-management module, which lives in the form layer, needs of the program's
// shell, and how the program gets its module descriptors without this layer linking upward:
// the layers above install makers before the application starts, and the window layer of the
// shell installs the windows the module's entries open.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CKxDataType;

// Makes one module descriptor; the application registers what the makers give, in order.
using KxDataTypeMaker = std::function<std::unique_ptr<CKxDataType>()>;
// Adds a maker unless one of the same `key` is there (a layer started twice adds once).
void AddKxDataTypeMaker(const QString& key, KxDataTypeMaker maker);
std::vector<std::unique_ptr<CKxDataType>> MakeKxDataTypes();

class IKxSystemShell
{
public:
    virtual ~IKxSystemShell();
    // The word for an accounting unit; empty when the program has no units.
    virtual QString UnitCaption() const = 0;
    // Whether a document window is open in the main window.
    virtual bool HasOpenDocument() const = 0;
    // Runs an application command (43100, 43108, ...) as the main window would.
    virtual void SendCommand(int id) = 0;
    // Opens the window of a system-management entry that is no plain command (10002 new data
    // file, 10004 units, 10008 backup, 10009 restore, 10010 SQL console, 10014 month-end).
    virtual void RunEntryWindow(int entry) = 0;
};

// Application commands whose windows live in a layer above the shell (43168 the printers):
// that layer installs them at start-up; the shell runs an installed one when no handler of
// its own takes the command. An empty function removes it.
void SetKxShellCommand(int id, std::function<void()> run);
// Runs the installed command `id`; FALSE when none is installed.
bool RunKxShellCommand(int id);

// The installed shell; without one a plain shell answers: the suite's unit word, no document,
// commands and windows do nothing.
IKxSystemShell& KxSystemShell();
IKxSystemShell* SetKxSystemShell(IKxSystemShell* shell);

// The operation log names an operation (module × 100 + number) by the first name the
// module's descriptor gives for that number.
void InstallModuleLogNames();
QString ModuleLogName(int operation);
