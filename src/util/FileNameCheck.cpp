#include "FileNameCheck.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

// Characters that no file or folder name of the suite may hold, so that books and files
// named after units stay usable on every system the data may travel to.
const QString kFileNameForbidden = QStringLiteral("*?\"<>|:");

} // namespace

CFileNameCheck::CFileNameCheck(const QString& path)
{
    Analyse(path);
}

CFileNameCheck::~CFileNameCheck() = default;

void CFileNameCheck::Analyse(const QString& path)
{
    m_path = path;
    m_path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_computer.clear();
    m_levels.clear();
    if (m_path.isEmpty()) {
        m_status = StatusEmpty;
        return;
    }
    QString rest = m_path;
    if (rest.size() >= 2 && rest.at(1) == QLatin1Char(':') && rest.at(0).isLetter() && rest.at(0).unicode() < 0x80) {
        m_status = StatusBadDrive;
        return;
    }
    if (rest.startsWith(QLatin1String("//"))) {
        rest = rest.mid(2);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        m_computer = slash < 0 ? rest : rest.left(slash);
        rest = slash < 0 ? QString() : rest.mid(slash);
        if (m_computer.isEmpty()) {
            m_status = StatusBadChars;
            return;
        }
    } else if (!rest.startsWith(QLatin1Char('/'))) {
        m_status = StatusNoDrive;
        return;
    }
    m_levels = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList names = m_levels;
    names << m_computer;
    for (const QString& level : std::as_const(names)) {
        for (QChar c : level) {
            if (c.unicode() < 0x20 || kFileNameForbidden.contains(c)) {
                m_status = StatusBadChars;
                return;
            }
        }
    }
    m_status = StatusValid;
}

int CFileNameCheck::CheckExisting()
{
    if (m_status == StatusValid && m_computer.isEmpty()) {
        const QFileInfo info(m_path);
        if (info.exists() && !info.isDir())
            m_status = StatusExists;
    }
    return m_status;
}

int CFileNameCheck::CreateFolder()
{
    if (m_status != StatusValid)
        return m_status;
    if (!m_computer.isEmpty()) {
        m_status = StatusCannotCreate;
        return m_status;
    }
    QString current;
    for (const QString& level : std::as_const(m_levels)) {
        current += QLatin1Char('/') + level;
        const QFileInfo info(current);
        if (info.isDir())
            continue;
        if (info.exists() || !QDir().mkdir(current)) {
            m_status = StatusCannotCreate;
            return m_status;
        }
    }
    return m_status;
}

int CFileNameCheck::CreateFolder(const QString& path)
{
    Analyse(path);
    return CreateFolder();
}

int CFileNameCheck::GetStatusText(QString& text) const
{
    text = StatusText(m_status);
    return m_status;
}

QString CFileNameCheck::StatusText(int status)
{
    switch (status) {
    case StatusValid:
        return QString();
    case StatusEmpty:
        return QStringLiteral("文件名为空！");
    case StatusExists:
        return QStringLiteral("文件名已存在！");
    case StatusOtherComputer:
        return QStringLiteral("非本机文件名！");
    case StatusBadDrive:
        return QStringLiteral("文件名中含有无效驱动器名！");
    case StatusNoDrive:
        return QStringLiteral("文件名无驱动器名！");
    case StatusBadChars:
        return QStringLiteral("文件名中不能含有下列字符：* ? \" < > | :");
    case StatusNoCurrentFolder:
        return QStringLiteral("当前路径不存在！");
    case StatusNoParentFolder:
        return QStringLiteral("此文件夹的父文件夹不存在！");
    case StatusNoSpace:
        return QStringLiteral("磁盘空间不够！");
    case StatusCannotCreate:
        return QStringLiteral("创建文件夹失败！");
    default:
        return QStringLiteral("文件名无效！");
    }
}
