/*
 * Builds the pieces of SQL text that carry values: quoted literals, LIKE patterns, lists, and
 * statement pairs for the two dialects. The LIKE functions first escape wildcards in the value,
 * then quote or bind it, and add their own wildcard last as a marked "*", which the translator
 * turns into "%". The closing functions check and measure texts by whole characters, so that a
 * surrogate pair is not taken for two.
 */
#include "KxSqlText.h"

#include "KxContext.h"
#include "KxDatabase.h"

namespace {

// The escape character of the patterns that need one; it never occurs unescaped.
constexpr QChar kLikeEscape(u'!');

bool NeedsLikeEscape(const QString& text)
{
    // The marker characters count too, since EscapeLike is what drops them.
    return text.contains(u'%') || text.contains(u'_') || text.contains(kLikeEscape) || text.contains(u'\a')
        || text.contains(u'\b');
}

// The wildcards of both engines, the escape character itself and the layer's marker
// characters taken literally.
QString EscapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        // "5%_!" comes out as "5!%!_!!".
        if (c == u'%' || c == u'_' || c == kLikeEscape)
            out += kLikeEscape;
        if (c == u'\a' || c == u'\b')
            continue; // the markers of the neutral text are no part of a code
        out += c;
    }
    return out;
}

QString EscapeClause()
{
    return QStringLiteral(" Escape '%1'").arg(kLikeEscape);
}

} // namespace

QString KxSqlQuote(const QString& text, CKxDatabase* db)
{
    if (!db)
        db = KxContext().GetDatabase();
    if (db)
        return db->QuoteText(text);
    static const CKxDatabase quoting; // never opened: only its helper is used
    return quoting.QuoteText(text);
}

QString KxSqlLiteral(const QString& text, CKxDatabase* db)
{
    return u'\'' + KxSqlQuote(text, db) + u'\'';
}

QString KxLikePrefix(const QString& prefix, CKxDatabase* db)
{
    if (!NeedsLikeEscape(prefix))
        return u'\'' + KxSqlQuote(prefix, db) + QStringLiteral("\a*\b'");
    // The marked wildcard is added after the escaping and so stays a wildcard: "50%" gives
    // "'50!%\a*\b' Escape '!'".
    return u'\'' + KxSqlQuote(EscapeLike(prefix), db) + QStringLiteral("\a*\b'") + EscapeClause();
}

QString KxBoundLikePrefix(const QString& prefix, QVariantList* values)
{
    if (!NeedsLikeEscape(prefix)) {
        // The value is bound, so it is not quoted. Values go in at the end of the list, so the
        // pieces must be built in the order in which their marks stand in the statement.
        values->append(prefix);
        return QStringLiteral("?||'\a*\b'");
    }
    values->append(EscapeLike(prefix));
    return QStringLiteral("?||'\a*\b'") + EscapeClause();
}

QString KxLikeContains(const QString& text, const QString& function, CKxDatabase* db)
{
    const bool escape = NeedsLikeEscape(text);
    const QString body = KxSqlLiteral(escape ? EscapeLike(text) : text, db);
    // The function wraps the literal alone and leaves the wildcards outside: "ab" with UCase gives
    // "'\a*\b'+UCase('ab')+'\a*\b'".
    const QString value = function.isEmpty() ? body : function + u'(' + body + u')';
    QString pattern = QStringLiteral("'\a*\b'+%1+'\a*\b'").arg(value);
    if (escape)
        pattern += EscapeClause();
    return pattern;
}

QString KxSqlInList(const QStringList& texts, CKxDatabase* db)
{
    // PostgreSQL refuses "In ()", so a list without texts still holds one literal.
    if (texts.isEmpty())
        return QStringLiteral("('')");
    QString out = QStringLiteral("(");
    for (int i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += u',';
        out += KxSqlLiteral(texts.at(i), db);
    }
    return out + u')';
}

void MakeDialectPair(const QString& statement, const QString& fileCondition, const QString& serverCondition,
                     QString* fileSql, QString* serverSql)
{
    const QString server = serverCondition.isEmpty() ? fileCondition : serverCondition;
    // With conditions A and B the results are "statement And A" and "statement And B"; without a
    // file condition the file text is the bare statement.
    const QString file = fileCondition.isEmpty() ? statement : statement + QStringLiteral(" And ") + fileCondition;
    if (fileSql)
        *fileSql = file;
    if (serverSql) {
        *serverSql = server == fileCondition ? QString()
                     : server.isEmpty()      ? statement
                                             : statement + QStringLiteral(" And ") + server;
    }
}

bool KxIsKeepableText(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isNull())
            return false;
        if (c.isHighSurrogate()) {
            // A proper pair is stepped over whole, so that its second half does not reach the
            // lone-surrogate branch below.
            if (i + 1 >= n || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// "a" followed by one surrogate pair counts 2, though size() is 3. A lone surrogate counts as one
// character.
int KxTextLength(const QString& text)
{
    int length = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ++i;
        ++length;
    }
    return length;
}

QString KxUnkeepableTextMessage(const QString& what)
{
    return what + QStringLiteral("含有不能保存的字符（空字符或不成对的代理字符）！");
}
