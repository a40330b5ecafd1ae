// A second program that saves payroll sheet 200503 (style 1) over and over, item 01 of every
// employee alternately 7 and 8, so that the payroll tests can kill it in the middle of a save.
//
//   kx_gz_save_helper <data file>
//
// After each save it prints "saved <n>". It runs until killed.

#include "CancellingPrompt.h"
#include "GzBookDoc.h"
#include "GzOpenSheet.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    CCancellingPrompt prompt; // nobody is there to ask
    CKxDatabase db(0);
    if (!db.Open(QString::fromLocal8Bit(argv[1]))) {
        std::printf("refused\n");
        return 1;
    }
    KxContext().SetDatabase(&db);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    CKxTabState state;
    SetKxTabState(&state);
    state.SetRightsText(QStringLiteral("0601 0604"));
    GetAppEnvironment().m_nPY = 2005;
    GetAppEnvironment().m_nMM = 0;

    CGzBookDoc doc;
    doc.m_pDb = &db;
    doc.m_nTemplate = 145;
    doc.InitDocument();
    if (!doc.m_xmc.LoadStyleItems(&db, false, QStringLiteral("1"), nullptr)) {
        std::printf("no style\n");
        return 1;
    }
    doc.AcceptSelection(QStringLiteral("2005"), QStringLiteral("03"), QStringLiteral("03"), false);
    if (!OpenGzSheet(&db, false, 1, doc.m_strFrom, doc.m_strTo, QString(), doc.m_xmc.CodeValue(), QString(), QString(),
                     &doc.m_employees)) {
        std::printf("not opened\n");
        return 1;
    }
    doc.LoadFormat();
    doc.RefreshReadOnly();
    doc.LoadData();
    const int column = doc.FindItemColumn(QStringLiteral("01"));
    for (int n = 1;; ++n) {
        for (QStringList& row : doc.m_rows) {
            if (!row.value(doc.m_nShownColumns).trimmed().isEmpty())
                row[column] = n % 2 ? QStringLiteral("7") : QStringLiteral("8");
        }
        if (!doc.SaveData(0)) {
            std::printf("failed\n");
            std::fflush(stdout);
            return 1;
        }
        std::printf("saved %d\n", n);
        std::fflush(stdout);
    }
}
