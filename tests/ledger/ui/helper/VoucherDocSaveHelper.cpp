// A second program that saves vouchers through the voucher window's document over and over,
// new ones and stored ones whose number it often changes, so that the voucher document test
// can kill it in the middle of a save.
//
//   kx_voucher_doc_helper <database> <seed>
//
// Every voucher of March 2008 debits 1131 (split over two auxiliary items, 30101 and 302) and 1001 and credits
// 5101. Before each save it prints "begin <old number or -> <new number> <1131 amount> <1001
// amount>", after it "done"; it runs until it is killed.

#include "CancellingPrompt.h"
#include "CwpzDoc.h"
#include "HelperProgram.h"
#include "KxOperaters.h"

#include <QApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>

namespace {

CVoucherLine PzHelperDetail(const char* item, double my)
{
    CVoucherLine l;
    l.KNO = QStringLiteral("1131");
    l.F = 1;
    l.MY = my;
    l.K[0] = QString::fromLatin1(item);
    l.K[2] = QStringLiteral("501");
    return l;
}

void PzHelperRow(CCwpzDoc& doc, int r, const char* account, double debit, double credit)
{
    while (doc.m_rows.size() <= r)
        doc.AppendEmptyRow();
    QStringList& row = doc.m_rows[r];
    row[doc.Column(CCwDoc::COL_SUMMARY)] = QStringLiteral("往来");
    row[doc.Column(CCwDoc::COL_CODE)] = QString::fromLatin1(account);
    row[doc.Column(CCwpzDoc::COL_DEBIT)] = debit ? QString::number(debit) : QString();
    row[doc.Column(CCwpzDoc::COL_CREDIT)] = credit ? QString::number(credit) : QString();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    CCancellingPrompt prompt;
    QRandomGenerator random(quint32(std::atoi(argv[2])));
    CKxDatabase db(0);
    if (!KxHelperProgram::OpenOrRefuse(db, argv[1], CKxConnectInfo(0)))
        return 1;
    COperatingEnvironment env;
    KxHelperProgram::SetUpOperator(env, db, QString::fromLocal8Bit(argv[1]), 2008, QStringLiteral("0112"),
                                   QStringLiteral("管理员"));
    CKxOperaters().SelectRecords(&db, 0, QString(), QString(), &KxTabState().Operators());
    CCwpzDoc::SetUnitChooser([](CVrkDoc*) { return true; });

    for (;;) {
        QStringList lists[1];
        bool ok = true;
        db.QueryStringColumns(QStringLiteral("Select rtrim(CER) From CWDIR1 Order By CER"), QString(), QVariantList(),
                              lists, 1, &ok);
        if (!ok) {
            std::printf("unreadable\n");
            return 1;
        }
        const QStringList stored = lists[0];
        const bool isNew = stored.size() < 4 || random.bounded(10) < 3;
        CCwpzDoc doc;
        doc.m_nTemplate = 101;
        doc.m_nModule = 1;
        doc.m_nOpenMode = isNew ? 0 : 1;
        doc.ResetDocument();
        doc.m_pDb = &db;
        QString old = QStringLiteral("-");
        if (isNew) {
            if (!doc.CanOpen(0))
                return 1;
        } else {
            old = stored.at(int(random.bounded(int(stored.size()))));
            if (!doc.OpenWithParameters({QStringLiteral("200803_") + old + QLatin1Char('_')}))
                return 1;
        }
        doc.LoadFormat();
        if (isNew)
            doc.PrepareNew();
        else
            doc.LoadData();
        doc.m_header.T = QStringLiteral("20080315");
        // A stored voucher moves to the next free number of the month half of the time.
        if (isNew || random.bounded(2) == 0) {
            const QString last = stored.isEmpty() ? QString() : stored.last();
            doc.m_header.SetNumber(QStringLiteral("记"), QString::number(last.right(4).toInt() + 1));
        }
        int toNotes = 1;
        doc.ForEachNote(&toNotes);
        const double a = 10 + random.bounded(90);
        const double b = 1 + random.bounded(50);
        const double x = 1 + random.bounded(int(a) - 1);
        doc.m_rows.clear();
        doc.m_rowFlags.clear();
        PzHelperRow(doc, 0, "1131", a, 0);
        PzHelperRow(doc, 1, "1001", b, 0);
        PzHelperRow(doc, 2, "5101", 0, a + b);
        doc.SetDetailLines({PzHelperDetail("30101", x), PzHelperDetail("302", a - x)});
        std::printf("begin %s %s %.0f %.0f\n", qPrintable(old), qPrintable(doc.m_header.CER), a, b);
        std::fflush(stdout);
        if (!doc.SaveDocument(0)) {
            std::printf("failed %s\n", qPrintable(prompt.shown.join(u'|')));
            return 1;
        }
        std::printf("done\n");
        std::fflush(stdout);
    }
}
