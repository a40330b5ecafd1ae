/*
 * Opens another book read-only and hands the open database to the caller, who then owns it.
 * OpenOtherBook first decides whether the name is an acceptable book, a file below the root folder
 * or an existing server database, and only then opens it. It next looks the current operator up in
 * that book, settles the password and checks the right. Passwords and proofs that succeeded stay
 * in one shared record until ForgetOtherBookPasswords empties it. A refusal at any step returns
 * null, and a database opened by then is destroyed with its unique_ptr.
 */
#include "OtherBookAccess.h"

#include "AppVersion.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxPrompt.h"
#include "OperatingEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// What this session learnt: server passwords by "server/database/user" and the books whose
// operator password was proved.
struct CSessionProofs
{
    QHash<QString, QString> serverPasswords;
    QSet<QString> operatorProved;
};

CSessionProofs& Proofs()
{
    static CSessionProofs proofs;
    return proofs;
}

std::unique_ptr<CKxDatabase> Refuse(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return nullptr;
}

// A year file "<year>.vuz" inside the log-in tree's root folder.
bool IsBookFileInTree(const COperatingEnvironment& env, const QString& name, QString* path)
{
    // canonicalFilePath resolves links and ".." and is empty for a path that does not exist, so
    // the prefix test below compares real locations and both results are tested for empty. The
    // slash added to the root keeps a root "/data/books" from matching a file in "/data/books2".
    const QString root = QFileInfo(env.m_strRootDir).canonicalFilePath();
    const QFileInfo info(name);
    *path = info.canonicalFilePath();
    static const QRegularExpression yearFile(QStringLiteral("^[0-9]{4}\\.") + QRegularExpression::escape(GetDataFileExt())
                                                 + u'$',
                                             QRegularExpression::CaseInsensitiveOption);
    return !root.isEmpty() && !path->isEmpty() && info.isFile() && path->startsWith(root + u'/')
           && yearFile.match(info.fileName()).hasMatch();
}

std::unique_ptr<CKxDatabase> OpenServerBook(const COperatingEnvironment& env, const QString& name, QString* error)
{
    CKxConnectInfo info = env.GetConnectInfo();
    info.password.clear(); // the session's password never serves another database
    info.database = name;
    const QString key = info.server + u'/' + name + u'/' + info.user;
    auto db = std::make_unique<CKxDatabase>(env.GetKind());
    // The key names server, database and user, so a password is reused only for the same three.
    const auto known = Proofs().serverPasswords.constFind(key);
    if (known != Proofs().serverPasswords.constEnd())
        info.password = known.value();
    // Without a password the driver takes the one of the user's password file.
    if (db->OpenReadOnly(name, info))
        return db;
    // Reached as well when a remembered password no longer opens the database; a new one that
    // works then replaces it.
    QString typed;
    if (!KxPrompt().AskText(QStringLiteral("连接其他账套"),
                            QStringLiteral("请输入服务器“") + info.server + QStringLiteral("”上数据库“") + name
                                + QStringLiteral("”的用户“") + info.user + QStringLiteral("”的口令："),
                            typed, true))
        return Refuse(error, QStringLiteral("打开数据库") + name + QStringLiteral("失败！"));
    info.password = typed;
    if (!db->OpenReadOnly(name, info))
        return Refuse(error, QStringLiteral("打开数据库") + name + QStringLiteral("失败！"));
    // Stored only after the open succeeded, so a mistyped password is asked for again next time.
    Proofs().serverPasswords.insert(key, typed);
    return db;
}

} // namespace

std::unique_ptr<CKxDatabase> OpenOtherBook(const QString& name, int module, const QString& right, QString* error)
{
    const COperatingEnvironment& env = GetAppEnvironment();
    const QString outside = QStringLiteral("“") + name + QStringLiteral("”不是本系统账套目录中的账套！");
    std::unique_ptr<CKxDatabase> db;
    QString book = name;
    if (env.GetKind() == 0) {
        QString path;
        if (!IsBookFileInTree(env, name, &path))
            return Refuse(error, outside);
        // The resolved path becomes part of the proof key below, so two spellings of one file
        // share one proof.
        book = path;
        db = std::make_unique<CKxDatabase>(0);
        if (!db->OpenReadOnly(path))
            return Refuse(error, QStringLiteral("打开数据库") + name + QStringLiteral("失败！"));
    } else {
        CKxDatabase* app = env.GetDatabase();
        // The session's own connection is asked whether the database exists, so an unknown name is
        // refused before a password is requested.
        if (!COperatingEnvironment::IsYearDatabaseName(name) || !app || !app->IsOpen() || !app->DatabaseExists(name))
            return Refuse(error, outside);
        db = OpenServerBook(env, name, error);
        // OpenServerBook has already filled in the error text.
        if (!db)
            return nullptr;
    }

    // The operator of this session, as an operator of that book, with the right there.
    CKxOperaters op;
    // Negative means the read failed, zero that the operator is not in that book.
    const int found = op.LoadByKeyDefault(db.get(), env.m_strOperatorCode, nullptr, 0, nullptr, -1);
    if (found < 0)
        return Refuse(error, db->LastError());
    if (found == 0)
        return Refuse(error, QStringLiteral("当前操作员不是账套“") + name + QStringLiteral("”的操作员，不能读取它的数据！"));
    const QString proofKey = book + u'/' + env.m_strOperatorCode;
    // The question is skipped when the stored value equals the session's, when the empty password
    // verifies there, or when an earlier answer was proved.
    if (op.PasswordValue() != env.m_strOperatorPassword && !op.VerifyPassword(QString())
        && !Proofs().operatorProved.contains(proofKey)) {
        QString typed;
        if (!KxPrompt().AskText(QStringLiteral("读取其他账套"),
                                QStringLiteral("请输入您在账套“") + name + QStringLiteral("”中的口令："), typed, true)
            || !op.VerifyPassword(typed))
            return Refuse(error, QStringLiteral("口令不对，不能读取账套“") + name + QStringLiteral("”的数据！"));
        Proofs().operatorProved.insert(proofKey);
    }
    QStringList rights[1];
    bool ok = false;
    db->QueryStringColumns(QStringLiteral("Select rtrim(pwr) From pwr Where opno=?"), QString(), {env.m_strOperatorCode},
                           rights, 1, &ok);
    if (!ok)
        return Refuse(error, db->LastError());
    // Rows are joined and split again at blanks, so codes held one to a row or several in a row
    // read alike. A code is the two-digit module followed by the right: module 3 with right "07"
    // looks for "0307". An empty right skips the test.
    const QStringList held = rights[0].join(u' ').split(u' ', Qt::SkipEmptyParts);
    if (!right.isEmpty() && !held.contains(ZeroPadInt(module, 2) + right))
        return Refuse(error, QStringLiteral("当前操作员在账套“") + name + QStringLiteral("”中没有读取这些数据的权限！"));
    return db;
}

void ForgetOtherBookPasswords()
{
    Proofs() = CSessionProofs();
}
