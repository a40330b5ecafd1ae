#pragma once
// The installer's application object: the catalogue of the medium, the agreement choice and
// the two folders, which the wizard fills and the installation uses.

#include "KxApp.h"
#include "ProgramCatalogue.h"

#include <QString>

class CSetupApp : public CKxApp
{
public:
    // `setupFolder`: the medium (empty: the running program's folder).
    explicit CSetupApp(const QString& setupFolder = QString());

    // Loads the catalogue behind the busy window; FALSE when there is nothing to install.
    bool LoadCatalogue();
    // Start-up and the installation window; the program's exit code.
    int Run();

    CKxDatabase* GetDatabase() const override { return nullptr; }
    QString GetRegistryKey() const override { return QStringLiteral("Software\\zuzedad"); }

    CProgramCatalogue m_catalogue;
    int m_agreement = 0;
    QString m_programFolder; // kept with a trailing "/"
    QString m_dataFolder;
};

CSetupApp* GetSetupApp();
