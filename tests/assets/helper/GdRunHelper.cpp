// A second program that runs one month's depreciation of unit 01, so that the tests can kill
// it in the middle of the run or let two of them race for one month.
//
//   kx_gd_run_helper <kind> <database> <server> <user> <date>
//   kx_gd_run_helper <kind> <database> <server> <user> carry <new year's database>
//   kx_gd_run_helper <kind> <database> <server> <user> workload <date> <number>
//
// The workload mode saves 5 units for every line of the workload business and stops after
// its delete, printing "deleted", until it is killed.
//
// It prints "started" before the run, then "ran <n>" or "refused <message>". While another
// holds the write lock it asks again until the lock is free.

#include "GdBusinessRecord.h"
#include "GdGzlEntry.h"
#include "HelperProgram.h"
#include "KxConnectInfo.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxPrompt.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

// Nobody is there to ask: the lock is asked for again, every other question is cancelled.
class CRetryingPrompt final : public KxHelperProgram::CUnattendedPrompt
{
public:
    int MessageBox(const QString&, const QString&, unsigned type) override
    {
        if ((type & 0xf) == MB_RETRYCANCEL)
            return IDRETRY;
        return IDCANCEL;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    if (argc < 6)
        return 2;
    CRetryingPrompt prompt;
    const int kind = std::atoi(argv[1]);
    CKxConnectInfo info(kind);
    info.database = QString::fromLocal8Bit(argv[2]);
    info.server = QString::fromLocal8Bit(argv[3]);
    info.user = QString::fromLocal8Bit(argv[4]);
    CKxDatabase db(kind);
    if (!db.Open(info.database, info)) {
        std::printf("refused %s\n", qPrintable(db.LastError()));
        return 1;
    }
    KxContext().SetDatabase(&db);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    CKxTabState state;
    SetKxTabState(&state);
    state.SetRightsText(QStringLiteral("2110"));
    GetAppEnvironment().m_nPY = 2004;
    if (argc > 7 && QByteArray(argv[5]) == "workload") {
        CGdBusinessRecord business;
        CGdBusinessArray lines;
        if (business.LoadByNumber(&db, 0, QStringLiteral("01"), QString::fromLocal8Bit(argv[6]),
                                  QString::fromLocal8Bit(argv[7]), &lines) == 0) {
            std::printf("refused no business\n");
            return 1;
        }
        QList<GdGzlEntry> rows;
        for (const CGdBusinessRecord& line : lines)
            rows.append({line.KNO, 5});
        SetGdWorkloadSaveSeam([] {
            std::printf("deleted\n");
            std::fflush(stdout);
            QThread::sleep(600);
        });
        std::printf("started\n");
        std::fflush(stdout);
        QString message;
        int failed = -1;
        if (SaveGdWorkload(&db, business, rows, &message, &failed))
            std::printf("saved\n");
        else
            std::printf("refused %s\n", message.toUtf8().constData());
        std::fflush(stdout);
        SetKxTabState(nullptr);
        return 0;
    }
    if (argc > 6 && QByteArray(argv[5]) == "carry") {
        // The new year carried from this file into the other one.
        CKxConnectInfo targetInfo = info;
        targetInfo.database = QString::fromLocal8Bit(argv[6]);
        CKxDatabase target(kind);
        if (!target.Open(targetInfo.database, targetInfo)) {
            std::printf("refused %s\n", qPrintable(target.LastError()));
            return 1;
        }
        std::printf("started\n");
        std::fflush(stdout);
        QString message;
        if (CGdBusinessRecord::CarryForwardYear(&db, &target, &message))
            std::printf("carried\n");
        else
            std::printf("refused %s\n", message.toUtf8().constData());
        std::fflush(stdout);
        SetKxTabState(nullptr);
        return 0;
    }
    std::printf("started\n");
    std::fflush(stdout);
    CGdBusinessRecord run;
    run.HDO = QStringLiteral("01");
    run.T = QString::fromLocal8Bit(argv[5]);
    run.yw = gdDepreciation;
    run.OPR0 = QStringLiteral("101");
    QString message;
    const int n = run.RunMonthDepreciation(&db, &message);
    if (n < 0)
        std::printf("refused %s\n", message.toUtf8().constData());
    else
        std::printf("ran %d\n", n);
    std::fflush(stdout);
    SetKxTabState(nullptr);
    return 0;
}
