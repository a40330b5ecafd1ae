#pragma once
// The upgrader's request to a running main program to close. Each main program listens on a
// local socket in the user's runtime folder, named after its program folder and process, and
// answers only a peer of its own user. On "close" it replies with its process id and runs its
// normal close (which may ask about unsaved work); when the user keeps it open it replies
// "refused". The upgrader asks every main program of the program folder and waits for each
// process to end.

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

class CCloseListener : public QObject
{
    Q_OBJECT
public:
    explicit CCloseListener(QObject* parent = nullptr);
    ~CCloseListener() override;

    // Starts listening for the program folder `programFolder`. FALSE when there is no runtime
    // folder or the socket cannot be made.
    [[nodiscard]] bool Listen(const QString& programFolder);
    QString SocketPath() const { return m_path; }

    // Runs the program's normal close; TRUE when the program is going to end.
    std::function<bool()> CloseHandler;

private:
    void OnConnection();

    QLocalServer m_server;
    QString m_path;
};

// The user's runtime folder ($XDG_RUNTIME_DIR, else the platform's); empty when none.
QString CloseRequestFolder();
// The socket name's beginning for a program folder.
QString CloseRequestPrefix(const QString& programFolder);

// Asks every main program listening for `programFolder` to close and waits up to `timeoutMs`
// for each to end. TRUE when none is left running; else `reason` says why.
[[nodiscard]] bool CloseRunningPrograms(const QString& programFolder, int timeoutMs, QString* reason);
