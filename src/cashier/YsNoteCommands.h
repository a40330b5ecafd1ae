#pragma once
// The register's commands on a selection of documents of one kind: deleting, and reviewing or
// cancelling the review. Each checks every document before it changes any, asks first, and
// writes the whole selection under the lock "YsMoney" in one transaction. Documents are named
// by their number as the register shows it (the way's first character in front for kinds 1
// and 2) and found by kind, way, the register's year (empty: any) and number in any unit.

#include <QString>
#include <QStringList>

class CKxDatabase;

// The register's right of the kind (50+2k); FALSE with "你没有%s操作权限！" without it.
[[nodiscard]] bool CheckYsNoteRight(int kind, QString* message);

// FALSE when refused or failed (`message`, which begins with the document's shown number when
// it is about one), or when the user said no (empty `message`).
[[nodiscard]] bool DeleteYsNotes(CKxDatabase* db, const QString& unit, int kind, const QString& year,
                                 const QStringList& shownNumbers, QString* message);
[[nodiscard]] bool ReviewYsNotes(CKxDatabase* db, int kind, const QString& year, const QStringList& shownNumbers,
                                 bool cancel, QString* message);
