// One year of a server product's account set that names operators, items, accounts and voucher
// categories by integer identities, describes the items of an account or line by a detail
// number whose rows list (category, item) pairs, and keeps every year in one database.

#include "ForeignAccountSet.h"
#include "ForeignBookWriter.h"

#include "KxDatabase.h"

#include <QHash>

#include <cmath>

namespace {

using W = CForeignBookWriter;

// Brings an identity to one spelling, so that values from different tables match as hash keys.
// Text that is no number becomes "0".
QString IdText(const QString& text)
{
    return QString::number(W::ToInt(text));
}

} // namespace

// Each step builds the maps the next ones need: operators, item classes, items, details, accounts,
// then openings, categories and vouchers. A missing table or column leaves its step without rows
// and is no error. Results of the writer's calls are not tested one by one, because after its
// first failure it refuses all later calls; the final IsOk() gives the verdict.
bool CForeignAccountSet::ConvertK3(CKxDatabase* s, CKxDatabase* t, int year, QString* message) const
{
    CForeignBookWriter w(t, year);
    w.SetBookName(unitName);

    // Operators by identity.
    QStringList operatorIds, names;
    if (W::SourceHas(s, QStringLiteral("t_User"), {"FUserID", "Fname"})) {
        QStringList c[2];
        const int n = W::SourceRows(s, QStringLiteral("select FUserID,Fname from t_User where FUserID>0 Order By FUserID"), c, 2);
        for (int i = 0; i < n; ++i) {
            // Both lists grow together, a blank name included, because the position decides the
            // new code.
            operatorIds.append(IdText(c[0][i]));
            names.append(c[1][i].trimmed());
        }
    }
    w.SetOperators(names);
    const auto operatorOf = [&operatorIds](const QString& id) {
        // The position gives the code in the way SetOperators numbers the names: with identities
        // 5, 8 and 12, identity 8 is at place 1 and becomes "102". An identity of 0 or less, or
        // one not in the list, gives an empty code.
        const qsizetype i = W::ToInt(id) > 0 ? operatorIds.indexOf(IdText(id)) : -1;
        return i < 0 ? QString() : QString::number(101 + i);
    };

    // Categories: the ten classes with the most items among those the details name; their
    // place is their group.
    QStringList classes;
    const bool hasItems = W::SourceHas(s, QStringLiteral("t_Item"), {"FItemClassID", "FItemID", "FNumber", "FName"});
    const bool hasDetails = W::SourceHas(s, QStringLiteral("t_ItemDetailV"), {"FDetailID", "FItemClassID", "FItemID"});
    // The query names both tables, so it runs only when both are there; otherwise there are no
    // classes and the item step falls away too.
    if (hasItems && hasDetails) {
        QStringList c[1];
        const int n = W::SourceRows(s,
                                    QStringLiteral("Select FItemClassID From t_Item Where FItemClassID<>0 And FItemClassID In "
                                                   "(select FItemClassID From t_ItemDetailV) Group By FItemClassID Order By "
                                                   "Count(*) DESC,FItemClassID"),
                                    c, 1);
        // Ten is the limit because the place becomes a single digit, 0 to 9, at the front of every
        // item code. With 40 items in class 2 and 12 each in classes 1 and 8, the order is 2, 1, 8
        // and the groups are 0, 1 and 2.
        for (int i = 0; i < n && classes.size() < 10; ++i)
            classes.append(IdText(c[0][i]));
    }
    QHash<QString, QString> classNames;
    if (!classes.isEmpty() && W::SourceHas(s, QStringLiteral("t_ItemClass"), {"FItemClassID", "FName"})) {
        QStringList c[2];
        const int n = W::SourceRows(s, QStringLiteral("Select FItemClassID,FName From t_ItemClass"), c, 2);
        for (int i = 0; i < n; ++i) {
            const QString id = IdText(c[0][i]);
            // The greatest name of a class that has several rows.
            if (!classNames.contains(id) || c[1][i].trimmed() > classNames.value(id))
                classNames.insert(id, c[1][i].trimmed());
        }
    }
    for (int g = 0; g < classes.size(); ++g)
        w.AddAuxRecord(QString::number(g), classNames.value(classes[g]));

    // Items of those classes, their source identity kept in the note.
    QHash<QString, QString> itemCodes; // identity -> code
    // Classes are found only when t_Item has these columns, so the table is not tested again.
    if (!classes.isEmpty()) {
        QStringList c[4];
        const int n = W::SourceRows(s, QStringLiteral("select FItemClassID,FItemID,FNumber,FName from t_Item"), c, 4);
        for (int i = 0; i < n; ++i) {
            // Items of a class beyond the ten are left out, and so are detail rows that name them.
            const qsizetype g = classes.indexOf(IdText(c[0][i]));
            if (g < 0)
                continue;
            const QString id = IdText(c[1][i]);
            // The group digit followed by the number without its dots: "01.003" in group 2 becomes
            // "201003".
            const QString code = QString::number(g) + c[2][i].trimmed().remove(u'.');
            w.AddAuxRecord(code, c[3][i].trimmed(), id);
            // Details find an item by identity alone, so a repeated identity keeps the code of its
            // first row.
            if (!itemCodes.contains(id))
                itemCodes.insert(id, code);
        }
    }

    // Details: per number, up to five codes in the order of their classes' identities; a row
    // for the whole class gives its group digit, a row of an item the item's code.
    QHash<QString, QStringList> details;
    if (hasDetails) {
        QStringList c[3];
        const int n = W::SourceRows(s,
                                    QStringLiteral("Select FDetailID,FItemClassID,FItemID from t_ItemDetailV where "
                                                   "FDetailID<>0 Order By FDetailID,FItemClassID"),
                                    c, 3);
        for (int i = 0; i < n; ++i) {
            // The entry is made even if no code is added below. A detail whose rows all name
            // unknown items is therefore known but empty, which detailCodes treats differently
            // from a number that has no rows.
            QStringList& codes = details[IdText(c[0][i])];
            QString code;
            // A negative item identity stands for the whole class.
            if (W::ToInt(c[2][i]) < 0) {
                const qsizetype g = classes.indexOf(IdText(c[1][i]));
                if (g >= 0)
                    code = QString::number(g);
            } else {
                code = itemCodes.value(IdText(c[2][i]));
            }
            // Rows without a code take no place, so later codes move up. Five is the number of K
            // fields that detailCodes fills in a line.
            if (!code.isEmpty() && codes.size() < 5)
                codes.append(code);
        }
    }

    // Chart of accounts, the source identity in the note.
    QHash<QString, QString> accountCodes; // identity -> code
    // Every account code that was added, searched by hasSubAccounts.
    QStringList codes;
    if (W::SourceHas(s, QStringLiteral("t_Account"), {"FDC", "FAccountID", "FDetailID", "FNumber", "FName"})) {
        QStringList c[5];
        const int n =
            W::SourceRows(s, QStringLiteral("Select FDC,FAccountID,FDetailID,FNumber,FName From t_Account"), c, 5);
        for (int i = 0; i < n; ++i) {
            // Without the dots a sub-account's code still begins with its parent's: "1002" and
            // "1002.01" become "1002" and "100201". hasSubAccounts relies on that.
            const QString code = c[3][i].trimmed().remove(u'.');
            if (code.isEmpty())
                continue;
            CCwPrj a(1);
            a.CodeValue() = code;
            a.NameValue() = c[4][i].trimmed();
            a.Direction() = W::ToInt(c[0][i]);
            const QString id = IdText(c[1][i]);
            a.Text(CCwPrj::kNote) = id;
            const QString detail = IdText(c[2][i]);
            // Detail 0 means that the account has no auxiliary items. Otherwise the first digit of
            // each code is its group, whether the code is a whole group ("2") or an item
            // ("201003"); both give group 2.
            if (W::ToInt(detail) > 0 && details.contains(detail)) {
                const QStringList& texts = details[detail];
                for (int p = 0; p < texts.size(); ++p)
                    a.SetAuxGroup(p, texts[p].left(1).toInt());
            }
            w.AddAccount(a);
            // Balances and voucher lines refer to accounts by identity; when one repeats, its
            // first code counts.
            if (!accountCodes.contains(id))
                accountCodes.insert(id, code);
            codes.append(code);
        }
    }
    // Must follow the last AddAuxRecord and AddAccount and precede the first FindAccount, which
    // answers from the written chart.
    w.WriteCharts(true);
    const auto hasSubAccounts = [&codes](const QString& code) {
        for (const QString& other : codes) {
            // The length test keeps an account from counting as its own sub-account.
            if (other.size() > code.size() && other.startsWith(code))
                return true;
        }
        return false;
    };
    // Returns false only for a number without any detail rows and then leaves the line as it was.
    // Otherwise all five fields are set, with empty text past the end of the list: two codes fill
    // K[0] and K[1] and leave the other three empty.
    const auto detailCodes = [&details](const QString& detail, CVoucherLine& l) {
        const auto it = details.constFind(detail);
        if (it == details.constEnd())
            return false;
        for (int k = 0; k < 5; ++k)
            l.K[k] = it->value(k);
        return true;
    };

    // Opening balances of the local currency, with the quantity of the same account and detail.
    QHash<QString, double> quantities;
    if (W::SourceHas(s, QStringLiteral("t_QuantityBalance"), {"FAccountID", "FDetailID", "FBeginQty", "FYear", "FPeriod"})) {
        QStringList c[3];
        const int n = W::SourceRows(s,
                                    QStringLiteral("select FAccountID,FDetailID,sum(FBeginQty) from t_QuantityBalance where "
                                                   "FYear=? And FPeriod=1 Group By FAccountID,FDetailID"),
                                    c, 3, {year});
        for (int i = 0; i < n; ++i) {
            const double q = W::ToDouble(c[2][i]);
            // The line break keeps the two numbers apart: account 1 with detail 23 and account 12
            // with detail 3 would otherwise share the key "123".
            const QString key = IdText(c[0][i]) + u'\n' + IdText(c[1][i]);
            // A quantity that would not be written on its own is not kept.
            if (std::abs(q) > 0.001 && !quantities.contains(key))
                quantities.insert(key, q);
        }
    }
    if (W::SourceHas(s, QStringLiteral("t_Balance"),
                     {"FAccountID", "FDetailID", "FBeginBalance", "FYear", "FPeriod", "FCurrencyID"})) {
        QStringList c[3];
        const int n = W::SourceRows(s,
                                    QStringLiteral("select FAccountID,FDetailID,sum(FBeginBalance) from t_Balance where "
                                                   "FYear=? And FPeriod=1 And FCurrencyID=0 Group By FAccountID,FDetailID"),
                                    c, 3, {year});
        // Stops at the first failed write, as the writer would refuse the remaining rows anyway.
        for (int i = 0; i < n && w.IsOk(); ++i) {
            const QString account = IdText(c[0][i]);
            const QString detail = IdText(c[1][i]);
            const auto found = accountCodes.constFind(account);
            if (found == accountCodes.constEnd())
                continue;
            const CCwPrj* record = w.FindAccount(found.value());
            // A row counts only when account and detail agree: an account with auxiliary groups
            // needs a detail, one without needs detail 0. Accounts with sub-accounts are passed
            // over, so with "1002" and "100201" in the chart only the row of "100201" is written.
            if (!record || (record->GetAuxGroupCount() > 0) != (detail != QLatin1String("0"))
                || hasSubAccounts(found.value()))
                continue;
            CVoucherLine l;
            // Every opening gets direction 1, so a balance that is negative in the source stays a
            // negative amount.
            l.F = 1;
            l.MY = W::ToDouble(c[2][i]);
            // 0 when the pair has no quantity. A quantity reaches the book only along with a
            // balance row of the same account and detail.
            l.NU = quantities.value(account + u'\n' + detail);
            l.KNO = found.value();
            // A detail number without rows is kept itself in K[0], so the balance does not lose
            // its distinction.
            if (detail != QLatin1String("0") && !detailCodes(detail, l))
                l.K[0] = detail;
            w.AddOpening(l);
        }
    }

    // Voucher categories, named by their names.
    QHash<QString, QString> groups;
    if (W::SourceHas(s, QStringLiteral("t_VoucherGroup"), {"FGroupID", "FName"})) {
        QStringList c[2];
        const int n = W::SourceRows(s, QStringLiteral("select distinct FGroupID,FName from t_VoucherGroup"), c, 2);
        for (int i = 0; i < n; ++i) {
            const QString name = c[1][i].trimmed();
            // The name serves as the code too, and vouchers below carry it as their word.
            w.AddCategory(name, name);
            if (!groups.contains(IdText(c[0][i])))
                groups.insert(IdText(c[0][i]), name);
        }
    }

    // Vouchers of the year and all their lines in one read, grouped by voucher.
    if (W::SourceHas(s, QStringLiteral("t_Voucher"),
                     {"FPeriod", "FGroupID", "FNumber", "FPreparerID", "FPosterID", "FCashierID", "FAttachments",
                      "FVoucherID", "FDate", "FExplanation", "FYear"})
        && W::SourceHas(s, QStringLiteral("t_VoucherEntry"),
                        {"FVoucherID", "FAccountID", "FDC", "FDetailID", "FQuantity", "FAmountFor", "FAmount",
                         "FExplanation", "FEntryID"})) {
        // Shared by the header query and the subquery of the lines, so both pick the same
        // vouchers. Each use has its own year parameter; the subquery's closing bracket is added
        // where the text is joined.
        const QString own = QStringLiteral(" where FYear=? And FPeriod>=1 and FPeriod<=12");
        // The columns are used by place below: 0 period, 1 group, 2 number, 3 preparer, 4 poster,
        // 5 cashier, 6 attachments, 7 voucher identity, 8 date, 9 explanation.
        QStringList h[10];
        const int headers = W::SourceRows(s,
                                          QStringLiteral("Select FPeriod,FGroupID,FNumber,FPreparerID,FPosterID,FCashierID,"
                                                         "FAttachments,FVoucherID,FDate,FExplanation from t_Voucher")
                                              + own + QStringLiteral(" Order By FPeriod,FGroupID,FNumber"),
                                          h, 10, {year});
        // By place again: 0 voucher, 1 account, 2 direction, 3 detail, 4 quantity, 5 FAmountFor, 6
        // FAmount, 7 explanation. With no headers the query is not run at all.
        QStringList l[8];
        const int lines =
            headers == 0
                ? 0
                : W::SourceRows(s,
                                QStringLiteral("select FVoucherID,FAccountID,FDC,FDetailID,FQuantity,FAmountFor,FAmount,"
                                               "FExplanation from t_VoucherEntry Where FVoucherID In (Select FVoucherID "
                                               "From t_Voucher")
                                    + own + QStringLiteral(") order by FVoucherID,FEntryID"),
                                l, 8, {year});
        // Row numbers of each voucher's lines. Appending keeps the order of FEntryID, so the
        // entries come out as they stood in the source.
        QHash<QString, QList<int>> linesOf;
        for (int i = 0; i < lines; ++i)
            linesOf[IdText(l[0][i])].append(i);
        for (int i = 0; i < headers && w.IsOk(); ++i) {
            // A voucher whose group has no name row is passed over, because the group's name is
            // part of its number.
            const auto group = groups.constFind(IdText(h[1][i]));
            if (group == groups.constEnd())
                continue;
            // The source's poster is handed over as the reviewer, so a voucher with a known poster
            // counts as reviewed.
            CVoucherHeader header =
                w.MakeHeader(W::DateText(h[8][i]), W::ToInt(h[0][i]), group.value(), W::ToInt(h[2][i]),
                             operatorOf(h[3][i]), operatorOf(h[4][i]), W::ToInt(h[6][i]));
            header.OPC = operatorOf(h[5][i]);
            QList<CVoucherLine> entries;
            for (int r : linesOf.value(IdText(h[7][i]))) {
                const auto account = accountCodes.constFind(IdText(l[1][r]));
                if (account == accountCodes.constEnd())
                    continue;
                CVoucherLine line;
                // A line without text of its own takes the explanation of its voucher.
                line.MRY = l[7][r].isEmpty() ? h[9][i] : l[7][r];
                // Any value other than 1 counts as the opposite side, text that is no number
                // included.
                line.F = W::ToInt(l[2][r]) == 1 ? 1 : -1;
                line.NU = W::ToDouble(l[4][r]);
                line.WB = W::ToDouble(l[5][r]);
                line.MY = W::ToDouble(l[6][r]);
                line.KNO = account.value();
                line.OPNO = header.OPP;
                const CCwPrj* record = w.FindAccount(line.KNO);
                const QString detail = IdText(l[3][r]);
                // Codes are filled in only for accounts that have auxiliary groups. Unlike in the
                // openings, a detail number without rows leaves the K fields as they are.
                if (record && record->GetAuxGroupCount() > 0 && detail != QLatin1String("0"))
                    detailCodes(detail, line);
                entries.append(line);
            }
            w.AddVoucher(header, entries);
        }
    }
    // After a success the text is empty, which ConvertYear's caller takes as no note for this
    // year.
    if (message)
        *message = w.Message();
    return w.IsOk();
}
