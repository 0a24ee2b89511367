// What only the Windows build can show: walks over trees of links that the host made
// (VoLinkTrees.cmake), and the layout of the exported classes on the 32-bit target. A host compiled against the headers allocates these objects itself (a finder
// on its stack, a derived toolkit), so a field added, moved or resized in the library
// makes the library's constructor write outside the host's object.

#include "VoTestSupport.h"
#include "../VoToolkitAccess.h"

#include <VoMaterialHelpers.h>
#include <VoWin32FileFinder.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <set>
#include <stddef.h>
#include <stdlib.h>
#include <string>
#include <vector>

using ::testing::UnorderedElementsAre;

namespace
{
std::vector<std::string> FindPaths(const std::string& kPath)
{
    VoWin32FileFinder kFinder(kPath.c_str(), true, ".dl9");
    std::vector<std::string> kPaths;
    while (VoWin32FoundFile* pkFile = kFinder.GetNextFile())
        kPaths.push_back(pkFile->m_strPath);
    EXPECT_EQ(kFinder.GetLeftOutCount(), 0u);
    return kPaths;
}

class VoLinkTreeTest : public VoTest
{
};

TEST_F(VoLinkTreeTest, TreesOfLinksEndAtOnceWithEachLibraryFoundOnce)
{
    const char* pcTrees = getenv("VO_LINK_TREES");
    if (!pcTrees)
        GTEST_SKIP() << "VO_LINK_TREES names no trees of links (CTest sets it)";
    std::string kTrees = pcTrees;

    // A walk that took the chain's 2^16 paths would not end within the test's time
    // limit. Each c's f.dl9 is found once, through the links met first.
    std::string kChain = kTrees + "\\chain\\c00\\";
    std::vector<std::string> kPaths = FindPaths(kChain);
    ASSERT_EQ(kPaths.size(), 17u);
    std::set<size_t> kDepths;
    for (const std::string& kPath : kPaths)
    {
        ASSERT_EQ(kPath.compare(0, kChain.size(), kChain), 0) << kPath;
        ASSERT_GE(kPath.size(), kChain.size() + 5) << kPath;
        EXPECT_EQ(kPath.substr(kPath.size() - 5), "f.dl9") << kPath;
        kDepths.insert(std::count(kPath.begin() + kChain.size(), kPath.end(), '\\'));
    }
    EXPECT_EQ(kDepths.size(), 17u) << "one f.dl9 at each depth from 0 to 16";

    EXPECT_THAT(FindPaths(kTrees + "\\m\\Lib\\VC80\\"),
        UnorderedElementsAre(kTrees + "\\m\\Lib\\VC80\\x.dl9",
            kTrees + "\\m\\Lib\\VC80\\up\\y.dl9"));
}

TEST_F(VoLinkTreeTest, EachDirectoryIsListedOnceUnderItsOwnPathOrItsFirstLink)
{
    const char* pcTrees = getenv("VO_LINK_TREES");
    if (!pcTrees)
        GTEST_SKIP() << "VO_LINK_TREES names no trees of links (CTest sets it)";
    std::string kTrees = std::string(pcTrees) + "\\";

    // Links into the walk's own tree add nothing; outside it, the first link listed wins.
    EXPECT_THAT(FindPaths(kTrees + "inside"),
        UnorderedElementsAre(kTrees + "inside\\p\\pf.dl9", kTrees + "inside\\r\\rf.dl9"));
    EXPECT_THAT(FindPaths(kTrees + "inside\\p"),
        UnorderedElementsAre(kTrees + "inside\\p\\pf.dl9", kTrees + "inside\\p\\q\\rf.dl9"));
    EXPECT_THAT(FindPaths(kTrees + "w1"),
        UnorderedElementsAre(kTrees + "w1\\l1\\fy.dl9", kTrees + "w1\\l2\\fx.dl9"));
    EXPECT_THAT(FindPaths(kTrees + "w2"),
        UnorderedElementsAre(kTrees + "w2\\l1\\fx.dl9", kTrees + "w2\\l1\\y\\fy.dl9"));
}

// Opens the protected fields of the finder and of its record array.
class FinderFields : public VoWin32FileFinder
{
public:
    using VoWin32FileFinder::m_kFoundFiles;
    using VoWin32FileFinder::m_uiIndex;
};

class ArrayFields : public VoTPrimitiveArray<VoWin32FoundFile*>
{
public:
    using VoTPrimitiveArray<VoWin32FoundFile*>::m_pBase;
    using VoTPrimitiveArray<VoWin32FoundFile*>::m_usMaxSize;
    using VoTPrimitiveArray<VoWin32FoundFile*>::m_usSize;
    using VoTPrimitiveArray<VoWin32FoundFile*>::m_usFilledCount;
    using VoTPrimitiveArray<VoWin32FoundFile*>::m_usGrowBy;
};

class ToolkitFields : public ToolkitAccess
{
public:
    typedef VoMaterialDescContainer Container;
    typedef VoTStringKeyMap<Container*> DescMap;

    using VoMaterialToolkit::m_pcMaterialPath;
    using VoMaterialToolkit::m_pcMaterialDirectory;
    using VoMaterialToolkit::m_bAppendSubdirectory;
    using VoMaterialToolkit::m_bMaterialDirectorySet;
    using VoMaterialToolkit::m_kMaterialDescMap;
};

// The catalogue's map: its table behind the virtual functions' table, then the entry
// count its allocator carries, then the key-copy flag.
class MapFields : public ToolkitFields::DescMap
{
public:
    using ToolkitFields::DescMap::m_uiBucketCount;
    using ToolkitFields::DescMap::m_ppkHashTable;
    using ToolkitFields::DescMap::m_kAllocator;
    using ToolkitFields::DescMap::m_bCopyKeys;
};

// Where pkMember lies in kObject, in bytes from its start.
template <class Object, class Class, class Field>
size_t OffsetIn(const Object& kObject, Field Class::*pkMember)
{
    const Class& kAsClass = kObject;
    return static_cast<size_t>(reinterpret_cast<const char*>(&(kAsClass.*pkMember)) -
        reinterpret_cast<const char*>(&kAsClass));
}

struct LayoutEntry
{
    std::string m_kName;
    size_t m_stActual;
    size_t m_stExpected;
};

class VoExportedLayoutTest : public VoTest
{
};

TEST_F(VoExportedLayoutTest, ExportedClassesKeepTheirSizesAndFieldOffsets)
{
    ASSERT_EQ(sizeof(void*), 4u) << "the layout below is the 32-bit target's";

    VoWin32FoundFile kFile;
    VoWin32FileFinder kFinder("Z:\\no\\such\\directory\\", true, "");
    VoTPrimitiveArray<VoWin32FoundFile*> kArray(50, 50);
    ToolkitAccess kToolkit;
    const ToolkitFields::DescMap& kMap = kToolkit.*(&ToolkitFields::m_kMaterialDescMap);
    ToolkitFields::Container kContainer;

    const LayoutEntry akLayout[] = {
        {"sizeof(VoWin32FoundFile)", sizeof(VoWin32FoundFile), 272},
        {"VoWin32FoundFile::m_strPath", OffsetIn(kFile, &VoWin32FoundFile::m_strPath), 0},
        {"VoWin32FoundFile::m_uiSize", OffsetIn(kFile, &VoWin32FoundFile::m_uiSize), 260},
        {"VoWin32FoundFile::m_kLastWriteTime",
            OffsetIn(kFile, &VoWin32FoundFile::m_kLastWriteTime), 264},

        // The record array: its virtual destructor's table, then its five fields.
        {"sizeof(VoTPrimitiveArray<VoWin32FoundFile*>)",
            sizeof(VoTPrimitiveArray<VoWin32FoundFile*>), 16},
        {"VoTArray::m_pBase", OffsetIn(kArray, &ArrayFields::m_pBase), 4},
        {"VoTArray::m_usMaxSize", OffsetIn(kArray, &ArrayFields::m_usMaxSize), 8},
        {"VoTArray::m_usSize", OffsetIn(kArray, &ArrayFields::m_usSize), 10},
        {"VoTArray::m_usFilledCount", OffsetIn(kArray, &ArrayFields::m_usFilledCount), 12},
        {"VoTArray::m_usGrowBy", OffsetIn(kArray, &ArrayFields::m_usGrowBy), 14},

        // The finder: its two fields and nothing else.
        {"sizeof(VoWin32FileFinder)", sizeof(VoWin32FileFinder), 20},
        {"VoWin32FileFinder::m_kFoundFiles", OffsetIn(kFinder, &FinderFields::m_kFoundFiles), 0},
        {"VoWin32FileFinder::m_uiIndex", OffsetIn(kFinder, &FinderFields::m_uiIndex), 16},

        {"sizeof(VoMaterialToolkit)", sizeof(VoMaterialToolkit), 32},
        {"VoMaterialToolkit::m_pcMaterialPath",
            OffsetIn(kToolkit, &ToolkitFields::m_pcMaterialPath), 0},
        {"VoMaterialToolkit::m_pcMaterialDirectory",
            OffsetIn(kToolkit, &ToolkitFields::m_pcMaterialDirectory), 4},
        {"VoMaterialToolkit::m_bAppendSubdirectory",
            OffsetIn(kToolkit, &ToolkitFields::m_bAppendSubdirectory), 8},
        {"VoMaterialToolkit::m_bMaterialDirectorySet",
            OffsetIn(kToolkit, &ToolkitFields::m_bMaterialDirectorySet), 9},
        {"VoMaterialToolkit::m_kMaterialDescMap",
            OffsetIn(kToolkit, &ToolkitFields::m_kMaterialDescMap), 12},

        {"sizeof(VoTStringKeyMap<VoMaterialDescContainer*>)", sizeof(ToolkitFields::DescMap), 20},
        {"VoTMapBase::m_uiBucketCount", OffsetIn(kMap, &MapFields::m_uiBucketCount), 4},
        {"VoTMapBase::m_ppkHashTable", OffsetIn(kMap, &MapFields::m_ppkHashTable), 8},
        {"VoTMapBase::m_kAllocator", OffsetIn(kMap, &MapFields::m_kAllocator), 12},
        {"VoTStringTemplateMap::m_bCopyKeys", OffsetIn(kMap, &MapFields::m_bCopyKeys), 16},

        {"sizeof(VoMaterialToolkit::VoMaterialDescContainer)", sizeof(ToolkitFields::Container),
            8},
        {"VoMaterialDescContainer::m_pkShaderDesc",
            OffsetIn(kContainer, &ToolkitFields::Container::m_pkShaderDesc), 0},
        {"VoMaterialDescContainer::m_pcApplicationString",
            OffsetIn(kContainer, &ToolkitFields::Container::m_pcApplicationString), 4},

        // Static operations only: an empty class.
        {"sizeof(VoMaterialHelpers)", sizeof(VoMaterialHelpers), 1},
    };
    for (const LayoutEntry& kEntry : akLayout)
        EXPECT_EQ(kEntry.m_stActual, kEntry.m_stExpected) << kEntry.m_kName;
}
}
