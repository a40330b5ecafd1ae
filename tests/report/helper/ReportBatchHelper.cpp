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
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxPrompt.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "KxbbData.h"
#include "OperatingEnvironment.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Nobody is there: every question is answered Yes.
class CYesPrompt final : public IKxPromptService
{
public:
    CYesPrompt() : m_previous(SetKxPromptService(this)) {}
    ~CYesPrompt() override { SetKxPromptService(m_previous); }
    CYesPrompt(const CYesPrompt&) = delete;
    CYesPrompt& operator=(const CYesPrompt&) = delete;
    int MessageBox(const QString& text, const QString&, unsigned type) override
    {
        last = text;
        return (type & 0x0F) == MB_YESNOCANCEL ? IDYES : IDOK;
    }
    int ChooseItem(const QStringList&, const QString&, const QString&, int) override { return -1; }
    bool AskText(const QString&, const QString&, QString&, bool) override { return false; }
    QString AskOpenFile(const QString&, const QString&, const QString&) override { return QString(); }
    QString AskSaveFile(const QString&, const QString&, const QString&) override { return QString(); }
    QString AskFolder(const QString&, const QString&) override { return QString(); }
    void BeginBusy() override {}
    void EndBusy() override {}
    void BeginProgress(const QString&, int) override {}
    bool SetProgress(int, const QString&) override { return true; }
    void EndProgress() override {}
    QString last;

private:
    IKxPromptService* m_previous;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    CYesPrompt prompt;
    const int kind = std::atoi(argv[1]);
    CKxConnectInfo info(kind);
    info.server = QString::fromLocal8Bit(argv[3]);
    info.user = QString::fromLocal8Bit(argv[4]);
    info.password = qEnvironmentVariable("KX_HELPER_PASSWORD");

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
