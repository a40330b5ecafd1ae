#pragma once
// The suite's Chinese default font. Forms and reports ask for "宋体"; where it is not
// installed, a CJK family that is stands in for it, so that Chinese text renders on a fresh
// machine.

#include <QString>

// "宋体" when installed, else the first installed of the stand-ins, else the system's family.
QString KxDefaultFontFamily();
// Makes that family the application's default and lets "宋体" resolve to it.
void KxApplyDefaultFont();
