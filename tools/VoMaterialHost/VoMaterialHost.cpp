// VoMaterialHost: does with the material toolkit what a host application does, and
// shows what happens. See VoGetHostUsage for the command line.

#include "VoCountingLoader.h"
#include "VoHostArguments.h"
#include "VoHostLocation.h"
#include "VoHostJsonReport.h"
#include "VoHostOptions.h"
#include "VoHostReport.h"
#include "VoHostStream.h"
#include "VoHostSystem.h"
#include "VoHostText.h"
#include "VoHostTextReport.h"
#include "VoHostWatchMain.h"
#include "VoJUnitWriter.h"

#include <VoMainStandIn.h>
#include <VoMaterial.h>
#include <VoMaterialLibrary.h>
#include <VoMaterialToolkit.h>
#include <VoMaterialToolkitVersion.h>
#include <VoSamplePaths.h>
#include <VoSystemStandIn.h>

#include <algorithm>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

namespace
{
// Standard output, written in whole pieces, each flushed at once, so that a failed write
// (a full disk) is seen when it happens. After the first failure nothing
// more is written; its reason is kept.
class StandardOutput
{
public:
    void Write(const std::string& kText)
    {
        if (m_bFailed)
            return;
        errno = 0;
        if (fwrite(kText.data(), 1, kText.size(), stdout) != kText.size() ||
            fflush(stdout) != 0)
        {
            m_bFailed = true;
            m_iError = errno;
        }
    }

    // Tells standard error of a failed write; true when there was one.
    bool ReportFailure() const
    {
        if (m_bFailed)
        {
            fprintf(stderr, "VoMaterialHost: cannot write to standard output: %s\n",
                m_iError ? strerror(m_iError) : "the write failed");
        }
        return m_bFailed;
    }

private:
    bool m_bFailed = false;
    int m_iError = 0;
};

struct Listener
{
    VoHostReport* m_pkReport;
    StandardOutput* m_pkPrint;  // where each event is printed as it happens; null: nowhere
};

void ReceiveOutput(VoOutputKind eKind, const char* pcText, const char* pcTitle, void* pvUser)
{
    Listener& kListener = *static_cast<Listener*>(pvUser);
    VoHostEvent kEvent{eKind == VO_OUTPUT_MESSAGE_BOX, pcTitle ? pcTitle : "",
        pcText ? pcText : ""};
    kListener.m_pkReport->m_kEvents.push_back(kEvent);
    if (kListener.m_pkPrint)
        kListener.m_pkPrint->Write(VoFormatHostEvent(kEvent));
}

// Fills kReport's material libraries; kDescs receives each library's descriptions, so
// that a lookup's result can be traced to its library.
void ListMaterialLibraries(VoMaterialToolkit& kToolkit, VoHostReport& kReport,
    std::vector<std::vector<const VoShaderDesc*>>& kDescs)
{
    unsigned int uiCount = kToolkit.GetLibraryCount();
    for (unsigned int ui = 0; ui < uiCount; ++ui)
    {
        VoMaterialLibrary* pkLibrary = kToolkit.GetLibraryAt(ui);
        VoHostMaterialLibrary kListed;
        kDescs.emplace_back();
        if (pkLibrary)
        {
            kListed.m_kFile = pkLibrary->GetLibraryFile();
            for (VoShaderDesc* pkDesc = pkLibrary->GetFirstDescription(); pkDesc;
                 pkDesc = pkLibrary->GetNextDescription())
            {
                kListed.m_kDescriptions.push_back(pkDesc->GetName());
                kDescs.back().push_back(pkDesc);
            }
        }
        kReport.m_kMaterialLibraries.push_back(kListed);
    }
}

int LibraryOf(const std::vector<std::vector<const VoShaderDesc*>>& kDescs,
    const VoShaderDesc* pkDesc)
{
    for (size_t st = 0; pkDesc && st < kDescs.size(); ++st)
    {
        for (const VoShaderDesc* pkListed : kDescs[st])
        {
            if (pkListed == pkDesc)
                return static_cast<int>(st);
        }
    }
    return -1;
}

// Each kind's left-out count, as the toolkit answers it for its load, and for each kind
// with a count one left-out entry in kReport's files: the finder hands out no paths of
// what it leaves out and names only the first in its log. The entry's reason is the
// finder's log entries of that kind's search. The toolkit closes each search that left
// something out with an entry of its own, so the finder's entries before it (and after
// the one closing the search before) are that search's; searches come in kind order.
void CountLeftOut(VoHostReport& kReport)
{
    struct Kind
    {
        VoHostLibraryKind m_eKind;
        VoMaterialToolkit::LibraryKind m_eToolkitKind;
        VoHostKindCount* m_pkCount;
    };
    std::vector<Kind> kWithLeftOut;
    for (const Kind& kKind : {Kind{VO_HOST_PARSER_LIBRARY, VoMaterialToolkit::PARSER_LIBRARIES,
                                  &kReport.m_kParsers},
             Kind{VO_HOST_SHADER_LIBRARY, VoMaterialToolkit::SHADER_LIBRARIES,
                 &kReport.m_kShaders},
             Kind{VO_HOST_MATERIAL_LIBRARY, VoMaterialToolkit::MATERIAL_LIBRARIES,
                 &kReport.m_kMaterials}})
    {
        kKind.m_pkCount->m_ullLeftOut =
            VoMaterialToolkit::GetLeftOutCount(kKind.m_eToolkitKind);
        if (kKind.m_pkCount->m_ullLeftOut != 0)
            kWithLeftOut.push_back(kKind);
    }
    const std::string kFinderPrefix = "VoWin32FileFinder: ";
    const std::string kSearchEnd = "VoMaterialToolkit: the search for \"*";
    std::vector<std::string> kPending;
    size_t stNext = 0;
    for (const VoHostEvent& kEvent : kReport.m_kEvents)
    {
        if (kEvent.m_bBox)
            continue;
        if (kEvent.m_kText.compare(0, kFinderPrefix.size(), kFinderPrefix) == 0)
            kPending.push_back(kEvent.m_kText);
        else if (kEvent.m_kText.compare(0, kSearchEnd.size(), kSearchEnd) == 0 &&
            stNext < kWithLeftOut.size())
        {
            VoHostFile kLeftOut;
            kLeftOut.m_eKind = kWithLeftOut[stNext++].m_eKind;
            kLeftOut.m_eResult = VO_HOST_FILE_LEFT_OUT;
            kLeftOut.m_kLogEntries.swap(kPending);
            kReport.m_kFiles.push_back(kLeftOut);
        }
    }
    // A count whose search closed without its entry (none is expected) still gets its
    // left-out entry, with no reason.
    for (; stNext < kWithLeftOut.size(); ++stNext)
    {
        VoHostFile kLeftOut;
        kLeftOut.m_eKind = kWithLeftOut[stNext].m_eKind;
        kLeftOut.m_eResult = VO_HOST_FILE_LEFT_OUT;
        kReport.m_kFiles.push_back(kLeftOut);
    }
}

// Every description of every library in GetMaterialDesc's search order. A description
// is shadowed when the toolkit answers its name with another one: the first match wins.
void ListDescriptions(VoMaterialToolkit& kToolkit,
    const std::vector<std::vector<const VoShaderDesc*>>& kDescs, VoHostReport& kReport)
{
    for (size_t st = 0; st < kDescs.size(); ++st)
    {
        for (size_t stDesc = 0; stDesc < kDescs[st].size(); ++stDesc)
        {
            VoHostListedDescription kListed;
            kListed.m_kName = kReport.m_kMaterialLibraries[st].m_kDescriptions[stDesc];
            kListed.m_iLibrary = static_cast<int>(st);
            const VoShaderDesc* pkAnswer = kToolkit.GetMaterialDesc(kListed.m_kName.c_str());
            if (pkAnswer != kDescs[st][stDesc])
                kListed.m_iShadowedBy = LibraryOf(kDescs, pkAnswer);
            kReport.m_kDescriptions.push_back(kListed);
        }
    }
}

bool Run(const VoHostOptions& kOptions, VoHostReport& kReport, StandardOutput& kOutput)
{
    kReport.m_kOptions = kOptions;
    kReport.m_llStartTime = static_cast<long long>(time(0));
    // A watch's later passes print what changed instead of the whole run.
    const bool bQuiet = kOptions.m_bJson || kOptions.m_uiWatchPass > 1;
    Listener kListener{&kReport, bQuiet ? 0 : &kOutput};
    VoSetOutputListener(&ReceiveOutput, &kListener);
    VoCountingLoader kLoader(VoMainStandIn::GetPluginLoader(), kReport.m_kEvents);
    VoLibraryLoader* pkPreviousLoader = VoMainStandIn::SetLibraryLoader(&kLoader);

    VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
    if (pkToolkit)
    {
        VoMaterialToolkit::EnableMessageBoxes(kOptions.m_bMessageBoxes);
        if (kOptions.m_bSetMaterialDirectory)
        {
            pkToolkit->SetMaterialDirectory(kOptions.m_kMaterialDirectory.c_str(),
                kOptions.m_bAppendSubdirectory);
        }
        kReport.m_bLoaded = pkToolkit->LoadFromDLL(kOptions.m_kMaterialPath.c_str());
        VoMaterialToolkit::UpdateMaterialDirectory();

        std::vector<std::vector<const VoShaderDesc*>> kDescs;
        ListMaterialLibraries(*pkToolkit, kReport, kDescs);
        for (const std::string& kName : kOptions.m_kLookupNames)
        {
            const double dStart = VoHostMonotonicSeconds();
            const VoShaderDesc* pkDesc = pkToolkit->GetMaterialDesc(kName.c_str());
            kReport.m_kLookups.push_back(
                VoHostLookup{kName, LibraryOf(kDescs, pkDesc), VoHostSecondsSince(dStart)});
        }
        for (const VoHostAppStringOption& kOption : kOptions.m_kAppStrings)
        {
            VoHostAppString kAppString;
            kAppString.m_kName = kOption.m_kName;
            kAppString.m_kText = kOption.m_kText;
            kAppString.m_bStored =
                pkToolkit->SetAppStringForMaterialDesc(kOption.m_kName.c_str(),
                    kOption.m_kText.c_str());
            const char* pcReadBack =
                pkToolkit->GetAppStringForMaterialDesc(kOption.m_kName.c_str());
            kAppString.m_bReadBack = pcReadBack != 0;
            kAppString.m_kReadBack = pcReadBack ? pcReadBack : "";
            kReport.m_kAppStrings.push_back(kAppString);
        }
        // A watch compares which library answers each description from pass to pass.
        if (kOptions.m_bListDescriptions || kOptions.m_uiWatchPass != 0)
            ListDescriptions(*pkToolkit, kDescs, kReport);
        if (kOptions.m_bScene)
            VoRunHostScene(kReport);
    }
    kReport.m_kParsers = kLoader.GetParsers();
    kReport.m_kShaders = kLoader.GetShaders();
    kReport.m_kMaterials = kLoader.GetMaterials();
    kReport.m_kFiles = kLoader.GetFiles();
    if (pkToolkit)
        CountLeftOut(kReport);
    kReport.m_kRegisteredShaderLibraries = VoMainStandIn::GetRegisteredShaderLibraries();
    kReport.m_kShaderProgramDirectories = VoMainStandIn::GetShaderProgramDirectories();
    const char* pcWorkingDirectory = VoMaterial::GetDefaultWorkingDirectory();
    kReport.m_kWorkingDirectory = pcWorkingDirectory ? pcWorkingDirectory : "";

    VoMaterialToolkit::DestroyToolkit();
    VoMainStandIn::SetLibraryLoader(pkPreviousLoader);
    VoSetOutputListener(0, 0);
    return pkToolkit != 0;
}
}

int main(int argc, char** argv)
{
    VoUseBinaryStandardOutput();
    // The sample tree shipped with the program, found from the program's own folder (or,
    // when the system does not say where that is, from the working directory).
    const char cSeparator = VO_SAMPLE_PATH_SEPARATOR;
    const std::string kProgramDirectory = VoGetHostProgramDirectory();
    VoHostDefaults kDefaults;
    kDefaults.m_kMaterialPath =
        VoJoinHostPath(kProgramDirectory, VO_SAMPLE_PATH_FROM_PROGRAM, cSeparator);
    kDefaults.m_kMaterialDirectory =
        VoJoinHostPath(kDefaults.m_kMaterialPath, VO_SAMPLE_SHADERS_FOLDER, cSeparator);
    kDefaults.m_kLookupNames = {VO_SAMPLE_LOOKUP_NAMES};

    std::vector<std::string> kArguments;
    VoHostOptions kOptions;
    std::string kError;
    StandardOutput kOutput;
    const VoHostCommand eCommand = VoGetHostArguments(argc, argv, kArguments, kError)
        ? VoParseHostOptions(kArguments, kDefaults, kOptions, kError)
        : VO_HOST_USAGE_ERROR;
    switch (eCommand)
    {
    case VO_HOST_HELP:
        kOutput.Write(VoGetHostUsage());
        return kOutput.ReportFailure() ? VO_HOST_EXIT_UNWRITTEN : 0;
    case VO_HOST_VERSION:
        kOutput.Write("VoMaterialHost " VOMATERIALTOOLKIT_VERSION "\n");
        return kOutput.ReportFailure() ? VO_HOST_EXIT_UNWRITTEN : 0;
    case VO_HOST_USAGE_ERROR:
        fprintf(stderr, "VoMaterialHost: %s\nRun VoMaterialHost --help for the options.\n",
            VoVisibleText(kError).c_str());
        if (kProgramDirectory.empty() && kOptions.m_kMaterialPath == kDefaults.m_kMaterialPath)
        {
            fputs("VoMaterialHost: the system does not say where this program is, so its "
                  "sample tree was looked for relative to the working directory\n",
                stderr);
        }
        return 2;
    case VO_HOST_RUN: break;
    }

    if (kOptions.m_uiWatchPass != 0)
        VoHostIgnoreInterrupt();
    else if (kOptions.m_bWatch)
        return VoRunHostWatch(kOptions, kArguments);

    VoHostReport kReport;
    if (!Run(kOptions, kReport, kOutput))
    {
        kOutput.ReportFailure();
        fputs("VoMaterialHost: the material toolkit could not be created\n", stderr);
        return 1;
    }
    VoHostPassState kState;
    VoMarkHostStillWritten(kOptions, kReport);
    if (kOptions.m_uiWatchPass != 0)
    {
        kReport.m_uiPass = kOptions.m_uiWatchPass;
        kState = VoGetHostPassState(kReport);
        kReport.m_pkChanges = VoCompareWithHostPassBefore(kOptions, kState);
    }
    // The JUnit report first, so that the output's exit status counts a failed write.
    std::string kWriteError;
    if (!kOptions.m_kJUnitFile.empty() &&
        !VoWriteHostFile(kOptions.m_kJUnitFile, VoFormatHostJUnit(kReport), kWriteError))
    {
        fprintf(stderr, "VoMaterialHost: cannot write the JUnit report %s: %s\n",
            VoVisibleText(kOptions.m_kJUnitFile).c_str(), kWriteError.c_str());
        kReport.m_bReportUnwritten = true;
    }
    if (kOptions.m_bJson)
        kOutput.Write(VoFormatHostJson(kReport));
    else if (kReport.m_pkChanges)
    {
        kOutput.Write(VoFormatHostChanges(kReport.m_uiPass, *kReport.m_pkChanges,
            kReport.GetExitStatus()));
    }
    else
        kOutput.Write(VoFormatHostSummary(kReport));
    fputs(VoGetHostNoLibraryMessage(kReport).c_str(), stderr);
    bool bStateWritten = true;
    if (kOptions.m_uiWatchPass != 0 &&
        !VoWriteHostStateFile(kOptions.m_kWatchStateFile, VoWriteHostPassState(kState),
            kWriteError))
    {
        fprintf(stderr, "VoMaterialHost: cannot write the pass's state to %s: %s\n",
            kOptions.m_kWatchStateFile.c_str(), kWriteError.c_str());
        bStateWritten = false;
    }
    if (kOutput.ReportFailure())
        return VO_HOST_EXIT_UNWRITTEN;
    return kReport.GetExitStatus() == 0 && !bStateWritten ? 1 : kReport.GetExitStatus();
}
