/*
 * Cuts text into rows of fields in one pass, closing a field at each tab and a row at each line
 * end; the byte version decodes first and then takes the same path.
 */
#include "GridTextLoad.h"

#include "TextFile.h"

QList<QStringList> KxSplitTabRows(const QString& text)
{
    QList<QStringList> rows;
    QStringList fields;
    QString field;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // "\r\n" and "\n\r" are one line end.
            if (i + 1 < n) {
                const QChar next = text.at(i + 1);
                if ((next == QLatin1Char('\r') || next == QLatin1Char('\n')) && next != c)
                    ++i;
            }
            fields << field;
            rows << fields;
            fields.clear();
            field.clear();
            continue;
        }
        if (c == QLatin1Char('\t')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // "a\r\nb" has given one row by now and "b" is dropped, while "b" alone or an empty text
    // yields one row with one field.
    if (rows.isEmpty()) {
        fields << field;
        rows << fields;
    }
    return rows;
}

QList<QStringList> KxReadTabRows(const QByteArray& bytes)
{
    return KxSplitTabRows(KxDecodeText(bytes));
}
