#pragma once
// The fault tests' second program, run until it stops in the middle of its write (its first
// line of output says so) and killed there.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Starts `program` with `args` (the book's password in KX_HELPER_PASSWORD when given), waits
// for its first line and kills it. The line; empty when the program ended without one.
inline QByteArray KillHelperAtFirstLine(const QString& program, const QStringList& args,
                                        const QString& password = QString())
{
    QProcess helper;
    if (!password.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KX_HELPER_PASSWORD"), password);
        helper.setProcessEnvironment(env);
    }
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(program, args);
    if (!helper.waitForStarted(-1))
        return QByteArray();
    while (!helper.canReadLine()) {
        if (helper.state() == QProcess::NotRunning || !helper.waitForReadyRead(-1))
            break;
    }
    const QByteArray line = helper.readLine();
    helper.kill();
    helper.waitForFinished(-1);
    return line;
}
