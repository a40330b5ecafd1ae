// Form definitions: the column spec, the stored name, the heading check and the four form
// tables on every back end, including a save or delete that fails half way.

#include "FormDefinition.h"
#include "FormsFixture.h"
#include "KxTransaction.h"
#include "PrintSettings.h"
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace {

// Checks a form definition from the text of one column up to its rows in several tables. The plain
// tests parse and compose column specs and work on definitions in memory; the parameterised ones
// store a sample from MakeDefinition, then compare what comes back or count the rows left. The
// later tests add a second connection or a second book to catch a kept copy that has gone stale.
// The expected counts rest on the sample's fixed shape, so a change to MakeDefinition changes them
// too.
struct SpecCase
{
    const char* spec;
    const char* name;
    const char* type;
    const char* align;
    int kind, total, wrap, abbreviate, scale;
    const char* formula;
};

TEST(ColumnSpec, ParsesEveryPartWithItsDefaults)
{
    // The type is looked for among the parts, so a name may hold slashes: a/b/NUMBER gives the
    // name a/b. With no known type, as in a/TIMESTRING/LEFT, the whole text is the name and the
    // rest takes defaults. The four flag digits are abbreviate, wrap, total and kind: 0012 gives
    // 0, 0, 1, 2. A lone 1 sets the kind and leaves abbreviate at 1; letters count as 0, as x9z2
    // shows. Without flags a NUMBER is totalled.
    const SpecCase cases[] = {
        {"a/b/NUMBER/RIGHT", "a/b", "NUMBER", "RIGHT", 0, 1, 0, 1, 0, ""},
        {"a/TIMESTRING/LEFT", "a/TIMESTRING/LEFT", "MDBSTRING", "LEFT", 0, 0, 0, 1, 0, ""},
        {"a//RIGHT", "a//RIGHT", "MDBSTRING", "LEFT", 0, 0, 0, 1, 0, ""},
        {"x/STRING/LEFT/1", "x", "STRING", "LEFT", 1, 0, 0, 1, 0, ""},
        {"a/NUMBER//0001", "a", "NUMBER", "LEFT", 1, 0, 0, 0, 0, ""},
        {"金额/NUMBER/RIGHT/0012/-3/#c1*2//双倍/含斜线", "金额", "NUMBER", "RIGHT", 2, 1, 0, 0, -3,
         "#c1*2//双倍/含斜线"},
        {"序号/MDBSTRING/MID/0002/0/#kxorder", "序号", "MDBSTRING", "MID", 2, 0, 0, 0, 0, "#kxorder"},
        {"会计科目/CLASSNOSTRING/LEFT/00000", "会计科目", "CLASSNOSTRING", "LEFT", 0, 0, 0, 0, 0, ""},
        {"n/NUMBER 0 99/LEFT/x9z2/abc", "n", "NUMBER 0 99", "LEFT", 2, 0, 9, 0, 0, ""},
        {"备注/STRING/LEFT", "备注", "STRING", "LEFT", 0, 0, 0, 1, 0, ""},
    };
    // Twice: the second reading of each spec comes from what the first kept.
    for (int pass = 0; pass < 2; ++pass) {
        for (const SpecCase& c : cases) {
            SCOPED_TRACE(c.spec);
            QString name, type, align, formula;
            int kind, scale, total, wrap, abbreviate;
            ParseColumnSpec(QString::fromUtf8(c.spec), name, type, align, kind, formula, scale, total, wrap,
                            abbreviate);
            EXPECT_EQ(CFormItem(100, 0, 0, 0, QString::fromUtf8(c.spec)).GetColumnTitle(), QString::fromUtf8(c.name));
            EXPECT_EQ(name, QString::fromUtf8(c.name));
            EXPECT_EQ(type, QString::fromUtf8(c.type));
            EXPECT_EQ(align, QString::fromUtf8(c.align));
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(total, c.total);
            EXPECT_EQ(wrap, c.wrap);
            EXPECT_EQ(abbreviate, c.abbreviate);
            EXPECT_EQ(scale, c.scale);
            EXPECT_EQ(formula, QString::fromUtf8(c.formula));
        }
    }
}

TEST(ColumnSpec, ComposesAndDropsTheIdentityOfFormulaColumns)
{
    CFormItem item(137, 1212, 0, 2, QString());
    // The flags are written in the order abbreviate, wrap, total, kind, which makes 1, 0, 1, 2
    // into 1012, followed by the scale 1. The empty alignment comes out as LEFT.
    item.SetColumnSpec(QStringLiteral("合计"), QStringLiteral("NUMBER"), QString(), 2, QStringLiteral("#c1+#c2"), 1, 1,
                       0, 1);
    EXPECT_EQ(item.sFormula, QStringLiteral("合计/NUMBER/LEFT/1012/1/#c1+#c2"));
    // A column of kind 2 with a formula gives up its own number 137 for 100, the number
    // MakeDefinition also uses for its formula column.
    EXPECT_EQ(item.nType, 100);
    EXPECT_EQ(item.GetColumnTitle(), QStringLiteral("合计"));

    CFormItem plain(5, 0, 0, 0, QString());
    // The empty type becomes STRING. A total of 1 and a kind of 3 are passed, yet both are written
    // as 0 for this text column, so 0100 has only wrap set. The item keeps its number 5.
    plain.SetColumnSpec(QStringLiteral("名称"), QString(), QStringLiteral("MID"), 3, QString(), 0, 1, 1, 0);
    EXPECT_EQ(plain.sFormula, QStringLiteral("名称/STRING/MID/0100/0/"));
    EXPECT_EQ(plain.nType, 5);
}

TEST(FormDefinitionRecord, StoredNameCarriesThePrintFlags)
{
    CFormDefinition d;
    d.sName = QStringLiteral("日记账");
    d.nPrintFlags = 3;
    EXPECT_EQ(d.GetStoredName(), QStringLiteral("3\t日记账"));
    d.nPrintFlags = 0;
    EXPECT_EQ(d.GetStoredName(), QStringLiteral("日记账"));

    // Nothing before the tab reads as flags of 1, not 0, and the trailing spaces are dropped. No
    // tab at all means 0.
    d.SetStoredName(QStringLiteral("\t明细账  "));
    EXPECT_EQ(d.nPrintFlags, 1);
    EXPECT_EQ(d.sName, QStringLiteral("明细账"));
    d.SetStoredName(QStringLiteral("总账"));
    EXPECT_EQ(d.nPrintFlags, 0);
    EXPECT_EQ(d.sName, QStringLiteral("总账"));
    d.SetStoredName(QStringLiteral("2\ta\tb"));
    EXPECT_EQ(d.nPrintFlags, 2);
    EXPECT_EQ(d.sName, QStringLiteral("a\tb"));
}

TEST(FormDefinitionRecord, ChecksTheColumnHeading)
{
    CFormDefinition d;
    d.nTopNum = 2;
    for (int i = 0; i < 3; ++i)
        d.AddColumn(100 + i, 1010, 0, 0, QStringLiteral("c/STRING"));
    // Column 7 does not count towards the heading: the blocks below span three columns, not four,
    // and still pass.
    d.AddColumn(7, 1010, 0, 0, QStringLiteral("hidden/STRING"));
    // A block is left, top, right, bottom, counted from 1. The heading has 3 columns by nTopNum =
    // 2 rows, so 6 cells: the first block takes the upper 3 and the others one each of the lower
    // row.
    d.aBlocks = {CFormItem(1, 1, 3, 1, QStringLiteral("top")), CFormItem(1, 2, 1, 2, QString()),
                 CFormItem(2, 2, 2, 2, QString()), CFormItem(3, 2, 3, 2, QString())};
    QString message;
    EXPECT_TRUE(d.ValidateHeadingBlocks(message));
    EXPECT_TRUE(message.isEmpty());

    d.aBlocks.removeLast();
    EXPECT_FALSE(d.ValidateHeadingBlocks(message));
    EXPECT_EQ(message, QStringLiteral("栏头单元块未定义完备！"));

    // This block fills (3,2), left open by the removal, but also lies over (2,2). Every cell is
    // now covered, so only the overlap can be reported.
    d.aBlocks.append(CFormItem(2, 2, 3, 2, QString()));
    EXPECT_FALSE(d.ValidateHeadingBlocks(message));
    EXPECT_EQ(message, QStringLiteral("栏头单元格定义存在重复矩形块！"));

    // Left 2 lies beyond right 1. The single block also leaves cells open, but the bad rectangle
    // is what gets reported, with its corners in the message.
    d.aBlocks = {CFormItem(2, 1, 1, 1, QString())};
    EXPECT_FALSE(d.ValidateHeadingBlocks(message));
    EXPECT_EQ(message, QStringLiteral("栏头单元格定义存在不合适的矩形块\n左上角(2,1)，右下角(1,1)！"));
}

TEST(FormDefinitionRecord, CountsNoteLinesAndComparesColumns)
{
    CFormDefinition d;
    d.AddHeadNote(0, 0, 0, 1, 0, QStringLiteral("主体名"), QStringLiteral("单位：#co_name"));
    d.AddHeadNote(0, 1, 50, 1, 1, QStringLiteral("页码"), QString());
    // The count is the highest row plus one, not the number of notes. Rows 0 and 1 give 2; taking
    // in this unused note at row 4 gives 5, though there are only three notes.
    d.AddHeadNote(0, 4, 50, 0, 0, QStringLiteral("unused"), QString());
    EXPECT_EQ(d.CountNoteRows(0, false), 2);
    EXPECT_EQ(d.CountNoteRows(0, true), 5);
    EXPECT_EQ(d.CountNoteRows(1, true), 0);

    CFormDefinition a, b;
    a.AddColumn(101, 1212, 0, 2, QStringLiteral("x/NUMBER"));
    a.AddColumn(102, 1212, 0, 2, QStringLiteral("y/NUMBER"));
    b.AddColumn(102, 1212, 0, 2, QStringLiteral("y/NUMBER"));
    b.AddColumn(101, 1212, 0, 2, QStringLiteral("x/NUMBER"));
    EXPECT_TRUE(a.HasSameColumns(b));
    b.aColumns[0].nFact = 1010;
    EXPECT_FALSE(a.HasSameColumns(b));
}

// ===== Stored forms ==========================================================================

class FormDefinitionDbTest : public FormsDbTest
{
protected:
    // Builds a form of 1 list row, 2 columns, 2 heading blocks and 2 notes, 7 rows when stored.
    // The quotes and the %1 in its texts would come back changed, or break the statement, if a
    // value were pasted into the SQL or run through QString::arg on the way.
    CFormDefinition MakeDefinition(int flag, int form)
    {
        CFormDefinition d(Db(), flag, form);
        d.sName = QStringLiteral("O'Brien 的 \"明细账\" %1 #co_name");
        d.nOpen = 4;
        d.nTopNum = 1;
        d.nPrintFlags = 3;
        d.AddColumn(101, 1212, 0, 2, QStringLiteral("摘要/STRING/LEFT"));
        d.AddColumn(100, 1212, 2, 2, QStringLiteral("金额/NUMBER/RIGHT/0012/0/#c1+'x'"));
        d.aBlocks = {CFormItem(1, 1, 1, 1, QStringLiteral("摘'要")), CFormItem(2, 1, 2, 1, QStringLiteral("金额"))};
        d.AddHeadNote(0, 0, 10, 1, 0, QStringLiteral("主体名"), QStringLiteral("单位：#co_name"));
        d.AddHeadNote(1, 0, 437, 1, 1, QStringLiteral("制表员"), QStringLiteral("it's"));
        return d;
    }
    void AddParameterRow(int flag, int form)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9000,?,?,'v')"),
                                  QString(), {flag, QString::number(form)}));
    }
    // Adds up the rows of one form over the four form tables: 7 for a full sample, 1 after a
    // name-only save, 0 once it is deleted.
    int FormRows(int flag, int form)
    {
        int n = 0;
        for (const char* t : {"KxFormList", "KxFormFormula", "KxFormTopWord", "KxFormHeadNote"})
            n += Rows(QLatin1String(t), FormatWhere(flag, form));
        return n;
    }
    static QString FormatWhere(int flag, int form)
    {
        return QStringLiteral("Where nFlag=%1 And nForm=%2").arg(QString::number(flag), QString::number(form));
    }
};

TEST_P(FormDefinitionDbTest, SavesAndLoadsBackEveryValueUnchanged)
{
    CFormDefinition saved = MakeDefinition(104, 3);
    CPrintSettings settings;
    settings.ColumnWidths = {90, 120};
    ASSERT_TRUE(saved.SaveToDatabase(Db(), 104, 3, true, &settings));
    EXPECT_EQ(settings.FieldMode, QStringLiteral("3"));

    CFormDefinition loaded;
    CPrintSettings loadedSettings;
    ASSERT_TRUE(loaded.LoadFromDatabase(Db(), 104, 3, &loadedSettings));
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(loadedSettings.ColumnWidths, settings.ColumnWidths);
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("RTrim(sFna) From KxFormList Where nFlag=104")),
              QStringLiteral("3\tO'Brien 的 \"明细账\" %1 #co_name"));

    // Saving again replaces the rows; a name-only save keeps no columns.
    ASSERT_TRUE(saved.SaveToDatabase(Db(), 104, 3, true));
    EXPECT_EQ(FormRows(104, 3), 1 + 2 + 2 + 2);
    ASSERT_TRUE(saved.SaveToDatabase(Db(), 104, 3, false));
    EXPECT_EQ(FormRows(104, 3), 1);

    // The columns are put in beforehand to show that a failed load leaves them alone: both are
    // still there afterwards.
    CFormDefinition missing;
    missing.aColumns = saved.aColumns;
    EXPECT_FALSE(missing.LoadFromDatabase(Db(), 104, 9));
    EXPECT_TRUE(missing.sName.isEmpty());
    EXPECT_EQ(missing.aColumns.size(), 2);
}

TEST_P(FormDefinitionDbTest, DeletesOneFormOrAllFormsOfATemplate)
{
    CPrintSettings settings;
    settings.ColumnWidths = {50};
    for (int form : {0, 1, 2})
        ASSERT_TRUE(MakeDefinition(104, form).SaveToDatabase(Db(), 104, form, true, &settings));
    ASSERT_TRUE(MakeDefinition(105, 1).SaveToDatabase(Db(), 105, 1, true, &settings));
    const QString other = QStringLiteral("另一台");
    settings.FieldMode = QStringLiteral("1");
    // Stores a further set of settings for form 1 under another name, so that deleting the form
    // has more than one set to remove.
    ASSERT_TRUE(settings.Save(Db(), 104, settings.FieldMode, &other));
    AddParameterRow(104, 1);
    AddParameterRow(104, 2);
    AddParameterRow(105, 1);

    ASSERT_TRUE(DeleteFormDefinition(104, 1, Db()));
    EXPECT_EQ(FormRows(104, 1), 0);
    EXPECT_EQ(FormRows(104, 2), 7);
    // Forms 0 and 2 keep one page row each; the rows of form 1 are gone, the one under the other
    // name included.
    EXPECT_EQ(Rows(QStringLiteral("KXPAGESET"), QStringLiteral("Where nFlag=104")), 2);
    EXPECT_EQ(Rows(QStringLiteral("SysCsTab"), QStringLiteral("Where Cs=9000 And CsN=104")), 1);

    // A form number of -1 stands for all forms of the template. Zero would not do, since 0 is a
    // form of its own.
    ASSERT_TRUE(DeleteFormDefinition(104, -1, Db()));
    for (const char* t : {"KxFormList", "KxFormFormula", "KxFormTopWord", "KxFormHeadNote", "FIELDWIDTH",
                          "KXPAGESET", "KXFONT"}) {
        EXPECT_EQ(Rows(QLatin1String(t), QStringLiteral("Where nFlag=104")), 0) << t;
        EXPECT_GT(Rows(QLatin1String(t), QStringLiteral("Where nFlag=105")), 0) << t;
    }
    EXPECT_EQ(Rows(QStringLiteral("SysCsTab"), QStringLiteral("Where Cs=9000 And CsN=104")), 0);
    EXPECT_EQ(Rows(QStringLiteral("SysCsTab"), QStringLiteral("Where Cs=9000 And CsN=105")), 1);
}

TEST_P(FormDefinitionDbTest, MovesATemplateWithItsSettingsAndParameters)
{
    CPrintSettings settings;
    settings.ColumnWidths = {50, 60};
    ASSERT_TRUE(MakeDefinition(104, 2).SaveToDatabase(Db(), 104, 2, true, &settings));
    AddParameterRow(104, 2);
    ASSERT_TRUE(MoveFormDefinitions(104, 204, Db()));
    for (const char* t : {"KxFormList", "KxFormFormula", "KxFormTopWord", "KxFormHeadNote", "FIELDWIDTH",
                          "KXPAGESET", "KXFONT"}) {
        EXPECT_EQ(Rows(QLatin1String(t), QStringLiteral("Where nFlag=104")), 0) << t;
        EXPECT_GT(Rows(QLatin1String(t), QStringLiteral("Where nFlag=204")), 0) << t;
    }
    EXPECT_EQ(Rows(QStringLiteral("SysCsTab"), QStringLiteral("Where Cs=9000 And CsN=204")), 1);
}

// A save, a settings save and a delete that fail at a later insert leave the seven tables
// and the parameter rows as they were.
TEST_P(FormDefinitionDbTest, AFailureHalfWayLeavesEverythingAsItWas)
{
    CPrintSettings settings;
    settings.ColumnWidths = {50, 60, 70};
    ASSERT_TRUE(MakeDefinition(104, 2).SaveToDatabase(Db(), 104, 2, true, &settings));
    AddParameterRow(104, 2);
    const QStringList tables = {"KxFormList", "KxFormFormula", "KxFormTopWord", "KxFormHeadNote",
                                "FIELDWIDTH", "KXPAGESET", "KXFONT"};
    // Row counts alone would miss a form replaced by one of the same size, so the stored name and
    // the sum of the widths, here 50 + 60 + 70 = 180, are kept as well.
    auto snapshot = [&]() {
        QStringList counts;
        for (const QString& t : tables)
            counts << QString::number(Rows(t));
        counts << QString::number(Rows(QStringLiteral("SysCsTab"), QStringLiteral("Where Cs=9000")));
        counts << Db()->QueryStringAndCount(QStringLiteral("RTrim(sFna) From KxFormList Where nFlag=104"));
        counts << QString::number(Db()->QueryInt(QStringLiteral("Select Sum(NWIDTH) From FIELDWIDTH")));
        return counts;
    };
    const QStringList before = snapshot();

    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("KxFormHeadNote"), QStringLiteral("sNote"), QStringLiteral("boom")));
    CFormDefinition changed = MakeDefinition(104, 2);
    changed.sName = QStringLiteral("改过");
    changed.AddHeadNote(1, 1, 0, 1, 0, QStringLiteral("boom"), QString());
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
        EXPECT_FALSE(changed.SaveToDatabase(Db(), 104, 2, true, &settings));
    }
    EXPECT_EQ(snapshot(), before);

    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("FIELDWIDTH"), QStringLiteral("NWIDTH"), QStringLiteral("999")));
    CPrintSettings wide = settings;
    wide.Portrait = 0;
    // The width 10 does not set off the trigger, 999 does. Had the first insert stayed, or the old
    // widths gone, the sum would no longer be 180.
    wide.ColumnWidths = {10, 999};
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
        EXPECT_FALSE(wide.Save(Db(), 104, QStringLiteral("2")));
    }
    EXPECT_EQ(snapshot(), before);

    // The delete fails at its last step when the parameter table refuses to lose rows.
    if (Kind() == 0) {
        // The trigger fires per row, so it needs the parameter row added above; with no such row
        // the delete would go through.
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("CREATE TRIGGER kx_keep BEFORE DELETE ON SysCsTab "
                                                       "BEGIN SELECT RAISE(ABORT,'kept'); END")));
    } else {
        // PostgreSQL triggers call a function, which has to exist before the trigger names it. FOR
        // EACH ROW is spelled out because the default there is once per statement.
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("CREATE FUNCTION kx_keep() RETURNS trigger AS $$ BEGIN "
                                                       "RAISE EXCEPTION 'kept'; END $$ LANGUAGE plpgsql")));
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("CREATE TRIGGER kx_keep BEFORE DELETE ON syscstab "
                                                       "FOR EACH ROW EXECUTE FUNCTION kx_keep()")));
    }
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
        EXPECT_FALSE(DeleteFormDefinition(104, 2, Db()));
    }
    EXPECT_EQ(snapshot(), before);
}

// What a connection keeps of a stored form is what the tables hold after every write, whoever
// writes: another connection's save, a plain statement, a delete, its own rolled-back save.
// Read inside a read of the file too, after a first read has locked it, as a window reads.
TEST_P(FormDefinitionDbTest, AKeptFormFollowsEveryWriteOfAnyConnection)
{
    CFormDefinition first = MakeDefinition(104, 3);
    ASSERT_TRUE(first.SaveToDatabase(Db(), 104, 3, true));
    CKxDatabase* other = OpenSecond();
    ASSERT_NE(other, nullptr);
    // Loads through a new definition each time, so nothing can be left over from an earlier one.
    // Having no rows is not an error: ok has to be true even after the delete.
    const auto load = [&](int* rows) {
        CFormDefinition d(Db(), 104, 3);
        bool ok = false;
        const int n = d.LoadKeptForm(&ok);
        EXPECT_TRUE(ok);
        if (rows)
            *rows = n;
        return d;
    };
    // Loads once inside a read and once outside and wants the same answer from both. The count
    // query comes first because it makes the read take hold of the file before the form is loaded.
    const auto kept = [&](int* rows = nullptr) {
        CFormDefinition inside;
        int insideRows = -1;
        {
            CKxSnapshotScope reads(Db());
            EXPECT_GE(Db()->QueryInt(QStringLiteral("Select Count(*) From KxFormList")), 0);
            inside = load(&insideRows);
        }
        const CFormDefinition outside = load(rows);
        EXPECT_EQ(inside, outside) << "inside a read of the file";
        if (rows) {
            EXPECT_EQ(insideRows, *rows);
        }
        return inside;
    };
    EXPECT_EQ(kept(), first);
    EXPECT_EQ(kept(), first);

    CFormDefinition second = MakeDefinition(104, 3);
    second.sName = QStringLiteral("另一台存的");
    second.aColumns.removeLast();
    second.aNotes.clear();
    // The sample was bound to Db(). The comparison below is with a form loaded on Db(), so
    // equality has to leave the connection out.
    second.m_pDb = other;
    ASSERT_TRUE(second.SaveToDatabase(other, 104, 3, true));
    EXPECT_EQ(kept(), second);

    ASSERT_TRUE(other->Execute(QStringLiteral("Update KxFormFormula Set sFormula='改/STRING/LEFT' Where nFlag=104")));
    second.aColumns[0].sFormula = QStringLiteral("改/STRING/LEFT");
    EXPECT_EQ(kept(), second);

    // Its own change seen inside the transaction and gone with it, even when another
    // connection's change then brings the stamp to the same number.
    ASSERT_TRUE(Db()->BeginTrans());
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update KxFormList Set sFna='回滚' Where nFlag=104")));
    // Only the name is compared: the text written has no tab, so the flags read as 0 here and not
    // as 3.
    EXPECT_EQ(kept().sName, QStringLiteral("回滚"));
    Db()->Rollback();
    second.sName = QStringLiteral("另一台");
    // GetStoredName puts the flags 3 and the tab before the new name; the bare name would lose
    // them and the comparison would fail.
    ASSERT_TRUE(other->Execute(QStringLiteral("Update KxFormList Set sFna=? Where nFlag=104"), QString(),
                               {second.GetStoredName()}));
    EXPECT_EQ(kept(), second);

    // Its own save, committed.
    CFormDefinition own = second;
    own.sName = QStringLiteral("本机存的");
    own.aColumns.removeLast();
    own.m_pDb = Db();
    ASSERT_TRUE(own.SaveToDatabase(Db(), 104, 3, true));
    EXPECT_EQ(kept(), own);

    // The delete comes from the other connection, so this one has to drop what it kept and not
    // answer with the old blocks.
    ASSERT_TRUE(DeleteFormDefinition(104, 3, other));
    int rows = -1;
    const CFormDefinition gone = kept(&rows);
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(gone.aColumns.isEmpty() && gone.aBlocks.isEmpty() && gone.aNotes.isEmpty());
}

// A book whose stamp lost a trigger is read afresh until its next opening makes the trigger
// again.
TEST_P(FormDefinitionDbTest, AFormTableWithoutItsTriggerIsReadEachTime)
{
    CFormDefinition form = MakeDefinition(104, 1);
    ASSERT_TRUE(form.SaveToDatabase(Db(), 104, 1, true));
    CKxDatabase* other = OpenSecond();
    ASSERT_NE(other, nullptr);
    const auto name = [&]() {
        QString names[2];
        for (const bool inReads : {true, false}) {
            // The first turn loads inside a read, the second passes null and loads outside; the
            // bool picks the slot in names.
            CKxSnapshotScope reads(inReads ? Db() : nullptr);
            if (inReads) {
                EXPECT_GE(Db()->QueryInt(QStringLiteral("Select Count(*) From KxFormList")), 0);
            }
            CFormDefinition d(Db(), 104, 1);
            d.LoadKeptForm();
            names[inReads] = d.sName;
        }
        EXPECT_EQ(names[true], names[false]) << "inside a read of the file";
        return names[true];
    };
    EXPECT_EQ(name(), form.sName);
    ASSERT_TRUE(Db()->ExecuteNative(Kind() == 0 ? QStringLiteral("DROP TRIGGER KxFormStamp_KxFormList_U")
                                                : QStringLiteral("DROP TRIGGER kxformstamp_kxformlist ON kxformlist")));
    // With the trigger gone this update does not move the stamp, so an unchanged stamp must not be
    // taken as proof that the kept form is current.
    ASSERT_TRUE(other->Execute(QStringLiteral("Update KxFormList Set sFna='无触发器' Where nFlag=104")));
    EXPECT_EQ(name(), QStringLiteral("无触发器"));

    ASSERT_TRUE(CreateFormTables(Db()));
    ASSERT_TRUE(EnsureFormStamp(Db()));
    // This reading gives the connection a form to keep, so that the next update tests the restored
    // trigger.
    EXPECT_EQ(name(), QStringLiteral("无触发器"));
    ASSERT_TRUE(other->Execute(QStringLiteral("Update KxFormList Set sFna='有触发器' Where nFlag=104")));
    EXPECT_EQ(name(), QStringLiteral("有触发器"));
}

// One database object opened on another book never answers with the first book's form, even
// when both stamps stand at the same number.
TEST_P(FormDefinitionDbTest, AKeptFormNeverOutlivesItsBook)
{
    CFormDefinition mine = MakeDefinition(104, 2);
    ASSERT_TRUE(mine.SaveToDatabase(Db(), 104, 2, true));
    const KxBackendParams p = MakeExtraDatabase();
    CKxDatabase* book = OpenDatabase(p);
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(CreateFormTables(book));
    CFormDefinition theirs = MakeDefinition(104, 2);
    theirs.sName = QStringLiteral("别的账套");
    theirs.aColumns.removeFirst();
    ASSERT_TRUE(theirs.SaveToDatabase(book, 104, 2, true));
    // With both stamps at 7 the number cannot tell the books apart, and template and form are the
    // same too.
    for (CKxDatabase* db : {Db(), book})
        ASSERT_TRUE(db->Execute(QStringLiteral("Update KxFormStamp Set nStamp=7")));

    CFormDefinition read(book, 104, 2);
    ASSERT_EQ(read.LoadKeptForm(), 1);
    EXPECT_EQ(read, theirs);
    book->Close();
    // The same object now stands on the test's own database, and read still points at it. Object,
    // form and stamp all match the earlier load, so what was kept has to go when the book changes.
    ASSERT_TRUE(book->Open(Params().database, ConnectInfo(Params())));
    ASSERT_EQ(read.LoadKeptForm(), 1);
    EXPECT_EQ(read, mine);
}

KX_INSTANTIATE_BACKENDS(FormDefinitionDbTest);

} // namespace
