#pragma once
// A small HTTP server on 127.0.0.1 for the upgrader's tests: answers GET with the bytes put
// under a path, 404 otherwise; a path can be made to stall (headers never sent).

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpServer>

class LoopbackHttpServer : public QObject
{
public:
    LoopbackHttpServer();
    bool Start();
    QString Address() const; // "http://127.0.0.1:<port>"

    void Put(const QString& path, const QByteArray& body) { m_files.insert(path, body); }
    void Remove(const QString& path) { m_files.remove(path); }
    void Stall(const QString& path) { m_stalled.insert(path); }
    QStringList Requests() const { return m_requests; }

private:
    void OnConnection();

    QTcpServer m_server;
    QMap<QString, QByteArray> m_files;
    QSet<QString> m_stalled;
    QStringList m_requests;
};
