// One year of a desktop product's account set that keeps one auxiliary category per account,
// knows its operators by name and gathers its vouchers from their line rows.

#include "ForeignAccountSet.h"
#include "ForeignBookWriter.h"

#include "KxDatabase.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// The category digit is put in front of the item code, so category 3 with item "001" gives "3001".
// The result splits back clearly only while the category has one digit, which is why the callers
// ask IsGroupNumber first.
QString KisAuxCode(int category, const QString& item)
{
    return QString::number(category) + item;
}

// Only a one-digit category number can be a group of the target; the others are collected
// and their amounts stay on the account alone.
bool IsGroupNumber(int category, QSet<int>* outside)
{
    // A number above 9 is remembered in the set, so a category met on a thousand rows is still
    // reported once. 9 itself passes and 10 does not.
    if (category > 9) {
        outside->insert(category);
        return false;
    }
    // A negative number is refused but not recorded: the queries below deliver -1 for a row
    // without a category, and that must not show up in the user's message.
    return category >= 0;
}

} // namespace

// Reads the source table by table and hands everything to one writer: operators, auxiliary records
// and accounts first, then openings, which look up those accounts, and vouchers last. A table that
// lacks a needed column is passed over with its section, so a partial source still converts.
bool CForeignAccountSet::ConvertKis(CKxDatabase* s, CKxDatabase* t, int year, QString* message) const
{
    CForeignBookWriter w(t, year);
    QSet<int> outside;
    // The closing step fills the caller's message, if one is wanted, and returns the writer's
    // state. It must run last, because every section that meets a category number may still add to
    // the set it reports.
    const auto done = [&] {
        if (message) {
            *message = w.Message();
            // The note on categories replaces the writer's message only on success; after a
            // failure the writer's own text has to stay visible. Categories 12 and 10 are listed
            // in ascending order as 10 and 12.
            if (w.IsOk() && !outside.isEmpty()) {
                QList<int> numbers(outside.begin(), outside.end());
                std::sort(numbers.begin(), numbers.end());
                QStringList texts;
                for (int n : numbers)
                    texts.append(QString::number(n));
                *message = QStringLiteral("%1年有%2个辅助核算类别的编号不在0-9之间（%3），不能作为辅助核算组，"
                                          "其余额和凭证只记到科目上。")
                               .arg(year)
                               .arg(numbers.size())
                               .arg(texts.join(QStringLiteral("、")));
            }
        }
        return w.IsOk();
    };

    // Book name.
    if (CForeignBookWriter::SourceHas(s, QStringLiteral("GLPref"), {"FCompany"}))
        w.SetBookName(s->QueryStringAndCount(QStringLiteral("max(FCompany) From GLPref")));

    // Operators, known by name.
    QStringList users[1];
    if (CForeignBookWriter::SourceHas(s, QStringLiteral("SysUsers"), {"FUser"}))
        CForeignBookWriter::SourceRows(s, QStringLiteral("Select distinct rtrim(FUser) From SysUsers"), users, 1);
    // When SysUsers cannot be read the list is empty and is still handed over. The voucher headers
    // later resolve their preparer and poster by name through the same writer.
    w.SetOperators(users[0]);

    // Auxiliary categories and their items.
    if (CForeignBookWriter::SourceHas(s, QStringLiteral("GLCls"), {"FClsID", "FClsName"})) {
        QStringList c[2];
        const int n = CForeignBookWriter::SourceRows(s, QStringLiteral("select FClsID,rtrim(FClsName) From GLCls Where FClsID<>0"), c, 2);
        for (int i = 0; i < n; ++i) {
            const int category = CForeignBookWriter::ToInt(c[0][i]);
            if (IsGroupNumber(category, &outside))
                w.AddAuxRecord(QString::number(category), c[1][i]);
        }
    }
    if (CForeignBookWriter::SourceHas(s, QStringLiteral("GLObj"), {"FClsID", "FObjID", "FObjName", "FLevel"})) {
        QStringList c[3];
        const int n =
            CForeignBookWriter::SourceRows(s, QStringLiteral("select FClsID,rtrim(FObjID),rtrim(FObjName) From GLObj Where FLevel<>0"), c, 3);
        for (int i = 0; i < n; ++i) {
            // Items of a category above 9 are left out here just as the category was, so no item
            // record is written for a group that does not exist.
            const int category = CForeignBookWriter::ToInt(c[0][i]);
            if (IsGroupNumber(category, &outside))
                w.AddAuxRecord(KisAuxCode(category, c[1][i]), c[2][i]);
        }
    }

    // Chart of accounts.
    if (CForeignBookWriter::SourceHas(s, QStringLiteral("GLAcct"), {"FQtyAux", "FClsID", "FAcctID", "FAcctName", "FDC", "FUnit"})) {
        QStringList c[6];
        // A null FClsID is read as -1, which IsGroupNumber refuses, so such an account gets no
        // auxiliary group.
        const int n = CForeignBookWriter::SourceRows(s,
                           QStringLiteral("select FQtyAux,iif(FClsID Is NULL,-1,FClsID),rtrim(FAcctID),rtrim(FAcctName),"
                                          "rtrim(FDC),rtrim(FUnit) from GLAcct order by FAcctID"),
                           c, 6);
        for (int i = 0; i < n; ++i) {
            if (c[2][i].isEmpty())
                continue;
            CCwPrj a(1);
            a.CodeValue() = c[2][i];
            a.NameValue() = c[3][i].isEmpty() ? QStringLiteral("未命名") : c[3][i];
            // Only the exact text "C" gives -1; any other value, an empty one included, counts as
            // 1.
            a.Direction() = c[4][i] == QLatin1String("C") ? -1 : 1;
            if (CForeignBookWriter::ToDouble(c[0][i]) != 0)
                a.SetProperty(CCwPrj::P_QUANTITY, 1);
            a.Text(CCwPrj::kQuantityUnit) = c[5][i];
            const int category = CForeignBookWriter::ToInt(c[1][i]);
            // The source knows one category per account, so only position 0 is ever set. The
            // openings and voucher lines below put their item code at the same position 0, and the
            // two must stay in step.
            if (IsGroupNumber(category, &outside))
                a.SetAuxGroup(0, category);
            w.AddAccount(a);
        }
    }
    // By this point the auxiliary records and accounts have all been handed over. The openings
    // below depend on that, since they drop a row whose account FindAccount does not know.
    w.WriteCharts(true);

    // Opening quantities of period 1: per account, and per account with category and item.
    QHash<QString, double> accountQty;
    // The key is account, category and item joined by line breaks, so that account "12" with
    // category 3 cannot run together with account "1" and category 23. The lookup in the opening
    // loop must build it in exactly this way.
    QHash<QString, double> itemQty;
    if (CForeignBookWriter::SourceHas(s, QStringLiteral("GLQtyBal"), {"FBegQty", "FPeriod", "FAcctID", "FClsID", "FObjID"})) {
        QStringList c[4];
        const int n = CForeignBookWriter::SourceRows(s,
                           QStringLiteral("Select rtrim(FAcctID),FClsID,rtrim(FObjID),sum(iif(FBegQty Is Null,0,FBegQty)) "
                                          "From GLQtyBal Where FPeriod=1 Group By rtrim(FAcctID),FClsID,rtrim(FObjID)"),
                           c, 4);
        for (int i = 0; i < n; ++i) {
            const double q = CForeignBookWriter::ToDouble(c[3][i]);
            // Adds up over categories and items: rows of 5 and 7 for two items of one account give
            // 12 here, while itemQty keeps 5 and 7 apart.
            accountQty[c[0][i]] += q;
            itemQty[c[0][i] + u'\n' + QString::number(CForeignBookWriter::ToInt(c[1][i])) + u'\n' + c[2][i]] += q;
        }
    }
    // Opening balances: the local currency of period 1.
    if (CForeignBookWriter::SourceHas(s, QStringLiteral("GLBal"), {"FClsID", "FBegBal", "FAcctID", "FObjID", "FCyID", "FPeriod"})) {
        QStringList c[4];
        const int n = CForeignBookWriter::SourceRows(s,
                           QStringLiteral("SELECT iif(FClsID > 0,FClsID,-1),FBegBal,rtrim(FAcctID),rtrim(FObjID) FROM GLBal "
                                          "WHERE FCyID='RMB' And FPeriod=1"),
                           c, 4);
        for (int i = 0; i < n && w.IsOk(); ++i) {
            const CCwPrj* account = w.FindAccount(c[2][i]);
            if (!account)
                continue;
            const int category = CForeignBookWriter::ToInt(c[0][i]);
            const bool group = IsGroupNumber(category, &outside);
            // An account with a group takes only rows that name a one-digit category. A row marked
            // -1 is passed over there, as it has no item to put at position 0.
            if (account->GetAuxGroupCount() > 0 && !group)
                continue;
            CVoucherLine l;
            // The side is fixed at 1 and the balance keeps the sign it has in FBegBal, so a
            // negative balance stays a negative amount instead of changing sides.
            l.F = 1;
            l.MY = CForeignBookWriter::ToDouble(c[1][i]);
            l.KNO = c[2][i];
            if (category >= 0) {
                // The row's own item quantity, also where its category cannot be a group.
                if (group)
                    l.K[0] = KisAuxCode(category, c[3][i]);
                l.NU = itemQty.value(l.KNO + u'\n' + QString::number(category) + u'\n' + c[3][i]);
            } else {
                // An account without a quantity row yields 0 from the hash, as does a missing key
                // in the item lookup above.
                l.NU = accountQty.value(l.KNO);
            }
            w.AddOpening(l);
        }
    }

    // Voucher categories.
    if (CForeignBookWriter::SourceHas(s, QStringLiteral("GLVchGroup"), {"FGroup"})) {
        QStringList c[1];
        const int n = CForeignBookWriter::SourceRows(s, QStringLiteral("Select distinct rtrim(FGroup) From GLVchGroup"), c, 1);
        for (int i = 0; i < n; ++i) {
            if (!c[0][i].isEmpty())
                w.AddCategory(c[0][i], c[0][i]);
        }
    }

    // Vouchers: the header rows, then every line of the year in one read, grouped by the
    // period, category and number of their voucher.
    if (CForeignBookWriter::SourceHas(s, QStringLiteral("GlVch"),
                   {"FPeriod", "FNum", "FAttachment", "FDate", "FGroup", "FPreparer", "FPoster", "FExp", "FClsID", "FQty",
                    "FFcyAmt", "FDebit", "FCredit", "FAcctID", "FObjID", "FEntryID"})) {
        QStringList h[8];
        const int headers =
            CForeignBookWriter::SourceRows(s,
                 QStringLiteral("Select FPeriod,FNum,max(iif(FAttachment is null,0,FAttachment)),CDbl(FDate),rtrim(FGroup),"
                                "max(FPreparer),max(FPoster),max(FExp) From GlVch where FPeriod>=1 and FPeriod<=12 "
                                "Group By FPeriod,FDate,rtrim(FGroup),FNum Order By FPeriod,FDate,rtrim(FGroup),FNum"),
                 h, 8);
        QStringList l[11];
        const int lines =
            headers == 0
                ? 0
                : CForeignBookWriter::SourceRows(s,
                       QStringLiteral("select FPeriod,rtrim(FGroup),FNum,iif(FClsID > 0,FClsID,-1),iif(FQty is NULL,0,FQty),"
                                      "CDbl(FFcyAmt),CDbl(FDebit),CDbl(FCredit),rtrim(FAcctID),rtrim(FExp),rtrim(FObjID) "
                                      "from GlVch where FPeriod>=1 and FPeriod<=12 "
                                      "Order By FPeriod,rtrim(FGroup),FNum,FEntryID"),
                       l, 11);
        QHash<QString, QList<int>> linesOf;
        // Period and number pass through ToInt both here and in the header loop, so the two keys
        // match even if the texts differ in form. Indexes are appended in reading order, which
        // keeps the lines of a voucher in FEntryID order.
        for (int i = 0; i < lines; ++i)
            linesOf[QString::number(CForeignBookWriter::ToInt(l[0][i])) + u'\n' + l[1][i] + u'\n' + QString::number(CForeignBookWriter::ToInt(l[2][i]))].append(i);
        for (int i = 0; i < headers && w.IsOk(); ++i) {
            const int period = CForeignBookWriter::ToInt(h[0][i]);
            const int number = CForeignBookWriter::ToInt(h[1][i]);
            const CVoucherHeader header =
                w.MakeHeader(CForeignBookWriter::DayText(h[3][i]), period, h[4][i], number, w.OperatorByName(h[5][i]),
                             w.OperatorByName(h[6][i]), CForeignBookWriter::ToInt(h[2][i]));
            QList<CVoucherLine> entries;
            for (int r : linesOf.value(QString::number(period) + u'\n' + h[4][i] + u'\n' + QString::number(number))) {
                CVoucherLine line;
                // A line without a summary of its own takes the one condensed into the header.
                line.MRY = l[9][r].isEmpty() ? h[7][i] : l[9][r];
                const double debit = CForeignBookWriter::ToDouble(l[6][r]);
                // The side comes from the debit alone: anything within 0.001 of zero counts as no
                // debit. A negative debit of -50 therefore remains on the debit side.
                line.F = std::fabs(debit) > 0.001 ? 1 : -1;
                line.NU = CForeignBookWriter::ToDouble(l[4][r]);
                line.WB = CForeignBookWriter::ToDouble(l[5][r]);
                // Multiplying by the side turns a plain credit positive: debit 0 and credit 80
                // give (0 - 80) * -1 = 80, debit 100 and credit 0 give 100, and a debit of -50
                // stays -50.
                line.MY = (debit - CForeignBookWriter::ToDouble(l[7][r])) * line.F;
                line.OPNO = header.OPP;
                line.KNO = l[8][r];
                const int category = CForeignBookWriter::ToInt(l[3][r]);
                if (IsGroupNumber(category, &outside))
                    line.K[0] = KisAuxCode(category, l[10][r]);
                entries.append(line);
            }
            w.AddVoucher(header, entries);
        }
    }
    return done();
}
