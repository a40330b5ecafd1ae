// Every SQL text of the modules, translated for the engine of each back end, must run there.
// The texts name tables that an empty database lacks: the check makes stand-in tables and
// columns as the engine asks for them, each column typed as the texts declare it (else as
// its use implies, else as text), puts a few rows into them (a blank text among them) and
// runs the statement on those rows; everything is rolled back afterwards.
#include "DbFixture.h"
#include "KxDatabase.h"
#include "KxSqlTranslator.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace {

QStringList LoadCorpus()
{
    QFile f(QStringLiteral(KX_DB_TEST_DATA "/SqlCorpus.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        QString line = in.readLine();
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        line.replace(QLatin1String("\\a"), QString(QChar(7)))
            .replace(QLatin1String("\\b"), QString(QChar(8)))
            .replace(QLatin1String("\\t"), QStringLiteral("\t"))
            .replace(QLatin1String("\\n"), QStringLiteral("\n"))
            .replace(QLatin1String("\\r"), QStringLiteral("\r"));
        out.append(line);
    }
    return out;
}

// Column types the texts declare in the server engine's words, as "table.column" (lower
// case) for the table whose Create Table or Alter Table declares them, and as ".column" for
// any table (the last declaration of that name). KxT stands for the many tables whose names
// the texts take from their callers: its declarations say nothing of one table.
QHash<QString, QString> DeclaredServerTypes(const QStringList& corpus)
{
    QHash<QString, QString> types;
    static const QRegularExpression statement(QStringLiteral("^\\s*(?:Create\\s+Table|Alter\\s+Table)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression def(QStringLiteral("\\b([A-Za-z_][A-Za-z0-9_]*)\\s+(Char|Long|Double|Numeric|INT|Memo|"
                                                       "LongBinary|image|Text)(\\([0-9, ]+\\))?"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (const QString& s : corpus) {
        const auto table = statement.match(s);
        if (!table.hasMatch())
            continue;
        auto it = def.globalMatch(s, table.capturedEnd());
        while (it.hasNext()) {
            const auto m = it.next();
            const QString type = CKxSqlTranslator::MapType(m.captured(2), m.captured(3), KxSqlDialect::Server);
            const QString owner = table.captured(1).toLower();
            if (owner != QLatin1String("kxt"))
                types.insert(owner + u'.' + m.captured(1).toLower(), type);
            types.insert(u'.' + m.captured(1).toLower(), type);
        }
    }
    return types;
}

QString Captured(const QString& text, const QString& pattern)
{
    const auto m = QRegularExpression(pattern).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The type a statement implies for a column: text where it is trimmed, cut or compared with
// a quoted text, a number where it is computed or compared with a number; else that of the
// column it is assigned to.
QString ImpliedType(const QString& sql, const QString& column, bool followAssignment = true)
{
    const QString c = QRegularExpression::escape(column);
    auto has = [&](const QString& pattern) {
        return QRegularExpression(pattern.arg(c), QRegularExpression::CaseInsensitiveOption).match(sql).hasMatch();
    };
    if (has(QStringLiteral("(?:rtrim|ltrim|trim|left|right|substring|upper|lower|len|val|cint|cdbl)\\(\\s*%1\\b"))
        || has(QStringLiteral("\\b%1\\s*(?:=|<>|<=|>=|<|>|like)\\s*'")) || has(QStringLiteral("\\|\\|\\s*%1\\b"))
        || has(QStringLiteral("\\b%1\\s*\\|\\|")))
        return QStringLiteral("CHAR(30)");
    if (has(QStringLiteral("\\b%1\\s*[*/-]")) || has(QStringLiteral("[*/-]\\s*%1\\b")) || has(QStringLiteral("\\b%1\\s*\\+\\s*[0-9]"))
        || has(QStringLiteral("(?:sum|abs|str)\\((?:\\s*(?:max|min|sum)\\()?\\s*%1\\b"))
        || has(QStringLiteral("\\b%1\\s*(?:=|<>|<=|>=|<|>)\\s*-?[0-9]")))
        return QStringLiteral("DOUBLE PRECISION");
    const QString target = followAssignment ? Captured(sql, QStringLiteral("(?i)\\b([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*%1\\b").arg(c))
                                            : QString();
    return target.isEmpty() ? QString() : ImpliedType(sql, target, false);
}

} // namespace

class SqlCorpusTest : public KxDbTest
{
protected:
    struct Stub
    {
        QStringList columns;
        QStringList types;
    };

    static bool IsTextType(const QString& type)
    {
        return type.contains(QLatin1String("CHAR"), Qt::CaseInsensitive) || type.contains(QLatin1String("TEXT"), Qt::CaseInsensitive);
    }
    static bool IsNumberType(const QString& type)
    {
        static const QRegularExpression number(QStringLiteral("INT|DOUBLE|REAL|NUMERIC|FLOAT"),
                                               QRegularExpression::CaseInsensitiveOption);
        return number.match(type).hasMatch();
    }

    // Empties a stand-in table and gives it three rows: texts "", "1" and "2", numbers 1, 2.5
    // (2 for whole numbers) and 12, anything else NULL.
    bool Fill(const QString& table, const Stub& stub)
    {
        if (!Db()->ExecuteNative(QStringLiteral("DELETE FROM %1").arg(table)))
            return false;
        // Literal values: the same table takes other column types for another text, which a
        // statement prepared for the first would not take.
        const char* const texts[] = {"''", "'1'", "'2'"};
        const char* const numbers[] = {"1", "2.5", "12"};
        const char* const wholes[] = {"1", "2", "12"};
        static const QRegularExpression whole(QStringLiteral("^(INTEGER|SMALLINT|BIGINT|INT)"), QRegularExpression::CaseInsensitiveOption);
        for (int r = 0; r < 3; ++r) {
            QStringList values;
            for (const QString& type : stub.types) {
                if (IsTextType(type))
                    values.append(QLatin1String(texts[r]));
                else if (whole.match(type).hasMatch())
                    values.append(QLatin1String(wholes[r]));
                else if (IsNumberType(type))
                    values.append(QLatin1String(numbers[r]));
                else
                    values.append(QStringLiteral("NULL"));
            }
            if (!Db()->ExecuteNative(
                    QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, stub.columns.join(u','), values.join(u','))))
                return false;
        }
        return true;
    }

    // Runs one translated statement on stand-ins; the engine's error when it fails.
    QString Runs(const QString& sql, const QHash<QString, QString>& declared)
    {
        CKxDatabase* db = Db();
        QHash<QString, Stub> stubs;
        QString error;
        for (int attempt = 0; attempt < 60; ++attempt) {
            if (db->ExecuteNative(sql))
                return QString();
            error = db->LastError();
            QString table = Captured(error, QStringLiteral("no such table: (?:main\\.)?([A-Za-z0-9_]+)"));
            if (table.isEmpty())
                table = Captured(error, QStringLiteral("(?:^|ERROR:\\s*)(?:relation|table) \"([A-Za-z0-9_]+)\" does not exist"));
            if (!table.isEmpty()) {
                table = table.toLower();
                const Stub stub{{QStringLiteral("kx_stub")}, {QStringLiteral("INTEGER")}};
                if (stubs.contains(table) || !db->ExecuteNative(QStringLiteral("CREATE TABLE %1 (kx_stub INTEGER)").arg(table))
                    || !Fill(table, stub))
                    return error;
                stubs.insert(table, stub);
                continue;
            }
            QString column = Captured(error, QStringLiteral("no such column: \"?(?:[A-Za-z0-9_]+\\.)?([A-Za-z0-9_]+)"));
            QString owner = Captured(error, QStringLiteral("table ([A-Za-z0-9_]+) has no column named"));
            if (column.isEmpty())
                column = Captured(error, QStringLiteral("has no column named ([A-Za-z0-9_]+)"));
            if (column.isEmpty()) {
                column = Captured(error, QStringLiteral("column \"([A-Za-z0-9_]+)\" (?:of relation|does not exist)"));
                owner = Captured(error, QStringLiteral("of relation \"([A-Za-z0-9_]+)\""));
            }
            if (column.isEmpty())
                column = Captured(error, QStringLiteral("column [a-z0-9_]+\\.([a-z0-9_]+) does not exist"));
            if (column.isEmpty()) {
                // A column named like its table reads as the whole row until the column exists.
                column = Captured(error, QStringLiteral("function [a-z0-9_.]+\\(([a-z0-9_]+)\\) does not exist"));
                if (column.isEmpty())
                    column = Captured(error, QStringLiteral("operator does not exist: ([a-z0-9_]+) = "));
                owner = stubs.contains(column) ? column : QString();
                if (owner.isEmpty())
                    column.clear();
            }
            if (!column.isEmpty() && !stubs.isEmpty()) {
                bool added = false;
                for (auto it = stubs.begin(); it != stubs.end(); ++it) {
                    if ((!owner.isEmpty() && owner.compare(it.key(), Qt::CaseInsensitive) != 0)
                        || it->columns.contains(column.toLower()))
                        continue;
                    // As the texts declare it for that table, else as this text uses it, else as
                    // they declare that name elsewhere.
                    QString type = declared.value(it.key() + u'.' + column.toLower());
                    if (type.isEmpty())
                        type = ImpliedType(sql, column);
                    if (type.isEmpty())
                        type = declared.value(u'.' + column.toLower());
                    if (type.isEmpty())
                        type = QStringLiteral("CHAR(30)");
                    if (!db->ExecuteNative(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(it.key(), column, type)))
                        return error;
                    it->columns.append(column.toLower());
                    it->types.append(type);
                    if (!Fill(it.key(), *it))
                        return db->LastError();
                    added = true;
                }
                if (added)
                    continue;
            }
            // Dropping an index that an empty database does not have is not the text's fault.
            if (error.contains(QLatin1String("no such index"))
                || QRegularExpression(QStringLiteral("index \"[^\"]+\" does not exist")).match(error).hasMatch())
                return QString();
            return error;
        }
        return error;
    }
};

TEST_P(SqlCorpusTest, EveryTextRunsOnItsEngine)
{
    const QStringList corpus = LoadCorpus();
    ASSERT_GT(corpus.size(), 500);
    const QHash<QString, QString> declared = DeclaredServerTypes(corpus);
    QStringList refused;
    for (const QString& text : corpus) {
        const QString sql = Db()->TranslateSql(text);
        ASSERT_TRUE(Db()->BeginTrans());
        const QString error = Runs(sql, declared);
        ASSERT_TRUE(Db()->Rollback());
        if (!error.isEmpty())
            refused.append(sql + QStringLiteral("\n    ") + error.simplified());
    }
    EXPECT_TRUE(refused.isEmpty()) << refused.size() << " refused:\n" << refused.join(u'\n').toStdString();
}
KX_INSTANTIATE_BACKENDS(SqlCorpusTest);
