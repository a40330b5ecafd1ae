// The states of many codes at once (found, has descendants) within a unit, for checks that
// would otherwise ask two queries per code: a voucher generated from a sub-ledger carries
// thousands of auxiliary items.
//
// A few codes are counted one by one through the where clauses of CountByKey (on the server
// many such counts share a statement). More are read a branch at a time: every record the unit sees whose code begins with the common beginning of
// the codes of one first character, selected through the same where clause (the unit rule
// stays in BuildWhere), and matched here as the engine's operators match them:
//   - the file engine compares "=" exactly and "Like" with ASCII letters folded to one case;
//   - the server's code columns are Char(n): "=" ignores trailing blanks and "Like" sees the
//     blank-padded value, so a code without trailing blanks matches when it begins the value
//     stripped of them.
// Codes with trailing blanks, empty codes and codes of non-text columns are always counted one
// by one. The thresholds differ by engine: the file engine's "Like" has no index, so each count
// there reads the unit's whole chart and a branch is soon cheaper; the server's index answers
// each count at once, so only many codes are worth a branch (whose records may be many more).

#include "KxTab.h"

#include "KxDatabase.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Up to this many codes the two counts per code cost less than reading a branch.
constexpr int kKeyStatesOneByOne = 8;
// On the server up to this many codes are counted (through the index) rather than read with
// their branches, which may be far larger than they; the counts of this many codes share a
// statement.
constexpr int kKeyStatesServerCounted = 256;
constexpr int kKeyStatesPerStatement = 64;

QString KeyStatesFolded(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return folded;
}

QString KeyStatesTrimmed(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return text.left(n);
}

bool KeyStatesReadInBranch(const QString& key)
{
    return !key.isEmpty() && !key.endsWith(u' ');
}

// Marks the keys of one branch that the stored code equals or lies below.
void KeyStatesMatch(bool server, const QString& stored, const QSet<QString>& keys,
                    const QHash<QString, QStringList>& foldedKeys, QHash<QString, int>* states)
{
    if (server) {
        const QString code = KeyStatesTrimmed(stored);
        if (keys.contains(code))
            (*states)[code] |= CKxTab::KEY_FOUND;
        for (qsizetype n = 1; n < code.size(); ++n) {
            const QString prefix = code.left(n);
            if (keys.contains(prefix))
                (*states)[prefix] |= CKxTab::KEY_HAS_DESCENDANTS;
        }
        return;
    }
    if (keys.contains(stored))
        (*states)[stored] |= CKxTab::KEY_FOUND;
    const QString folded = KeyStatesFolded(stored);
    for (qsizetype n = 1; n <= folded.size(); ++n) {
        const auto found = foldedKeys.constFind(folded.left(n));
        if (found == foldedKeys.constEnd())
            continue;
        for (const QString& key : *found) {
            if (key != stored)
                (*states)[key] |= CKxTab::KEY_HAS_DESCENDANTS;
        }
    }
}

} // namespace

bool CKxTab::LoadKeyStates(CKxDatabase* db, int variant, const QStringList& keys, const QString* unit, int unitMode,
                           QHash<QString, int>* states)
{
    states->clear();
    const KxTabLayout& l = Layout();
    if (!db || l.codeId < 0)
        return false;
    const QSet<QString> unique(keys.cbegin(), keys.cend());
    const bool server = db->IsServer();
    const bool branches = l.codeId / 1000 == KX_TEXT
                          && unique.size() > (server ? kKeyStatesServerCounted : kKeyStatesOneByOne);
    QStringList oneByOne;
    QHash<QString, QSet<QString>> branchKeys;
    for (const QString& key : unique) {
        if (branches && KeyStatesReadInBranch(key))
            branchKeys[key.left(1)].insert(key);
        else
            oneByOne.append(key);
    }

    const CKxTab keep(*this);
    bool ok = true;
    // Each branch is read from its codes' common beginning: whatever matches one of them
    // begins with it.
    QHash<QString, QString> branchWhere;
    for (auto branch = branchKeys.cbegin(); branch != branchKeys.cend(); ++branch) {
        QString common = *branch.value().cbegin();
        for (const QString& key : branch.value()) {
            qsizetype n = 0;
            while (n < common.size() && n < key.size() && common.at(n) == key.at(n))
                ++n;
            common.truncate(n);
        }
        if (!common.isEmpty() && common.back().isHighSurrogate())
            common.chop(1); // never half a character
        CodeValue() = common;
        branchWhere.insert(branch.key(), BuildWhere(1, false, MATCH_BRANCH, unit, unitMode, db));
    }

    // The two counts of each code counted one by one; on the server many codes share a
    // statement, each count still served by the index, for one round trip.
    const int perStatement = server ? kKeyStatesPerStatement : kKeyStatesOneByOne;
    for (int first = 0; ok && first < oneByOne.size(); first += perStatement) {
        const int last = qMin(int(oneByOne.size()), first + perStatement);
        QStringList counts;
        for (int i = first; i < last; ++i) {
            CodeValue() = oneByOne.at(i);
            for (const int mode : {MATCH_DESCENDANTS, MATCH_KEY}) {
                counts.append(QStringLiteral("Select ") + QString::number(2 * (i - first) + (mode == MATCH_KEY ? 1 : 0))
                              + QStringLiteral(",Count(*) From ") + GetTableName(variant)
                              + BuildWhere(1, false, mode, unit, unitMode, db));
            }
        }
        QSqlQuery rows;
        ok = db->OpenQuery(rows, db->TranslateSql(counts.join(QStringLiteral(" Union All "))), QVariantList(), false);
        int answers = 0;
        while (ok && rows.next()) {
            const int n = rows.value(0).toInt();
            ++answers;
            if (n < 0 || n >= counts.size())
                ok = false;
            else if (rows.value(1).toInt() > 0)
                (*states)[oneByOne.at(first + n / 2)] |= n % 2 ? KEY_FOUND : KEY_HAS_DESCENDANTS;
        }
        ok = ok && answers == counts.size();
    }

    for (auto branch = branchKeys.cbegin(); ok && branch != branchKeys.cend(); ++branch) {
        QHash<QString, QStringList> foldedKeys;
        if (!server) {
            for (const QString& key : branch.value())
                foldedKeys[KeyStatesFolded(key)].append(key);
        }
        const QString sql = QStringLiteral("Select ") + l.codeColumn + QStringLiteral(" From ") + GetTableName(variant)
                            + branchWhere.value(branch.key());
        QSqlQuery rows;
        ok = db->OpenQuery(rows, db->TranslateSql(sql), QVariantList(), false);
        while (ok && rows.next()) {
            const QVariant value = rows.value(0);
            if (value.isNull())
                continue;
            const QString stored = value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray())
                                                                            : value.toString();
            KeyStatesMatch(server, stored, branch.value(), foldedKeys, states);
        }
    }
    CopyValuesFrom(keep);
    if (!ok)
        states->clear();
    return ok;
}
