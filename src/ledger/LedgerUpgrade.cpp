/*
 * Brings the tables of one book up to the layout the ledger works with. RunAfterCreation calls the
 * upgrade methods in order and stops at the first failure; the work is done in Step, which wraps
 * it in a transaction and builds the error text from the step's name and the database error. Many
 * steps test for the column they are about to add and use it as the mark that their work is done,
 * so another run passes over them. ClassifyAccountsByName stands outside this chain and derives
 * account classes and directions from the account names.
 */
#include "LedgerUpgrade.h"

#include "CwPrj.h"
#include "FormDefinition.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxGbk.h"
#include "KxSqlText.h"
#include "KxSqlTranslator.h"
#include "KxTabArray.h"
#include "KxTransaction.h"
#include "LedgerSeams.h"
#include "SysCsParam.h"
#include "VoucherBook.h"

#include <QRegularExpression>

namespace {

// Names that reach SQL texts from the modules' registrations must be plain identifiers.
bool IsPlainName(const QString& name)
{
    // The anchors make the whole name match: "CWBOOK1" passes, while an empty name, "A B" or "x.y"
    // does not. The names are joined to the SQL without quoting.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// The background colour of new voucher categories: white. The engine reads no window settings.
constexpr int kCategoryColour = 16777215;

} // namespace

CLedgerUpgrade::CLedgerUpgrade(CKxDatabase* db, int book) : m_db(db), m_nBook(book) {}

CLedgerUpgrade::~CLedgerUpgrade() = default;

// Runs `work` inside one transaction and commits only when it returns true. A false result, or a
// transaction that did not start, ends the step without a commit.
template <typename Work>
bool CLedgerUpgrade::Step(const char16_t* name, Work work)
{
    // Kept in a member because RefuseDuplicateNumbers also puts the step's name into its message.
    m_step = QString::fromUtf16(name);
    CKxTransaction tx(m_db);
    bool ok = tx.IsActive() && work();
    if (ok)
        ok = tx.Commit();
    // A message that the work has already set is more exact than the general one and is kept.
    if (!ok && m_message.isEmpty())
        m_message = QStringLiteral("账务数据升级（") + m_step + QStringLiteral("）失败：\n") + m_db->LastError();
    return ok;
}

bool CLedgerUpgrade::Run(const QString& sql)
{
    return m_db->ExecuteWithOptions(sql, QString(), 128, true);
}

bool CLedgerUpgrade::HasColumn(const QString& table, const QString& column)
{
    return m_db->ColumnExists(table, column);
}

bool CLedgerUpgrade::HasTable(const QString& table)
{
    return m_db->TableExists(table);
}

bool CLedgerUpgrade::DeleteForms(int flag)
{
    // A file without stored forms has none of these to forget.
    return !HasTable(QStringLiteral("KxFormList")) || DeleteFormDefinition(flag, -1, m_db);
}

// UpgradeOldTables and ConvertOldLedger: LedgerOldLayout.cpp.

bool CLedgerUpgrade::AddTemplateBalanceBasis()
{
    // Only book 1 has this step; for another book there is nothing to do, which counts as success
    // so that the chain goes on.
    if (m_nBook != 1)
        return true;
    return Step(u"分录模板余额依据", [&] {
        if (!HasTable(QStringLiteral("AutDir")) || HasColumn(QStringLiteral("AutDir"), QStringLiteral("PH")))
            return true;
        // Existing rows hold NULL in a newly added column, so the Update follows at once and gives
        // them a real value. The same pair of statements recurs in the steps below.
        return Run(QStringLiteral("Alter Table AutDir Add PH Char(1)")) && Run(QStringLiteral("Update AutDir Set PH='0'"));
    });
}

bool CLedgerUpgrade::AddUnitAndCategoryColumns()
{
    // This step and the two below commit separately. If a later one fails, the unit columns stay,
    // and the next run finds them and goes on from there.
    const bool units = Step(u"核算单位列", [&] {
        const QString n = QString::number(m_nBook);
        // For book 1 these are CWPRG10, CWPRG11, BookCard1, CWDIR1 and CWBOOK1.
        const QString tables[5] = {QStringLiteral("CWPRG") + n + u'0', QStringLiteral("CWPRG") + n + u'1',
                                   QStringLiteral("BookCard") + n, QStringLiteral("CWDIR") + n, QStringLiteral("CWBOOK") + n};
        for (const QString& t : tables) {
            // Each table is tested by itself, so a missing one or one that already has the column
            // does not keep the others from getting it.
            if (!HasTable(t) || HasColumn(t, QStringLiteral("HDO")))
                continue;
            if (!Run(QStringLiteral("Alter Table ") + t + QStringLiteral(" Add HDO CHAR(14)"))
                || !Run(QStringLiteral("Update ") + t + QStringLiteral(" Set HDO=''")))
                return false;
        }
        return true;
    });
    if (!units || m_nBook != 1)
        return units;
    if (!Step(u"凭证类别与凭证号", [&] {
            // Column BK marks the whole conversion. ConvertVoucherNumbers adds it in the same
            // transaction that rewrites the numbers; without this test a second run would insert
            // the zeros again.
            if (!HasTable(QStringLiteral("CERCLS")) || HasColumn(QStringLiteral("CERCLS"), QStringLiteral("BK")))
                return true;
            return ConvertVoucherNumbers();
        }))
        return false;
    return Step(u"分录模板类别", [&] {
        if (!HasTable(QStringLiteral("AUTDIR")) || HasColumn(QStringLiteral("AUTDIR"), QStringLiteral("CLS")))
            return true;
        return Run(QStringLiteral("Alter Table AUTDIR Add cls Char(6)")) && Run(QStringLiteral("Update AUTDIR Set cls=''"));
    });
}

bool CLedgerUpgrade::ConvertVoucherNumbers()
{
    // Must run inside the caller's step and only while BK is missing. The order is: prepare the
    // category table, forget the stored forms concerned, then widen and rewrite the voucher number
    // in each table that holds one.
    if (!m_db->ChangeColumnWidth(QStringLiteral("CERCLS"), QStringLiteral("CNO"), 6)
        || !m_db->ChangeColumnWidth(QStringLiteral("CERCLS"), QStringLiteral("NA"), 60))
        return false;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 2; ++j) {
            // Gives six columns, XNO00, XNO01, XNO10, XNO11, XNO20 and XNO21, all starting blank.
            const QString column = QStringLiteral("XNO%1%2").arg(i).arg(j);
            if (!Run(QStringLiteral("Alter Table CERCLS Add ") + column + QStringLiteral(" CHAR(255)"))
                || !Run(QStringLiteral("Update CERCLS Set ") + column + QStringLiteral("=''")))
                return false;
        }
    }
    // The integer type has a different name on a server and in a database file.
    if (!Run(QStringLiteral("Alter Table CERCLS Add BK ") + (m_db->IsServer() ? QStringLiteral("INT") : QStringLiteral("Long")))
        || !Run(QStringLiteral("Update CERCLS Set BK=") + QString::number(kCategoryColour)))
        return false;

    // The first category's code: its characters stay in front, and as many zeros as it took
    // bytes in the old four-byte numbers go before the remaining sequence digits.
    bool read = true;
    QStringList codes[1];
    m_db->QueryStringColumns(QStringLiteral("Select rtrim(CNO) From CERCLS Order By CNO"), QString(), QVariantList(), codes,
                             1, &read);
    if (!read)
        return false;
    // value(0) gives an empty string when there is no category. `bytes` is then 0, and the columns
    // below are widened but no number is rewritten.
    const QString first = codes[0].value(0);
    // Bytes and characters differ for Chinese codes: "记" is one character but two bytes in GBK.
    // The limit of 4 is the length of an old number and keeps `4 - bytes` from going negative.
    const int bytes = qMin(GbkLength(first), 4);
    const int chars = int(first.size());
    // These forms are dropped only when numbers will be rewritten; those of the next loop are
    // dropped in either case.
    for (const int flag : {101, 121, 122}) {
        if (bytes != 0 && !DeleteForms(flag))
            return false;
    }
    for (const int flag : {102, 104, 124}) {
        if (!DeleteForms(flag))
            return false;
    }

    // Five parallel lists with one entry per table: [0] the table, [1] its key columns with the
    // voucher number second, [3] a condition for a database file and [4] one for a server.
    QStringList lists[5];
    lists[0] << QStringLiteral("CWBOOK1") << QStringLiteral("CWDIR1");
    lists[1] << QStringLiteral("TT,CER") << QStringLiteral("TT,CER");
    // Blank entries for the two tables above keep the lists aligned before the modules append
    // their own.
    for (int k = 2; k < 5; ++k)
        lists[k] << QString() << QString();
    for (CKxDataType* module : KxContext().GetModules())
        module->AddCodeReferences(QStringLiteral("CERDIR_UPDATE_CER_1"), lists[0], lists[1], lists[2], lists[3],
                                  lists[4]);
    for (int r = 0; r < lists[0].size(); ++r) {
        // An entry without a second key column names no voucher number and is passed over.
        const QStringList keys = lists[1].value(r).split(u',');
        if (keys.size() < 2)
            continue;
        const QString table = lists[0].at(r).trimmed();
        const QString column = keys.at(1).trimmed();
        // The module supplied these names, so the message states which one was refused; Step then
        // keeps this text instead of the database error.
        if (!IsPlainName(table) || !IsPlainName(column)) {
            m_message = QStringLiteral("账务数据升级（凭证号）失败：登记的表名或列名“") + table + u'.' + column
                        + QStringLiteral("”不合法！");
            return false;
        }
        // Widening has to come first, because the rewritten number is longer than the old one by
        // `bytes` characters.
        if (!m_db->ChangeColumnWidth(table, column, 11))
            return false;
        if (bytes == 0)
            continue;
        // With the category "记", chars is 1 and bytes is 2: "记12" becomes "记" + "00" + "12" =
        // "记0012". With the category "1", both are 1: "1023" becomes "1" + "0" + "023" = "10023".
        // Blank numbers are left out.
        QString sql = QStringLiteral("Update ") + table + QStringLiteral(" Set ") + column + QStringLiteral("=Left(")
                      + column + u',' + QString::number(chars) + QStringLiteral(")+'") + QString(bytes, u'0')
                      + QStringLiteral("'+Right(rtrim(") + column + QStringLiteral("),") + QString::number(4 - bytes)
                      + QStringLiteral(") Where ") + column + QStringLiteral("<>''");
        const QString fileCondition = lists[3].value(r);
        // A module that gives no server condition has its file condition used on both kinds of
        // database.
        const QString serverCondition = lists[4].value(r).isEmpty() ? fileCondition : lists[4].value(r);
        const QString condition = m_db->IsServer() ? serverCondition : fileCondition;
        if (!condition.isEmpty())
            sql += QStringLiteral(" And ") + condition;
        if (!Run(sql))
            return false;
    }
    return true;
}

bool CLedgerUpgrade::UpgradeChartAndLinks()
{
    return MergeAuxiliaryAccounts() && AddCashierColumn() && UpgradeCashFlowItems() && AddLinkThirdAccount();
}

QStringList CLedgerUpgrade::GroupDigits(const QString& table, bool* ok)
{
    // A group is an account whose code is a single character. For a missing table the list is
    // empty and *ok stays as it was, so callers must set it to true beforehand.
    QStringList lists[1];
    if (HasTable(table))
        m_db->QueryStringColumns(QStringLiteral("Select rtrim(KNO) From ") + table
                                     + QStringLiteral(" Where Len(rtrim(KNO))=1 Order By KNO"),
                                 QString(), QVariantList(), lists, 1, ok);
    return lists[0];
}

int CLedgerUpgrade::CountGroupUse(const QString& chart, const QString& digit, bool* ok)
{
    // A group is in use while an account names it or a stored code of its items remains: the
    // voucher lines, and in the double-entry book the links and the cash-flow item links.
    const QString like = KxLikePrefix(digit, m_db);
    // The digit may stand anywhere in CK, since an account can name several groups. In the code
    // columns below it must come first.
    int uses = m_db->QueryInt(QStringLiteral("Select Count(*) From ") + chart + QStringLiteral(" Where CK Like '\a*\b")
                                  + digit + QStringLiteral("\a*\b'"),
                              QString(), QVariantList(), ok);
    struct Holder
    {
        QString table;
        QChar prefix;
    };
    // The prefix and a number from 0 to 4 make the column names: K0 to K4 in the voucher lines, Z0
    // to Z4 in ToZw and P0 to P4 in CashFlowPrg.
    QList<Holder> holders{{QStringLiteral("CWBOOK%1").arg(m_nBook), u'K'}};
    if (m_nBook == 1)
        holders << Holder{QStringLiteral("ToZw"), u'Z'} << Holder{QStringLiteral("CashFlowPrg"), u'P'};
    for (const Holder& h : holders) {
        if (!*ok || !HasTable(h.table))
            continue;
        QString where;
        // Only columns that exist enter the condition, as an unknown name would make the query
        // fail. They are joined with Or, so a row with the digit in two columns counts once.
        for (int p = 0; p < 5; ++p) {
            const QString column = h.prefix + QString::number(p);
            if (HasColumn(h.table, column))
                where += (where.isEmpty() ? QStringLiteral(" Where ") : QStringLiteral(" Or ")) + column + QStringLiteral(" Like ") + like;
        }
        if (!where.isEmpty())
            uses += m_db->QueryInt(QStringLiteral("Select Count(*) From ") + h.table + where, QString(), QVariantList(), ok);
    }
    return uses;
}

bool CLedgerUpgrade::MergeAuxiliaryAccounts()
{
    // Everything here shares one transaction, because the group codes in the auxiliary accounts,
    // the voucher lines and the chart must change together.
    return Step(u"辅助核算科目", [&] {
        const QString chart = QStringLiteral("CWPRG%1").arg(m_nBook * 10);
        // Column FML of the chart is the mark that this step is still due. It is dropped below in
        // the same transaction, so the digit changes further down are made once only.
        if (!HasTable(chart) || !HasColumn(chart, QStringLiteral("FML")))
            return true;
        const QString ownAux = QStringLiteral("CWPRG%1").arg(m_nBook * 10 + 1);
        for (const QString& table : {chart, ownAux}) {
            for (const char* column : {"FML", "SUB"}) {
                if (HasTable(table) && HasColumn(table, QString::fromLatin1(column))
                    && !Run(QStringLiteral("Alter Table ") + table + QStringLiteral(" Drop Column ") + QString::fromLatin1(column)))
                    return false;
            }
        }

        // Unused groups go with their items; used ones without a name get one.
        bool ok = true;
        // Negative book numbers stand for the auxiliary accounts: -1 those of the double-entry
        // book, -2 those of the single-entry book.
        const int auxBook = m_nBook == 1 ? -1 : -2;
        const QString aux = CCwPrj(auxBook).GetTableName(auxBook);
        for (const QString& digit : GroupDigits(aux, &ok)) {
            // The test of `ok` comes before the count is used; a failed query must not pass for
            // "no use" and lead to the Delete below.
            const int uses = ok ? CountGroupUse(chart, digit, &ok) : 0;
            if (!ok)
                return false;
            if (uses > 0) {
                // Group 3 without a name becomes "未命名3". The exact KNO limits this to the group's
                // own row and leaves its items alone.
                if (!m_db->Execute(QStringLiteral("Update ") + aux + QStringLiteral(" Set NA=? Where KNO=? And rtrim(NA)=''"),
                                   QString(), {QStringLiteral("未命名") + digit, digit}, 128, true))
                    return false;
            } else if (!Run(QStringLiteral("Delete From ") + aux + QStringLiteral(" Where KNO Like ") + KxLikePrefix(digit, m_db))) {
                return false;
            }
        }

        // The single-entry book's auxiliary accounts join the double-entry book's; a group whose
        // digit is taken there moves to a free digit, and its codes in the lines and the chart follow.
        QList<QPair<int, int>> moved;
        // Only book 2 fills `moved`, which pairs an old digit with its new one. For book 1 it
        // stays empty and the loops over it do nothing.
        if (m_nBook == 2) {
            const QStringList single = GroupDigits(QStringLiteral("CWPRG21"), &ok);
            const QStringList shared = ok ? GroupDigits(QStringLiteral("CWPRG11"), &ok) : QStringList();
            if (!ok)
                return false;
            // A digit is free only when neither book uses it. With groups 1 and 2 here and 1 and 3
            // in the double-entry book, group 1 moves to 0 and group 2 keeps its digit.
            QList<int> free;
            for (int d = 0; d <= 9; ++d) {
                if (!single.contains(QString::number(d)) && !shared.contains(QString::number(d)))
                    free.append(d);
            }
            int clashes = 0;
            for (const QString& g : single)
                clashes += shared.contains(g) ? 1 : 0;
            // Checked before the first insert, which also ensures that takeFirst below never meets
            // an empty list.
            if (clashes > free.size()) {
                m_message = QStringLiteral("合并复、单式账辅助账科目时，组号空间不足，升级失败！");
                return false;
            }
            for (const QString& g : single) {
                const int target = shared.contains(g) ? free.takeFirst() : g.toInt();
                if (target != g.toInt())
                    moved.append({g.toInt(), target});
                CKxTabArray items;
                CCwPrj reader(-2);
                // Reads the group together with its items, since their codes all begin with the
                // group's digit.
                reader.SelectRecords(m_db, -2, QStringLiteral("Where KNO Like ") + KxLikePrefix(g, m_db),
                                     QStringLiteral("Order By KNO"), &items);
                for (int i = 0; i < items.GetSize(); ++i) {
                    CCwPrj item(items[i]);
                    item.m_nBook = -1;
                    const QString digit = QString::number(target);
                    // Only the first character is the group: with target 0, "1005" becomes "0005".
                    // The parent code changes in the same way, except where it is blank.
                    item.CodeValue() = digit + item.CodeValue().mid(1);
                    if (!item.ParentValue().isEmpty())
                        item.ParentValue() = digit + item.ParentValue().mid(1);
                    if (!item.InsertRecord(m_db, -1))
                        return false;
                }
            }
            // The lines follow the moved groups: for the move from 1 to 0, "1005" in K0 to K4
            // becomes "0005". No target is also a source, so a later pair cannot catch a code that
            // has just been changed.
            for (const auto& [from, to] : moved) {
                for (int p = 0; p < 5; ++p) {
                    const QString column = QStringLiteral("K") + QString::number(p);
                    if (!Run(QStringLiteral("Update CWBOOK2 Set ") + column + QStringLiteral("='") + QString::number(to)
                             + QStringLiteral("'+Mid(") + column + QStringLiteral(",2,30) Where ") + column
                             + QStringLiteral(" Like '") + QString::number(from) + QStringLiteral("\a*\b'")))
                        return false;
                }
            }
        }

        // Property digits the older release did not keep: position 8 translated, quantity and
        // foreign currency from the account's groups, the book format.
        CKxTabArray groupRecords;
        // Read only now, so that for book 2 the list includes the groups just inserted, under
        // their new digits.
        CCwPrj(-1).SelectRecords(m_db, -1, QStringLiteral("Where Len(rtrim(KNO))=1"), QString(), &groupRecords);
        CKxTabArray accounts;
        CCwPrj reader(m_nBook);
        reader.SelectRecords(m_db, m_nBook, QString(), QString(), &accounts);
        for (int a = 0; a < accounts.GetSize(); ++a) {
            CCwPrj account(accounts[a]);
            account.m_nBook = m_nBook;
            // The state before the changes. It tells whether anything changed and is handed to
            // UpdateRecord along with the new record.
            const CCwPrj old = account;
            for (const auto& [from, to] : moved) {
                for (int p = 0; p < 5; ++p) {
                    // Compares with the old record, so the result does not depend on changes
                    // already made to `account` in this loop.
                    if (m_nBook == 2 && old.GetAuxGroup(p) == from)
                        account.SetAuxGroup(p, to);
                }
            }
            // Property 8 goes from 1 to 0 and from 3 to 1; other values stay. Applied twice, a 3
            // would end as 0, which is why the FML test above matters.
            const int eight = account.GetProperty(8);
            if (eight == 1 || eight == 3)
                account.SetProperty(8, eight == 1 ? 0 : 1);
            const bool groups = account.GetAuxGroupCount() > 0;
            // Properties 6 (quantity) and 7 (foreign currency) are switched on when at least one
            // of the account's groups has them. Nothing is switched off here.
            for (int i = 6; i <= 7 && groups; ++i) {
                for (int g = 0; g < groupRecords.GetSize(); ++g) {
                    const CCwPrj group(groupRecords[g]);
                    if (account.FindAuxGroup(group.CodeValue().toInt()) >= 0 && group.GetProperty(i) == 1)
                        account.SetProperty(i, 1);
                }
            }
            // The property alone is not enough: the account must also have a quantity unit, or a
            // currency in the next line.
            const bool quantity = account.GetProperty(6) == 1 && !account.Text(CCwPrj::kQuantityUnit).isEmpty();
            const bool foreign = account.GetProperty(7) == 1 && !account.Text(CCwPrj::kCurrency).isEmpty();
            // The first case that applies wins. Groups give 6 whatever else is set; otherwise
            // quantity with currency gives 5, quantity alone 2 and currency alone 4. An account
            // with none of these keeps its format.
            if (groups)
                account.SetProperty(CCwPrj::P_PAGE, 6);
            else if (quantity)
                account.SetProperty(CCwPrj::P_PAGE, foreign ? 5 : 2);
            else if (foreign)
                account.SetProperty(CCwPrj::P_PAGE, 4);
            if (!account.IsEqual(old) && !account.UpdateRecord(m_db, m_nBook, old))
                return false;
        }
        return true;
    });
}

bool CLedgerUpgrade::AddCashierColumn()
{
    return Step(u"出纳列与凭证参数", [&] {
        CSysCsParam numbering(m_db);
        CSysCsParam maker(m_db);
        const bool parameters = HasTable(numbering.GetTableName());
        // Without the parameter table both results are 0, and the block below is skipped.
        const int hasNumbering = parameters ? numbering.LoadList(4012, 1) : 0;
        const int hasMaker = parameters ? maker.LoadList(4013, 1) : 0;
        // One of the two settings is enough; the missing one is carried over as 0.
        if (hasNumbering > 0 || hasMaker > 0) {
            const int a = hasNumbering > 0 ? numbering.CsVal.trimmed().toInt() : 0;
            const int b = hasMaker > 0 ? maker.CsVal.trimmed().toInt() : 0;
            CSysCsParam rows(m_db);
            // Removing the source entries also marks the move as done: a later run finds neither
            // and leaves the new parameters alone.
            if (!rows.Delete(4012, 1) || !rows.Delete(4013, 1))
                return false;
            for (int m = 1; m <= 2; ++m) {
                // Gives 4014 for m = 1 and 4024 for m = 2. Each gets the value of 4012 under "0"
                // and that of 4013 under "1", after its previous entries are deleted.
                const int cs = 4004 + 10 * m;
                if (!rows.Delete(cs, 1))
                    return false;
                CSysCsParam p0(m_db);
                p0.Set(cs, 1, QStringLiteral("0"), QString::number(a));
                CSysCsParam p1(m_db);
                p1.Set(cs, 1, QStringLiteral("1"), QString::number(b));
                if (!p0.Insert() || !p1.Insert())
                    return false;
            }
        }
        const QString dir = QStringLiteral("CWDIR%1").arg(m_nBook);
        // Tested apart from the parameters, because the column is needed for each book while the
        // parameters are moved once.
        if (HasTable(dir) && !HasColumn(dir, QStringLiteral("OPC"))) {
            if (!Run(QStringLiteral("Alter Table ") + dir + QStringLiteral(" Add OPC Char(3)"))
                || !Run(QStringLiteral("Update ") + dir + QStringLiteral(" Set OPC=''")))
                return false;
        }
        return true;
    });
}

bool CLedgerUpgrade::UpgradeCashFlowItems()
{
    if (m_nBook != 1)
        return true;
    return Step(u"现金流量项目", [&] {
        const QString items = QStringLiteral("CashFlow");
        if (!HasTable(items))
            return true;
        // Column PRG0 identifies the old layout, which has its own conversion; the default items
        // below are not considered then.
        if (HasColumn(items, QStringLiteral("PRG0")))
            return ConvertOldCashFlowItems();
        bool read = true;
        const bool hasSys = HasTable(QStringLiteral("SysTab"))
                            && m_db->QueryInt(QStringLiteral("Select Count(*) From SysTab"), QString(), QVariantList(), &read) > 0;
        if (!read)
            return false;
        const int count = m_db->QueryInt(QStringLiteral("Select Count(*) From CashFlow"), QString(), QVariantList(), &read);
        if (!read)
            return false;
        // Default items go only into an empty CashFlow table, and only when SysTab has rows, so
        // existing items are never mixed with them.
        if (!hasSys || count > 0)
            return true;
        ICashFlowItems* cashFlow = CashFlowItems();
        // When no cash-flow object is available the step still succeeds, without inserting
        // anything.
        return !cashFlow || cashFlow->InsertDefaultItems(m_db);
    });
}

bool CLedgerUpgrade::AddLinkThirdAccount()
{
    if (m_nBook != 1)
        return true;
    return Step(u"会计连接第四要素", [&] {
        if (!HasTable(QStringLiteral("ToZw")) || HasColumn(QStringLiteral("ToZw"), QStringLiteral("KNO3")))
            return true;
        if (!Run(QStringLiteral("Alter Table ToZw Add KNO3 Char(30)")) || !Run(QStringLiteral("Update ToZw Set KNO3=''")))
            return false;
        CSysCsParam setting(m_db);
        if (!HasTable(setting.GetTableName()))
            return true;
        // A missing setting counts as 0, which leaves the links as they are.
        const int v = setting.LoadList(4060, 0) > 0 ? setting.CsVal.trimmed().toInt() : 0;
        CSysCsParam rows(m_db);
        // The setting is used up by this step and is deleted whatever its value was.
        if (!rows.Delete(4060, 0))
            return false;
        // For LB 600 to 699 the account moves from KNO1 to KNO3. KNO3 is assigned first, so it
        // receives the account and not the blank that KNO1 gets.
        if (v != 0)
            return Run(QStringLiteral("Update ToZw Set KNO3=KNO1,KNO1='' Where LB>=600 And LB<700"));
        return true;
    });
}

bool CLedgerUpgrade::AddSourceDocumentColumns()
{
    const QString n = QString::number(m_nBook);
    const bool marks = Step(u"科目附加信息标记", [&] {
        const QString cards = QStringLiteral("BookCardTop") + n;
        if (!HasTable(cards))
            return true;
        CKxTabArray marked;
        CCwPrj probe(m_nBook);
        const QString none;
        // One account that already carries the mark is enough to treat the step as done.
        if (probe.LoadByProperty(m_db, m_nBook, CCwPrj::P_INFO_ROOT, 1, &none, &none, &marked) > 0)
            return true;
        bool read = true;
        QStringList codes[1];
        m_db->QueryStringColumns(QStringLiteral("Select distinct rtrim(KNO) From ") + cards, QString(), QVariantList(),
                                 codes, 1, &read);
        if (!read)
            return false;
        // Sets the mark on each account that has rows in the card table. A code without an account
        // in the chart finds no record and is passed over.
        for (const QString& code : std::as_const(codes[0])) {
            CKxTabArray found;
            CCwPrj reader(m_nBook);
            reader.SelectRecords(m_db, m_nBook, QStringLiteral("Where KNO=") + KxSqlLiteral(code, m_db), QString(), &found);
            for (int i = 0; i < found.GetSize(); ++i) {
                CCwPrj account(found[i]);
                account.m_nBook = m_nBook;
                const CCwPrj old = account;
                account.SetProperty(CCwPrj::P_INFO_ROOT, 1);
                if (!account.UpdateRecord(m_db, m_nBook, old))
                    return false;
            }
        }
        return true;
    });
    if (!marks)
        return false;
    const bool lines = Step(u"凭证来源单据列", [&] {
        // Book 1 has a second table of lines, CWBOOKC; any other book has only its own.
        const QStringList tables = m_nBook == 1 ? QStringList{QStringLiteral("CWBOOK1"), QStringLiteral("CWBOOKC")}
                                                : QStringList{QStringLiteral("CWBOOK") + n};
        for (int k = 0; k < tables.size(); ++k) {
            const QString& t = tables.at(k);
            // DH is added and filled in one go, so the move out of CER happens once: a row with LY
            // '1' and CER "AB12" ends with DH "00AB12" and a blank CER. A table without LY has no
            // such rows to move.
            if (HasTable(t) && !HasColumn(t, QStringLiteral("DH"))) {
                // Rows another module generated kept their document's key in CER.
                if (!Run(QStringLiteral("Alter Table ") + t + QStringLiteral(" Add DH Char(22)"))
                    || !Run(QStringLiteral("Update ") + t + QStringLiteral(" Set DH=''"))
                    || (HasColumn(t, QStringLiteral("LY"))
                        && !Run(QStringLiteral("Update ") + t + QStringLiteral(" Set DH='00'+CER,CER='' Where LY='1'"))))
                    return false;
            }
            // Gives forms 104 and 105 for the first table, 124 and 125 for the second. They are
            // dropped even when the column was already there.
            if (!DeleteForms(104 + 20 * k) || !DeleteForms(105 + 20 * k))
                return false;
        }
        return true;
    });
    // The bank column belongs to book 2 only.
    if (!lines || m_nBook != 2)
        return lines;
    return Step(u"资金账户银行列", [&] {
        const QString banks = QStringLiteral("YsBank");
        if (!HasTable(banks) || HasColumn(banks, QStringLiteral("HB")))
            return true;
        // Called before HB is added, so the Update that follows also reaches bank rows inserted
        // here. Without a cashier object this part is left out.
        if (ILedgerCashier* cashier = LedgerCashier(); cashier && !cashier->InsertDefaultBanks(m_db))
            return false;
        // The change from 8000 to 8101 hangs on the same HB test and so is made once, together
        // with the column.
        return Run(QStringLiteral("Alter Table YsBank Add HB CHAR(2)")) && Run(QStringLiteral("Update YsBank Set HB='01'"))
               && (!HasTable(QStringLiteral("SYSPRTCS")) || Run(QStringLiteral("Update SYSPRTCS Set Cs=8101 Where Cs=8000")));
    });
}

bool CLedgerUpgrade::RefuseDuplicateNumbers(const QString& table, const QString& unit, const QString& year)
{
    QStringList found[3];
    bool ok = true;
    // Without a unit column every row is public.
    const QString shown = unit.isEmpty() ? QStringLiteral(",''") : QStringLiteral(",rtrim(") + unit + u')';
    const QString grouped = unit.isEmpty() ? QString() : u',' + unit;
    // Groups by the same columns as the unique index, so the result is exactly the set of keys
    // that the index would refuse. Each comes back once, however many vouchers share it.
    m_db->QueryStringColumns(QStringLiteral("Select rtrim(TT),rtrim(CER)") + shown + QStringLiteral(" From ") + table
                                 + QStringLiteral(" Group By TT,CER") + grouped
                                 + QStringLiteral(" Having Count(*)>1 Order By 1,2"),
                             QString(), QVariantList(), found, 3, &ok);
    if (!ok)
        return false;
    if (found[0].isEmpty())
        return true;
    constexpr int kShown = 10;
    QString list;
    // Lists at most ten keys so that the message stays readable. With 13 duplicates it shows ten
    // and then the total of 13.
    for (int i = 0; i < found[0].size() && i < kShown; ++i) {
        list += u'\n' + year + found[0].at(i) + u' ' + found[1].at(i);
        if (!found[2].at(i).isEmpty())
            list += QStringLiteral("（单位") + found[2].at(i) + QStringLiteral("）");
    }
    if (found[0].size() > kShown)
        list += QStringLiteral("\n……共%1处").arg(found[0].size());
    // Set before returning false, so Step keeps this list instead of the database's own error.
    m_message = QStringLiteral("账务数据升级（") + m_step + QStringLiteral("）失败：\n以下凭证号在同一期间和单位中重复：")
                + list + QStringLiteral("\n请先改正重复的凭证号，本账套的数据未作任何改动。");
    return false;
}

bool CLedgerUpgrade::AddUniqueVoucherNumbers()
{
    return Step(u"凭证号唯一索引", [&] {
        const QString dir = QStringLiteral("CWDIR%1").arg(m_nBook);
        bool ok = true;
        // Separates two cases: a table that does not exist leaves `ok` true and counts as success,
        // while a failed check returns false.
        if (!m_db->TableExists(dir, &ok))
            return ok;
        const QString index = dir + QStringLiteral("_U");
        // The index, CWDIR1_U for book 1, is itself the mark that this step is done.
        const bool found = m_db->IndexExists(dir, index, &ok);
        if (!ok)
            return false;
        if (found)
            return true;
        // Duplicates are looked for first, so the user learns which vouchers clash; CREATE UNIQUE
        // INDEX alone would only fail.
        return RefuseDuplicateNumbers(dir, QStringLiteral("HDO"))
               && Run(QStringLiteral("CREATE UNIQUE INDEX ") + index + QStringLiteral(" ON ") + dir
                      + QStringLiteral("(TT,CER,HDO)"));
    });
}

bool CLedgerUpgrade::RunAfterCreation()
{
    // The order matters: the unit step adds HDO to CWDIR and the voucher numbers get their final
    // form there, and only then can the unique index over TT, CER and HDO be built. Steps already
    // committed remain when a later one fails.
    return ConvertOldLedger() && AddTemplateBalanceBasis() && AddUnitAndCategoryColumns() && UpgradeChartAndLinks()
           && AddSourceDocumentColumns() && AddUniqueVoucherNumbers();
}

// ===== Account classes by name =====================================================================

QStringList CLedgerUpgrade::Search(const QString& where)
{
    // Returns the codes in ascending order. ClassifyAccountsByName relies on this, as it takes the
    // group digit from the first code.
    CKxTabArray found;
    CCwPrj reader(1);
    reader.SelectRecords(m_db, 1, where, QStringLiteral("Order By KNO"), &found);
    QStringList codes;
    for (int i = 0; i < found.GetSize(); ++i)
        codes.append(found[i].CodeValue());
    return codes;
}

// Applies to the account `prefix` and to all accounts whose codes begin with it. A direction of 0
// changes only the class and leaves the direction alone.
bool CLedgerUpgrade::SetAccountClass(const QString& prefix, int accountClass, int direction)
{
    CKxTabArray accounts;
    CCwPrj reader(1);
    bool read = true;
    // The rows are counted separately and compared with the number read, so a list that was only
    // partly read is refused instead of being classified in part.
    const int total = m_db->QueryInt(QStringLiteral("Select Count(*) From CWPRG10 Where KNO Like ") + KxLikePrefix(prefix, m_db),
                                     QString(), QVariantList(), &read);
    if (!read
        || reader.SelectRecords(m_db, 1, QStringLiteral("Where KNO Like ") + KxLikePrefix(prefix, m_db), QString(), &accounts)
               != total)
        return false;
    for (int i = 0; i < accounts.GetSize(); ++i) {
        CCwPrj account(accounts[i]);
        account.m_nBook = 1;
        const CCwPrj old = account;
        account.SetProperty(CCwPrj::P_CATEGORY, accountClass);
        if (direction != 0)
            account.Direction() = direction;
        // Accounts that already have the wanted values are not written again.
        if (account.IsEqual(old))
            continue;
        if (!account.UpdateRecord(m_db, 1, old))
            return false;
    }
    return true;
}

bool CLedgerUpgrade::SetClassForAccounts(const QStringList& codes, int accountClass, int direction)
{
    for (const QString& code : codes) {
        if (!SetAccountClass(code, accountClass, direction))
            return false;
    }
    return true;
}

bool CLedgerUpgrade::ClassifyAccountsByName(int directions)
{
    if (m_nBook != 1)
        return true;
    return Step(u"科目类别", [&] {
        // With `directions` 0 both values become 0, which SetAccountClass takes as leaving the
        // direction unchanged.
        const int credit = directions ? -1 : 0;
        const int debit = directions ? 1 : 0;
        const QString any = QStringLiteral("\a*\b");
        const auto like = [&](const QString& text) { return QStringLiteral("NA Like '") + any + text + any + u'\''; };
        // Needs a list that is not empty, since first() has no value to return otherwise; the
        // calls below follow a test with isEmpty.
        const auto digit = [](const QStringList& codes) { return codes.first().left(1); };

        // Searches top-level accounts only, as FNO is blank there; SetAccountClass then reaches
        // their subaccounts by prefix. KNO is compared as text, so "1602" lies below "2". The
        // depreciation and provision accounts found get class 0 with credit direction.
        QStringList found = Search(QStringLiteral("Where FNO='' And KNO<'2' And (NA='累计折旧' Or NA='累计摊销' Or ")
                                   + like(QStringLiteral("准备")) + QStringLiteral(" Or ") + like(QStringLiteral("进销差价"))
                                   + u')');
        if (!found.isEmpty() && !SetClassForAccounts(found, 0, credit))
            return false;
        if (!SetAccountClass(QStringLiteral("2"), 1, credit))
            return false;
        // Capital or profit accounts decide which of two charts this is. If any is found, its
        // first digit gives the class 3 group and the classes 4 and 5 are sought; otherwise the
        // search goes on below with funds and balances.
        found = Search(QStringLiteral("Where FNO='' And KNO>'2' And (NA='股本' Or ") + like(QStringLiteral("资本"))
                       + QStringLiteral(" Or ") + like(QStringLiteral("股本"))
                       + QStringLiteral(" Or NA='盈余公积' Or NA='本年利润' Or NA='利润分配')"));
        if (!found.isEmpty()) {
            if (!SetAccountClass(digit(found), 3, credit))
                return false;
            // The digit of the first production cost or manufacturing expense account gives the
            // group of class 4, with debit direction.
            found = Search(QStringLiteral("Where FNO='' And KNO>'2' And (NA Like '") + any + QStringLiteral("生产") + any
                           + QStringLiteral("成本") + any + QStringLiteral("' Or NA='制造费用')"));
            if (!found.isEmpty() && !SetAccountClass(digit(found), 4, debit))
                return false;
            found = Search(QStringLiteral("Where FNO='' And KNO>'3' And (") + like(QStringLiteral("收入")) + QStringLiteral(" Or ")
                           + like(QStringLiteral("管理费用")) + u')');
            if (!found.isEmpty()) {
                const QString group = digit(found);
                if (!SetAccountClass(group, 5, debit))
                    return false;
                // The whole group has just been set to debit, and its income accounts are now
                // turned to credit. The reverse order would let the general setting overwrite
                // them.
                found = Search(QStringLiteral("Where FNO='' And Left(KNO,1)=") + KxSqlLiteral(group, m_db) + QStringLiteral(" And (")
                               + like(QStringLiteral("收入")) + QStringLiteral(" Or ") + like(QStringLiteral("收益")) + u')');
                if (!found.isEmpty() && !SetClassForAccounts(found, 5, credit))
                    return false;
            }
            return true;
        }
        // Reached only when no capital account was found. Funds and balances give class 6,
        // receipts class 7 and payments class 8, each for the whole group of the first match.
        // Without a fund or balance account nothing more is classified.
        found = Search(QStringLiteral("Where FNO='' And KNO>'2' And (") + like(QStringLiteral("基金")) + QStringLiteral(" Or ")
                       + like(QStringLiteral("结余")) + u')');
        if (found.isEmpty())
            return true;
        if (!SetAccountClass(digit(found), 6, credit))
            return false;
        found = Search(QStringLiteral("Where FNO='' And KNO>'3' And (") + like(QStringLiteral("拨入")) + QStringLiteral(" Or ")
                       + like(QStringLiteral("收入")) + QStringLiteral(" Or ") + like(QStringLiteral("附属单位缴款")) + u')');
        if (!found.isEmpty() && !SetAccountClass(digit(found), 7, credit))
            return false;
        found = Search(QStringLiteral("Where FNO='' And KNO>'3' And (") + like(QStringLiteral("拨出")) + QStringLiteral(" Or ")
                       + like(QStringLiteral("支出")) + u')');
        return found.isEmpty() || SetAccountClass(digit(found), 8, debit);
    });
}
