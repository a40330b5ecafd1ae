/*
 * Rewrites an SQL text for the file engine or the server engine. The tokenizer turns the text into
 * a tree in which each parenthesis pair is a group with children of its own. Translate first
 * handles data definitions, one statement after another, then TransformLevel works from the
 * innermost groups outwards: it renames calls, decides whether "+" adds or joins texts, and
 * completes LIKE patterns for the server. Nodes are mainly blanked instead of removed, so that
 * indices already taken stay right. Serialize finally joins the node texts, and what no step
 * recognises comes out as it went in.
 */
#include "KxSqlTranslator.h"

#include <QSet>

#include <vector>

namespace {

// Raw is finished text: the word tests no longer match it, so a mapped type or a rewritten call is
// not translated a second time. A Raw with empty text counts as blank.
enum class SqlTok { Space, Word, QuotedId, Number, String, Param, Op, Comma, Semi, Dot, Group, Raw };
// Columns and parameters are Unknown, since no schema is consulted here. The type serves to choose
// between "+", "||" and kx_plus in RewriteChain.
enum class SqlType { Unknown, Text, Num };

// One token, or one parenthesised group with its contents in `kids`. Serialize ignores the `text`
// of a Group.
struct SqlNode
{
    SqlNode(SqlTok k = SqlTok::Raw, QString t = QString()) : kind(k), text(std::move(t)) {}

    SqlTok kind = SqlTok::Raw;
    QString text;
    std::vector<SqlNode> kids; // a Group's contents, without its parentheses
    bool closed = true;        // a Group whose ")" was there
    // For a Group it is the type of the one expression inside. For the name of a call it is the
    // result type, stored by TranslateCalls when the name alone would not tell it.
    SqlType type = SqlType::Unknown;
};
using SqlNodes = std::vector<SqlNode>;

constexpr QChar kMarkOpen(u'\a');
constexpr QChar kMarkClose(u'\b');

// Wider than IsPlainIdentifier: "$", "@" and "#" belong to a word here, but a bracketed name that
// holds one of them keeps its quotes.
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'@' || c == u'#';
}

// The markers inside a string literal: the wildcards become the engines' LIKE wildcards and
// any other marked word stays as that word.
QString TranslateLiteral(const QString& literal)
{
    if (!literal.contains(kMarkOpen))
        return literal;
    QString out;
    out.reserve(literal.size());
    for (int i = 0; i < literal.size(); ++i) {
        const QChar c = literal[i];
        if (c != kMarkOpen) {
            out += c;
            continue;
        }
        // "'ab\a*\b'" becomes "'ab%'", and "'\aword\b'" becomes "'word'".
        const int end = literal.indexOf(kMarkClose, i + 1);
        if (end < 0)
            continue; // a lone opening marker carries nothing
        const QString inner = literal.mid(i + 1, end - i - 1);
        if (inner == QLatin1String("*"))
            out += u'%';
        else if (inner == QLatin1String("?"))
            out += u'_';
        else
            out += inner;
        // The loop's own increment then steps past the closing marker.
        i = end;
    }
    // Closing markers that had no partner go here.
    return out.remove(kMarkClose);
}

// Reads a text from front to back, one token for each call of Next, with `m_i` shared by all group
// levels. Next needs `m_i` inside the text and moves it on by at least one character; the loops in
// Parse and in the group branch rely on that to come to an end.
class CSqlTokenizer
{
public:
    explicit CSqlTokenizer(const QString& text) : m_s(text) {}

    SqlNodes Parse()
    {
        SqlNodes out;
        while (m_i < m_s.size())
            Next(out, false);
        return out;
    }

private:
    // Reads one token into `out`; true when it was the ")" that closes the current group.
    bool Next(SqlNodes& out, bool inGroup)
    {
        const QChar c = m_s[m_i];
        const int start = m_i;
        if (c.isSpace()) {
            while (m_i < m_s.size() && m_s[m_i].isSpace())
                ++m_i;
            out.push_back({SqlTok::Space, m_s.mid(start, m_i - start)});
        } else if (c == kMarkOpen) {
            const int end = m_s.indexOf(kMarkClose, m_i + 1);
            if (end < 0) {
                ++m_i; // a lone marker carries nothing
                return false;
            }
            // Outside a literal a marked word is that word; the tokens inside join the stream.
            const SqlNodes inner = CSqlTokenizer(m_s.mid(m_i + 1, end - m_i - 1)).Parse();
            // The marked text was parsed by a tokenizer of its own, so a lone ")" in it is an
            // operator and cannot close the group around the markers.
            out.insert(out.end(), inner.begin(), inner.end());
            m_i = end + 1;
        } else if (c == u'\'') {
            ++m_i;
            while (m_i < m_s.size()) {
                if (m_s[m_i] == u'\'') {
                    // A doubled quote belongs to the literal: "'it''s'" is one token. A literal
                    // without its closing quote runs to the end of the text.
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == u'\'') {
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                ++m_i;
            }
            out.push_back({SqlTok::String, TranslateLiteral(m_s.mid(start, m_i - start))});
        } else if (c == u'"' || c == u'[') {
            const QChar close = c == u'"' ? u'"' : u']';
            const int end = m_s.indexOf(close, m_i + 1);
            if (end < 0) {
                // A name without its closing character: the rest stays as it stands, since a
                // quote made elsewhere would pair with this one.
                out.push_back({SqlTok::Raw, m_s.mid(start)});
                m_i = int(m_s.size());
                return false;
            }
            // The delimiters stay in the token, so that TransformLevel can tell "[Name]" from a
            // name in double quotes.
            m_i = end + 1;
            out.push_back({SqlTok::QuotedId, m_s.mid(start, m_i - start)});
        } else if (c.isDigit() || (c == u'.' && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit())) {
            while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == u'.'))
                ++m_i;
            if (m_i < m_s.size() && (m_s[m_i] == u'e' || m_s[m_i] == u'E')) {
                // The exponent is taken only when a digit follows: "1e-5" is one number, while
                // "1e" gives the number "1" and then the word "e".
                int j = m_i + 1;
                if (j < m_s.size() && (m_s[j] == u'+' || m_s[j] == u'-'))
                    ++j;
                if (j < m_s.size() && m_s[j].isDigit()) {
                    m_i = j;
                    while (m_i < m_s.size() && m_s[m_i].isDigit())
                        ++m_i;
                }
            }
            out.push_back({SqlTok::Number, m_s.mid(start, m_i - start)});
        } else if (IsWordChar(c)) {
            while (m_i < m_s.size() && IsWordChar(m_s[m_i]))
                ++m_i;
            out.push_back({SqlTok::Word, m_s.mid(start, m_i - start)});
        } else if (c == u'(' && m_depth >= kMaxDepth) {
            // Nesting no statement of the program reaches is kept as text, not followed.
            ++m_i;
            out.push_back({SqlTok::Op, QStringLiteral("(")});
        } else if (c == u'(') {
            ++m_i;
            ++m_depth;
            SqlNode group{SqlTok::Group, QString()};
            // Taken as open until Next reports the ")". If the text ends first, the group stays
            // unclosed, later steps leave its call or size alone, and Serialize adds no ")".
            group.closed = false;
            while (m_i < m_s.size()) {
                if (Next(group.kids, true)) {
                    group.closed = true;
                    break;
                }
            }
            --m_depth;
            out.push_back(std::move(group));
        } else if (c == u')') {
            ++m_i;
            if (inGroup)
                return true;
            // Nothing is open that it could close, so it stays as text and acts as a boundary in
            // expressions.
            out.push_back({SqlTok::Op, QStringLiteral(")")});
        } else if (c == u',') {
            ++m_i;
            out.push_back({SqlTok::Comma, QStringLiteral(",")});
        } else if (c == u';') {
            ++m_i;
            out.push_back({SqlTok::Semi, QStringLiteral(";")});
        } else if (c == u'.') {
            ++m_i;
            out.push_back({SqlTok::Dot, QStringLiteral(".")});
        } else if (c == u'?') {
            ++m_i;
            out.push_back({SqlTok::Param, QStringLiteral("?")});
        } else {
            // The pairs must stay whole: IsAdditive knows "||" as a single token, and two separate
            // "|" would cut a chain apart.
            static const char* const twoChar[] = {"<>", "<=", ">=", "!=", "||", "=="};
            const QString two = m_s.mid(m_i, 2);
            bool isTwo = false;
            for (const char* t : twoChar)
                isTwo = isTwo || two == QLatin1String(t);
            m_i += isTwo ? 2 : 1;
            out.push_back({SqlTok::Op, m_s.mid(start, m_i - start)});
        }
        return false;
    }

    // Next, TransformLevel and Serialize all recurse once for each group level, so this limit also
    // bounds the stack they need.
    static constexpr int kMaxDepth = 200;
    const QString m_s;
    int m_i = 0;
    int m_depth = 0;
};

// Writes nodes [b, e) as text; a negative `e` stands for the end of the list. Apart from the
// parentheses of groups, everything written is node text, so changing `text` is enough to change
// the result.
QString Serialize(const SqlNodes& v, int b = 0, int e = -1)
{
    if (e < 0)
        e = int(v.size());
    QString out;
    for (int i = b; i < e; ++i) {
        const SqlNode& n = v[size_t(i)];
        if (n.kind == SqlTok::Group)
            out += u'(' + Serialize(n.kids) + (n.closed ? QStringLiteral(")") : QString());
        else
            out += n.text;
    }
    return out;
}

// Quoted names and literals do not match, so a column written "[Index]" is not taken for the
// keyword.
bool IsWord(const SqlNode& n, const char* word)
{
    return n.kind == SqlTok::Word && n.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Index of the next node at or after `i` that is not blank, or v.size().
bool IsBlank(const SqlNode& n)
{
    // Blanked nodes count as white space, so a later step looks straight past what an earlier one
    // emptied.
    return n.kind == SqlTok::Space || (n.kind == SqlTok::Raw && n.text.isEmpty());
}

// An index already past the end comes back unchanged and may exceed v.size(). Lookups can
// therefore be chained and the last one tested, with "<" or ">=" and not with "==".
int NextSig(const SqlNodes& v, int i)
{
    while (i < int(v.size()) && IsBlank(v[size_t(i)]))
        ++i;
    return i;
}

// Starts before `i`, not at it, and gives -1 when nothing but blanks is left.
int PrevSig(const SqlNodes& v, int i)
{
    --i;
    while (i >= 0 && IsBlank(v[size_t(i)]))
        --i;
    return i;
}

QString Unquoted(const SqlNode& n)
{
    if (n.kind == SqlTok::QuotedId && n.text.size() >= 2)
        return n.text.mid(1, n.text.size() - 2);
    return n.text;
}

// Decides whether a bracketed name can stand without quotes. Letters of any script count, so a
// Chinese name passes; a blank, a leading digit or an empty name does not.
bool IsPlainIdentifier(const QString& s)
{
    if (s.isEmpty() || s[0].isDigit())
        return false;
    for (QChar c : s) {
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    }
    return true;
}

// Empties the node but keeps its place, so that indices held by the callers still point at the
// right nodes.
void Blank(SqlNode& n)
{
    n = SqlNode{SqlTok::Raw, QString()};
}

// Top-level nodes of a group split at its commas: [begin, end) pairs.
std::vector<std::pair<int, int>> SplitArgs(const SqlNodes& v)
{
    // Commas of nested groups lie in their own `kids` and do not split here. An empty list still
    // gives one pair, so "f()" and "f(a)" both count as one argument.
    std::vector<std::pair<int, int>> out;
    int start = 0;
    for (int i = 0; i < int(v.size()); ++i) {
        if (v[size_t(i)].kind == SqlTok::Comma) {
            out.emplace_back(start, i);
            start = i + 1;
        }
    }
    out.emplace_back(start, int(v.size()));
    return out;
}

QString Trimmed(const SqlNodes& v, int b, int e)
{
    return Serialize(v, b, e).trimmed();
}

// --- Data definition -------------------------------------------------------------------

// A table's or an index's name: a word or a quoted name, never a literal or an operator.
bool IsName(const SqlNode& n)
{
    return n.kind == SqlTok::Word || n.kind == SqlTok::QuotedId;
}

// Maps the type that starts at node `i` (a word, maybe followed by its parenthesised size).
void MapTypeAt(SqlNodes& v, int i, KxSqlDialect d)
{
    if (i >= int(v.size()) || v[size_t(i)].kind != SqlTok::Word)
        return;
    const int argsAt = NextSig(v, i + 1);
    const bool hasArgs = argsAt < int(v.size()) && v[size_t(argsAt)].kind == SqlTok::Group;
    // A size without its ")" is no type this layer can map whole: the text stays for the engine
    // to refuse, never shortened.
    if (hasArgs && !v[size_t(argsAt)].closed)
        return;
    // The size is passed with its parentheses: "Text (50)" gives the name "Text" and the size
    // "(50)", and comes back as "VARCHAR(50)". The group is blanked below because the new text
    // already holds the size.
    const QString args = hasArgs ? Serialize(v, argsAt, argsAt + 1) : QString();
    const QString mapped = CKxSqlTranslator::MapType(v[size_t(i)].text, args, d);
    // A type that MapType does not know stays as written, together with its size.
    if (mapped.isEmpty())
        return;
    v[size_t(i)].text = mapped;
    v[size_t(i)].kind = SqlTok::Raw;
    if (hasArgs) {
        for (int k = i + 1; k <= argsAt; ++k)
            Blank(v[size_t(k)]);
    }
}

void MapColumnDefinitions(SqlNodes& defs, KxSqlDialect d)
{
    // The pairs stay right while the loop edits `defs`, because MapTypeAt blanks nodes and does
    // not remove them.
    for (const auto& [b, e] : SplitArgs(defs)) {
        const int name = NextSig(defs, b);
        if (name >= e)
            continue;
        // An entry that starts with one of these words is a table constraint. Without the test,
        // "Primary Key (ID)" would be read as a column "Primary" of type "Key".
        static const char* const constraints[] = {"primary", "constraint", "unique", "foreign", "check", "key"};
        bool isConstraint = false;
        for (const char* w : constraints)
            isConstraint = isConstraint || IsWord(defs[size_t(name)], w);
        if (isConstraint)
            continue;
        MapTypeAt(defs, NextSig(defs, name + 1), d);
    }
}

// Create Table, Alter Table and the index statements of one statement starting at `s`.
void TranslateDefinition(SqlNodes& v, int s, KxSqlDialect d)
{
    // `s` is 0 or the node behind a ";". A statement of another kind, or one that breaks off too
    // early, is left as it stands.
    const int w0 = NextSig(v, s);
    if (w0 >= int(v.size()))
        return;
    int w1 = NextSig(v, w0 + 1);
    if (w1 >= int(v.size()))
        return;
    // Stepping over "Unique" lets "Create Unique Index" meet the same test as "Create Index".
    if (IsWord(v[size_t(w0)], "create") && IsWord(v[size_t(w1)], "unique"))
        w1 = NextSig(v, w1 + 1);
    if (w1 >= int(v.size()))
        return;

    if (IsWord(v[size_t(w0)], "create") && IsWord(v[size_t(w1)], "index")) {
        int name = NextSig(v, w1 + 1);
        // "If Not Exists" names the same index.
        if (name < int(v.size()) && IsWord(v[size_t(name)], "if")) {
            const int n = NextSig(v, name + 1);
            const int e = n < int(v.size()) ? NextSig(v, n + 1) : n;
            if (e < int(v.size()) && IsWord(v[size_t(n)], "not") && IsWord(v[size_t(e)], "exists"))
                name = NextSig(v, e + 1);
        }
        // These lookups may run past the end. `table` is the furthest of them, so the test on it
        // covers `on` and `name` too.
        const int on = NextSig(v, name + 1);
        const int table = NextSig(v, on + 1);
        if (table < int(v.size()) && IsWord(v[size_t(on)], "on") && IsName(v[size_t(name)]) && IsName(v[size_t(table)])) {
            // Quotes are taken off before the name is built, so "[PY]" and "PY" lead to the same
            // index here and in both drop forms.
            v[size_t(name)].text = CKxSqlTranslator::IndexName(Unquoted(v[size_t(name)]), Unquoted(v[size_t(table)]));
            v[size_t(name)].kind = SqlTok::Raw;
        }
        return;
    }
    if (IsWord(v[size_t(w0)], "drop") && IsWord(v[size_t(w1)], "index")) {
        const int a = NextSig(v, w1 + 1);
        const int b = NextSig(v, a + 1);
        if (b < int(v.size()) && v[size_t(b)].kind == SqlTok::Dot) {
            // "Drop Index Table.Index"
            const int c = NextSig(v, b + 1);
            if (c < int(v.size()) && IsName(v[size_t(a)]) && IsName(v[size_t(c)])) {
                // The table stands first in this form, so the arguments change places: "Drop Index
                // Item.PY" becomes "Drop Index ix_Item__PY", the name that Create Index gave it.
                v[size_t(a)].text = CKxSqlTranslator::IndexName(Unquoted(v[size_t(c)]), Unquoted(v[size_t(a)]));
                v[size_t(a)].kind = SqlTok::Raw;
                for (int k = a + 1; k <= c; ++k)
                    Blank(v[size_t(k)]);
            }
        } else if (b < int(v.size()) && IsWord(v[size_t(b)], "on")) {
            // "Drop Index Index On Table"
            const int c = NextSig(v, b + 1);
            if (c < int(v.size()) && IsName(v[size_t(a)]) && IsName(v[size_t(c)])) {
                v[size_t(a)].text = CKxSqlTranslator::IndexName(Unquoted(v[size_t(a)]), Unquoted(v[size_t(c)]));
                v[size_t(a)].kind = SqlTok::Raw;
                // Everything up to the table name goes, since neither SQLite nor PostgreSQL takes
                // an "On" in Drop Index.
                for (int k = a + 1; k <= c; ++k)
                    Blank(v[size_t(k)]);
            }
        }
        return;
    }
    if (IsWord(v[size_t(w0)], "create") && IsWord(v[size_t(w1)], "table")) {
        // The first group is the column list. Stopping at ";" keeps a statement without a list
        // from reaching into the next one.
        for (int i = w1 + 1; i < int(v.size()) && v[size_t(i)].kind != SqlTok::Semi; ++i) {
            if (v[size_t(i)].kind == SqlTok::Group) {
                MapColumnDefinitions(v[size_t(i)].kids, d);
                break;
            }
        }
        return;
    }
    if (IsWord(v[size_t(w0)], "alter") && IsWord(v[size_t(w1)], "table")) {
        const int table = NextSig(v, w1 + 1);
        const int verb = NextSig(v, table + 1);
        if (verb >= int(v.size()))
            return;
        int col = NextSig(v, verb + 1);
        if (IsWord(v[size_t(verb)], "add")) {
            // "Add Column Name Type" and "Add Name Type" both arrive at the type below, because
            // the optional word is passed here.
            if (col < int(v.size()) && IsWord(v[size_t(col)], "column"))
                col = NextSig(v, col + 1);
            MapTypeAt(v, NextSig(v, col + 1), d);
        } else if (IsWord(v[size_t(verb)], "alter") && col < int(v.size()) && IsWord(v[size_t(col)], "column")) {
            const int name = NextSig(v, col + 1);
            int type = NextSig(v, name + 1);
            const bool hasTypeWord = type < int(v.size()) && IsWord(v[size_t(type)], "type");
            if (hasTypeWord)
                type = NextSig(v, type + 1);
            MapTypeAt(v, type, d);
            // PostgreSQL wants "Alter Column C TYPE VARCHAR(50)". The word goes in after the
            // mapping, since MapType needs the bare type name, and is left out when the text
            // already has it.
            if (d == KxSqlDialect::Server && !hasTypeWord && type < int(v.size()))
                v[size_t(type)].text.prepend(QStringLiteral("TYPE "));
        }
    }
}

// --- Expressions -----------------------------------------------------------------------

const QSet<QString>& Keywords()
{
    // In lower case, for lookups with lowered words. A word in this set ends an expression in
    // IsBoundary and is no function in IsFunctionCall, so a function name added here would no
    // longer be translated.
    static const QSet<QString> k = {
        QStringLiteral("select"), QStringLiteral("from"), QStringLiteral("where"), QStringLiteral("and"),
        QStringLiteral("or"), QStringLiteral("not"), QStringLiteral("set"), QStringLiteral("on"),
        QStringLiteral("when"), QStringLiteral("then"), QStringLiteral("else"), QStringLiteral("end"),
        QStringLiteral("case"), QStringLiteral("as"), QStringLiteral("by"), QStringLiteral("order"),
        QStringLiteral("group"), QStringLiteral("having"), QStringLiteral("like"), QStringLiteral("in"),
        QStringLiteral("is"), QStringLiteral("between"), QStringLiteral("values"), QStringLiteral("into"),
        QStringLiteral("union"), QStringLiteral("all"), QStringLiteral("distinct"), QStringLiteral("escape"),
        QStringLiteral("top"), QStringLiteral("asc"), QStringLiteral("desc"), QStringLiteral("join"),
        QStringLiteral("inner"), QStringLiteral("outer"), QStringLiteral("left"), QStringLiteral("right"),
        QStringLiteral("exists"), QStringLiteral("update"), QStringLiteral("insert"), QStringLiteral("delete"),
        QStringLiteral("create"), QStringLiteral("alter"), QStringLiteral("drop"), QStringLiteral("table"),
        QStringLiteral("index"), QStringLiteral("add"), QStringLiteral("column"), QStringLiteral("limit"),
        QStringLiteral("default"), QStringLiteral("null"), QStringLiteral("primary"), QStringLiteral("key"),
        QStringLiteral("unique"), QStringLiteral("constraint"), QStringLiteral("with"), QStringLiteral("offset")};
    return k;
}

SqlType FunctionType(const QString& lowerName)
{
    // Holds the names of both dialects, such as "ucase" and "upper", because a call may already
    // carry its new name when its type is asked for.
    static const QSet<QString> text = {
        QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("mid"), QStringLiteral("substring"),
        QStringLiteral("substr"), QStringLiteral("rtrim"), QStringLiteral("ltrim"), QStringLiteral("trim"),
        QStringLiteral("ucase"), QStringLiteral("lcase"), QStringLiteral("upper"), QStringLiteral("lower"),
        QStringLiteral("str"), QStringLiteral("cstr"), QStringLiteral("space"), QStringLiteral("replace"),
        QStringLiteral("replicate"), QStringLiteral("repeat"), QStringLiteral("chr"), QStringLiteral("format"),
        QStringLiteral("kx_left"), QStringLiteral("kx_right"), QStringLiteral("string"), QStringLiteral("concat")};
    static const QSet<QString> num = {
        QStringLiteral("count"), QStringLiteral("sum"), QStringLiteral("avg"), QStringLiteral("abs"),
        QStringLiteral("len"), QStringLiteral("length"), QStringLiteral("val"), QStringLiteral("int"),
        QStringLiteral("fix"), QStringLiteral("floor"), QStringLiteral("ceiling"), QStringLiteral("round"),
        QStringLiteral("cint"), QStringLiteral("clng"), QStringLiteral("cdbl"), QStringLiteral("instr"),
        QStringLiteral("charindex"), QStringLiteral("sgn"), QStringLiteral("sign"), QStringLiteral("strpos")};
    if (text.contains(lowerName))
        return SqlType::Text;
    if (num.contains(lowerName))
        return SqlType::Num;
    return SqlType::Unknown;
}

bool IsAdditive(const SqlNode& n)
{
    // "||" belongs here so that a chain mixing it with "+" is rewritten in one go.
    return n.kind == SqlTok::Op && (n.text == QLatin1String("+") || n.text == QLatin1String("-") || n.text == QLatin1String("||"));
}

bool IsMultiplicative(const SqlNode& n)
{
    // The test on the last character also accepts "*1.0/", which TransformLevel puts in place of
    // "/" for the file engine before the chains are read.
    return n.kind == SqlTok::Op && (n.text == QLatin1String("*") || n.text.endsWith(u'/') || n.text == QLatin1String("%"));
}

bool IsFunctionCall(const SqlNodes& v, int i)
{
    if (v[size_t(i)].kind != SqlTok::Word)
        return false;
    const int g = NextSig(v, i + 1);
    if (g >= int(v.size()) || v[size_t(g)].kind != SqlTok::Group)
        return false;
    const QString lower = v[size_t(i)].text.toLower();
    // Both words are keywords because of "Left Join", yet with a group right behind them they are
    // calls, as in "Left(NA,2)".
    if (lower == QLatin1String("left") || lower == QLatin1String("right"))
        return true;
    // A keyword in front of a group, as in "In (1,2)", is no call.
    return !Keywords().contains(lower);
}

// Whether node i ends an additive expression (a comma, a comparison, a keyword).
bool IsBoundary(const SqlNodes& v, int i)
{
    const SqlNode& n = v[size_t(i)];
    switch (n.kind) {
    case SqlTok::Comma:
    case SqlTok::Semi:
        return true;
    case SqlTok::Op:
        // Comparisons and single odd characters end the chain; arithmetic and "||" carry it on.
        return !(IsAdditive(n) || IsMultiplicative(n));
    case SqlTok::Word:
        return Keywords().contains(n.text.toLower()) && !IsFunctionCall(v, i);
    default:
        return false;
    }
}

// Infers the type of one operand from its form, without knowing the columns. A product, a quotient
// or a leading sign means a number, and a word followed by a group is a call. Longer runs such as
// "T.NA" stay Unknown.
SqlType OperandType(const SqlNodes& v, const std::vector<int>& sig)
{
    if (sig.empty())
        return SqlType::Unknown;
    for (int i : sig) {
        if (IsMultiplicative(v[size_t(i)]))
            return SqlType::Num;
    }
    const SqlNode& first = v[size_t(sig[0])];
    if (first.kind == SqlTok::Op && (first.text == QLatin1String("-") || first.text == QLatin1String("+")))
        return SqlType::Num;
    if (sig.size() == 1) {
        switch (first.kind) {
        case SqlTok::String: return SqlType::Text;
        case SqlTok::Number: return SqlType::Num;
        case SqlTok::Group:
        case SqlTok::Raw: return first.type;
        default: return SqlType::Unknown;
        }
    }
    if (sig.size() == 2 && first.kind == SqlTok::Word && v[size_t(sig[1])].kind == SqlTok::Group) {
        // A stored type goes before the name, since a renamed call may not be in the lists of
        // FunctionType.
        if (first.type != SqlType::Unknown)
            return first.type;
        const QString name = first.text.toLower();
        // These give back one of their arguments, so the group's type is theirs: "Max('a')" is
        // Text. A group with a comma is Unknown, and so is "coalesce(A,'x')".
        if (name == QLatin1String("max") || name == QLatin1String("min") || name == QLatin1String("coalesce")
            || name == QLatin1String("isnull") || name == QLatin1String("nz"))
            return v[size_t(sig[1])].type;
        return FunctionType(name);
    }
    return SqlType::Unknown;
}

// SQLite binds "||" tighter than "*" and "+", so an operand made of several nodes has to keep
// together in parentheses: "A*2" joined to a text becomes "(A*2)||'x'" only if the product's type
// is not known to be a number.
QString Operand(const QString& text, bool single)
{
    return single ? text : u'(' + text + u')';
}

struct SqlChainPart
{
    std::vector<int> sig; // the operand's significant nodes
    QString op;           // the operator before it ("" for the first)
};

// Rewrites the "+" of one additive chain made of nodes [b, e).
SqlType RewriteChain(SqlNodes& v, int b, int e, KxSqlDialect d)
{
    // Cuts the chain at its additive operators: "A+B-3" gives the operands A, B and 3 with the
    // operators "", "+" and "-".
    std::vector<SqlChainPart> parts(1);
    for (int i = b; i < e; ++i) {
        const SqlNode& n = v[size_t(i)];
        if (IsBlank(n))
            continue;
        // A sign opens a new operand only behind a complete one. In "A*-2" it follows "*", and in
        // "A+-2" the new operand is still empty, so both times the "-" stays with the 2.
        if (IsAdditive(n) && !parts.back().sig.empty() && !IsAdditive(v[size_t(parts.back().sig.back())])
            && !IsMultiplicative(v[size_t(parts.back().sig.back())])) {
            parts.push_back({{}, n.text});
            continue;
        }
        parts.back().sig.push_back(i);
    }
    bool hasPlus = false;
    for (const SqlChainPart& p : parts) {
        if (p.sig.empty())
            return SqlType::Unknown; // an operator without its operand: the engine says what is wrong
        hasPlus = hasPlus || p.op == QLatin1String("+");
    }
    // Without a "+" there is nothing to rewrite and only the type is wanted: a chain of "-" is a
    // number, one with "||" a text.
    if (parts.size() == 1 || !hasPlus) {
        if (parts.size() == 1)
            return OperandType(v, parts[0].sig);
        bool text = false;
        for (const SqlChainPart& p : parts)
            text = text || p.op == QLatin1String("||");
        return text ? SqlType::Text : SqlType::Num;
    }

    // Copies the node range, so blanks inside the operand survive while those around it are
    // trimmed.
    auto partText = [&](const SqlChainPart& p) { return Trimmed(v, p.sig.front(), p.sig.back() + 1); };
    auto isSingle = [&](const SqlChainPart& p) {
        return p.sig.size() == 1 || (p.sig.size() == 2 && v[size_t(p.sig[0])].kind == SqlTok::Word);
    };
    QString acc = partText(parts[0]);
    bool accSingle = isSingle(parts[0]);
    SqlType accType = OperandType(v, parts[0].sig);
    bool changed = false;
    // Folds from the left, with `acc` as the text so far and `accType` as its type. For "A+'x'+B"
    // with unknown columns, the first step gives "A||'x'" as Text, and that type makes the second
    // step "(A||'x')||B".
    for (size_t k = 1; k < parts.size(); ++k) {
        const SqlChainPart& p = parts[k];
        const QString x = partText(p);
        const SqlType t = OperandType(v, p.sig);
        if (p.op == QLatin1String("-")) {
            acc = acc + u'-' + x;
            accType = SqlType::Num;
            accSingle = false;
        } else if (p.op == QLatin1String("||")
                   || (p.op == QLatin1String("+")
                       && ((accType == SqlType::Text && t != SqlType::Num) || (t == SqlType::Text && accType != SqlType::Num)))) {
            // A "+" joins when one side is Text and the other is not known to be a number. "'a'+1"
            // does not meet this and keeps its "+" in the last branch.
            acc = Operand(acc, accSingle) + QStringLiteral("||") + Operand(x, isSingle(p));
            changed = changed || p.op != QLatin1String("||");
            accType = SqlType::Text;
            accSingle = false;
        } else if (accType == SqlType::Unknown && t == SqlType::Unknown && d == KxSqlDialect::File) {
            // Neither side tells its type, so the file engine gets a call with both values. The
            // result stays Unknown, and "A+B+C" nests as "kx_plus(kx_plus(A,B),C)". For the server
            // such a "+" stays.
            acc = QStringLiteral("kx_plus(") + acc + u',' + x + u')';
            changed = true;
            accSingle = true;
        } else {
            acc = acc + u'+' + x;
            // One unknown side keeps the sum Unknown, so a text further on can still turn the
            // chain into a concatenation: "A+1+'x'" ends as "(A+1)||'x'".
            accType = (accType == SqlType::Unknown || t == SqlType::Unknown) ? SqlType::Unknown : SqlType::Num;
            accSingle = false;
        }
    }
    // An unchanged chain keeps its nodes and its spacing.
    if (!changed)
        return accType;
    // The chain stands between boundaries (commas, comparisons, keywords), which bind less
    // than "||" on both engines: it needs no parentheses of its own.
    const int first = parts.front().sig.front();
    const int last = parts.back().sig.back();
    for (int i = first; i <= last; ++i)
        Blank(v[size_t(i)]);
    // The first node takes the whole new text. Its type matters when the chain is a branch of IIf,
    // where OperandType reads it from this node.
    v[size_t(first)] = SqlNode{SqlTok::Raw, acc};
    v[size_t(first)].type = accType;
    return accType;
}

SqlType TransformLevel(SqlNodes& v, KxSqlDialect d);
bool IsSupportFunction(const QString& lowerName, int args);

// The size of a type: a group of numbers and commas.
bool IsSize(const SqlNode& n)
{
    if (n.kind != SqlTok::Group || !n.closed)
        return false;
    for (const SqlNode& k : n.kids) {
        if (k.kind != SqlTok::Number && k.kind != SqlTok::Comma && !IsBlank(k))
            return false;
    }
    return true;
}

// Function calls whose name or form differs between the engines.
void TranslateCalls(SqlNodes& v, KxSqlDialect d)
{
    // TransformLevel has finished the groups of this level by now, so argument texts can be copied
    // as they stand.
    for (int i = 0; i < int(v.size()); ++i) {
        if (!IsFunctionCall(v, i))
            continue;
        // The references `fn` and `group` hold because this loop neither inserts into `v` nor
        // erases from it.
        SqlNode& fn = v[size_t(i)];
        const int g = NextSig(v, i + 1);
        SqlNode& group = v[size_t(g)];
        // A call without its ")" is left whole for the engine to refuse.
        if (!group.closed)
            continue;
        const QString name = fn.text.toLower();
        const auto args = SplitArgs(group.kids);

        if (name == QLatin1String("cast")) {
            // The last "As" of this level counts; one inside a nested group lies in that group's
            // `kids` and is not seen.
            int as = -1;
            for (int k = 0; k < int(group.kids.size()); ++k) {
                if (IsWord(group.kids[size_t(k)], "as"))
                    as = k;
            }
            if (as < 0)
                continue;
            const int typeAt = NextSig(group.kids, as + 1);
            if (typeAt >= int(group.kids.size()) || group.kids[size_t(typeAt)].kind != SqlTok::Word)
                continue;
            // Only a type, with its size in numbers, follows "As"; anything else is no cast of ours.
            int rest = NextSig(group.kids, typeAt + 1);
            if (rest < int(group.kids.size()) && IsSize(group.kids[size_t(rest)]))
                rest = NextSig(group.kids, rest + 1);
            if (rest < int(group.kids.size()))
                continue;
            const QString typeName = group.kids[size_t(typeAt)].text.toLower();
            const bool integral = typeName == QLatin1String("int") || typeName == QLatin1String("integer")
                || typeName == QLatin1String("long") || typeName == QLatin1String("bigint")
                || typeName == QLatin1String("smallint");
            if (integral && d == KxSqlDialect::Server) {
                // The server engine rounds where the callers' texts expect truncation, and
                // refuses a blank text where they expect 0.
                fn.text = QStringLiteral("kx.cint");
                group.kids.resize(size_t(as));
                while (!group.kids.empty() && IsBlank(group.kids.back()))
                    group.kids.pop_back();
            } else {
                // Other casts keep their form and have just the type mapped: "Cast(A As Text(20))"
                // becomes "Cast(A As VARCHAR(20))".
                MapTypeAt(group.kids, typeAt, d);
            }
            const bool textual = typeName.contains(QLatin1String("char")) || typeName.contains(QLatin1String("text"));
            // FunctionType does not know "cast", so the type has to be stored here. `typeName` was
            // read before the mapping and is still the caller's word.
            fn.type = integral || !textual ? SqlType::Num : SqlType::Text;
            continue;
        }
        if (name == QLatin1String("isnull") && args.size() == 2) {
            // Done before the dialects part, since both engines know coalesce.
            fn.text = QStringLiteral("coalesce");
            continue;
        }
        if (d == KxSqlDialect::File) {
            if (name == QLatin1String("left") || name == QLatin1String("right"))
                fn.text = QStringLiteral("kx_") + name; // the file engine cannot call these words
            // What follows is for the server. The file engine gets other function names as they
            // were written.
            continue;
        }
        // Server forms. The support schema's functions are called by its name, so that no
        // function of the user's schemas can stand in for them.
        if (IsSupportFunction(name, int(args.size()))) {
            // Stored before the renaming, because FunctionType knows "left" but not "kx.left".
            fn.type = FunctionType(name);
            fn.text = QStringLiteral("kx.") + name;
        } else if (name == QLatin1String("mid"))
            fn.text = QStringLiteral("substring");
        else if (name == QLatin1String("ucase"))
            fn.text = QStringLiteral("upper");
        else if (name == QLatin1String("lcase"))
            fn.text = QStringLiteral("lower");
        else if (name == QLatin1String("int"))
            fn.text = QStringLiteral("floor");
        else if (name == QLatin1String("replicate"))
            fn.text = QStringLiteral("repeat");
        else if (name == QLatin1String("iif") && args.size() == 3) {
            // "IIf(A>0,'x',B)" becomes "(CASE WHEN A>0 THEN 'x' ELSE B END)". Its type is that of
            // the first branch, here Text, or that of the second when the first is Unknown.
            const SqlNodes& k = group.kids;
            std::vector<int> thenSig, elseSig;
            for (int j = args[1].first; j < args[1].second; ++j)
                if (!IsBlank(k[size_t(j)]))
                    thenSig.push_back(j);
            for (int j = args[2].first; j < args[2].second; ++j)
                if (!IsBlank(k[size_t(j)]))
                    elseSig.push_back(j);
            SqlType t = OperandType(k, thenSig);
            if (t == SqlType::Unknown)
                t = OperandType(k, elseSig);
            // All three texts go in with one arg() call, so a "%2" inside an argument is not
            // replaced.
            const QString text = QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)")
                                     .arg(Trimmed(k, args[0].first, args[0].second),
                                          Trimmed(k, args[1].first, args[1].second),
                                          Trimmed(k, args[2].first, args[2].second));
            // The text must be complete before this, since blanking node `g` destroys the group
            // that `k` refers to.
            for (int j = i; j <= g; ++j)
                Blank(v[size_t(j)]);
            v[size_t(i)] = SqlNode{SqlTok::Raw, text};
            v[size_t(i)].type = t;
        }
    }
}

// The functions of the server's support schema by name and number of arguments.
bool IsSupportFunction(const QString& lowerName, int args)
{
    // The number of arguments decides as well: "Round(A,2)" becomes "kx.round(A,2)", while
    // "Round(A)" matches nothing here and keeps its name.
    if (args == 1)
        return lowerName == QLatin1String("val") || lowerName == QLatin1String("len") || lowerName == QLatin1String("str")
            || lowerName == QLatin1String("cint") || lowerName == QLatin1String("cdbl") || lowerName == QLatin1String("space");
    if (args == 2)
        return lowerName == QLatin1String("round") || lowerName == QLatin1String("charindex") || lowerName == QLatin1String("str")
            || lowerName == QLatin1String("left") || lowerName == QLatin1String("right");
    return args == 3 && lowerName == QLatin1String("str");
}

// On the server engine a LIKE pattern has no escape character, as on the file engine.
void AddLikeEscapes(SqlNodes& v)
{
    // PostgreSQL treats a backslash in a pattern as an escape unless told otherwise, so "NA Like
    // 'a%'" becomes "NA Like 'a%' ESCAPE ''".
    for (int i = 0; i < int(v.size()); ++i) {
        if (!IsWord(v[size_t(i)], "like"))
            continue;
        // Follows the pattern operand by operand across "||" and "+", with `last` on the final
        // node that belongs to it. For "Like ?||'%'" that is the literal, not the mark.
        int p = NextSig(v, i + 1);
        int last = -1;
        while (p < int(v.size())) {
            const SqlNode& n = v[size_t(p)];
            if (n.kind == SqlTok::Word && IsFunctionCall(v, p)) {
                // The group of a call is its last node.
                last = NextSig(v, p + 1);
            } else if (n.kind == SqlTok::Word || n.kind == SqlTok::QuotedId) {
                last = p;
                const int dot = NextSig(v, p + 1);
                if (dot < int(v.size()) && v[size_t(dot)].kind == SqlTok::Dot) {
                    // In a name such as "T.NA" the part behind the dot ends the operand.
                    last = NextSig(v, dot + 1);
                }
            } else if (n.kind == SqlTok::String || n.kind == SqlTok::Param || n.kind == SqlTok::Group
                       || n.kind == SqlTok::Raw || n.kind == SqlTok::Number) {
                last = p;
            } else {
                break;
            }
            const int op = NextSig(v, last + 1);
            if (op < int(v.size()) && v[size_t(op)].kind == SqlTok::Op
                && (v[size_t(op)].text == QLatin1String("||") || v[size_t(op)].text == QLatin1String("+"))) {
                p = NextSig(v, op + 1);
                continue;
            }
            break;
        }
        // Either no pattern follows, or the text breaks off behind a dot and `last` lies past the
        // end.
        if (last < 0 || last >= int(v.size()))
            continue;
        const int after = NextSig(v, last + 1);
        // A clause that is already there, such as the one KxLikePrefix adds, stays in force.
        if (after < int(v.size()) && IsWord(v[size_t(after)], "escape"))
            continue;
        // A token right behind it stays apart from the empty literal ("x''" would join it).
        const bool touching = last + 1 < int(v.size()) && !IsBlank(v[size_t(last + 1)]);
        v.insert(v.begin() + last + 1, SqlNode{SqlTok::Raw, touching ? QStringLiteral(" ESCAPE '' ") : QStringLiteral(" ESCAPE ''")});
        // Continues behind the inserted node, so another Like on the same level is found too.
        i = last + 1;
    }
}

// Translates one parenthesis level (its groups first) and gives the type of its value when
// it is one expression.
SqlType TransformLevel(SqlNodes& v, KxSqlDialect d)
{
    // Groups come first, so that their types are known when the operators around them are read:
    // "(A||'x')" is Text, which turns "(A||'x')+B" into a concatenation.
    for (SqlNode& n : v) {
        if (n.kind == SqlTok::Group)
            n.type = TransformLevel(n.kids, d);
        else if (n.kind == SqlTok::QuotedId && d == KxSqlDialect::Server && n.text.startsWith(u'[')) {
            const QString name = Unquoted(n);
            // "[PY]" becomes a bare PY, which PostgreSQL folds to lower case like any unquoted
            // name; "[Unit Price]" becomes a name in double quotes. The file engine accepts
            // brackets itself.
            n.text = IsPlainIdentifier(name) ? name : u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
        }
    }
    TranslateCalls(v, d);
    if (d == KxSqlDialect::File) {
        for (SqlNode& n : v) {
            // "3/2" becomes "3*1.0/2", which is 1.5, where SQLite's integer division would give 1.
            if (n.kind == SqlTok::Op && n.text == QLatin1String("/"))
                n.text = QStringLiteral("*1.0/"); // real division, as the texts mean it
        }
    }

    // Additive chains between boundaries.
    SqlType levelType = SqlType::Unknown;
    int chains = 0;
    bool sawBoundary = false;
    int start = 0;
    const int first = NextSig(v, 0);
    // A level that opens with Case is full of keywords and would come out Unknown, so its type is
    // taken from its Then and Else branches.
    const bool isCase = first < int(v.size()) && IsWord(v[size_t(first)], "case");
    SqlType caseType = SqlType::Unknown;
    // Goes one step past the last node, because the final chain has no boundary behind it.
    for (int i = 0; i <= int(v.size()); ++i) {
        if (i < int(v.size()) && !IsBoundary(v, i))
            continue;
        const int b = NextSig(v, start);
        // Nothing but blanks between two boundaries makes no chain.
        if (b < i) {
            const int prev = PrevSig(v, b);
            const SqlType t = RewriteChain(v, b, i, d);
            ++chains;
            levelType = t;
            // The first branch with a known type decides; later ones are still rewritten but do
            // not change it.
            if (isCase && caseType == SqlType::Unknown && prev >= 0
                && (IsWord(v[size_t(prev)], "then") || IsWord(v[size_t(prev)], "else")))
                caseType = t;
        }
        if (i < int(v.size()))
            sawBoundary = true;
        start = i + 1;
    }
    // Comes after the chains because it inserts nodes, which would shift the indices they work
    // with.
    if (d == KxSqlDialect::Server)
        AddLikeEscapes(v);
    if (isCase)
        return caseType;
    // A type is given only for a level that is one expression: "('a')" is Text, while "(A,'x')"
    // and "(Select 'x')" are Unknown.
    return chains == 1 && !sawBoundary ? levelType : SqlType::Unknown;
}

} // namespace

// SQLite and PostgreSQL keep index names unique across a schema, not within each table, so the
// table becomes part of the name: index PY of table Item is "ix_Item__PY". Creating and dropping
// must both use this form to meet the same index.
QString CKxSqlTranslator::IndexName(const QString& index, const QString& table)
{
    return QStringLiteral("ix_%1__%2").arg(table, index);
}

// `args` is the size with its parentheses, or empty; an empty result means that the type is not
// known. The size survives for numeric, character and sized text types: "Text(50)" gives
// "VARCHAR(50)" and plain "Text" gives "TEXT", while "Float(24)" loses its size.
QString CKxSqlTranslator::MapType(const QString& name, const QString& args, KxSqlDialect d)
{
    const QString n = name.toLower();
    const bool file = d == KxSqlDialect::File;
    if (n == QLatin1String("long") || n == QLatin1String("integer") || n == QLatin1String("int")
        || n == QLatin1String("counter"))
        return QStringLiteral("INTEGER");
    if (n == QLatin1String("bigint"))
        return QStringLiteral("BIGINT");
    if (n == QLatin1String("short") || n == QLatin1String("smallint") || n == QLatin1String("byte")
        || n == QLatin1String("tinyint") || n == QLatin1String("bit") || n == QLatin1String("yesno"))
        return QStringLiteral("SMALLINT");
    // PostgreSQL has no type named DOUBLE, just DOUBLE PRECISION.
    if (n == QLatin1String("double") || n == QLatin1String("float"))
        return file ? QStringLiteral("DOUBLE") : QStringLiteral("DOUBLE PRECISION");
    if (n == QLatin1String("single") || n == QLatin1String("real"))
        return QStringLiteral("REAL");
    if (n == QLatin1String("numeric") || n == QLatin1String("decimal"))
        return QStringLiteral("NUMERIC") + args;
    if (n == QLatin1String("currency") || n == QLatin1String("money"))
        return QStringLiteral("NUMERIC(19,4)");
    if (n == QLatin1String("memo") || n == QLatin1String("ntext") || n == QLatin1String("longtext"))
        return QStringLiteral("TEXT");
    if (n == QLatin1String("text"))
        return args.isEmpty() ? QStringLiteral("TEXT") : QStringLiteral("VARCHAR") + args;
    if (n == QLatin1String("char") || n == QLatin1String("nchar") || n == QLatin1String("character"))
        return QStringLiteral("CHAR") + args;
    if (n == QLatin1String("varchar") || n == QLatin1String("nvarchar"))
        return QStringLiteral("VARCHAR") + args;
    if (n == QLatin1String("longbinary") || n == QLatin1String("image") || n == QLatin1String("binary")
        || n == QLatin1String("varbinary") || n == QLatin1String("oleobject") || n == QLatin1String("blob")
        || n == QLatin1String("bytea"))
        return file ? QStringLiteral("BLOB") : QStringLiteral("BYTEA");
    if (n == QLatin1String("datetime") || n == QLatin1String("date") || n == QLatin1String("smalldatetime")
        || n == QLatin1String("timestamp"))
        return file ? QStringLiteral("DATETIME") : QStringLiteral("TIMESTAMP");
    return QString();
}

QString CKxSqlTranslator::Translate(const QString& sql, KxSqlDialect dialect)
{
    // Definitions are handled while type names and sizes are still plain words and groups. What
    // they turn into Raw is then left alone by TransformLevel.
    SqlNodes v = CSqlTokenizer(sql).Parse();
    TranslateDefinition(v, 0, dialect);
    // Only a ";" outside parentheses starts a new statement. TranslateDefinition keeps the number
    // of nodes, so `i` stays right.
    for (int i = 0; i < int(v.size()); ++i) {
        if (v[size_t(i)].kind == SqlTok::Semi)
            TranslateDefinition(v, i + 1, dialect);
    }
    TransformLevel(v, dialect);
    return Serialize(v);
}
