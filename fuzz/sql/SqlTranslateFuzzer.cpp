// Feeds arbitrary texts to the SQL translator in both dialects. The texts come from module
// code, report definitions and imported files: any crash, hang, sanitizer report or stack
// exhaustion is a fault. A translation must also leave the text's string literals alone:
// a text without marker characters keeps every literal, in order.
//
//   build-fuzz/fuzz/sql/fuzz_sql_translate -dict=fuzz/sql/sql.dict fuzz/corpus/sql

#include "KxSqlTranslator.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

// The quoted literals of a text outside double-quoted and bracketed names, in order.
QStringList Literals(const QString& s)
{
    QStringList out;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"' || c == u'[') {
            const int end = s.indexOf(c == u'"' ? u'"' : u']', i + 1);
            if (end < 0)
                break;
            i = end;
        } else if (c == u'\'') {
            QString body;
            int j = i + 1;
            for (; j < s.size(); ++j) {
                if (s[j] == u'\'') {
                    if (j + 1 < s.size() && s[j + 1] == u'\'') {
                        body += QStringLiteral("''");
                        ++j;
                        continue;
                    }
                    break;
                }
                body += s[j];
            }
            if (j >= s.size())
                break; // an open literal runs to the end: nothing to compare
            if (!body.isEmpty())
                out.append(body);
            i = j;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool plain = !text.contains(u'\a') && !text.contains(u'\b');
    for (const KxSqlDialect d : {KxSqlDialect::File, KxSqlDialect::Server}) {
        const QString sql = CKxSqlTranslator::Translate(text, d);
        if (plain && Literals(sql) != Literals(text))
            __builtin_trap();
    }
    return 0;
}
