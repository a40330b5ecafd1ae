#pragma once
// Another book's data for report formulas and consolidations (the calculator's gate): a book
// of the application's log-in tree, read only when the current operator is an operator of it
// with the module's right there. A data file is opened read-only by path; a server database
// with the password file of the user's account or a password asked for that server and
// database, never with the session's password. A password that differs is asked once per
// session.

#include <QString>

#include <memory>

class CKxDatabase;

std::unique_ptr<CKxDatabase> OpenOtherBook(const QString& name, int module, const QString& right, QString* error);
// Forgets the passwords and the operators' proofs of this session (a new log-in).
void ForgetOtherBookPasswords();
