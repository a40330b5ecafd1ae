#pragma once
// The suite's printers: named sets of print settings kept in the data file (SYSCSTAB rows of
// group 4001), never spooler devices. Every per-printer row of KXFONT, KXPAGESET, FIELDWIDTH
// and SYSPRTCS carries its printer's name in LPO; a data file without printers keeps its
// settings under the empty name. Adding, renaming, deleting and pasting need right "11" of the
// system-management module, checked here.

#include <QString>
#include <QStringList>

class CKxDatabase;

// The tables whose rows belong to one printer, in the order they are moved.
QStringList PrinterSettingsTables();

// A name as stored: without surrounding blanks, tabs and line breaks.
QString TrimPrinterName(const QString& name);
// A typed name as kept: at most 30 bytes of whole characters, then trimmed.
QString CutPrinterName(const QString& typed);

// Each true on success; on failure the reason was shown and the data file is as it was.
[[nodiscard]] bool AddPrinter(CKxDatabase* db, const QString& name);
[[nodiscard]] bool RenamePrinter(CKxDatabase* db, const QString& oldName, const QString& newName);
[[nodiscard]] bool DeletePrinter(CKxDatabase* db, const QString& name);

// The settings rows of `oldName` get `newName`; callers run it inside their transaction.
[[nodiscard]] bool MovePrinterSettings(CKxDatabase* db, const QString& oldName, const QString& newName);
[[nodiscard]] bool DeletePrinterSettings(CKxDatabase* db, const QString& name);
// The rows of `name` from another data file (a table missing on either side is skipped).
[[nodiscard]] bool CopyPrinterSettings(CKxDatabase* source, CKxDatabase* target, const QString& name);
