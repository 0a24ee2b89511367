/*
 * Lets tests call the protected operations and read the protected state of a toolkit that need not
 * be a ToolkitAccess itself. The static helpers apply a member pointer to the plain toolkit
 * pointer they are given, which must not be null, so no downcast is needed. SetPaths instead
 * changes its own ToolkitAccess instance, storing heap copies made by Copy.
 */
#ifndef VOTOOLKITACCESS_H
#define VOTOOLKITACCESS_H

#include <VoMaterialToolkit.h>

#include <string.h>

// Opens the protected parts of the toolkit to the tests.
class ToolkitAccess : public VoMaterialToolkit
{
public:
    ToolkitAccess() {}
    explicit ToolkitAccess(VoMaterialToolkit& kSource) : VoMaterialToolkit(kSource) {}
    ~ToolkitAccess() {}

    using VoMaterialToolkit::ms_bMessageBoxesEnabled;
    using VoMaterialToolkit::ms_pkThis;
    using VoMaterialToolkit::ShaderErrorCallback;

    // The toolkit's protected operations, reached on any toolkit instance.
    static bool CallLoadShaders(VoMaterialToolkit* pkToolkit)
    {
        // Naming the member through ToolkitAccess satisfies the protected-access check, yet the
        // member pointer keeps the base class's type and so fits a plain VoMaterialToolkit. The
        // outer parentheses are needed because a call binds tighter than ->*.
        return (pkToolkit->*(&ToolkitAccess::LoadShaders))();
    }
    static void CallLoadMaterials(VoMaterialToolkit* pkToolkit)
    {
        (pkToolkit->*(&ToolkitAccess::LoadMaterials))();
    }
    static bool CallParseNPShaders(VoMaterialToolkit* pkToolkit, const char* pcLibraryDirectory,
        const char* pcParseDirectory)
    {
        return (pkToolkit->*(&ToolkitAccess::ParseNPShaders))(pcLibraryDirectory,
            pcParseDirectory);
    }

    static const char* MaterialPath(VoMaterialToolkit* pkToolkit)
    {
        // Yields the toolkit's own pointer, not a copy, so callers must not free it.
        return pkToolkit->*(&ToolkitAccess::m_pcMaterialPath);
    }
    static const char* MaterialDirectory(VoMaterialToolkit* pkToolkit)
    {
        return pkToolkit->*(&ToolkitAccess::m_pcMaterialDirectory);
    }
    static bool AppendSubdirectory(VoMaterialToolkit* pkToolkit)
    {
        return pkToolkit->*(&ToolkitAccess::m_bAppendSubdirectory);
    }
    static bool MaterialDirectorySet(VoMaterialToolkit* pkToolkit)
    {
        return pkToolkit->*(&ToolkitAccess::m_bMaterialDirectorySet);
    }

    // The catalogue: its entry and bucket counts, and UnIndex.
    static unsigned int CatalogueCount(VoMaterialToolkit* pkToolkit)
    {
        // The map is read in place, without copying it.
        return (pkToolkit->*(&ToolkitAccess::m_kMaterialDescMap)).GetCount();
    }
    static unsigned int CatalogueBucketCount(VoMaterialToolkit* pkToolkit)
    {
        return (pkToolkit->*(&ToolkitAccess::m_kMaterialDescMap)).GetBucketCount();
    }
    static void CallUnIndex(VoMaterialToolkit* pkToolkit)
    {
        (pkToolkit->*(&ToolkitAccess::UnIndex))();
    }

    // Gives this instance a material path and directory as the loading calls would.
    void SetPaths(const char* pcPath, const char* pcDirectory)
    {
        m_pcMaterialPath = Copy(pcPath);
        m_pcMaterialDirectory = Copy(pcDirectory);
        m_bAppendSubdirectory = true;
        m_bMaterialDirectorySet = true;
    }

private:
    static char* Copy(const char* pcText)
    {
        // The extra byte holds the terminator: "abc" has length 3 and takes 4 bytes. Null text is
        // not accepted, since strlen would read it.
        char* pcCopy =
            static_cast<char*>(VoMalloc(strlen(pcText) + 1, VO_TAG("ToolkitAccess::Copy")));
        VoStrcpy(pcCopy, strlen(pcText) + 1, pcText);
        return pcCopy;
    }
};

#endif
