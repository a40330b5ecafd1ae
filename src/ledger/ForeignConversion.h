#pragma once
// Converts one account set of another maker into a new book: a folder named after the unit
// beside the target, with one data file per year. The book is built in a temporary folder
// beside it, each year in one transaction on its new file, and takes the place of an older
// book of that name (after the user agreed to replace it) only when every year converted;
// otherwise nothing is kept and the older book stays as it was.

#include "ForeignAccountSet.h"
#include "KxConnectInfo.h"

#include <QString>
#include <QStringList>

#include <functional>

class CForeignConversion
{
public:
    // The sources of a set are opened read-only on the back end `sourceKind` with `sourceInfo`.
    CForeignConversion(int sourceKind, const CKxConnectInfo& sourceInfo);

    // A unit name as one plain folder name: no separator, control character or leading ".",
    // "未命名" when nothing is left.
    static QString BookFolderName(const QString& unitName);

    // Right "37" of the ledger, the target, the question on an existing book, every year, and
    // the closing message. TRUE when the book was made.
    [[nodiscard]] bool Convert(const CForeignAccountSet& set, const QString& target);

    // After Convert: the book folder, per year left out the year and the reason, and the
    // converters' notes on years that converted (shown in the closing message).
    QString m_strBookFolder;
    QStringList m_failures;
    QStringList m_notes;

    // Tests break a year in its middle: called with the year after its source was converted
    // and before it is committed; FALSE fails the year as a failing write would.
    static std::function<bool(int)>& YearHook();

private:
    // One year into a new file in `folder`; the reason in `message` when it fails.
    bool ConvertYear(const CForeignAccountSet& set, int index, const QString& folder, QString* message);
    // Puts the finished book in place of the old one.
    bool ReplaceBook(const QString& built);

    int m_nSourceKind;
    CKxConnectInfo m_sourceInfo;
};
