/*
 * Prepares a book in which cash-flow code runs against real tables. SetUp lets the base fixture
 * finish, swaps in the cash-flow object, grants rights, creates the tables and stores a chart;
 * TearDown puts the former object back before the base goes. CVoucherLine carries everything: a
 * link has its item in OPNO and its side in F, a voucher entry has its amount in MY, and a result
 * row has the item code in KNO. Links go through the checked save, while PutVoucher writes by SQL,
 * so a test can also hold vouchers that cannot be assigned to items.
 */
#pragma once
// The cash-flow tests' set-up: the ledger with the real voucher engine, the real cash-flow items
// in the ledger's seam, the 32 standard items, a small chart and helpers for links and
// vouchers.

#include "CashFlowItems.h"
#include "Cshf.h"
#include "LedgerWindowsFixture.h"
#include "OperatingEnvironment.h"

#include <initializer_list>

class CashFlowTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        // After a skip or a failed base set-up m_installed stays false, and TearDown then leaves
        // the seam alone.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousItems = InstallCashFlowItems();
        m_installed = true;
        // 0141 is the right that saving links needs; a test that grants 0140 alone is refused.
        GrantRights({"0101", "0102", "0103", "0105", "0106", "0112", "0113", "0140", "0141", "0201", "0202", "0203",
                     "0205"});
        ASSERT_TRUE(Db()->CreateLockTable());
        ASSERT_TRUE(CashFlowItems()->CreateTable(Db()));
        ASSERT_TRUE(CashFlowItems()->InsertDefaultItems(Db()));
        Store(Account(1, "1001", "现金"));
        Store(Account(1, "1002", "银行存款"));
        // The last argument ties 1122 to the set stored below under 3, so that keys such as
        // 1122\301 name something that exists.
        Store(Account(1, "1122", "应收账款", "", "3"));
        Store(Account(1, "5101", "生产成本"));
        Store(Account(1, "5602", "管理费用"));
        Store(Account(1, "6001", "主营业务收入"));
        Store(Account(-1, "3", "客户"));
        Store(Account(-1, "301", "甲"), "3");
        Store(Account(-1, "302", "乙"), "3");
    }
    void TearDown() override
    {
        if (m_installed)
            SetCashFlowItems(m_previousItems);
        LedgerWindowsTest::TearDown();
    }

    // A link: item, side (0 debit, 1 credit, -1 the cash branch), account "code\aux...".
    static CVoucherLine Link(const char* item, int side, const char* account)
    {
        CVoucherLine link;
        link.OPNO = QString::fromUtf8(item);
        link.F = side;
        QStringList aux;
        CCwPrj::SplitAccountText(QString::fromUtf8(account), &link.KNO, &aux);
        // QStringList::value gives an empty string past the end. For "1122\301", K[0] becomes 301
        // and K[1] to K[4] are empty.
        for (int i = 0; i < 5; ++i)
            link.K[i] = aux.value(i);
        return link;
    }
    // Adds (or with `old` changes) a link; the refusal's text, empty when it was saved.
    QString AddLink(const char* item, int side, const char* account, const CVoucherLine* old = nullptr)
    {
        QString message;
        return CCshf::SaveItemLink(Db(), Link(item, side, account), old, &message) ? QString() : message;
    }
    void MustLink(const char* item, int side, const char* account)
    {
        const QString refusal = AddLink(item, side, account);
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    }
    // F means something else here than in a link: 1 is debit and -1 credit, against 0 and 1 there.
    // Link() is used just to split the account text, and its side and item are then overwritten.
    static CVoucherLine Entry(const char* account, int f, double my)
    {
        CVoucherLine line = Link("", 0, account);
        line.OPNO.clear();
        line.F = f;
        line.MY = my;
        line.MRY = QStringLiteral("摘要");
        return line;
    }
    // One voucher of book 1 written directly: its directory row and lines.
    void PutVoucher(const char* period, const char* number, std::initializer_list<CVoucherLine> lines)
    {
        Voucher(1, "", period, number);
        int rn = 0;
        for (const CVoucherLine& l : lines) {
            // The period plus "15" makes the day, so 200801 gives 20080115. `rn` starts at 0 for
            // each voucher and keeps the lines in the order given.
            ASSERT_TRUE(Db()->Execute(
                QStringLiteral("Insert Into CWBOOK1(T,HDO,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,"
                               "NU,WB) Values(?,'',?,?,'3','',?,?,?,?,?,?,?,'101','0','0','0','0','1',?,?,?,0,0)"),
                QString(),
                BoundValues({QString::fromLatin1(period) + QStringLiteral("15"), QString::fromLatin1(period),
                             QString::fromUtf8(number), l.MRY, l.KNO, l.K[0], l.K[1], l.K[2], l.K[3], l.K[4], rn++, l.F,
                             l.MY})));
        }
    }
    // "TT_CER:item/F/MY" of every cash-flow row, in voucher and row order.
    QString CashFlowRows()
    {
        QStringList c[5];
        Db()->QueryStringColumns(QStringLiteral("Select rtrim(TT),rtrim(CER),rtrim(KNO),F,MY From CWBOOKC Order By TT,CER,RN"),
                                 QString(), QVariantList(), c, 5);
        QStringList rows;
        for (int i = 0; i < c[0].size(); ++i)
            rows.append(c[0][i] + u'_' + c[1][i] + u':' + c[2][i] + u'/' + QString::number(c[3][i].toInt()) + u'/'
                        + QString::number(c[4][i].toDouble()));
        return rows.join(u',');
    }
    static QString Rows(const QList<CVoucherLine>& rows)
    {
        QStringList texts;
        for (const CVoucherLine& r : rows)
            texts.append(r.KNO + u'/' + QString::number(r.F) + u'/' + QString::number(r.MY));
        return texts.join(u',');
    }

private:
    ICashFlowItems* m_previousItems = nullptr;
    // The former object could itself be null, so this flag, not the pointer, tells whether there
    // is something to restore.
    bool m_installed = false;
};
