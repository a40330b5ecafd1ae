#pragma once
// The shared part of the fuzz targets of the foreign converters: a source whose tables are filled
// from the input, and a scratch year the converter writes into inside a transaction that is
// rolled back. The input is cut at bytes 0x01 into rows and each row at 0x02 into fields; a
// row's first byte picks its table, its fields fill the table's columns as texts (so every
// column may hold a value of the wrong type); the field "\x03" stands for NULL.

#include "ForeignAccountSet.h"
#include "FuzzLedgerBook.h"
#include "FuzzLedgerSession.h"
#include "KxContext.h"
#include "KxDatabase.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

struct CForeignFuzzTable
{
    const char* name;
    QStringList columns;
};

struct CForeignFuzzScratch : CFuzzLedgerSession
{
    QTemporaryDir files;
    bool ready = false;

    CForeignFuzzScratch() : CFuzzLedgerSession(QString(), 2005)
    {
        ready = MakeFuzzLedgerBook(book, dir.filePath(QStringLiteral("book.db")), 2005);
        KxContext().SetDatabase(&book);
    }
};

[[noreturn]] inline void ForeignFuzzFail(const char* target, int where)
{
    fprintf(stderr, "%s: check %d failed\n", target, where);
    abort();
}

// Creates the data file `path` with `tables` (every column text) and the rows of `input`.
inline bool WriteForeignFuzzSource(const QString& path, const QByteArray& input, const QList<CForeignFuzzTable>& tables)
{
    CKxDatabase source(0);
    if (!source.CreateDatabase(path))
        return false;
    for (const CForeignFuzzTable& t : tables) {
        if (!source.Execute(QStringLiteral("Create Table %1(%2)")
                                .arg(QString::fromLatin1(t.name),
                                     t.columns.join(QStringLiteral(" Text(255),")) + QStringLiteral(" Text(255)"))))
            return false;
    }
    for (const QByteArray& row : input.split('\x01')) {
        if (row.isEmpty())
            continue;
        const CForeignFuzzTable& t = tables[uint8_t(row[0]) % tables.size()];
        const QList<QByteArray> fields = row.mid(1).split('\x02');
        QVariantList values;
        QStringList marks;
        for (int i = 0; i < t.columns.size(); ++i) {
            const QByteArray f = fields.value(i);
            // A data file holds no NUL inside a text.
            values.append(f == "\x03" ? QVariant() : QVariant(QString::fromUtf8(f).remove(QChar(0))));
            marks.append(QStringLiteral("?"));
        }
        if (!source.Execute(QStringLiteral("Insert Into %1 Values(%2)").arg(QString::fromLatin1(t.name), marks.join(u',')),
                            QString(), values, CKxDatabase::dbFailOnError, false))
            return false;
    }
    return true;
}

// Runs the converter of `kind` from the data file `path` into the scratch year and rolls it
// back; the year must be as it was.
inline void ConvertForeignFuzzSource(CForeignFuzzScratch& scratch, const QString& path, int kind, const char* target)
{
    CKxDatabase source(0);
    if (!source.OpenReadOnly(path))
        ForeignFuzzFail(target, 6);
    CForeignAccountSet set;
    set.kind = kind;
    set.product = CForeignAccountSet::ProductName(kind);
    set.unitName = QStringLiteral("单位");
    const QString before = FuzzLedgerBookSnapshot(scratch.book);
    if (!scratch.book.BeginTrans())
        ForeignFuzzFail(target, 7);
    QString message;
    (void)set.Convert(&source, &scratch.book, 2005, &message);
    scratch.book.Rollback();
    if (FuzzLedgerBookSnapshot(scratch.book) != before)
        ForeignFuzzFail(target, 8);
}

// One input of a server product's converter: its tables filled from the input, converted and
// rolled back.
inline int RunForeignFuzzInput(const uint8_t* data, size_t size, const QList<CForeignFuzzTable>& tables, int kind,
                               const char* target)
{
    static CForeignFuzzScratch scratch;
    if (!scratch.ready)
        ForeignFuzzFail(target, 1);
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = QDir(scratch.files.path()).filePath(QStringLiteral("set.db"));
    QFile::remove(path);
    if (!WriteForeignFuzzSource(path, input, tables))
        ForeignFuzzFail(target, 3);
    ConvertForeignFuzzSource(scratch, path, kind, target);
    return 0;
}
