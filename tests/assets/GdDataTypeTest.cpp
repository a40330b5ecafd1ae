// The fixed-asset module descriptor on every back end: the tree and rights by the parameters,
// where codes are used, the tables it creates, the new-year groups, the month-end, year-end
// and report answers, and the link kinds with their reset.

#include "AssetsFixture.h"

#include "Gd.h"
#include "GdDataType.h"
#include "GdLink.h"
#include "CwPrj.h"
#include "DataInfoItem.h"
#include "KxDep.h"
#include "KxDocTemplate.h"
#include "ModuleBroadcasts.h"
#include "PrintSettings.h"
#include "ScriptedPrompt.h"

namespace {

// Records the ledger comparisons instead of reading the ledger.
class CTestGdDataType : public CGdDataType
{
public:
    // Rebuilds the tree on every call, so it reflects the parameters at that moment, and flattens
    // each entry to "key/form name". Keys from kBase upwards are shown less kBase, which lets the
    // tests write short numbers such as 303/13.
    QStringList Lines()
    {
        // AddEntries fills the member list, so without clearing a second call would still hold the
        // entries of the first.
        m_entries.clear();
        AddEntries();
        QStringList lines;
        for (const CFormEntry& e : std::as_const(m_entries))
            lines.append(QStringLiteral("%1/%2 %3").arg(e.nKey - (e.nKey >= kBase ? kBase : 0)).arg(e.nForm).arg(e.sName));
        return lines;
    }
    // One text per comparison, as "kind month begin" or "kind month end", in the order asked. It
    // grows across requests, so a test clears it before the step it wants to look at.
    QStringList compared;
    // Set to false, every comparison reports a difference with the text 不一致.
    bool agree = true;

protected:
    // Stands in for the ledger at the point where the month-end, report and year-end checks ask
    // for it; it notes the question and answers from agree. The text pointer may be null, hence
    // the test before writing.
    bool CompareLedgerBalances(CKxDatabase*, int kind, const QString&, const QString& month, bool begin,
                               QString* text) override
    {
        compared.append(QStringLiteral("%1 %2 %3").arg(kind).arg(month, begin ? QStringLiteral("begin")
                                                                              : QStringLiteral("end")));
        if (!agree && text)
            *text = QStringLiteral("不一致");
        return agree;
    }
};

} // namespace

// Shared ground for the module tests: a booked year, and on request a run of months that passes
// the module's own checks.
class GdDataTypeTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function and control returns
        // here. Without this check BookYear would go on after a set-up that did not finish.
        if (IsSkipped() || HasFatalFailure())
            return;
        BookYear();
    }
    // An acquisition and the month's depreciation of `month` (six digits), reviewed and posted.
    void OrderlyMonth(const char* month)
    {
        // Enters one acquisition and then a depreciation for each listed month up to the given
        // one, not only for that month. For 200403 that makes numbers 0001 to 0003, with
        // depreciation in January and March.
        const QString m = QString::fromLatin1(month);
        CGdBusinessRecord a = Business("", "1", gdAcquisition, "20040105", "0001", 1200);
        // OPR1 marks the business as reviewed and TT as accounted for. Later tests leave both out
        // to provoke the two objections.
        a.OPR1 = QStringLiteral("102");
        a.TT = QStringLiteral("200401");
        Save(a);
        // Must stay in ascending order, because the loop stops at the first month past the wanted
        // one. Six-digit months compare correctly as text.
        const QStringList months = {QStringLiteral("200401"), QStringLiteral("200403"), QStringLiteral("200412")};
        // Starts at 2 because the acquisition took 0001. The numbers have to run without a gap, or
        // the year check objects.
        int number = 2;
        for (const QString& d : months) {
            if (d > m)
                break;
            // The byte arrays behind these pointers are temporaries that live until the end of the
            // full statement, so they are valid only during the call.
            CGdBusinessRecord b = Business("", "", gdDepreciation, (d + QStringLiteral("28")).toLatin1().constData(),
                                           QStringLiteral("%1").arg(number++, 4, 10, QLatin1Char('0')).toLatin1().constData(), 0);
            b.OPR1 = QStringLiteral("102");
            b.TT = b.T.left(6);
            // A failure here leaves only this helper; the calling test carries on with fewer
            // businesses than it expects.
            ASSERT_TRUE(b.Insert(Db(), 0));
        }
    }
};

// The tree and the rights list have to follow the same parameters, so both are read after each
// change. The steps build on each other: a parameter set in one holds for the next.
TEST_P(GdDataTypeTest, TreeAndRightsFollowTheParameters)
{
    CTestGdDataType gd;
    const auto rights = [&] {
        QStringList codes, names;
        gd.GetFunctionRights(codes, names);
        return codes;
    };
    // After the log-in, with the defaults: no national categories.
    QStringList lines = gd.Lines();
    EXPECT_FALSE(lines.contains(QStringLiteral("3/0 国标分类")));
    EXPECT_FALSE(rights().contains(QStringLiteral("03")));
    EXPECT_TRUE(lines.contains(QStringLiteral("305/0 会计连接")));
    EXPECT_TRUE(lines.contains(QStringLiteral("303/13 折旧变动情况表")));
    EXPECT_FALSE(lines.contains(QStringLiteral("303/11 折旧期变动情况表")));
    EXPECT_EQ(lines.first(), QStringLiteral("0/0 设置"));
    // The count catches a right added or lost by accident; a deliberate change to the rights needs
    // this number changed too.
    EXPECT_EQ(rights().size(), 17);
    Param(1, "1");
    EXPECT_TRUE(gd.Lines().contains(QStringLiteral("3/0 国标分类")));
    EXPECT_TRUE(rights().contains(QStringLiteral("03")));
    // Without depreciation or the ledger link.
    Param(0, "0");
    // Both parameters are off together, so the list below does not show which of them removes
    // which entry. The original-value summary 304/11 needs neither and stays.
    Param(3, "0");
    lines = gd.Lines();
    for (const char* gone : {"303/13 折旧变动情况表", "303/14 净值变动情况表", "303/23 折旧费用明细表", "304/12 折旧汇总表",
                             "304/13 净值汇总表", "305/0 会计连接"})
        EXPECT_FALSE(lines.contains(QString::fromUtf8(gone))) << gone;
    EXPECT_TRUE(lines.contains(QStringLiteral("304/11 原值汇总表")));
    EXPECT_TRUE(lines.contains(QStringLiteral("304/0 二重分类汇总表")));
    // While the program starts every item is offered.
    CKxDatabase* db = KxContext().GetDatabase();
    // Without a database there are no parameters to ask. Depreciation and the ledger link were
    // just switched off, so seeing their entries again proves that the parameters are not
    // consulted.
    KxContext().SetDatabase(nullptr);
    lines = gd.Lines();
    const QStringList startRights = rights();
    // Put back before the checks, so that nothing after this point runs without a database.
    KxContext().SetDatabase(db);
    EXPECT_TRUE(lines.contains(QStringLiteral("303/11 折旧期变动情况表")));
    EXPECT_TRUE(lines.contains(QStringLiteral("3/0 国标分类")));
    EXPECT_TRUE(lines.contains(QStringLiteral("303/23 折旧费用明细表")));
    // The size of the full tree, including 303/11, which the defaults leave out.
    EXPECT_EQ(lines.size(), 32);
    EXPECT_TRUE(startRights.contains(QStringLiteral("03")));
}

TEST_P(GdDataTypeTest, CodeReferencesWhateverTheCase)
{
    CGdDataType gd;
    // Turns the parallel lists into one line per reference, "table column description". A column
    // entry may hold several lines, of which only the first is kept. The lists are read by a
    // common index, so their sizes must agree.
    const auto rows = [&](const char* table) {
        QStringList t, c, d, f, s;
        gd.AddCodeReferences(QString::fromLatin1(table), t, c, d, f, s);
        EXPECT_EQ(s.size(), t.size());
        QStringList lines;
        for (int i = 0; i < t.size(); ++i)
            lines.append(t[i] + u' ' + c[i].section(u'\n', 0, 0) + u' ' + d[i]);
        return lines;
    };
    const QStringList lower = rows("gdlb");
    EXPECT_EQ(lower, rows("GDLB"));
    ASSERT_GE(lower.size(), 3);
    // The first three references are fixed and come in this order; the link kinds add one each
    // behind them, which gives 3 + 5 = 8.
    EXPECT_EQ(lower.mid(0, 3), (QStringList{QStringLiteral("Gd LB 固定资产目录"), QStringLiteral("GdBK0 LB 固定资产账簿"),
                                            QStringLiteral("GdBK1 LB 固定资产账簿")}));
    // Every link kind keys on the internal category.
    EXPECT_EQ(lower.size(), 3 + 5);
    const QStringList units = rows("KXDW");
    EXPECT_EQ(units, (QStringList{QStringLiteral("Gd HDO 固定资产"), QStringLiteral("GdDep HDO 固定资产使用部门"),
                                  QStringLiteral("Gd HDO 1固定资产目录"), QStringLiteral("GdBK0 HDO 1固定资产账簿"),
                                  QStringLiteral("GdBK1 HDO 1固定资产账簿")}));
    EXPECT_EQ(rows("OPR").size(), 4);
    EXPECT_TRUE(rows("CerDir_Update_Cer_1").contains(QStringLiteral("GdBK0 TT,CER 固定资产账簿")));
}

// Creating tables must fill gaps and tolerate what is already there, since it is run both on a
// file lacking some tables and on a complete one.
TEST_P(GdDataTypeTest, TablesGroupsAndPrintDefaults)
{
    CGdDataType gd;
    // Three tables are dropped and the others kept, so the first CreateTables meets a file that is
    // only partly filled.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table GDLB")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table GDUS")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table Gd")));
    ASSERT_TRUE(gd.CreateTables(Db()));
    // Again on a file that has them all.
    ASSERT_TRUE(gd.CreateTables(Db()));
    for (const char* table : {"GDLB", "GDGB", "GDBIS", "GDOUT", "GDUS", "GDFUN", "GdDep", "Gd", "GdImage", "GdBk0", "GdBk1"})
        EXPECT_TRUE(Db()->TableExists(QString::fromLatin1(table))) << table;
    QList<int> numbers;
    QStringList captions, tables;
    gd.GetTableGroups(numbers, captions, tables);
    EXPECT_EQ(numbers, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The lists are parallel and count from 0, so index 7 belongs to group number 8. Its tables
    // must be the same text GetDataTables returns.
    EXPECT_EQ(tables.at(7), QStringLiteral("GD GDBK0 GDBK1"));
    EXPECT_EQ(captions.at(5), QStringLiteral("使用或管理部门"));
    EXPECT_EQ(tables.at(6), QStringLiteral("GDOUT"));
    EXPECT_EQ(gd.GetDataTables(), QStringLiteral("GD GDBK0 GDBK1"));
    // A separate object for each form, so that a setting made for one cannot show up in the next.
    CPrintSettings s301, s305, s308;
    gd.SetDefaultPrintSettings(301, QString(), &s301);
    gd.SetDefaultPrintSettings(305, QString(), &s305);
    gd.SetDefaultPrintSettings(308, QString(), &s308);
    EXPECT_EQ(s301.PageRow, 20);
    EXPECT_EQ(s301.Portrait, 0);
    EXPECT_EQ(s305.Portrait, 1);
    EXPECT_EQ(s308.Portrait, 0);
    // Form 308 changes the orientation but not the row count, so it is compared with a freshly
    // made object and not with a fixed number.
    EXPECT_EQ(s308.PageRow, CPrintSettings().PageRow);
}

// The request returns true whether or not the module objects; the objection is the module number
// 21 added to the answer. January compares the opening balances, December the closing ones, and
// March none.
TEST_P(GdDataTypeTest, MonthEndAppendsTheModuleAndComparesInJanuaryAndDecember)
{
    CTestGdDataType gd;
    // Books all three months the loop asks about, so that none of them raises an objection of its
    // own.
    OrderlyMonth("200412");
    for (const char* month : {"200401", "200403", "200412"}) {
        gd.compared.clear();
        // The 7 stands for an answer another module has already given. It must come back unchanged
        // when this module has nothing to object.
        QString answer = QStringLiteral("7");
        EXPECT_TRUE(gd.HandleRequest(2, QString::fromLatin1(month), &answer, QString()));
        EXPECT_EQ(answer, QStringLiteral("7")) << month;
        if (QByteArray(month) == "200403")
            EXPECT_TRUE(gd.compared.isEmpty());
        else if (QByteArray(month) == "200401")
            EXPECT_EQ(gd.compared, (QStringList{QStringLiteral("2100 200401 begin"), QStringLiteral("2101 200401 begin")}));
        else
            EXPECT_EQ(gd.compared, (QStringList{QStringLiteral("2100 200412 end"), QStringLiteral("2101 200412 end")}));
    }
    // A disagreement with the ledger is the module's objection; without depreciation 2101 is
    // not compared.
    Param(0, "0");
    gd.agree = false;
    gd.compared.clear();
    {
        // The inner block ends this prompt before the next one is set up further down.
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("不一致"));
        QString answer;
        EXPECT_TRUE(gd.HandleRequest(2, QStringLiteral("200401"), &answer, QString()));
        // With an empty answer the number stands alone; with one already there, as in the last
        // case, a semicolon joins them to 7;21.
        EXPECT_EQ(answer, QStringLiteral("21"));
        EXPECT_EQ(gd.compared, QStringList{QStringLiteral("2100 200401 begin")});
    }
    // An unreviewed business: its own message, the module in the answer, no comparison.
    gd.agree = true;
    gd.compared.clear();
    // Saved without OPR1, which makes it the one unreviewed business in the message. That
    // objection comes first and the ledger is then not asked at all.
    Save(Business("", "2", gdAcquisition, "20040106", "0005", 100));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("截止本月末未复核业务：1笔"));
    QString answer = QStringLiteral("7");
    EXPECT_TRUE(gd.HandleRequest(2, QStringLiteral("200401"), &answer, QString()));
    EXPECT_EQ(answer, QStringLiteral("7;21"));
    EXPECT_TRUE(gd.compared.isEmpty());
}

// Request 13 returns true for a month free of business and request 15 checks whether reports may
// be calculated. Here a refusal is the return value false, unlike at month-end.
TEST_P(GdDataTypeTest, MonthWithoutBusinessAndReportCalculation)
{
    CTestGdDataType gd;
    OrderlyMonth("200403");
    QString answer;
    EXPECT_TRUE(gd.HandleRequest(13, QStringLiteral("200312"), &answer, QString()));
    EXPECT_FALSE(gd.HandleRequest(13, QStringLiteral("200401"), &answer, QString()));
    // Other requests are no business of the module.
    EXPECT_TRUE(gd.HandleRequest(99, QString(), &answer, QString()));
    // The month follows the line break; the part before it is left empty.
    EXPECT_TRUE(gd.HandleRequest(15, QStringLiteral("\n200403"), &answer, QString()));
    // Nothing was cleared since the start, so this also shows that requests 13 and 99 made no
    // comparison. A report does compare in March, where the month-end does not.
    EXPECT_EQ(gd.compared, QStringList({QStringLiteral("2100 200403 end"), QStringLiteral("2101 200403 end")}));
    // April is not depreciated: refused with the module's name in front.
    EXPECT_FALSE(gd.HandleRequest(15, QStringLiteral("\n200404"), &answer, QString()));
    EXPECT_EQ(answer, QStringLiteral("(固定资产)本月未提折旧"));
    // Once switched off, the module has no objection to the same April request it has just
    // refused.
    gd.m_bEnabled = 0;
    EXPECT_TRUE(gd.HandleRequest(15, QStringLiteral("\n200404"), &answer, QString()));
    // A month that cannot be counted is not free of business.
    gd.m_bEnabled = 1;
    // Makes the count itself fail: the answer must be false with an error text, not true as for an
    // empty month. It has to come last, because the table is gone afterwards.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table GdBk0")));
    EXPECT_FALSE(gd.HandleRequest(13, QStringLiteral("200312"), &answer, QString()));
    EXPECT_FALSE(answer.isEmpty());
}

// The request carries the version and type of the file to be upgraded, but whether assets exist
// must be looked up in the database passed along. Two databases are open at once to show which one
// is asked.
TEST_P(GdDataTypeTest, OneStepUpgradeAsksTheFileBeingOpenedForLedgerEraAssets)
{
    CKxDatabase* old = OpenDatabase(MakeExtraDatabase());
    ASSERT_NE(old, nullptr);
    CTestGdDataType gd;
    QString answer;
    // Each setup statement stays in force for the cases after it, so the order matters: first no
    // AST table, then an empty one, then one with a row. Versions 0, 1 and 8 pass although the row
    // is there by then.
    struct Case
    {
        int version;
        const char* setup;
        bool upgradable;
    } cases[] = {
        {-1, nullptr, true},
        {5, nullptr, true},
        {-1, "Create Table AST(KNO Char(20))", true},
        {3, nullptr, true},
        {-1, "Insert Into AST(KNO) Values('1601001')", false},
        {2, nullptr, false},
        {7, nullptr, false},
        // Other versions carry no such table.
        {0, nullptr, true},
        {1, nullptr, true},
        {8, nullptr, true},
    };
    for (const Case& c : cases) {
        if (c.setup) {
            ASSERT_TRUE(old->Execute(QString::fromLatin1(c.setup)));
        }
        // Version and database type, parted by a line break, as the request expects them.
        const QString text = QStringLiteral("%1\n%2").arg(c.version).arg(old->GetType());
        EXPECT_EQ(gd.HandleFileRequest(14, text, &answer, QString(), old), c.upgradable) << c.version;
        // The open file has no such table: asked about it, the answer would come from the wrong file.
        EXPECT_TRUE(gd.HandleFileRequest(14, text, &answer, QString(), Db())) << c.version;
    }
    // Other requests go to the open file's answers.
    EXPECT_TRUE(gd.HandleFileRequest(99, QString(), &answer, QString(), old));
    // Until here the module was asked directly. CheckOperationInModules goes through the
    // registered modules, and the given database has to get through to this one on that way too.
    gd.Register();
    EXPECT_FALSE(CheckOperationInModules(14, QStringLiteral("4\n0"), &answer, QString(), old));
    EXPECT_TRUE(CheckOperationInModules(14, QStringLiteral("4\n0"), &answer, QString(), Db()));
}

// All checks run and their texts are joined by line breaks, so a user sees every obstacle at once
// and not just the first.
TEST_P(GdDataTypeTest, YearCheckCollectsTheFailingChecks)
{
    CTestGdDataType gd;
    OrderlyMonth("200412");
    QString message;
    // 8 is the number of the group that holds the asset table and both books; 0 means that the
    // year may be carried forward.
    EXPECT_EQ(gd.CheckCarryForward(8, QStringLiteral("目录及账"), QString(), 0, Db(), &message), 0) << message.toStdString();
    EXPECT_EQ(gd.compared, (QStringList{QStringLiteral("2100 200412 end"), QStringLiteral("2101 200412 end")}));
    // Number 0004 is the December depreciation. Moving it to 0009 breaks the run of numbers, and
    // the 0005 saved next does not close the gap.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set DH='0009' Where DH='0004'")));
    // Without OPR1 and TT this single business triggers two objections, one for the review and one
    // for the accounting.
    Save(Business("", "2", gdAcquisition, "20040106", "0005", 100));
    EXPECT_EQ(gd.CheckCarryForward(8, QStringLiteral("目录及账"), QString(), 0, Db(), &message), -1);
    EXPECT_EQ(message, QStringLiteral("本年度业务号不连续\n截止本月末未复核业务：1笔\n截止本月末\n未作会计处理的业务：1笔"));
}

// With true only the kinds the parameters allow are returned, with false all five. Switching off
// depreciation takes away 2101 and 2102, switching off the ledger link the rest.
TEST_P(GdDataTypeTest, LinkKindsAndTheirReset)
{
    EXPECT_EQ(GetGdLinkKinds(true), (QList<int>{2100, 2101, 2102, 2103, 2104}));
    Param(0, "0");
    EXPECT_EQ(GetGdLinkKinds(true), (QList<int>{2100, 2103, 2104}));
    Param(3, "0");
    EXPECT_TRUE(GetGdLinkKinds(true).isEmpty());
    EXPECT_EQ(GetGdLinkKinds(false).size(), 5);
    const CToZwLinkSet expense = GetGdLinkSet(2102);
    EXPECT_EQ(expense.name, QStringLiteral("折旧费用"));
    EXPECT_EQ(expense.elements[1].name, QStringLiteral("使用部门"));
    EXPECT_EQ(expense.elements[1].tableParameter, 21);
    EXPECT_EQ(expense.elements[0].elementNumber, 2);
    EXPECT_EQ(GetGdLinkSet(2101).amountExpression, QStringLiteral("-MY1"));
    EXPECT_EQ(GetGdLinkSet(2104).elements[1].itemClass->GetTableName(1), QStringLiteral("GDOUT"));
    // An unknown kind gives a set with an empty name, yet its right code is filled, so only the
    // name tells that the kind does not exist.
    EXPECT_TRUE(GetGdLinkSet(2199).name.isEmpty());
    EXPECT_EQ(GetGdLinkSet(2199).rightCode, QStringLiteral("13"));

    // The link table has to exist before the row is inserted below.
    ASSERT_TRUE(CreateToZwTable(Db()));
    ASSERT_TRUE(CCwPrj(1).CreateTable(Db(), 1));
    // The text ends in 13, the right code the link sets carry.
    KxTabState().SetRightsText(QStringLiteral("2113"));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,KNO3,ZNO) Values(2100,'','01','','','','1601')")));
    CGdBusinessRecord a = Business("", "1", gdAcquisition, "20040105", "0001", 1200);
    // TT and CER are both filled, so that the reset has something to empty in the books.
    a.TT = QStringLiteral("200401");
    a.CER = QStringLiteral("7");
    Save(a);
    // Deletes the links and also blanks TT and CER in both books.
    ASSERT_TRUE(ClearGdLedgerLinks(Db()));
    EXPECT_EQ(Count("ToZw"), 0);
    EXPECT_EQ(Count("GdBk0", QStringLiteral("Where TT<>'' Or CER<>''")), 0);
    EXPECT_EQ(Count("GdBk1", QStringLiteral("Where TT<>'' Or CER<>''")), 0);
}

// The page lists the settings first, in a fixed order, and the results of the checks after them.
// Which entries appear depends on the parameters.
TEST_P(GdDataTypeTest, DataInformationPage)
{
    CGdDataType gd;
    ASSERT_TRUE(gd.CreateTables(Db()));
    // With the ledger link off, the entry on the state of accounting must be missing, which is
    // checked further down.
    Param(3, "0");
    // One orderly January gives each check its good result: numbers without a gap, depreciation
    // done, nothing unreviewed.
    OrderlyMonth("200401");
    // Reads the page afresh each time and joins topic and result, so that one comparison covers
    // both. The log number and the right must be 80 on every call.
    const auto page = [&] {
        int log = 0;
        QString right, title;
        QList<CDataInfoItem> items;
        gd.FillDataInfoPage(Db(), QStringLiteral("2004"), QStringLiteral("01"), log, right, title, items);
        EXPECT_EQ(title, QStringLiteral("固定资产账务信息"));
        EXPECT_EQ(log, 80);
        EXPECT_EQ(right, QStringLiteral("80"));
        QStringList lines;
        for (const CDataInfoItem& i : items)
            lines.append(i.sTopic + u'=' + i.sResult);
        return lines;
    };
    QStringList lines = page();
    EXPECT_EQ(lines.mid(0, 5), QStringList({"是否计提固定资产折旧=计提", "是否使用固定资产国家标准分类（国标分类）=不使用",
                                            "年度结转时是否保留历年固定资产业务记录=保留",
                                            "固定资产模块与复式账模块是否连接=不连接", "固定资产图片大小控制=100KB以内"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("本年度业务号是否连续=连续")));
    EXPECT_TRUE(lines.contains(QStringLiteral("本月折旧计提情况=已提")));
    EXPECT_TRUE(lines.contains(QStringLiteral("截止本月末未复核卡片业务=无")));
    EXPECT_FALSE(lines.join(u'|').contains(QStringLiteral("会计处理情况")));
    // Kept so that the last step can check for exactly one entry more, whatever the total is.
    const int items = int(lines.size());
    // The national categories join only while they are used.
    Param(1, "1");
    EXPECT_EQ(page().size(), items + 1);
}

KX_INSTANTIATE_BACKENDS(GdDataTypeTest);
