// Makes the example books from the text of the 2006 enterprise chart: each a first-year data
// file of the program with every module's tables, the chart with the balance direction of
// its class, and its voucher categories. Run at build time:
//   MakeExampleBooks <chart text> <examples folder>
// Each book goes to "<examples folder>/<name>/2006.vuz"; an older one is replaced.

#include "CashierWindow.h"
#include "CwPrj.h"
#include "FormLayer.h"
#include "FormTreeCtrl.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxbbChildFrm.h"
#include "LedgerWindow.h"
#include "ModuleBroadcasts.h"
#include "OperatingEnvironment.h"
#include "SystemModule.h"
#include "VoucherBook.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kExampleYear = 2006;

struct ExampleCategory
{
    const char16_t* code;
    const char16_t* name;
    int list;              // the XNO list it restricts, -1 none
    const char16_t* codes; // the accounts of that list
};

struct ExampleBook
{
    const char16_t* folder;
    const char16_t* unit;
    QList<ExampleCategory> categories;
};

// XNO lists: 2 × side + (0 must not, 1 must), side 0 debit, 1 credit, 2 any line.
const QList<ExampleBook>& Books()
{
    static const QList<ExampleBook> books{
        {u"企业会计准则2006-记", u"企业会计准则（记账凭证）", {{u"记", u"记账凭证", -1, u""}}},
        {u"企业会计准则2006-收付转",
         u"企业会计准则（收付转凭证）",
         {{u"收", u"收款凭证", 1, u"1001;1002"},
          {u"付", u"付款凭证", 3, u"1001;1002"},
          {u"转", u"转账凭证", 4, u"1001;1002"}}},
    };
    return books;
}

bool Fail(const QString& text)
{
    std::fprintf(stderr, "MakeExampleBooks: %s\n", text.toLocal8Bit().constData());
    return false;
}

// code and name of each line of the chart text.
bool ReadChart(const QString& path, QList<QStringList>* rows)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return Fail(QStringLiteral("cannot read ") + path);
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(u'\t');
        if (fields.size() < 2 || fields[0].trimmed().isEmpty())
            continue;
        rows->append({fields[0].trimmed(), fields[1].trimmed()});
    }
    return !rows->isEmpty() || Fail(QStringLiteral("empty chart ") + path);
}

bool MakeBook(const ExampleBook& book, const QList<QStringList>& chart, const QString& folder)
{
    const QString dir = folder + u'/' + QString::fromUtf16(book.folder);
    const QString path = dir + QStringLiteral("/%1.vuz").arg(kExampleYear);
    if (!QDir().mkpath(dir) || (QFile::exists(path) && !QFile::remove(path)))
        return Fail(QStringLiteral("cannot prepare ") + path);
    CKxDatabase db(0);
    if (!db.CreateDatabase(path))
        return Fail(path + u' ' + db.LastError());
    KxContext().SetDatabase(&db);
    COperatingEnvironment env;
    env.AttachDatabase(&db);
    const bool made = CreateAllModuleTables(&db) && db.Reopen() && InitNewDataFile(&db, kExampleYear)
                      && env.StampDataVersion(&db);
    if (!made)
        return Fail(path + QStringLiteral(": tables ") + db.LastError());
    if (!db.Execute(QStringLiteral("Update SysTab Set NA=?"), QString(), QVariantList{QString::fromUtf16(book.unit)}))
        return Fail(path + QStringLiteral(": SysTab ") + db.LastError());

    // The chart: the parent of a code is the longest earlier code that begins it.
    QStringList codes;
    for (const QStringList& row : chart) {
        CCwPrj account(1);
        account.CodeValue() = row[0];
        account.NameValue() = row[1];
        for (const QString& earlier : codes) {
            if (row[0].startsWith(earlier) && earlier.size() > account.ParentValue().size())
                account.ParentValue() = earlier;
        }
        const QString first = account.ParentValue().isEmpty() ? row[0] : row[0].left(4);
        const int category = qMax(0, CCwPrj::CategoryOfCode(first));
        account.SetProperty(CCwPrj::P_CATEGORY, category);
        account.Direction() = CCwPrj::DirectionOfCategory(category, first);
        if (!account.InsertRecord(&db, 1))
            return Fail(path + QStringLiteral(": account ") + row[0] + u' ' + db.LastError());
        codes.append(row[0]);
    }

    for (const ExampleCategory& c : book.categories) {
        CVoucherCategory category;
        category.CNO = QString::fromUtf16(c.code);
        category.NA = QString::fromUtf16(c.name);
        if (c.list >= 0)
            category.XNO[c.list] = QString::fromUtf16(c.codes);
        if (!category.Insert(&db, false))
            return Fail(path + QStringLiteral(": category ") + category.CNO + u' ' + db.LastError());
    }
    KxContext().SetDatabase(nullptr);
    db.Close();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3)
        return Fail(QStringLiteral("usage: MakeExampleBooks <chart text> <examples folder>")), 2;

    // The modules of the program, so that a book has every table the program gives a new one.
    InitFormLayer();
    InitFormWindows();
    InitLedgerWindows();
    InitCashierWindows();
    InitReportWindows();
    std::vector<std::unique_ptr<CKxDataType>> modules = MakeKxDataTypes();
    for (auto& module : modules)
        module->Register();

    QList<QStringList> chart;
    if (!ReadChart(args[1], &chart))
        return 1;
    for (const ExampleBook& book : Books()) {
        if (!MakeBook(book, chart, args[2]))
            return 1;
    }
    return 0;
}
