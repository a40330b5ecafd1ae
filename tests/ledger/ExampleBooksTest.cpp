// The example books made at build time: the new-data-file job lists both, a book made from
// each has the 2006 chart with the directions of its classes and the categories of its
// example, and a voucher can be saved in it (the restriction lists hold).

#include "KxContext.h"
#include "LedgerFixture.h"
#include "NewDataFile.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

CVoucherLine ExampleLine(const char* code, int f, double amount)
{
    CVoucherLine line;
    line.KNO = QString::fromLatin1(code);
    line.F = f;
    line.MY = amount;
    line.MRY = QStringLiteral("范例");
    return line;
}

} // namespace

class ExampleBooksTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A skip or failure in the base returns only from the base's SetUp, so it has to be asked
        // for here. Leaving early keeps m_savedKind at -1.
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0101", "0105", "0112", "0113"});
        COperatingEnvironment& env = GetAppEnvironment();
        m_savedYear = env.m_nPY;
        m_savedKind = env.m_nKind;
        m_savedBookDir = env.m_strBookDir;
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        // -1 means that SetUp never saved the environment, and zeros and an empty folder must not
        // be written over it.
        if (m_savedKind >= 0) {
            COperatingEnvironment& env = GetAppEnvironment();
            env.m_nPY = m_savedYear;
            env.m_nKind = m_savedKind;
            env.m_strBookDir = m_savedBookDir;
        }
        // A test that ends early through ASSERT leaves the context pointing at its local book,
        // which is gone by now. The fixture's own database goes back before the base uses the
        // context.
        KxContext().SetDatabase(Db());
        LedgerTest::TearDown();
    }

    // The job of the dialog for a new book in `folder`, its examples listed.
    CNewDataFile Job(const QString& folder)
    {
        CNewDataFile job(0, QString(), CKxConnectInfo(), false);
        job.m_strLocation = folder;
        // ProposeYear comes first so that the fixed year replaces its proposal, and the example
        // folder is set before FillExamples looks for examples. With m_bAskToOpen off, Create asks
        // just the questions the test expects.
        job.ProposeYear();
        job.m_strYear = QStringLiteral("2026");
        job.m_strExampleFolder = QStringLiteral(KX_EXAMPLE_DIR);
        job.FillExamples();
        job.m_bAskToOpen = false;
        return job;
    }

    QTemporaryDir m_dir;
    int m_savedYear = 0;
    int m_savedKind = -1;
    QString m_savedBookDir;
};

TEST_P(ExampleBooksTest, ABookFromEachExampleTakesAVoucher)
{
    {
        const CNewDataFile job = Job(m_dir.filePath(QStringLiteral("probe")));
        ASSERT_TRUE(job.m_bExamplesEnabled);
        EXPECT_EQ(job.m_exampleTexts.value(0), QString()) << "the first entry is none";
        QStringList texts = job.m_exampleTexts.mid(1);
        // Both lists are compared in sorted order, so the order in which the folder yields its
        // files does not matter.
        texts.sort();
        EXPECT_EQ(texts, QStringList({QStringLiteral("企业会计准则（收付转凭证）(2006)"),
                                      QStringLiteral("企业会计准则（记账凭证）(2006)")}));
    }

    struct Example
    {
        const char* unit;
        QStringList categories;
        const char* word;      // the category of the saved voucher
        const char* refusedIn; // a category that refuses a cash line, or nullptr
    };
    const Example examples[] = {
        {"企业会计准则（记账凭证）", {QStringLiteral("记")}, "记", nullptr},
        {"企业会计准则（收付转凭证）", {QStringLiteral("付"), QStringLiteral("收"), QStringLiteral("转")}, "收", "转"},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.unit);
        const QString folder = m_dir.filePath(QString::fromUtf8(e.word));
        CNewDataFile job = Job(folder);
        // The example is chosen by its place among the texts. indexOf gives -1 for a missing text
        // and entry 0 stands for none, so the check for more than 0 catches both.
        job.m_nExample = int(job.m_exampleTexts.indexOf(QString::fromUtf8(e.unit) + QStringLiteral("(2006)")));
        ASSERT_GT(job.m_nExample, 0);
        Prompt().ExpectMessage(QStringLiteral("真的要创建吗？"), IDYES);
        Prompt().ExpectMessage(QStringLiteral("想使用"), IDYES);
        ASSERT_TRUE(job.Create());
        Prompt().Verify();

        CKxDatabase book(0);
        ASSERT_TRUE(book.Open(job.m_strNewFile));
        EXPECT_EQ(book.QueryInt(QStringLiteral("Select PY From SysTab")), 2026);
        EXPECT_EQ(book.QueryInt(QStringLiteral("Select Count(*) From CWPRG10")), 171);
        QStringList lists[2];
        book.QueryStringColumns(QStringLiteral("Select rtrim(KNO),F From CWPRG10 Where KNO In "
                                               "('1001','1231','2202','222101','4001','6001','6602','660201') "
                                               "Order By KNO"),
                                QString(), QVariantList(), lists, 2);
        EXPECT_EQ(lists[0].join(u','), QStringLiteral("1001,1231,2202,222101,4001,6001,6602,660201"));
        EXPECT_EQ(lists[1].join(u','), QStringLiteral("1,1,-1,-1,-1,-1,1,1"));
        QStringList words[1];
        book.QueryStringColumns(QStringLiteral("Select rtrim(CNO) From CERCLS Order By CNO"), QString(), QVariantList(),
                                words, 1);
        // The two sides are sorted by the same Qt comparison, because the database may order
        // Chinese text differently.
        QStringList sorted = e.categories;
        sorted.sort();
        words[0].sort();
        EXPECT_EQ(words[0], sorted);

        // The context and the environment have to describe the new book before the ledger context
        // is built on it and a voucher is saved.
        KxContext().SetDatabase(&book);
        COperatingEnvironment& env = GetAppEnvironment();
        env.m_nPY = 2026;
        env.m_nKind = 0;
        env.m_strBookDir = folder;
        CLedgerBookContext ctx(&book, 1);
        // Gives an empty string when the voucher is saved and the message otherwise. The header is
        // filled anew on each call, with a number such as 记0001 and a day, 20260115, inside the
        // month 202601.
        const auto save = [&](const char* word, const QList<CVoucherLine>& lines) {
            ctx.m_header.Clear();
            ctx.m_header.TT = QStringLiteral("202601");
            ctx.m_header.CER = QString::fromUtf8(word) + QStringLiteral("0001");
            ctx.m_header.T = QStringLiteral("20260115");
            ctx.m_header.OPP = KxContext().GetOperatorCode();
            QString message;
            return ctx.SaveVoucher(true, QString(), QString(), lines, {}, &message) ? QString() : message;
        };
        const QList<CVoucherLine> cash{ExampleLine("1002", 1, 5000), ExampleLine("4001", -1, 5000)};
        // The restriction lists: a cash line fits 收 and not 转.
        for (const char* word : {e.word, e.refusedIn}) {
            // The first example has no category that refuses cash, so its second entry is null and
            // is passed over.
            if (!word)
                continue;
            CVoucherCategory category;
            ASSERT_EQ(CVoucherCategory::LoadByCode(&book, QString::fromUtf8(word), &category), 1) << word;
            ctx.m_lines = cash;
            QString message;
            // This compares pointers, which is enough because the loop takes word from e.word
            // itself. For the second example 收 must pass and 转 must fail.
            EXPECT_EQ(ctx.CheckVoucherClassRules(category, &message), word == e.word) << word;
        }
        EXPECT_EQ(save(e.word, cash), QString());
        EXPECT_EQ(book.QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 1);
        // The context lets go of the book before it is closed and destroyed at the end of this
        // round.
        KxContext().SetDatabase(Db());
        book.Close();
    }
}

// The test makes and opens its own data files, so it runs on the file backend alone.
KX_INSTANTIATE_FILE_BACKEND(ExampleBooksTest);
