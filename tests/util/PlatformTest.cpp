// Data-file types, controls, ODBC data sources, input methods, fonts, devices, clipboard
// and colours.

#include "KxPlatform.h"
#include "KxTestEnv.h"
#include "RegistryKey.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPdfWriter>

namespace {

// Calls the platform helpers and checks both what they return and what they leave behind: registry
// values, files below the temporary directory, widget hints and clipboard contents. File type
// registration is followed from one call to two places, the HKEY_CLASSES_ROOT values and the
// desktop files, which ReadText loads. ReadText gives an empty string when a file cannot be
// opened, so a missing file shows up as a failed contains check. Environment variables and the
// clipboard are shared by the whole process, so the tests that change them put them back or clear
// them.
QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(Platform, RegisterFileTypeWritesTheClassesAndTheDesktopForms)
{
    const QString data = KxTest::TempDir() + QStringLiteral("/data");
    // The blank, the quotes and the Chinese text exercise the escaping. In the Exec line each
    // inner quote carries two backslashes: the quoted argument needs one before the quote, and the
    // desktop entry's string rules double that backslash.
    const QString program = QStringLiteral("/opt/岚衡泰 \"财务\"/Tavq");
    // The rest reads what this call wrote, so a failure ends the test here.
    ASSERT_TRUE(RegisterFileType(QStringLiteral("vuz"), QStringLiteral("账套数据文件 <年度>"), program, QStringLiteral("6.0")));

    QString value;
    EXPECT_TRUE(CRegistryKey::GetString(HKEY_CLASSES_ROOT, QStringLiteral(".vuz"), QString(), value));
    EXPECT_EQ(value, QStringLiteral("vuzFile"));
    EXPECT_TRUE(CRegistryKey::GetString(HKEY_CLASSES_ROOT, QStringLiteral("vuzFile"), QString(), value));
    EXPECT_EQ(value, QStringLiteral("账套数据文件 <年度>"));
    EXPECT_TRUE(CRegistryKey::GetString(HKEY_CLASSES_ROOT, QStringLiteral("vuzFile\\DefaultIcon"), QString(), value));
    EXPECT_EQ(value, program + QStringLiteral(",1"));
    EXPECT_TRUE(CRegistryKey::GetString(HKEY_CLASSES_ROOT, QStringLiteral("vuzFile\\shell\\open\\command"), QString(), value));
    EXPECT_EQ(value, program + QStringLiteral(" \"%1\""));

    // ReadText decodes UTF-8, so the Chinese description can be compared as text; its angle
    // brackets must arrive as XML entities.
    const QString mime = ReadText(data + QStringLiteral("/mime/packages/zuzedad-vuz.xml"));
    EXPECT_TRUE(mime.contains(QStringLiteral("<mime-type type=\"application/x-vuz\">")));
    EXPECT_TRUE(mime.contains(QStringLiteral("<glob pattern=\"*.vuz\"/>")));
    EXPECT_TRUE(mime.contains(QStringLiteral("账套数据文件 &lt;年度&gt;")));
    // The file name joins the program's base name in lower case with the extension: /Tavq and vuz
    // give tavq-vuz.
    const QString desktop = ReadText(data + QStringLiteral("/applications/zuzedad-tavq-vuz.desktop"));
    EXPECT_TRUE(desktop.contains(QStringLiteral("MimeType=application/x-vuz;\n")));
    // The path is one quoted argument whatever it holds.
    EXPECT_TRUE(desktop.contains(QStringLiteral("Exec=\"/opt/岚衡泰 \\\\\"财务\\\\\"/Tavq\" %f\n"))) << desktop.toStdString();

    // Removal takes the same extension and program as registration, because the two file names are
    // built from them.
    EXPECT_TRUE(RemoveFileTypeFiles(QStringLiteral("vuz"), program));
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/mime/packages/zuzedad-vuz.xml")));
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/applications/zuzedad-tavq-vuz.desktop")));
}

TEST(Platform, RegisterFileTypeSkipsOldVersionsAndRefusesOddExtensions)
{
    // A skipped version still returns true: "3.5" and "S2" write nothing, while "6.0" in the test
    // above registers.
    EXPECT_TRUE(RegisterFileType(QStringLiteral("vuz"), QStringLiteral("x"), QStringLiteral("/opt/Tavq"), QStringLiteral("3.5")));
    EXPECT_TRUE(RegisterFileType(QStringLiteral("vuz"), QStringLiteral("x"), QStringLiteral("/opt/Tavq"), QStringLiteral("S2")));
    QString value;
    // This needs a registry with no .vuz left over from the test above.
    EXPECT_FALSE(CRegistryKey::GetString(HKEY_CLASSES_ROOT, QStringLiteral(".vuz"), QString(), value));
    // The extension becomes part of file names, so one that climbs out of the directory is
    // refused, as is an empty one. Refusal returns false, unlike a skipped version.
    EXPECT_FALSE(RegisterFileType(QStringLiteral("../x"), QStringLiteral("x"), QStringLiteral("/opt/Tavq"), QStringLiteral("6")));
    EXPECT_FALSE(RegisterFileType(QString(), QStringLiteral("x"), QStringLiteral("/opt/Tavq"), QStringLiteral("6")));
    EXPECT_FALSE(QDir(KxTest::TempDir() + QStringLiteral("/data/mime")).exists());
}

TEST(Platform, ControlFilesAreRegisteredThroughTheirEntryPoints)
{
    // The three false results below have different causes: an entry point that reports failure, a
    // file that is not there, and a library without the entry point.
    EXPECT_TRUE(RegisterControlFile(QStringLiteral(KX_TEST_CONTROL)));
    EXPECT_FALSE(UnregisterControlFile(QStringLiteral(KX_TEST_CONTROL))); // it reports a failure
    EXPECT_FALSE(RegisterControlFile(KxTest::TempPath(QStringLiteral("missing.so"))));
    EXPECT_FALSE(RegisterControlFile(QStringLiteral("libm.so.6"))); // loads, but has no entry point
}

TEST(Platform, OdbcDataSourcesOfADriver)
{
    // The driver manager reads the data sources of the files named by ODBCINI and ODBCSYSINI.
    const QByteArray oldIni = qgetenv("ODBCINI");
    // Both values are saved before anything changes, since later ODBC calls in this process read
    // the same variables.
    const QByteArray oldSys = qgetenv("ODBCSYSINI");
    const QString dir = KxTest::TempDir();
    QFile user(dir + QStringLiteral("/user.ini"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    // Two of these three sections name the wanted driver, in different letter case. With the one
    // in odbc.ini that makes the 3 expected below.
    user.write("[账套一]\nDriver=PostgreSQL Unicode\n\n[other]\nDriver=SQLite3\n\n[second]\nDriver=postgresql unicode\n");
    user.close();
    QFile system(dir + QStringLiteral("/odbc.ini"));
    ASSERT_TRUE(system.open(QIODevice::WriteOnly));
    system.write("[shared]\nDriver=PostgreSQL Unicode\n");
    system.close();
    // Opening the temporary QFile for writing creates an empty file, and its destructor closes it
    // at the end of the statement.
    QFile(dir + QStringLiteral("/odbcinst.ini")).open(QIODevice::WriteOnly);
    qputenv("ODBCINI", QFile::encodeName(dir + QStringLiteral("/user.ini")));
    qputenv("ODBCSYSINI", QFile::encodeName(dir));

    // The old entry must be gone after the calls: a driver without sources leaves the list empty
    // and does not keep what was there.
    QStringList names{"stale"};
    const int n = GetOdbcDataSources(names, QStringLiteral("PostgreSQL UNICODE"));
    const int none = GetOdbcDataSources(names, QStringLiteral("No such driver"));

    // The variables go back before the results are checked. The ASSERTs that could leave early all
    // stand before the first qputenv.
    qputenv("ODBCINI", oldIni);
    qputenv("ODBCSYSINI", oldSys);
    QStringList found;
    GetOdbcDataSources(found, QStringLiteral("PostgreSQL Unicode")); // back to the run's own sources

    EXPECT_EQ(n, 3);
    EXPECT_EQ(none, 0);
    EXPECT_TRUE(names.isEmpty());
}

TEST(Platform, SwitchImeModeSetsTheFieldsInputHints)
{
    QLineEdit edit;
    SwitchImeMode(&edit, false);
    EXPECT_TRUE(edit.inputMethodHints().testFlag(Qt::ImhLatinOnly));
    EXPECT_TRUE(edit.inputMethodHints().testFlag(Qt::ImhPreferLatin));
    // An unrelated hint is added so that switching back can be seen to clear the Latin hint
    // without resetting the whole set.
    edit.setInputMethodHints(edit.inputMethodHints() | Qt::ImhNoPredictiveText);
    SwitchImeMode(&edit, true);
    EXPECT_FALSE(edit.inputMethodHints().testFlag(Qt::ImhLatinOnly));
    EXPECT_TRUE(edit.inputMethodHints().testFlag(Qt::ImhNoPredictiveText)); // other hints stay
    QObject plain;
    SwitchImeMode(&plain, false); // an object without input hints is left alone
    SwitchImeMode(nullptr, true);
}

TEST(Platform, FontsDevicesClipboardAndColours)
{
    // Part of a family name in lower case finds the full installed name, so this font must be
    // present on the machine.
    EXPECT_EQ(FindInstalledFont(QStringLiteral("wenquanyi zen")), QStringLiteral("WenQuanYi Zen Hei"));
    EXPECT_EQ(FindInstalledFont(QStringLiteral("No Such Font Family")), QString());

    QPdfWriter pdf(KxTest::TempPath(QStringLiteral("page.pdf")));
    pdf.setResolution(1200);
    // The division is between integers. At 1200 dpi a quarter millimetre is 1200 / 25.4 / 4 = 11.8
    // pixels, which is cut to 11.
    EXPECT_EQ(GetPixelsPerQuarterMm(&pdf), pdf.width() / (pdf.widthMM() * 4));
    EXPECT_GE(GetPixelsPerQuarterMm(&pdf), 11);
    // At 72 dpi the same sum gives 0.7 and would be cut to 0; the result never falls below 1 in
    // these cases, nor for a null device.
    pdf.setResolution(72);
    EXPECT_EQ(GetPixelsPerQuarterMm(&pdf), 1);
    const QImage screen(100, 100, QImage::Format_RGB32);
    EXPECT_EQ(GetPixelsPerQuarterMm(&screen), 1);
    EXPECT_EQ(GetPixelsPerQuarterMm(nullptr), 1);

    QGuiApplication::clipboard()->setText(QStringLiteral("1001\t现金\n"));
    QString text;
    EXPECT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, QStringLiteral("1001\t现金\n"));
    // The clipboard takes ownership of the object in setMimeData, so it is not deleted here.
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("application/x-kx-cells"), QStringLiteral("单元").toUtf8());
    QGuiApplication::clipboard()->setMimeData(mime);
    EXPECT_TRUE(GetClipboardText(text, QStringLiteral("application/x-kx-cells")));
    EXPECT_EQ(text, QStringLiteral("单元"));
    // The clipboard now holds only the private format, so asking for plain text fails.
    EXPECT_FALSE(GetClipboardText(text));
    QGuiApplication::clipboard()->clear();

    // Red is the low byte, so 0x0000FF is pure red. The partners come in fixed pairs and are not
    // bitwise complements: 0x000080 goes with 0xFFFF00, not 0xFFFF7F.
    const KxColorRef pairs[][2] = {{0x000000, 0xFFFFFF}, {0x000080, 0xFFFF00}, {0x0000FF, 0x808000},
                                   {0x008000, 0xFF00FF}, {0x008080, 0xFF0000}, {0x00FF00, 0x800080},
                                   {0x00FFFF, 0x800000}, {0x808080, 0xC0C0C0}};
    for (const auto& p : pairs) {
        EXPECT_EQ(GetContrastColor(p[0], false), p[1]);
        EXPECT_EQ(GetContrastColor(p[1], false), p[0]);
        // With the flag set the colour comes back unchanged.
        EXPECT_EQ(GetContrastColor(p[0], true), p[0]);
    }
    // A colour outside the pairs gets the palette's window text colour, repacked from QColor into
    // the red-low layout.
    const QColor windowText = QGuiApplication::palette().color(QPalette::WindowText);
    EXPECT_EQ(GetContrastColor(0x123456, false),
              KxColorRef(windowText.red()) | (KxColorRef(windowText.green()) << 8) | (KxColorRef(windowText.blue()) << 16));
}

} // namespace
