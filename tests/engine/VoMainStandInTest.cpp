// The stand-in engine core library: scripting, the call log, and the shared pool state.

#include "VoPlainEngineCalls.h"
#include "VoTestSupport.h"

#include <VoMainStandIn.h>
#include <VoMaterial.h>
#include <VoMaterialLibrary.h>
#include <VoRenderer.h>
#include <VoScene.h>
#include <VoShaderFactory.h>
#include <VoTAbstractPoolAllocator.h>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// Adds nothing to VoTest but the suite's name. The tests count on starting with the call log
// switched on and with no state from an earlier test.
class VoMainStandInTest : public VoTest
{
};

// Returning the code plus one makes the call visible in the result: 7 comes back as 8, whereas
// raising an error without a callback gives 0.
unsigned int CountingCallback(const char*, unsigned int uiCode, bool)
{
    return uiCode + 1;
}

TEST_F(VoMainStandInTest, ShaderFactoryLoadsWhatTheScriptSaysAndLogsEveryCall)
{
    VoScriptedLoader& kScript = VoMainStandIn::GetScriptedLoader();
    // Of the four paths loaded below, two are scripted. The other two, b.dl9 and q.dp9, show what
    // a path without a script gives: false and 0.
    kScript.SetShaderLibrary("C:\\m\\Lib\\VC80\\a.dl9", true);
    kScript.SetParserLibrary("C:\\m\\Lib\\VC80\\p.dp9", 3);

    const char* apcDirectories[] = {"C:\\m"};
    EXPECT_NE(VoShaderFactory::GetInstance(), nullptr);
    EXPECT_TRUE(VoShaderFactory::LoadAndRegisterShaderLibrary("C:\\m\\Lib\\VC80\\a.dl9", 1,
        apcDirectories, true));
    EXPECT_FALSE(VoShaderFactory::LoadAndRegisterShaderLibrary("C:\\m\\Lib\\VC80\\b.dl9", 1,
        apcDirectories, true));
    EXPECT_EQ(VoShaderFactory::LoadAndRunParserLibrary("C:\\m\\Lib\\VC80\\p.dp9", "C:\\m",
                  true),
        3u);
    EXPECT_EQ(VoShaderFactory::LoadAndRunParserLibrary("C:\\m\\Lib\\VC80\\q.dp9", "C:\\m",
                  true),
        0u);
    // The failed load of b.dl9 must leave no entry here.
    EXPECT_THAT(VoMainStandIn::GetRegisteredShaderLibraries(),
        ElementsAre("C:\\m\\Lib\\VC80\\a.dl9"));
    VoShaderFactory::UnregisterAllLibraries();
    EXPECT_THAT(VoMainStandIn::GetRegisteredShaderLibraries(), IsEmpty());

    VoMainStandIn::SetShaderFactoryPresent(false);
    EXPECT_EQ(VoShaderFactory::GetInstance(), nullptr);

    // Engine calls are logged in order with arguments and result, failed ones included. The calls
    // on VoMainStandIn itself leave no line, so a test can inspect the state between engine calls
    // without changing the expected list.
    EXPECT_THAT(VoMainStandIn::GetCalls(),
        ElementsAre("VoShaderFactory::GetInstance() -> factory",
            "VoShaderFactory::LoadAndRegisterShaderLibrary(\"C:\\m\\Lib\\VC80\\a.dl9\", 1, "
            "{\"C:\\m\"}, true) -> true",
            "VoShaderFactory::LoadAndRegisterShaderLibrary(\"C:\\m\\Lib\\VC80\\b.dl9\", 1, "
            "{\"C:\\m\"}, true) -> false",
            "VoShaderFactory::LoadAndRunParserLibrary(\"C:\\m\\Lib\\VC80\\p.dp9\", "
            "\"C:\\m\", true) -> 3",
            "VoShaderFactory::LoadAndRunParserLibrary(\"C:\\m\\Lib\\VC80\\q.dp9\", "
            "\"C:\\m\", true) -> 0",
            "VoShaderFactory::UnregisterAllLibraries()",
            "VoShaderFactory::GetInstance() -> null"));
}

TEST_F(VoMainStandInTest, ErrorCallbacksAreRegisteredOnceAndRaised)
{
    EXPECT_EQ(VoMainStandIn::RaiseShaderError("e", 7, true), 0u);
    VoShaderFactory::RegisterErrorCallback(&CountingCallback);
    // Registering the same function again must not add a second entry.
    VoShaderFactory::RegisterErrorCallback(&CountingCallback);
    EXPECT_EQ(VoMainStandIn::GetErrorCallbackCount(), 1u);
    EXPECT_EQ(VoMainStandIn::RaiseShaderError("e", 7, true), 8u);
}

TEST_F(VoMainStandInTest, MaterialLibrariesComeFromTheLoaderAndWalkTheirDescriptions)
{
    VoMainStandIn::GetScriptedLoader().SetMaterialLibrary("a.dlm", true, {"x", "y"});
    // b.dlm is scripted to fail and c.dlm is not scripted at all. Both loads give false, and
    // neither adds to the count, so index 1 is already out of range.
    VoMainStandIn::GetScriptedLoader().SetMaterialLibrary("b.dlm", false);
    EXPECT_TRUE(VoMaterialLibrary::LoadMaterialLibraryDLL("a.dlm"));
    EXPECT_FALSE(VoMaterialLibrary::LoadMaterialLibraryDLL("b.dlm"));
    EXPECT_FALSE(VoMaterialLibrary::LoadMaterialLibraryDLL("c.dlm"));
    ASSERT_EQ(VoMaterialLibrary::GetMaterialLibraryCount(), 1u);
    EXPECT_EQ(VoMaterialLibrary::GetMaterialLibrary(1), nullptr);

    VoMaterialLibrary* pkLibrary = VoMaterialLibrary::GetMaterialLibrary(0);
    ASSERT_NE(pkLibrary, nullptr);
    std::vector<std::string> kNames;
    // GetNextDescription() takes no position, so the library itself keeps the place of the walk.
    // Two walks over one library at the same time would disturb each other.
    for (VoShaderDesc* pkDesc = pkLibrary->GetFirstDescription(); pkDesc;
         pkDesc = pkLibrary->GetNextDescription())
    {
        kNames.push_back(pkDesc->GetName());
    }
    EXPECT_THAT(kNames, ElementsAre("x", "y"));
    EXPECT_EQ(pkLibrary->GetNextDescription(), nullptr);
    EXPECT_NE(pkLibrary->GetFirstDescription(), nullptr);  // a new walk starts over
}

TEST_F(VoMainStandInTest, MaterialWalkVisitsEveryMaterialOnceAndCastsByType)
{
    VoMaterial* pkPlain = VoMainStandIn::CreateMaterial("plain");
    // The three flags say which of the caches 0 to 2 exist at first. The checks below use a
    // present one (0), an absent one (1) and an index past the last flag (3).
    VoFragmentMaterial* pkFragment =
        VoMainStandIn::CreateFragmentMaterial("fragment", true, false, true);

    std::vector<VoMaterial*> kSeen;
    // GetNextMaterial() returns the current material and moves kIter on, so the loop needs no step
    // of its own and ends when kIter becomes null.
    for (VoMaterialIterator kIter = VoMaterial::GetFirstMaterialIter(); kIter;)
        kSeen.push_back(VoMaterial::GetNextMaterial(kIter));
    EXPECT_THAT(kSeen, ElementsAre(pkPlain, pkFragment));

    EXPECT_EQ(VoMaterial::DynamicCast(&VoFragmentMaterial::ms_RTTI, pkPlain), nullptr);
    EXPECT_EQ(VoMaterial::DynamicCast(&VoFragmentMaterial::ms_RTTI, pkFragment), pkFragment);
    EXPECT_NE(pkFragment->GetCacheAt(0), nullptr);
    EXPECT_EQ(pkFragment->GetCacheAt(1), nullptr);
    EXPECT_EQ(pkFragment->GetCacheAt(3), nullptr);

    // The renderer has to be switched on first, because the next line uses the pointer from
    // GetRenderer() without a check.
    VoMainStandIn::SetRendererPresent(true);
    VoRenderer::GetRenderer()->CreateCachesForMaterial(pkFragment);
    EXPECT_NE(pkFragment->GetCacheAt(1), nullptr);

    VoMainStandIn::Reset();
    EXPECT_EQ(VoMaterial::GetFirstMaterialIter(), nullptr);
}

TEST_F(VoMainStandInTest, WorkingDirectoriesReachMaterials)
{
    // Created before the directory is set, to show that the call for all materials reaches those
    // that already exist.
    VoMaterial* pkMaterial = VoMainStandIn::CreateMaterial("m");
    VoMaterial::SetDefaultWorkingDirectory("C:\\d\\Generated\\");
    EXPECT_STREQ(VoMaterial::GetDefaultWorkingDirectory(), "C:\\d\\Generated\\");
    VoMaterial::SetWorkingDirectoryForAllMaterials("C:\\w\\");
    EXPECT_STREQ(pkMaterial->GetWorkingDirectory(), "C:\\w\\");
    VoShaderFactory::AddShaderProgramFileDirectory("C:\\d");
    // Unlike an error callback, a directory added twice is kept twice.
    VoShaderFactory::AddShaderProgramFileDirectory("C:\\d");
    EXPECT_THAT(VoMainStandIn::GetShaderProgramDirectories(), ElementsAre("C:\\d", "C:\\d"));
}

TEST_F(VoMainStandInTest, SceneGraphTypesAndSlots)
{
    VoNode kRoot;
    VoGeometry kGeometry;
    VoMaterial* pkMaterial = VoMainStandIn::CreateMaterial("stone");
    kGeometry.AddMaterialSlot(pkMaterial);
    // A slot without a material still gets its material instance; the instance's material is null.
    kGeometry.AddMaterialSlot(0);
    // Setting index 1 of an empty node makes the array two long and leaves a null child at index
    // 0.
    kRoot.SetAt(1, &kGeometry);

    // A type matches its own objects and those of derived types, so a geometry is also a
    // VoAVObject. A null object is of no kind.
    EXPECT_TRUE(VoObject::IsKindOf(&VoNode::ms_RTTI, &kRoot));
    EXPECT_TRUE(VoObject::IsKindOf(&VoAVObject::ms_RTTI, &kGeometry));
    EXPECT_FALSE(VoObject::IsKindOf(&VoNode::ms_RTTI, &kGeometry));
    EXPECT_FALSE(VoObject::IsKindOf(&VoNode::ms_RTTI, nullptr));
    EXPECT_EQ(kRoot.GetArrayCount(), 2u);
    EXPECT_EQ(kRoot.GetAt(0), nullptr);
    EXPECT_EQ(kRoot.GetAt(1), &kGeometry);

    EXPECT_EQ(kGeometry.GetMaterialInstance(0)->GetMaterial(), pkMaterial);
    EXPECT_EQ(kGeometry.GetMaterialInstance(1)->GetMaterial(), nullptr);
    EXPECT_STREQ(static_cast<const char*>(pkMaterial->GetName()), "stone");
}

TEST_F(VoMainStandInTest, ShaderComputesWhenALoadedLibraryOffersTheMaterialsName)
{
    VoGeometry kGeometry;
    kGeometry.AddMaterialSlot(VoMainStandIn::CreateMaterial("stone"));
    kGeometry.AddMaterialSlot(0);
    EXPECT_FALSE(kGeometry.ComputeCachedShader(0));  // no library offers anything yet

    // Letter case counts; a slot without a material never computes.
    VoMainStandIn::AddMaterialLibrary("a.dlm", {"Stone"});
    EXPECT_FALSE(kGeometry.ComputeCachedShader(0));
    VoMainStandIn::AddMaterialLibrary("b.dlm", {"water", "stone"});
    // Drops the lines of the two failed attempts above, so that the expected log starts with the
    // next call. The libraries stay.
    VoMainStandIn::ClearCalls();
    EXPECT_TRUE(kGeometry.ComputeCachedShader(0));
    EXPECT_FALSE(kGeometry.ComputeCachedShader(1));
    // The geometry has two slots, so index 2 is out of range; the call gives false but is still
    // logged.
    EXPECT_FALSE(kGeometry.ComputeCachedShader(2));
    EXPECT_TRUE(kGeometry.HasCachedShader(0));
    EXPECT_FALSE(kGeometry.HasCachedShader(1));
    kGeometry.ClearCachedShader(0);
    EXPECT_FALSE(kGeometry.HasCachedShader(0));
    EXPECT_THAT(VoMainStandIn::GetCalls(),
        ElementsAre("VoGeometry::ComputeCachedShader(0) -> true",
            "VoGeometry::ComputeCachedShader(1) -> false",
            "VoGeometry::ComputeCachedShader(2) -> false",
            "VoGeometry::ClearCachedShader(0)"));
}

TEST_F(VoMainStandInTest, CallLogRecordsOnlyWhileSwitchedOn)
{
    VoPlainEngineCalls kPlain;
    // The same calls run three times: with the log off, with it on before a reset, and once more
    // after the reset.
    auto kCalls = [&] {
        kPlain.Run();
        VoShaderFactory::AddShaderProgramFileDirectory("C:\\d");
    };
    std::vector<std::string> kLines = VoPlainEngineCalls::Lines();
    kLines.push_back("VoShaderFactory::AddShaderProgramFileDirectory(\"C:\\d\")");

    ASSERT_TRUE(VoMainStandIn::IsCallLogEnabled());  // the fixture's
    VoMainStandIn::EnableCallLog(false);
    EXPECT_FALSE(VoMainStandIn::IsCallLogEnabled());
    kCalls();
    EXPECT_THAT(VoMainStandIn::GetCalls(), IsEmpty());
    // The calls themselves still happen.
    EXPECT_THAT(VoMainStandIn::GetShaderProgramDirectories(), ElementsAre("C:\\d"));

    VoMainStandIn::EnableCallLog(true);
    kCalls();
    // Had the lines of the run above survived this, the last comparison would find kLines twice.
    VoMainStandIn::Reset();  // empties the log, keeps the switch
    EXPECT_THAT(VoMainStandIn::GetCalls(), IsEmpty());
    EXPECT_TRUE(VoMainStandIn::IsCallLogEnabled());
    kCalls();
    EXPECT_EQ(VoMainStandIn::GetCalls(), kLines);
}

TEST_F(VoMainStandInTest, PoolStateIsSharedAcrossTheLibraryBoundary)
{
    typedef VoTAbstractPoolAllocator<unsigned int> Pool;
    static_assert(sizeof(Pool::AllocNode) == 3 * sizeof(void*), "three words");

    // The free list and the counter are static and shared with the library, so the lock is held
    // for as long as the test changes them.
    Pool::ms_kCriticalSection.Lock();
    // Read after locking, so the test's own lock is included. The same value at the end shows that
    // CreateFreeMem() gave back any lock it took.
    unsigned int uiLocks = Pool::ms_kCriticalSection.GetLockCount();
    // The list may already hold nodes from earlier use, so it is filled just when empty.
    if (!Pool::ms_pkFreeMem)
        Pool::CreateFreeMem();
    // Takes the head of the list by hand, as an allocation would, and counts it.
    Pool::AllocNode* pkNode = Pool::ms_pkFreeMem;
    ASSERT_NE(pkNode, nullptr);
    Pool::ms_pkFreeMem = pkNode->m_pkNext;
    ++Pool::ms_uiAllocated;

    // Taking every remaining node forces a refill, which links new free nodes.
    std::vector<Pool::AllocNode*> kTaken;
    while (Pool::ms_pkFreeMem)
    {
        kTaken.push_back(Pool::ms_pkFreeMem);
        Pool::ms_pkFreeMem = Pool::ms_pkFreeMem->m_pkNext;
    }
    Pool::CreateFreeMem();
    EXPECT_NE(Pool::ms_pkFreeMem, nullptr);
    // The nodes go back in front of the new ones, which leaves the shared pool usable for later
    // code; their order does not matter.
    for (Pool::AllocNode* pkTaken : kTaken)
    {
        pkTaken->m_pkNext = Pool::ms_pkFreeMem;
        Pool::ms_pkFreeMem = pkTaken;
    }
    // The counted node goes back last, and the counter returns to its earlier value.
    pkNode->m_pkNext = Pool::ms_pkFreeMem;
    Pool::ms_pkFreeMem = pkNode;
    --Pool::ms_uiAllocated;
    EXPECT_EQ(uiLocks, Pool::ms_kCriticalSection.GetLockCount());
    Pool::ms_kCriticalSection.Unlock();
}
}
