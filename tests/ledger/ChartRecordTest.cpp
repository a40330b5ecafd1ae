// The chart record's encodings: property digits, auxiliary groups, account texts, property
// texts and table names. No database.

#include "CwPrj.h"

#include <gtest/gtest.h>

// SetProperty puts the units digit at the property's own position and the tens digit, where the
// property has one, at a separate position further on.
TEST(ChartRecord, PropertyDigitsKeepTheirTensAndRefuseWhatDoesNotFit)
{
    CCwPrj a;
    ASSERT_EQ(a.SetProperty(0, 27), 1);
    // 27 is split into 7 at position 0 and 2 at position 12, and the places between are filled
    // with zeros.
    EXPECT_EQ(a.Text(CCwPrj::kProperties), QStringLiteral("7000000000002"));
    EXPECT_EQ(a.GetProperty(0), 27);
    ASSERT_EQ(a.SetProperty(9, 83), 1);
    EXPECT_EQ(a.GetProperty(9), 83);
    // The 8 of 83 lies at position 11, so the text is now 7000000003082. Writing to position 11 or
    // 12 as a property of its own would change the tens of property 9 or 0.
    EXPECT_EQ(a.GetProperty(11), 8);

    const QString before = a.Text(CCwPrj::kProperties);
    struct Refused { int position, value; };
    // Position 3 has no place for tens and so cannot take 12; 20 and -1 lie outside the text; 100
    // needs three digits; a negative value has no digit form. A refusal must leave the whole text
    // as it was, with no half-written number.
    for (const Refused& r : {Refused{3, 12}, Refused{20, 1}, Refused{-1, 1}, Refused{0, 100}, Refused{1, -1}}) {
        EXPECT_EQ(a.SetProperty(r.position, r.value), 0) << r.position << " " << r.value;
        EXPECT_EQ(a.Text(CCwPrj::kProperties), before);
    }

    CCwPrj b;
    b.Text(CCwPrj::kProperties) = QStringLiteral("1 x0000000000000000005");
    EXPECT_EQ(b.GetProperty(1), 0) << "a blank reads 0";
    EXPECT_EQ(b.GetProperty(2), 0) << "a letter reads 0";
    // The text has 20 characters, so reading position 25 falls back to position 19. Reading is
    // lenient where writing to position 20 is refused.
    b.Text(CCwPrj::kProperties) = QStringLiteral("00000000000000000009");
    EXPECT_EQ(b.GetProperty(25), 9) << "past the last position reads the last";
}

TEST(ChartRecord, AuxiliaryGroupsKeepGroupNineAtTheFifthPosition)
{
    CCwPrj a;
    // Blanks are filled in up to the position set, since a group's place in the text is its
    // position.
    EXPECT_EQ(a.SetAuxGroup(3, 5), 1);
    EXPECT_EQ(a.Text(CCwPrj::kGroups), QStringLiteral("   5"));
    EXPECT_EQ(a.SetAuxGroup(4, 9), 1);
    // -1 clears a position. The fifth accepts only that or 9, while 9 is refused at the third
    // position, and there is no sixth.
    EXPECT_EQ(a.SetAuxGroup(4, -1), 1);
    EXPECT_EQ(a.SetAuxGroup(4, 3), 0);
    EXPECT_EQ(a.SetAuxGroup(2, 9), 0);
    EXPECT_EQ(a.SetAuxGroup(5, 1), 0);
    EXPECT_EQ(a.GetAuxGroup(3), 5);
    a.Text(CCwPrj::kGroups) = QStringLiteral("12  9");
    EXPECT_EQ(a.GetAuxGroup(7), 9) << "past the fifth position reads the fifth";
    // Blanks do not count: groups 1, 2 and 9 make three, though the text is five characters long.
    EXPECT_EQ(a.GetAuxGroupCount(), 3);
    EXPECT_EQ(a.FindAuxGroup(2), 1);
    // -1 stands for no group, and searching for it does not find the blank positions.
    EXPECT_EQ(a.FindAuxGroup(-1), -1);
    EXPECT_EQ(a.GetFirstAuxPosition(), 0);
    // The two blanks in 12, blank, blank, 9 are not taken for a repeated group.
    EXPECT_TRUE(a.HasNoDuplicateGroups());
    a.Text(CCwPrj::kGroups) = QStringLiteral("1 1");
    EXPECT_FALSE(a.HasNoDuplicateGroups());

    CCwPrj parent;
    parent.Text(CCwPrj::kGroups) = QStringLiteral("1 3");
    CCwPrj child;
    child.Text(CCwPrj::kGroups) = QStringLiteral("213");
    // The child has 2 where the parent has 1, so the parent's groups are not kept. A parent's
    // blank position demands nothing of the child.
    EXPECT_TRUE(parent.AuxGroupsKeptBy(child) == false);
    // With false only the parent's filled positions are copied: 213 becomes 113, the middle 1
    // being the child's own. The copy does not look for repeated groups, and this result has group
    // 1 twice.
    child.CopyAuxGroupsFrom(parent, false);
    EXPECT_EQ(child.Text(CCwPrj::kGroups), QStringLiteral("113"));
    EXPECT_TRUE(parent.AuxGroupsKeptBy(child));
    // With true the parent's blanks are copied as well, so the child's extra group goes.
    child.CopyAuxGroupsFrom(parent, true);
    EXPECT_TRUE(child.SameAuxGroups(parent));
}

TEST(ChartRecord, AccountTextsLoseTrailingSeparatorsAndSplitTrimmed)
{
    EXPECT_EQ(CCwPrj::MakeAccountText(QStringLiteral("1122"), {QStringLiteral("01")}), QStringLiteral("1122\\01"));
    // An empty item in front keeps its separator; otherwise 3A would move from the second position
    // to the first.
    EXPECT_EQ(CCwPrj::MakeAccountText(QStringLiteral("1122"), {QString(), QStringLiteral("3A")}),
              QStringLiteral("1122\\\\3A"));
    QString code;
    QStringList aux;
    // Blanks, tabs and line breaks around the parts are dropped, and the list is filled up to five
    // items, so a caller can read all five positions without asking for the size.
    CCwPrj::SplitAccountText(QStringLiteral(" 1122 \\\t01\r\n\\ 2B"), &code, &aux);
    EXPECT_EQ(code, QStringLiteral("1122"));
    EXPECT_EQ(aux, (QStringList{"01", "2B", "", "", ""}));
}

TEST(ChartRecord, PropertyTextsAndTableNamesByBook)
{
    EXPECT_EQ(CCwPrj::PropertyText(1, 9, 20), QStringLiteral("应付存货内部结算款"));
    EXPECT_EQ(CCwPrj::PropertyText(-1, 0, 2), QString()) << "the auxiliary chart has no data interface";
    EXPECT_EQ(CCwPrj::PropertyText(1, 8, 1), QString()) << "current accounts are 0 or 2";
    EXPECT_EQ(CCwPrj::FindPropertyChoice(1, 1, QStringLiteral("损益")), 5);
    QList<int> values;
    // The result is the number of choices; property 3 has no list of choices and gives 0.
    EXPECT_EQ(CCwPrj::GetPropertyChoices(1, 9, &values, nullptr), 27);
    EXPECT_EQ(CCwPrj::GetPropertyChoices(1, 3, &values, nullptr), 0);

    // The first digit of the table's number is the book without its sign, the second is 0 for the
    // accounts and 1 for the auxiliary chart: book -2 gives 21.
    const struct { int book; const char* table; const char* caption; } books[] = {
        {1, "CWPRG10", "总账科目"}, {2, "CWPRG20", "单式账科目"}, {-1, "CWPRG11", "辅助科目"}, {-2, "CWPRG21", "单式账科目"}};
    for (const auto& b : books) {
        EXPECT_EQ(CCwPrj().GetTableName(b.book), QString::fromUtf8(b.table));
        EXPECT_EQ(CCwPrj().GetCaption(b.book), QString::fromUtf8(b.caption));
    }
    CCwPrj a;
    EXPECT_EQ(a.FindColumn(QStringLiteral("CLS")), CCwPrj::kLevel);
    EXPECT_EQ(a.FindColumn(QStringLiteral("HDO")), CCwPrj::kUnit);
    EXPECT_EQ(a.FindColumn(QStringLiteral("NT")), CCwPrj::kNote);
}

// Every new record starts blank with the chart's columns and its own book, whatever was done to
// the records made before it, from either constructor.
TEST(ChartRecord, NewRecordsStartBlankWhateverEarlierRecordsHold)
{
    // This record is filled, cleared and filled again before the others are made, so anything it
    // shared with them by mistake would show up in theirs.
    CCwPrj first(1);
    first.CodeValue() = QStringLiteral("1001");
    first.NameValue() = QStringLiteral("现金");
    first.Text(CCwPrj::kProperties) = QStringLiteral("12");
    first.IntValue(CCwPrj::kDirection) = -1;
    first.ClearValues();
    first.CodeValue() = QStringLiteral("1002");

    CCwPrj fromBook(2);
    // The cast selects the constructor that takes the base record; without it the ordinary copy
    // constructor would be tested.
    CCwPrj fromRecord(static_cast<const CKxTab&>(first));
    EXPECT_EQ(fromRecord.CodeValue(), QStringLiteral("1002")) << "a record made from another takes its values";
    fromRecord.CodeValue() = QStringLiteral("5101");
    CCwPrj again(-1);
    for (const CCwPrj* r : {&fromBook, &again}) {
        EXPECT_TRUE(r->CodeValue().isEmpty());
        EXPECT_TRUE(r->NameValue().isEmpty());
        EXPECT_TRUE(r->Text(CCwPrj::kProperties).isEmpty());
        EXPECT_EQ(r->IntValue(CCwPrj::kDirection), 0);
        EXPECT_EQ(r->FindColumn(QStringLiteral("KNO")), CCwPrj::kCode);
        EXPECT_EQ(r->FindColumn(QStringLiteral("HDO")), first.FindColumn(QStringLiteral("HDO")));
        // The comparison above would also hold if both records lacked the column, so the index
        // itself is checked too.
        EXPECT_GE(r->FindColumn(QStringLiteral("HDO")), 0);
    }
    EXPECT_EQ(fromBook.m_nBook, 2);
    EXPECT_EQ(again.m_nBook, -1);
    // A record made from a base record takes over the values but no book number, hence 0.
    EXPECT_EQ(fromRecord.m_nBook, 0);
    EXPECT_EQ(first.CodeValue(), QStringLiteral("1002")) << "a copy's change stays in the copy";
    EXPECT_EQ(fromRecord.CodeValue(), QStringLiteral("5101"));
}
