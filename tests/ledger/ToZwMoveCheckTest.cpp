// Moving a coded item out from under a code that carries an accounting link is refused; the
// links are found through the "ToZw" code references that the sub-ledger modules declare.

#include "LedgerFixture.h"
#include "KxDep.h"
#include "KxTabArray.h"
#include "ToZwLink.h"

namespace {

// A sub-ledger module whose one link kind is keyed by department (element 0).
class LinkRefModule final : public CKxDataType
{
public:
    CToZwLinkSet set;
    void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override
    {
        QStringList conditions;
        set.AddWhereUsedEntries(table, tables, columns, captions, conditions);
        fileConditions += conditions;
        serverConditions += conditions;
    }
};

} // namespace

class LinkMoveTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0602"});
        ASSERT_TRUE(CreateToZwTable(Db()));
        ASSERT_TRUE(CKxDep().CreateTable(Db(), 6));
        ResetDepartments();
        m_module.set.LB = 701;
        m_module.set.name = QStringLiteral("存货");
        m_module.set.propertyPosition = 0;
        m_module.set.elements[0].name = QStringLiteral("部门");
        m_module.set.elements[0].hasItems = true;
        m_module.set.elements[0].itemClass = std::make_shared<CKxDep>();
        m_module.set.elements[0].tableParameter = 6;
        KxContext().AddModule(&m_module);
    }
    void TearDown() override
    {
        KxContext().RemoveModule(&m_module);
        LedgerTest::TearDown();
    }

    void ResetDepartments()
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From GzDep")));
        for (const char* code : {"01", "0101", "0102", "02", "0202"}) {
            CKxDep dep;
            dep.CodeValue() = QString::fromLatin1(code);
            dep.ParentValue() = dep.CodeValue().size() > 2 ? dep.CodeValue().left(2) : QString();
            dep.NameValue() = QStringLiteral("部门") + dep.CodeValue();
            ASSERT_TRUE(dep.InsertRecord(Db(), 6));
        }
    }
    void Link(const char* department)
    {
        CToZwLink link;
        link.KNO[0] = QString::fromLatin1(department);
        link.ZNO = QStringLiteral("1211");
        ASSERT_TRUE(link.Insert(Db(), m_module.set.LB));
    }
    // Moves department `from` to code `to` under `parent`; the message of a refusal.
    QString Move(const char* from, const char* to, const char* parent)
    {
        CKxDep old;
        old.CodeValue() = QString::fromLatin1(from);
        EXPECT_GT(old.LoadByKey(Db(), 6, old.CodeValue(), nullptr, CKxTab::MATCH_KEY, nullptr, 0), 0);
        CKxDep moved(old);
        moved.CodeValue() = QString::fromLatin1(to);
        moved.ParentValue() = QString::fromLatin1(parent);
        QString message;
        const int done = moved.DoModify(Db(), 6, old, false, &message);
        return done ? QString() : (message.isEmpty() ? QStringLiteral("(refused)") : message);
    }
    QString Departments()
    {
        CKxTabArray all;
        CKxDep().SelectRecords(Db(), 6, QString(), QString(), &all);
        QStringList codes;
        for (int i = 0; i < all.GetSize(); ++i)
            codes.append(all[i].CodeValue());
        codes.sort();
        return codes.join(u',');
    }

    LinkRefModule m_module;
};

TEST_P(LinkMoveTest, ALinkedPositionKeepsItsItemsBelowIt)
{
    const QString refused = QStringLiteral("原位置已定义会计连接，不能修改！");
    struct Case
    {
        const char* linked;   // department carrying the link
        int position;         // the kind's tag position (only 0 takes part)
        const char* from;
        const char* to;
        const char* parent;
        bool allowed;
    } cases[] = {
        {"01", 0, "0101", "0201", "02", false},  // the old parent is linked
        {"0101", 0, "0101", "0201", "02", false}, // the item itself is linked
        {"02", 0, "0101", "0201", "02", true},    // the new position's link does not hold it back
        {"01", 0, "0101", "0103", "01", true},    // renumbered under the same parent: no move
        {"01", 9, "0101", "0201", "02", true},    // a kind that tags elsewhere is not asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.linked) + " " + c.from + "->" + c.to);
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From ToZw")));
        ResetDepartments();
        m_module.set.propertyPosition = c.position;
        Link(c.linked);
        const QString before = Departments();
        const QString result = Move(c.from, c.to, c.parent);
        if (c.allowed) {
            EXPECT_EQ(result.toStdString(), "");
            EXPECT_NE(Departments().indexOf(QString::fromLatin1(c.to)), -1);
        } else {
            EXPECT_EQ(result, refused);
            EXPECT_EQ(Departments(), before) << "nothing moved";
        }
    }
}

TEST_P(LinkMoveTest, UnreadableLinksRefuseTheMove)
{
    Link("01");
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("ToZw")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
    const QString result = Move("0101", "0201", "02");
    EXPECT_FALSE(result.isEmpty()) << "a failed read of the links is not taken for none";
    EXPECT_NE(Departments().indexOf(QStringLiteral("0101")), -1);
}

KX_INSTANTIATE_BACKENDS(LinkMoveTest);
