#pragma once
// A prompt service for tests: it takes the messages a test expects, with their answers,
// in order. A message nobody expected, or one that differs from the next expected one,
// fails the test and shows its text; expected messages that were never shown fail the test
// when the script ends.

#include "KxPrompt.h"

#include <QList>
#include <QString>
#include <QStringList>

class CScriptedPrompt final : public IKxPromptService
{
public:
    // Installs itself for its lifetime; the previous service comes back afterwards.
    CScriptedPrompt();
    ~CScriptedPrompt() override;
    CScriptedPrompt(const CScriptedPrompt&) = delete;
    CScriptedPrompt& operator=(const CScriptedPrompt&) = delete;

    // The next message must contain `text` (and carry `icon` when it is not 0); it is answered
    // with `answer`.
    CScriptedPrompt& ExpectMessage(const QString& text, int answer = IDOK, unsigned icon = 0);
    // The next choice list (caption or label containing `text`) is answered with `index`.
    CScriptedPrompt& ExpectChoice(const QString& text, int index);
    // The next text question (label containing `text`) is answered with `value`, or cancelled.
    CScriptedPrompt& ExpectText(const QString& text, const QString& value, bool ok = true);
    // The next file or folder picker is answered with `path` (empty: cancelled).
    CScriptedPrompt& ExpectOpenFile(const QString& path);
    CScriptedPrompt& ExpectSaveFile(const QString& path);
    CScriptedPrompt& ExpectFolder(const QString& path);
    // The progress bar reports a stop request once it reaches `value`.
    CScriptedPrompt& StopProgressAt(int value);

    // Fails the test for every expectation still waiting, then forgets them.
    void Verify();
    // What was shown, in order ("message: ...", "choice: ...", ...).
    const QStringList& Shown() const { return m_shown; }
    int Pending() const { return int(m_script.size()); }
    int BusyDepth() const { return m_busy; }

    int MessageBox(const QString& text, const QString& caption, unsigned type) override;
    int ChooseItem(const QStringList& choices, const QString& caption, const QString& label, int preselected) override;
    bool AskText(const QString& caption, const QString& label, QString& value, bool password) override;
    QString AskOpenFile(const QString& caption, const QString& dir, const QString& filter) override;
    QString AskSaveFile(const QString& caption, const QString& path, const QString& filter) override;
    QString AskFolder(const QString& caption, const QString& dir) override;
    void BeginBusy() override { ++m_busy; }
    void EndBusy() override { --m_busy; }
    void BeginProgress(const QString& title, int maximum) override;
    bool SetProgress(int value, const QString& text) override;
    void EndProgress() override {}

private:
    enum class Kind { Message, Choice, Text, OpenFile, SaveFile, Folder };
    struct Step
    {
        Kind kind;
        QString text;
        int answer = 0;
        unsigned icon = 0;
        QString value;
        bool ok = true;
    };
    // Takes the next step when it is of `kind` and matches; fails the test otherwise.
    bool Take(Kind kind, const QString& shown, Step& step);

    QList<Step> m_script;
    QStringList m_shown;
    IKxPromptService* m_previous = nullptr;
    int m_busy = 0;
    int m_stopAt = -1;
};
