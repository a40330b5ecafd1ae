#pragma once
// Another book's data for report formulas and consolidations. Only the application knows its
// books, their operators and their rights: it installs the gate that decides whether the
// current operator may read a book and opens that book read-only. Without a gate no other
// book is read.

#include <QString>

#include <functional>
#include <memory>

class CKxDatabase;

// Formulas and consolidations read another book with the report module's (3) query right.
inline constexpr int kOtherBookModule = 3;
inline constexpr char kOtherBookRight[] = "02";

// `name` is a data file's path or a server database's name. The book open read-only, or null
// with the reason (shown in the cell) in `error`.
using KxOtherBookGate = std::function<std::unique_ptr<CKxDatabase>(const QString& name, int module,
                                                                   const QString& right, QString* error)>;

// Installs `gate` (empty: none); returns the one installed before.
KxOtherBookGate SetKxOtherBookGate(KxOtherBookGate gate);
// Through the installed gate; without one every other book is refused.
std::unique_ptr<CKxDatabase> KxOpenOtherBook(const QString& name, QString* error);
// The reason of the last refusal through KxOpenOtherBook, once (for a reader that only learns
// that a book's data did not load).
QString KxTakeOtherBookRefusal();
