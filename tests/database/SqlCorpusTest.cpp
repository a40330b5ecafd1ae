// Every SQL text of the modules, translated for the engine of each back end, must be
// accepted by that engine. The texts name tables that an empty database lacks: the check
// makes stand-in tables and columns as the engine asks for them (the types the texts
// declare elsewhere, else text, else a number), runs the statement and rolls it back.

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

// Column types the texts declare, by column name, in the server engine's words.
QHash<QString, QString> DeclaredServerTypes(const QStringList& corpus)
{
    QHash<QString, QString> types;
    static const QRegularExpression def(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\s+(Char|Long|Double|Numeric|INT|Memo|"
                                                       "LongBinary|image|Text)(\\([0-9, ]+\\))?"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (const QString& s : corpus) {
        if (!s.contains(QLatin1String("Create Table"), Qt::CaseInsensitive)
            && !s.contains(QLatin1String("Alter Table"), Qt::CaseInsensitive))
            continue;
        auto it = def.globalMatch(s);
        while (it.hasNext()) {
            const auto m = it.next();
            types.insert(m.captured(1).toLower(),
                         CKxSqlTranslator::MapType(m.captured(2), m.captured(3), KxSqlDialect::Server));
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
// a quoted text, a number where it is computed or compared with a number.
QString ImpliedType(const QString& sql, const QString& column)
{
    const QString c = QRegularExpression::escape(column);
    auto has = [&](const QString& pattern) {
        return QRegularExpression(pattern.arg(c), QRegularExpression::CaseInsensitiveOption).match(sql).hasMatch();
    };
    if (has(QStringLiteral("(?:rtrim|ltrim|trim|left|right|substring|upper|lower|len|val|cint|cdbl)\\(\\s*%1\\b"))
        || has(QStringLiteral("\\b%1\\s*(?:=|<>|<=|>=|<|>|like)\\s*'")) || has(QStringLiteral("\\|\\|\\s*%1\\b"))
        || has(QStringLiteral("\\b%1\\s*\\|\\|")))
        return QStringLiteral("CHAR(30)");
    if (has(QStringLiteral("\\b%1\\s*[*/]")) || has(QStringLiteral("[*/-]\\s*%1\\b"))
        || has(QStringLiteral("(?:sum|abs|str)\\(\\s*%1\\b")) || has(QStringLiteral("\\b%1\\s*(?:=|<>|<=|>=|<|>)\\s*-?[0-9]")))
        return QStringLiteral("DOUBLE PRECISION");
    return QString();
}

} // namespace

class SqlCorpusTest : public KxDbTest
{
protected:
    // Runs one translated statement with stand-ins; the engine's error when it refuses it.
    QString Accepts(const QString& sql, const QHash<QString, QString>& declared, const QString& fallbackType,
                    bool useDeclared)
    {
        CKxDatabase* db = Db();
        QSet<QString> stubs;
        QString error;
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (db->ExecuteNative(sql))
                return QString();
            error = db->LastError();
            QString table = Captured(error, QStringLiteral("no such table: (?:main\\.)?([A-Za-z0-9_]+)"));
            if (table.isEmpty())
                table = Captured(error, QStringLiteral("(?:^|ERROR:\\s*)(?:relation|table) \"([A-Za-z0-9_]+)\" does not exist"));
            if (!table.isEmpty()) {
                table = table.toLower();
                if (!db->ExecuteNative(QStringLiteral("CREATE TABLE %1 (kx_stub INTEGER)").arg(table)))
                    return error;
                stubs.insert(table);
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
                column = Captured(error, QStringLiteral("function [a-z0-9_]+\\(([a-z0-9_]+)\\) does not exist"));
                if (column.isEmpty())
                    column = Captured(error, QStringLiteral("operator does not exist: ([a-z0-9_]+) = "));
                owner = stubs.contains(column) ? column : QString();
                if (owner.isEmpty())
                    column.clear();
            }
            if (qEnvironmentVariableIsSet("KX_CORPUS_DEBUG"))
                qInfo() << "corpus:" << error << "table" << table << "column" << column << "stubs" << stubs.values();
            if (!column.isEmpty() && !stubs.isEmpty()) {
                QString type = IsServer() && useDeclared ? ImpliedType(sql, column) : QString();
                if (IsServer() && type.isEmpty())
                    type = useDeclared ? declared.value(column.toLower(), fallbackType) : fallbackType;
                for (const QString& t : stubs) {
                    if (owner.isEmpty() || owner.compare(t, Qt::CaseInsensitive) == 0)
                        db->ExecuteNative(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(t, column, type));
                }
                continue;
            }
            // Dropping an index that an empty database does not have is not the text's fault.
            if (error.contains(QLatin1String("no such index")) || QRegularExpression(QStringLiteral("index \"[^\"]+\" does not exist")).match(error).hasMatch())
                return QString();
            return error;
        }
        return error;
    }
};

TEST_P(SqlCorpusTest, EveryTextIsAcceptedByItsEngine)
{
    const QStringList corpus = LoadCorpus();
    ASSERT_GT(corpus.size(), 500);
    const QHash<QString, QString> declared = DeclaredServerTypes(corpus);
    QStringList refused;
    for (const QString& text : corpus) {
        const QString sql = Db()->TranslateSql(text);
        QString error;
        // Stand-in columns take the declared type of their name, else text, else a number.
        const std::pair<QString, bool> typings[] = {{QStringLiteral("CHAR(30)"), true},
                                                    {QStringLiteral("DOUBLE PRECISION"), true},
                                                    {QStringLiteral("DOUBLE PRECISION"), false},
                                                    {QStringLiteral("CHAR(30)"), false}};
        for (const auto& [fallback, useDeclared] : typings) {
            ASSERT_TRUE(Db()->BeginTrans());
            error = Accepts(sql, declared, fallback, useDeclared);
            ASSERT_TRUE(Db()->Rollback());
            if (error.isEmpty() || !IsServer())
                break;
        }
        if (!error.isEmpty())
            refused.append(sql + QStringLiteral("\n    ") + error.simplified());
    }
    EXPECT_TRUE(refused.isEmpty()) << refused.size() << " refused:\n" << refused.join(u'\n').toStdString();
}
KX_INSTANTIATE_BACKENDS(SqlCorpusTest);
