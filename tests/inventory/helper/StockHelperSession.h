#pragma once
// The start of a second program working on a stock book: nobody there to ask, operator "101"
// with the rights given, the year 2005 open with no month closed, and the data file opened as
// the program's database.

#include "CancellingPrompt.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"

#include <QString>

// Every right of the stock documents and settlements the helper programs save.
inline QString AllStockDocRights()
{
    return QStringLiteral("0702 0710 0711 0712 0713 0714 0715 0716 0717 0720 0721 0740 0741 0742 0743 0744 0745 0746 "
                          "0750 0751 0739 0786");
}

struct CStockHelperSession
{
    CCancellingPrompt prompt;
    CKxTabState state;
    CKxDatabase db{0};

    // FALSE when the data file cannot be opened.
    bool Open(const char* path, const QString& rights)
    {
        SetKxTabState(&state);
        state.SetRightsText(rights);
        KxContext().SetOperator(QStringLiteral("101"), QString());
        GetAppEnvironment().m_nPY = 2005;
        GetAppEnvironment().m_nMM = 0;
        if (!db.Open(QString::fromLocal8Bit(path)))
            return false;
        KxContext().SetDatabase(&db);
        return true;
    }
};
