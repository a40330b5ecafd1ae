#pragma once
// A new data file of a book: the first year (optionally from an example data file), the next
// year with the previous year's data carried over and the previous year locked, a conversion
// of a data file to the other back end, or a copy of a data file under a new year. The
// new-data-file dialog shows these values and runs Create as its accept check.
//
// A book is a folder on the file back end, each year the file "<year>.vuz" in it; on a server
// a book is a four-digit number and each year the database "vuz<book><year>".
//
// Whatever fails after the new file was made leaves no half-made file behind: it is dropped,
// and the previous year is locked only when every module carried its items.

#include "KxConnectInfo.h"

#include <QString>
#include <QStringList>

#include <functional>

class CKxDatabase;
class CKxOperaters;

// --- carry-forward finishers ---
// Changes of the previous year that wait until every module has carried into the new one (a
// module's step registers them while it runs). CNewDataFile::CarryForward runs the pending
// ones in registration order under the previous year's write lock, in one transaction with the
// closing of its last month, and drops them all when the carry-over fails.
using KxCarryForwardFinisher = std::function<bool(CKxDatabase* previous, QString* message)>;
void AddCarryForwardFinisher(const QString& name, KxCarryForwardFinisher finisher);
void ClearCarryForwardFinishers();
// Runs and drops the pending finishers in the previous year's open transaction; FALSE at the
// first that fails.
[[nodiscard]] bool RunCarryForwardFinishers(CKxDatabase* previous, QString* message);

class CNewDataFile
{
public:
    enum Mode { ModeNew = 0, ModeConvert = 1, ModeCopy = 2 };
    // Controls a failed check points at.
    enum { kLocationControl = 1155, kYearControl = 1105 };

    // `info` carries the server, user and password of the server kinds.
    CNewDataFile(int kind, const QString& currentPath, const CKxConnectInfo& info, bool automatic);

    // Proves the administrator's password of a file: gets the prompt text and the operator,
    // answers TRUE when the right password was given. The dialog sets its password dialog;
    // without one the prompt service asks.
    using PasswordCheck = std::function<bool(const QString& prompt, const CKxOperaters& admin)>;
    void SetPasswordCheck(PasswordCheck check) { m_passwordCheck = std::move(check); }

    // ----- What the dialog shows -----------------------------------------------------------
    // The location and year proposed at the start: the current file's book, and the year
    // after the book's last one.
    void Initialise();
    // The year after the newest year file of the location, or this year when there is none;
    // sets whether a previous year exists (and so whether examples are offered).
    void ProposeYear();
    // The next free four-digit book number on the server; "0001" when there is none, empty
    // without a connection.
    QString NextFreeBookNumber();
    // The example data files below the example folder: the first entry is none.
    void FillExamples();

    // ----- The accept check ----------------------------------------------------------------
    // Makes the new file; FALSE keeps the dialog open with the focus on GetFocusControl().
    [[nodiscard]] bool Create();

    // The new file's name (path or database) for the location and year.
    QString MakeDataName(const QString& year) const;

    int m_nKind;
    int m_nSourceKind;
    QString m_strCurrentPath;
    CKxConnectInfo m_info;
    CKxConnectInfo m_sourceInfo;
    QString m_strSource;
    QString m_strLocation;
    QString m_strYear;
    QString m_strExampleFolder;
    QStringList m_examplePaths;
    QStringList m_exampleYears;
    QStringList m_exampleTexts;
    int m_nExample = 0;          // the chosen entry; 0 none
    bool m_bExamplesEnabled = false;
    int m_nMode = ModeNew;
    bool m_bAutomatic;
    bool m_bAskToOpen = true;
    // A first year made without a question and without carrying from a previous year in the
    // same folder (a book filled by a conversion from another program).
    bool m_bStandaloneYear = false;
    bool m_bOpenNow = false;
    bool m_bPreviousExists = false;
    QString m_strNewFile;

    int GetFocusControl() const { return m_nFocus; }

private:
    bool Fail(int control, const QString& message);
    // After the new file exists: a failure drops it.
    bool Abandon(CKxDatabase& next, const QString& message);
    bool CheckAdministrator(CKxDatabase* db, const QString& fileName, const QString& prompt);
    bool CopyEveryTable(CKxDatabase* source, CKxDatabase* target);
    void CarryForward(CKxDatabase& previous, CKxDatabase& next, const QString& previousYear);
    [[nodiscard]] bool UseExample(CKxDatabase& next);
    // The modules' defaults and the data-version stamp; FALSE when one failed.
    [[nodiscard]] bool InitialiseFirstYear(CKxDatabase& next);
    CKxConnectInfo MasterInfo(const CKxConnectInfo& info) const;

    PasswordCheck m_passwordCheck;
    int m_nFocus = 0;
};
