// The report catalogue: renaming, renumbering, deleting, copying and pasting, each one
// transaction that a clash rolls back whole.

#include "ReportFixture.h"

namespace {

class ReportCatalogueTest : public ReportDbTest
{
protected:
    // Adds a catalogue row only, with no values and no check that the master exists. A failed
    // insert ends this helper, not the calling test.
    void AddSub(int no, const QString& sub, const QString& name = QString::fromUtf8("月"))
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,'')"),
                                  QString(), {no, sub, name}));
    }
    // Sorted here as plain strings, so expectations do not depend on the order the database
    // returns: 010 comes before 02, and 02 before 02\05.
    QStringList SubNumbers(int no)
    {
        QList<CReportCatalogueEntry> list;
        CReportCatalogueEntry::LoadList(2, list, Db(), no);
        QStringList out;
        for (const auto& e : list)
            out << e.sSubNo;
        out.sort();
        return out;
    }
};

TEST_P(ReportCatalogueTest, RenumberingOntoAnExistingReportChangesNothing)
{
    CKxbbData a = MakeSheet(1, 1, QStringLiteral("A"));
    CKxbbData b = MakeSheet(1, 1, QStringLiteral("B"));
    Store(a, 3);
    Store(b, 5);
    CReportCatalogueEntry old;
    ASSERT_TRUE(old.Load(3, QString(), Db()));
    // Update takes the wanted entry and the one as stored. Keeping the old entry untouched lets
    // the same pair be tried again after the refusal.
    CReportCatalogueEntry moved = old;
    moved.nNo = 5;
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("该报表已存在！"));
    EXPECT_FALSE(moved.Update(old, Db()));
    prompt.Verify();
    // Both sides are checked: report 3 still has its row and report 5 still bears its own name.
    EXPECT_EQ(Rows(QStringLiteral("bbInfo"), QStringLiteral("Where nNo=3")), 1);
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("rtrim(sNa) From bbInfo Where nNo=5")), QStringLiteral("B"));

    // Renumbering to a free number moves every table's rows.
    moved.nNo = 9;
    // Name and number change in one update. The master's own catalogue row is the one with an
    // empty sub-number, and it must take the new name as well.
    moved.sNa = QStringLiteral("A2");
    ASSERT_TRUE(moved.Update(old, Db()));
    for (const char* t : {"bbInfo", "bbInfo1", "bbInfo3", "bbInfo5", "bbInfo7"})
        EXPECT_EQ(Rows(QString::fromLatin1(t), QStringLiteral("Where nNo=3")), 0) << t;
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("rtrim(sNa) From bbInfo7 Where nNo=9 And sSubNo=''")),
              QStringLiteral("A2"));
}

TEST_P(ReportCatalogueTest, RenamingASubReportCarriesItsDescendantsAndRefusesLongNumbers)
{
    CKxbbData a = MakeSheet(1, 1);
    Store(a, 1);
    // 010 begins with the same characters as 01 but is no descendant, which needs a backslash
    // after the parent's number. A bare prefix match would wrongly carry it along.
    for (const char* s : {"01", "01\\05", "01\\06", "010"})
        AddSub(1, QString::fromLatin1(s));
    // Two units hold values for the same sub-report, so two rows have to follow it to 02\05.
    StoreValues(1, QStringLiteral("01\\05"), QStringLiteral("u1"), {{{0, 0}, QStringLiteral("5")}});
    StoreValues(1, QStringLiteral("01\\05"), QStringLiteral("u2"), {{{0, 0}, QStringLiteral("6")}});
    CReportCatalogueEntry old;
    ASSERT_TRUE(old.Load(1, QStringLiteral("01"), Db()));
    CReportCatalogueEntry renamed = old;
    renamed.sSubNo = QStringLiteral("02");
    ASSERT_TRUE(renamed.Update(old, Db()));
    EXPECT_EQ(SubNumbers(1), (QStringList{QStringLiteral("010"), QStringLiteral("02"), QStringLiteral("02\\05"),
                                          QStringLiteral("02\\06")}));
    EXPECT_EQ(Rows(QStringLiteral("bbInfo6"), QStringLiteral("Where sSubNo='02\\05'")), 2);

    // 13 characters plus the 4 of "02\05" less 2 is not below 16.
    renamed.Clear();
    ASSERT_TRUE(old.Load(1, QStringLiteral("02"), Db()));
    renamed = old;
    // The length that counts is that of the descendants: 02\05 would become 1234567890123\05, 13 +
    // 3 = 16 characters, although the new number by itself is shorter.
    renamed.sSubNo = QStringLiteral("1234567890123");
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("修改成目标表号后表号超长！"));
    EXPECT_FALSE(renamed.Update(old, Db()));
    prompt.Verify();
    EXPECT_TRUE(SubNumbers(1).contains(QStringLiteral("02")));

    // Deleting 02 takes its descendants and their values, not 010.
    ASSERT_TRUE(CReportCatalogueEntry::Delete(1, QStringLiteral("02"), Db()));
    EXPECT_EQ(SubNumbers(1), QStringList{QStringLiteral("010")});
    // Counted over the whole table: the only values stored were those of 02\05.
    EXPECT_EQ(Rows(QStringLiteral("bbInfo6")), 0);
}

TEST_P(ReportCatalogueTest, CopyGetsTheNextNumberAndOnePrefix)
{
    CKxbbData a = MakeSheet(2, 2, QStringLiteral("利润表"));
    Store(a, 3);
    AddSub(3, QStringLiteral("1"));
    // One value of unit 01, which has to survive two copies in a row, from 3 to 4 and from 4 to 5.
    StoreValues(3, QStringLiteral("1"), QStringLiteral("01"), {{{1, 1}, QStringLiteral("42")}});
    int first = 0, second = 0;
    ASSERT_TRUE(CReportCatalogueEntry::CopyReport(3, first, Db(), Db()));
    EXPECT_EQ(first, 4);
    // Copies the copy. Report 4 already carries the prefix, so report 5 must show it once, not
    // twice.
    ASSERT_TRUE(CReportCatalogueEntry::CopyReport(first, second, Db(), Db()));
    EXPECT_EQ(second, 5);
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("rtrim(sNa) From bbInfo Where nNo=5")),
              QString::fromUtf8("复件_利润表"));
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("rtrim(sValue) From bbInfo6 Where nNo=5 And HDO='01'")),
              QStringLiteral("42"));
    EXPECT_EQ(SubNumbers(5), QStringList{QStringLiteral("1")});
}

TEST_P(ReportCatalogueTest, PastedStructureGoesBelowTheTargetAndSkipsLongNumbers)
{
    CKxbbData a = MakeSheet(1, 1);
    Store(a, 3);
    Store(a, 7);
    ASSERT_TRUE(CReportCatalogueEntry::CreateMonthSubReports(3, QString(), Db()));
    // Fits in report 3 with 12 characters, but below 2004 it would be 2004\12\123456789, 17
    // characters, and is left out without failing the paste.
    AddSub(3, QStringLiteral("12\\123456789"));
    AddSub(7, QStringLiteral("2004"), QString::fromUtf8("年"));
    ASSERT_TRUE(CReportCatalogueEntry::PasteSubReportStructure(3, QString(), 7, QStringLiteral("2004"), Db(), Db()));
    const QStringList numbers = SubNumbers(7);
    // The twelve months plus the target 2004 itself.
    EXPECT_EQ(numbers.size(), 13);
    EXPECT_TRUE(numbers.contains(QStringLiteral("2004\\12")));
    EXPECT_FALSE(numbers.contains(QStringLiteral("2004\\12\\123456789")));
    EXPECT_EQ(Rows(QStringLiteral("bbInfo6")), 0) << "only catalogue rows";
}

TEST_P(ReportCatalogueTest, MonthSubReportsAreMadeOnce)
{
    CKxbbData a = MakeSheet(1, 1);
    Store(a, 3);
    ASSERT_TRUE(CReportCatalogueEntry::CreateMonthSubReports(3, QString(), Db()));
    EXPECT_EQ(SubNumbers(3).size(), 12);
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("该表已有子表！"));
    // The twelve sub-reports made above are what stops the second call.
    EXPECT_FALSE(CReportCatalogueEntry::CreateMonthSubReports(3, QString(), Db()));
    prompt.ExpectMessage(QString::fromUtf8("该表子表的长度不够！"));
    // 13 characters, a backslash and a two-digit month would come to 16, the same length that
    // renaming refuses.
    EXPECT_FALSE(CReportCatalogueEntry::CreateMonthSubReports(3, QStringLiteral("1234567890123"), Db()));
    prompt.Verify();
}

TEST_P(ReportCatalogueTest, NewYearGetsFormatsAndCatalogueWithoutValues)
{
    CKxbbData a = MakeSheet(1, 1);
    Store(a, 3);
    AddSub(3, QStringLiteral("1"));
    StoreValues(3, QStringLiteral("1"), QString(), {{{0, 0}, QStringLiteral("1")}});
    const KxBackendParams p = MakeExtraDatabase();
    CKxDatabase* next = OpenDatabase(p);
    ASSERT_TRUE(next);
    // The new database starts without the report tables, so they are created before anything is
    // carried over.
    ASSERT_TRUE(CreateOrUpgradeReportTables(next));
    CBbDataType module;
    QString message;
    ASSERT_TRUE(module.CarryToNewYear(0, Db(), next, &message));
    // The master's row and that of sub-report 1.
    EXPECT_EQ(next->CountRecords(QStringLiteral("bbInfo7")), 2);
    // The master's cell texts and, below, the sub-report values stay behind, while the format row
    // in bbInfo is carried over.
    EXPECT_EQ(next->CountRecords(QStringLiteral("bbInfo5")), 0);
    EXPECT_EQ(next->CountRecords(QStringLiteral("bbInfo")), 1);
    EXPECT_EQ(next->CountRecords(QStringLiteral("bbInfo6")), 0);
}

TEST_P(ReportCatalogueTest, UnitImportStopsOnTwoReportsOfOneName)
{
    CKxbbData a = MakeSheet(1, 1, QStringLiteral("同名"));
    // The same sheet stored under two numbers gives two reports of one name in the source; the
    // target is empty, so the clash is not there.
    Store(a, 1);
    Store(a, 2);
    const KxBackendParams p = MakeExtraDatabase();
    CKxDatabase* target = OpenDatabase(p);
    ASSERT_TRUE(target);
    ASSERT_TRUE(CreateOrUpgradeReportTables(target));
    QString error;
    EXPECT_FALSE(CReportCatalogueEntry::CopyStructureFromDataFile(QString(), QString(), Db(), target, &error));
    // The message names the first of the two by number, then how many reports share the name.
    EXPECT_EQ(error, QString::fromUtf8("报表(1)同名，源报表中有2个同名报表！"));
}

// The save dialog's proposal: the next master and sub-report numbers, and none when the
// catalogue could not be read (never "1" for a catalogue that only failed to answer).
TEST_P(ReportCatalogueTest, TheProposedNumbersComeFromACatalogueThatWasRead)
{
    // Only catalogue rows are stored, no report 3 in bbInfo, so the proposals below must come from
    // bbInfo7.
    AddSub(3, QStringLiteral("1"));
    AddSub(3, QStringLiteral("2"), QString::fromUtf8("二月"));
    AddSub(3, QStringLiteral("2\\1"));
    int master = 0;
    QString sub;
    QString name;
    QString message;
    // The first flag asks for a master number, the second for a sub-report number below the given
    // master.
    ASSERT_TRUE(CReportCatalogueEntry::ProposeNumbers(Db(), false, true, 3, QString(), &master, &sub, &name, &message));
    // The highest number directly below the master is 2; the nested 2\1 does not count, so 3
    // follows.
    EXPECT_EQ(sub, QStringLiteral("3"));
    EXPECT_EQ(name, QString::fromUtf8("月"));
    ASSERT_TRUE(CReportCatalogueEntry::ProposeNumbers(Db(), true, false, 0, QString(), &master, &sub, &name, &message));
    // One more than 3, the highest master number in the catalogue.
    EXPECT_EQ(master, 4);

    // With its table gone the catalogue cannot be read at all, which is a different case from an
    // empty one.
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("bbInfo7")));
    // Cleared because the call before left 4 here; only then does the 0 below show that a failed
    // call proposes nothing.
    master = 0;
    EXPECT_FALSE(CReportCatalogueEntry::ProposeNumbers(Db(), true, true, 0, QString(), &master, &sub, &name, &message));
    EXPECT_EQ(master, 0);
    EXPECT_FALSE(message.isEmpty());
}

// Gives the suite its backends; without this the TEST_P bodies would not run.
KX_INSTANTIATE_BACKENDS(ReportCatalogueTest);

} // namespace
