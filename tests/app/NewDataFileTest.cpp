// New data files of a book on every back end: the year proposed, the refusals, a first year,
// the carry-forward into the next year (and when it must not happen), a copy under a new
// year, an example file as the template, and the automatic new year.

#include "AppFixture.h"
#include "KxClock.h"
#include "KxOperaters.h"
#include "RegistryKey.h"
#include "NewDataFile.h"
#include "ScriptedPrompt.h"
#include "SysCsParam.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

// A module whose checks and carrying a test decides.
class CCarryModule : public CKxDataType
{
public:
    // The type's name comes back in the module's refusals: "存货" is shown as "<存货模块>" at the head
    // of the message, which is the text the carry-forward tests expect.
    void RegisterTemplates() override
    {
        m_nType = 7;
        m_strName = QString::fromUtf8("存货");
    }
    // One item, number 1. Its caption is put before the module's own message when carrying fails,
    // giving "存货档案：复制失败".
    void GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables) override
    {
        numbers << 1;
        captions << QString::fromUtf8("存货档案");
        tables << QString();
    }
    // The message is filled in even when the check passes, so a caller must go by the return
    // value: with `check` at 0 the carry goes on although the text has been set, with -1 it is
    // refused and the text is shown.
    int CheckCarryForward(int, const QString&, const QString&, int, CKxDatabase*, QString* message) override
    {
        *message = QString::fromUtf8("本月未结账");
        return check;
    }
    // Neither database is touched, so nothing the tests find in a new year was put there by this
    // module.
    bool CarryToNewYear(int, CKxDatabase*, CKxDatabase*, QString* message) override
    {
        if (failCarry)
            *message = QString::fromUtf8("复制失败");
        return !failCarry;
    }
    // Failing here stops the filling of a new file after its creation has begun, which is the
    // moment a half-made file could be left behind. The base is not called in that case.
    bool AddFormulaVariables(CKxDatabase* db, int year) override
    {
        return !failInit && CKxDataType::AddFormulaVariables(db, year);
    }
    // Result of CheckCarryForward: 0 lets the carry go on, -1 refuses it.
    int check = 0;
    // Makes CarryToNewYear fail, which is reached only after the checks of the modules have
    // passed.
    bool failCarry = false;
    bool failInit = false;
};

class NewDataFileTest : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be asked for here before anything is claimed on a server that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The clock stands at 1 June 2024, so "this year" is 2024 whenever the tests are run.
        m_clock = std::make_unique<KxClock::Scoped>(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
        // Each test keeps to a book of its own on the shared server: the book number is taken
        // by creating a marker database of that number, which only one test can create.
        if (IsServer()) {
            for (int tries = 0; tries < 50 && m_location.isEmpty(); ++tries) {
                // bounded(8999) gives 0 to 8998, so the numbers run from 1000 to 9998 and have
                // four digits. A number already taken makes CreateDatabase fail, and the loop
                // draws another.
                const QString number = QString::number(1000 + QRandomGenerator::global()->bounded(8999));
                if (CKxDatabase(Kind()).CreateDatabase(Marker(number), ConnectInfo(Params())))
                    m_location = number;
            }
            ASSERT_FALSE(m_location.isEmpty()) << "no free book number on the test server";
        } else {
            // Without a server the location is a folder instead of a book number, and a temporary
            // one needs no claiming.
            m_location = KxTest::TempPath(QStringLiteral("book"));
            QDir().mkpath(m_location);
        }
    }
    // The prefix differs from the "vuz" of the data files, so the marker is not matched by the
    // query in TearDown and has to be dropped by name.
    static QString Marker(const QString& number) { return QStringLiteral("kxbook") + number; }
    void TearDown() override
    {
        // The location is empty when SetUp stopped early. Going on then would turn the pattern
        // below into "vuz%", which matches the data files of every book on the server.
        if (IsServer() && !m_location.isEmpty()) {
            CKxDatabase master(Kind());
            CKxConnectInfo info = ConnectInfo(Params());
            if (master.Open(QStringLiteral("master"), info)) {
                QStringList names[1];
                // For book 1234 the pattern is "vuz1234%", which takes in all its years, those
                // made by a test that then failed included.
                master.QueryStringColumns(QStringLiteral("Select datname From pg_database Where datname Like ?"),
                                          QString(), QVariantList{QStringLiteral("vuz%1%").arg(m_location)}, names, 1);
                master.Close();
                for (const QString& name : std::as_const(names[0]))
                    EXPECT_TRUE(CKxDatabase(Kind()).DropDatabase(name, info)) << name.toStdString();
            }
            // The marker goes after the years: while it exists no other test can claim the number
            // and meet files that are still being dropped.
            EXPECT_TRUE(CKxDatabase(Kind()).DropDatabase(Marker(m_location), info));
        }
        m_clock.reset();
        AppDbTest::TearDown();
    }
    // The check captures the fixture and not a password, so `m_typed` may still be changed after
    // the job is made, up to the moment Create asks. A job must not outlive the fixture. The
    // question about opening is switched off, so that a script needs it only where a test turns it
    // on again.
    std::unique_ptr<CNewDataFile> Job(const QString& year, bool automatic = false)
    {
        auto job = std::make_unique<CNewDataFile>(Kind(), QString(), ConnectInfo(Params()), automatic);
        job->m_strLocation = m_location;
        job->m_strYear = year;
        job->m_bAskToOpen = false;
        job->SetPasswordCheck([this](const QString& prompt, const CKxOperaters& admin) {
            m_prompts.append(prompt);
            return admin.VerifyPassword(m_typed);
        });
        return job;
    }
    // A throwaway job makes the name, so the tests follow the program's own naming on both kinds
    // of back end instead of repeating it.
    QString Name(const QString& year) { return Job(year)->MakeDataName(year); }
    bool Exists(const QString& year) { return CKxDatabase(Kind()).DatabaseExists(Name(year), ConnectInfo(Params())); }
    std::unique_ptr<CKxDatabase> Open(const QString& year)
    {
        // ASSERT_TRUE cannot be used in a function that returns a value. On failure the caller
        // gets an object that is not null but not open either.
        auto db = std::make_unique<CKxDatabase>(Kind());
        EXPECT_TRUE(db->Open(Name(year), ConnectInfo(Params()))) << Name(year).toStdString();
        return db;
    }
    // A first year of the book, its administrator's password set.
    void MakeFirstYear(const QString& year, const QString& password = QString())
    {
        // A first year asks one question. The carry-forward question and the password belong to a
        // book that already has the year before.
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QString::fromUtf8("真的要创建吗？"), IDYES);
        // A failed assertion leaves this helper only, not the test that called it.
        ASSERT_TRUE(Job(year)->Create());
        prompt.Verify();
        if (!password.isEmpty()) {
            // The administrator sets his own password.
            auto db = Open(year);
            // The operator is put back afterwards because the context is shared: what the test
            // does next must not run as 101 by accident.
            const QString previous = KxContext().GetOperatorCode();
            KxContext().SetOperator(QStringLiteral("101"), QString());
            EXPECT_TRUE(CKxOperaters::ChangePassword(QStringLiteral("101"), password, db.get()));
            KxContext().SetOperator(previous, QString());
        }
    }
    // SysTab.MM counts the closed months: 0 in a year still open, 12 in one that is locked. The
    // file is opened anew for each call, so the answer is what was really stored and not what an
    // earlier connection remembers.
    int MonthsClosed(const QString& year) { return Open(year)->QueryIntAndCount(QStringLiteral("Max(MM) From SysTab")); }

    // Held by the fixture so that the fixed time lasts for the whole test.
    std::unique_ptr<KxClock::Scoped> m_clock;
    // A four-digit book number on a server, otherwise a folder. It stays empty until SetUp has
    // claimed one, and TearDown relies on that.
    QString m_location;
    // The password given at the next check; a test sets it before it calls Create.
    QString m_typed;
    // The questions of the password check from all jobs of the test, in order, so a test can see
    // both the wording and how often it was asked.
    QStringList m_prompts;
};


TEST_P(NewDataFileTest, TheYearAfterTheNewestFileIsProposedAndExamplesOnlyForAFirstYear)
{
    // One job proposes twice, so the second proposal has to replace the 2024 that the first left
    // in `m_strYear`.
    auto job = Job(QString());
    job->ProposeYear();
    EXPECT_EQ(job->m_strYear, QStringLiteral("2024")) << "an empty book starts this year";
    EXPECT_FALSE(job->m_bPreviousExists);
    EXPECT_TRUE(job->m_bExamplesEnabled);

    // These databases have no tables: the proposal goes by which files exist and not by what they
    // hold. The highest is 2005, so 2006 follows, although the clock says 2024.
    for (const char* year : {"2004", "2005"}) {
        CKxDatabase db(Kind());
        ASSERT_TRUE(db.CreateDatabase(Name(QLatin1String(year)), ConnectInfo(Params())));
    }
    job->ProposeYear();
    EXPECT_EQ(job->m_strYear, QStringLiteral("2006"));
    EXPECT_TRUE(job->m_bPreviousExists);
    EXPECT_FALSE(job->m_bExamplesEnabled);
    if (IsServer()) {
        const int next = job->NextFreeBookNumber().toInt();
        // Greater and not equal to the next number, since other tests may hold higher books on the
        // shared server at the same time.
        EXPECT_GT(next, m_location.toInt()) << "the next book follows the highest";
    }
}

TEST_P(NewDataFileTest, WrongYearsBooksAndExistingFilesAreRefused)
{
    CScriptedPrompt prompt;
    // The year is refused before the creation question, and the focus goes to the field that is
    // wrong.
    auto job = Job(QStringLiteral("1899"));
    prompt.ExpectMessage(QString::fromUtf8("年度有误！"), IDOK, MB_ICONHAND);
    EXPECT_FALSE(job->Create());
    EXPECT_EQ(job->GetFocusControl(), CNewDataFile::kYearControl);
    if (IsServer()) {
        // A good year this time, so that the book number is what gets refused. Without a server
        // the location is a folder and has no such number.
        job = Job(QStringLiteral("2024"));
        job->m_strLocation = QStringLiteral("0000");
        prompt.ExpectMessage(QString::fromUtf8("序号有误！"), IDOK, MB_ICONHAND);
        EXPECT_FALSE(job->Create());
        EXPECT_EQ(job->GetFocusControl(), CNewDataFile::kLocationControl);
    }
    // The refusals are settled here, before MakeFirstYear runs a script of its own.
    prompt.Verify();

    MakeFirstYear(QStringLiteral("2024"));
    // An existing file is refused at once: the creation question is not in the script.
    prompt.ExpectMessage(QString::fromUtf8("下列数据文件已存在：\n") + Name(QStringLiteral("2024")), IDOK, MB_ICONHAND);
    EXPECT_FALSE(Job(QStringLiteral("2024"))->Create());
    // No answer but Yes makes nothing.
    prompt.ExpectMessage(QString::fromUtf8("真的要创建吗？"), IDCANCEL);
    EXPECT_FALSE(Job(QStringLiteral("2030"))->Create());
    prompt.Verify();
    EXPECT_FALSE(Exists(QStringLiteral("2030")));
}

TEST_P(NewDataFileTest, AFirstYearIsANewFileReadyToOpen)
{
    CScriptedPrompt prompt;
    auto job = Job(QStringLiteral("2024"));
    // Adds the second question. Answering Yes sets `m_bOpenNow` and no more; opening the file is
    // left to the caller, which is why the test opens it itself below.
    job->m_bAskToOpen = true;
    prompt.ExpectMessage(QString::fromUtf8("真的要创建吗？"), IDYES);
    prompt.ExpectMessage(QString::fromUtf8("创建成功！要立即打开进行初始设置吗？"), IDYES);
    ASSERT_TRUE(job->Create());
    prompt.Verify();
    EXPECT_TRUE(job->m_bOpenNow);
    EXPECT_EQ(job->m_strNewFile, Name(QStringLiteral("2024")));
    auto db = Open(QStringLiteral("2024"));
    EXPECT_EQ(db->QueryIntAndCount(QStringLiteral("Max(PY) From SysTab")), 2024);
    // The two operators of a new file, 101 and 102.
    EXPECT_EQ(db->CountRecords(QStringLiteral("OPR")), 2);
    // Starting values that no stamp holds, so the figures below must have come from the file.
    int kind = -1;
    int version = 0;
    int revision = 0;
    EXPECT_EQ(ReadDataVersionStamp(db.get(), &kind, &version, &revision), 1);
    // Version 12 and revision 11 in one comparison: 12 * 100 + 11 = 1211.
    EXPECT_EQ(version * 100 + revision, 1211);
}

TEST_P(NewDataFileTest, TheNextYearCarriesThePreviousOneAndLocksIt)
{
    // Registered with all its switches off, the module lets both the check and the carrying pass.
    CCarryModule module;
    module.Register();
    MakeFirstYear(QStringLiteral("2024"), QStringLiteral("abc"));
    {
        // The block closes this connection before Create copies and carries the file. The name and
        // the unit are marks to look for in the next year.
        auto previous = Open(QStringLiteral("2024"));
        ASSERT_TRUE(previous->Execute(QStringLiteral("Update SysTab Set NA='甲公司'")));
        ASSERT_TRUE(previous->Execute(QStringLiteral("Insert Into KXDW(KNO,NA) Values('01','一分厂')")));
    }
    // Set as "abc" and typed in capitals: the check ignores case. A different letter is still
    // refused, as AWrongAdministratorPasswordMakesNothing shows.
    m_typed = QStringLiteral("ABC");
    CScriptedPrompt prompt;
    const QString newFile = Name(QStringLiteral("2025"));
    // The order matters: creation, the offer to carry, two notices that the data was copied first,
    // the last question, the result. The texts may be fragments of the message, as the shorter
    // ones for the same notices in other tests show.
    prompt.ExpectMessage(QString::fromUtf8("真的要创建吗？"), IDYES);
    prompt.ExpectMessage(QString::fromUtf8("年度文件“%1” 创建成功！\n\n要执行2024─→2025年数据结转吗？").arg(newFile), IDYES);
    prompt.ExpectMessage(QString::fromUtf8("执行操作前系统已将数据文件原样拷贝成"), IDOK);
    prompt.ExpectMessage(QString::fromUtf8("执行此操作前，已为你作了一次数据备份"), IDOK);
    prompt.ExpectMessage(QString::fromUtf8("你真的要执行年度数据结转吗？"), IDYES);
    prompt.ExpectMessage(QString::fromUtf8("结转完毕！"), IDOK, MB_ICONINFORMATION);
    auto job = Job(QStringLiteral("2025"));
    ASSERT_TRUE(job->Create());
    prompt.Verify();
    // One question in all, and it names the previous year: whoever locks 2024 has to be the
    // administrator of 2024.
    EXPECT_EQ(m_prompts, QStringList{QString::fromUtf8("请录入2024年度系统管理员的密码：")});

    auto next = Open(QStringLiteral("2025"));
    EXPECT_EQ(next->QueryIntAndCount(QStringLiteral("Max(PY) From SysTab")), 2025);
    // The months start at 0 again, while the name, the unit and the operators come over from 2024.
    EXPECT_EQ(next->QueryIntAndCount(QStringLiteral("Max(MM) From SysTab")), 0);
    EXPECT_EQ(next->QueryStringAndCount(QStringLiteral("max(NA) From SysTab")), QString::fromUtf8("甲公司"));
    EXPECT_EQ(next->CountRecords(QStringLiteral("KXDW")), 1);
    CKxOperaters admin;
    ASSERT_EQ(admin.LoadByKeyDefault(next.get(), QStringLiteral("101"), nullptr, 0, nullptr, -1), 1);
    EXPECT_TRUE(admin.VerifyPassword(QStringLiteral("abc"))) << "the administrator keeps his password";
    // Closes 2025 before the previous year is opened to read its months.
    next.reset();
    EXPECT_EQ(MonthsClosed(QStringLiteral("2024")), 12) << "the previous year is locked";
}

TEST_P(NewDataFileTest, AFirstYearWhoseDefaultsFailLeavesNoFile)
{
    CCarryModule module;
    module.Register();
    // AddFormulaVariables now fails after the user has said Yes, so the refusal comes while the
    // file is being filled and Create has to take it away again.
    module.failInit = true;
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("真的要创建吗？"), IDYES);
    prompt.ExpectMessage(QString::fromUtf8("创建下列数据文件失败"), IDOK, MB_ICONHAND);
    auto job = Job(QStringLiteral("2024"));
    EXPECT_FALSE(job->Create());
    prompt.Verify();
    // The name is emptied as well, so a caller cannot try to open a file that is gone.
    EXPECT_TRUE(job->m_strNewFile.isEmpty());
    EXPECT_FALSE(Exists(QStringLiteral("2024")));
}

TEST_P(NewDataFileTest, ACarryForwardThatCannotCompleteLeavesNoFileAndNoLock)
{
    CCarryModule module;
    module.Register();
    // No password is set and none is typed, so the password check passes and the attempts below
    // fail for the reason under test.
    MakeFirstYear(QStringLiteral("2024"));
    CScriptedPrompt prompt;

    // A module refuses: nothing is carried, the new file goes.
    module.check = -1;
    // The script stops at the refusal: the last question is not asked once a module has said no.
    // The backup notices come first, so the copies are made before the modules are checked.
    prompt.ExpectMessage(QString::fromUtf8("真的要创建吗？"), IDYES);
    prompt.ExpectMessage(QString::fromUtf8("要执行2024─→2025年数据结转吗？"), IDYES);
    prompt.ExpectMessage(QString::fromUtf8("原样拷贝成"), IDOK);
    prompt.ExpectMessage(QString::fromUtf8("已为你作了一次数据备份"), IDOK);
    prompt.ExpectMessage(QString::fromUtf8("<存货模块>\n本月未结账\n\n不能执行结转！"), IDOK, MB_ICONHAND);
    auto job = Job(QStringLiteral("2025"));
    EXPECT_TRUE(job->Create()) << "the dialog closes; the caller finds no file";
    EXPECT_TRUE(job->m_strNewFile.isEmpty());
    prompt.Verify();
    EXPECT_FALSE(Exists(QStringLiteral("2025")));
    EXPECT_EQ(MonthsClosed(QStringLiteral("2024")), 0);

    // A module's items fail to carry: no "结转完毕！", no half-made year.
    module.check = 0;
    // The checks pass now, so the last question does appear, and the failure comes in the middle
    // of the carrying. The same year can be tried again because the first attempt left no file;
    // otherwise this would be refused as already existing.
    module.failCarry = true;
    prompt.ExpectMessage(QString::fromUtf8("真的要创建吗？"), IDYES);
    prompt.ExpectMessage(QString::fromUtf8("要执行2024─→2025年数据结转吗？"), IDYES);
    prompt.ExpectMessage(QString::fromUtf8("原样拷贝成"), IDOK);
    prompt.ExpectMessage(QString::fromUtf8("已为你作了一次数据备份"), IDOK);
    prompt.ExpectMessage(QString::fromUtf8("你真的要执行年度数据结转吗？"), IDYES);
    prompt.ExpectMessage(QString::fromUtf8("<存货模块>\n存货档案：复制失败"), IDOK, MB_ICONHAND);
    EXPECT_TRUE(Job(QStringLiteral("2025"))->Create());
    prompt.Verify();
    EXPECT_FALSE(Exists(QStringLiteral("2025")));
    // Still 0: the previous year is locked after the carrying has succeeded, not before.
    EXPECT_EQ(MonthsClosed(QStringLiteral("2024")), 0);

    // Declining the carry-forward keeps the new year as a first year of its own.
    prompt.ExpectMessage(QString::fromUtf8("真的要创建吗？"), IDYES);
    // No notices and no last question follow a No. `failCarry` is still set, so a carry attempted
    // here would show itself by failing.
    prompt.ExpectMessage(QString::fromUtf8("要执行2024─→2025年数据结转吗？"), IDNO);
    EXPECT_TRUE(Job(QStringLiteral("2025"))->Create());
    prompt.Verify();
    EXPECT_TRUE(Exists(QStringLiteral("2025")));
    EXPECT_EQ(Open(QStringLiteral("2025"))->QueryIntAndCount(QStringLiteral("Max(PY) From SysTab")), 2025);
    EXPECT_EQ(MonthsClosed(QStringLiteral("2024")), 0);
}

TEST_P(NewDataFileTest, AWrongAdministratorPasswordMakesNothing)
{
    MakeFirstYear(QStringLiteral("2024"), QStringLiteral("abc"));
    // One letter off. The script holds the creation question and no offer to carry, so the
    // password is checked between the two and nothing has been made by then.
    m_typed = QStringLiteral("abd");
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("真的要创建吗？"), IDYES);
    EXPECT_FALSE(Job(QStringLiteral("2025"))->Create());
    prompt.Verify();
    EXPECT_FALSE(Exists(QStringLiteral("2025")));
}

TEST_P(NewDataFileTest, ACopyUnderANewYearKeepsThePasswordsAndStartsTheLogAndMonthsEmpty)
{
    MakeFirstYear(QStringLiteral("2024"), QStringLiteral("abc"));
    {
        // A row in the period table of the source; without it the empty table in the copy would
        // prove nothing.
        auto source = Open(QStringLiteral("2024"));
        ASSERT_TRUE(source->Execute(
            QStringLiteral("Insert Into VRKMONTH(nType,YY,MM,T0,T1) Values(1,'2024','01','20231226','20240125')")));
    }
    auto job = Job(QStringLiteral("2030"));
    job->m_nMode = CNewDataFile::ModeCopy;
    // The source is named as a whole file and the new year need not follow it: 2024 is copied to
    // 2030.
    job->m_strSource = Name(QStringLiteral("2024"));
    m_typed = QStringLiteral("abc");
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("真的要创建吗？"), IDYES);
    // A copy is not a carry-forward: after the creation question comes the result, with no offer
    // to carry and no backup notice.
    prompt.ExpectMessage(QString::fromUtf8("创建成功！"), IDOK, MB_ICONINFORMATION);
    ASSERT_TRUE(job->Create());
    prompt.Verify();
    EXPECT_EQ(m_prompts.size(), 1) << "a copy is made by the source's administrator";
    auto copy = Open(QStringLiteral("2030"));
    EXPECT_EQ(copy->QueryIntAndCount(QStringLiteral("Max(PY) From SysTab")), 2030);
    EXPECT_EQ(copy->CountRecords(QStringLiteral("VRKMONTH")), 0);
    CKxOperaters admin;
    ASSERT_EQ(admin.LoadByKeyDefault(copy.get(), QStringLiteral("101"), nullptr, 0, nullptr, -1), 1);
    EXPECT_TRUE(admin.VerifyPassword(QStringLiteral("abc")));
    // Rules out that the copy got a fresh administrator, or that the check accepts anything.
    EXPECT_FALSE(admin.VerifyPassword(QString()));
}

TEST_P(NewDataFileTest, AnExampleFileIsTheTemplateOfAFirstYear)
{
    // Examples are data files of this program's version in the example folder.
    const QString examples = KxTest::TempPath(QStringLiteral("examples"));
    QDir().mkpath(examples + QStringLiteral("/sub"));
    {
        // Examples are of kind 0 on every back end, so on a server this test also fills a server
        // book from a file.
        CNewDataFile maker(0, QString(), CKxConnectInfo(), false);
        // One folder below the example path, so the example is found only if the search goes into
        // subfolders.
        maker.m_strLocation = examples + QStringLiteral("/sub");
        maker.m_strYear = QStringLiteral("2020");
        maker.m_bAskToOpen = false;
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QString::fromUtf8("真的要创建吗？"), IDYES);
        ASSERT_TRUE(maker.Create());
        CKxDatabase db(0);
        ASSERT_TRUE(db.Open(maker.m_strNewFile));
        ASSERT_TRUE(db.Execute(QStringLiteral("Update SysTab Set NA='范例公司'")));
        ASSERT_TRUE(db.Execute(QStringLiteral("Insert Into KXDW(KNO,NA) Values('01','范例单位')")));
        // The template's periods belong to 2020. This row shows later that they are not taken
        // over.
        ASSERT_TRUE(db.Execute(QStringLiteral("Insert Into VRKMONTH(nType,YY,MM,T0,T1) Values(1,'2020','01','20191226','20200125')")));
        // Another one written by an older program is not offered.
        ASSERT_TRUE(db.CloneDatabase(examples + QStringLiteral("/2019.vuz")));
        CKxDatabase old(0);
        ASSERT_TRUE(old.Open(examples + QStringLiteral("/2019.vuz")));
        // Version 11, revision 3, lower than the 12 and 11 the program writes.
        ASSERT_TRUE(old.Execute(QStringLiteral("Update SYSCSTAB Set CsVal='11  3' Where Cs=9133 And CsN=1")));
    }
    // Written before Initialise, which looks for the examples under this path.
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("ExamplePath"), examples));
    auto job = Job(QString());
    job->Initialise();
    // Set again after Initialise, so that the year is proposed for the test's own book whatever
    // Initialise chose.
    job->m_strLocation = m_location;
    job->ProposeYear();
    // One entry stands before the example, which is at index 1; the older file would have made it
    // three. The text is the name in the book's row and the year, "范例公司(2020)".
    ASSERT_EQ(job->m_examplePaths.size(), 2);
    EXPECT_EQ(job->m_exampleTexts[1], QString::fromUtf8("范例公司(2020)"));
    job->m_nExample = 1;
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("真的要创建吗？"), IDYES);
    // The template is asked about by its path after the creation question, and a first year still
    // asks for no password.
    prompt.ExpectMessage(QString::fromUtf8("想使用＜%1＞作为新建数据文件的模板吗？").arg(job->m_examplePaths[1]), IDYES);
    ASSERT_TRUE(job->Create());
    prompt.Verify();
    auto db = Open(QStringLiteral("2024"));
    // The year 2020 of the template is replaced by 2024 in the one book row, while its name and
    // units are kept and the periods are emptied.
    EXPECT_EQ(db->QueryIntAndCount(QStringLiteral("Max(PY) From SysTab")), 2024);
    EXPECT_EQ(db->QueryStringAndCount(QStringLiteral("max(NA) From SysTab")), QString::fromUtf8("范例公司"));
    EXPECT_EQ(db->CountRecords(QStringLiteral("KXDW")), 1);
    EXPECT_EQ(db->CountRecords(QStringLiteral("VRKMONTH")), 0);
    EXPECT_EQ(db->CountRecords(QStringLiteral("SysTab")), 1);
}

TEST_P(NewDataFileTest, TheAutomaticNewYearAsksOnceAndNeedsAPreviousYear)
{
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("应该选择一个存在的账套！"), IDOK, MB_ICONHAND);
    // The book has no year yet. The automatic job refuses where the ordinary one would make a
    // first year.
    EXPECT_FALSE(Job(QStringLiteral("2025"), true)->Create());
    prompt.Verify();

    MakeFirstYear(QStringLiteral("2024"));
    const QString newFile = Name(QStringLiteral("2025"));
    // One question stands for both the creation and the carrying. The backup notices still come,
    // but the last question before the carrying is gone.
    prompt.ExpectMessage(QString::fromUtf8("真的要创建新年度文件“%1” ，并执行2024─→2025年数据结转吗？").arg(newFile), IDYES);
    prompt.ExpectMessage(QString::fromUtf8("原样拷贝成"), IDOK);
    prompt.ExpectMessage(QString::fromUtf8("已为你作了一次数据备份"), IDOK);
    prompt.ExpectMessage(QString::fromUtf8("结转完毕！"), IDOK);
    ASSERT_TRUE(Job(QStringLiteral("2025"), true)->Create());
    prompt.Verify();
    // The lock on the previous year is the same as after the ordinary way.
    EXPECT_EQ(MonthsClosed(QStringLiteral("2024")), 12);
}

// The TEST_P bodies above are patterns; they run once for each back end named by this.
KX_INSTANTIATE_BACKENDS(NewDataFileTest);
