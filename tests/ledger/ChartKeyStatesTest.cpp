// The states of many auxiliary codes read together must be those the one-code-at-a-time
// counts give, on every engine: with letters of either case, wildcard characters, stored
// codes with trailing blanks, characters outside the basic plane, and items of other units,
// of sub-units and public ones.

#include "LedgerFixture.h"

#include <string>

// Holds LoadKeyStates, which answers for a whole list of auxiliary codes at once, to the answers
// obtained by asking for each code separately. SetUp stores a small chart of awkward codes, and
// Count asks the two single-code questions that serve as the reference. The main test compares
// both ways over several units and unit modes, then checks some fixed answers so that a mistake
// shared by both ways is noticed. A last test removes the table to see how failure is reported.
class ChartKeyStatesTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The codes form a tree by prefix, and the unit decides who sees an item: 502 is public
        // while 50201 below it belongs to unit 02, so whether 502 has anything below depends on
        // the asker. 5_1 and 5%2 contain the SQL wildcards, and 5a and 5A01 differ in the case of
        // a shared prefix.
        const struct
        {
            const char* code;
            const char* unit;
        } items[] = {{"5", ""},     {"501", ""},  {"502", ""},  {"50201", "02"}, {"503", "01"}, {"504", "0101"},
                     {"5a", ""},    {"5A01", ""}, {"5_1", ""},  {"5%2", ""},     {"5Ä1", ""},   {"6", ""},
                     {"601", "02"}, {"3", ""}};
        for (const auto& item : items)
            Store(Account(-1, item.code, "项", "", "", item.unit));
        // Stores 3001 to 3012 but no 30, which gives a code that is absent itself yet has items
        // below it.
        for (int i = 1; i <= 12; ++i)
            Store(Account(-1, QByteArray("30").append(QByteArray::number(i).rightJustified(2, '0')).constData(), "项"));
        // A code stored with a trailing blank, as copied from an old file.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWPRG11(KNO,FNO,NA,HDO) Values('507 ','5','项','')")));
        // Codes beginning with characters outside the basic plane (two UTF-16 units each).
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWPRG11(KNO,FNO,NA,HDO) Values(?,'','项','')"), QString(),
                                  {QStringLiteral("𝟘1")}));
    }

    struct OneByOne
    {
        bool below;
        bool found;
    };
    // Two separate reads give the reference: one counts the items below the code, the other looks
    // for the code itself. A result of zero or less becomes false.
    OneByOne Count(const QString& key, const QString& unit, int unitMode)
    {
        CCwPrj aux(-1);
        return {aux.CountByKey(Db(), -1, key, CKxTab::MATCH_DESCENDANTS, &unit, unitMode) > 0,
                aux.LoadByKey(Db(), -1, key, nullptr, CKxTab::MATCH_KEY, &unit, unitMode) > 0};
    }
};

TEST_P(ChartKeyStatesTest, ManyCodesReadTogetherStandAsEachReadAlone)
{
    // Stored codes are mixed with bare prefixes such as 50, case and blank variants, the empty
    // code and absent codes. 𝟘1 and 𝟙1 share their first UTF-16 unit, so comparing or cutting by
    // single units would confuse them.
    QStringList keys = {QStringLiteral("5"),     QStringLiteral("50"),   QStringLiteral("501"),  QStringLiteral("502"),
                        QStringLiteral("503"),   QStringLiteral("504"),  QStringLiteral("5020"), QStringLiteral("50201"),
                        QStringLiteral("5a"),    QStringLiteral("5A"),   QStringLiteral("5a0"),  QStringLiteral("5A0"),
                        QStringLiteral("5_"),    QStringLiteral("5%"),   QStringLiteral("5ä"),   QStringLiteral("5Ä"),
                        QStringLiteral("507"),   QStringLiteral("507 "), QStringLiteral("508"),  QStringLiteral("5 "),
                        QStringLiteral("6"),     QStringLiteral("60"),   QStringLiteral("601"),  QStringLiteral("6011"),
                        QStringLiteral("7"),     QStringLiteral(""),     QStringLiteral("30"),   QStringLiteral("3099"),
                        QStringLiteral("𝟘1"),    QStringLiteral("𝟙1")};
    for (int i = 1; i <= 12; ++i)
        keys.append(QStringLiteral("30%1").arg(i, 2, 10, QLatin1Char('0')));
    // A repeated code must not disturb the result, which still has one state per code.
    keys.append(QStringLiteral("502")); // twice

    // Past 256 codes the server too reads branches: fillers of a branch with no records.
    QStringList fillers;
    // The list has 43 entries without these and 293 with them, which puts the two passes on either
    // side of 256.
    for (int i = 1; i <= 250; ++i)
        fillers.append(QStringLiteral("9%1").arg(i, 3, 10, QLatin1Char('0')));

    for (const char* unitText : {"", "01", "02", "0101"}) {
        for (const int unitMode : {0, 1, -1}) {
            const QString unit = QString::fromUtf8(unitText);
            // The reference is read once per unit and mode and serves both passes, since fillers
            // must not change the states of the other codes.
            QHash<QString, OneByOne> expected;
            for (const QString& key : keys)
                expected.insert(key, Count(key, unit, unitMode));
            for (const bool withFillers : {false, true}) {
                CCwPrj aux(-1);
                // The record's own code is set beforehand to show that reading states does not
                // overwrite the fields of the object used.
                aux.CodeValue() = QStringLiteral("kept");
                QHash<QString, int> states;
                ASSERT_TRUE(aux.LoadKeyStates(Db(), -1, withFillers ? keys + fillers : keys, &unit, unitMode, &states));
                EXPECT_EQ(aux.CodeValue(), QStringLiteral("kept"));
                for (const QString& key : keys) {
                    // A code missing from the hash reads as 0, the same as a code neither found
                    // nor having items below.
                    const int state = states.value(key);
                    const std::string label = "'" + key.toStdString() + "' in unit '" + unitText + "' mode "
                                              + std::to_string(unitMode) + (withFillers ? " with fillers" : "");
                    EXPECT_EQ(bool(state & CKxTab::KEY_HAS_DESCENDANTS), expected.value(key).below) << label;
                    EXPECT_EQ(bool(state & CKxTab::KEY_FOUND), expected.value(key).found) << label;
                }
                for (const QString& filler : fillers)
                    EXPECT_EQ(states.value(filler), 0) << filler.toStdString();
            }
        }
    }

    // The unit rule itself, so that the comparison above compares something.
    const QString unit = QStringLiteral("01");
    // Unit 01 sees 502 but not its child in unit 02, so only the found bit is set. Its own 503 is
    // visible, while 504 of sub-unit 0101 is not. 5_ is not stored and is reported only for 5_1
    // below it.
    QHash<QString, int> states;
    ASSERT_TRUE(CCwPrj(-1).LoadKeyStates(Db(), -1, keys, &unit, 0, &states));
    EXPECT_EQ(states.value(QStringLiteral("502")), int(CKxTab::KEY_FOUND));
    EXPECT_EQ(states.value(QStringLiteral("503")), int(CKxTab::KEY_FOUND));
    EXPECT_EQ(states.value(QStringLiteral("504")), 0);
    EXPECT_EQ(states.value(QStringLiteral("5_")), int(CKxTab::KEY_HAS_DESCENDANTS));
    // Under unit 02 the item 50201 becomes visible, so 502 gains the second bit.
    const QString other = QStringLiteral("02");
    ASSERT_TRUE(CCwPrj(-1).LoadKeyStates(Db(), -1, keys, &other, 0, &states));
    EXPECT_EQ(states.value(QStringLiteral("502")), CKxTab::KEY_FOUND | CKxTab::KEY_HAS_DESCENDANTS);
    EXPECT_EQ(states.value(QStringLiteral("601")), int(CKxTab::KEY_FOUND));
    EXPECT_EQ(states.value(QStringLiteral("𝟘1")), int(CKxTab::KEY_FOUND));
}

TEST_P(ChartKeyStatesTest, AnUnreadableChartGivesNoAnswer)
{
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWPRG11")));
    const QString unit;
    // A short and a longer list must fail alike.
    for (const int count : {2, 20}) {
        QStringList keys;
        for (int i = 1; i <= count; ++i)
            keys.append(QStringLiteral("30%1").arg(i, 2, 10, QLatin1Char('0')));
        // The old entry must be gone after a failure, so that a caller cannot take leftover states
        // for an answer; the false result is what tells an unreadable chart from codes that do not
        // exist.
        QHash<QString, int> states{{QStringLiteral("stale"), 1}};
        EXPECT_FALSE(CCwPrj(-1).LoadKeyStates(Db(), -1, keys, &unit, 0, &states)) << count;
        EXPECT_TRUE(states.isEmpty()) << count;
    }
}

// Engines differ in how they treat letter case, trailing blanks and wildcards, so the same
// expectations have to hold on each back end.
KX_INSTANTIATE_BACKENDS(ChartKeyStatesTest);
