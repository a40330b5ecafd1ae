#pragma once
// Batch changes of one month's payroll rows for chosen employees: moving them to another
// payroll department or paying agency, or deleting them. The rows of an employee are those
// of the month, the current unit and (when given) the sheet style. Each operation is one
// transaction over all the employees, run by a caller that holds the write lock "GzBook".

#include <QString>
#include <QStringList>

class CKxDatabase;

// Whether the batch operations may run on the month (six digits): payroll right "04", the
// year may be changed in this data file and the month is not closed. FALSE with the reason.
bool CanChangeGzMonth(const QString& month, QString* reason = nullptr);

// Sets DW (`department`) or BANK (`agency`) of the employees' rows; BNO stays. `label` is the
// code-and-name text for the log. FALSE with the reason; nothing is then changed.
[[nodiscard]] bool ChangeGzDepartment(CKxDatabase* db, const QString& month, const QString& style,
                                      const QStringList& employees, const QString& department, const QString& label,
                                      QString* message);
[[nodiscard]] bool ChangeGzAgency(CKxDatabase* db, const QString& month, const QString& style,
                                  const QStringList& employees, const QString& agency, const QString& label,
                                  QString* message);
[[nodiscard]] bool DeleteGzEmployeeRows(CKxDatabase* db, const QString& month, const QString& style,
                                        const QStringList& employees, QString* message);
