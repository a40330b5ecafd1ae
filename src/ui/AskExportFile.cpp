#include "AskExportFile.h"

#include "KxPrompt.h"
#include "KxUiSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>

QString KxExportTypeCaption(int type)
{
    switch (type) {
    case 0: return QString::fromUtf8("文本文件(*.txt)");
    case 1: return QString::fromUtf8("Excel文件(*.xlsx)");
    case 2: return QString::fromUtf8("数据库文件(*.db)");
    default: return QString();
    }
}

QString KxExportTypeExtension(int type)
{
    switch (type) {
    case 0: return QStringLiteral("txt");
    case 1: return QStringLiteral("xlsx");
    case 2: return QStringLiteral("db");
    default: return QString();
    }
}

namespace {

// Whether the export can put a new file in the place of `info`'s: it writes the new one
// beside it under a temporary name and then renames it over the old one. Trying that first
// step tells what permissions alone do not (a read-only file system, a name too long for a
// temporary beside it), for every user, the system's administrator too.
bool CanReplace(const QFileInfo& info)
{
    if (!info.isWritable())
        return false;
    // A named file, as the replacing step makes one (an unnamed temporary proves nothing).
    const QString suffix = QString::number(QRandomGenerator::global()->generate() % 1000000, 10).rightJustified(6, u'0');
    QFile beside(info.absoluteFilePath() + u'.' + suffix);
    if (!beside.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    beside.close();
    return beside.remove();
}

} // namespace

bool AskExportFile(QString& path, int& type, const QList<int>& types)
{
    if (types.isEmpty())
        return false;
    const QString folder = KxReadUiSetting(QString(), QStringLiteral("SaveAsDir"));
    bool ok = false;
    int remembered = KxReadUiSetting(QString(), QStringLiteral("SaveAsType")).toInt(&ok);
    if (!ok || !types.contains(remembered))
        remembered = types.first();

    QString proposed = QFileInfo(path).completeBaseName();
    if (!proposed.isEmpty())
        proposed += QLatin1Char('.') + KxExportTypeExtension(remembered);
    const QString startDir = !folder.isEmpty() ? folder : QFileInfo(path).absolutePath();
    if (!startDir.isEmpty())
        proposed = QDir(startDir).filePath(proposed);

    // The type remembered last is offered first.
    QStringList filters{KxExportTypeCaption(remembered).replace(QLatin1Char('('), QStringLiteral(" ("))};
    for (int t : types) {
        if (t != remembered)
            filters << KxExportTypeCaption(t).replace(QLatin1Char('('), QStringLiteral(" ("));
    }
    const QString chosen = KxPrompt().AskSaveFile(QString::fromUtf8("另存为"), proposed, filters.join(QStringLiteral(";;")));
    if (chosen.isNull())
        return false;
    const QFileInfo info(chosen);
    if (info.fileName().trimmed().isEmpty() && !info.isDir()) {
        KxError(QString::fromUtf8("空文件名！"));
        return false;
    }
    if (info.isDir())
        return false;

    int chosenType = -1;
    for (int t : types) {
        if (info.suffix().compare(KxExportTypeExtension(t), Qt::CaseInsensitive) == 0)
            chosenType = t;
    }
    if (chosenType < 0) {
        KxError(QString::fromUtf8("“%1”，文件名不正确，没有带正确的扩展（类型）名！").arg(chosen));
        return false;
    }
    if (info.exists() && !CanReplace(info)) {
        KxError(QString::fromUtf8("删除文件“%1”失败！").arg(chosen));
        return false;
    }
    KxWriteUiSetting(QString(), QStringLiteral("SaveAsDir"), info.absolutePath());
    KxWriteUiSetting(QString(), QStringLiteral("SaveAsType"), QString::number(chosenType));
    path = info.absoluteFilePath();
    type = chosenType;
    return true;
}
