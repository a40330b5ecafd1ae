#pragma once
// The book of the asset fault tests' second programs: the command line's first four arguments
// (kind, database, server, user) open it, and the program works as operator 101 in 2004 with
// the rights given.

#include "KxConnectInfo.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"

#include <cstdio>
#include <cstdlib>

// FALSE (with "refused <reason>" printed) when the book did not open; `used` (optional) gets
// the connection's settings.
inline bool OpenGdHelperBook(char** argv, CKxDatabase& db, CKxTabState& state, const QString& rights,
                             CKxConnectInfo* used = nullptr)
{
    CKxConnectInfo info(std::atoi(argv[1]));
    info.database = QString::fromLocal8Bit(argv[2]);
    info.server = QString::fromLocal8Bit(argv[3]);
    info.user = QString::fromLocal8Bit(argv[4]);
    if (used)
        *used = info;
    if (!db.Open(info.database, info)) {
        std::printf("refused %s\n", qPrintable(db.LastError()));
        return false;
    }
    KxContext().SetDatabase(&db);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    SetKxTabState(&state);
    state.SetRightsText(rights);
    GetAppEnvironment().m_nPY = 2004;
    return true;
}
