/*
 * Answers HTTP requests on the local machine from bytes held in memory. Start must succeed before
 * Address gives a usable port; after that the event loop drives the work. Each connection gathers
 * its request until the head is complete, then the path is recorded and either answered from
 * m_files or, when stalled, left waiting.
 */
#include "LoopbackHttpServer.h"

#include <QTcpSocket>
#include <QUrl>

LoopbackHttpServer::LoopbackHttpServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::OnConnection);
}

bool LoopbackHttpServer::Start()
{
    // Port 0 lets the system pick a free port, so servers in parallel tests do not collide.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackHttpServer::Address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void LoopbackHttpServer::OnConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() {
            // A request head can arrive in several pieces, so the bytes so far are kept on the
            // socket itself and vanish with it.
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", request);
            if (!request.contains("\r\n\r\n"))
                return;
            const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
            // Decoding turns an escaped path back into the plain text, such as one with Chinese
            // letters, under which Put stored it.
            const QString path = QUrl::fromPercentEncoding(words.value(1));
            m_requests << path;
            if (m_stalled.contains(path))
                return;
            QByteArray answer;
            if (words.value(0) == "GET" && m_files.contains(path)) {
                const QByteArray body = m_files.value(path);
                answer = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body;
            } else {
                answer = "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
            }
            socket->write(answer);
            socket->disconnectFromHost();
        });
    }
}
