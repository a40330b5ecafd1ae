#pragma once
// Turns the program's SQL texts into the dialect of the engine that runs them.
//
// The texts are written for two engines: the file text in the desktop-database dialect and
// the server text in the server dialect, either of them possibly in the neutral form whose
// markers (the characters 7 and 8 around a token: "\a*\b", "\a?\b", "\aMid\b", ...) stand for
// what differs. The translator works on tokens, never on raw text: string literals are left
// alone except for the markers in them.
//
// What it rewrites:
//   - markers: "\a*\b" and "\a?\b" become the LIKE wildcards "%" and "_"; any other marked
//     word is read as that word (and then translated like it);
//   - "+" between texts becomes "||" (the engines would add them as numbers); where neither
//     side is known, the file engine gets kx_plus() and the server engine an operator for
//     two texts from the support schema;
//   - on the file engine, "/" divides as real numbers;
//   - on the server engine, Cast(x As Int) truncates (kx.cint()), and Mid, UCase, LCase, Int,
//     iif and two-argument isnull take their server forms; the support schema's functions (Val,
//     Len, Str, CInt, CDbl, Space, CharIndex, Left, Right, two-argument Round) are called by
//     its name;
//   - type names in Create Table, Alter Table and Cast map to the engine's types;
//   - index names are derived from the index and its table (IndexName), so that an index
//     named like its table, or like another table, cannot clash;
//   - on the server engine every LIKE pattern matches literally apart from its wildcards
//     (no backslash escape).

#include <QString>

enum class KxSqlDialect { File, Server };

class CKxSqlTranslator
{
public:
    static QString Translate(const QString& sql, KxSqlDialect dialect);
    // The name under which index `index` of table `table` is kept.
    static QString IndexName(const QString& index, const QString& table);
    // The engine type for a type name of either dialect ("Long", "Double", "Memo", "image",
    // "INT", "Numeric", ...); `args` is the parenthesised part ("(18,2)") or empty. An empty
    // result means the name is not a type this layer knows.
    static QString MapType(const QString& name, const QString& args, KxSqlDialect dialect);
};
