// A second program that calculates the sub-reports of report 1 over and over from the
// catalogue, so that the report tests can kill it in the middle of a batch.
//
//   kx_report_batch_helper <kind> <database> <server> <user>   (password in KX_HELPER_PASSWORD)
//
// Round n sets every fetch formula of the master report to the number n and calculates all
// its sub-reports for the whole book; after each round it prints "calculated <n>". It runs
// until it is killed.

#include "BbDataType.h"
#include "FormLayer.h"
#include "HelperProgram.h"
#include "KxPrompt.h"
#include "KxTransaction.h"
#include "KxbbData.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Nobody is there: every question is answered Yes.
class CYesPrompt final : public KxHelperProgram::CUnattendedPrompt
{
public:
    int MessageBox(const QString& text, const QString&, unsigned type) override
    {
        last = text;
        return (type & 0x0F) == MB_YESNOCANCEL ? IDYES : IDOK;
    }
    QString last;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    CYesPrompt prompt;
    CKxDatabase db(KxHelperProgram::KindArg(argv));
    if (!KxHelperProgram::OpenFromArgs(db, argv))
        return 1;
    COperatingEnvironment env;
    KxHelperProgram::SetUpOperator(env, db, QString::fromLocal8Bit(argv[2]), 2026,
                                   QStringLiteral("0301 0302 0303 0304 0305 0012"));
    InitFormLayer();
    InitReportLayer();
    CBbDataType module;
    module.m_nType = kReportModule;
    KxContext().AddModule(&module);

    for (int round = 1;; ++round) {
        CKxbbData master;
        if (!master.LoadFromTables(nullptr, 1, QString(), false, &db)) {
            std::printf("not loaded\n");
            return 1;
        }
        for (QString& text : master.arrCellText)
            text = QString(CKxbbData::kPartSeparator) + QString::number(round) + CKxbbData::kPartSeparator;
        CKxTransaction tx(&db);
        if (!tx.IsActive() || !master.SaveTexts(1, &db) || !tx.Commit()) {
            std::printf("not saved\n");
            return 1;
        }
        if (!module.CalculateReportsFor(1, QString())) {
            std::printf("not calculated: %s\n", qPrintable(prompt.last));
            return 1;
        }
        std::printf("calculated %d\n", round);
        std::fflush(stdout);
    }
}
