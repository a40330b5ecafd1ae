#include "KxPrompt.h"

#include <QDebug>

IKxPromptService::~IKxPromptService() = default;

int KxDefaultAnswer(unsigned type)
{
    const unsigned def = (type & MB_DEFMASK) >> 8;
    static const int answers[][3] = {
        {IDOK, IDOK, IDOK},            // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},    // MB_OKCANCEL
        {IDABORT, IDABORT, IDIGNORE},  // MB_ABORTRETRYIGNORE: never retry unattended
        {IDYES, IDNO, IDCANCEL},       // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},           // MB_YESNO
        {IDCANCEL, IDCANCEL, IDCANCEL}, // MB_RETRYCANCEL: retrying alone would loop forever
    };
    const unsigned kind = type & MB_TYPEMASK;
    if (kind > 5 || def > 2)
        return IDOK;
    return answers[kind][def];
}

namespace {

// Used when no window and no test script is installed (command-line tools, early start-up):
// every message is logged and answered with its default button; nothing is chosen or picked.
class CLogPromptService final : public IKxPromptService
{
public:
    int MessageBox(const QString& text, const QString& caption, unsigned type) override
    {
        qWarning().noquote() << (caption.isEmpty() ? QString() : caption + QLatin1String(": ")) + text;
        return KxDefaultAnswer(type);
    }
    int ChooseItem(const QStringList&, const QString&, const QString&, int) override { return -1; }
    bool AskText(const QString&, const QString&, QString&, bool) override { return false; }
    QString AskOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString AskSaveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString AskFolder(const QString&, const QString&) override { return {}; }
    void BeginBusy() override {}
    void EndBusy() override {}
    void BeginProgress(const QString&, int) override {}
    bool SetProgress(int, const QString&) override { return true; }
    void EndProgress() override {}
};

CLogPromptService g_logService;
IKxPromptService* g_service = nullptr;

} // namespace

IKxPromptService& KxPrompt()
{
    return g_service ? *g_service : g_logService;
}

IKxPromptService* SetKxPromptService(IKxPromptService* service)
{
    IKxPromptService* old = g_service;
    g_service = service;
    return old;
}

int KxMessageBox(const QString& text, unsigned type, const QString& caption)
{
    return KxPrompt().MessageBox(text, caption, type);
}
