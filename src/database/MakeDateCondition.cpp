/*
 * Builds the SQL text of a date comparison from an operator and a date code, first settling which
 * argument is which.
 */
#include "MakeDateCondition.h"

#include "KxSqlText.h"
#include "KxText.h"

QString MakeDateCondition(const QString& op, const QString& date)
{
    QString code = date.trimmed();
    QString how = op.trimmed();
    // With op "2024" and date ">=", only op is digits, so the two trade places before either is
    // checked.
    if (!how.isEmpty() && IsDigitsOnly(how) && !IsDigitsOnly(code))
        std::swap(code, how);
    if (code.isEmpty())
        return QString();
    static const QStringList operators{QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                                       QStringLiteral("<="), QStringLiteral(">"),  QStringLiteral(">=")};
    if (!operators.contains(how))
        how = QStringLiteral("=");
    if (code.size() == 8)
        return QStringLiteral("T") + how + KxSqlLiteral(code);
    return QStringLiteral("Left(TT,") + QString::number(code.size()) + u')' + how + KxSqlLiteral(code);
}
