// The voucher engine keeps the books right whatever caller drives it: one voucher per unit and
// number, the maker owned by the engine, refusals that say why, whole vouchers checked before
// they are written, numbering without categories and at its end, references that keep their
// unit, review under the save lock, and amounts that agree between the stored lines, the books
// and the balance table.

#include "LedgerSums.h"
#include "LedgerUpgrade.h"
#include "TemplateVouchers.h"
#include "VoucherRowsFixture.h"

#include <atomic>
#include <future>
#include <thread>

namespace {

// A module whose voucher references carry a unit column, in a table named `table`.
class UnitReferenceModule final : public CKxDataType
{
public:
    explicit UnitReferenceModule(QString table) : m_table(std::move(table)) { m_nType = 9; }
    void RegisterTemplates() override { m_nType = 9; }
    void AddCodeReferences(const QString& key, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override
    {
        if (key != QStringLiteral("CERDIR_UPDATE_CER_1"))
            return;
        tables.append(m_table);
        columns.append(QStringLiteral("P,N"));
        captions.append(QString());
        fileConditions.append(QString());
        serverConditions.append(QString());
    }

private:
    QString m_table;
};

} // namespace

class VoucherIntegrityTest : public VoucherRowsTest
{
protected:
    void TearDown() override
    {
        if (m_module) {
            KxContext().RemoveModule(m_module.get());
            m_module.reset();
        }
        VoucherRowsTest::TearDown();
    }
    // P (public, reviewed by 102) and the vouchers of units 01 and 02, all 记0001 of March.
    void SharedNumber()
    {
        AddUnits({{"01", "一分厂"}, {"02", "二分厂"}});
        Voucher("200803", "20080305", "记0001", "1001", 100, "");
        Voucher("200803", "20080305", "记0001", "1001", 20, "01");
        Voucher("200803", "20080305", "记0001", "1001", 3, "02");
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWDIR1 Set OPN='102',MK='4' Where HDO=''")));
    }
    QString Lines(const char* where = "")
    {
        return Column(QStringLiteral("Select rtrim(HDO) From CWBOOK1 Where CER<>'' ") + QString::fromUtf8(where)
                      + QStringLiteral(" Order By HDO,RN"));
    }
    QString Sums()
    {
        return Column(QStringLiteral("Select rtrim(HDO)||'/'||rtrim(KNO)||'/'||rtrim(TT)||'/'||rtrim(MK)||'/'||"
                                     "Cast(DMY As Char(20))||'/'||Cast(CMY As Char(20)) From CwBookSum1 "
                                     "Where DMY<>0 Or CMY<>0 Order By HDO,KNO,TT,MK"));
    }
    // A new voucher of `lines` through the one save; the message of a refusal.
    QString SaveNew(CLedgerBookContext& ctx, const char* cer, const QList<CVoucherLine>& lines, const char* unit = "",
                    const char* maker = "101")
    {
        ctx.m_header.Clear();
        ctx.m_header.HDO = QString::fromUtf8(unit);
        ctx.m_header.TT = QStringLiteral("200803");
        ctx.m_header.T = QStringLiteral("20080305");
        ctx.m_header.CER = QString::fromUtf8(cer);
        ctx.m_header.OPP = QString::fromUtf8(maker);
        if (ctx.GetBook() == 2)
            ctx.m_header.bz = 2;
        QString message;
        return ctx.SaveVoucher(true, QString(), QString(), lines, {}, &message) ? QString() : message;
    }
    static QList<CVoucherLine> Balanced(double my = 100)
    {
        return {MakeLine("1001", 1, my), MakeLine("5101", -1, my)};
    }

    std::unique_ptr<UnitReferenceModule> m_module;
};

// Deleting unit 01's 记0001 leaves the public 记0001 (reviewed) and unit 02's with their lines,
// and the period sums stay what a rebuild from the lines gives.
TEST_P(VoucherIntegrityTest, DeletionTakesOnlyTheVouchersOwnUnit)
{
    SharedNumber();
    QString message;
    ASSERT_TRUE(EnsureBookSums(Db(), 1, &message)) << message.toStdString();
    KxContext().SetUnitCode(QStringLiteral("01"));
    CLedgerBookContext ctx(Db(), 1);
    const QString unit = QStringLiteral("01");
    ASSERT_TRUE(ctx.DeleteVoucher(&unit, QStringLiteral("200803"), QStringLiteral("记0001"), true, &message))
        << message.toStdString();
    EXPECT_EQ(Lines(), QStringLiteral(",,02,02")) << "P and unit 02 keep their lines";
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(HDO) From CWDIR1 Order By HDO")), QStringLiteral(",02"));
    const QString kept = Sums();
    ASSERT_TRUE(RebuildBookSums(Db(), 1, &message)) << message.toStdString();
    EXPECT_EQ(Sums(), kept);
    EXPECT_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY) From CWBOOK1")), 206.0);
}

// Review validates and marks the lines of the unit's own voucher; a change of it (to a number
// of its own) rewrites only its own row and lines.
TEST_P(VoucherIntegrityTest, ReviewAndChangeTakeOnlyTheVouchersOwnUnit)
{
    SharedNumber();
    // The public voucher does not balance: it is not the one reviewed.
    RowSpec extra{"200803", "20080305", "记0001", "1001", 1, 1};
    Row(1, extra, 2);
    KxContext().SetUnitCode(QStringLiteral("01"));
    KxContext().SetOperator(QStringLiteral("102"), QString());
    CLedgerBookContext ctx(Db(), 1);
    const QString unit = QStringLiteral("01");
    QString message;
    ASSERT_TRUE(ctx.ReviewVoucher(&message, &unit, QStringLiteral("200803"), QStringLiteral("记0001")))
        << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(OPN) From CWDIR1 Order By HDO")), QStringLiteral("102,102,"));
    ASSERT_TRUE(ctx.CancelReview(&message, &unit, QStringLiteral("200803"), QStringLiteral("记0001")))
        << message.toStdString();

    KxContext().SetOperator(QStringLiteral("101"), QString());
    ctx.m_header.Clear();
    ctx.m_header.HDO = unit;
    ctx.m_header.TT = QStringLiteral("200803");
    ctx.m_header.T = QStringLiteral("20080306");
    ctx.m_header.CER = QStringLiteral("记0002");
    ASSERT_TRUE(ctx.SaveVoucher(false, QStringLiteral("200803"), QStringLiteral("记0001"), Balanced(7), {}, &message))
        << message.toStdString();
    EXPECT_EQ(Lines("And HDO=''"), QStringLiteral(",,")) << "the public voucher keeps its three lines";
    EXPECT_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY) From CWBOOK1 Where HDO='01' And CER='记0002'")), 14.0);
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWDIR1 Order By HDO")), QStringLiteral("记0001,记0002,记0001"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(T) From CWDIR1 Order By HDO")),
              QStringLiteral("20080305,20080306,20080305"));
}

// A public voucher's number is free only when no unit holds it; the proposal agrees.
TEST_P(VoucherIntegrityTest, APublicSaveCountsNumbersOverEveryUnit)
{
    AddUnits({{"01", "一分厂"}, {"02", "二分厂"}});
    Voucher("200803", "20080301", "记0001", "1001", 5, "01");
    Voucher("200803", "20080301", "记0002", "1001", 5, "02");
    CLedgerBookContext ctx(Db(), 1);
    EXPECT_EQ(SaveNew(ctx, "记0001", Balanced()), QStringLiteral("凭证号重复！"));
    const QString none;
    EXPECT_EQ(ctx.GetNewVoucherNumber(false, QStringLiteral("记"), QStringLiteral("200803"), &none),
              QStringLiteral("记0003"));
    EXPECT_EQ(SaveNew(ctx, "记0003", Balanced()), QString());
    // A unit still numbers among its own and the public ones.
    const QString unit = QStringLiteral("02");
    EXPECT_EQ(ctx.GetNewVoucherNumber(false, QStringLiteral("记"), QStringLiteral("200803"), &unit),
              QStringLiteral("记0001"));
}

// The directory holds a number once per period and unit whoever writes, and a stored voucher
// changes its number in its own row.
TEST_P(VoucherIntegrityTest, TheDirectoryHoldsEachNumberOncePerUnit)
{
    AddUnits({{"01", "一分厂"}});
    CLedgerBookContext ctx(Db(), 1);
    ASSERT_EQ(SaveNew(ctx, "记0001", Balanced()), QString());
    ASSERT_EQ(SaveNew(ctx, "记0002", Balanced(), "01"), QString());
    const QString raw = QStringLiteral("Insert Into CWDIR1(HDO,T,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) "
                                       "Values(?,'20080310','200803',?,'101','','',0,'0','0','0')");
    EXPECT_FALSE(Db()->Execute(raw, QString(), {QString(), QStringLiteral("记0001")}, 128, false));
    EXPECT_FALSE(Db()->Execute(raw, QString(), {QStringLiteral("01"), QStringLiteral("记0002")}, 128, false));

    // Unit 01's voucher moves to 记0003, then back onto a number held among its scope.
    ctx.m_header.HDO = QStringLiteral("01");
    ctx.m_header.CER = QStringLiteral("记0003");
    QString message;
    ASSERT_TRUE(ctx.SaveVoucher(false, QStringLiteral("200803"), QStringLiteral("记0002"), Balanced(7), {}, &message))
        << message.toStdString();
    ctx.m_header.CER = QStringLiteral("记0001");
    EXPECT_FALSE(ctx.SaveVoucher(false, QStringLiteral("200803"), QStringLiteral("记0003"), Balanced(8), {}, &message));
    EXPECT_EQ(message, QStringLiteral("凭证号重复！"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(HDO)||':'||rtrim(CER) From CWDIR1 Order By HDO,CER")),
              QStringLiteral(":记0001,01:记0003"));
    EXPECT_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY) From CWBOOK1 Where HDO='01'")), 14.0);
}

// An older book gets the unique index in its upgrade; one that already holds a number twice is
// refused with the numbers named and keeps every row.
TEST_P(VoucherIntegrityTest, OldBooksGetTheUniqueIndexOnlyWithoutDuplicates)
{
    AddUnits({{"01", "一分厂"}});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Index CWDIR1_U On CWDIR1")));
    Voucher("200803", "20080301", "记0001", "1001", 1, "01");
    Voucher("200803", "20080302", "记0001", "1001", 2, "01");
    Voucher("200803", "20080302", "记0001", "1001", 3);
    CLedgerUpgrade upgrade(Db(), 1);
    EXPECT_FALSE(upgrade.AddUniqueVoucherNumbers());
    EXPECT_TRUE(upgrade.Message().contains(QStringLiteral("200803 记0001（单位01）"))) << upgrade.Message().toStdString();
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 3);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 6);

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWDIR1 Set CER='记0002' Where T='20080302' And HDO='01'")));
    CLedgerUpgrade again(Db(), 1);
    ASSERT_TRUE(again.AddUniqueVoucherNumbers()) << again.Message().toStdString();
    ASSERT_TRUE(again.AddUniqueVoucherNumbers()) << "a book with the index is left as it is";
    EXPECT_FALSE(Db()->Execute(QStringLiteral("Update CWDIR1 Set CER='记0001' Where T='20080302' And HDO='01'"),
                               QString(), QVariantList(), 128, false))
        << "the index holds";
}

// The category's restriction lists bind every caller of the engine: a direct save, a save of
// the window's lines with their details and a generated entry template.
TEST_P(VoucherIntegrityTest, TheCategoryRestrictionsBindEveryCaller)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CERCLS Set XNO01='1001' Where CNO='收'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CERCLS Set XNO20='5101;1131' Where CNO='记'")));
    const QString receipts = QStringLiteral("此凭证与收字类凭证的科目限制相违背：\n借方必有科目：1001，但此凭证没有！");
    const QString general =
        QStringLiteral("此凭证与记字类凭证的科目限制相违背：\n凭证必无科目：5101;1131，但此凭证却有：5101科目！");
    CLedgerBookContext ctx(Db(), 1);
    const struct
    {
        const char* cer;
        QList<CVoucherLine> lines;
        QString message;
    } cases[] = {
        {"收0001", {MakeLine("10020101", 1, 5), MakeLine("1001", -1, 5)}, receipts},
        {"记0001", Balanced(), general},
        {"收0001", {MakeLine("1001", 1, 5), MakeLine("5101", -1, 5)}, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveNew(ctx, c.cer, c.lines), c.message) << c.cer;
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 1);

    // The window's lines with their details; an unbalanced draft does not pass them either.
    ctx.m_header.CER = QStringLiteral("记0001");
    ctx.AllowUnbalancedDraft(true);
    QString message;
    EXPECT_FALSE(ctx.SaveVoucherWithLines(true, QString(), QString(), {MakeLine("1001", 1, 100), MakeLine("1131", -1, 0)},
                                          {MakeLine("1131", -1, 99, "x", {"301", "", "501"})}, {}, &message));
    EXPECT_EQ(message, QStringLiteral("此凭证与记字类凭证的科目限制相违背：\n凭证必无科目：5101;1131，但此凭证却有：1131科目！"));

    CTemplateVoucherBuilder builder(Db());
    builder.SetVoucherDate(QStringLiteral("20080430"), QStringLiteral("200804"));
    CTransferTemplate t;
    t.N = 1;
    t.lb = 2;
    t.ph = 0;
    t.cls = QStringLiteral("记");
    CTransferTemplateLine debit;
    debit.KNO = QStringLiteral("1001");
    debit.F = 1;
    debit.FML[0] = QStringLiteral("100");
    debit.MRY = QStringLiteral("\"计提\"");
    CTransferTemplateLine credit = debit;
    credit.KNO = QStringLiteral("5101");
    credit.F = -1;
    EXPECT_EQ(builder.GenerateVouchers(t, {debit, credit}, &message), -1);
    EXPECT_TRUE(message.contains(general)) << message.toStdString();
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 1);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 2);
}

// The maker is the operator whoever the caller names; a stored voucher changes only in its
// maker's hands and only while unreviewed, vouchers and bills alike.
TEST_P(VoucherIntegrityTest, TheEngineOwnsTheMaker)
{
    CLedgerBookContext ctx(Db(), 1);
    ASSERT_EQ(SaveNew(ctx, "记0001", Balanced(), "", "999"), QString());
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(OPP) From CWDIR1")), QStringLiteral("101"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(OPNO) From CWBOOK1")), QStringLiteral("101,101"));

    const QString refused = QStringLiteral("凭证：200803_记0001\n已复核或不是您制作的，不能修改！");
    KxContext().SetOperator(QStringLiteral("102"), QString());
    ctx.m_header.OPP = QStringLiteral("102");
    ctx.m_header.T = QStringLiteral("20080306");
    QString message;
    EXPECT_FALSE(ctx.SaveVoucher(false, QStringLiteral("200803"), QStringLiteral("记0001"), Balanced(9), {}, &message));
    EXPECT_EQ(message, refused);
    // Reviewed: not even its maker changes it.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWDIR1 Set OPN='103'")));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    EXPECT_FALSE(ctx.SaveVoucher(false, QStringLiteral("200803"), QStringLiteral("记0001"), Balanced(9), {}, &message));
    EXPECT_EQ(message, refused);
    EXPECT_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY) From CWBOOK1")), 200.0);

    // A bill: the save reads its maker again.
    CLedgerBookContext bills(Db(), 2);
    ASSERT_EQ(SaveNew(bills, "0001", {MakeLine("101", 1, 5)}), QString());
    KxContext().SetOperator(QStringLiteral("102"), QString());
    bills.m_header.OPP = QStringLiteral("101");
    EXPECT_FALSE(bills.SaveVoucher(false, QStringLiteral("200803"), QStringLiteral("0001"), {MakeLine("101", 1, 6)}, {},
                                   &message));
    EXPECT_EQ(message, QStringLiteral("单据：200803_0001\n已复核或不是您制作的，不能修改！"));
    EXPECT_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY) From CWBOOK2")), 5.0);
}

TEST_P(VoucherIntegrityTest, ARefusedDeletionSaysWhy)
{
    Voucher("200803", "20080305", "记0001", "1001", 5);
    Voucher("200803", "20080306", "记0002", "1001", 5);
    Voucher("200802", "20080206", "记0001", "1001", 5);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWDIR1 Set OPN='102' Where CER='记0002'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=2")));
    const struct
    {
        const char* op;
        const char* tt;
        const char* cer;
        const char* message;
    } cases[] = {
        {"102", "200803", "记0001", "凭证：200803_记0001\n不是您制作的，不能删除！"},
        {"101", "200803", "记0002", "凭证：200803_记0002\n已经被复核，不能删除！"},
        {"101", "200802", "记0001", "本月已作月结！"},
    };
    for (const auto& c : cases) {
        KxContext().SetOperator(QString::fromUtf8(c.op), QString());
        CLedgerBookContext ctx(Db(), 1);
        QString message;
        EXPECT_FALSE(ctx.DeleteVoucher(nullptr, QString::fromUtf8(c.tt), QString::fromUtf8(c.cer), true, &message));
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 3);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 6);
}

// A voucher whose debits and credits differ by a cent is refused before anything is written,
// through every save; the voucher window's draft is kept only when allowed, and is listed.
TEST_P(VoucherIntegrityTest, UnbalancedVouchersAreRefusedBeforeTheyAreWritten)
{
    CLedgerBookContext ctx(Db(), 1);
    const QString unbalanced = QStringLiteral("凭证：200803_记0001\n借贷不平！");
    EXPECT_EQ(SaveNew(ctx, "记0001", {MakeLine("1001", 1, 100), MakeLine("5101", -1, 99.99)}), unbalanced);
    ctx.m_header.CER = QStringLiteral("记0001");
    QString message;
    EXPECT_FALSE(ctx.SaveVoucherWithLines(true, QString(), QString(), {MakeLine("1001", 1, 100), MakeLine("1131", -1, 0)},
                                          {MakeLine("1131", -1, 99.99, "x", {"301", "", "501"})}, {}, &message));
    EXPECT_EQ(message, unbalanced);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 0);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 0);

    // The window's draft: stored, refused by review, listed as unbalanced.
    ctx.AllowUnbalancedDraft(true);
    ASSERT_TRUE(ctx.SaveVoucherWithLines(true, QString(), QString(), {MakeLine("1001", 1, 100), MakeLine("1131", -1, 0)},
                                         {MakeLine("1131", -1, 99.99, "x", {"301", "", "501"})}, {}, &message))
        << message.toStdString();
    EXPECT_EQ(SaveNew(ctx, "记0002", {MakeLine("1001", 1, 100), MakeLine("5101", -1, 100, "")}),
              QStringLiteral("凭证：200803_记0002\n有空摘要的分录行！"))
        << "a draft is still checked in full but for its balance";
    KxContext().SetOperator(QStringLiteral("102"), QString());
    CLedgerBookContext reviewer(Db(), 1);
    EXPECT_FALSE(reviewer.ReviewVoucher(&message, nullptr, QStringLiteral("200803"), QStringLiteral("记0001")));
    EXPECT_EQ(message, unbalanced);
    QSet<QString> drafts;
    ASSERT_TRUE(reviewer.ListUnbalancedVouchers(QStringLiteral("2008"), &drafts));
    EXPECT_EQ(drafts, QSet<QString>{QStringLiteral("\t200803\t记0001")});
}

// The list of unbalanced vouchers keeps each voucher to its own unit, month and year: a
// balanced voucher of the same number in another unit, and the years before and after, stay out.
TEST_P(VoucherIntegrityTest, UnbalancedVouchersAreListedForTheirOwnUnitMonthAndYear)
{
    AddUnits({{"01", "一分厂"}});
    Voucher("200803", "20080305", "记0001", "1001", 100, "");
    const auto unbalanced = [&](const char* tt, const char* cer, const char* hdo) {
        Dir(1, tt, cer, "20080101", hdo);
        RowSpec d{tt, "20080101", cer, "1001", 1, 20};
        d.hdo = hdo;
        RowSpec c{tt, "20080101", cer, "5101", -1, 19.99};
        c.hdo = hdo;
        Row(1, d, 0);
        Row(1, c, 1);
    };
    unbalanced("200803", "记0001", "01");
    unbalanced("200812", "记0002", "");
    unbalanced("200901", "记0003", "");
    unbalanced("200712", "记0004", "");
    const struct
    {
        const char* period;
        QSet<QString> keys;
    } cases[] = {
        {"2008", {QStringLiteral("01\t200803\t记0001"), QStringLiteral("\t200812\t记0002")}},
        {"200803", {QStringLiteral("01\t200803\t记0001")}},
        {"200801", {}},
        {"2009", {QStringLiteral("\t200901\t记0003")}},
        {"2007", {QStringLiteral("\t200712\t记0004")}},
    };
    CLedgerBookContext ctx(Db(), 1);
    for (const auto& c : cases) {
        QSet<QString> keys;
        ASSERT_TRUE(ctx.ListUnbalancedVouchers(QString::fromUtf8(c.period), &keys)) << c.period;
        EXPECT_EQ(keys, c.keys) << c.period;
    }
}

// An entry template whose formulas leave a cent between the sides stores nothing.
TEST_P(VoucherIntegrityTest, AnUnbalancedTemplateStoresNothing)
{
    CTemplateVoucherBuilder builder(Db());
    builder.SetVoucherDate(QStringLiteral("20080430"), QStringLiteral("200804"));
    CTransferTemplate t;
    t.N = 1;
    t.lb = 2;
    t.ph = 0;
    t.cls = QStringLiteral("记");
    CTransferTemplateLine debit;
    debit.KNO = QStringLiteral("1001");
    debit.F = 1;
    debit.FML[0] = QStringLiteral("100");
    debit.MRY = QStringLiteral("\"计提\"");
    CTransferTemplateLine credit = debit;
    credit.KNO = QStringLiteral("5101");
    credit.F = -1;
    credit.FML[0] = QStringLiteral("99.99");
    QString message;
    EXPECT_EQ(builder.GenerateVouchers(t, {debit, credit}, &message), -1);
    EXPECT_TRUE(message.contains(QStringLiteral("借贷不平！"))) << message.toStdString();
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 0);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 0);
}

// A book without categories numbers by the sequence alone.
TEST_P(VoucherIntegrityTest, ABookWithoutCategoriesTakesNumbersWithoutAWord)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CERCLS")));
    CLedgerBookContext ctx(Db(), 1);
    const QString unit;
    EXPECT_EQ(ctx.GetNewVoucherNumber(false, QStringLiteral("记"), QStringLiteral("200803"), &unit),
              QStringLiteral("0001"));
    EXPECT_EQ(SaveNew(ctx, "0001", Balanced()), QString());
    EXPECT_EQ(SaveNew(ctx, "记0002", Balanced()), QStringLiteral("凭证分类字不存在！"));
    EXPECT_EQ(ctx.GetNewVoucherNumber(true, QString(), QStringLiteral("200803"), &unit), QStringLiteral("0002"));
}

// After 记9999 there is no number: the proposal says so, and a read that fails gives none.
TEST_P(VoucherIntegrityTest, TheTenThousandthVoucherOfAPeriodIsRefused)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table D(N Char(1))")));
    for (int d = 0; d < 10; ++d)
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into D(N) Values(?)"), QString(), {QString::number(d)}));
    ASSERT_TRUE(Db()->Execute(QStringLiteral(
        "Insert Into CWDIR1(HDO,T,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) Select '','20080301','200803',"
        "'记'||a.N||b.N||c.N||e.N,'101','','',0,'0','0','0' From D a,D b,D c,D e Where a.N||b.N||c.N||e.N<>'0000'")));
    ASSERT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 9999);
    CLedgerBookContext ctx(Db(), 1);
    const QString unit;
    for (const bool useMax : {false, true}) {
        QString message;
        EXPECT_EQ(ctx.GetNewVoucherNumber(useMax, QStringLiteral("记"), QStringLiteral("200803"), &unit, &message),
                  QString());
        EXPECT_EQ(message, QStringLiteral("本期凭证号已用完！"));
    }
    QString message;
    const CVoucherHeader h = ctx.NewVoucherHeader(QStringLiteral("记"), &unit, QStringLiteral("20080310"), &message);
    EXPECT_EQ(h.CER, QString());
    EXPECT_EQ(message, QStringLiteral("本期凭证号已用完！"));
    EXPECT_EQ(ctx.GetNewVoucherNumber(false, QStringLiteral("记"), QStringLiteral("200804"), &unit),
              QStringLiteral("记0001"));

    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWDIR1")));
    message.clear();
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK, MB_ICONHAND);
    EXPECT_EQ(ctx.GetNewVoucherNumber(false, QStringLiteral("记"), QStringLiteral("200804"), &unit, &message), QString());
    EXPECT_FALSE(message.isEmpty()) << "could not read is not none used";
}

// References move with the voucher's own unit only; a table whose columns cannot be read
// refuses the move instead of losing the unit condition.
TEST_P(VoucherIntegrityTest, ReferencesKeepTheirUnit)
{
    AddUnits({{"01", "一分厂"}});
    Voucher("200803", "20080305", "记0001", "1001", 100, "");
    Voucher("200803", "20080305", "记0001", "1001", 20, "01");
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table XREFU(HDO Char(14),P Char(6),N Char(11))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into XREFU(HDO,P,N) Values('','200803','记0001')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into XREFU(HDO,P,N) Values('01','200803','记0001')")));
    m_module = std::make_unique<UnitReferenceModule>(QStringLiteral("XREFU"));
    KxContext().AddModule(m_module.get());

    KxContext().SetUnitCode(QStringLiteral("01"));
    CLedgerBookContext ctx(Db(), 1);
    auto renumber = [&](const char* from, const char* to, QString* message) {
        ctx.m_header.Clear();
        ctx.m_header.HDO = QStringLiteral("01");
        ctx.m_header.TT = QStringLiteral("200803");
        ctx.m_header.T = QStringLiteral("20080305");
        ctx.m_header.CER = QString::fromUtf8(to);
        return ctx.SaveVoucher(false, QStringLiteral("200803"), QString::fromUtf8(from), Balanced(20), {}, message);
    };
    QString message;
    ASSERT_TRUE(renumber("记0001", "记0002", &message)) << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(HDO)||'='||rtrim(N) From XREFU Order By HDO")),
              QStringLiteral("=记0001,01=记0002"));

    // The same table under a name the catalogue reader does not take: nothing moves.
    KxContext().RemoveModule(m_module.get());
    m_module = std::make_unique<UnitReferenceModule>(IsServer() ? QStringLiteral("\"xrefu\"") : QStringLiteral("\"XREFU\""));
    KxContext().AddModule(m_module.get());
    EXPECT_FALSE(renumber("记0002", "记0003", &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(HDO)||'='||rtrim(N) From XREFU Order By HDO")),
              QStringLiteral("=记0001,01=记0002"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWDIR1 Order By HDO")), QStringLiteral("记0001,记0002"));
}

// Amounts are stored rounded half away from zero on their decimal value, on every kind, and
// the detail book and the balance table of an account agree to the cent, also with a
// one-character auxiliary code and a padded account code.
TEST_P(VoucherIntegrityTest, StoredBookAndBalanceAmountsAgree)
{
    QString message;
    ASSERT_TRUE(EnsureBookSums(Db(), 1, &message)) << message.toStdString();
    const double amounts[] = {1.005, 2.675, 0.125, 10.075};
    const char* cers[] = {"记0001", "记0002", "记0003", "记0004"};
    CLedgerBookContext ctx(Db(), 1);
    for (int i = 0; i < 4; ++i) {
        ctx.m_header.Clear();
        ctx.m_header.TT = QStringLiteral("200803");
        ctx.m_header.T = QStringLiteral("20080305");
        ctx.m_header.CER = QString::fromUtf8(cers[i]);
        ctx.m_header.MK = 4;
        ASSERT_TRUE(ctx.SaveVoucherWithLines(true, QString(), QString(),
                                             {MakeLine("1131", 1, 0), MakeLine("5101", -1, amounts[i])},
                                             {MakeLine("1131", 1, amounts[i], "x", {"301", "", "501"})}, {}, &message))
            << message.toStdString();
    }
    EXPECT_EQ(Column(QStringLiteral("Select Cast(MY As Char(20)) From CWBOOK1 Where KNO='5101' Order By CER")),
              QStringLiteral("1.01,2.68,0.13,10.08"));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set MK='4'")));
    // A line of the account itself (no auxiliary code) as older data holds it.
    RowSpec plain{"200803", "20080320", "记0005", "1131", 1, 0.5};
    Row(1, plain, 0);

    CBookRequest request;
    request.periodGiven = true;
    request.year = QStringLiteral("2008");
    request.months[0] = QStringLiteral("01");
    request.months[1] = QStringLiteral("12");
    for (const char* code : {"1131", " 1131 "}) {
        for (const char* aux : {"", "3"}) {
            request.account = MakeLine(code, 1, 0, "", {aux});
            QList<CBookRow> rows;
            ASSERT_GT(ctx.BuildBookRows(request, rows), 0) << code << aux;
            CLedgerFigure figure;
            ASSERT_TRUE(ctx.SumLedgerFigure(QString::fromUtf8(code), {QString::fromUtf8(aux)}, QString(), -1,
                                            QStringLiteral("200801"), QStringLiteral("200812"), false, &figure));
            EXPECT_DOUBLE_EQ(figure.closing, 14.40) << code << "/" << aux;
            EXPECT_DOUBLE_EQ(rows.last().amounts[14], figure.closing) << code << "/" << aux;
        }
    }
}

KX_INSTANTIATE_BACKENDS(VoucherIntegrityTest);

// A review waits for a save in progress on a server: it takes the same book lock.
class VoucherReviewLockTest : public VoucherIntegrityTest
{
};

TEST_P(VoucherReviewLockTest, ReviewWaitsForTheSaveLock)
{
    Voucher("200803", "20080305", "记0001", "1001", 5);
    const KxBackendParams params = Params();
    std::promise<void> locked;
    std::atomic<bool> sawWaiter{false};
    std::atomic<bool> reviewDone{false};
    std::string error;
    std::thread saver([&] {
        CKxDatabase db(params.kind);
        if (!db.Open(params.database, ConnectInfo(params))) {
            error = db.LastError().toStdString();
            locked.set_value();
            return;
        }
        if (!db.BeginTrans()
            || db.QueryInt(QStringLiteral("Select Count(*) From (Select pg_advisory_xact_lock(7308101)) k")) != 1) {
            error = db.LastError().toStdString();
            locked.set_value();
            return;
        }
        locked.set_value();
        // Until the review stands waiting for this lock, or has ended without waiting (the fault).
        while (!sawWaiter && !reviewDone) {
            sawWaiter = db.QueryInt(QStringLiteral("Select Count(*) From pg_locks Where locktype='advisory' "
                                                   "And objid=7308101 And Not granted"))
                        > 0;
            if (!sawWaiter)
                std::this_thread::yield();
        }
        (void)db.CommitTrans();
    });
    locked.get_future().wait();
    KxContext().SetOperator(QStringLiteral("102"), QString());
    CLedgerBookContext ctx(Db(), 1);
    QString message;
    const bool reviewed = ctx.ReviewVoucher(&message, nullptr, QStringLiteral("200803"), QStringLiteral("记0001"));
    reviewDone = true;
    saver.join();
    EXPECT_EQ(error, std::string());
    EXPECT_TRUE(reviewed) << message.toStdString();
    EXPECT_TRUE(sawWaiter) << "the review did not wait for the book's save lock";
}

KX_INSTANTIATE_SERVER_BACKENDS(VoucherReviewLockTest);

// A writer that skips the book lock holds 记0001 open on the server while a save of 记0001 runs:
// the save waits for it, then says the number is taken (it commits) or stores its voucher (it
// rolls back); never a raw error of the database.
class VoucherNumberRaceTest : public VoucherIntegrityTest
{
};

TEST_P(VoucherNumberRaceTest, ASaveMeetingAnOpenWriterOfItsNumberWaitsForItsOutcome)
{
    const KxBackendParams params = Params();
    bool ok = true;
    const int saver = Db()->QueryInt(QStringLiteral("Select pg_backend_pid()"), QString(), QVariantList(), &ok);
    ASSERT_TRUE(ok);
    for (const bool commits : {true, false}) {
        std::promise<void> inserted;
        std::atomic<bool> sawWaiter{false};
        std::atomic<bool> saveDone{false};
        std::string error;
        std::thread writer([&] {
            CKxDatabase db(params.kind);
            const bool ready =
                db.Open(params.database, ConnectInfo(params)) && db.BeginTrans()
                && db.Execute(QStringLiteral("Insert Into CWDIR1(HDO,T,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) "
                                             "Values('','20080301','200803','记0001','102','','',0,'0','0','0')"));
            if (!ready)
                error = db.LastError().toStdString();
            inserted.set_value();
            if (!ready)
                return;
            // Until the save stands waiting behind this transaction, or has ended without waiting.
            while (!sawWaiter && !saveDone) {
                sawWaiter = db.QueryInt(QStringLiteral("Select Count(*) From pg_locks Where pid=? And Not granted"),
                                        QString(), {saver})
                            > 0;
                if (!sawWaiter)
                    std::this_thread::yield();
            }
            if (commits)
                (void)db.CommitTrans();
            else
                (void)db.Rollback();
        });
        inserted.get_future().wait();
        CLedgerBookContext ctx(Db(), 1);
        const QString message = SaveNew(ctx, "记0001", Balanced());
        saveDone = true;
        writer.join();
        ASSERT_EQ(error, std::string());
        EXPECT_TRUE(sawWaiter) << "the save did not meet the open writer";
        EXPECT_EQ(message, commits ? QStringLiteral("凭证号重复！") : QString());
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(OPP) From CWDIR1")), commits ? QStringLiteral("102") : QStringLiteral("101"));
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), commits ? 0 : 2);
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWDIR1")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWBOOK1")));
    }
}

KX_INSTANTIATE_SERVER_BACKENDS(VoucherNumberRaceTest);
