/*
 * Checks a typed SQL statement against fixed word lists and the caller's table names, and runs
 * statements that change data. CheckConsoleStatement cuts the text into tokens, takes the kind
 * from the first word and then walks the tokens twice: the first walk checks words and tables and
 * collects aliases, the second uses those aliases to judge qualified names and calls.
 * RunConsoleChange executes its text as given, so the check has to come first.
 */
#include "SqlConsole.h"

#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxRights.h"
#include "KxTransaction.h"

#include <QSet>

namespace {

// The text keeps its original spelling, and a literal keeps its quotes. Comparisons therefore
// upper-case a word first, while messages show it as typed.
struct Token
{
    enum Kind { Word, Text, Number, Symbol } kind;
    QString text;
};

// FALSE for what the console never reads: comments, quoted names, an open literal.
bool Tokenize(const QString& sql, QList<Token>& tokens, QString* reason)
{
    // The header has no increment: each branch moves i past what it consumed or returns.
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') {
            // A doubled quote inside a literal stands for one quote and does not end it. For
            // 'a''b' j meets the quote at 2, skips its twin at 3 and stops at 5, giving one token
            // of six characters.
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= sql.size()) {
                    *reason = QString::fromUtf8("字符串没有结束！");
                    return false;
                }
                if (sql[j] == u'\'') {
                    if (j + 1 < sql.size() && sql[j + 1] == u'\'') {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            tokens.append({Token::Text, sql.mid(i, j - i + 1)});
            i = j + 1;
        } else if (c.isLetter() || c == u'_') {
            // Digits may follow the first letter, so T1 is one word and not a word and a number.
            qsizetype j = i;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                ++j;
            tokens.append({Token::Word, sql.mid(i, j - i)});
            i = j;
        } else if (c.isDigit()) {
            // The point belongs to the number, so 12.5 is one token and its point is never taken
            // for the one between a table and a column.
            qsizetype j = i;
            while (j < sql.size() && (sql[j].isDigit() || sql[j] == u'.'))
                ++j;
            tokens.append({Token::Number, sql.mid(i, j - i)});
            i = j;
        } else if (c == u'"' || c == u'[' || c == u'`' || c == u'\\' || c == u'$') {
            *reason = QString::fromUtf8("不能使用带引号的名称！");
            // A quoted name would not come out as a Word token, so the table and function checks
            // would not see it. Inside a literal these characters are accepted, because the
            // literal branch has already consumed them.
            return false;
        } else if ((c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-')
                   || (c == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*')) {
            *reason = QString::fromUtf8("不能使用注释！");
            // A single minus or slash does not come here; it becomes a Symbol for arithmetic.
            return false;
        } else {
            tokens.append({Token::Symbol, QString(c)});
            ++i;
        }
    }
    return true;
}

// Words that may stand directly before "(". Keywords are listed beside the functions because
// "Where (A=1)" or "In (1,2)" has the same shape as a call.
const QSet<QString>& Functions()
{
    static const QSet<QString> names{
        QStringLiteral("MID"),     QStringLiteral("SUBSTRING"), QStringLiteral("UCASE"),  QStringLiteral("LCASE"),
        QStringLiteral("UPPER"),   QStringLiteral("LOWER"),     QStringLiteral("INT"),    QStringLiteral("IIF"),
        QStringLiteral("ISNULL"),  QStringLiteral("VAL"),       QStringLiteral("LEN"),    QStringLiteral("STR"),
        QStringLiteral("CINT"),    QStringLiteral("CDBL"),      QStringLiteral("SPACE"),  QStringLiteral("CHARINDEX"),
        QStringLiteral("LEFT"),    QStringLiteral("RIGHT"),     QStringLiteral("ROUND"),  QStringLiteral("CAST"),
        QStringLiteral("TRIM"),    QStringLiteral("LTRIM"),     QStringLiteral("RTRIM"),  QStringLiteral("ABS"),
        QStringLiteral("COUNT"),   QStringLiteral("SUM"),       QStringLiteral("MAX"),    QStringLiteral("MIN"),
        QStringLiteral("AVG"),     QStringLiteral("IN"),        QStringLiteral("EXISTS"), QStringLiteral("VALUES"),
        QStringLiteral("AND"),     QStringLiteral("OR"),        QStringLiteral("NOT"),    QStringLiteral("WHERE"),
        QStringLiteral("ON"),      QStringLiteral("AS"),        QStringLiteral("SET"),    QStringLiteral("LIKE"),
        QStringLiteral("BETWEEN"), QStringLiteral("FROM"),      QStringLiteral("SELECT"), QStringLiteral("IS")};
    return names;
}

// Refused wherever they occur as a word, even as a column name or a function, so Replace(...) is
// refused too. Within a literal they pass, since 'drop' is a Text token.
const QSet<QString>& Forbidden()
{
    static const QSet<QString> words{
        QStringLiteral("CREATE"),  QStringLiteral("DROP"),     QStringLiteral("ALTER"),    QStringLiteral("GRANT"),
        QStringLiteral("REVOKE"),  QStringLiteral("TRUNCATE"), QStringLiteral("ATTACH"),   QStringLiteral("DETACH"),
        QStringLiteral("PRAGMA"),  QStringLiteral("EXEC"),     QStringLiteral("EXECUTE"),  QStringLiteral("COPY"),
        QStringLiteral("VACUUM"),  QStringLiteral("REINDEX"),  QStringLiteral("ANALYZE"),  QStringLiteral("CALL"),
        QStringLiteral("DO"),      QStringLiteral("LOAD"),     QStringLiteral("REPLACE"),  QStringLiteral("WITH"),
        QStringLiteral("RETURNING"), QStringLiteral("LISTEN"), QStringLiteral("NOTIFY"),   QStringLiteral("SET_CONFIG"),
        QStringLiteral("INTO_OUTFILE"), QStringLiteral("LOCK"), QStringLiteral("OPENROWSET"), QStringLiteral("OPENQUERY")};
    return words;
}

} // namespace

KxConsoleStatement CheckConsoleStatement(const QString& sql, const QStringList& tables, QString* reason)
{
    QString why;
    QList<Token> tokens;
    const auto refuse = [&](const QString& text) {
        if (reason)
            *reason = text;
        return KxConsoleStatement::Refused;
    };
    if (!Tokenize(sql, tokens, &why))
        return refuse(why);
    // One statement: a ";" only at the very end.
    if (!tokens.isEmpty() && tokens.last().kind == Token::Symbol && tokens.last().text == QLatin1String(";"))
        tokens.removeLast();
    // Blank text and a lone ";" both end up here, which also guarantees that tokens[0] exists
    // below.
    if (tokens.isEmpty())
        return refuse(QString::fromUtf8("请录入SQL语句！"));
    // Table names are compared in upper case, so the statement may spell them in either case.
    QSet<QString> own;
    for (const QString& t : tables)
        own.insert(t.toUpper());

    const QString first = tokens[0].text.toUpper();
    KxConsoleStatement kind = KxConsoleStatement::Refused;
    if (tokens[0].kind == Token::Word) {
        if (first == QLatin1String("SELECT"))
            kind = KxConsoleStatement::Select;
        else if (first == QLatin1String("INSERT"))
            kind = KxConsoleStatement::Insert;
        else if (first == QLatin1String("UPDATE"))
            kind = KxConsoleStatement::Update;
        else if (first == QLatin1String("DELETE"))
            kind = KxConsoleStatement::Delete;
    }
    if (kind == KxConsoleStatement::Refused)
        return refuse(QString::fromUtf8("只能执行Select、Insert、Update或Delete语句！"));

    // Names that stand for tables, and the aliases given to them.
    QSet<QString> aliases;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::Symbol && t.text == QLatin1String(";"))
            return refuse(QString::fromUtf8("一次只能执行一条SQL语句！"));
        if (t.kind != Token::Word)
            continue;
        const QString word = t.text.toUpper();
        if (Forbidden().contains(word))
            return refuse(QString::fromUtf8("不能使用“%1”！").arg(t.text));
        // In a Select, INTO would name a target to write to, so it is accepted in an Insert only.
        if (word == QLatin1String("INTO") && kind != KxConsoleStatement::Insert)
            return refuse(QString::fromUtf8("不能使用“%1”！").arg(t.text));
        // UPDATE names a table only as the first word. A Delete is covered by its FROM, an Insert
        // by its INTO.
        const bool tableFollows = word == QLatin1String("FROM") || word == QLatin1String("JOIN")
            || word == QLatin1String("INTO") || (word == QLatin1String("UPDATE") && i == 0);
        // After "From (" no word follows, so nothing is looked up here; the subquery's own FROM is
        // checked when the loop reaches it.
        if (tableFollows && i + 1 < tokens.size() && tokens[i + 1].kind == Token::Word) {
            const QString table = tokens[i + 1].text.toUpper();
            if (!own.contains(table))
                return refuse(QString::fromUtf8("“%1”不是本数据文件的表！").arg(tokens[i + 1].text));
            // In "From T As x" next starts at As, steps over it and records X; in "From T x" it
            // records X at once. Without an alias the word recorded is simply the next keyword,
            // such as WHERE.
            qsizetype next = i + 2;
            if (next < tokens.size() && tokens[next].kind == Token::Word && tokens[next].text.toUpper() == QLatin1String("AS"))
                ++next;
            if (next < tokens.size() && tokens[next].kind == Token::Word)
                aliases.insert(tokens[next].text.toUpper());
        }
        // A table after FROM may be followed by another one after a comma.
        if (i >= 2 && tokens[i - 1].kind == Token::Symbol && tokens[i - 1].text == QLatin1String(",")
            && own.contains(word) && i + 1 < tokens.size() && tokens[i + 1].kind == Token::Word)
            aliases.insert(tokens[i + 1].text.toUpper());
    }
    // A second walk is needed because a Select uses its aliases before it declares them: in
    // "Select x.A From T x" the x is known only once the FROM part has been read.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind != Token::Word)
            continue;
        const QString word = t.text.toUpper();
        const bool call = i + 1 < tokens.size() && tokens[i + 1].kind == Token::Symbol && tokens[i + 1].text == QLatin1String("(");
        // Only the part before the point is judged; the column name after it is left to the
        // database.
        const bool qualified = i + 1 < tokens.size() && tokens[i + 1].kind == Token::Symbol && tokens[i + 1].text == QLatin1String(".");
        if (qualified && !own.contains(word) && !aliases.contains(word))
            return refuse(QString::fromUtf8("“%1”不是本数据文件的表！").arg(t.text));
        // "Insert Into T(A,B)": the table's column list, not a call.
        const bool columnList = i >= 1 && tokens[i - 1].kind == Token::Word && tokens[i - 1].text.toUpper() == QLatin1String("INTO");
        if (call && !columnList && !Functions().contains(word))
            return refuse(QString::fromUtf8("不能使用函数“%1”！").arg(t.text));
    }
    return kind;
}

// Returns the number of rows affected, or -1 when the right is lacking, the database is not open
// or a step of the transaction fails. Zero is thus a success that changed nothing.
int RunConsoleChange(CKxDatabase* db, const QString& sql)
{
    QString reason;
    if (!RequireRight(0, QStringLiteral("07"), &reason) || !db || !db->IsOpen())
        return -1;
    int rows = -1;
    {
        CKxTransaction tx(db);
        if (!tx.IsActive() || !db->Execute(sql, QString(), QVariantList()))
            return -1;
        // Read right after the statement, while it is still the last one executed here.
        rows = db->GetRecordsAffected();
        if (!tx.Commit())
            return -1;
    }
    // The braces above have ended the transaction, and each failure has returned, so only a
    // committed change is logged, with its full text.
    CKxLogTask(0, 26, sql);
    return rows;
}
