#include "KxMDBBak.h"

#include "AppVersion.h"
#include "CopyDatabaseTable.h"
#include "KxArchive.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "ModuleBroadcasts.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// Reads the data file in one snapshot: a second connection in a read transaction, so that
// others may go on writing; when no second connection can be had (the file is held
// exclusively), a transaction of the database itself.
class CBackupSnapshot
{
public:
    explicit CBackupSnapshot(CKxDatabase* db) : m_db(db)
    {
        if (db->GetTransDepth() > 0)
            return; // inside the caller's transaction: what it sees is consistent already
        auto own = std::make_unique<CKxDatabase>(db->GetType());
        if (own->OpenSameAs(*db) && BeginSnapshot(own.get())) {
            m_own = std::move(own);
            return;
        }
        m_ownTransaction = db->BeginTrans();
    }
    ~CBackupSnapshot()
    {
        if (m_own) {
            // A read-only snapshot: a rollback that fails ends with the connection anyway.
            const bool ended = m_own->GetType() == 1 ? m_own->Connection().rollback()
                                                     : m_own->ExecuteNative(QStringLiteral("ROLLBACK"));
            if (!ended)
                qWarning().noquote() << "The backup's snapshot ends with its connection:" << m_own->LastError();
            m_own->Close();
        } else if (m_ownTransaction) {
            m_db->Rollback();
        }
    }
    CBackupSnapshot(const CBackupSnapshot&) = delete;
    CBackupSnapshot& operator=(const CBackupSnapshot&) = delete;

    CKxDatabase* Reader() const { return m_own ? m_own.get() : m_db; }

private:
    static bool BeginSnapshot(CKxDatabase* db)
    {
        switch (db->GetType()) {
        case 0: {
            // The read lock, and with it the snapshot, is taken at the first read.
            QSqlQuery q;
            return db->ExecuteNative(QStringLiteral("BEGIN"))
                && db->OpenQuery(q, QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, false) && q.next();
        }
        case 1:
            return db->Connection().transaction()
                && db->ExecuteNative(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        default:
            return db->ExecuteNative(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        }
    }

    CKxDatabase* m_db;
    std::unique_ptr<CKxDatabase> m_own;
    bool m_ownTransaction = false;
};

bool IsLockTable(const QString& table)
{
    return table.compare(QLatin1String("KxExcusive"), Qt::CaseInsensitive) == 0;
}

QString DamagedArchiveText()
{
    return QString::fromUtf8("备份文件已损坏或不完整，不能读取！");
}

// One value of a restored row, kept for the description of a row that failed.
struct KxRestoredValue
{
    int group = 0; // 0 integer, 1 decimal, 2 text, 3 binary
    QVariant value;
};

QString DescribeRow(const QStringList& columns, const std::vector<KxRestoredValue>& values,
                    const std::vector<bool>& failed)
{
    QString text;
    const QString cross = QString::fromUtf8("×");
    for (size_t i = 0; i < values.size(); ++i) {
        const QString mark = failed[i] ? cross : QString();
        const QString& name = columns[int(i)];
        const QVariant& v = values[i].value;
        switch (values[i].group) {
        case 0:
            text += FormatString("%s%s：%d\n", mark, name, v.toInt());
            break;
        case 1:
            text += FormatString("%s%s：%lf\n", mark, name, v.toDouble());
            break;
        case 2:
            text += FormatString("%s%s：%s\n", mark, name, v.toString());
            break;
        default:
            text += FormatString("%s%s：%s\n", mark, name,
                                 v.isNull() ? QString::fromUtf8("无") : QString::fromUtf8("二进制流"));
            break;
        }
    }
    return text;
}

} // namespace

CKxMDBBak::CKxMDBBak() = default;

CKxMDBBak::CKxMDBBak(CKxDatabase* db) : Database(db)
{
    Signature = MakeSignature();
    FileSignature = Signature;
    ProductNumber = KX_PRODUCT_NUMBER;
    if (!db)
        return;
    DatabaseName = db->GetDatabaseName(true);
    if (db->IsOpen() && db->TableExists(QStringLiteral("SysTab"))) {
        Year = db->QueryIntAndCount(QStringLiteral("Max(PY) From SysTab"));
        UnitName = db->QueryStringAndCount(QStringLiteral("max(NA) From SysTab"));
        IdentityCode = db->QueryStringAndCount(QStringLiteral("max(AN) From SysTab"), QString(), nullptr, 255);
    }
    OperatorText = FormatString("%s(%s)", KxContext().GetOperatorName(), KxContext().GetOperatorCode());
    BackupTime = FormatCurrentTime(QStringLiteral("%Y年%m月%d日%H时%M分"));
    FileIdentityCode = IdentityCode;
}

CKxMDBBak::~CKxMDBBak() = default;

QString CKxMDBBak::MakeSignature()
{
    static const char bytes[] = {0x02, 0x03, 0x06, 0x04, 0x08, 0x1B, 0x15, 0x10, 0x07};
    return QString::fromLatin1(bytes, int(sizeof bytes));
}

int CKxMDBBak::GetTableList(QStringList& tables)
{
    tables.clear();
    CKxDatabase* db = m_reader ? m_reader : Database;
    if (!db)
        return 0;
    QStringList all;
    db->ListTables(&all);
    // The books' period sums are derived from their lines: left out, and built again from the
    // restored lines when the data file is opened.
    all.removeIf([](const QString& t) { return t.startsWith(QLatin1String("CwBookSum"), Qt::CaseInsensitive); });
    // The form stamp tells this book's connections that its forms changed; a restored book makes
    // its own, which no connection has seen.
    all.removeIf([](const QString& t) { return t.compare(QLatin1String("KxFormStamp"), Qt::CaseInsensitive) == 0; });
    for (const char* first : {"SysTab", "SysCsTab", "KxReportSQL"}) {
        for (int i = 0; i < all.size(); ++i) {
            if (all[i].compare(QLatin1String(first), Qt::CaseInsensitive) == 0) {
                tables.append(all.takeAt(i));
                break;
            }
        }
    }
    tables.append(all);
    return int(tables.size());
}

// --- Writing ---------------------------------------------------------------------------

bool CKxMDBBak::SaveToFile(const QString& path)
{
    if (!Database || !Database->IsOpen())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        KxMessageBox(FormatString("不能创建文件：\n%s", path), MB_OK | MB_ICONHAND);
        return false;
    }
    CKxBusyCursor busy;
    bool ok = false;
    {
        CKxArchive ar(&file, CKxArchive::Store);
        ok = WriteArchive(ar) && ar.Flush();
    }
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        KxMessageBox(FormatString("保存文件失败：\n%s", path), MB_OK | MB_ICONHAND);
        return false;
    }
    return true;
}

bool CKxMDBBak::WriteArchive(CKxArchive& ar)
{
    CBackupSnapshot snapshot(Database);
    m_reader = snapshot.Reader();
    QStringList tables;
    bool ok = GetTableList(tables) > 0;
    if (ok) {
        ar.WriteText(FormatString("%s/%s", Signature, IdentityCode));
        ar.WriteText(DatabaseName);
        ar.WriteInt(ProductNumber);
        ar.WriteInt(Year);
        ar.WriteText(UnitName);
        ar.WriteText(OperatorText);
        ar.WriteText(BackupTime);
        ar.WriteInt(qint32(tables.size()));
        for (const QString& table : std::as_const(tables)) {
            if (!WriteTable(table, ar) || !ar.IsOk()) {
                ok = false;
                break;
            }
        }
    }
    m_reader = nullptr;
    return ok && ar.IsOk();
}

bool CKxMDBBak::WriteTable(const QString& table, CKxArchive& ar)
{
    CKxDatabase* db = m_reader ? m_reader : Database;
    if (!db->TableExists(table))
        return false;
    QStringList groups[4];
    const int total = db->GetColumns(table, &groups[0], &groups[1], &groups[2], &groups[3]);
    if (total <= 0)
        return false;
    const QString columns = (groups[0] + groups[1] + groups[2] + groups[3]).join(u',');
    ar.WriteText(table + QLatin1Char('(') + columns + QLatin1Char(')'));
    ar.WriteInt(total);
    ar.WriteInt(qint32(groups[0].size()));
    ar.WriteInt(qint32(groups[1].size()));
    ar.WriteInt(qint32(groups[2].size()));
    // The reader takes this many rows: a count that failed would break every table after it.
    bool counted = false;
    const int rows = db->CountRecords(table, QString(), QString(), &counted);
    if (!counted)
        return false;
    ar.WriteInt(rows);

    QSqlQuery q;
    if (!db->OpenQuery(q, QStringLiteral("Select %1 From %2").arg(columns, table), {}, true))
        return false;
    // Server texts come padded to their column's width.
    const bool trimTexts = db->IsServer();
    const int ints = int(groups[0].size());
    const int decimals = ints + int(groups[1].size());
    const int texts = decimals + int(groups[2].size());
    while (q.next()) {
        int i = 0;
        for (; i < ints; ++i)
            ar.WriteInt(qint32(q.value(i).toLongLong()));
        for (; i < decimals; ++i)
            ar.WriteDouble(q.value(i).toDouble());
        for (; i < texts; ++i) {
            QString text = q.value(i).toString();
            if (trimTexts) {
                qsizetype end = text.size();
                while (end > 0 && text.at(end - 1) == u' ')
                    --end;
                text.truncate(end);
            }
            ar.WriteText(text);
        }
        for (; i < total; ++i)
            ar.WriteBlock(q.value(i).toByteArray());
        if (!ar.IsOk())
            return false;
    }
    return true;
}

// --- Reading ---------------------------------------------------------------------------

bool CKxMDBBak::RestoreFromFile(const QString& path, int mode)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        KxMessageBox(FormatString("打开文件失败：\n%s", path), MB_OK | MB_ICONHAND);
        return false;
    }
    if (file.size() == 0)
        return true;
    CKxBusyCursor busy;
    CKxArchive ar(&file, CKxArchive::Load);
    // A file that is no archive at all is refused quietly; the callers say so.
    if (mode != ModeRecognise && !ReadArchive(ModeRecognise, ar, &file))
        return false;
    const bool ok = ReadArchive(mode, ar, &file);
    if (!ok && !ar.IsOk())
        KxMessageBox(DamagedArchiveText() + QLatin1Char('\n') + path, MB_OK | MB_ICONHAND);
    return ok;
}

bool CKxMDBBak::ReadArchive(int mode, CKxArchive& ar, QIODevice* device)
{
    if (mode == ModeRecognise) {
        if (!device)
            return false;
        const QByteArray head = device->peek(15);
        return head.size() >= 9 && head.contains(Signature.toLatin1());
    }
    const QString first = ar.ReadText();
    const int slash = first.indexOf(u'/');
    if (slash >= 0) {
        FileSignature = first.left(slash);
        FileIdentityCode = GetDelimitedField(first, 1, u'/');
    } else {
        FileSignature = first;
        FileIdentityCode.clear();
    }
    if (!ar.IsOk() || FileSignature != Signature)
        return false;
    DatabaseName = ar.ReadText();
    ProductNumber = ar.ReadInt();
    Year = ar.ReadInt();
    if (!ar.IsOk())
        return false;
    const int openYear = Database && Database->IsOpen()
        ? Database->QueryIntAndCount(QStringLiteral("Max(PY) From SysTab")) : 0;
    if (Year != openYear)
        return false;
    UnitName = ar.ReadText();
    OperatorText = ar.ReadText();
    BackupTime = ar.ReadText();
    if (!ar.IsOk())
        return false;
    if (mode == ModeHeader)
        return true;

    if (FileIdentityCode != IdentityCode
        && KxMessageBox(FormatString("当前数据文件的标识码为：“%s”，\n备份件的标识码为：“%s”，\n两者不一致！\n"
                                     "用备份件替换当前数据文件吗？",
                                     IdentityCode, FileIdentityCode),
                        MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2)
            != IDYES)
        return false;
    const int count = ar.ReadInt();
    if (!ar.IsOk() || count < 0)
        return false;
    QStringList tables;
    if (GetTableList(tables) != count
        && KxMessageBox(QString::fromUtf8("备份集中的表数目与当前数据文件中的表数目不一致，继续吗！"),
                        MB_YESNOCANCEL | MB_ICONQUESTION)
            != IDYES)
        return false;
    return RestoreIntoNewDatabase(ar, count);
}

bool CKxMDBBak::ReadTables(CKxArchive& ar, int tableCount, CKxDatabase* target)
{
    CKxTransaction tx(target);
    bool ok = tx.IsActive();
    for (int i = 0; ok && i < tableCount; ++i)
        ok = RestoreTable(ar, target);
    return ok && ar.IsOk() && tx.Commit();
}

bool CKxMDBBak::RestoreIntoNewDatabase(CKxArchive& ar, int tableCount)
{
    CKxDatabase* live = Database;
    const int kind = live->GetType();
    const QString liveName = live->GetDatabaseName(true);
    const QString failedText = QString::fromUtf8("重新创建当前年度数据文件失败！");

    // A data file is replaced only while nobody else has it open: a program that kept it open
    // would go on writing into the file that is gone. The check leaves it open for us alone.
    if (kind == 0 && !live->CheckExclusiveMdb(true))
        return false;

    // The archive is read into a data file of its own: beside the data file it replaces, or
    // for a server database in a temporary folder, from where the server takes it in bulk.
    QTemporaryDir serverStaging;
    const QString stagingName = kind == 0 ? liveName + QStringLiteral(".restore")
                                          : serverStaging.filePath(liveName + QStringLiteral(".vuz"));
    CKxDatabase staging(0);
    // What an earlier restore left behind is no data of anybody's.
    if (kind == 0 && QFileInfo::exists(stagingName) && !staging.DropDatabase(stagingName)) {
        KxMessageBox(failedText + QLatin1Char('\n') + staging.LastError(), MB_OK | MB_ICONHAND);
        return false;
    }
    if ((kind != 0 && !serverStaging.isValid()) || !staging.CreateDatabase(stagingName)) {
        KxMessageBox(failedText, MB_OK | MB_ICONHAND);
        return false;
    }
    if (!CreateAllModuleTables(&staging) || !ReadTables(ar, tableCount, &staging)) {
        if (!staging.DropDatabase(stagingName))
            qWarning().noquote() << "Cannot remove the restore's staging file" << stagingName;
        if (ar.IsOk())
            KxMessageBox(failedText, MB_OK | MB_ICONHAND);
        return false;
    }

    if (kind == 0) {
        // The new file takes the place of the old one in one step.
        staging.Close();
        if (!live->ReplaceDataFile(stagingName)) {
            KxMessageBox(failedText + QLatin1Char('\n') + live->LastError(), MB_OK | MB_ICONHAND);
            return false;
        }
    } else {
        // The server changes its schema within a transaction: the old tables are dropped, the
        // modules create theirs and the complete copy fills them, all committed together or
        // not at all. The write lock's table stays, with the lock of whoever holds it.
        QStringList oldTables;
        live->ListTables(&oldTables);
        CKxTransaction tx(live);
        bool copied = tx.IsActive();
        for (const QString& table : std::as_const(oldTables)) {
            if (copied && table.compare(QLatin1String("KxExcusive"), Qt::CaseInsensitive) != 0)
                copied = live->DropTables(table);
        }
        copied = copied && CreateAllModuleTables(live);
        QStringList tables;
        staging.ListTables(&tables);
        for (const QString& table : std::as_const(tables)) {
            if (!copied)
                break;
            if (IsLockTable(table) || !live->TableExists(table))
                continue;
            copied = live->Execute(QStringLiteral("Delete From ") + table)
                && CopyDatabaseTable(&staging, live, table, QString());
        }
        copied = copied && tx.Commit();
        staging.Close();
        if (!copied) {
            KxMessageBox(failedText + QLatin1Char('\n') + live->LastError(), MB_OK | MB_ICONHAND);
            return false;
        }
    }
    // Lock rows of the archive belong to sessions that are gone.
    live->UnlockExclusiveWrite();
    live->IsWriteLocked();
    return true;
}

bool CKxMDBBak::RestoreTable(CKxArchive& ar, CKxDatabase* target)
{
    const QString head = ar.ReadText();
    const int open = head.indexOf(u'(');
    if (!ar.IsOk() || open <= 0)
        return false;
    const QString name = head.left(open);
    QString list = head.mid(open + 1);
    list.chop(1);
    const QStringList columns = list.split(u',');
    const int total = ar.ReadInt();
    const int ints = ar.ReadInt();
    const int decimals = ar.ReadInt();
    const int texts = ar.ReadInt();
    const int rows = ar.ReadInt();
    // Counts come from the file: their difference is taken where it cannot overflow.
    const qint64 binaries = qint64(total) - ints - decimals - texts;
    if (!ar.IsOk() || total <= 0 || ints < 0 || decimals < 0 || texts < 0 || binaries < 0 || rows < 0
        || columns.size() != total)
        return false;

    // The archive's names count only as names of the re-created schema.
    QString table;
    {
        QStringList existing;
        target->ListTables(&existing);
        for (const QString& t : std::as_const(existing)) {
            if (t.compare(name, Qt::CaseInsensitive) == 0) {
                table = t;
                break;
            }
        }
    }
    if (table.isEmpty())
        CKxDatabase::ShowSqlError(QStringLiteral("Select * From ") + name);
    // The write lock's rows describe sessions of the time of the backup, which are gone.
    if (IsLockTable(table))
        table.clear();
    std::vector<bool> failed(static_cast<size_t>(total), true);
    QStringList known;
    QString sql;
    if (!table.isEmpty()) {
        QStringList groups[4];
        target->GetColumns(table, &groups[0], &groups[1], &groups[2], &groups[3]);
        QHash<QString, QString> schema;
        for (const QStringList& g : groups) {
            for (const QString& c : g)
                schema.insert(c.toLower(), c);
        }
        for (int i = 0; i < total; ++i) {
            const auto it = schema.constFind(columns[i].toLower());
            if (it != schema.constEnd() && !known.contains(it.value())) {
                known.append(it.value());
                failed[size_t(i)] = false;
            }
        }
        if (!known.isEmpty()) {
            QStringList marks;
            for (int i = 0; i < known.size(); ++i)
                marks.append(QStringLiteral("?"));
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, known.join(u','), marks.join(u','));
        }
    }
    const bool columnFailed = !table.isEmpty() && known.size() < total;

    std::vector<KxRestoredValue> values(static_cast<size_t>(total));
    QVariantList params;
    bool report = true;
    for (int r = 0; r < rows; ++r) {
        params.clear();
        for (int i = 0; i < total; ++i) {
            KxRestoredValue& v = values[size_t(i)];
            if (i < ints) {
                v.group = 0;
                v.value = QVariant(int(ar.ReadInt()));
            } else if (i < ints + decimals) {
                v.group = 1;
                v.value = QVariant(ar.ReadDouble());
            } else if (i < ints + decimals + texts) {
                v.group = 2;
                v.value = QVariant(ar.ReadText());
            } else {
                v.group = 3;
                const QByteArray data = ar.ReadBlock();
                v.value = data.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(data);
            }
            if (!failed[size_t(i)])
                params.append(v.value);
        }
        if (!ar.IsOk())
            return false;
        if (table.isEmpty())
            continue;
        const bool written = !sql.isEmpty() && target->ExecuteNative(sql, params, false);
        if (report && (!written || columnFailed)) {
            const QString text = FormatString("往表[%s]中插入下列记录出错！\n", table) + DescribeRow(columns, values, failed)
                + QString::fromUtf8("继续报错吗？");
            if (KxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDNO)
                report = false;
        }
    }
    return true;
}
