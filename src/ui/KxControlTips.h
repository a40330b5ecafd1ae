#pragma once
// Tool tips of dialog controls: a standard text by the kind of control, for controls that
// have no tip of their own.

#include <QString>

#include <functional>

class QWidget;

QString KxStandardControlTip(const QWidget* control);
// Gives each numbered control of `root` without a tip the text `tipOf` answers for its number.
void KxApplyControlTips(QWidget* root, const std::function<QString(int)>& tipOf);
