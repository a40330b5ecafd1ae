#pragma once
// The separator of the parts of a cell text.

#include <QString>

inline const QString S(QChar(1));
