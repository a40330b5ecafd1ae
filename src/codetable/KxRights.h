#pragma once
// The logged-in operator's function rights. A right code is four characters: the module's
// type number in two digits and the module's two-character function code. A right is held
// when its code is empty or is one of the codes of the rights text.
//
// Operations check their right where they run, through RequireRight, not only in the window
// that offers them.

#include <QString>

bool HasRight(const QString& code);
// The module number in two digits followed by `code`; TRUE for an empty code.
bool HasModuleRight(int module, const QString& code);

// The module number of RequireRight for what only the system administrator (operator "101")
// may do: operators, their rights, menus and other operators' passwords.
inline constexpr int kAdministratorOnly = -1;
// TRUE when the logged-in operator may go on: he holds the module's right (HasModuleRight),
// or for kAdministratorOnly he is the administrator. Otherwise FALSE with the reason in
// `reason` (when given); the caller changes nothing.
bool RequireRight(int module, const QString& right, QString* reason = nullptr);
