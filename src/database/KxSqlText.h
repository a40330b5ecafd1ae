#pragma once
// The one quoting seam for values written into SQL texts: literals quoted through the database
// object's helper, LIKE patterns whose characters match literally, and lists of literals.
// A text built with these takes no further substitution: put every value in with one
// multi-argument arg() call or by concatenation, never by chained arg() calls, since a later
// arg() would substitute a "%N" found inside an earlier value.

#include <QString>
#include <QStringList>
#include <QVariantList>

class CKxDatabase;

// The body of a text literal (single quotes doubled), through `db`'s helper or, without one,
// the application's database's.
QString KxSqlQuote(const QString& text, CKxDatabase* db = nullptr);
// "'text'".
QString KxSqlLiteral(const QString& text, CKxDatabase* db = nullptr);
// The pattern of "Like" for every text that begins with `prefix`: "'prefix\a*\b'", followed by
// an escape clause when the prefix holds a wildcard character of the engines.
QString KxLikePrefix(const QString& prefix, CKxDatabase* db = nullptr);
// The same pattern with the prefix as a mark ("?||'\a*\b'"), its value appended to `values`: a
// text that stays the same for every prefix (a bare mark would have the file engine plan the
// statement again at every new value).
QString KxBoundLikePrefix(const QString& prefix, QVariantList* values);
// The pattern of "Like" for every text that holds `text`: "'\a*\b'+f('text')+'\a*\b'", with f
// an upper-casing function ("UCase", "Upper") or none, and the escape clause when needed.
QString KxLikeContains(const QString& text, const QString& function, CKxDatabase* db = nullptr);
// "(t1,t2,...)" of the quoted texts; "('')" for none.
QString KxSqlInList(const QStringList& texts, CKxDatabase* db = nullptr);
// The two texts of a statement whose extra condition differs by dialect: `statement` (in the
// file dialect, which the database layer translates for a server) followed by " And " and the
// condition of each dialect; an empty server condition takes the file one. The texts are put
// together from their parts; nothing in them is rewritten. `serverSql` is empty when both
// texts are the same.
void MakeDialectPair(const QString& statement, const QString& fileCondition, const QString& serverCondition,
                     QString* fileSql, QString* serverSql);

// Whether every kind keeps `text` as it is: no NUL character (the servers end a text there)
// and no lone surrogate (every kind changes it, some swallow the next character).
bool KxIsKeepableText(const QString& text);
// The length of `text` as the servers' character columns count it: in characters (a pair of
// surrogates is one).
int KxTextLength(const QString& text);
// The refusal of a text that no kind keeps, naming it by `what`.
QString KxUnkeepableTextMessage(const QString& what = QString());
