// Reading a standard-interface set into the open year. The whole set is read and checked
// first, without touching the book; only then is the year replaced, in one transaction (a
// data file: in a copy that takes its place when complete), so that any failure leaves the
// book as it was. Every file value reaches SQL bound, and file
// names taken from a description are plain names inside the set's folder.

#include "LedgerExchangeFiles.h"

#include "AccountingPeriods.h"
#include "CwPrj.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxInsertRows.h"
#include "KxGbk.h"
#include "KxOperaters.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "LedgerExchange.h"
#include "OperatingEnvironment.h"
#include "TextFile.h"
#include "VoucherBook.h"
#include "Wbt.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <cmath>

namespace {

const QString kBlanks = QStringLiteral(" \t\r\n");

QString RemoveBlanks(QString text)
{
    for (QChar c : kBlanks)
        text.remove(c);
    return text;
}

bool IsBlankChar(QChar c)
{
    return kBlanks.contains(c);
}

// Takes off only blank, TAB, CR and LF. An ideographic space stays, which QString::trimmed() would
// remove.
QString TrimBlanks(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && IsBlankChar(text[b]))
        ++b;
    while (e > b && IsBlankChar(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

// The leading number of a text (0 when it has none), as the suite's text-to-number reads.
int ToInt(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    // isDigit() also accepts digits of other scripts; the limit of 128 keeps the scan to 0 to 9.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
        ++i;
    bool ok = false;
    // "12月" gives 12, while "" and "-" give 0. A number beyond int is held at its limit, so
    // "3000000000" gives INT_MAX; one beyond 64 bits fails to convert and gives 0.
    const qlonglong v = t.left(i).toLongLong(&ok);
    return ok ? int(qBound<qlonglong>(qlonglong(INT_MIN), v, qlonglong(INT_MAX))) : 0;
}

// Reads a sign, digits and points and stops at the first other character: "12.5元" gives 12.5. Two
// points, as in "1.2.3", make the conversion fail and give 0, as an empty text does.
double ToDouble(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    while (i < t.size() && ((t[i].isDigit() && t[i].unicode() < 128) || t[i] == u'.'))
        ++i;
    bool ok = false;
    const double v = t.left(i).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

QString Ut(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// One table of a set: its field count, the columns of the wanted fields and its lines.
struct CSetTable
{
    int fieldCount = 0;
    QList<int> positions;
    QStringList lines;
    bool quoted = true;

    // `wanted` is the place of a name in the list given when the table was opened, not a column of
    // the file. Position -1 means that the description does not name the field.
    bool Has(int wanted) const { return positions.value(wanted, -1) >= 0; }
    // Field `wanted` of a line split at tabs: trimmed with its quotes removed in the
    // electronic book, as it stands in the account set.
    QString Field(const QStringList& fields, int wanted) const
    {
        const int p = positions.value(wanted, -1);
        if (p < 0 || p >= fields.size())
            return QString();
        if (!quoted)
            return fields[p];
        QString f = fields[p];
        f.remove(u'"');
        return f.trimmed();
    }
};

// A set's reader: the folder, the description and the reasons lines were skipped.
class CSetReader
{
public:
    CSetReader(const QString& folder, const QString& description) : m_folder(folder), m_text(description) {}

    QString m_folder;
    QString m_text;
    QString m_error;
    // Points into the set being filled. Read sets it before the first table is opened, and while
    // it is null Skip counts nothing.
    QMap<QString, int>* m_skipped = nullptr;

    // The first reason is kept, so an outer step that fails in consequence cannot cover the cause.
    // Always gives FALSE, for use in a return.
    bool Fail(const QString& message)
    {
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }
    void Skip(const QString& reason)
    {
        if (m_skipped)
            ++(*m_skipped)[reason];
    }

    bool ReadLines(const QString& table, const QString& name, CSetTable* t)
    {
        // The name comes from the description, so it passes ExchangeFilePath before it is opened;
        // an empty result is reported like a file that does not exist.
        const QString path = ExchangeFilePath(m_folder, name);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return Fail(QStringLiteral("%1表文件“%2”找不到！").arg(table, name));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("打开%1表文件：“%2”失败！").arg(table, QDir::toNativeSeparators(path)));
        QString text = KxDecodeText(file.readAll());
        // CR LF must be replaced before the single CR. The other way round "a\r\nb" would become
        // three lines, and the empty one would shift the line numbers that Vouchers counts.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        t->lines = text.split(u'\n');
        // A file that ends with a line end splits into one empty text too many; just that one is
        // removed.
        if (!t->lines.isEmpty() && t->lines.last().isEmpty())
            t->lines.removeLast();
        return true;
    }

    // Runs before the file is read, so a description without a needed field is refused by that
    // field's name.
    bool CheckRequired(const QString& table, const QStringList& wanted, const QList<bool>& required,
                       const CSetTable& t)
    {
        for (int j = 0; j < wanted.size(); ++j) {
            if (required.value(j) && t.positions[j] < 0)
                return Fail(QStringLiteral("%1表中无“%2”字段！").arg(table, wanted[j]));
        }
        return true;
    }

    // Reads the electronic book's form of a section: the first non-blank line is the file name,
    // each further line describes one field, in column order, with its name before the first
    // comma. "A.TXT", "科目编号,x", "科目名称,y" give two fields with positions 0 and 1.
    bool OpenStdTable(const QString& table, const QStringList& wanted, const QList<bool>& required, CSetTable* t)
    {
        const QString section = FindFormatSection(m_text, table);
        if (section.isEmpty())
            return Fail(QStringLiteral("找不到%1表的格式定义！").arg(table));
        QStringList lines;
        for (const QString& l : section.split(u'\n')) {
            if (!l.trimmed().isEmpty())
                lines.append(l.trimmed());
        }
        // The file name line is not a field. A section with nothing but that line leaves 0 and is
        // refused.
        t->fieldCount = int(lines.size()) - 1;
        if (t->fieldCount < 1)
            return Fail(QStringLiteral("找不到%1表的格式定义！").arg(table));
        t->positions = QList<int>(wanted.size(), -1);
        t->quoted = true;
        for (int k = 0; k < t->fieldCount; ++k) {
            // A field that nobody asked for gets no position, but it still counts as a column, so
            // the positions of the fields after it stay right.
            const int j = int(wanted.indexOf(lines[k + 1].section(u',', 0, 0)));
            if (j >= 0)
                t->positions[j] = k;
        }
        return CheckRequired(table, wanted, required, *t) && ReadLines(table, lines[0], t);
    }

    // Reads the account set's form of a section, in which each field states its own column, so the
    // order of the description's lines does not decide where a field is read.
    bool OpenAccountSetTable(const QString& table, const QStringList& wanted, const QList<bool>& required,
                             CSetTable* t)
    {
        const QString section = FindFormatSection(m_text, table);
        if (section.isEmpty())
            return Fail(QStringLiteral("找不到%1表的格式定义！").arg(table));
        t->fieldCount = qBound(0, ToInt(GetFormatValue(section, QStringLiteral("字段数"), 0).left(3)), 999);
        t->positions = QList<int>(wanted.size(), -1);
        t->quoted = false;
        int base = 0;
        for (int k = 0; k < t->fieldCount; ++k) {
            // Two spellings are accepted: a repeated key "字段=", of which the k-th line is taken,
            // or else numbered keys "字段1=", "字段2=" and so on.
            QString value = GetFormatValue(section, QStringLiteral("字段"), k);
            if (RemoveBlanks(value).isEmpty())
                value = GetFormatValue(section, QStringLiteral("字段%1").arg(k + 1), 0);
            const QStringList parts = value.split(u',');
            const int column = ToInt(parts.value(1).left(3));
            // Columns may be counted from 0 or from 1, and the first field tells which. With
            // "科目代码,1" first, base is 1, so column 1 becomes index 0 and column 2 index 1. With a
            // first column of 0 the numbers are used as they are.
            if (k == 0 && (column == 0 || column == 1))
                base = column;
            const int index = column - base;
            const int j = int(wanted.indexOf(parts.value(0)));
            // An index outside the field count is dropped here, because Split only guarantees
            // fieldCount fields in a line. A required field dropped this way is then reported by
            // CheckRequired.
            if (index >= 0 && index < t->fieldCount && j >= 0)
                t->positions[j] = index;
        }
        return CheckRequired(table, wanted, required, *t)
               && ReadLines(table, GetFormatValue(section, QStringLiteral("文件名"), 0), t);
    }

    // The fields of a line, or none when it is blank or short (counted).
    bool Split(const CSetTable& t, const QString& line, QStringList* fields)
    {
        if (line.trimmed().isEmpty())
            return false; // no data: not worth a count
        *fields = line.split(u'\t');
        // Only too few fields refuse a line. Surplus ones, for instance after a closing tab, do no
        // harm, since fields are read by position.
        if (fields->size() < t.fieldCount) {
            Skip(QStringLiteral("字段不足的行"));
            return false;
        }
        return true;
    }
};

QStringList Names(std::initializer_list<const char16_t*> names)
{
    QStringList list;
    for (const char16_t* n : names)
        list.append(QString::fromUtf16(n));
    return list;
}

// Amounts count as zero below 0.0001, quantities already below 0.000001, so a small quantity
// without an amount still keeps its line.
bool IsZero(double my, double nu, double wb)
{
    return std::fabs(my) < 0.0001 && std::fabs(nu) < 0.000001 && std::fabs(wb) < 0.0001;
}

// Leaf checks on codes known to the set.
bool IsLeafCode(const QSet<QString>& codes, const QStringList& sorted, const QString& code)
{
    if (!codes.contains(code))
        return false;
    // In sorted order the codes that begin with `code` follow it directly, so looking at one
    // neighbour is enough. Among 1001, 100101 and 1002 the next after 1001 is 100101, so 1001 is
    // no leaf; after 100101 comes 1002, so 100101 is one. `sorted` must hold the same codes as
    // `codes`.
    const auto it = std::upper_bound(sorted.begin(), sorted.end(), code);
    return it == sorted.end() || !it->startsWith(code);
}

// Reader of standard 10. The tables build on each other through the members: Groups gives the
// group names and item codes that Accounts and PlaceAux need, and Accounts gives the index by
// which Openings and Vouchers find their account.
class CElectronicBookReader : public CSetReader
{
public:
    using CSetReader::CSetReader;

    bool Read(int year, CStandardSet* set)
    {
        m_skipped = &set->skipped;
        // The order is binding, and the first step that fails ends the reading with its reason in
        // m_error.
        return Header(year, set) && Groups(set) && Accounts(set) && Openings(year, set) && Vouchers(year, set);
    }

private:
    // Holds places in set->accounts instead of pointers, because the list may move its elements
    // while it grows.
    QHash<QString, int> m_accountIndex;
    QHash<QString, QString> m_itemByNote; // NT of an item -> its code without the group digit
    QSet<QString> m_itemCodes;
    QStringList m_sortedItems;
    QSet<QString> m_accountCodes;
    QStringList m_sortedAccounts;

    bool Header(int year, CStandardSet* set)
    {
        const QStringList wanted = Names({u"会计核算单位", u"开发单位", u"版本号", u"年度"});
        CSetTable t;
        if (!OpenStdTable(Ut(u"电子账簿"), wanted, {true, false, false, true}, &t))
            return false;
        // The header table has one record, its first line; further lines are not looked at.
        if (t.lines.isEmpty())
            return Fail(Ut(u"电子账簿文件中信息!"));
        const QStringList fields = t.lines[0].split(u'\t');
        set->year = ToInt(t.Field(fields, 3));
        if (set->year != year)
            return Fail(QStringLiteral("电子账簿中的数据年度为：%1,与当前数据文件年度不一致!").arg(set->year));
        set->unitName = t.Field(fields, 0);
        // Only the columns that the description names are listed, so the text shows no label
        // without a value behind it.
        for (int j = 0; j < wanted.size(); ++j) {
            if (t.Has(j))
                set->question += QStringLiteral("%1：%2\n").arg(wanted[j], t.Field(fields, j));
        }
        return true;
    }

    bool Groups(CStandardSet* set)
    {
        const QString body = FindFormatSection(m_text, Ut(u"辅助核算项档案"));
        // Without this section no group name is known, so the accounts get no auxiliary groups and
        // PlaceAux leaves every code empty.
        if (body.isEmpty())
            return true;
        set->replaceGroups = true;
        QStringList names;
        for (const QString& l : body.split(u'\n')) {
            // Ten groups at most: the group number is one digit, both at the front of an item code
            // and in the account's note.
            if (!l.isEmpty() && names.size() < 10)
                names.append(l);
        }
        int counter = 0;
        bool nine = false;
        QSet<int> numbers;
        for (const QString& name : names) {
            int n = 0;
            // The first name with 单位 or 部门 in it gets number 9, the others count up from 0 in
            // their order. "客户", "部门", "项目" become 0, 9 and 1. A second such name is numbered like
            // an ordinary one.
            if (!nine && (name.contains(Ut(u"单位")) || name.contains(Ut(u"部门")))) {
                n = 9;
                nine = true;
            } else {
                n = counter++;
            }
            if (n > 9 || numbers.contains(n))
                continue;
            numbers.insert(n);
            CStandardSet::CItem group;
            group.code = QString::number(n);
            group.note = name;
            group.name = name;
            set->items.append(group);
            set->groupNames[n] = name;
            CSetTable t;
            // Each group has a table section of its own, named like the group, with the fields
            // "<group>编号" and "<group>名称". If one is lacking, the whole set is refused.
            if (!OpenStdTable(name, {name + Ut(u"编号"), name + Ut(u"名称")}, {true, true}, &t))
                return false;
            int b = 1;
            QStringList fields;
            for (const QString& line : t.lines) {
                if (!Split(t, line, &fields))
                    continue;
                CStandardSet::CItem item;
                QString code = t.Field(fields, 0);
                // A code that is not all digits is kept as the note and replaced by the item's
                // running number within its group. With "A01" as the third item of group 0 the
                // note is "A01" and the stored code "00003": the group digit and 0003.
                if (!IsDigitsOnly(code)) {
                    item.note = code;
                    code = QStringLiteral("%1").arg(b, 4, 10, QLatin1Char('0'));
                }
                item.code = QString::number(n) + code;
                item.name = GbkLeft(t.Field(fields, 1), 60);
                // Counted before the check for duplicates, so the number follows the item's place
                // in the file even when items before it are skipped.
                ++b;
                if (item.code.size() > 30 || m_itemCodes.contains(item.code)) {
                    Skip(QStringLiteral("重复或过长的辅助核算项"));
                    continue;
                }
                // The first item with a note keeps it. The group digit is cut off because PlaceAux
                // puts the digit of the account's group in front again.
                if (!item.note.isEmpty() && !m_itemByNote.contains(item.note))
                    m_itemByNote.insert(item.note, item.code.mid(1));
                m_itemCodes.insert(item.code);
                set->items.append(item);
            }
        }
        // Sorted once, after all groups are read, for the leaf check in Openings. The bare group
        // digits are not among these codes.
        m_sortedItems = QStringList(m_itemCodes.begin(), m_itemCodes.end());
        m_sortedItems.sort();
        return true;
    }

    bool Accounts(CStandardSet* set)
    {
        CSetTable t;
        if (!OpenStdTable(Ut(u"会计科目"),
                          Names({u"科目编号", u"科目名称", u"辅助核算项", u"科目类型", u"计量单位", u"余额方向"}),
                          {true, true, false, false, false, false}, &t))
            return false;
        QStringList fields;
        for (const QString& line : t.lines) {
            if (!Split(t, line, &fields))
                continue;
            CStandardSet::CAccount a;
            a.code = t.Field(fields, 0);
            a.name = GbkLeft(t.Field(fields, 1), 60);
            if (a.code.isEmpty() || a.code.size() > 30 || m_accountCodes.contains(a.code)) {
                Skip(QStringLiteral("科目编号为空、过长或重复的科目"));
                continue;
            }
            // Without the column the category stays 0.
            if (t.Has(3))
                a.category = CCwPrj::FindPropertyChoice(1, CCwPrj::P_CATEGORY, t.Field(fields, 3));
            if (t.Has(4)) {
                a.quantityUnit = GbkLeft(t.Field(fields, 4), 10);
                // An account keeps quantities exactly when the set gives it a unit; an empty unit
                // leaves the flag off.
                a.quantity = !a.quantityUnit.isEmpty();
            }
            // Anything but 贷, a missing column included, leaves the account on the debit side.
            if (t.Has(5))
                a.direction = t.Field(fields, 5) == Ut(u"贷") ? -1 : 1;
            if (t.Has(2)) {
                // Builds the account's groups and, in its note, one digit triple for each: place
                // in the slash list, position, group. With 客户 as group 0 and 部门 as group 9,
                // "客户/部门" gives 000 and 149. So the note is "000149", groups[0] is 0 and groups[4]
                // is 9.
                const QStringList names = t.Field(fields, 2).split(u'/', Qt::SkipEmptyParts);
                int p = 0;
                for (int k = 0; k < names.size(); ++k) {
                    for (int g = 0; g < 10; ++g) {
                        if (set->groupNames[g].isEmpty() || set->groupNames[g] != names[k])
                            continue;
                        int position = 4;
                        // Position 4 is kept for group 9. The others take 0 to 3 in their order,
                        // and when these are used up a further group is left out.
                        if (g != 9) {
                            if (p >= 4)
                                break;
                            position = p++;
                        }
                        a.groups[position] = g;
                        a.note += QStringLiteral("%1%2%3").arg(k).arg(position).arg(g);
                    }
                }
            }
            m_accountIndex.insert(a.code, int(set->accounts.size()));
            m_accountCodes.insert(a.code);
            set->accounts.append(a);
        }
        m_sortedAccounts = QStringList(m_accountCodes.begin(), m_accountCodes.end());
        m_sortedAccounts.sort();
        return true;
    }

    // The pointer leads into set.accounts and holds only while that list is not changed; after
    // Accounts nothing in this reader adds to it.
    const CStandardSet::CAccount* Account(const CStandardSet& set, const QString& code) const
    {
        const auto it = m_accountIndex.constFind(code);
        return it == m_accountIndex.constEnd() ? nullptr : &set.accounts[*it];
    }

    // The auxiliary codes of a line from the account's digit triples.
    void PlaceAux(const CStandardSet::CAccount& a, const QString& field, QString k[5]) const
    {
        // A note must consist of whole triples to be readable. With no field or no triples all
        // five codes stay empty.
        if (field.isEmpty() || a.note.isEmpty() || a.note.size() % 3 != 0)
            return;
        // With note "000149" and field "A01/02", part 0 goes to position 0 and part 1 to position
        // 4. If "A01" is the note of item 0003, k[0] becomes "00003"; k[4] becomes "902".
        const QStringList parts = field.split(u'/');
        for (int i = 0; i + 2 < a.note.size(); i += 3) {
            const int part = a.note[i].digitValue();
            const int position = a.note[i + 1].digitValue();
            const int group = a.note[i + 2].digitValue();
            if (part < 0 || position < 0 || position > 4 || group < 0)
                continue;
            // A missing part gives an empty code, and then k holds the group digit alone. That is
            // why the checks elsewhere ask for a size above 1 before they treat it as an item.
            QString code = parts.value(part);
            if (!IsDigitsOnly(code))
                code = m_itemByNote.value(code, code);
            k[position] = QString::number(group) + code;
        }
    }

    bool Openings(int year, CStandardSet* set)
    {
        CSetTable t;
        if (!OpenStdTable(Ut(u"科目余额及发生额"),
                          Names({u"会计月度", u"科目编号", u"辅助核算组", u"期初余额", u"期初数量", u"期初外币余额"}),
                          {true, true, false, true, false, false}, &t))
            return false;
        // Year-begin rows are dated on the first of January; the month key is the first six
        // characters of that.
        const QString t0 = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + QStringLiteral("0101");
        QStringList fields;
        for (const QString& line : t.lines) {
            if (!Split(t, line, &fields))
                continue;
            if (ToInt(t.Field(fields, 0)) != 1)
                continue; // the other months' lines carry no year-begin values
            CStandardSet::CLine l;
            l.kno = GbkLeft(t.Field(fields, 1), 30);
            const CStandardSet::CAccount* a = l.kno.isEmpty() ? nullptr : Account(*set, l.kno);
            if (!a) {
                Skip(QStringLiteral("科目不在科目表中的年初余额"));
                continue;
            }
            l.my = ToDouble(t.Field(fields, 3));
            l.nu = ToDouble(t.Field(fields, 4));
            l.wb = ToDouble(t.Field(fields, 5));
            // The side is the account's own, so a balance on the other side stays a negative
            // amount.
            l.f = a->direction;
            if (IsZero(l.my, l.nu, l.wb))
                continue; // an account without opening values has nothing to carry
            l.t = t0;
            l.tt = t0.left(6);
            l.ye = 0;
            l.mk = 4;
            PlaceAux(*a, t.Field(fields, 2), l.k);
            // Earlier year-begin rows of the same codes go.
            set->openings.erase(std::remove_if(set->openings.begin(), set->openings.end(),
                                               [&l](const CStandardSet::CLine& o) {
                                                   if (o.kno != l.kno)
                                                       return false;
                                                   // Only positions where the new line names an item
                                                   // are compared. A line without auxiliary codes
                                                   // therefore clears all earlier rows of its account,
                                                   // while one with an item at position 0 clears just
                                                   // the rows with that same item there.
                                                   for (int p = 0; p < 5; ++p) {
                                                       if (l.k[p].size() > 1 && o.k[p] != l.k[p])
                                                           return false;
                                                   }
                                                   return true;
                                               }),
                                set->openings.end());
            bool hasAux = false;
            bool itemsOk = true;
            for (int p = 0; p < 5; ++p) {
                hasAux = hasAux || !l.k[p].isEmpty();
                // A bare group digit has size 1 and passes, because it names no item.
                if (l.k[p].size() > 1 && !IsLeafCode(m_itemCodes, m_sortedItems, l.k[p]))
                    itemsOk = false;
            }
            const bool groups = std::any_of(a->groups, a->groups + 5, [](int g) { return g >= 0; });
            // An account with auxiliary groups needs at least one code here, and both account and
            // items must be leaves. A higher code usually carries the sum of those below it, which
            // would then be counted twice.
            if ((groups && !hasAux) || !itemsOk || !IsLeafCode(m_accountCodes, m_sortedAccounts, l.kno)) {
                Skip(QStringLiteral("非末级科目或辅助核算项的年初余额"));
                continue;
            }
            set->openings.append(l);
        }
        return true;
    }

    bool Vouchers(int year, CStandardSet* set)
    {
        CSetTable t;
        if (!OpenStdTable(Ut(u"记账凭证"),
                          Names({u"凭证日期", u"凭证种类", u"凭证编号", u"行号", u"摘要", u"科目编号", u"借方金额",
                                 u"贷方金额", u"借方外币金额", u"贷方外币金额", u"数量", u"辅助核算组", u"附件数",
                                 u"记账标志", u"作废标志"}),
                          {true, true, true, false, true, true, true, true, false, false, false, false, false, false,
                           false},
                          &t))
            return false;
        const QString y = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
        const QString d0 = y + QStringLiteral("0101");
        const QString d1 = y + QStringLiteral("1231");
        int c = 1;
        QStringList fields;
        for (const QString& line : t.lines) {
            // Counts the file's lines, blank and skipped ones too, from 1 to 5000 and then from 1
            // again. It is used as the row number only when the table has no 行号 column.
            const int rn = c;
            c = (c % 5000) + 1;
            if (!Split(t, line, &fields))
                continue;
            if (t.Has(14) && t.Field(fields, 14) == QStringLiteral("1")) {
                Skip(QStringLiteral("作废的凭证行"));
                continue;
            }
            CStandardSet::CLine l;
            l.t = NormalizeDateText(t.Field(fields, 0));
            // The length and digit checks come first: only between texts of eight digits is the
            // text comparison with d0 and d1 also the order of the days.
            if (l.t.size() != 8 || !IsDigitsOnly(l.t) || l.t < d0 || l.t > d1) {
                Skip(QStringLiteral("不在本年度的凭证行"));
                continue;
            }
            l.tt = l.t.left(6);
            l.word = GbkLeft(t.Field(fields, 1), 6);
            // Only the last four characters of the number are kept: "000123" becomes "0123".
            l.sequence = DropPartialDbcsChar(t.Field(fields, 2).right(4));
            l.rn = t.Has(3) ? ToInt(t.Field(fields, 3)) : rn;
            l.mry = GbkLeft(t.Field(fields, 4), 100);
            l.kno = GbkLeft(t.Field(fields, 5), 30);
            const CStandardSet::CAccount* a = l.kno.isEmpty() ? nullptr : Account(*set, l.kno);
            if (!a) {
                Skip(QStringLiteral("科目不在科目表中的凭证行"));
                continue;
            }
            const double credit = ToDouble(t.Field(fields, 7));
            // A credit amount makes the line a credit line (-1); otherwise it is a debit line.
            // Debit 500 and credit 0 give side 1 and amount 500. The foreign amount is then taken
            // from the column of the same side.
            l.f = std::fabs(credit) > 0.00001 ? -1 : 1;
            l.my = l.f == -1 ? credit : ToDouble(t.Field(fields, 6));
            l.wb = ToDouble(t.Field(fields, l.f == -1 ? 9 : 8));
            l.nu = ToDouble(t.Field(fields, 10));
            l.pn = ToInt(t.Field(fields, 12));
            // Without the column the line gets 4. With it, 0 or a blank field gives 0 and any
            // other number gives 4.
            l.mk = t.Has(13) && ToInt(t.Field(fields, 13)) == 0 ? 0 : 4;
            if (IsZero(l.my, l.nu, l.wb)) {
                Skip(QStringLiteral("金额、数量、外币均为零的凭证行"));
                continue;
            }
            PlaceAux(*a, t.Field(fields, 11), l.k);
            // The limit matches the one that Groups sets for item codes. Unlike in Openings, items
            // are not checked against the chart here.
            if (std::any_of(l.k, l.k + 5, [](const QString& k) { return k.size() > 30; })) {
                Skip(QStringLiteral("辅助核算项编号过长的凭证行"));
                continue;
            }
            // Tells WriteStandardSet that this line may call for a zero line without codes. A bare
            // group digit counts as a code too.
            l.zeroCompanion = std::any_of(l.k, l.k + 5, [](const QString& k) { return !k.isEmpty(); });
            set->lines.append(l);
        }
        return true;
    }
};

// Reader of standard 11. This kind has currencies but no auxiliary groups, so k stays empty in all
// its lines. Fields arrive as they stand in the file, which is why codes are trimmed here.
class CAccountSetReader : public CSetReader
{
public:
    using CSetReader::CSetReader;

    bool Read(int year, CStandardSet* set)
    {
        m_skipped = &set->skipped;
        // Accounts must come before Openings and Vouchers, which look up its codes. Header comes
        // first because the calendar gives Openings its date.
        return Header(year, set) && Currencies(set) && Accounts(set) && Openings(year, set) && Vouchers(year, set);
    }

private:
    QSet<QString> m_accountCodes;
    QStringList m_sortedAccounts;

    bool Header(int year, CStandardSet* set)
    {
        // The section is accepted under either spelling of the word, 帐套 or 账套.
        QString section = FindFormatSection(m_text, Ut(u"帐套"));
        if (section.isEmpty())
            section = FindFormatSection(m_text, Ut(u"账套"));
        if (section.isEmpty())
            return Fail(Ut(u"格式文件中无帐套信息!"));
        const QString yearText = GetFormatValue(section, Ut(u"会计年度"), 0);
        if (yearText.isEmpty())
            return Fail(Ut(u"格式文件中无年度信息!"));
        set->year = ToInt(yearText.left(4));
        if (set->year != year)
            return Fail(QStringLiteral("格式文件中的数据年度为：%1,与当前数据文件年度不一致!").arg(set->year));
        set->unitName = GetFormatValue(section, Ut(u"单位名称"), 0);
        set->question = QStringLiteral("单位名称：%1\n数据年度：%2\n原用软件：%3(%4)\n\n")
                            .arg(set->unitName, QString::number(set->year),
                                 GetFormatValue(section, Ut(u"软件名称"), 0),
                                 GetFormatValue(section, Ut(u"软件版本"), 0));
        // The calendar: the months the set gives, the rest calendar months; MM the first open one.
        set->hasCalendar = true;
        set->closedMonths = 12;
        const QString calendar = FindFormatSection(m_text, Ut(u"会计月历"));
        // A missing calendar section gives 0 periods: the loop does not run, the month dates stay
        // empty and closedMonths stays 12.
        const int count = qMin(12, ToInt(GetFormatValue(calendar, Ut(u"期间数"), 0).left(2)));
        for (int i = 0; i < count; ++i) {
            const QStringList parts = GetFormatValue(calendar, Ut(u"期间"), i).split(u',');
            const int p = ToInt(parts.value(0).left(2)) - 1;
            if (p < 0 || p > 11)
                continue;
            // Taken over unchecked here; WriteStandardSet uses a date only if it is eight digits.
            set->monthStarts[p] = parts.value(1).left(8);
            set->monthEnds[p] = parts.value(2).left(8);
            // The smallest period marked 0 decides. If periods 1 to 3 are marked 1 and 4 is marked
            // 0, p is 3 for period 4 and closedMonths becomes 3. A missing mark reads as 0, so it
            // counts as open.
            if (ToInt(parts.value(3)) == 0)
                set->closedMonths = qMin(set->closedMonths, p);
        }
        return true;
    }

    bool Currencies(CStandardSet* set)
    {
        CSetTable t;
        if (!OpenAccountSetTable(Ut(u"货币"), Names({u"货币代码", u"货币名称", u"是否本位币"}), {true, false, false}, &t))
            return false;
        QSet<QString> codes;
        QStringList fields;
        for (const QString& line : t.lines) {
            if (!Split(t, line, &fields))
                continue;
            if (t.Has(2) && ToInt(t.Field(fields, 2)) != 0)
                continue; // the home currency is not a foreign currency
            CStandardSet::CItem c;
            c.code = GbkLeft(TrimBlanks(t.Field(fields, 0)), 30);
            c.name = GbkLeft(t.Field(fields, 1), 60);
            if (c.code.isEmpty() || codes.contains(c.code)) {
                Skip(QStringLiteral("货币代码为空或重复的货币"));
                continue;
            }
            codes.insert(c.code);
            set->currencies.append(c);
        }
        return true;
    }

    bool Accounts(CStandardSet* set)
    {
        CSetTable t;
        if (!OpenAccountSetTable(Ut(u"科目"),
                                 Names({u"科目代码", u"科目名称", u"科目类别", u"科目方向", u"科目单位", u"币别",
                                        u"借贷方向", u"数量单位"}),
                                 {true, false, false, false, false, false, false, false}, &t))
            return false;
        // Direction and unit each have two possible names. The second name's column is used when
        // the first is absent; if both are absent the position stays -1 and the defaults hold.
        if (!t.Has(3))
            t.positions[3] = t.positions[6];
        if (!t.Has(4))
            t.positions[4] = t.positions[7];
        QStringList fields;
        for (const QString& line : t.lines) {
            if (!Split(t, line, &fields))
                continue;
            CStandardSet::CAccount a;
            a.code = TrimBlanks(t.Field(fields, 0));
            if (a.code.isEmpty() || a.code.size() > 30 || m_accountCodes.contains(a.code)) {
                Skip(QStringLiteral("科目代码为空、过长或重复的科目"));
                continue;
            }
            a.name = GbkLeft(t.Field(fields, 1), 60);
            if (t.Has(2))
                a.category = CCwPrj::FindPropertyChoice(1, CCwPrj::P_CATEGORY, TrimBlanks(t.Field(fields, 2)));
            if (t.Has(3)) {
                const QString d = TrimBlanks(t.Field(fields, 3));
                // Once the column exists, everything but 借, d and D means credit, a blank field
                // included.
                a.direction = d == Ut(u"借") || d == QStringLiteral("d") || d == QStringLiteral("D") ? 1 : -1;
            }
            if (t.Has(4)) {
                a.quantityUnit = GbkLeft(t.Field(fields, 4), 10);
                a.quantity = !a.quantityUnit.isEmpty();
            }
            if (t.Has(5)) {
                // The account is marked as foreign by having a currency at all; the code is not
                // compared with the currency table.
                a.currency = GbkLeft(t.Field(fields, 5), 30);
                a.foreign = !a.currency.isEmpty();
            }
            m_accountCodes.insert(a.code);
            set->accounts.append(a);
        }
        m_sortedAccounts = QStringList(m_accountCodes.begin(), m_accountCodes.end());
        m_sortedAccounts.sort();
        return true;
    }

    bool Openings(int year, CStandardSet* set)
    {
        CSetTable t;
        if (!OpenAccountSetTable(Ut(u"余额"),
                                 Names({u"会计年度", u"会计期间", u"科目代码", u"原币期初借方余额", u"本位币期初借方余额",
                                        u"期初借方数量", u"原币期初贷方余额", u"本位币期初贷方余额", u"期初贷方数量"}),
                                 {false, true, true, false, false, false, false, false, false}, &t))
            return false;
        // Year-begin rows take the first day of period 1 from the set's calendar, or the first of
        // January when it gives none.
        const QString t0 = set->monthStarts[0].isEmpty()
                               ? QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + QStringLiteral("0101")
                               : set->monthStarts[0];
        QStringList fields;
        for (const QString& line : t.lines) {
            if (!Split(t, line, &fields))
                continue;
            // The year column is optional; without it every line is taken to belong to the open
            // year.
            if (t.Has(0) && ToInt(t.Field(fields, 0)) != year) {
                Skip(QStringLiteral("其他年度的余额行"));
                continue;
            }
            if (ToInt(TrimBlanks(t.Field(fields, 1)).left(2)) != 1)
                continue; // only period 1 carries the year-begin values
            CStandardSet::CLine l;
            l.kno = TrimBlanks(t.Field(fields, 2));
            if (l.kno.isEmpty())
                continue;
            // Debit and credit columns are joined into one signed value. The credit's sign is
            // ignored, so 30 and -30 are both taken off: debit 100 and credit -30 give 70.
            l.wb = ToDouble(t.Field(fields, 3)) - std::fabs(ToDouble(t.Field(fields, 6)));
            l.my = ToDouble(t.Field(fields, 4)) - std::fabs(ToDouble(t.Field(fields, 7)));
            l.nu = ToDouble(t.Field(fields, 5)) - std::fabs(ToDouble(t.Field(fields, 8)));
            l.f = 0;
            // The side comes from the first value that is not zero, in the order amount, foreign
            // amount, quantity. Amount -250 with foreign amount -40 gives side -1, and the
            // multiplication below makes them 250 and 40. A value with the opposite sign to the
            // deciding one stays negative.
            for (double v : {l.my, l.wb, l.nu}) {
                if (v > 1e-7 || v < -1e-7) {
                    l.f = v > 0 ? 1 : -1;
                    break;
                }
            }
            // Every earlier year-begin row of the account goes.
            set->openings.erase(std::remove_if(set->openings.begin(), set->openings.end(),
                                               [&l](const CStandardSet::CLine& o) { return o.kno == l.kno; }),
                                set->openings.end());
            // All three values are zero. Such a line has cleared the account's earlier rows but
            // adds none itself.
            if (l.f == 0)
                continue;
            l.my *= l.f;
            l.wb *= l.f;
            l.nu *= l.f;
            l.t = t0;
            l.tt = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + QStringLiteral("01");
            l.ye = 0;
            l.mk = 4;
            // As in the electronic book, only accounts without lower accounts carry a year-begin
            // row.
            if (!IsLeafCode(m_accountCodes, m_sortedAccounts, l.kno)) {
                Skip(QStringLiteral("非末级科目的年初余额"));
                continue;
            }
            set->openings.append(l);
        }
        return true;
    }

    bool Vouchers(int year, CStandardSet* set)
    {
        CSetTable t;
        if (!OpenAccountSetTable(Ut(u"凭证"),
                                 Names({u"期间", u"凭证日期", u"凭证字", u"凭证号", u"摘要", u"科目代码", u"原币金额",
                                        u"借方金额", u"贷方金额", u"数量", u"制单人", u"审核人", u"附单据数",
                                        u"是否已过账"}),
                                 {true, false, true, true, false, true, false, false, false, false, false, false,
                                  false, false},
                                 &t))
            return false;
        const QString y = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
        int c = 1;
        QStringList fields;
        for (const QString& line : t.lines) {
            const int rn = c;
            c = (c % 5000) + 1;
            if (!Split(t, line, &fields))
                continue;
            // The period is required and decides the month; only its first two characters are
            // read.
            const int p = ToInt(TrimBlanks(t.Field(fields, 0)).left(2));
            if (p < 1 || p > 12) {
                Skip(QStringLiteral("期间不在1至12的凭证行"));
                continue;
            }
            CStandardSet::CLine l;
            l.word = GbkLeft(RemoveBlanks(t.Field(fields, 2)), 6);
            l.sequence = DropPartialDbcsChar(RemoveBlanks(t.Field(fields, 3)).right(4));
            // The month key comes from the period, not from the date, so a line of period 3 ends
            // in "03" whatever day it bears.
            l.tt = y + QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0'));
            l.t = t.Has(1) ? NormalizeDateText(t.Field(fields, 1)).left(8) : QString();
            l.mry = GbkLeft(t.Field(fields, 4), 100);
            l.kno = TrimBlanks(t.Field(fields, 5));
            if (l.kno.isEmpty() || l.kno.size() > 30) {
                Skip(QStringLiteral("科目代码为空或过长的凭证行"));
                continue;
            }
            // The line is only counted and still taken in, unlike in the electronic book, where
            // Vouchers needs the account to place the auxiliary codes and passes the line over.
            if (!m_accountCodes.contains(l.kno))
                ++set->skipped[QStringLiteral("科目不在科目表中但已导入的凭证行")];
            const double credit = ToDouble(t.Field(fields, 8));
            l.f = std::fabs(credit) > 0.00001 ? -1 : 1;
            l.my = l.f == -1 ? credit : ToDouble(t.Field(fields, 7));
            // This format has one foreign amount column for both sides; the side is already known
            // from the credit amount.
            l.wb = ToDouble(t.Field(fields, 6));
            l.nu = ToDouble(t.Field(fields, 9));
            l.pn = ToInt(t.Field(fields, 12));
            l.mk = t.Has(13) && ToInt(t.Field(fields, 13)) == 0 ? 0 : 4;
            l.rn = rn;
            if (IsZero(l.my, l.nu, l.wb)) {
                Skip(QStringLiteral("金额、数量、外币均为零的凭证行"));
                continue;
            }
            set->lines.append(l);
        }
        return true;
    }
};

// Writes one row; the statements are prepared once per table by the back end.
// The year's lines, many rows to a statement through the database layer's set-based insert,
// every value bound; held in memory a thousand rows at a time.
class CLineBatch
{
public:
    // The database is only borrowed and must outlive the batch. Nothing is flushed on destruction,
    // so the user has to call Flush after the last Add.
    explicit CLineBatch(CKxDatabase* db) : m_db(db) {}
    // The 24 values must stand in the order of the column list in Flush; a column added to one has
    // to be added to the other at the same place. The amounts and codes are parameters of their
    // own so that a zero line can be written from the same `l`.
    bool Add(const CStandardSet::CLine& l, const QString& cer, const QString& opno, const QString& mry, double my,
             double nu, double wb, const QString* k)
    {
        m_values << QString() << l.t << l.tt << cer << QStringLiteral("3") << QString() << mry << l.kno << k[0] << k[1]
                 << k[2] << k[3] << k[4] << opno << QString::number(l.mk) << QStringLiteral("0") << QStringLiteral("0")
                 << QStringLiteral("0") << QString::number(l.ye) << l.rn << l.f << my << nu << wb;
        // Up to the 999th row TRUE means only that the row is held. A database error shows at the
        // 1000th row or at the last Flush.
        return ++m_rows < kRows || Flush();
    }
    bool Flush()
    {
        static const QStringList columns = {"HDO", "T",  "TT",   "CER", "DZ", "DH", "MRY", "KNO", "K0", "K1", "K2", "K3",
                                            "K4",  "OPNO", "MK", "LY",  "bz", "jc", "ye",  "RN",  "F",  "MY", "NU", "WB"};
        // An empty batch succeeds without a statement, so Flush may be called at any time.
        const bool ok = m_rows == 0 || KxInsertRows(m_db, QStringLiteral("CWBOOK1"), columns, m_values);
        m_values.clear();
        m_rows = 0;
        return ok;
    }

private:
    static constexpr int kRows = 1000;
    CKxDatabase* m_db;
    QVariantList m_values;
    int m_rows = 0;
};

} // namespace

// A body runs from its "]" to the next "[" or the end of the text, so it cannot itself contain
// "[". The first section with a matching header is taken. A missing section and an empty one both
// give an empty text.
QString FindFormatSection(const QString& text, const QString& name)
{
    const QString wanted = RemoveBlanks(name);
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(u'[', from);
        if (open < 0)
            return QString();
        const qsizetype close = text.indexOf(u']', open + 1);
        if (close < 0)
            return QString();
        const QString header = text.mid(open + 1, close - open - 1);
        const qsizetype next = text.indexOf(u'[', close + 1);
        // A length of -1 makes mid() run to the end, as the last section needs.
        if (RemoveBlanks(header) == wanted)
            return TrimBlanks(text.mid(close + 1, next < 0 ? -1 : next - close - 1));
        from = close + 1;
    }
}

QString GetFormatValue(const QString& section, const QString& key, int n)
{
    QString text = section;
    // Only the blank is removed, inside values as well; line feeds must stay, because they mark
    // where a key may begin.
    text.remove(u' ');
    const QString pattern = key + u'=';
    qsizetype at = 0;
    // Each round finds one more line with the key. In "字段数=2", "字段=A,1", "字段=B,2" the key 字段 with
    // n = 1 passes over the first line, stops after "字段=" of the second, then of the third, and
    // gives "B,2".
    for (int i = 0; i <= n; ++i) {
        // A key must begin its line: "字段=" is not found inside "字段数=".
        qsizetype found = text.indexOf(pattern, at);
        while (found > 0 && text[found - 1] != u'\n')
            found = text.indexOf(pattern, found + 1);
        if (found < 0)
            return QString();
        at = found + pattern.size();
    }
    const qsizetype end = text.indexOf(u'\n', at);
    return TrimBlanks(text.mid(at, end < 0 ? -1 : end - at));
}

// Nothing is padded: 2024-01-05 becomes 20240105, but 2024-1-5 becomes 202415, which fails the
// test for eight digits.
QString NormalizeDateText(const QString& text)
{
    QString t = text;
    for (QChar c : {QChar(u' '), QChar(u'-'), QChar(u'/'), QChar(u'.')})
        t.remove(c);
    return t;
}

bool ReadStandardSet(const QString& folder, int standard, const QString& description, int year, CStandardSet* set,
                     QString* message)
{
    *set = CStandardSet();
    set->standard = standard;
    QString text = description;
    // CR LF becomes two line feeds. The empty lines this makes are harmless, since the section
    // readers drop them or look only for lines that begin with a key.
    text.replace(u'\r', u'\n');
    bool ok = false;
    QString error;
    if (standard == 10) {
        CElectronicBookReader reader(folder, text);
        ok = reader.Read(year, set);
        error = reader.m_error;
    } else if (standard == 11) {
        CAccountSetReader reader(folder, text);
        ok = reader.Read(year, set);
        error = reader.m_error;
    } else {
        error = Ut(u"未选择接口标准！");
    }
    set->unitName = GbkLeft(set->unitName, 40);
    if (!ok && message)
        *message = error.isEmpty() ? QStringLiteral("数据文件中的信息不完整！") : error;
    return ok;
}

// The order of the steps matters: the old rows go first, then items, currencies and accounts are
// written, then year-begin rows and vouchers, last the unit's data and the reviewer. Failures
// before the commit leave through `rollback`.
bool WriteStandardSet(CKxDatabase* db, const CStandardSet& set, QString* message)
{
    auto fail = [message, db](const QString& what) {
        if (message)
            *message = what + (db->LastError().isEmpty() ? QString() : QStringLiteral("\n") + db->LastError());
        return false;
    };
    if (!db->BeginTrans())
        return fail(QStringLiteral("不能开始写入数据！"));
    const auto rollback = [db, &fail](const QString& what) {
        // The message is made before the rollback, because it quotes LastError, which a further
        // call on the database could change.
        const bool r = fail(what);
        db->Rollback();
        return r;
    };
    // The year the set replaces.
    for (const char* table : {"CWBOOK1", "CWDIR1", "CWPRG10"}) {
        if (!db->Execute(QStringLiteral("Delete From ") + QString::fromLatin1(table)))
            return rollback(QStringLiteral("不能清除当前年度的数据！"));
    }
    // The electronic book replaces the auxiliary items even when it brings none. The account set
    // does not touch them; it replaces the currencies instead.
    if ((set.replaceGroups || set.standard == 10) && !db->Execute(QStringLiteral("Delete From CWPRG11")))
        return rollback(QStringLiteral("不能清除当前年度的数据！"));
    if (set.standard == 11 && !db->Execute(QStringLiteral("Delete From WBT")))
        return rollback(QStringLiteral("不能清除当前年度的数据！"));
    SetCurrentUnit(QString(), false);

    // Parents from the codes themselves: the longest other code that begins a code. One pass
    // in memory instead of one update per record.
    auto parentOf = [](const QSet<QString>& codes, const QString& code) {
        // Shortens the code by one character at a time, so the longest match comes first. With
        // 1001 and 100101 known, 10010101 is tried at 7 characters, then found at 6 as 100101.
        // Without a match the parent is empty.
        for (qsizetype n = code.size() - 1; n > 0; --n) {
            if (codes.contains(code.left(n)))
                return code.left(n);
        }
        return QString();
    };
    // All codes are gathered before the first record is written, so a parent is found even when
    // the file lists it after its children.
    QSet<QString> itemCodes;
    for (const CStandardSet::CItem& item : set.items)
        itemCodes.insert(item.code);
    QSet<QString> accountCodes;
    for (const CStandardSet::CAccount& a : set.accounts)
        accountCodes.insert(a.code);
    for (const CStandardSet::CItem& item : set.items) {
        CCwPrj record(-1);
        // An item whose code begins with no other item's code ends at its group's single digit,
        // which is a record of the set too.
        record.ParentValue() = parentOf(itemCodes, item.code);
        record.CodeValue() = item.code;
        record.NameValue() = item.name;
        // Keeps the item's own code from the file when Groups had to give it a number.
        record.Text(CCwPrj::kNote) = item.note;
        record.Direction() = 1;
        if (!record.InsertRecord(db, -1))
            return rollback(QStringLiteral("写入辅助核算项“%1”失败！").arg(item.code));
    }
    for (const CStandardSet::CItem& c : set.currencies) {
        CWbt currency;
        currency.CodeValue() = c.code;
        currency.NameValue() = c.name;
        if (!currency.InsertRecord(db, 0))
            return rollback(QStringLiteral("写入外币“%1”失败！").arg(c.code));
    }
    for (const CStandardSet::CAccount& a : set.accounts) {
        CCwPrj account(1);
        account.ParentValue() = parentOf(accountCodes, a.code);
        account.CodeValue() = a.code;
        account.NameValue() = a.name;
        account.Direction() = a.direction;
        account.SetProperty(CCwPrj::P_CATEGORY, a.category);
        account.SetProperty(CCwPrj::P_QUANTITY, a.quantity ? 1 : 0);
        account.SetProperty(CCwPrj::P_FOREIGN, a.foreign ? 1 : 0);
        account.Text(CCwPrj::kQuantityUnit) = a.quantityUnit;
        account.Text(CCwPrj::kCurrency) = a.currency;
        account.Text(CCwPrj::kNote) = a.note;
        for (int p = 0; p < 5; ++p) {
            // -1 marks a position without a group, which is left as the new record has it.
            if (a.groups[p] >= 0)
                account.SetAuxGroup(p, a.groups[p]);
        }
        if (!account.InsertRecord(db, 1))
            return rollback(QStringLiteral("写入科目“%1”失败！").arg(a.code));
    }

    const QString yearBegin = QStringLiteral("    年初余额");
    // One batch serves both kinds of rows. It is flushed after the year-begin rows, so that an
    // error in them is reported as theirs and not as a voucher's.
    CLineBatch batch(db);
    for (const CStandardSet::CLine& l : set.openings) {
        if (!batch.Add(l, QString(), QStringLiteral("101"), yearBegin, l.my, l.nu, l.wb, l.k))
            return rollback(QStringLiteral("写入年初余额失败！"));
    }
    if (!batch.Flush())
        return rollback(QStringLiteral("写入年初余额失败！"));

    // Voucher categories the set names and the book lacks.
    QStringList known[1];
    bool ok = true;
    // `ok` separates a failed query from an empty table; otherwise all categories would be
    // inserted again after a read error.
    db->QueryStringColumns(QStringLiteral("Select rtrim(CNO) From CERCLS"), QString(), {}, known, 1, &ok);
    if (!ok)
        return rollback(QStringLiteral("读取凭证类别失败！"));
    QSet<QString> categories(known[0].begin(), known[0].end());
    QSet<QString> headers;
    QHash<QString, int> sideCounts;
    const QString empty[5];
    int written = 0;
    for (const CStandardSet::CLine& l : set.lines) {
        if (!l.word.isEmpty() && !categories.contains(l.word)) {
            if (!db->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values(?,?)"), QString(), {l.word, l.word}))
                return rollback(QStringLiteral("写入凭证类别“%1”失败！").arg(l.word));
            // Remembered at once, so the next line with the same word does not insert it a second
            // time.
            categories.insert(l.word);
        }
        CVoucherHeader h;
        h.SetNumber(l.word, l.sequence);
        // `written` is raised only while a hook is set, and the first voucher line has number 1.
        if (ExchangeFaultHook() && ExchangeFaultHook()(++written))
            return rollback(QStringLiteral("写入凭证失败！"));
        if (!batch.Add(l, h.CER, QStringLiteral("102"), l.mry, l.my, l.nu, l.wb, l.k))
            return rollback(QStringLiteral("写入凭证失败！"));
        // Month and number together make a voucher, so the same number in two months gives two
        // headers. The line feed keeps the two parts apart.
        const QString key = l.tt + u'\n' + h.CER;
        if (!headers.contains(key)) {
            headers.insert(key);
            // The header is written at the voucher's first line and takes its date, attachment
            // count and mark from that line alone. Lines with mark 4 name operator 103 as
            // reviewer; the others leave it empty.
            if (!db->Execute(QStringLiteral("Insert Into CWDIR1(HDO,T,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) "
                                            "Values('',?,?,?,'102',?,'',?,'0',?,'0')"),
                             QString(),
                             {l.t, l.tt, h.CER, l.mk == 4 ? QStringLiteral("103") : QString(), l.pn,
                              QString::number(l.mk)}))
                return rollback(QStringLiteral("写入凭证失败！"));
        }
        // The first line of an account and side with auxiliary codes brings a zero line of the
        // account without them.
        const QString side = key + u'\n' + l.kno + u'\n' + QString::number(l.f);
        const int count = ++sideCounts[side];
        // Only a side's very first line can bring the zero line. If it has codes, count is 1 and
        // the zero line is added and counted; the next line gives 3 and adds none. If the first
        // line has no codes, a row without them exists already and a later line with codes gives
        // 2.
        if (l.zeroCompanion && count == 1) {
            ++sideCounts[side];
            if (!batch.Add(l, h.CER, QStringLiteral("102"), l.mry, 0, 0, 0, empty))
                return rollback(QStringLiteral("写入凭证失败！"));
        }
    }

    if (!batch.Flush())
        return rollback(QStringLiteral("写入凭证失败！"));

    // The unit, the calendar and the closed months of the set.
    if (set.hasCalendar) {
        CAccountingPeriods periods(db, 1);
        QStringList dates;
        // The list holds twelve first days and then twelve last days, so month m is found at m and
        // m + 12.
        periods.GetYearDates(QString::number(set.year), dates);
        for (int m = 0; m < 12; ++m) {
            // Only a date of eight digits replaces the one from GetYearDates; months that the set
            // leaves out or writes otherwise keep it.
            if (set.monthStarts[m].size() == 8 && IsDigitsOnly(set.monthStarts[m]))
                dates[m] = set.monthStarts[m];
            if (set.monthEnds[m].size() == 8 && IsDigitsOnly(set.monthEnds[m]))
                dates[m + 12] = set.monthEnds[m];
        }
        if (!periods.WriteYearDates(QString::number(set.year), dates))
            return rollback(QStringLiteral("写入会计月历失败！"));
        // The number of closed months is written only with a calendar. The electronic book has
        // none, so the other branch sets just the name.
        if (!db->Execute(QStringLiteral("Update SysTab Set NA=?,MM=?"), QString(), {set.unitName, set.closedMonths}))
            return rollback(QStringLiteral("写入单位名称失败！"));
    } else if (!db->Execute(QStringLiteral("Update SysTab Set NA=?"), QString(), {set.unitName})) {
        return rollback(QStringLiteral("写入单位名称失败！"));
    }
    // Done in the same transaction, because the voucher headers above may name operator 103.
    if (!EnsureReviewerOperator(db))
        return rollback(QStringLiteral("写入复核员失败！"));
    if (!db->CommitTrans())
        return fail(QStringLiteral("不能完成写入数据！"));
    return true;
}

bool ReplaceYearBySet(CKxDatabase* db, const CStandardSet& set, QString* message)
{
    // Called only after the new year is in place, so a failed import leaves the running program's
    // unit name and closed months as they were.
    const auto done = [&set]() {
        COperatingEnvironment& env = GetAppEnvironment();
        env.m_strNA = set.unitName;
        if (set.hasCalendar)
            env.m_nMM = set.closedMonths;
        return true;
    };
    // A server changes the year within one transaction of its own, which no other session sees
    // half done; a new database renamed into place would lose the grants on the old one and
    // cannot be renamed while anybody, this session included, is connected.
    if (db->IsServer())
        return WriteStandardSet(db, set, message) && done();

    // A data file gets a new year in a copy beside it, which takes its place when complete:
    // whatever stops the import before that leaves the data file untouched. The copy carries
    // everything the set does not replace (other modules' tables, operators, their passwords
    // and rights).
    const QString staged = db->GetDatabaseName(true) + QStringLiteral(".import");
    const auto fail = [message](const QString& what, const QString& why) {
        if (message)
            *message = why.isEmpty() ? what : what + u'\n' + why;
        return false;
    };
    const QString cannotStage = QStringLiteral("不能建立新的年度数据文件！");
    CKxDatabase copy(0);
    // What an import that was stopped left behind is nobody's data.
    if (QFileInfo::exists(staged) && !copy.DropDatabase(staged))
        return fail(cannotStage, staged);
    if (!db->CloneDatabase(staged))
        return fail(cannotStage, db->LastError());
    if (!copy.Open(staged)) {
        // The reason is read before DropDatabase, which works on the same object and could replace
        // it.
        const QString why = copy.LastError();
        if (!copy.DropDatabase(staged))
            qWarning().noquote() << "Cannot remove the import's new data file" << staged;
        return fail(cannotStage, why);
    }
    const bool written = WriteStandardSet(&copy, set, message);
    // The copy is closed before its file is dropped or put in the data file's place, so that no
    // connection of this import holds it.
    copy.Close();
    if (!written) {
        if (!copy.DropDatabase(staged))
            qWarning().noquote() << "Cannot remove the import's new data file" << staged;
        // WriteStandardSet has already put the reason into `message`.
        return false;
    }
    if (!db->ReplaceDataFile(staged))
        return fail(QStringLiteral("不能以新的年度数据文件替换当前数据文件！"), db->LastError());
    return done();
}

bool EnsureReviewerOperator(CKxDatabase* db)
{
    bool ok = true;
    // `ok` keeps a failed query from being taken for a missing operator, which would lead to a
    // second 103.
    const int found = db->QueryInt(QStringLiteral("Select Count(*) From OPR Where OPNO='103'"), QString(), {}, &ok);
    if (!ok)
        return false;
    if (found > 0)
        return true;
    // Locked until the administrator gives a password: the hash of a secret nobody keeps.
    CKxOperaters reviewer;
    reviewer.CodeValue() = QStringLiteral("103");
    reviewer.NameValue() = QStringLiteral("复核员");
    QString secret;
    for (int i = 0; i < 32; ++i)
        secret += QChar(u'a' + QRandomGenerator::system()->bounded(26));
    reviewer.PasswordValue() = secret;
    return reviewer.InsertRecord(db, 0);
}

namespace {
std::function<bool(int)> g_faultHook;
}

// The hook is empty until somebody sets it, so it must be tested before the call.
std::function<bool(int)>& ExchangeFaultHook()
{
    return g_faultHook;
}

// Each step can stop the import before the book is touched: the right, the folder, the
// description, the reading of the set and the exclusive use. Reasons are shown here, since the
// reading and writing functions only return them.
bool ImportStandardSet(CKxDatabase* db, int standard, const QString& target)
{
    QString reason;
    if (!RequireRight(1, QStringLiteral("37"), &reason)) {
        KxMessageBox(reason, MB_OK | MB_ICONSTOP);
        return false;
    }
    if (!db)
        return false;
    // Splits at the first line feed only, because the description has many lines of its own.
    // Without one the whole text is the folder.
    const qsizetype cut = target.indexOf(u'\n');
    const QString folderLine = cut < 0 ? target : target.left(cut);
    QString folder;
    int unused = 0;
    // Only the folder line is passed, so that the description's first line is not read as an
    // encoding; the files' encoding is left to KxDecodeText.
    if (!ParseExchangeTarget(folderLine, &folder, &unused)) {
        KxMessageBox(Ut(u"没有指定文件夹名！"), MB_OK | MB_ICONSTOP);
        return false;
    }
    QString description = cut < 0 ? QString() : target.mid(cut + 1);
    if (description.trimmed().isEmpty()) {
        const QString name = standard == 10 ? QStringLiteral("GSSM.TXT") : QStringLiteral("Format.ini");
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            KxMessageBox(QStringLiteral("当前位置下，格式文件：“%1”不存在！").arg(QDir::toNativeSeparators(file.fileName())),
                         MB_OK | MB_ICONSTOP);
            return false;
        }
        description = KxDecodeText(file.readAll());
    }
    CStandardSet set;
    QString message;
    if (!ReadStandardSet(folder, standard, description, GetAppEnvironment().m_nPY, &set, &message)) {
        KxMessageBox(message, MB_OK | MB_ICONSTOP);
        return false;
    }
    // Nobody else may work in the year while it is replaced; on a server the others are named.
    if (!db->CheckExclusive(true))
        return false;
    // The result is kept and not acted on yet, because the database has to be reopened after a
    // failed write as well.
    const bool written = ReplaceYearBySet(db, set, &message);
    // A data file held alone for the write is shared again.
    if (!db->IsServer() && !db->Reopen())
        KxMessageBox(db->LastError(), MB_OK | MB_ICONHAND);
    if (!written) {
        KxMessageBox(message, MB_OK | MB_ICONSTOP);
        return false;
    }
    // Shown only after a successful import. The counts also include lines that were taken in with
    // a remark, such as vouchers with an unknown account.
    if (!set.skipped.isEmpty()) {
        QString counts;
        for (auto it = set.skipped.constBegin(); it != set.skipped.constEnd(); ++it)
            counts += QStringLiteral("%1：%2\n").arg(it.key()).arg(it.value());
        KxMessageBox(QStringLiteral("导入时略过或另行处理了下列数据：\n") + counts, MB_OK | MB_ICONINFORMATION);
    }
    return true;
}
