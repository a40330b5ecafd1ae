#pragma once
// The logged-in operator's function rights. A right code is four characters: the module's
// type number in two digits and the module's two-character function code. A right is held
// when its code is empty or is one of the codes of the rights text.

#include <QString>

bool HasRight(const QString& code);
// The module number in two digits followed by `code`; TRUE for an empty code.
bool HasModuleRight(int module, const QString& code);
