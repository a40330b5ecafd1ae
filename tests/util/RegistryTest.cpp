// Settings under registry-style key paths.

#include "KxTestEnv.h"
#include "RegistryKey.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace {

// Checks that CRegistryKey behaves like a registry while keeping its data in settings files, such
// as HKEY_CURRENT_USER.ini for that root. Values are written, read, listed and deleted through its
// static calls, and two tests also rewrite the file directly to see that kept data is refreshed.
// Several tests share this key and expect some values to be absent at first, so they need an empty
// store when they start. Failed reads are checked as closely as good ones, because they must also
// clear the caller's output.
const QString kKey = QStringLiteral("Software\\zuzedad\\Tavq\\Settings");

TEST(RegistryKey, StringsAreWrittenReadAndDeleted)
{
    // A failed read empties the output, so a caller cannot mistake an earlier value for the
    // result.
    QString value = QStringLiteral("stale");
    EXPECT_FALSE(CRegistryKey::GetString(HKEY_CURRENT_USER, kKey, QStringLiteral("Operator"), value));
    EXPECT_TRUE(value.isEmpty());

    EXPECT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, kKey, QStringLiteral("Operator"), QStringLiteral("张三")));
    // Commas separate list items and semicolons begin comments in ini files, so this value comes
    // back whole only if it is stored quoted.
    EXPECT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, kKey, QStringLiteral("RootDir"), QStringLiteral("/data/a,b;c")));
    // An empty name stands for the key's default value.
    EXPECT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, kKey, QString(), QStringLiteral("default")));
    // The file must already exist here, so writes reach the disk without waiting for the program
    // to end.
    EXPECT_TRUE(QFileInfo(KxTest::SettingsDir() + QStringLiteral("/zuzedad/HKEY_CURRENT_USER.ini")).isFile());

    EXPECT_TRUE(CRegistryKey::GetString(HKEY_CURRENT_USER, kKey, QStringLiteral("Operator"), value));
    EXPECT_EQ(value, QStringLiteral("张三"));
    // "/" and "\" both separate levels.
    EXPECT_TRUE(CRegistryKey::GetString(HKEY_CURRENT_USER, QStringLiteral("Software/zuzedad/Tavq/Settings/"),
                                        QStringLiteral("RootDir"), value));
    EXPECT_EQ(value, QStringLiteral("/data/a,b;c"));
    EXPECT_TRUE(CRegistryKey::GetString(HKEY_CURRENT_USER, kKey, QString(), value));
    EXPECT_EQ(value, QStringLiteral("default"));
    // Roots are apart.
    EXPECT_FALSE(CRegistryKey::GetString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Operator"), value));

    EXPECT_TRUE(CRegistryKey::DeleteValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Operator")));
    // A second delete finds nothing and reports false, so the result tells whether a value was
    // there.
    EXPECT_FALSE(CRegistryKey::DeleteValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Operator")));
    EXPECT_FALSE(CRegistryKey::GetString(HKEY_CURRENT_USER, kKey, QStringLiteral("Operator"), value));
}

TEST(RegistryKey, ValuesAndSubkeysOfTheSameNameStayApart)
{
    const QString parent = QStringLiteral("Software\\zuzedad");
    // One name is used below the same parent both as a value and as a subkey. They stay apart
    // because a value's name is stored with a "~" in front, seen as %7E in the file text further
    // down.
    EXPECT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, parent, QStringLiteral("Tavq"), QStringLiteral("value")));
    // Separators inside a value name are part of the name and do not open new levels, unlike those
    // in a key path.
    EXPECT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, parent + QStringLiteral("\\Tavq"), QStringLiteral("a/b\\c"),
                                        QStringLiteral("inner")));
    QString value;
    EXPECT_TRUE(CRegistryKey::GetString(HKEY_CURRENT_USER, parent, QStringLiteral("Tavq"), value));
    EXPECT_EQ(value, QStringLiteral("value"));
    EXPECT_TRUE(CRegistryKey::GetString(HKEY_CURRENT_USER, parent + QStringLiteral("\\Tavq"), QStringLiteral("a/b\\c"), value));
    EXPECT_EQ(value, QStringLiteral("inner"));

    // Deleting the key leaves the parent's value of that name.
    EXPECT_TRUE(CRegistryKey::DeleteKey(HKEY_CURRENT_USER, parent + QStringLiteral("\\Tavq")));
    EXPECT_TRUE(CRegistryKey::GetString(HKEY_CURRENT_USER, parent, QStringLiteral("Tavq"), value));
    // The values inside the deleted key go with it.
    EXPECT_FALSE(CRegistryKey::GetString(HKEY_CURRENT_USER, parent + QStringLiteral("\\Tavq"), QStringLiteral("a/b\\c"), value));
}

TEST(RegistryKey, DeletingKeysAndTrees)
{
    const QString root = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZUZEdad");
    // Deleting a key that was never written reports false.
    EXPECT_FALSE(CRegistryKey::DeleteKey(HKEY_LOCAL_MACHINE, root));
    EXPECT_TRUE(CRegistryKey::SetString(HKEY_LOCAL_MACHINE, root, QStringLiteral("DisplayName"), QStringLiteral("财务")));
    EXPECT_TRUE(CRegistryKey::SetString(HKEY_LOCAL_MACHINE, root + QStringLiteral("\\Sub"), QStringLiteral("x"), QStringLiteral("1")));
    // A key with subkeys is not deleted on its own.
    EXPECT_FALSE(CRegistryKey::DeleteKey(HKEY_LOCAL_MACHINE, root));
    // Children go first: once Sub is gone the parent can be deleted, although it still holds the
    // DisplayName value.
    EXPECT_TRUE(CRegistryKey::DeleteKey(HKEY_LOCAL_MACHINE, root + QStringLiteral("\\Sub")));
    EXPECT_TRUE(CRegistryKey::DeleteKey(HKEY_LOCAL_MACHINE, root));
    QString value;
    EXPECT_FALSE(CRegistryKey::GetString(HKEY_LOCAL_MACHINE, root, QStringLiteral("DisplayName"), value));

    const QString tree = QStringLiteral("vuzFile");
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CLASSES_ROOT, tree, QString(), QStringLiteral("数据文件")));
    // Only the deepest key is written; shell and open exist merely as levels of its path, and the
    // tree delete must still reach below them.
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CLASSES_ROOT, tree + QStringLiteral("\\shell\\open\\command"), QString(), QStringLiteral("x")));
    // This key's name begins with the name of the tree, so a delete that compared bare prefixes
    // would take it too.
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CLASSES_ROOT, QStringLiteral("vuzFile2"), QString(), QStringLiteral("kept")));
    EXPECT_TRUE(CRegistryKey::DeleteKeyTree(HKEY_CLASSES_ROOT, tree));
    EXPECT_FALSE(CRegistryKey::DeleteKeyTree(HKEY_CLASSES_ROOT, tree));
    EXPECT_FALSE(CRegistryKey::GetString(HKEY_CLASSES_ROOT, tree + QStringLiteral("\\shell\\open\\command"), QString(), value));
    EXPECT_TRUE(CRegistryKey::GetString(HKEY_CLASSES_ROOT, QStringLiteral("vuzFile2"), QString(), value));
    // An empty path would name the root itself, and deleting everything under it is refused.
    EXPECT_FALSE(CRegistryKey::DeleteKeyTree(HKEY_CLASSES_ROOT, QString()));
}

TEST(RegistryKey, AllValuesOfAKeyInTheChosenOrder)
{
    const QString key = QStringLiteral("Software\\zuzedad\\Tavq\\Recent");
    // The names are written in an order that matches neither sort, so the lists below cannot come
    // out right by accident.
    for (const char* name : {"10", "9", "b", "A"})
        ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QString::fromLatin1(name), QStringLiteral("v") + QString::fromLatin1(name)));
    // A value of a subkey must not appear among the values of the key.
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, key + QStringLiteral("\\Sub"), QStringLiteral("z"), QStringLiteral("no")));

    QStringList names, data;
    // Order 1 compares names as text, so "10" comes before "9". The data list follows the names,
    // index by index.
    ASSERT_TRUE(CRegistryKey::GetValues(HKEY_CURRENT_USER, key, names, data, 1));
    EXPECT_EQ(names, (QStringList{"10", "9", "A", "b"}));
    EXPECT_EQ(data, (QStringList{"v10", "v9", "vA", "vb"}));
    // Order 2 compares names as numbers: A and b count as 0 and come first, then 9, then 10.
    ASSERT_TRUE(CRegistryKey::GetValues(HKEY_CURRENT_USER, key, names, data, 2));
    EXPECT_EQ(names, (QStringList{"A", "b", "9", "10"})); // names that are no numbers read 0
    // For a missing key the call returns false and empties the list left from the call before.
    EXPECT_FALSE(CRegistryKey::GetValues(HKEY_CURRENT_USER, key + QStringLiteral("\\Missing"), names, data));
    EXPECT_TRUE(names.isEmpty());

    const CRegistryKey reg(HKEY_CURRENT_USER);
    data = QStringList{"old"};
    // ReadValues takes data before names, the reverse of GetValues. Both are string lists, so the
    // compiler will not notice a swap. It returns 0 for success, where GetValues returns true.
    EXPECT_EQ(reg.ReadValues(key, data, names), 0);
    EXPECT_EQ(names.size(), 4);
    EXPECT_EQ(data.size(), 4);
    EXPECT_NE(reg.ReadValues(key + QStringLiteral("\\Missing"), data, names), 0);
    EXPECT_TRUE(data.isEmpty());
}

// What another copy of the program (or anything else) writes into the settings file shows at the
// next read, though reads keep their settings object between them; so does a file removed.
TEST(RegistryKey, AChangeOfTheFileFromOutsideShowsAtTheNextRead)
{
    const QString file = KxTest::SettingsDir() + QStringLiteral("/zuzedad/HKEY_CURRENT_USER.ini");
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, kKey, QStringLiteral("Operator"), QStringLiteral("甲")));
    QString value;
    ASSERT_TRUE(CRegistryKey::GetString(HKEY_CURRENT_USER, kKey, QStringLiteral("Operator"), value));
    EXPECT_EQ(value, QStringLiteral("甲"));

    // Rewritten in place at once (of another length: the settings class itself tells a change by
    // the file's length and time).
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    in.close();
    // Without this check a replace that found nothing would rewrite the same bytes, and the later
    // failure would point at the wrong place.
    ASSERT_TRUE(bytes.contains(QStringLiteral("甲").toUtf8()));
    // The file is flushed and closed when the lambda returns, before the next read. An ASSERT in
    // here leaves only the lambda, not the test around it.
    const auto rewrite = [&](const QByteArray& text) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(text), text.size());
    };
    // The replace works on a copy, so bytes keeps the first contents for the second rewrite. One
    // character of 3 bytes becomes two, which makes the file 3 bytes longer.
    rewrite(QByteArray(bytes).replace(QStringLiteral("甲").toUtf8(), QStringLiteral("乙丁").toUtf8()));
    ASSERT_TRUE(CRegistryKey::GetString(HKEY_CURRENT_USER, kKey, QStringLiteral("Operator"), value));
    EXPECT_EQ(value, QStringLiteral("乙丁"));

    // A value added beside it is listed.
    rewrite(QByteArray(bytes).replace(QStringLiteral("甲").toUtf8(),
                                      QStringLiteral("丙\nzuzedad\\Tavq\\Settings\\%7EUnit=02").toUtf8()));
    // The inserted line uses the stored form: backslashes between levels, and %7E, an escaped "~",
    // before the value name. The first level, Software, is not in the line because it is the ini
    // section.
    QStringList names, data;
    ASSERT_TRUE(CRegistryKey::GetValues(HKEY_CURRENT_USER, kKey, names, data, 1));
    EXPECT_EQ(names, (QStringList{"Operator", "Unit"}));
    EXPECT_EQ(data, (QStringList{"丙", "02"}));

    // With the file gone, a value that was read a moment ago must not be served from memory.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(CRegistryKey::GetString(HKEY_CURRENT_USER, kKey, QStringLiteral("Operator"), value));
    EXPECT_FALSE(CRegistryKey::GetValues(HKEY_CURRENT_USER, kKey, names, data));
}

// A key's values are kept between reads: every write of this program, a missing key made, a tree
// removed and a rewrite of the file from outside show at the next read of them.
TEST(RegistryKey, KeptValuesOfAKeyFollowEveryChange)
{
    const QString key = QStringLiteral("Software\\zuzedad\\Tavq\\OpenModes");
    const QString file = KxTest::SettingsDir() + QStringLiteral("/zuzedad/HKEY_CURRENT_USER.ini");
    QStringList names, data;
    // Reading the missing key first matters: if its absence is remembered, the write that follows
    // must undo that.
    EXPECT_FALSE(CRegistryKey::GetValues(HKEY_CURRENT_USER, key, names, data));
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("0"), QStringLiteral("a")));
    ASSERT_TRUE(CRegistryKey::GetValues(HKEY_CURRENT_USER, key, names, data, 2));
    EXPECT_EQ(data, (QStringList{"a"}));
    // The key's values have just been read, so this write has to refresh the kept list.
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("1"), QStringLiteral("b")));
    ASSERT_TRUE(CRegistryKey::GetValues(HKEY_CURRENT_USER, key, names, data, 2));
    EXPECT_EQ(data, (QStringList{"a", "b"}));
    ASSERT_TRUE(CRegistryKey::DeleteValue(HKEY_CURRENT_USER, key, QStringLiteral("0")));
    ASSERT_TRUE(CRegistryKey::GetValues(HKEY_CURRENT_USER, key, names, data, 2));
    EXPECT_EQ(names, (QStringList{"1"}));

    // From outside, of another length.
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    in.close();
    // The file must hold the value in exactly this form, or the replace below would change
    // nothing.
    ASSERT_TRUE(bytes.contains("%7E1=b"));
    {
        // The inner block closes the file, so the new text is on disk before the next read.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray text = QByteArray(bytes).replace("%7E1=b", "%7E1=bcd");
        ASSERT_EQ(out.write(text), text.size());
    }
    ASSERT_TRUE(CRegistryKey::GetValues(HKEY_CURRENT_USER, key, names, data, 2));
    EXPECT_EQ(data, (QStringList{"bcd"}));

    ASSERT_TRUE(CRegistryKey::DeleteKeyTree(HKEY_CURRENT_USER, key));
    EXPECT_FALSE(CRegistryKey::GetValues(HKEY_CURRENT_USER, key, names, data));
    // After the tree is removed both lists are emptied, not only the names.
    EXPECT_TRUE(names.isEmpty() && data.isEmpty());
}

} // namespace
