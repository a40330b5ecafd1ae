#pragma once
// The unattended session of a ledger fuzz target: every question answered yes, operator "101"
// with the given rights, the book's year (2008 unless given), and a scratch data file in a folder
// of its own.

#include "FuzzYesPrompt.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"

#include <QTemporaryDir>

struct CFuzzLedgerSession
{
    QTemporaryDir dir;
    CKxDatabase book{0};
    CKxTabState state;
    CYesPrompt prompt;

    explicit CFuzzLedgerSession(const QString& rights, int year = 2008)
    {
        SetKxPromptService(&prompt);
        SetKxTabState(&state);
        state.SetRightsText(rights);
        KxContext().SetOperator(QStringLiteral("101"), QString());
        GetAppEnvironment().m_nPY = year;
    }
    // The scratch book with its lock table.
    bool CreateBook() { return book.CreateDatabase(dir.filePath(QStringLiteral("book.db"))) && book.CreateLockTable(); }
};
