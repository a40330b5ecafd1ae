// The item box of the condition dialogs: typing lists the matching items and opens or closes
// the list; one character lists nothing.

#include "ChItemCombo.h"
#include "StockDocFixture.h"
#include "UiTestSupport.h"

#include <QLineEdit>
#include <QTest>

// Builds a three-item stock in the database, then types into a visible box key by key and reads
// back its list after each step. The steps run on one box, so each begins with the text the
// previous one left and clears it where a fresh entry is needed. The whole test repeats for each
// instantiated back end.
class ChItemComboTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        ASSERT_TRUE(CChDataType().CreateTables(Db()));
        StockDocTest::PrepareDatabase();
    }
};

TEST_P(ChItemComboTest, TypingListsTheMatchingItems)
{
    // Apple alone holds "pp"; Grape and the codes PG and PT have a single p, so they would show up
    // if one character were enough.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CH(KNO,NA,GG,ZJM,TXM,CHZ) Values "
                                             "('AP01','Apple','','PG','6901','1'),('B02','梨','','LI','','1'),"
                                             "('C03','Grape','大','PT','','1')")));
    CChItemCombo box;
    box.m_pDatabase = Db();
    box.m_nBusinessKind = 0;
    box.m_nSign = -1;
    box.resize(300, 24);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // Reads the box anew at each call, so it gives the list as it stands after the latest key.
    const auto entries = [&box]() {
        QStringList list;
        for (int i = 0; i < box.count(); ++i)
            list.append(box.itemText(i));
        return list;
    };
    QTest::keyClicks(box.lineEdit(), QStringLiteral("p"));
    EXPECT_TRUE(entries().isEmpty()) << "one character lists nothing";
    QTest::keyClicks(box.lineEdit(), QStringLiteral("p"));
    EXPECT_EQ(box.lineEdit()->text(), QStringLiteral("pp")) << "the typed text stays";
    EXPECT_EQ(entries(), QStringList({QStringLiteral("AP01 Apple")})) << "Apple's name holds PP in any case";
    // Back to "p", one character again: the Apple entry has to go, not stay from the longer text.
    QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
    EXPECT_TRUE(entries().isEmpty());
    box.lineEdit()->clear();
    QTest::keyClicks(box.lineEdit(), QStringLiteral("69"));
    EXPECT_TRUE(entries().isEmpty()) << "bar codes only where they are in use";
    box.lineEdit()->clear();
    // Sent as a key event carrying its own text, since keyClicks maps characters to keys and has
    // none for 梨.
    QTest::sendKeyEvent(QTest::Click, box.lineEdit(), Qt::Key_unknown, QStringLiteral("梨"), Qt::NoModifier);
    EXPECT_EQ(entries(), QStringList({QStringLiteral("B02 梨")})) << "one Chinese character is two bytes";
}

KX_INSTANTIATE_BACKENDS(ChItemComboTest);
