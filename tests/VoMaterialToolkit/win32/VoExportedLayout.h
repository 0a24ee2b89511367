#ifndef VOEXPORTEDLAYOUT_H
#define VOEXPORTEDLAYOUT_H

// The layout of the exported classes on the 32-bit target: the sizes and field offsets
// that the test's compiler gives them, and where the library's own constructors write.
// A host compiled against the headers allocates these objects itself (a finder on its
// stack, a derived toolkit), so a field added, moved or resized in the library makes the
// library's constructor write outside the host's object. Every 32-bit Windows build's
// tests check it, the Microsoft-ABI build's too.

#include "../VoToolkitAccess.h"

#include <VoMaterialHelpers.h>
#include <VoMaterialToolkit.h>
#include <VoWin32FileFinder.h>

#include <new>
#include <stddef.h>
#include <string.h>
#include <string>
#include <vector>

namespace VoLayout
{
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

// An area filled with a pattern, in which a library constructor builds an Object; what
// the constructor wrote is read back from the bytes.
template <class Object>
class Area
{
public:
    static const unsigned char PATTERN = 0xa5;
    static const size_t SLACK = 64;

    Area() { memset(m_aucBytes, PATTERN, sizeof(m_aucBytes)); }

    void* Storage() { return m_aucBytes; }

    // The bytes past the object's size that the constructor changed.
    size_t ChangedPastEnd() const
    {
        size_t stChanged = 0;
        for (size_t st = sizeof(Object); st < sizeof(m_aucBytes); ++st)
            stChanged += m_aucBytes[st] != PATTERN;
        return stChanged;
    }

    // The stSize bytes at stOffset as a number (little-endian).
    size_t ValueAt(size_t stOffset, size_t stSize) const
    {
        size_t stValue = 0;
        for (size_t st = stSize; st-- > 0;)
            stValue = (stValue << 8) | m_aucBytes[stOffset + st];
        return stValue;
    }

private:
    alignas(16) unsigned char m_aucBytes[sizeof(Object) + SLACK];
};

// Each size and offset with the one a host expects.
inline std::vector<LayoutEntry> ExportedLayout()
{
    // The library's constructors, each in an area of its own (the global placement new:
    // the classes' own operator new takes allocation tags).
    Area<ToolkitAccess> kToolkitArea;
    ToolkitAccess* pkBuiltToolkit = ::new (kToolkitArea.Storage()) ToolkitAccess();
    Area<VoWin32FoundFile> kFileArea;
    VoWin32FoundFile* pkBuiltFile = ::new (kFileArea.Storage()) VoWin32FoundFile();
    Area<VoWin32FileFinder> kFinderArea;
    VoWin32FileFinder* pkBuiltFinder =
        ::new (kFinderArea.Storage()) VoWin32FileFinder("Z:\\no\\such\\directory\\", true, "");
    Area<ToolkitFields::Container> kContainerArea;
    ToolkitFields::Container* pkBuiltContainer =
        ::new (kContainerArea.Storage()) ToolkitFields::Container();
    const LayoutEntry akWrites[] = {
        {"bytes past VoMaterialToolkit that its constructor writes",
            kToolkitArea.ChangedPastEnd(), 0},
        {"VoMaterialToolkit() at offset 0 (m_pcMaterialPath, null)",
            kToolkitArea.ValueAt(0, 4), 0},
        {"VoMaterialToolkit() at offset 4 (m_pcMaterialDirectory, null)",
            kToolkitArea.ValueAt(4, 4), 0},
        {"VoMaterialToolkit() at offset 8 (m_bAppendSubdirectory, false)",
            kToolkitArea.ValueAt(8, 1), 0},
        {"VoMaterialToolkit() at offset 9 (m_bMaterialDirectorySet, false)",
            kToolkitArea.ValueAt(9, 1), 0},
        {"bytes past VoWin32FoundFile that its constructor writes", kFileArea.ChangedPastEnd(),
            0},
        {"bytes past VoWin32FileFinder that its constructor writes",
            kFinderArea.ChangedPastEnd(), 0},
        {"VoWin32FileFinder() at offset 16 (m_uiIndex, 0)", kFinderArea.ValueAt(16, 4), 0},
        {"bytes past VoMaterialDescContainer that its constructor writes",
            kContainerArea.ChangedPastEnd(), 0},
    };
    pkBuiltToolkit->~ToolkitAccess();
    pkBuiltFile->~VoWin32FoundFile();
    pkBuiltFinder->~VoWin32FileFinder();
    typedef ToolkitFields::Container Container;
    pkBuiltContainer->~Container();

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
        {"VoWin32FileFinder::m_kFoundFiles", OffsetIn(kFinder, &FinderFields::m_kFoundFiles),
            0},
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

        {"sizeof(VoTStringKeyMap<VoMaterialDescContainer*>)", sizeof(ToolkitFields::DescMap),
            20},
        {"VoTMapBase::m_uiBucketCount", OffsetIn(kMap, &MapFields::m_uiBucketCount), 4},
        {"VoTMapBase::m_ppkHashTable", OffsetIn(kMap, &MapFields::m_ppkHashTable), 8},
        {"VoTMapBase::m_kAllocator", OffsetIn(kMap, &MapFields::m_kAllocator), 12},
        {"VoTStringTemplateMap::m_bCopyKeys", OffsetIn(kMap, &MapFields::m_bCopyKeys), 16},

        {"sizeof(VoMaterialToolkit::VoMaterialDescContainer)",
            sizeof(ToolkitFields::Container), 8},
        {"VoMaterialDescContainer::m_pkShaderDesc",
            OffsetIn(kContainer, &ToolkitFields::Container::m_pkShaderDesc), 0},
        {"VoMaterialDescContainer::m_pcApplicationString",
            OffsetIn(kContainer, &ToolkitFields::Container::m_pcApplicationString), 4},

        // Static operations only: an empty class.
        {"sizeof(VoMaterialHelpers)", sizeof(VoMaterialHelpers), 1},
    };
    return std::vector<LayoutEntry>(akLayout,
        akLayout + sizeof(akLayout) / sizeof(akLayout[0]));
}
}

#endif
