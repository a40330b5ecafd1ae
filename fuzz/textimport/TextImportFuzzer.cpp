// Feeds arbitrary bytes to the text-import reader as the contents of a file: decoding (marks,
// GBK, UTF-16, UTF-8), splitting into rows and fields, the default mapping, the checks of a
// mapping and the parents of the codes of the first column. Any crash, hang or sanitizer
// report is a fault; every input ends in rows or a refusal.
//
//   build-fuzz/fuzz/textimport/fuzz_text_import -dict=fuzz/textimport/textimport.dict
//       fuzz/textimport/corpus   (one command line)

#include "KxPrompt.h"
#include "KxTextImport.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

// Answers every question "Yes" and drops every message, so that each path is taken.
class SilentPrompt : public IKxPromptService
{
public:
    int MessageBox(const QString&, const QString&, unsigned type) override
    {
        return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDYES;
    }
    int ChooseItem(const QStringList&, const QString&, const QString&, int) override { return -1; }
    bool AskText(const QString&, const QString&, QString&, bool) override { return false; }
    QString AskOpenFile(const QString&, const QString&, const QString&) override { return QString(); }
    QString AskSaveFile(const QString&, const QString&, const QString&) override { return QString(); }
    QString AskFolder(const QString&, const QString&) override { return QString(); }
    void BeginBusy() override {}
    void EndBusy() override {}
    void BeginProgress(const QString&, int) override {}
    bool SetProgress(int, const QString&) override { return true; }
    void EndProgress() override {}
};

QString InputPath()
{
    static const QString path = [] {
        const QString dir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        return dir + QStringLiteral("/kx-text-import-fuzz-%1.txt").arg(::getpid());
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentPrompt prompt;
    static const bool installed = (SetKxPromptService(&prompt), true);
    (void)installed;

    QFile file(InputPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    if (file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        return 0;
    file.close();

    CKxTextImport import;
    import.m_captions = {QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("助记码"), QStringLiteral("数量")};
    import.m_ids = {2000, 2001, 2002, 0};
    import.m_required = {0, 1, 0, 0};
    import.m_mapping = QList<int>(import.m_captions.size(), -1);
    if (!import.ReadFile(InputPath()))
        return 0;
    if (import.m_columns < 1 || import.m_rows.isEmpty())
        __builtin_trap(); // a read that succeeded has rows
    for (const QStringList& row : std::as_const(import.m_rows)) {
        if (row.size() != import.m_columns)
            __builtin_trap(); // ragged rows are refused
    }

    QStringList codes;
    for (int c = 0; c < import.m_columns && c < 16; ++c) {
        import.IsDigitColumn(c);
        import.HasEmptyCell(c);
    }
    for (const QStringList& row : std::as_const(import.m_rows))
        codes.append(row.value(0));
    const QStringList parents = CKxTextImport::ComputeParents(codes);
    for (int i = 0; i < codes.size(); ++i) {
        if (!codes.at(i).startsWith(parents.at(i)))
            __builtin_trap(); // a parent is a prefix of its code
    }

    import.CheckMapping(import.DefaultHeadings());
    // Headings taken from the file's first row: unknown and repeated captions are refused.
    import.CheckMapping(import.m_rows.first());
    return 0;
}
