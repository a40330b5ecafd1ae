#include "MakeDateCondition.h"

#include "KxText.h"

QString MakeDateCondition(const QString& op, const QString& date)
{
    QString code = date.trimmed();
    QString how = op.trimmed();
    if (!how.isEmpty() && IsDigitsOnly(how) && !IsDigitsOnly(code))
        std::swap(code, how);
    if (code.isEmpty())
        return QString();
    static const QStringList operators{QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                                       QStringLiteral("<="), QStringLiteral(">"),  QStringLiteral(">=")};
    if (!operators.contains(how))
        how = QStringLiteral("=");
    const QString quoted = QString(code).replace(u'\'', QStringLiteral("''"));
    if (code.size() == 8)
        return QStringLiteral("T%1'%2'").arg(how, quoted);
    return QStringLiteral("Left(TT,%1)%2'%3'").arg(code.size()).arg(how, quoted);
}
