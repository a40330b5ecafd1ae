// What an editing operation does when a part of it fails or is not allowed: hooks that fail
// take the whole operation back, a reference count that cannot be read refuses the step, a
// refused right changes nothing, and codes and texts that look like SQL or like message
// placeholders are stored exactly as typed.

#include "CodeTableFixture.h"

#include "KxDataType.h"
#include "KxRights.h"
#include "KxTextImport.h"

#include <tuple>

namespace {

// Codes of any characters, with the hooks of an operation that write into a table of their
// own and fail on demand.
class CHookedTab : public CTestItemTab
{
    KX_DECLARE_TAB(CHookedTab)

public:
    CHookedTab() { InitValueArrays(); }
    // Five levels of two characters each, in the code column KNO. Either pointer may be null when
    // the caller wants only the column name or one of the values.
    QString GetCodeColumn(QString* widths, int* flags) const override
    {
        if (widths)
            *widths = QStringLiteral("2 2 2 2 2");
        if (flags)
            *flags = CODE_LEVELS;
        return QStringLiteral("KNO");
    }
    // The three hooks log different records: AfterModify the one it is handed, OnCodeChanged the
    // old one, AfterDelete the record itself. A move from 0101 to 0201 therefore leaves
    // "modify|0201" and "code|0101".
    bool AfterModify(CKxDatabase* db, int, const CKxTab& other) override { return Hook(db, u"modify", other); }
    bool OnCodeChanged(CKxDatabase* db, int, const CKxTab& old) override { return Hook(db, u"code", old); }
    bool AfterDelete(CKxDatabase* db, int) override { return Hook(db, u"delete", *this); }
    // The link check of a ledger would read `stored`; here it is only remembered.
    bool CheckBeforeModify(CKxDatabase*, int, const CKxTab& stored, bool skip, CKxTab*, QString*) override
    {
        // Keeps the code of the record the check is made against, so a test can tell the parent
        // from the record itself. A skipped check leaves no entry, and the result is true either
        // way.
        if (!skip)
            s_checkedAgainst.append(stored.CodeValue());
        return true;
    }
    void OnRecordChanged(CKxDatabase*, int, int kind, const CKxTab* other) override
    {
        // A notice reads "kind:code", such as "0:0201"; without another record the part after the
        // colon is empty.
        s_notices.append(QStringLiteral("%1:%2").arg(QString::number(kind), other ? other->CodeValue() : QString()));
    }

    // Static, because the tests work with many short-lived records that must share one switch and
    // one log. The values outlive a test, so they have to be cleared before they are relied on.
    static inline QString s_failing;
    static inline QStringList s_notices;
    static inline QStringList s_checkedAgainst;

private:
    // Writes the log row first and only then compares the name with s_failing. A hook told to fail
    // has thus already changed the database, and a HOOKLOG row that is gone afterwards shows that
    // the operation was rolled back. A failed insert also makes the hook fail.
    bool Hook(CKxDatabase* db, const char16_t* name, const CKxTab& record)
    {
        const QString hook = QString::fromUtf16(name);
        return db->Execute(QStringLiteral("Insert Into HOOKLOG(HOOK,KNO) Values(?,?)"), QString(),
                           QVariantList{hook, record.CodeValue()})
            && hook != s_failing;
    }
};

// A referring place whose table is gone: it cannot be counted.
class CBrokenReferenceModule : public CKxDataType
{
public:
    // The module is registered for exactly as long as the object lives, so a local variable limits
    // the broken reference to one test.
    CBrokenReferenceModule() { KxContext().AddModule(this); }
    ~CBrokenReferenceModule() override { KxContext().RemoveModule(this); }
    void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override
    {
        // Only the item table has this referring place; for other tables the lists stay as they
        // are.
        if (table != QLatin1String("TITEM"))
            return;
        // GONEAWAY is not among the tables the fixture creates, so counting its rows must fail.
        // The five lists run in parallel: each gets one entry, an empty one where there is no
        // condition, or the later entries would no longer match by index.
        tables << QStringLiteral("GONEAWAY");
        columns << QStringLiteral("KM");
        captions << QStringLiteral("已删除的表");
        fileConditions << QString();
        serverConditions << QString();
    }
};

} // namespace

// The referring table of the codes.
class COperationVoucherModule : public CKxDataType
{
public:
    COperationVoucherModule() { KxContext().AddModule(this); }
    ~COperationVoucherModule() override { KxContext().RemoveModule(this); }
    void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override
    {
        if (table != QLatin1String("TITEM"))
            return;
        // Declares VOUCHER.KM as a place that holds item codes. This is why a changed code is
        // expected to show up in VOUCHER as well, and why its rows belong to the compared
        // snapshots.
        tables << QStringLiteral("VOUCHER");
        columns << QStringLiteral("KM");
        captions << QStringLiteral("凭证表");
        fileConditions << QString();
        serverConditions << QString();
    }
};

namespace {

// Builds a record in memory only; nothing is written until one of its operations is called. Name
// and note get the same text, so one argument tests both columns.
CHookedTab Item(const QString& code, const QString& parent, const QString& name)
{
    CHookedTab item;
    item.CodeValue() = code;
    item.ParentValue() = parent;
    item.NameValue() = name;
    item.TextValue(CTestItemTab::kNote) = name;
    // More decimals than a two-decimal column can keep, so a stored value shows whether the
    // backend rounded it.
    item.NumValue(CTestItemTab::kPrice) = 1234567.8912345;
    return item;
}

} // namespace

// Sets up items, a table that refers to them and a log written by the hooks. The tests take a
// snapshot of all three with Rows(), run an operation and compare, so a partial write in one of
// them is noticed.
class OperationIntegrityTest : public CodeTableTest
{
protected:
    void SetUpTables() override
    {
        CreateSystemTables();
        ASSERT_TRUE(CHookedTab().CreateTable(Db(), 0));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table VOUCHER(HDO Char(14),KM Char(20))")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table HOOKLOG(HOOK Char(10),KNO Char(20))")));
        // Left over from an earlier test, a failing hook would break the inserts of the next one.
        // s_checkedAgainst is not reset here; the test that reads it clears it itself.
        CHookedTab::s_failing.clear();
        CHookedTab::s_notices.clear();
    }

    // The rows of the columns (up to four), each joined by "|", sorted.
    QStringList Column(const QString& sql, int columns = 1)
    {
        // Room for four columns, so `columns` must not be greater than 4.
        QStringList lists[4];
        const int rows = Db()->QueryStringColumns(sql, lists, columns);
        QStringList out;
        // Without rows the loop does not run and the result is an empty list. Values are trimmed
        // because fixed-width Char columns can come back padded with blanks.
        for (int r = 0; r < rows; ++r) {
            QStringList row;
            for (int c = 0; c < columns; ++c)
                row.append(lists[c].value(r).trimmed());
            out.append(row.join(u'|'));
        }
        // The queries have no Order By, so sorting here makes the results comparable between
        // backends. It also means that a result says nothing about the order in which the rows
        // were written.
        out.sort();
        return out;
    }
    QStringList Rows()
    {
        // Each part is sorted by itself and the items come first, so the leading entries are
        // always TITEM rows, whatever the other two tables hold.
        return Column(QStringLiteral("Select KNO,FNO,NA,NT From TITEM"), 4) + Column(QStringLiteral("Select KM From VOUCHER"))
            + Column(QStringLiteral("Select HOOK,KNO From HOOKLOG"), 2);
    }
    void Insert(const QString& code, const QString& parent, const QString& name)
    {
        CHookedTab item = Item(code, parent, name);
        // ASSERT_EQ leaves only this helper, which is why it returns void; the calling test is
        // marked as failed but runs on.
        ASSERT_EQ(item.DoInsert(Db(), 0, nullptr), 1) << code.toStdString();
    }

    // As a member it is registered before SetUp runs and removed with the fixture, so each test
    // has VOUCHER as a referring table.
    COperationVoucherModule m_vouchers;
};

TEST_P(OperationIntegrityTest, AFailingHookTakesTheWholeOperationBack)
{
    Insert(QStringLiteral("01"), QString(), QStringLiteral("材料"));
    Insert(QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("钢材"));
    Insert(QStringLiteral("02"), QString(), QStringLiteral("燃料"));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into VOUCHER(HDO,KM) Values('','0101')")));
    const QStringList before = Rows();
    // Drops whatever the inserts announced, so that the list holds only notices of the operations
    // below.
    CHookedTab::s_notices.clear();

    // The same move of 0101 to 0201 is tried twice, failing once in each hook. The second round
    // needs the first to have been taken back completely, since it starts again from 0101.
    for (const char16_t* hook : {u"modify", u"code"}) {
        CHookedTab::s_failing = QString::fromUtf16(hook);
        CHookedTab old = Item(QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("钢材"));
        CHookedTab item = Item(QStringLiteral("0201"), QStringLiteral("02"), QStringLiteral("钢"));
        QString message;
        EXPECT_EQ(item.DoModify(Db(), 0, old, false, nullptr), 0);
        // The snapshot covers the item, its voucher row and the hook's own log row, so all three
        // must have been restored.
        EXPECT_EQ(Rows(), before) << CHookedTab::s_failing.toStdString();
    }
    CHookedTab::s_failing = QStringLiteral("delete");
    // 02 has no children and no voucher row, so the failing hook is the only thing left that can
    // stop the delete.
    CHookedTab item = Item(QStringLiteral("02"), QString(), QString());
    QString message;
    EXPECT_EQ(item.DoDelete(Db(), 0, &message), 0);
    EXPECT_EQ(Rows(), before);
    // Nothing that was taken back was announced.
    EXPECT_TRUE(CHookedTab::s_notices.isEmpty()) << CHookedTab::s_notices.join(u' ').toStdString();

    // Hooks that succeed commit their writes with the operation; the notice follows.
    CHookedTab::s_failing.clear();
    CHookedTab old = Item(QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("钢材"));
    item = Item(QStringLiteral("0201"), QStringLiteral("02"), QStringLiteral("钢"));
    ASSERT_EQ(item.DoModify(Db(), 0, old, false, nullptr), 1);
    // The list is sorted, so it proves that both hooks ran once, not which of them came first.
    EXPECT_EQ(Column(QStringLiteral("Select HOOK,KNO From HOOKLOG"), 2),
              (QStringList{QStringLiteral("code|0101"), QStringLiteral("modify|0201")}));
    // One notice for the whole move, carrying the new code.
    EXPECT_EQ(CHookedTab::s_notices, QStringList{QStringLiteral("0:0201")});
}

TEST_P(OperationIntegrityTest, PrepareAndCheckModifyChecksAgainstTheParent)
{
    Insert(QStringLiteral("01"), QString(), QStringLiteral("材料"));
    CHookedTab::s_checkedAgainst.clear();
    CHookedTab item = Item(QStringLiteral("0102"), QStringLiteral("01"), QStringLiteral("铜"));
    QString message;
    // A new code 0102 under 01 has no stored record of its own, so the check is expected to
    // receive the parent, 01.
    EXPECT_TRUE(item.PrepareAndCheckModify(Db(), 0, 1, &item, &message)) << message.toStdString();
    EXPECT_EQ(CHookedTab::s_checkedAgainst, QStringList{QStringLiteral("01")});
    EXPECT_FALSE(item.TextValue(2003).isEmpty()); // BeforeSave made the mnemonic

    item = Item(QStringLiteral("0902"), QStringLiteral("09"), QStringLiteral("铁"));
    EXPECT_FALSE(item.PrepareAndCheckModify(Db(), 0, 1, &item, &message));
    EXPECT_EQ(message, QStringLiteral("父目不存在！"));
    // Still the one entry from above: a missing parent ends the preparation before the check is
    // reached.
    EXPECT_EQ(CHookedTab::s_checkedAgainst.size(), 1);
}

TEST_P(OperationIntegrityTest, AReferenceCountThatCannotBeReadRefusesTheDelete)
{
    Insert(QStringLiteral("01"), QString(), QStringLiteral("材料"));
    Insert(QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("钢材"));
    const QStringList before = Rows();
    // Registered after the inserts and beside the voucher module, so the item has one referring
    // place that can be counted and one that cannot.
    CBrokenReferenceModule broken;

    // 0101 is a leaf and no voucher uses it, so the unreadable count is the only reason to refuse
    // its delete.
    CHookedTab item = Item(QStringLiteral("0101"), QStringLiteral("01"), QString());
    QString captions;
    // -1 keeps "could not be counted" apart from 0, "not used". The captions name the table
    // concerned but must not claim that the code is in use there.
    EXPECT_EQ(item.CountReferences(Db(), 0, &captions), -1);
    EXPECT_TRUE(captions.contains(QStringLiteral("已删除的表"))) << captions.toStdString();
    EXPECT_FALSE(captions.contains(QStringLiteral("已在下列表中被使用")));

    QString message;
    EXPECT_EQ(item.DoDelete(Db(), 0, &message), 0);
    EXPECT_TRUE(message.contains(QStringLiteral("无法统计"))) << message.toStdString();
    EXPECT_EQ(Rows(), before);
}

TEST_P(OperationIntegrityTest, CodesAndTextsAreStoredExactlyAsTyped)
{
    // Each text is a code's own part and the name and note of its record.
    const QString cases[] = {QStringLiteral("%1"), QStringLiteral("%5"), QStringLiteral("Mi"), QStringLiteral("d("),
                             QStringLiteral("a'")};
    for (const QString& own : cases) {
        SCOPED_TRACE(own.toStdString());
        // Each round starts with empty tables because the codes P1 and P2 are used again. HOOKLOG
        // is not emptied.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From TITEM")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From VOUCHER")));
        // The form of arg() with several strings replaces all markers in one pass, so a "%1" that
        // comes from `own` is not replaced again. For "%5" the name begins with 名%5%5Mid(x,1).
        const QString name = QStringLiteral("名%1%2Mid(x,1)'\a*\b").arg(own, own);
        Insert(QStringLiteral("P1"), QString(), QStringLiteral("父"));
        Insert(QStringLiteral("P2"), QString(), QStringLiteral("母"));
        Insert(QStringLiteral("P1") + own, QStringLiteral("P1"), name);
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into VOUCHER(HDO,KM) Values('',?)"), QString(),
                                  QVariantList{QStringLiteral("P1") + own}));
        // Only the first three entries are compared, the TITEM rows; the voucher and hook rows
        // follow them. The child sorts before P1 because the characters used in `own` are all
        // lower than "|".
        EXPECT_EQ(Rows().mid(0, 3), (QStringList{QStringLiteral("P1") + own + QStringLiteral("|P1|") + name + u'|' + name,
                                                 QStringLiteral("P1||父|父"), QStringLiteral("P2||母|母")}));

        // A move under the other parent carries the code into the referring table.
        CHookedTab old = Item(QStringLiteral("P1") + own, QStringLiteral("P1"), name);
        CHookedTab moved = Item(QStringLiteral("P2") + own, QStringLiteral("P2"), name);
        ASSERT_EQ(moved.DoModify(Db(), 0, old, false, nullptr), 1);
        // Both roots have an empty FNO, so the condition leaves just the moved child.
        EXPECT_EQ(Column(QStringLiteral("Select KNO,FNO,NA From TITEM Where FNO<>''"), 3),
                  QStringList{QStringLiteral("P2") + own + QStringLiteral("|P2|") + name});
        EXPECT_EQ(Column(QStringLiteral("Select KM From VOUCHER")), QStringList{QStringLiteral("P2") + own});

        // A longer sibling widens the level: the code gets its padding after the parent.
        Insert(QStringLiteral("P2ZZZ"), QStringLiteral("P2"), QStringLiteral("宽"));
        // The own parts are two characters long and ZZZ has three, so the level grows to three and
        // the shorter part is filled with a zero on the left: P2%1 becomes P20%1. The voucher row
        // has to follow this change too.
        EXPECT_EQ(Column(QStringLiteral("Select KNO,NA From TITEM Where FNO='P2'"), 2),
                  (QStringList{QStringLiteral("P20") + own + u'|' + name, QStringLiteral("P2ZZZ|宽")}));
        EXPECT_EQ(Column(QStringLiteral("Select KM From VOUCHER")), QStringList{QStringLiteral("P20") + own});
        CHookedTab stored;
        ASSERT_EQ(stored.LoadByKeyDefault(Db(), QStringLiteral("P20") + own, nullptr, CKxTab::MATCH_KEY, nullptr, 0), 1);
        // Bound as a double: every digit on a file, the column's two decimals on a server.
        EXPECT_NEAR(stored.NumValue(CTestItemTab::kPrice), 1234567.8912345, IsServer() ? 0.006 : 1e-9);
    }
}

TEST_P(OperationIntegrityTest, ACodeWithAControlCharacterIsRefusedBeforeAnythingIsWritten)
{
    // The characters 7 and 8 would be read as the markers of the neutral SQL text; names and
    // notes keep them (above), codes may not hold them.
    Insert(QStringLiteral("P1"), QString(), QStringLiteral("父"));
    Insert(QStringLiteral("P1AB"), QStringLiteral("P1"), QStringLiteral("子"));
    const QStringList before = Rows();
    // The tab shows that the rule covers more than the two marker characters; the bad character
    // stands first, last or fills the whole own part.
    for (const QString& own : {QStringLiteral("\a\b"), QStringLiteral("A\a"), QStringLiteral("\bB"),
                               QStringLiteral("\tC")}) {
        CHookedTab item = Item(QStringLiteral("P1") + own, QStringLiteral("P1"), QStringLiteral("新"));
        QString message;
        EXPECT_EQ(item.DoInsert(Db(), 0, &message), 0);
        EXPECT_EQ(message, QStringLiteral("代码中有非法字符！"));
        // The old record exists and its code is valid, so the refusal of the change can only come
        // from the new code.
        CHookedTab old = Item(QStringLiteral("P1AB"), QStringLiteral("P1"), QStringLiteral("子"));
        EXPECT_EQ(item.DoModify(Db(), 0, old, false, &message), 0);
        EXPECT_EQ(message, QStringLiteral("代码中有非法字符！"));
        EXPECT_EQ(Rows(), before);
    }
}

TEST_P(OperationIntegrityTest, ImportedTextsAreStoredExactlyAsTyped)
{
    Insert(QStringLiteral("05"), QString(), QStringLiteral("五金"));
    CKxTextImport import;
    CHookedTab working;
    // The imported lines hold only the own part of a code; the records are expected under this
    // parent.
    working.ParentValue() = QStringLiteral("05");
    const QStringList names{QStringLiteral("%1%5"), QStringLiteral("Mid(a,1)"), QStringLiteral("O'Neil"),
                            QStringLiteral("x\ay\bz")};
    ASSERT_TRUE(import.FillCaptions(Db(), working, 0, 0));
    // All four names go in with one arg() call. In a chain of calls the second would replace the
    // "%1" that the first name has just brought in.
    ASSERT_TRUE(import.ParseText(QStringLiteral("01\t%1\n02\t%2\n03\t%3\n04\t%4\n")
                                     .arg(names.at(0), names.at(1), names.at(2), names.at(3))));
    ASSERT_TRUE(import.CheckMapping({QStringLiteral("代码"), QStringLiteral("名称")}));
    // The expected prompt has to be queued before Import raises it; it is answered with yes.
    Prompt().ExpectMessage(QStringLiteral("使用文件件中提供的"), IDYES);
    ASSERT_TRUE(import.Import(Db(), working, 0, 0, {}));
    EXPECT_EQ(import.FailedCount(), 0);
    // Column() sorts, and the names are already listed in that order: %, M, O, x.
    EXPECT_EQ(Column(QStringLiteral("Select NA From TITEM Where FNO='05'")),
              (QStringList{names.at(0), names.at(1), names.at(2), names.at(3)}));
}

TEST_P(OperationIntegrityTest, ARefusedRightChangesNothingAndSaysWhy)
{
    Insert(QStringLiteral("01"), QString(), QStringLiteral("材料"));
    AddOperators({{"102", "会计"}});
    const QStringList before = Rows();

    // Units need right "09" of module 0, operators the administrator.
    KxContext().SetOperator(QStringLiteral("102"), QString());
    // Grants right "15" of module 0 but not "09", so the refusal below concerns the single right
    // and not the module.
    State().SetRightsText(QStringLiteral("0015"));
    QString reason;
    EXPECT_FALSE(RequireRight(0, QStringLiteral("09"), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(RequireRight(0, QStringLiteral("15")));

    CKxDw unit;
    unit.CodeValue() = QStringLiteral("01");
    unit.NameValue() = QStringLiteral("总部");
    QString message;
    EXPECT_EQ(unit.DoInsert(Db(), 0, &message), 0);
    EXPECT_EQ(message, QStringLiteral("你没有独立核算单位操作权限！"));
    // A message alone would not prove the refusal, so the table is counted as well.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("KXDW")), 0);

    CKxOperaters op;
    op.CodeValue() = QStringLiteral("103");
    op.NameValue() = QStringLiteral("出纳");
    EXPECT_EQ(op.DoInsert(Db(), 0, &message), 0);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("OPR")), 1);

    // The writers of rights and of another's password.
    const QString admin = QStringLiteral("只有代码为“101”的操作员，即管理员才能使用此功能！");
    // One prompt for each of the four calls below. They have no message parameter and report the
    // refusal through the prompt.
    for (int i = 0; i < 4; ++i)
        Prompt().ExpectMessage(admin);
    EXPECT_FALSE(SetFunctionRights(true, QStringLiteral("102"), QString(), QString(), Db()));
    EXPECT_FALSE(SetUnitRights(2, 0, QStringLiteral("102"), QStringLiteral("01"), Db()));
    EXPECT_FALSE(SetMenuRight(Db(), false, QStringLiteral("102"), 3, 1, 0));
    EXPECT_FALSE(CKxOperaters::ChangePassword(QStringLiteral("101"), QStringLiteral("X"), Db()));
    // The three counts cover the tables for function rights, menu rights and unit rights, where a
    // refused call could have left a row.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("PWR")), 0);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("NOMENU")), 0);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("SysCsTab"), QString(), QStringLiteral("Where Cs=4000")), 0);
    // His own password he may change.
    EXPECT_TRUE(CKxOperaters::ChangePassword(QStringLiteral("102"), QStringLiteral("ABC1"), Db()));

    EXPECT_EQ(Rows(), before);

    // The administrator may.
    KxContext().SetOperator(QStringLiteral("101"), QString());
    EXPECT_TRUE(SetMenuRight(Db(), false, QStringLiteral("102"), 3, 1, 0));
    EXPECT_TRUE(CKxOperaters::ChangePassword(QStringLiteral("102"), QStringLiteral("ABC2"), Db()));
    // The same record that was refused above is now accepted, so only the operator made the
    // difference.
    EXPECT_EQ(op.DoInsert(Db(), 0, &message), 1) << message.toStdString();
}

TEST_P(OperationIntegrityTest, APasteFromAnotherBookOnlyReadsIt)
{
    // The other book is a data file opened for reading only, as the clipboard's source is.
    const KxBackendParams fileParams = Kind() == 0 ? MakeExtraDatabase() : MakeDatabaseOfKind(0);
    CKxDatabase* source = OpenDatabase(fileParams);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(CHookedTab().CreateTable(source, 0));
    for (const auto& [code, parent, name] : {std::tuple{"07", "", "工具"}, std::tuple{"0701", "07", "扳手"},
                                             std::tuple{"070101", "0701", "活扳手"}}) {
        CHookedTab item = Item(QString::fromLatin1(code), QString::fromLatin1(parent), QString::fromUtf8(name));
        ASSERT_TRUE(item.InsertRecord(source, 0));
    }
    // SQLite now rejects writes on this connection, so a paste that tried to delete or change a
    // source row would fail. It must come after the rows above have been inserted.
    ASSERT_TRUE(source->ExecuteNative(QStringLiteral("PRAGMA query_only = 1")));
    Insert(QStringLiteral("03"), QString(), QStringLiteral("备件"));

    // Cut rows of another book are copied: nothing there is deleted or written.
    CHookedTab working;
    working.ParentValue() = QStringLiteral("03");
    // Names the row by parent 07 and own part 01, that is 0701. Under 03 it becomes 0301 and its
    // child 070101 becomes 030101.
    EXPECT_EQ(working.PasteItem({"", "0", "07", "01"}, true, false, Db(), 0, source), 1);
    EXPECT_EQ(working.CodeValue(), QStringLiteral("0301"));
    EXPECT_EQ(Column(QStringLiteral("Select KNO,FNO,NA From TITEM Where KNO Like '0301%'"), 3),
              (QStringList{QStringLiteral("030101|0301|活扳手"), QStringLiteral("0301|03|扳手")}));
    // All three source rows are still there, although the paste was asked for as a cut.
    EXPECT_EQ(source->CountRecords(QStringLiteral("TITEM")), 3);
}

TEST_P(OperationIntegrityTest, ANewBookGetsItsFirstRightsOnce)
{
    KxContext().SetOperator(QString(), QString());
    EXPECT_TRUE(SetNewBookRights({QStringLiteral("101"), QStringLiteral("102")}, Db()));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values('101','0001')")));
    // PWR now holds a row, so the book no longer counts as new: the call is refused and 103 gets
    // no rights.
    EXPECT_FALSE(SetNewBookRights({QStringLiteral("103")}, Db()));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("PWR"), QString(), QStringLiteral("Where OPNO='103'")), 0);
}

// The tests above are parameterised and run only through this line, once for each backend, so
// their expectations must hold on a file as well as on a server.
KX_INSTANTIATE_BACKENDS(OperationIntegrityTest);
