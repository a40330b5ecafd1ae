#pragma once
// The argument text the main program starts the upgrader with, and the offers made from the
// download server's version list.

#include "ProgramCatalogue.h"

#include <QList>
#include <QString>

// Byte-wise comparison of two version texts (UTF-8): negative, 0 or positive. "10.0" sorts
// before "9.0", as the version lists have always been compared.
int CompareVersionText(const QString& a, const QString& b);

class CUpgradeArguments
{
public:
    QString ProgramFolder;
    QString ProgramTitle;
    QString ProgramName;
    QString EditionLetter;
    QString Version;
    QString ProductCode;
    int MinorNumber = 0;
    int Permissions = 0;

    // Reads the text "<ignored>\n<folder>\n<title>\n<name>\n<edition>\n<version>\n<code>\n<minor>\n<permissions>";
    // fields past the end are empty (numbers 0). FALSE when the text holds no line feed: the
    // upgrader was not started by the main program.
    [[nodiscard]] bool Parse(const QString& text);

    // The version when it sorts before "4.0", else the edition letter and the version ("A6.5").
    QString ServerVersionName() const;
    bool AllowsFree() const { return (Permissions % 2) != 0; }
    bool AllowsPaid() const { return (Permissions / 2) != 0; }
    // The product code without the server version name's length of leading characters.
    QString ProductSuffix() const;
    // The title line: the program name, or "name(suffix版)" when the product code differs.
    QString TitleText() const;
    // The new folder of a paid upgrade to `versionName`: "name(versionName suffix版)".
    QString PaidFolderName(const QString& versionName) const;
};

class CUpgradeOffers
{
public:
    CProgramVersion Free; // empty Title: no offer
    CProgramVersion Paid;

    bool HasFree() const { return !Free.Title.isEmpty(); }
    bool HasPaid() const { return !Paid.Title.isEmpty(); }
    bool Any() const { return HasFree() || HasPaid(); }

    // The offers of `versions` (in list order) for the installed program, within its permissions.
    static CUpgradeOffers Compute(const CUpgradeArguments& args, const QList<CProgramVersion>& versions);
    // "免费升级：A6.5.3～A6.5.7版" and "付费升级：A6.5.3～7.0.2版".
    QString FreeText(const CUpgradeArguments& args) const;
    QString PaidText(const CUpgradeArguments& args) const;
};
