#pragma once
// Where one connection goes: server (for ODBC the data-source name, for PostgreSQL "host",
// "host:port" or "(local)"), user, password and database.

#include <QString>

class CKxConnectInfo
{
public:
    explicit CKxConnectInfo(int type = 0) { SetDefaults(type); }

    // The defaults of a back-end kind: server "MQIS" for kind 1 and "(local)" otherwise,
    // user "sa", no password, database "master". The server kinds map "sa" and "master" to
    // the server's own administrative role and maintenance database when they connect.
    void SetDefaults(int type);

    QString server;
    QString user;
    QString password;
    QString database;
};
