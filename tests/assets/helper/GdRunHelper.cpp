// A second program that runs one month's depreciation of unit 01, so that the tests can kill
// it in the middle of the run or let two of them race for one month.
//
//   kx_gd_run_helper <kind> <database> <server> <user> <date>
//   kx_gd_run_helper <kind> <database> <server> <user> carry <new year's database>
//   kx_gd_run_helper <kind> <database> <server> <user> cardsave
//   kx_gd_run_helper <kind> <database> <server> <user> ledgerupgrade
//   kx_gd_run_helper <kind> <database> <server> <user> workload <date> <number>
//
// cardsave saves a change of asset card 1 (new name, original value 1200, 200 new pictures)
// with its business in the card's one save, printing "saved" after it.
//
// The workload mode saves 5 units for every line of the workload business and stops after
// its delete, printing "deleted", until it is killed.
//
// ledgerupgrade runs the module's upgrades of older data and stops, printing "written", once
// the converted cards and businesses are written inside the step's transaction, until it is
// killed.
//
// It prints "started" before the run, then "ran <n>" or "refused <message>". While another
// holds the write lock it asks again until the lock is free.

#include "Gd.h"
#include "GdBusinessRecord.h"
#include "GdGzlEntry.h"
#include "HelperProgram.h"
#include "GdHelperBook.h"
#include "KxConnectInfo.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxPrompt.h"
#include "KxDw.h"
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
    CKxDatabase db(kind);
    CKxTabState state;
    if (!OpenGdHelperBook(argv, db, state, QStringLiteral("2110"), &info))
        return 1;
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
    if (QByteArray(argv[5]) == "ledgerupgrade") {
        CGdBusinessRecord::SetLedgerUpgradeSeam([] {
            std::printf("written\n");
            std::fflush(stdout);
            QThread::sleep(600);
        });
        std::printf("started\n");
        std::fflush(stdout);
        std::printf(CGdBusinessRecord::UpgradeOlderData(&db) ? "upgraded\n" : "refused\n");
        std::fflush(stdout);
        SetKxTabState(nullptr);
        return 0;
    }
    if (QByteArray(argv[5]) == "cardsave") {
        // The book's units, as the log-in loads them; the card's unit 01 is current.
        if (CKxDw().SelectRecords(&db, 0, QString(), QString(), &state.Units()) < 1) {
            std::printf("refused no units\n");
            return 1;
        }
        KxContext().SetUnitCode(QStringLiteral("01"));
        CGd stored;
        stored.CodeValue() = QStringLiteral("1");
        if (stored.SelectWhere(&db, 0, nullptr, false, 0, nullptr, 0) < 1) {
            std::printf("refused no card\n");
            return 1;
        }
        CGd edited = stored;
        edited.NameValue() = QStringLiteral("新名称");
        auto context = std::make_shared<GdCardSaveContext>();
        CGdBusinessRecord& b = context->business;
        b.yw = gdChange;
        b.T = QStringLiteral("20040310");
        b.DH = QStringLiteral("0001");
        b.OPR0 = QStringLiteral("101");
        b.NU = 1;
        b.UY0 = 120;
        CGdBusinessRecord way, department;
        way.BULD = QStringLiteral("01");
        way.MY0 = 1200;
        department.DEP = QStringLiteral("D1");
        department.FUN = QStringLiteral("1");
        department.US = QStringLiteral("01");
        department.USEP = 100;
        context->shares[0] = {way};
        context->shares[1] = {department};
        edited.SetSaveContext(context);
        auto pictures = std::make_shared<CImageDataArray>();
        for (int i = 0; i < 200; ++i)
            pictures->append(CImageData(QStringLiteral("png"), QByteArray(100000, char('a' + i % 26))));
        edited.SetPictures(pictures);
        std::printf("started\n");
        std::fflush(stdout);
        QString message;
        if (edited.DoModify(&db, 0, stored, false, &message))
            std::printf("saved\n");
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
