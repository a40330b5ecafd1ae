#pragma once
// Start-up shared by the second programs that the fault tests run beside themselves and kill:
// the connection taken from the command line, the database opened, the application environment
// of one operator set up around it, and a prompt service for a run nobody watches.

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxPrompt.h"
#include "KxTabState.h"
#include "UnattendedPrompt.h"
#include "OperatingEnvironment.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace KxHelperProgram {

// The back-end kind in argv[1] of "<kind> <database> <server> <user> ...".
inline int KindArg(char** argv)
{
    return std::atoi(argv[1]);
}

// Opens the database; prints "refused" for the test when it cannot.
inline bool OpenOrRefuse(CKxDatabase& db, const char* name, const CKxConnectInfo& info)
{
    if (db.Open(QString::fromLocal8Bit(name), info))
        return true;
    std::printf("refused\n");
    return false;
}

// Opens the database of "<kind> <database> <server> <user> ...", the password in
// KX_HELPER_PASSWORD, on a `db` made for that kind.
inline bool OpenFromArgs(CKxDatabase& db, char** argv)
{
    CKxConnectInfo info(db.GetType());
    info.server = QString::fromLocal8Bit(argv[3]);
    info.user = QString::fromLocal8Bit(argv[4]);
    info.password = qEnvironmentVariable("KX_HELPER_PASSWORD");
    return OpenOrRefuse(db, argv[2], info);
}

// Makes `db` the program's database and `env` its environment for `year`, operator "101"
// (called `operatorName`) logged in with `rights`. `dataName` names the book when it is given.
inline void SetUpOperator(COperatingEnvironment& env, CKxDatabase& db, const QString& dataName, int year,
                          const QString& rights, const QString& operatorName = QString())
{
    KxContext().SetDatabase(&db);
    env.AttachDatabase(&db);
    if (!dataName.isEmpty())
        env.m_strDataName = dataName;
    env.m_nPY = year;
    env.SetOperatorCode(QStringLiteral("101"));
    SetAppEnvironment(&env);
    KxContext().SetOperator(QStringLiteral("101"), operatorName);
    KxContext().SetUnitCode(QString());
    KxTabState().SetRightsText(rights);
}

// Opens the data file `path` as the program's database for operator "101" with `rights`,
// `state` installed as the session's state; prints "refused" for the test when it cannot.
inline bool OpenDataFileForOperator(CKxTabState& state, CKxDatabase& db, const char* path, const QString& rights)
{
    SetKxTabState(&state);
    state.SetRightsText(rights);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    if (!db.Open(QString::fromLocal8Bit(path))) {
        std::printf("refused\n");
        return false;
    }
    KxContext().SetDatabase(&db);
    return true;
}

// Prints `word` for the test and waits for standard input, which the test never closes
// before it kills the program.
inline void StopAndWait(const char* word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
    std::getchar();
}

} // namespace KxHelperProgram
