// A second program that saves one report over and over, so that the report tests can kill it
// in the middle of a save.
//
//   kx_report_save_helper <kind> <database> <server> <user> [<master report file>]
//   (password in KX_HELPER_PASSWORD)
//
// Each round opens report 1 of the data file (or the report file given), inserts one row at
// the top, saves (which moves every stored sub-report's values down with it) and closes it.
// After each save it prints "saved <rows>"; it runs until it is killed.

#include "BbDataType.h"
#include "CancellingPrompt.h"
#include "FormLayer.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "KxbbDoc.h"
#include "OperatingEnvironment.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    CCancellingPrompt prompt; // nobody is there to ask
    const int kind = std::atoi(argv[1]);
    CKxConnectInfo info(kind);
    info.server = QString::fromLocal8Bit(argv[3]);
    info.user = QString::fromLocal8Bit(argv[4]);
    info.password = qEnvironmentVariable("KX_HELPER_PASSWORD");
    const QString file = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();

    CKxDatabase db(kind);
    if (!db.Open(QString::fromLocal8Bit(argv[2]), info)) {
        std::printf("refused\n");
        return 1;
    }
    KxContext().SetDatabase(&db);
    InitFormLayer();
    InitReportLayer();
    COperatingEnvironment env;
    env.AttachDatabase(&db);
    env.m_strDataName = QString::fromLocal8Bit(argv[2]);
    env.m_nPY = 2026;
    env.SetOperatorCode(QStringLiteral("101"));
    SetAppEnvironment(&env);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    KxTabState().SetRightsText(QStringLiteral("0301 0302 0303 0304 0305 0012"));

    for (;;) {
        CKxbbDoc* doc = OpenReportDocument(file, file.isEmpty(), file.isEmpty() ? 1 : -1, QString(), false);
        if (!doc) {
            std::printf("not opened: %s\n", qPrintable(prompt.shown.join(u'|')));
            return 1;
        }
        CKxbbData& s = doc->sheet;
        s.nRowNum += 1;
        s.arrCellText.insert(0, s.nColNum, QString(CKxbbData::kPartSeparator) + CKxbbData::kPartSeparator);
        s.arrRowHeight.insert(0, 1, 0);
        s.ResizeArrays();
        doc->AddStructureChange(0, 0, 0, 1);
        const bool saved = doc->DoFileSave();
        const int rows = s.nRowNum;
        if (!CloseReportDocument(doc, false) || !saved) {
            std::printf("not saved: %s\n", qPrintable(prompt.shown.join(u'|')));
            return 1;
        }
        std::printf("saved %d\n", rows);
        std::fflush(stdout);
    }
}
