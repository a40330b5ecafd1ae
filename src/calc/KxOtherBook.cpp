/*
 * Passes requests for another book to one process-wide gate and keeps the text of the last
 * refusal. A failed open stores its reason, which can be taken once; a successful open leaves an
 * older, untaken reason in place.
 */
#include "KxOtherBook.h"

#include "KxDatabase.h"

#include <utility>

namespace {

KxOtherBookGate& Gate()
{
    static KxOtherBookGate gate;
    return gate;
}

QString& LastRefusal()
{
    static QString refusal;
    return refusal;
}

} // namespace

KxOtherBookGate SetKxOtherBookGate(KxOtherBookGate gate)
{
    // Moving leaves the slot in an unspecified state, so it is assigned again at once.
    KxOtherBookGate previous = std::move(Gate());
    Gate() = std::move(gate);
    return previous;
}

std::unique_ptr<CKxDatabase> KxOpenOtherBook(const QString& name, QString* error)
{
    QString reason = QStringLiteral("不能读取其他账套的数据！");
    std::unique_ptr<CKxDatabase> db;
    if (Gate()) {
        reason.clear();
        db = Gate()(name, kOtherBookModule, QString::fromLatin1(kOtherBookRight), &reason);
        // A gate that returns null without giving a reason still yields a text naming the book.
        if (!db && reason.isEmpty())
            reason = QStringLiteral("打开数据库") + name + QStringLiteral("失败！");
    }
    if (db)
        return db;
    LastRefusal() = reason;
    if (error)
        *error = reason;
    return nullptr;
}

QString KxTakeOtherBookRefusal()
{
    return std::exchange(LastRefusal(), QString());
}
