/*
 * Converts the build's key and server macros into key bytes and an address.
 */
#include "UpgradeBuildSettings.h"

#include "UpgradeSignature.h"

QByteArray UpgradeBuiltInPublicKey()
{
    return CUpgradeSignature::KeyFromHex(QStringLiteral(KX_UPGRADE_PUBLIC_KEY));
}

QString UpgradeDefaultServer()
{
    return QStringLiteral(KX_UPGRADE_SERVER);
}
