/*
 * Turns the payroll rows of a month into ledger voucher lines. BuildGzVoucherLines checks the
 * right, reads the items and the rows, and hands each row its item's sign and name through
 * AddVoucherLines. That method goes through the four link kinds, skips those GzVoucherUsesKind
 * rejects for the voucher type, looks up the account for the row's codes and appends lines with a
 * side and an amount. One CGzLinkLookup serves the whole run, which is why the rows are read in
 * unit order.
 */
#include "GzVoucher.h"

#include "GzBook.h"
#include "GzEmpl.h"
#include "GzXm.h"
#include "GzXmc.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDep.h"
#include "KxRights.h"
#include "VoucherBook.h"

#include <cmath>
#include <memory>

namespace {

constexpr int kFirstKind = 600;

} // namespace

CToZwLinkSet MakeGzLinkSet(int kind)
{
    CToZwLinkSet set;
    set.LB = kind;
    static const struct
    {
        const char16_t* name;
        int value;
    } kinds[] = {{u"工资费用", 9}, {u"应付工资", 22}, {u"其它应付项目", 23}, {u"现金", 8}};
    // The kind indexes the table by its distance from 600: 602 gives entry 2, with property value
    // 23. Another kind keeps the default name and property but still gets the elements, module and
    // right below.
    if (kind >= kFirstKind && kind < kFirstKind + 4) {
        set.name = QString::fromUtf16(kinds[kind - kFirstKind].name);
        set.propertyPosition = 9;
        set.propertyValue = kinds[kind - kFirstKind].value;
    }
    static const char16_t* const names[4] = {u"工资部门", u"样式", u"工资项目", u"员工"};
    for (int i = 0; i < 4; ++i) {
        set.elements[i].name = QString::fromUtf16(names[i]);
        set.elements[i].hasItems = true;
        set.elements[i].elementNumber = i == 2 ? 0 : 1;
    }
    set.elements[0].itemClass = std::make_shared<CKxDep>();
    set.elements[0].tableParameter = 6;
    set.elements[1].itemClass = std::make_shared<CGzXmc>();
    set.elements[2].itemClass = std::make_shared<CGzXm>();
    set.elements[3].itemClass = std::make_shared<CGzEmpl>();
    set.module = 6;
    set.moduleText = QStringLiteral("12");
    set.logItem = 12;
    set.rightCode = QStringLiteral("12");
    return set;
}

QString GetGzVoucherTypeText(int type)
{
    static const char16_t* const texts[4] = {u"工资计提凭证", u"工资发放凭证", u"工资凭证", u"工资提发凭证"};
    return type >= 0 && type < 4 ? QString::fromUtf16(texts[type]) : QString();
}

// Type 0 takes kinds 600 and 601, type 1 takes 601 to 603, type 2 takes 600, 602 and 603, and type
// 3 takes all four. Type 2 thus bypasses wages payable, while type 3 books it on both sides.
bool GzVoucherUsesKind(int type, int kind)
{
    switch (kind) {
    case 600:
        return type == 0 || type == 2 || type == 3;
    case 601:
        return type == 0 || type == 1 || type == 3;
    case 602:
    case 603:
        return type >= 1 && type <= 3;
    default:
        return false;
    }
}

namespace {

QList<CToZwLinkSet> GzLinkSets()
{
    QList<CToZwLinkSet> sets;
    for (int i = 0; i < 4; ++i)
        sets.append(MakeGzLinkSet(kFirstKind + i));
    return sets;
}

} // namespace

CGzLinkLookup::CGzLinkLookup() : CToZwLinkRun(GzLinkSets())
{
}

int CGzBookRow::AddVoucherLines(CKxDatabase* db, int type, const QString& month, int sign, const QString& itemName,
                                QList<CVoucherLine>& lines, QString* message, CGzLinkLookup* links) const
{
    // The four link definitions are made only when the caller has none to lend.
    std::unique_ptr<CGzLinkLookup> local;
    if (!links)
        local = std::make_unique<CGzLinkLookup>();
    CGzLinkLookup& sets = links ? *links : *local;
    const QString date = FormatDateText(month.left(6));
    // The sign turns a deduction into a negative amount: sign -1 and My 200 give a = -200, which
    // reduces the same side the earnings are booked on.
    const double a = sign * My;
    // The order is that of the elements in MakeGzLinkSet (department, style, item, employee).
    // Changing one without the other would compare codes with the wrong element.
    const QString codes[4] = {DW, XMC, XM, KNO};
    for (int kind = 600; kind <= 603; ++kind) {
        if (!GzVoucherUsesKind(type, kind))
            continue;
        CVoucherLine account;
        if (!sets.For(db, kind, HDO).LookupAccount(db, message, &account, 2, HDO, codes))
            continue;
        struct Entry
        {
            QString summary;
            int side;
            double amount;
        };
        QList<Entry> made;
        switch (kind) {
        case 600:
            made.append({QStringLiteral("计提") + date + QStringLiteral("工资"), 1, a});
            break;
        case 601:
            // Type 3 passes both tests, so a = 5000 gives one line of 5000 on side 1 and one on
            // side -1, and the account evens out.
            if (type == 1 || type == 3)
                made.append({QStringLiteral("发") + date + QStringLiteral("工资"), 1, a});
            if (type == 0 || type == 3)
                made.append({QStringLiteral("计提") + date + QStringLiteral("工资"), -1, a});
            break;
        case 602:
            // Here the sign selects the side and My stays as it is: a deduction of 200 gives side
            // -1 and 200, where the other kinds give -200 on a fixed side. The item name makes the
            // summary differ from item to item.
            made.append({QStringLiteral("发") + date + QStringLiteral("工资：") + itemName, sign, My});
            break;
        default:
            made.append({QStringLiteral("发") + date + QStringLiteral("工资"), -1, a});
            break;
        }
        for (const Entry& m : std::as_const(made)) {
            // Amounts are doubles, so zero is tested with a tolerance; such an amount adds no
            // line.
            if (std::fabs(m.amount) <= 1e-7)
                continue;
            CVoucherLine line = account;
            line.MRY = m.summary;
            line.F = m.side;
            line.MY = m.amount;
            lines.append(line);
        }
    }
    return 1;
}

int BuildGzVoucherLines(CKxDatabase* db, int type, const QString& unit, const QString& month, QList<CVoucherLine>& lines,
                        QString* message)
{
    // Generating payroll vouchers is payroll right 12 (the ledger asks its own 12 to post).
    QString reason;
    if (!RequireRight(6, QStringLiteral("12"), &reason)) {
        if (message)
            *message = reason;
        return 0;
    }
    CKxTabArray items;
    CGzXm().SelectRecords(db, 0, QString(), QString(), &items);
    // The map holds pointers into `items`, which has to stay alive and unchanged until the loop
    // over the rows is done.
    QHash<QString, const CGzXm*> byCode;
    for (const CKxTab& item : items)
        byCode.insert(item.CodeValue(), static_cast<const CGzXm*>(&item));
    CGzBookRowArray rows;
    bool ok = true;
    // In unit order, so that each unit's links are read once.
    CGzBookRow().SelectRows(db,
                            BuildGzBookWhere(true, month, unit, QString(), QString(), QString(), QString(), QString(), db),
                            QStringLiteral("Order By HDO,KNO,XM"), rows, &ok);
    if (!ok) {
        // An unread month is no empty month.
        if (message)
            *message = db->LastError();
        return 0;
    }
    CGzLinkLookup links;
    for (const CGzBookRow& row : std::as_const(rows)) {
        // value() gives a null pointer for a code that is not in the list; without an item there
        // is no sign to book with, so the run ends.
        const CGzXm* item = byCode.value(row.XM);
        if (!item) {
            if (message)
                *message = row.KNO + QStringLiteral("员工有项目序号为") + row.XM + QStringLiteral("的工资数据。但工资项目序号")
                           + row.XM + QStringLiteral("未被定义！");
            return 0;
        }
        row.AddVoucherLines(db, type, month, item->ItemSign(), item->NameValue(), lines, message, &links);
    }
    return 1;
}
