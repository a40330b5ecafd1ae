// Feeds arbitrary bytes to the reader of auxiliary-ledger report files. The first byte chooses
// the file: even, the rest of the input is the file itself; odd, the rest is a list of edits
// (two bytes of offset, one byte of value) applied to a complete report file that the scratch
// book wrote of itself, so that damaged but well-formed data files reach the import. The file
// goes through the read-only open and the table check, the batch's search of its folder and the
// import as unit "901" into the scratch book. Any crash, hang or sanitizer report is a fault; an
// import that refuses must leave the book as it was, and nothing but the file may appear in its
// folder.
//
//   build-fuzz/src/ledger/fuzz_unit_report -max_len=4096 fuzz/corpus/unitreport
//   build/tests/fuzz/replay_unit_report fuzz/corpus/unitreport

#include "CwPrj.h"
#include "FuzzLedgerSession.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "UnitReportData.h"
#include "VoucherBook.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Scratch : CFuzzLedgerSession
{
    QTemporaryDir inbox;
    QByteArray report;
    bool ready = false;

    Scratch() : CFuzzLedgerSession(QStringLiteral("0133"))
    {
        InstallLedgerSums();
        ready = CreateBook()
                && CCwPrj(1).CreateTable(&book, 1) && CCwPrj(2).CreateTable(&book, 2)
                && CCwPrj(-1).CreateTable(&book, -1)
                && book.Execute(QStringLiteral("Create Table SysTab(NA Char(40),AN Char(10),PY Long,MM Long)"))
                && book.Execute(QStringLiteral("Insert Into SysTab(NA,AN,PY,MM) Values('甲','901',2008,0)"));
        for (int n : {1, 2}) {
            CLedgerBookContext context(&book, n);
            ready = ready && context.CreateVoucherTables();
        }
        KxContext().SetDatabase(&book);
        ready = ready && Add(1, "1131", "应收账款", "", "3") && Add(1, "113101", "本地", "1131", "3")
                && Add(1, "1002", "银行存款", "", "") && Add(-1, "3", "客户", "", "") && Add(-1, "301", "甲", "3", "")
                && Add(-1, "9", "单位", "", "") && Add(-1, "9901", "分厂", "9", "");
        CLedgerBookContext lines(&book, 1);
        // Balanced pairs: the auxiliary line and its counter line without auxiliary codes.
        for (int i = 0; ready && i < 6; ++i) {
            const int period = i / 2;
            lines.m_header.Clear();
            lines.m_header.TT = period == 0 ? QString() : QStringLiteral("20080%1").arg(period);
            lines.m_header.CER = QStringLiteral("记0001");
            lines.m_header.MK = 4;
            lines.m_line.Clear();
            lines.m_line.KNO = i % 2 ? QStringLiteral("1002") : QStringLiteral("113101");
            lines.m_line.K[0] = i % 2 ? QString() : QStringLiteral("301");
            lines.m_line.F = i % 2 ? -1 : 1;
            lines.m_line.MY = 10 + period;
            ready = lines.InsertLine(i + 1, period == 0 ? 0 : 1, 0, false);
        }
        // The book's own report file, the base of the edits.
        QString message;
        const QString path = dir.filePath(QStringLiteral("base.ckrpt"));
        CUnitReportData data(&book, 1);
        ready = ready && data.WriteReportFile(path, QStringLiteral("200803"), false, &message);
        if (!ready)
            qWarning("%s", qPrintable(message));
        QFile file(path);
        ready = ready && file.open(QIODevice::ReadOnly);
        report = file.readAll();
    }

    bool Add(int n, const char* code, const char* name, const char* parent, const char* groups)
    {
        CCwPrj a(n);
        a.CodeValue() = QString::fromUtf8(code);
        a.NameValue() = QString::fromUtf8(name);
        a.ParentValue() = QString::fromUtf8(parent);
        a.Text(CCwPrj::kGroups) = QString::fromUtf8(groups);
        return a.InsertRecord(&book, n);
    }
};

QString Snapshot(CKxDatabase& db)
{
    QStringList c[1];
    db.QueryStringColumns(QStringLiteral("Select KNO||'|'||K0||'|'||K4||'|'||TT||'|'||jc||'|'||MY From CWBOOK1 "
                                         "Order By KNO,K4,TT,jc,MY"),
                          QString(), QVariantList(), c, 1);
    return c[0].join(u'\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    if (!scratch.ready)
        abort();
    if (size < 1)
        return 0;
    QByteArray bytes;
    if (data[0] % 2 == 0) {
        bytes = QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    } else {
        bytes = scratch.report;
        for (size_t i = 1; i + 2 < size; i += 3) {
            const qsizetype at = (qsizetype(data[i]) << 8 | data[i + 1]) * 7 % bytes.size();
            bytes[at] = char(data[i + 2]);
        }
    }
    const QDir inbox(scratch.inbox.path());
    for (const QString& name : inbox.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(inbox.filePath(name)).removeRecursively() || QFile::remove(inbox.filePath(name));
    const QString path = inbox.filePath(QStringLiteral("u200803.ckrpt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            abort();
    }
    CUnitReportData receiver(&scratch.book, 1);
    receiver.FindReportFiles(inbox.path());
    const QString before = Snapshot(scratch.book);
    QString message;
    if (!receiver.ImportFile(QStringLiteral("9901"), path, QStringLiteral("200803"), &message)
        && Snapshot(scratch.book) != before)
        abort();
    if (inbox.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) != QStringList{QStringLiteral("u200803.ckrpt")})
        abort();
    return 0;
}
