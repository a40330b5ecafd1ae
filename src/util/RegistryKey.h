#pragma once
// Settings kept under registry-style key paths ("Software\zuzedad\Tavq\...") with string
// values. Each root is one INI file in the user's configuration folder
// (<config>/zuzedad/<root>.ini); "\" and "/" both separate the levels of a key path, and a
// value without a name is the key's default value.

#include <QString>
#include <QStringList>

enum KxRegistryRoot : int {
    HKEY_CLASSES_ROOT = 0,
    HKEY_CURRENT_USER = 1,
    HKEY_LOCAL_MACHINE = 2,
};
using HKEY = KxRegistryRoot;

class CRegistryKey
{
public:
    explicit CRegistryKey(HKEY root = HKEY_CURRENT_USER);
    ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Reads a string value; a value that cannot be read empties the text and gives FALSE.
    static bool GetString(HKEY root, const QString& subkey, const QString& name, QString& value);
    // Writes a string value, the key being created when missing; TRUE on success.
    [[nodiscard]] static bool SetString(HKEY root, const QString& subkey, const QString& name, const QString& value);
    // Deletes one value; FALSE when there was none.
    static bool DeleteValue(HKEY root, const QString& subkey, const QString& name);
    // Deletes one key with its values; FALSE when it does not exist or still has subkeys.
    static bool DeleteKey(HKEY root, const QString& subkey);
    // Deletes a key with everything under it; FALSE when it does not exist.
    static bool DeleteKeyTree(HKEY root, const QString& subkey);
    // Names and data of all values of a key; sort 0 none, 1 by name, 2 by name read as a number.
    // FALSE when the key does not exist.
    static bool GetValues(HKEY root, const QString& subkey, QStringList& names, QStringList& data, int sort = 0);

    // Empties both lists and appends the data and name of every value of the key under this
    // object's root; 0 on success, non-zero when the key cannot be opened.
    int ReadValues(const QString& subkey, QStringList& data, QStringList& names) const;

    // Drops the settings kept for reading on every thread: for a change of the folders that
    // settings are kept in (QSettings::setPath), which the kept objects cannot see.
    static void ForgetKeptSettings();

private:
    HKEY m_root;
};
