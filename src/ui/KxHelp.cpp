/*
 * Opens help/index.html from the program's own directory in the desktop's viewer, with a message
 * when the page is absent or cannot be opened.
 */
#include "KxHelp.h"

#include "KxPrompt.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

bool KxShowHelp(const QString& topic)
{
    const QString page = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/index.html"));
    if (!QFileInfo::exists(page)) {
        KxWarning(QString::fromUtf8("找不到帮助文件“%1”！").arg(QDir::toNativeSeparators(page)));
        return false;
    }
    QUrl url = QUrl::fromLocalFile(page);
    // The topic becomes the URL's fragment: "print" opens index.html#print.
    if (!topic.isEmpty())
        url.setFragment(topic);
    if (!QDesktopServices::openUrl(url)) {
        KxWarning(QString::fromUtf8("打开帮助文件“%1”失败！").arg(QDir::toNativeSeparators(page)));
        return false;
    }
    return true;
}
