#pragma once
// What the build fixes: the public key of the server's signatures and the default server.

#include <QByteArray>
#include <QString>

// Empty when the build has no key (or a malformed one): nothing is then offered.
QByteArray UpgradeBuiltInPublicKey();
QString UpgradeDefaultServer();
