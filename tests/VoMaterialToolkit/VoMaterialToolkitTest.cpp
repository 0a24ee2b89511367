// The toolkit singleton: creation and destruction, message-box switch, shader errors,
// the copy constructor and the material-library pass-through.

#include "VoTestSupport.h"

#include <VoMainStandIn.h>
#include <VoMaterialLibrary.h>
#include <VoMaterialToolkit.h>

#include "VoToolkitAccess.h"
#include "VoToolkitTest.h"

#include <gmock/gmock.h>

#include <string.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// Adds only the call counter to the shared fixture; the tests themselves drive the toolkit through
// its static functions or through ToolkitAccess, which reaches its internal state.
class VoMaterialToolkitTest : public VoToolkitTest
{
protected:
    // Matches by prefix, so a test can name a call without the " -> result" tail that recorded
    // entries carry. The count covers everything since the log was last cleared, so tests that
    // call ClearCalls count from that point.
    static size_t CountCalls(const char* pcPrefix)
    {
        return CallsStartingWith({pcPrefix}).size();
    }
};

// Checks the state of a toolkit on which no path was set and no catalogue entry made. It serves
// created, recreated and copied toolkits alike.
void ExpectFreshToolkit(VoMaterialToolkit* pkToolkit)
{
    // A failed ASSERT returns from this helper only, not from the calling test, which then carries
    // on with its null pointer.
    ASSERT_NE(pkToolkit, nullptr);
    EXPECT_EQ(ToolkitAccess::MaterialPath(pkToolkit), nullptr);
    EXPECT_EQ(ToolkitAccess::MaterialDirectory(pkToolkit), nullptr);
    EXPECT_FALSE(ToolkitAccess::AppendSubdirectory(pkToolkit));
    EXPECT_FALSE(ToolkitAccess::MaterialDirectorySet(pkToolkit));
    EXPECT_EQ(ToolkitAccess::CatalogueCount(pkToolkit), 0u);
    EXPECT_EQ(ToolkitAccess::CatalogueBucketCount(pkToolkit), 37u);
}

TEST_F(VoMaterialToolkitTest, CreateToolkitMakesOneInstanceAndRegistersOnce)
{
    // The test needs to start without a singleton: CreateToolkit hands back an existing one, and
    // then no registration would be counted below.
    EXPECT_EQ(ToolkitAccess::ms_pkThis, nullptr);
    VoMaterialToolkit* pkFirst = VoMaterialToolkit::CreateToolkit();
    VoMaterialToolkit* pkSecond = VoMaterialToolkit::CreateToolkit();
    ExpectFreshToolkit(pkFirst);
    EXPECT_EQ(pkFirst, pkSecond);
    EXPECT_EQ(ToolkitAccess::ms_pkThis, pkFirst);  // the exported static, read from here
    EXPECT_EQ(VoMaterialToolkit::GetToolkit(), pkFirst);
    // The second CreateToolkit returned the existing instance without registering again, so two
    // calls leave one registration.
    EXPECT_EQ(CountCalls("VoShaderFactory::RegisterErrorCallback"), 1u);
    EXPECT_EQ(VoMainStandIn::GetErrorCallbackCount(), 1u);

    VoMemBlockInfo kInfo;
    // The tracker finds the block by the toolkit's address, and the function tag shows that the
    // allocation was made inside CreateToolkit.
    ASSERT_TRUE(VoMemTracker::GetBlockInfo(pkFirst, kInfo));
    EXPECT_STREQ(kInfo.m_pcFunction, "VoMaterialToolkit::CreateToolkit");
    EXPECT_TRUE(kInfo.m_bObject);
}

TEST_F(VoMaterialToolkitTest, DestroyTwiceThenCreateGivesAFreshInstance)
{
    VoMaterialToolkit::CreateToolkit();
    // Drops the calls made by creation, because the ElementsAre below demands the complete list in
    // exact order.
    VoMainStandIn::ClearCalls();
    VoMaterialToolkit::DestroyToolkit();
    EXPECT_EQ(ToolkitAccess::ms_pkThis, nullptr);
    EXPECT_THAT(VoMainStandIn::GetCalls(),
        ElementsAre("VoShaderFactory::GetInstance() -> factory",
            "VoShaderFactory::HandleToolkitShutdown() -> true"));

    VoMainStandIn::ClearCalls();
    // With the static already null there is nothing to delete, so the factory must not be
    // contacted a second time.
    VoMaterialToolkit::DestroyToolkit();
    EXPECT_THAT(VoMainStandIn::GetCalls(), IsEmpty());

    VoMaterialToolkit* pkNew = VoMaterialToolkit::CreateToolkit();
    ExpectFreshToolkit(pkNew);
    // The log was cleared before the second destroy, so this counts only the new instance's
    // registration. Creation after a destroy registers again.
    EXPECT_EQ(CountCalls("VoShaderFactory::RegisterErrorCallback"), 1u);
}

TEST_F(VoMaterialToolkitTest, DestructorFreesThePathsAndSkipsAnAbsentFactory)
{
    // Built directly rather than through CreateToolkit, so the singleton stays unset and the test
    // must delete the object itself.
    ToolkitAccess* pkToolkit = new (VO_TAG("test")) ToolkitAccess;
    pkToolkit->SetPaths("C:\\m", "C:\\d");
    // Must come before the delete, since the destructor asks for the factory. When it gets null it
    // skips HandleToolkitShutdown, which is why the list below has one entry.
    VoMainStandIn::SetShaderFactoryPresent(false);
    delete pkToolkit;  // the base fixture fails the test if either string leaks
    EXPECT_THAT(VoMainStandIn::GetCalls(),
        ElementsAre("VoShaderFactory::GetInstance() -> null"));
}

TEST_F(VoMaterialToolkitTest, FailedAllocationLeavesNoToolkitButRegisters)
{
    // The failure hits the toolkit's own allocation and is used up by it, so the next
    // CreateToolkit succeeds.
    VoMemTracker::FailAllocation(1);
    EXPECT_EQ(VoMaterialToolkit::CreateToolkit(), nullptr);
    EXPECT_EQ(ToolkitAccess::ms_pkThis, nullptr);
    // Registration does not depend on the allocation's success.
    EXPECT_EQ(CountCalls("VoShaderFactory::RegisterErrorCallback"), 1u);

    VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
    ExpectFreshToolkit(pkToolkit);
    // The static was still null, so the retry ran the whole creation path, registration included.
    // The log was not cleared in between, hence 1 + 1 = 2.
    EXPECT_EQ(CountCalls("VoShaderFactory::RegisterErrorCallback"), 2u);
}

TEST_F(VoMaterialToolkitTest, GetToolkitWithoutToolkitAssertsAndAnswersNull)
{
    EXPECT_EQ(VoMaterialToolkit::GetToolkit(), nullptr);
    std::vector<VoAssertEvent> kAsserts = TakeAsserts();
    // Without asserts the null result checked above is all that remains to test.
    if (!VO_ASSERTS_ENABLED)
    {
        EXPECT_TRUE(kAsserts.empty());
        return;
    }
    ASSERT_EQ(kAsserts.size(), 1u);
    EXPECT_EQ(kAsserts[0].m_kExpression, "ms_pkThis != 0");
    // Searches for the bare file name, so a directory in front of it in the recorded path does not
    // matter.
    EXPECT_NE(kAsserts[0].m_kFile.find("VoMaterialToolkit.cpp"), std::string::npos);
}

TEST_F(VoMaterialToolkitTest, MessageBoxSwitchOutlivesTheToolkit)
{
    // Set before any toolkit exists, which shows that creation does not reset the switch.
    VoMaterialToolkit::EnableMessageBoxes(true);
    VoMaterialToolkit::CreateToolkit();
    EXPECT_TRUE(ToolkitAccess::ms_bMessageBoxesEnabled);
    // Goes through the registered callback instead of calling it directly, so the registration is
    // tested too.
    VoMainStandIn::RaiseShaderError("first", 1, true);
    VoMaterialToolkit::DestroyToolkit();
    EXPECT_TRUE(ToolkitAccess::ms_bMessageBoxesEnabled);
    // The callback stays registered and valid after the toolkit is gone.
    VoMainStandIn::RaiseShaderError("second", 1, true);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].m_kText, "second");

    VoMaterialToolkit::EnableMessageBoxes(false);
    EXPECT_FALSE(ToolkitAccess::ms_bMessageBoxesEnabled);
}

TEST_F(VoMaterialToolkitTest, ShaderErrorShowsABoxByTheRuleAndAlwaysLogsTwice)
{
    struct Case
    {
        const char* m_pcName;
        bool m_bBoxesEnabled;
        bool m_bRenderer;
        unsigned int m_uiCode;
        bool m_bBox;
    };
    // The rule is: boxes enabled, and either a renderer is present or the code is below 256.
    // Without a renderer, 255 still shows a box and 256 does not; with one, 256 does.
    const Case akCases[] = {
        {"boxes off, renderer, code 1", false, true, 1, false},
        {"boxes off, no renderer, code 256", false, false, 256, false},
        {"boxes on, no renderer, code 256", true, false, 256, false},
        {"boxes on, renderer, code 256", true, true, 256, true},
        {"boxes on, no renderer, code 255", true, false, 255, true},
        {"boxes on, no renderer, code 0", true, false, 0, true},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcName);
        // Outputs and calls are counted per case, so both records must be emptied before each
        // round.
        ClearOutputs();
        VoMainStandIn::ClearCalls();
        VoMaterialToolkit::EnableMessageBoxes(kCase.m_bBoxesEnabled);
        VoMainStandIn::SetRendererPresent(kCase.m_bRenderer);

        EXPECT_EQ(ToolkitAccess::ShaderErrorCallback("bad shader", kCase.m_uiCode, true), 0u);

        std::vector<VoOutputEvent> kBoxes = Boxes();
        // Guards the kBoxes[0] access below. A failure here ends the whole test, leaving the
        // remaining cases unrun.
        ASSERT_EQ(kBoxes.size(), kCase.m_bBox ? 1u : 0u);
        if (kCase.m_bBox)
        {
            EXPECT_EQ(kBoxes[0].m_kText, "bad shader");
            EXPECT_EQ(kBoxes[0].m_kTitle, "Shader Error");
            EXPECT_EQ(Outputs()[0].m_eKind, VO_OUTPUT_MESSAGE_BOX);  // shown before logging
        }
        // The prefix and the text arrive as two separate log entries, whether or not a box was
        // shown.
        EXPECT_THAT(Logs(), ElementsAre("ERROR: ", "bad shader"));
        // The renderer is asked only while boxes are enabled.
        EXPECT_EQ(CountCalls("VoRenderer::GetRenderer"), kCase.m_bBoxesEnabled ? 1u : 0u);
    }
}

TEST_F(VoMaterialToolkitTest, ShaderErrorTextIsNeverAFormat)
{
    VoMaterialToolkit::EnableMessageBoxes(true);
    VoMaterialToolkit::CreateToolkit();
    // The text holds conversion specifiers with no matching arguments. Used as a format, %d and %s
    // would read arguments that do not exist and %n would write through one; passed as data, it
    // reaches log and box unchanged.
    VoMainStandIn::RaiseShaderError("line %d: %s undefined %n", 1, false);
    EXPECT_THAT(Logs(), ElementsAre("ERROR: ", "line %d: %s undefined %n"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].m_kText, "line %d: %s undefined %n");
}

TEST_F(VoMaterialToolkitTest, CopyConstructorCopiesOnlyTheMaterialPath)
{
    ToolkitAccess* pkSource = new (VO_TAG("test")) ToolkitAccess;
    pkSource->SetPaths("C:\\materials", "C:\\dir");
    ToolkitAccess* pkCopy = new (VO_TAG("test")) ToolkitAccess(*pkSource);

    const char* pcCopied = ToolkitAccess::MaterialPath(pkCopy);
    ASSERT_NE(pcCopied, nullptr);
    EXPECT_STREQ(pcCopied, "C:\\materials");
    // The copy needs its own string, because each destructor frees its path; a shared pointer
    // would be freed twice.
    EXPECT_NE(pcCopied, ToolkitAccess::MaterialPath(pkSource));
    VoMemBlockInfo kInfo;
    ASSERT_TRUE(VoMemTracker::GetBlockInfo(pcCopied, kInfo));
    EXPECT_STREQ(kInfo.m_pcFunction, "VoMaterialToolkit::VoMaterialToolkit");
    // The block holds the 12 characters and the terminating null, 13 bytes in all.
    EXPECT_EQ(kInfo.m_stSize, strlen("C:\\materials") + 1);
    // Null although the source was given a directory as well.
    EXPECT_EQ(ToolkitAccess::MaterialDirectory(pkCopy), nullptr);
    EXPECT_FALSE(ToolkitAccess::AppendSubdirectory(pkCopy));
    EXPECT_FALSE(ToolkitAccess::MaterialDirectorySet(pkCopy));
    EXPECT_EQ(ToolkitAccess::ms_pkThis, nullptr);  // constructors never set the singleton

    delete pkCopy;
    delete pkSource;
}

TEST_F(VoMaterialToolkitTest, CopyOfASourceWithoutPathHasNone)
{
    ToolkitAccess* pkSource = new (VO_TAG("test")) ToolkitAccess;
    const char* pcCopyTag = "VoMaterialToolkit::VoMaterialToolkit";
    // Taken as a baseline, so that only the copy below can change the count: a null source path
    // must not cause an allocation.
    unsigned int uiAllocations = VoMemTracker::GetAllocationCount(pcCopyTag);
    // Lives on the stack and is destroyed after pkSource is deleted, which works because the two
    // share no string.
    ToolkitAccess kCopy(*pkSource);
    EXPECT_EQ(VoMemTracker::GetAllocationCount(pcCopyTag), uiAllocations);
    ExpectFreshToolkit(&kCopy);
    delete pkSource;
}

TEST_F(VoMaterialToolkitTest, LibraryAccessorsPassTheEngineThrough)
{
    VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
    EXPECT_EQ(pkToolkit->GetLibraryCount(), 0u);
    EXPECT_EQ(pkToolkit->GetLibraryAt(0), nullptr);

    VoMaterialLibrary* pkFirst = VoMainStandIn::AddMaterialLibrary("a.dlm", {"x"});
    VoMaterialLibrary* pkSecond = VoMainStandIn::AddMaterialLibrary("b.dlm", {});
    EXPECT_EQ(pkToolkit->GetLibraryCount(), VoMaterialLibrary::GetMaterialLibraryCount());
    // Pins the actual number, as the comparison above would also hold if both counts were wrong in
    // the same way. The library without materials counts too.
    EXPECT_EQ(pkToolkit->GetLibraryCount(), 2u);
    EXPECT_EQ(pkToolkit->GetLibraryAt(0), pkFirst);
    EXPECT_EQ(pkToolkit->GetLibraryAt(1), pkSecond);
    // Index 2 is one past the end of two libraries and gives null, as index 0 did while there were
    // none.
    EXPECT_EQ(pkToolkit->GetLibraryAt(2), nullptr);
}
}
