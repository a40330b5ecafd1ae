#pragma once
// The window implementation of the prompt service: message boxes with the suite's icons
// and buttons, the choice dialog, text questions, file and folder pickers, the busy cursor
// and a progress window with a stop button.

#include "KxPrompt.h"

#include <QPointer>

#include <functional>

class QMessageBox;
class QProgressDialog;

class CQtPromptService final : public IKxPromptService
{
public:
    CQtPromptService();
    ~CQtPromptService() override;

    int MessageBox(const QString& text, const QString& caption, unsigned type) override;
    int ChooseItem(const QStringList& choices, const QString& caption, const QString& label, int preselected) override;
    bool AskText(const QString& caption, const QString& label, QString& value, bool password) override;
    QString AskOpenFile(const QString& caption, const QString& dir, const QString& filter) override;
    QString AskSaveFile(const QString& caption, const QString& path, const QString& filter) override;
    QString AskFolder(const QString& caption, const QString& dir) override;
    void BeginBusy() override;
    void EndBusy() override;
    void BeginProgress(const QString& title, int maximum) override;
    bool SetProgress(int value, const QString& text) override;
    void EndProgress() override;

    // The message box for `type`, not yet shown (tests look at its icon and buttons).
    static QMessageBox* CreateMessageBox(const QString& text, const QString& caption, unsigned type, QWidget* parent);
    // The caption used when a message names none.
    // The product's name the program sets at start-up, else the program's display name.
    static QString DefaultCaption();
    static void SetDefaultCaption(const QString& caption);
    // The folder file dialogs open in when the caller names none (the data folder); a bare
    // file name is put in it.
    static void SetDefaultFolder(std::function<QString()> folder);
    static QString StartPath(const QString& path);

private:
    QPointer<QProgressDialog> m_progress;
    int m_busy = 0;
};
