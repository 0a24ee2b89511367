/*
 * Condenses a finished report into a small state, turns that state into text and back, and lists
 * what differs between two states. VoGetHostPassState picks out the facts worth comparing, and
 * VoWriteHostPassState and VoReadHostPassState carry them from one process to the next.
 * VoCompareHostPasses then takes the earlier and the later state and fills a VoHostChanges. The
 * text has no field names, so the writer and the reader must go through the same fields in the
 * same order.
 */
#include "VoHostPass.h"

#include <algorithm>

namespace
{
// The reader refuses any text that does not begin with exactly these bytes. As the fields are
// known by position alone, a change to their order or number needs a different heading, or a state
// in the former layout would be read into the wrong members.
const char STATE_HEADING[] = "VoMaterialHost pass state 1\n";

// Each field is its length in decimal, a colon and its bytes, so that any byte may stand
// in it.
void Put(std::string& kOut, const std::string& kField)
{
    // "abc" becomes "3:abc" and an empty field "0:". The length tells where the field ends, so
    // colons, digits and line breaks inside it need no escaping.
    kOut += std::to_string(kField.size()) + ":" + kField;
}

// Walks the fields that Put wrote, front to back. It keeps a reference to the text, which must
// outlive it. A failed read may leave the position in the middle of a field, so the caller has to
// give up at the first false.
class FieldReader
{
public:
    explicit FieldReader(const std::string& kText) : m_kText(kText) {}

    bool AtEnd() const { return m_st == m_kText.size(); }

    // Reads the decimal length up to the colon, then that many bytes: from "3:abc0:" the first
    // call gives "abc" and the second an empty field. kField is changed only on success.
    bool Take(std::string& kField)
    {
        size_t stLength = 0;
        size_t stDigits = 0;
        while (m_st < m_kText.size() && m_kText[m_st] >= '0' && m_kText[m_st] <= '9')
        {
            // Nine digits give at most 999999999, which fits even a 32-bit size_t, so the sum
            // below cannot overflow.
            if (++stDigits > 9)
                return false;
            stLength = stLength * 10 + static_cast<size_t>(m_kText[m_st++] - '0');
        }
        if (stDigits == 0 || m_st >= m_kText.size() || m_kText[m_st] != ':')
            return false;
        ++m_st;
        // Compared with what is left rather than by adding to m_st: the position is at most the
        // size here, so the subtraction cannot wrap.
        if (stLength > m_kText.size() - m_st)
            return false;
        kField = m_kText.substr(m_st, stLength);
        m_st += stLength;
        return true;
    }

    // A number is an ordinary field holding digits, so 42 stands as "2:42". Signs, blanks, an
    // empty field and values above uiLimit (itself allowed) are refused, and uiValue is then left
    // as it was.
    bool TakeNumber(unsigned int uiLimit, unsigned int& uiValue)
    {
        std::string kField;
        if (!Take(kField) || kField.empty() || kField.size() > 9)
            return false;
        unsigned long ulValue = 0;
        for (char cChar : kField)
        {
            if (cChar < '0' || cChar > '9')
                return false;
            ulValue = ulValue * 10 + static_cast<unsigned long>(cChar - '0');
        }
        if (ulValue > uiLimit)
            return false;
        uiValue = static_cast<unsigned int>(ulValue);
        return true;
    }

private:
    const std::string& m_kText;
    size_t m_st = 0;
};

// The kind belongs to a file's identity: one path listed under two kinds counts as two files.
bool SameFile(const VoHostPassFile& kA, const VoHostPassFile& kB)
{
    return kA.m_eKind == kB.m_eKind && kA.m_kPath == kB.m_kPath;
}

}

VoHostPassState VoGetHostPassState(const VoHostReport& kReport)
{
    VoHostPassState kState;
    kState.m_uiPass = kReport.m_uiPass;
    std::vector<std::string> kRoots{kReport.m_kOptions.m_kMaterialPath};
    if (kReport.m_kOptions.m_bSetMaterialDirectory)
        kRoots.push_back(kReport.m_kOptions.m_kMaterialDirectory);
    kRoots.insert(kRoots.end(), kReport.m_kShaderProgramDirectories.begin(),
        kReport.m_kShaderProgramDirectories.end());
    // Drops repeated roots but keeps the order of first mention. The comparison is by exact text,
    // so two spellings of one directory both stay.
    for (const std::string& kRoot : kRoots)
    {
        if (std::find(kState.m_kWatchRoots.begin(), kState.m_kWatchRoots.end(), kRoot) ==
            kState.m_kWatchRoots.end())
            kState.m_kWatchRoots.push_back(kRoot);
    }
    kState.m_kWorkingDirectory = kReport.m_kWorkingDirectory;
    for (const VoHostFile& kFile : kReport.m_kFiles)
    {
        VoHostPassFile kKept;
        kKept.m_eKind = kFile.m_eKind;
        kKept.m_kPath = kFile.m_kPath;
        kKept.m_eResult = kFile.m_eResult;
        kKept.m_kReason = VoGetHostFileReason(kFile, "\n");
        kState.m_kFiles.push_back(kKept);
    }
    for (const VoHostListedDescription& kListed : kReport.m_kDescriptions)
    {
        // A shadowed description is answered by the library that shadows it: with m_iLibrary 2 and
        // m_iShadowedBy 0, the file of library 0 is kept. An index outside the library list leaves
        // the name out, and the comparison then treats it as absent from this pass.
        int iAnswer = kListed.m_iShadowedBy >= 0 ? kListed.m_iShadowedBy : kListed.m_iLibrary;
        if (iAnswer >= 0 && static_cast<size_t>(iAnswer) < kReport.m_kMaterialLibraries.size())
            kState.m_kDescriptions[kListed.m_kName] =
                kReport.m_kMaterialLibraries[iAnswer].m_kFile;
    }
    for (const VoHostLookup& kLookup : kReport.m_kLookups)
    {
        VoHostPassLookup kKept;
        kKept.m_kName = kLookup.m_kName;
        // A lookup that found nothing is kept too, with an empty library file, because the
        // comparison pairs lookups by their position.
        kKept.m_bFound = kLookup.m_iLibrary >= 0 &&
            static_cast<size_t>(kLookup.m_iLibrary) < kReport.m_kMaterialLibraries.size();
        if (kKept.m_bFound)
            kKept.m_kLibraryFile = kReport.m_kMaterialLibraries[kLookup.m_iLibrary].m_kFile;
        kState.m_kLookups.push_back(kKept);
    }
    return kState;
}

std::string VoWriteHostPassState(const VoHostPassState& kState)
{
    std::string kOut = STATE_HEADING;
    Put(kOut, std::to_string(kState.m_uiPass));
    Put(kOut, kState.m_kWorkingDirectory);
    // Each list is preceded by its count, which is how the reader knows where the next part
    // begins.
    Put(kOut, std::to_string(kState.m_kWatchRoots.size()));
    for (const std::string& kRoot : kState.m_kWatchRoots)
        Put(kOut, kRoot);
    Put(kOut, std::to_string(kState.m_kFiles.size()));
    for (const VoHostPassFile& kFile : kState.m_kFiles)
    {
        // Enumerators are stored as their numeric values, so renumbering them changes what an
        // already written state means.
        Put(kOut, std::to_string(kFile.m_eKind));
        Put(kOut, kFile.m_kPath);
        Put(kOut, std::to_string(kFile.m_eResult));
        Put(kOut, kFile.m_kReason);
    }
    Put(kOut, std::to_string(kState.m_kDescriptions.size()));
    for (const auto& kDescription : kState.m_kDescriptions)
    {
        Put(kOut, kDescription.first);
        Put(kOut, kDescription.second);
    }
    Put(kOut, std::to_string(kState.m_kLookups.size()));
    for (const VoHostPassLookup& kLookup : kState.m_kLookups)
    {
        Put(kOut, kLookup.m_kName);
        Put(kOut, kLookup.m_bFound ? "1" : "0");
        Put(kOut, kLookup.m_kLibraryFile);
    }
    return kOut;
}

bool VoReadHostPassState(const std::string& kText, VoHostPassState& kState)
{
    // Starts from an empty state, so nothing of the caller's earlier content mixes in. After a
    // false return kState may be partly filled and must not be used.
    kState = VoHostPassState();
    const std::string kHeading = STATE_HEADING;
    if (kText.compare(0, kHeading.size(), kHeading) != 0)
        return false;
    // A named copy, since the reader below only refers to its text.
    const std::string kBody = kText.substr(kHeading.size());
    FieldReader kReader(kBody);
    // Counts are bounded by the text's size: every item takes at least one field.
    const unsigned int uiMost =
        static_cast<unsigned int>(kBody.size() < 100000000 ? kBody.size() : 100000000);
    unsigned int uiCount = 0;
    if (!kReader.TakeNumber(~0u >> 1, kState.m_uiPass) ||
        !kReader.Take(kState.m_kWorkingDirectory) || !kReader.TakeNumber(uiMost, uiCount))
        return false;
    for (unsigned int ui = 0; ui < uiCount; ++ui)
    {
        std::string kRoot;
        if (!kReader.Take(kRoot))
            return false;
        kState.m_kWatchRoots.push_back(kRoot);
    }
    if (!kReader.TakeNumber(uiMost, uiCount))
        return false;
    for (unsigned int ui = 0; ui < uiCount; ++ui)
    {
        VoHostPassFile kFile;
        unsigned int uiKind = 0;
        unsigned int uiResult = 0;
        // The numbers are checked against these enumerators before they are cast. An enumerator
        // with a higher value would be refused until the limit here is raised with it.
        if (!kReader.TakeNumber(VO_HOST_MATERIAL_LIBRARY, uiKind) ||
            !kReader.Take(kFile.m_kPath) ||
            !kReader.TakeNumber(VO_HOST_FILE_LEFT_OUT, uiResult) ||
            !kReader.Take(kFile.m_kReason))
            return false;
        kFile.m_eKind = static_cast<VoHostLibraryKind>(uiKind);
        kFile.m_eResult = static_cast<VoHostFileResult>(uiResult);
        kState.m_kFiles.push_back(kFile);
    }
    if (!kReader.TakeNumber(uiMost, uiCount))
        return false;
    for (unsigned int ui = 0; ui < uiCount; ++ui)
    {
        std::string kName;
        std::string kLibrary;
        if (!kReader.Take(kName) || !kReader.Take(kLibrary))
            return false;
        kState.m_kDescriptions[kName] = kLibrary;
    }
    if (!kReader.TakeNumber(uiMost, uiCount))
        return false;
    for (unsigned int ui = 0; ui < uiCount; ++ui)
    {
        VoHostPassLookup kLookup;
        unsigned int uiFound = 0;
        if (!kReader.Take(kLookup.m_kName) || !kReader.TakeNumber(1, uiFound) ||
            !kReader.Take(kLookup.m_kLibraryFile))
            return false;
        kLookup.m_bFound = uiFound != 0;
        kState.m_kLookups.push_back(kLookup);
    }
    // Text left over after the last lookup makes the reading fail as well.
    return kReader.AtEnd();
}

// Unchanged entries are left out, so two equal states give empty lists. Files are matched by kind
// and path, descriptions by name and lookups by position.
VoHostChanges VoCompareHostPasses(const VoHostPassState& kBefore,
    const VoHostPassState& kAfter)
{
    VoHostChanges kChanges;
    kChanges.m_uiSincePass = kBefore.m_uiPass;
    // A path is listed once per kind, so the first of the same kind and path matches.
    for (const VoHostPassFile& kFile : kAfter.m_kFiles)
    {
        VoHostFileChange kChange;
        kChange.m_kAfter = kFile;
        bool bFound = false;
        for (const VoHostPassFile& kEarlier : kBefore.m_kFiles)
        {
            if (!SameFile(kEarlier, kFile))
                continue;
            bFound = true;
            kChange.m_kBefore = kEarlier;
            break;
        }
        if (!bFound)
        {
            kChange.m_eChange = VO_HOST_APPEARED;
            kChanges.m_kFiles.push_back(kChange);
        }
        else if (kChange.m_kBefore.m_eResult != kFile.m_eResult ||
            kChange.m_kBefore.m_kReason != kFile.m_kReason)
        {
            // The file is in both passes with another result or reason; m_eChange keeps its
            // initial value, as only appearing and going away set it.
            kChanges.m_kFiles.push_back(kChange);
        }
    }
    // The loop above cannot see files that exist only in the earlier pass, so a second search runs
    // the other way.
    for (const VoHostPassFile& kEarlier : kBefore.m_kFiles)
    {
        bool bFound = false;
        for (const VoHostPassFile& kFile : kAfter.m_kFiles)
            bFound = bFound || SameFile(kEarlier, kFile);
        if (!bFound)
        {
            VoHostFileChange kChange;
            kChange.m_eChange = VO_HOST_WENT_AWAY;
            kChange.m_kBefore = kEarlier;
            kChanges.m_kFiles.push_back(kChange);
        }
    }

    // Both maps are sorted by name, so one walk side by side pairs them. With A and C before and B
    // and C after, A went away, B appeared, and the two C entries are compared by library.
    std::map<std::string, std::string>::const_iterator kOld = kBefore.m_kDescriptions.begin();
    std::map<std::string, std::string>::const_iterator kNew = kAfter.m_kDescriptions.begin();
    while (kOld != kBefore.m_kDescriptions.end() || kNew != kAfter.m_kDescriptions.end())
    {
        VoHostDescriptionChange kChange;
        // The end tests come before the names are compared, so a finished iterator is never
        // dereferenced. The smaller name goes first, since the other map can no longer contain it.
        if (kNew == kAfter.m_kDescriptions.end() ||
            (kOld != kBefore.m_kDescriptions.end() && kOld->first < kNew->first))
        {
            kChange.m_eChange = VO_HOST_WENT_AWAY;
            kChange.m_kName = kOld->first;
            kChange.m_kBefore = (kOld++)->second;
        }
        else if (kOld == kBefore.m_kDescriptions.end() || kNew->first < kOld->first)
        {
            kChange.m_eChange = VO_HOST_APPEARED;
            kChange.m_kName = kNew->first;
            kChange.m_kAfter = (kNew++)->second;
        }
        else
        {
            kChange.m_kName = kNew->first;
            kChange.m_kBefore = (kOld++)->second;
            kChange.m_kAfter = (kNew++)->second;
            // Both iterators have already moved on, so skipping an unchanged description cannot
            // stall the loop.
            if (kChange.m_kBefore == kChange.m_kAfter)
                continue;
        }
        kChanges.m_kDescriptions.push_back(kChange);
    }

    // The lookups are the command line's, the same in every pass.
    for (size_t st = 0; st < kAfter.m_kLookups.size() && st < kBefore.m_kLookups.size(); ++st)
    {
        const VoHostPassLookup& kOldLookup = kBefore.m_kLookups[st];
        const VoHostPassLookup& kNewLookup = kAfter.m_kLookups[st];
        // Names are not compared, as equal positions stand for the same lookup. A lookup counts as
        // changed when it starts or stops being found, or when another library file answers it.
        if (kOldLookup.m_bFound != kNewLookup.m_bFound ||
            kOldLookup.m_kLibraryFile != kNewLookup.m_kLibraryFile)
            kChanges.m_kLookups.push_back(VoHostLookupChange{kOldLookup, kNewLookup});
    }
    return kChanges;
}
