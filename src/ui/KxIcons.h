#pragma once
// Icons by resource number. Windows name their icons by the numbers of the suite's resources
// (row images of lists and trees, dialog icons); a module registers the picture it wants
// for a number, and a number nobody registered gets a standard picture of the style.

#include <QIcon>

void KxRegisterIcon(int id, const QIcon& icon);
QIcon KxLoadIcon(int id);
