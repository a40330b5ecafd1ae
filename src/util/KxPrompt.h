#pragma once
// The one way every layer talks to the person at the screen: messages, questions,
// choices, file and folder pickers, busy cursor and progress. The program installs a
// window implementation; tests install a scripted one; without either, answers are
// the defaults and messages go to the log.

#include <QString>
#include <QStringList>

// Message box styles and answers, with the values the suite has always used.
constexpr unsigned MB_OK = 0x00000000u;
constexpr unsigned MB_OKCANCEL = 0x00000001u;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x00000002u;
constexpr unsigned MB_YESNOCANCEL = 0x00000003u;
constexpr unsigned MB_YESNO = 0x00000004u;
constexpr unsigned MB_RETRYCANCEL = 0x00000005u;
constexpr unsigned MB_TYPEMASK = 0x0000000Fu;
constexpr unsigned MB_ICONHAND = 0x00000010u;
constexpr unsigned MB_ICONERROR = MB_ICONHAND;
constexpr unsigned MB_ICONSTOP = MB_ICONHAND;
constexpr unsigned MB_ICONQUESTION = 0x00000020u;
constexpr unsigned MB_ICONEXCLAMATION = 0x00000030u;
constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr unsigned MB_ICONASTERISK = 0x00000040u;
constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr unsigned MB_ICONMASK = 0x000000F0u;
constexpr unsigned MB_DEFBUTTON1 = 0x00000000u;
constexpr unsigned MB_DEFBUTTON2 = 0x00000100u;
constexpr unsigned MB_DEFBUTTON3 = 0x00000200u;
constexpr unsigned MB_DEFMASK = 0x00000F00u;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Answer a style gives when nobody is there to ask: its default button, except that a
// question offering Retry is never answered Retry (nothing would change between tries).
int KxDefaultAnswer(unsigned type);

class IKxPromptService
{
public:
    virtual ~IKxPromptService();

    // A message with its icon and buttons; returns the ID of the button pressed.
    virtual int MessageBox(const QString& text, const QString& caption, unsigned type) = 0;
    // One item of a list; the index chosen, or -1 when cancelled.
    virtual int ChooseItem(const QStringList& choices, const QString& caption, const QString& label,
                           int preselected) = 0;
    // A line of text (a password when `password`); false when cancelled.
    virtual bool AskText(const QString& caption, const QString& label, QString& value, bool password) = 0;
    // File and folder pickers; an empty text when cancelled. `filter` is in Qt's form
    // ("文本文件 (*.txt);;所有文件 (*)").
    virtual QString AskOpenFile(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString AskSaveFile(const QString& caption, const QString& path, const QString& filter) = 0;
    virtual QString AskFolder(const QString& caption, const QString& dir) = 0;

    // Busy cursor, nested.
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    // Progress of a long job; SetProgress returns false when the user asked to stop.
    virtual void BeginProgress(const QString& title, int maximum) = 0;
    virtual bool SetProgress(int value, const QString& text) = 0;
    virtual void EndProgress() = 0;
};

// The service in force (never null) and its replacement; returns the previous one.
IKxPromptService& KxPrompt();
IKxPromptService* SetKxPromptService(IKxPromptService* service);

// The shorthand every layer calls.
int KxMessageBox(const QString& text, unsigned type = MB_OK | MB_ICONINFORMATION, const QString& caption = QString());
inline void KxError(const QString& text) { KxMessageBox(text, MB_OK | MB_ICONHAND); }
inline void KxWarning(const QString& text) { KxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }
inline void KxInfo(const QString& text) { KxMessageBox(text, MB_OK | MB_ICONINFORMATION); }
inline bool KxAskYesNo(const QString& text) { return KxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES; }
inline int KxAskYesNoCancel(const QString& text) { return KxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION); }

// Busy cursor for the life of the object.
class CKxBusyCursor
{
public:
    CKxBusyCursor() { KxPrompt().BeginBusy(); }
    ~CKxBusyCursor() { KxPrompt().EndBusy(); }
    CKxBusyCursor(const CKxBusyCursor&) = delete;
    CKxBusyCursor& operator=(const CKxBusyCursor&) = delete;
};

// Progress for the life of the object.
class CKxProgress
{
public:
    CKxProgress(const QString& title, int maximum) { KxPrompt().BeginProgress(title, maximum); }
    ~CKxProgress() { KxPrompt().EndProgress(); }
    bool Step(int value, const QString& text = QString()) { return KxPrompt().SetProgress(value, text); }
    CKxProgress(const CKxProgress&) = delete;
    CKxProgress& operator=(const CKxProgress&) = delete;
};
