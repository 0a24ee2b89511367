#include "VoToolkitAccess.h"

#include <VoMainStandIn.h>
#include <VoMaterialLibrary.h>
#include <VoTAbstractPoolAllocator.h>

#include "VoTestSupport.h"

#include <gmock/gmock.h>

namespace
{
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every test runs between two readings of the shared item pool's counter, so a catalogue item that
// outlives its toolkit fails the test in TearDown even when the body checks nothing about memory.
class VoMaterialDescCatalogueTest : public VoTest
{
protected:
    void SetUp() override
    {
        VoTest::SetUp();
        // Read before the toolkit exists, so that nothing it allocates from the pool is part of
        // the baseline.
        m_uiItemsAtStart = VoTAbstractPoolAllocator<unsigned int>::ms_uiAllocated;
        m_pkToolkit = VoMaterialToolkit::CreateToolkit();
    }
    void TearDown() override
    {
        VoMaterialToolkit::DestroyToolkit();
        // Must come after DestroyToolkit: records a test leaves in the catalogue still count as
        // allocated until then.
        EXPECT_EQ(VoTAbstractPoolAllocator<unsigned int>::ms_uiAllocated, m_uiItemsAtStart);
        VoTest::TearDown();
    }

    // The engine calls a lookup made on the material libraries and their descriptions.
    static std::vector<std::string> LibraryCalls()
    {
        return CallsStartingWith({"VoMaterialLibrary::", "VoShaderDesc::"});
    }

    // The description a library offers at uiIndex of its walk.
    static VoShaderDesc* DescAt(VoMaterialLibrary* pkLibrary, unsigned int uiIndex)
    {
        // The library itself keeps the position of the walk, so this restarts it. An index past
        // the end gives null. For {"x", "dup", "dup"}, index 1 takes one step and gives the first
        // "dup".
        VoShaderDesc* pkDesc = pkLibrary->GetFirstDescription();
        for (unsigned int ui = 0; ui < uiIndex && pkDesc; ++ui)
            pkDesc = pkLibrary->GetNextDescription();
        return pkDesc;
    }

    unsigned int Count() const { return ToolkitAccess::CatalogueCount(m_pkToolkit); }

    VoMaterialToolkit* m_pkToolkit = 0;
    unsigned int m_uiItemsAtStart = 0;
};

TEST_F(VoMaterialDescCatalogueTest, FirstMatchByLibraryIndexThenByWalkIsRecorded)
{
    // "dup" stands twice in this library and once more in the next, at three different
    // descriptions, so the pointer returned tells which of them the search took.
    VoMaterialLibrary* pkFirst =
        VoMainStandIn::AddMaterialLibrary("a.dlm", {"x", "dup", "dup"});
    VoMaterialLibrary* pkSecond = VoMainStandIn::AddMaterialLibrary("b.dlm", {"dup", "only"});
    VoShaderDesc* pkDup = DescAt(pkFirst, 1);
    VoShaderDesc* pkOnly = DescAt(pkSecond, 1);
    // Drops the calls made by the set-up and DescAt, because the list below must match the whole
    // log.
    VoMainStandIn::ClearCalls();

    EXPECT_EQ(m_pkToolkit->GetMaterialDesc("dup"), pkDup);
    // The search ends at the first match: neither the second "dup" of a.dlm nor anything in b.dlm
    // is asked.
    EXPECT_THAT(VoMainStandIn::GetCalls(),
        ElementsAre("VoMaterialLibrary::GetMaterialLibraryCount() -> 2",
            "VoMaterialLibrary::GetMaterialLibrary(0) -> \"a.dlm\"",
            "VoMaterialLibrary::GetFirstDescription(\"a.dlm\") -> desc",
            "VoShaderDesc::GetName() -> \"x\"",
            "VoMaterialLibrary::GetNextDescription(\"a.dlm\") -> desc",
            "VoShaderDesc::GetName() -> \"dup\"",
            "VoShaderDesc::GetName() -> \"dup\""));  // the second call names the key
    EXPECT_EQ(m_pkToolkit->GetMaterialDesc("only"), pkOnly);
    // "dup" and "only" are recorded; "x", passed over on the way, is not.
    EXPECT_EQ(Count(), 2u);

    // A recorded name asks no library again.
    VoMainStandIn::ClearCalls();
    EXPECT_EQ(m_pkToolkit->GetMaterialDesc("dup"), pkDup);
    EXPECT_EQ(m_pkToolkit->GetMaterialDesc("only"), pkOnly);
    EXPECT_THAT(LibraryCalls(), IsEmpty());
}

TEST_F(VoMaterialDescCatalogueTest, NamesAreCaseSensitiveAndMissesAreNotRecorded)
{
    VoMaterialLibrary* pkUpper = VoMainStandIn::AddMaterialLibrary("a.dlm", {"ABC"});
    VoMaterialLibrary* pkLower = VoMainStandIn::AddMaterialLibrary("b.dlm", {"abc"});
    // The search meets "ABC" in a.dlm first, so a comparison that ignored case would answer with
    // the wrong library's description.
    EXPECT_EQ(m_pkToolkit->GetMaterialDesc("abc"), DescAt(pkLower, 0));
    EXPECT_EQ(m_pkToolkit->GetMaterialDesc("ABC"), DescAt(pkUpper, 0));
    EXPECT_EQ(Count(), 2u);

    // The second round shows that the first miss left no record behind.
    for (int i = 0; i < 2; ++i)
    {
        VoMainStandIn::ClearCalls();
        EXPECT_EQ(m_pkToolkit->GetMaterialDesc("Abc"), nullptr);
        EXPECT_FALSE(LibraryCalls().empty()) << "a miss must search the libraries again";
    }
    EXPECT_EQ(Count(), 2u);
    EXPECT_EQ(m_pkToolkit->GetMaterialDesc(nullptr), nullptr);
    EXPECT_FALSE(m_pkToolkit->SetAppStringForMaterialDesc(nullptr, "text"));
    EXPECT_EQ(m_pkToolkit->GetAppStringForMaterialDesc(nullptr), nullptr);
    EXPECT_EQ(Count(), 2u);
}

TEST_F(VoMaterialDescCatalogueTest, AppStringsAreSetOnlyForRecordedNamesAndReplacedWhole)
{
    VoMainStandIn::AddMaterialLibrary("a.dlm", {"stone"});
    // The library offers "stone", but no lookup has recorded it yet, and only a record can carry a
    // string.
    EXPECT_FALSE(m_pkToolkit->SetAppStringForMaterialDesc("stone", "grey"));
    EXPECT_EQ(Count(), 0u) << "setting a string never fills the catalogue";
    EXPECT_EQ(m_pkToolkit->GetAppStringForMaterialDesc("stone"), nullptr);

    ASSERT_NE(m_pkToolkit->GetMaterialDesc("stone"), nullptr);
    EXPECT_EQ(m_pkToolkit->GetAppStringForMaterialDesc("stone"), nullptr);
    std::string kText = "grey";
    EXPECT_TRUE(m_pkToolkit->SetAppStringForMaterialDesc("stone", kText.c_str()));
    const char* pcStored = m_pkToolkit->GetAppStringForMaterialDesc("stone");
    ASSERT_NE(pcStored, nullptr);
    // The toolkit keeps a copy of its own, so changing the caller's buffer below must not show in
    // the stored text.
    EXPECT_NE(pcStored, kText.c_str());
    kText[0] = 'x';
    EXPECT_STREQ(m_pkToolkit->GetAppStringForMaterialDesc("stone"), "grey");
    VoMemBlockInfo kInfo;
    ASSERT_TRUE(VoMemTracker::GetBlockInfo(pcStored, kInfo));
    EXPECT_STREQ(kInfo.m_pcFunction, "VoMaterialToolkit::SetAppStringForMaterialDesc");
    // Four characters of "grey" and the terminating zero.
    EXPECT_EQ(kInfo.m_stSize, 5u);

    // Null and empty strings are refused and keep the valid one.
    EXPECT_FALSE(m_pkToolkit->SetAppStringForMaterialDesc("stone", nullptr));
    EXPECT_FALSE(m_pkToolkit->SetAppStringForMaterialDesc("stone", ""));
    EXPECT_STREQ(m_pkToolkit->GetAppStringForMaterialDesc("stone"), "grey");

    // A second string replaces the first, which is freed.
    unsigned int uiBlocks = VoMemTracker::GetLiveBlockCount();
    EXPECT_TRUE(m_pkToolkit->SetAppStringForMaterialDesc("stone", "granite"));
    EXPECT_STREQ(m_pkToolkit->GetAppStringForMaterialDesc("stone"), "granite");
    // One block made and one freed leave the count level, although "granite" is longer than
    // "grey".
    EXPECT_EQ(VoMemTracker::GetLiveBlockCount(), uiBlocks);

    // Setting the string that is stored: the copy is made before the old one is freed.
    EXPECT_TRUE(m_pkToolkit->SetAppStringForMaterialDesc("stone",
        m_pkToolkit->GetAppStringForMaterialDesc("stone")));
    EXPECT_STREQ(m_pkToolkit->GetAppStringForMaterialDesc("stone"), "granite");
    EXPECT_EQ(VoMemTracker::GetLiveBlockCount(), uiBlocks);
}

TEST_F(VoMaterialDescCatalogueTest, UnIndexEmptiesTheCatalogueAndItsStrings)
{
    VoMainStandIn::AddMaterialLibrary("a.dlm", {"stone", "water"});
    ToolkitAccess::CallUnIndex(m_pkToolkit);  // on an empty catalogue: nothing to do
    EXPECT_EQ(Count(), 0u);

    ASSERT_NE(m_pkToolkit->GetMaterialDesc("stone"), nullptr);
    ASSERT_NE(m_pkToolkit->GetMaterialDesc("water"), nullptr);
    ASSERT_TRUE(m_pkToolkit->SetAppStringForMaterialDesc("stone", "grey"));
    ToolkitAccess::CallUnIndex(m_pkToolkit);
    EXPECT_EQ(Count(), 0u);
    EXPECT_EQ(m_pkToolkit->GetAppStringForMaterialDesc("stone"), nullptr);
    VoMainStandIn::ClearCalls();
    // The name has to be searched for again, and its new record starts without the old string.
    EXPECT_NE(m_pkToolkit->GetMaterialDesc("stone"), nullptr);
    EXPECT_FALSE(LibraryCalls().empty());
    EXPECT_EQ(m_pkToolkit->GetAppStringForMaterialDesc("stone"), nullptr);

    // UnloadShaders empties it too; DestroyToolkit (in TearDown) frees what is left.
    VoMaterialToolkit::UnloadShaders();
    EXPECT_EQ(Count(), 0u);
    ASSERT_NE(m_pkToolkit->GetMaterialDesc("water"), nullptr);
    // Left in place on purpose: TearDown's pool check then covers a record that still carries a
    // string.
    ASSERT_TRUE(m_pkToolkit->SetAppStringForMaterialDesc("water", "blue"));
}

TEST_F(VoMaterialDescCatalogueTest, CopyConstructorStartsWithAnEmptyCatalogue)
{
    VoMainStandIn::AddMaterialLibrary("a.dlm", {"stone"});
    ASSERT_NE(m_pkToolkit->GetMaterialDesc("stone"), nullptr);
    ToolkitAccess kCopy(*m_pkToolkit);
    EXPECT_EQ(ToolkitAccess::CatalogueCount(&kCopy), 0u);
    EXPECT_EQ(ToolkitAccess::CatalogueBucketCount(&kCopy), 37u);
    EXPECT_EQ(kCopy.GetAppStringForMaterialDesc("stone"), nullptr);
    // The source keeps its own record.
    EXPECT_EQ(Count(), 1u);
}

// A record or key copy that cannot be made: the description found is still answered,
// nothing is recorded, nothing leaks, and the next lookup searches again.
TEST_F(VoMaterialDescCatalogueTest, RefusedRecordStillAnswersTheDescription)
{
    VoMaterialLibrary* pkLibrary = VoMainStandIn::AddMaterialLibrary("a.dlm", {"stone"});
    // Records one name and drops it, so the pool holds a free item: no refill below.
    ASSERT_NE(m_pkToolkit->GetMaterialDesc("stone"), nullptr);
    ToolkitAccess::CallUnIndex(m_pkToolkit);

    struct Case
    {
        // Counted from the moment FailAllocation is called, just before the lookup.
        unsigned int m_uiFailing;  // 1: the record, 2: the key copy
        std::vector<std::string> m_kAsserts;
    };
    for (const Case& kCase : {Case{1, {}}, Case{2, {"pkItem->m_key"}}})
    {
        SCOPED_TRACE(kCase.m_uiFailing);
        ClearOutputs();
        VoMemTracker::FailAllocation(kCase.m_uiFailing);
        EXPECT_EQ(m_pkToolkit->GetMaterialDesc("stone"), DescAt(pkLibrary, 0));
        // Disarms the refusal, so that later allocations succeed.
        VoMemTracker::FailAllocation(0);
        EXPECT_EQ(TakeAssertExpressions(), VoAsserted(kCase.m_kAsserts));
        EXPECT_EQ(Count(), 0u);
        EXPECT_THAT(Logs(),
            ElementsAre(
                "VoMaterialToolkit::GetMaterialDesc: \"stone\" is "
                "found but cannot be recorded; the next lookup searches the libraries again\n"));
        // With no record made, there is nothing to hold a string.
        EXPECT_FALSE(m_pkToolkit->SetAppStringForMaterialDesc("stone", "grey"));
    }
    VoMainStandIn::ClearCalls();
    EXPECT_EQ(m_pkToolkit->GetMaterialDesc("stone"), DescAt(pkLibrary, 0));
    EXPECT_FALSE(LibraryCalls().empty());
    EXPECT_EQ(Count(), 1u);
}

TEST_F(VoMaterialDescCatalogueTest, RefusedAppStringCopyKeepsThePreviousString)
{
    VoMainStandIn::AddMaterialLibrary("a.dlm", {"stone"});
    ASSERT_NE(m_pkToolkit->GetMaterialDesc("stone"), nullptr);
    ASSERT_TRUE(m_pkToolkit->SetAppStringForMaterialDesc("stone", "grey"));
    ClearOutputs();
    // The copy is the first allocation of the call, so it fails while the old string is still in
    // place.
    VoMemTracker::FailAllocation(1);
    EXPECT_FALSE(m_pkToolkit->SetAppStringForMaterialDesc("stone", "granite"));
    EXPECT_STREQ(m_pkToolkit->GetAppStringForMaterialDesc("stone"), "grey");
    EXPECT_EQ(Logs().size(), 1u);
}

TEST_F(VoMaterialDescCatalogueTest, RefusedCatalogueTableLeavesLookupsWorkingUnrecorded)
{
    // The fixture's toolkit has to go first, so that CreateToolkit makes a new one whose
    // allocations can be counted. TearDown destroys the replacement through the same call.
    VoMaterialToolkit::DestroyToolkit();
    VoMemTracker::FailAllocation(2);  // 1: the toolkit, 2: its catalogue's bucket table
    m_pkToolkit = VoMaterialToolkit::CreateToolkit();
    ASSERT_NE(m_pkToolkit, nullptr);
    EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"m_ppkHashTable"}));
    VoMaterialLibrary* pkLibrary = VoMainStandIn::AddMaterialLibrary("a.dlm", {"stone"});
    EXPECT_EQ(m_pkToolkit->GetMaterialDesc("stone"), DescAt(pkLibrary, 0));
    EXPECT_EQ(Count(), 0u);
    EXPECT_FALSE(m_pkToolkit->SetAppStringForMaterialDesc("stone", "grey"));
    // Emptying must also cope with a catalogue that has no bucket table, as must DestroyToolkit in
    // TearDown.
    VoMaterialToolkit::UnloadShaders();
}
}
