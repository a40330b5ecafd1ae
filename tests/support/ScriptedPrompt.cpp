/*
 * Plays the user in tests: a queue of expected questions with their answers takes the place of the
 * prompt service. The Expect methods fill the queue, and the program's questions go through Take,
 * which accepts them strictly in that order. A question that does not fit becomes a test failure
 * and gets a harmless answer, so the code under test runs on instead of waiting.
 */
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace {
// Indexed by the number of the Kind, so the names must stay in the order of that enumeration.
const char* KindName(int kind)
{
    static const char* names[] = {"message", "choice", "text question", "open-file picker", "save-file picker",
                                  "folder picker"};
    return names[kind];
}
} // namespace

CScriptedPrompt::CScriptedPrompt()
{
    m_previous = SetKxPromptService(this);
}

// Steps left over are reported before the earlier service returns. Objects of this class must
// therefore end in the reverse order of their making.
CScriptedPrompt::~CScriptedPrompt()
{
    Verify();
    SetKxPromptService(m_previous);
}

CScriptedPrompt& CScriptedPrompt::ExpectMessage(const QString& text, int answer, unsigned icon)
{
    m_script.append({Kind::Message, text, answer, icon, {}, true});
    return *this;
}

CScriptedPrompt& CScriptedPrompt::ExpectChoice(const QString& text, int index)
{
    m_script.append({Kind::Choice, text, index, 0, {}, true});
    return *this;
}

CScriptedPrompt& CScriptedPrompt::ExpectText(const QString& text, const QString& value, bool ok)
{
    m_script.append({Kind::Text, text, 0, 0, value, ok});
    return *this;
}

CScriptedPrompt& CScriptedPrompt::ExpectOpenFile(const QString& path)
{
    m_script.append({Kind::OpenFile, {}, 0, 0, path, true});
    return *this;
}

CScriptedPrompt& CScriptedPrompt::ExpectSaveFile(const QString& path)
{
    m_script.append({Kind::SaveFile, {}, 0, 0, path, true});
    return *this;
}

CScriptedPrompt& CScriptedPrompt::ExpectFolder(const QString& path)
{
    m_script.append({Kind::Folder, {}, 0, 0, path, true});
    return *this;
}

CScriptedPrompt& CScriptedPrompt::StopProgressAt(int value)
{
    m_stopAt = value;
    return *this;
}

// Clears the script after reporting, so a second call, such as the destructor's, does not report
// the same steps again.
void CScriptedPrompt::Verify()
{
    for (const Step& step : m_script)
        ADD_FAILURE() << "Expected " << KindName(int(step.kind)) << " was never shown: \""
                      << step.text.toStdString() << "\"";
    m_script.clear();
}

// Notes every question in m_shown, then compares it with the first step. The expected text need
// only be part of the one shown, and an empty text fits any question of the right kind. On false
// `step` is left untouched and the caller gives its own fallback.
bool CScriptedPrompt::Take(Kind kind, const QString& shown, Step& step)
{
    m_shown.append(QString::fromLatin1(KindName(int(kind))) + QStringLiteral(": ") + shown);
    if (m_script.isEmpty()) {
        ADD_FAILURE() << "Unexpected " << KindName(int(kind)) << ": \"" << shown.toStdString() << "\"";
        return false;
    }
    const Step& next = m_script.first();
    if (next.kind != kind || !shown.contains(next.text)) {
        ADD_FAILURE() << "Expected " << KindName(int(next.kind)) << " \"" << next.text.toStdString()
                      << "\" but got " << KindName(int(kind)) << ": \"" << shown.toStdString() << "\"";
        m_script.removeFirst(); // one fault, one failure: the script goes on with the next step
        return false;
    }
    step = m_script.takeFirst();
    return true;
}

int CScriptedPrompt::MessageBox(const QString& text, const QString& caption, unsigned type)
{
    Step step;
    if (!Take(Kind::Message, text, step))
        return KxDefaultAnswer(type);
    // An expected icon of 0 means that the icon is not checked.
    if (step.icon != 0 && (type & MB_ICONMASK) != step.icon)
        ADD_FAILURE() << "Message \"" << text.toStdString() << "\" has icon 0x" << std::hex << (type & MB_ICONMASK)
                      << ", expected 0x" << step.icon;
    Q_UNUSED(caption);
    return step.answer;
}

int CScriptedPrompt::ChooseItem(const QStringList& choices, const QString& caption, const QString& label, int)
{
    Step step;
    // -1 stands for no choice made.
    if (!Take(Kind::Choice, caption + QLatin1Char(' ') + label, step))
        return -1;
    if (step.answer >= choices.size())
        ADD_FAILURE() << "Choice " << step.answer << " is past the " << choices.size() << " offered";
    return step.answer;
}

bool CScriptedPrompt::AskText(const QString& caption, const QString& label, QString& value, bool)
{
    Step step;
    if (!Take(Kind::Text, caption + QLatin1Char(' ') + label, step))
        return false;
    // A cancelled question leaves the caller's value as it was.
    if (step.ok)
        value = step.value;
    return step.ok;
}

QString CScriptedPrompt::AskOpenFile(const QString& caption, const QString&, const QString&)
{
    Step step;
    return Take(Kind::OpenFile, caption, step) ? step.value : QString();
}

QString CScriptedPrompt::AskSaveFile(const QString& caption, const QString&, const QString&)
{
    Step step;
    return Take(Kind::SaveFile, caption, step) ? step.value : QString();
}

QString CScriptedPrompt::AskFolder(const QString& caption, const QString&)
{
    Step step;
    return Take(Kind::Folder, caption, step) ? step.value : QString();
}

void CScriptedPrompt::BeginProgress(const QString& title, int)
{
    m_shown.append(QStringLiteral("progress: ") + title);
}

bool CScriptedPrompt::SetProgress(int value, const QString&)
{
    // A negative m_stopAt never stops. With 5, progress 4 goes on and 5 or more returns false.
    return m_stopAt < 0 || value < m_stopAt;
}
