#include "RegistryKey.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

namespace {

// A root's place among the three; an unknown root is the user's.
int RootIndex(HKEY root)
{
    return (root >= HKEY_CLASSES_ROOT && root <= HKEY_LOCAL_MACHINE) ? int(root) : int(HKEY_CURRENT_USER);
}

std::unique_ptr<QSettings> RegistryOpen(HKEY root)
{
    static const char* const names[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("zuzedad"),
                                       QString::fromLatin1(names[RootIndex(root)]));
}

// What tells that a settings file changed, as the settings class itself tells it (it reads the
// file again only then): its length and time of change; "-" when it is not there.
QByteArray FileStamp(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QByteArrayLiteral("-");
    return QByteArray::number(info.size()) + ':'
           + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
}

// One settings object a root and thread, kept for reading while its file stays as it was read.
// Building a QSettings checks every file it reads under a lock file, which windows opening
// one after another paid each time; a change by another copy of the program (or anything else
// writing the file) changes the file's stamp and the next read builds the object anew.
// The values of each key read through it are kept with it (windows read their open modes at
// every opening), and go with it.
using RegistryValues = QList<std::pair<QString, QString>>;
struct KeptSettings
{
    std::unique_ptr<QSettings> settings;
    QString file;
    QByteArray stamp;
    int generation = -1;
    // By the key as asked for; an empty answer for a key that is not there.
    QHash<QString, std::optional<RegistryValues>> values;
};

thread_local KeptSettings t_kept[3];
// Moved when the settings' folders change: every thread's kept objects are then built anew.
std::atomic<int> g_generation{0};

KeptSettings& RegistryKeptForReading(HKEY root)
{
    KeptSettings& kept = t_kept[RootIndex(root)];
    const int generation = g_generation.load();
    if (kept.generation != generation) {
        kept = KeptSettings();
        kept.file = RegistryOpen(root)->fileName();
        kept.generation = generation;
    }
    // The stamp is taken before the file is read: a change between the two shows at the next read.
    const QByteArray now = FileStamp(kept.file);
    if (!kept.settings || now != kept.stamp) {
        kept.settings = RegistryOpen(root);
        kept.stamp = now;
        kept.values.clear();
    }
    return kept;
}

QSettings& RegistryForReading(HKEY root)
{
    return *RegistryKeptForReading(root).settings;
}

// A write goes through an object of its own; what this thread kept for reading is built anew
// (another thread's sees the file's new stamp).
void ForgetKept(HKEY root)
{
    KeptSettings& kept = t_kept[RootIndex(root)];
    kept.settings.reset();
    kept.stamp.clear();
    kept.values.clear();
}

// "Software\zuzedad\\Tavq\" → "Software/zuzedad/Tavq".
QString RegistryPath(const QString& subkey)
{
    QString p = subkey;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// Values are stored as "~name" so that a value and a subkey of the same name stay apart; a
// separator in a value name is escaped so that it does not open a level.
QString RegistryValueKey(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('%'), QLatin1String("%25"));
    n.replace(QLatin1Char('/'), QLatin1String("%2F"));
    n.replace(QLatin1Char('\\'), QLatin1String("%5C"));
    return QLatin1Char('~') + n;
}

QString RegistryValueName(const QString& key)
{
    QString n = key.mid(1);
    n.replace(QLatin1String("%5C"), QLatin1String("\\"));
    n.replace(QLatin1String("%2F"), QLatin1String("/"));
    n.replace(QLatin1String("%25"), QLatin1String("%"));
    return n;
}

QString RegistryFullKey(const QString& path, const QString& name)
{
    return path.isEmpty() ? RegistryValueKey(name) : path + QLatin1Char('/') + RegistryValueKey(name);
}

struct RegistryKeyContent
{
    bool exists = false;
    QStringList valueKeys;
    QStringList subkeys;
};

RegistryKeyContent RegistryContent(QSettings& settings, const QString& path)
{
    RegistryKeyContent c;
    settings.beginGroup(path);
    for (const QString& k : settings.childKeys())
        if (k.startsWith(QLatin1Char('~')))
            c.valueKeys << k;
    c.subkeys = settings.childGroups();
    settings.endGroup();
    c.exists = !c.valueKeys.isEmpty() || !c.subkeys.isEmpty();
    return c;
}

bool RegistrySync(QSettings& settings)
{
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

CRegistryKey::CRegistryKey(HKEY root) : m_root(root) {}

CRegistryKey::~CRegistryKey() = default;

bool CRegistryKey::GetString(HKEY root, const QString& subkey, const QString& name, QString& value)
{
    value.clear();
    const QVariant v = RegistryForReading(root).value(RegistryFullKey(RegistryPath(subkey), name));
    if (!v.isValid() || v.typeId() != QMetaType::QString)
        return false;
    value = v.toString();
    return true;
}

bool CRegistryKey::SetString(HKEY root, const QString& subkey, const QString& name, const QString& value)
{
    ForgetKept(root);
    auto settings = RegistryOpen(root);
    settings->setValue(RegistryFullKey(RegistryPath(subkey), name), value);
    return RegistrySync(*settings);
}

bool CRegistryKey::DeleteValue(HKEY root, const QString& subkey, const QString& name)
{
    ForgetKept(root);
    auto settings = RegistryOpen(root);
    const QString key = RegistryFullKey(RegistryPath(subkey), name);
    if (!settings->contains(key))
        return false;
    settings->remove(key);
    return RegistrySync(*settings);
}

bool CRegistryKey::DeleteKey(HKEY root, const QString& subkey)
{
    ForgetKept(root);
    const QString path = RegistryPath(subkey);
    if (path.isEmpty())
        return false;
    auto settings = RegistryOpen(root);
    const RegistryKeyContent c = RegistryContent(*settings, path);
    if (!c.exists || !c.subkeys.isEmpty())
        return false;
    for (const QString& k : c.valueKeys)
        settings->remove(path + QLatin1Char('/') + k);
    return RegistrySync(*settings);
}

bool CRegistryKey::DeleteKeyTree(HKEY root, const QString& subkey)
{
    ForgetKept(root);
    const QString path = RegistryPath(subkey);
    if (path.isEmpty())
        return false;
    auto settings = RegistryOpen(root);
    if (!RegistryContent(*settings, path).exists)
        return false;
    settings->beginGroup(path);
    settings->remove(QString()); // everything in the group
    settings->endGroup();
    return RegistrySync(*settings);
}

bool CRegistryKey::GetValues(HKEY root, const QString& subkey, QStringList& names, QStringList& data, int sort)
{
    names.clear();
    data.clear();
    KeptSettings& kept = RegistryKeptForReading(root);
    auto found = kept.values.constFind(subkey);
    if (found == kept.values.constEnd()) {
        const QString path = RegistryPath(subkey);
        QSettings& settings = *kept.settings;
        const RegistryKeyContent c = RegistryContent(settings, path);
        std::optional<RegistryValues> read;
        if (c.exists) {
            read.emplace();
            for (const QString& k : c.valueKeys)
                read->append({RegistryValueName(k),
                              settings.value(RegistryFullKey(path, RegistryValueName(k))).toString()});
        }
        found = kept.values.insert(subkey, std::move(read));
    }
    if (!found->has_value())
        return false;
    RegistryValues values = **found;
    if (sort == 1)
        std::stable_sort(values.begin(), values.end(),
                         [](const auto& a, const auto& b) { return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0; });
    else if (sort == 2)
        std::stable_sort(values.begin(), values.end(),
                         [](const auto& a, const auto& b) { return a.first.toDouble() < b.first.toDouble(); });
    for (const auto& [n, d] : values) {
        names << n;
        data << d;
    }
    return true;
}

int CRegistryKey::ReadValues(const QString& subkey, QStringList& data, QStringList& names) const
{
    constexpr int kNotFound = 2;
    return GetValues(m_root, subkey, names, data, 0) ? 0 : kNotFound;
}

void CRegistryKey::ForgetKeptSettings()
{
    ++g_generation;
}
