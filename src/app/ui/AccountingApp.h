#pragma once
// The application object of the accounting programs: the operating environment with the open
// database, the registered module descriptors, the module catalogue and the main window; the
// start-up, the environment log-in and the shutdown. CTavqApp makes it this suite.

#include "KxApp.h"
#include "KxContext.h"
#include "KxUnitExchange.h"
#include "ModuleCatalogue.h"
#include "OperatingEnvironment.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CDialogPosStore;
class CKxDataType;
class CKxMainFrm;
class IKxSystemShell;

class CAccountingApp : public CKxApp
{
public:
    CAccountingApp();
    ~CAccountingApp() override;

    // Registers the modules, makes the main window and runs the first log-in (with the data
    // file of the command line when given). FALSE ends the program.
    bool InitInstance() override;
    bool InitInstance(const QString& dataFile);
    // Ends the work session and closes the data file.
    void ExitInstance();
    // What the layers below ask the application through their hooks: the message handler of
    // the database layer, the book month of the coded-table record dialog (the open book's
    // last closed month), the product kind of a rights copy and the gate through which formulas
    // and consolidations read another book (OtherBookAccess.h). InitInstance installs them;
    // RemoveHooks puts the defaults back.
    static void InstallHooks();
    static void RemoveHooks();

    // The environment log-in: dialog 715, then the file is opened, upgraded, the operator's
    // rights loaded and the function box rebuilt. A change of environment that is cancelled
    // keeps the running session. FALSE when no environment is open at the end.
    bool LogInEnvironment(const QString& dataFile = QString());

    COperatingEnvironment& Environment() { return m_env; }
    CKxMainFrm* MainFrame() const { return m_frame.get(); }
    const CModuleInfoArray& Catalogue() const { return m_catalogue; }

    CKxDatabase* GetDatabase() const override;
    bool HasMenuRight(int id) const override;
    // Exports need right "12" of module 0 and are logged as operation 29.
    bool HasExportRight() const override;
    void LogExport(const QString& note) override;
    QString GetUnitCaption() const override;
    // The income-tax brackets (808); with `writable` the tax can be sent back as the result.
    bool ShowIncomeTaxCalculator(bool writable, QString& text) override;

    virtual void BuildModuleCatalogue() {}
    virtual void RegisterDataTypes() {}
    virtual bool IsFeatureAvailable(int type, int kind) const;
    virtual QString GetOtherDataFileExts() const { return QString(); }

    // Whether a document window is open in the main window.
    bool HasOpenDocument() const;
    // Whether the application's command `id` may run now (the main window's toolbar and
    // menus follow it): 43108 with right 01, 43110 with the selected module's month right and
    // no document open, new and open while the function tree or the icon list has the focus
    // and takes them; every other command is enabled.
    bool IsShellCommandEnabled(int id) const;
    // The window of a system-management entry (10002, 10004, 10008-10010, 10014).
    void RunEntryWindow(int entry);
    CDialogPosStore* DialogPositions() const { return m_dialogPositions.get(); }

    int m_bStarting = 0;

protected:
    // Adopts a module descriptor made by the program; it lives as long as the application.
    void AddDataType(std::unique_ptr<CKxDataType> module);
    CModuleInfoArray& CatalogueRef() { return m_catalogue; }

private:
    // The log-in after the dialog: FALSE after its reason was shown (the file is closed again).
    bool CompleteLogIn(bool newFile);
    bool OnCommand(int id);
    // The commands of the main window's system functions (AccountingApp1.cpp); TRUE when handled.
    bool OnShellCommand(int id);
    // The shell's parts around the main window: the system module's windows, the dialog
    // places, the icon list of the client area.
    void StartShell();
    void StopShell();
    void OnNewDataFile();
    void OnOperators();
    void EndSession();

    class CAppContext : public CKxContext
    {
    public:
        explicit CAppContext(COperatingEnvironment& env) : m_env(env) {}
        CKxDatabase* GetDatabase() const override { return m_env.GetDatabase(); }
        QString GetOperatorCode() const override { return m_env.GetOperatorCode(); }
        QString GetOperatorName() const override { return m_env.GetOperatorName(); }

    private:
        COperatingEnvironment& m_env;
    };

    COperatingEnvironment m_env;
    CAppContext m_context;
    CKxContext* m_previousContext = nullptr;
    COperatingEnvironment* m_previousEnv = nullptr;
    KxYearDatesReader m_previousYearDates;
    std::function<bool()> m_previousBackup;
    std::vector<std::unique_ptr<CKxDataType>> m_modules;
    CModuleInfoArray m_catalogue;
    std::unique_ptr<CKxMainFrm> m_frame;
    QStringList m_treePath;
    bool m_sessionOpen = false;
    bool m_installed = false;
    std::unique_ptr<IKxSystemShell> m_shell;
    IKxSystemShell* m_previousShell = nullptr;
    std::unique_ptr<CDialogPosStore> m_dialogPositions;
};

class CTavqApp final : public CAccountingApp
{
public:
    void BuildModuleCatalogue() override;
    void RegisterDataTypes() override;
    bool IsFeatureAvailable(int type, int kind) const override;
    QString GetOtherDataFileExts() const override;
};
