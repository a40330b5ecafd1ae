// The open mode a form remembers in the settings, and reopening a document.

#include "CatalogueFixture.h"
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace {

// Checks what a ledger document takes from the stored open modes when it opens and what it writes
// back when it closes or is reopened. OpenLedger gives null when the form entry is not found, so
// the callers assert the pointer before using it. Stored modes have to be set before the opening,
// which reads them.
class OpenModeTest : public CatalogueDbTest
{
protected:
    CVrkDoc* OpenLedger(int mode)
    {
        FillTree();
        CFormEntry e;
        if (!CFormDataType::FindFormEntry(e, 104, 0))
            return nullptr;
        return CFormDataType::FindDocTemplate(104)->OpenFormEntry(e, mode, true);
    }
};

TEST_P(OpenModeTest, RestoresAndRemembersTheOpenMode)
{
    const struct
    {
        // The first line holds up to three parts split by newlines: remembered flag, tip mode, tip
        // count. A missing mode reads as 2, a missing count as 10 and a missing third line as
        // start page 0.
        QStringList stored;
        int remembered, tipMode, tipCount, startPage;
    } cases[] = {
        {{"1", "", "3"}, 1, 2, 10, 3},
        {{"0\n1\n999", "", "0", "module"}, 0, 1, 999, 0},
        {{"1", ""}, 0, 2, 10, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Env().SaveDocOpenModes(104, 0, c.stored));
        CVrkDoc* doc = OpenLedger(1);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->m_bRemembered, c.remembered);
        EXPECT_EQ(doc->m_nTipMode, c.tipMode);
        EXPECT_EQ(doc->m_nTipCount, c.tipCount);
        EXPECT_EQ(doc->m_nPrintStartPage, c.startPage);
        doc->OnCloseDocument();
    }
    // The last close wrapped the count and kept the module's own line after the three.
    QStringList lines;
    Env().LoadDocOpenModes(104, 0, lines);
    // This is the third case after its close: mode 2 is kept and the count goes from 10 to 11.
    EXPECT_EQ(lines.value(0), QStringLiteral("0\n2\n11"));

    // From 999 the count goes back to 0, not on to 1000.
    ASSERT_TRUE(Env().SaveDocOpenModes(104, 0, {"0\n1\n999", "", "0", "module"}));
    CVrkDoc* doc = OpenLedger(1);
    ASSERT_TRUE(doc);
    doc->OnCloseDocument();
    Env().LoadDocOpenModes(104, 0, lines);
    EXPECT_EQ(lines, QStringList({"0\n1\n0", "", "0", "module"}));
    EXPECT_EQ(KxLastFormText(), QStringLiteral("0"));
}

TEST_P(OpenModeTest, ReopensInTheOtherModeAndNotForQueryOnlyForms)
{
    CVrkDoc* doc = OpenLedger(1);
    ASSERT_TRUE(doc);
    HookLog().clear();
    doc->OnFileNew();
    CKxDocTemplate* docTemplate = CFormDataType::FindDocTemplate(104);
    // Reopening leaves one document, not the old and a new one side by side.
    ASSERT_EQ(docTemplate->GetDocuments().size(), 1);
    EXPECT_NE(docTemplate->GetDocuments().first(), nullptr);
    EXPECT_TRUE(HookLog().contains(QStringLiteral("new")));

    CVrkDoc* query = CFormDataType::OpenTemplateDocument(108, 0, {});
    ASSERT_TRUE(query);
    HookLog().clear();
    query->OnFileNew();
    EXPECT_TRUE(HookLog().isEmpty());
    EXPECT_FALSE(query->IsCommandEnabled(57600));
}

KX_INSTANTIATE_FILE_BACKEND(OpenModeTest);

} // namespace
