// Works an installation queue slowly, as the installer's window would, so that a test can kill
// it in the middle: "<medium> <program folder> <data folder>". Prints "job <n>" after each job.

#include "InstallQueue.h"
#include "KxPrompt.h"
#include "ProgramCatalogue.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

class CSilentPrompt : public IKxPromptService
{
public:
    int MessageBox(const QString& text, const QString&, unsigned) override
    {
        std::printf("message %s\n", text.toUtf8().constData());
        std::fflush(stdout);
        return IDOK;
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
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    CSilentPrompt prompt;
    SetKxPromptService(&prompt);
    CProgramCatalogue catalogue(QString::fromLocal8Bit(argv[1]));
    if (!catalogue.LoadInstallInfo())
        return 3;
    catalogue.ComputeSizes();
    for (CProgramEntry& e : catalogue.Entries()) {
        e.Selected = 1;
        for (CSampleDataFile& f : e.DataFiles)
            f.Selected = 1;
    }
    CInstallQueue queue(catalogue, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    queue.SetUninstallerSource(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Setup"));
    queue.SetYear(2024);
    queue.RunInstall();
    while (queue.Step() == CInstallQueue::State::Copying) {
        std::printf("job %d\n", queue.Current());
        std::fflush(stdout);
        // The test answers each job with a line before the next one runs, and kills the
        // program while it waits here or right after its answer, within the next job.
        char answer[16];
        if (!std::fgets(answer, sizeof answer, stdin))
            return 4;
    }
    return queue.EndRun() ? 0 : 1;
}
