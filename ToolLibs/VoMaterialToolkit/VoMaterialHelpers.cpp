#include "VoMaterialHelpers.h"

#include "VoMaterialToolkit.h"

#include <VoMaterial.h>
#include <VoScene.h>
#include <VoTStringMap.h>

#include <stdint.h>
#include <string.h>

namespace
{
const char REPORT_TITLE[] = "Failure Loading Shaders";

typedef char ReportBuffer[1024];

const char REPORT_HEADER[] = "The following shaders failed to load:\n";
const char REPORT_CLOSING[] =
    "\nPossible Problems:\n"
    "Please verify that these shaders can be found in the directory specified by your "
    "ORV_SHADER_LIBRARY_PATH\n"
    "This shader potentially uses Pixel/Vertex shaders that your video card cannot "
    "run.\n\nFixed function pipeline will be used instead!\n";

// The line that counts the names a full report does not list, at its longest.
const char MORE_FORMAT[] = "... and %u more (the log names each one)\n";
const size_t MORE_ROOM = sizeof(MORE_FORMAT) - 3 + 10;

// The report on the failed names, in list order, in the buffer's 1023 characters: the
// header, the names that fit whole, a line that counts the rest, and the closing text,
// which always fits. Answers how many names it does not list; the caller logs those.
unsigned int BuildReport(const VoTList<const char*>& kErrorMaterials, ReportBuffer& acString)
{
    const size_t stHeader = sizeof(REPORT_HEADER) - 1;
    const size_t stClosing = sizeof(REPORT_CLOSING) - 1;
    const size_t stRoom = sizeof(acString) - 1 - stHeader - stClosing;
    size_t stAll = 0;
    for (VoTListIterator kIter = kErrorMaterials.GetHeadPos(); kIter && stAll <= stRoom;)
        stAll += strlen(kErrorMaterials.GetNext(kIter)) + 1;
    // All of them, or as many as leave room for the line that counts the others.
    const size_t stNames = stAll <= stRoom ? stRoom : stRoom - MORE_ROOM;

    memcpy(acString, REPORT_HEADER, stHeader);
    size_t stHeld = stHeader;
    unsigned int uiNotShown = 0;
    for (VoTListIterator kIter = kErrorMaterials.GetHeadPos(); kIter;)
    {
        const char* pcName = kErrorMaterials.GetNext(kIter);
        size_t stLength = strlen(pcName);
        // Once one name is not listed, neither is any after it: the box lists a first part.
        if (uiNotShown == 0 && stHeld - stHeader + stLength + 1 <= stNames)
        {
            memcpy(acString + stHeld, pcName, stLength);
            acString[stHeld + stLength] = '\n';
            stHeld += stLength + 1;
            continue;
        }
        ++uiNotShown;
    }
    acString[stHeld] = '\0';
    if (uiNotShown != 0)
        VoSprintf(acString + stHeld, sizeof(acString) - stHeld, MORE_FORMAT, uiNotShown);
    VoStrcat(acString, sizeof(acString), REPORT_CLOSING);
    return uiNotShown;
}

// Logs each failed name that the report does not list: the names after the last listed.
void LogNotShown(const VoTList<const char*>& kErrorMaterials, unsigned int uiNotShown)
{
    unsigned int uiSkip = kErrorMaterials.GetSize() - uiNotShown;
    for (VoTListIterator kIter = kErrorMaterials.GetHeadPos(); kIter;)
    {
        const char* pcName = kErrorMaterials.GetNext(kIter);
        if (uiSkip != 0)
        {
            --uiSkip;
            continue;
        }
        VoLogger("VoMaterialHelpers: the \"%s\" report has no room to list the failed "
                 "material %s\n",
            REPORT_TITLE, pcName);
    }
}

bool Contains(const VoTList<const char*>& kNames, const char* pcName)
{
    for (VoTListIterator kIter = kNames.GetHeadPos(); kIter;)
    {
        if (strcmp(kNames.GetNext(kIter), pcName) == 0)
            return true;
    }
    return false;
}

const char NAMES_TAG[] = "VoMaterialHelpers::RecordedNames";
const unsigned int FIRST_NAME_BUCKETS = 61;

// Answers whether a failure list holds a name in constant time: a string-keyed set
// beside the list, holding the list's own name pointers (no copies). While the set
// holds every name of the list, a name it lacks is not in the list; once it could not
// take a name (no memory), a name it lacks is looked for in the list itself, so a
// refused insertion never loses or doubles a name. The set is made at the first name
// added and remade from the whole list, with more buckets, as the list grows.
class RecordedNames
{
public:
    explicit RecordedNames(const VoTList<const char*>& kList)
        : m_kList(kList),
          m_pkSet(0),
          m_bComplete(false),
          m_uiRemakeAt(0)
    {
    }
    ~RecordedNames() { delete m_pkSet; }

    RecordedNames(const RecordedNames&) = delete;
    RecordedNames& operator=(const RecordedNames&) = delete;

    bool Contains(const char* pcName) const
    {
        bool bIgnored = false;
        if (m_pkSet && m_pkSet->Lookup(pcName, bIgnored))
            return true;
        return !m_bComplete && ::Contains(m_kList, pcName);
    }

    // pcName has just been added to the list.
    void Added(const char* pcName)
    {
        if (m_kList.GetSize() >= m_uiRemakeAt && Remake())
            return;
        if (!m_pkSet || !m_pkSet->Assign(pcName, true))
            m_bComplete = false;
    }

private:
    typedef VoTStringKeyMap<bool> NameSet;

    // A set of every name in the list, with twice as many buckets as names, remade
    // when the list has grown fourfold, so a chain holds two names at most on average:
    // true when it could be made. Without the memory the old set stays and the next
    // attempt waits until the list has grown fourfold again.
    bool Remake()
    {
        unsigned int uiNames = m_kList.GetSize();
        m_uiRemakeAt = uiNames < 0x3FFFFFFFu ? 4 * uiNames : 0xFFFFFFFFu;
        unsigned int uiBuckets = uiNames < FIRST_NAME_BUCKETS / 2
            ? FIRST_NAME_BUCKETS
            : (uiNames < 0x3FFFFFFFu ? 2 * uiNames + 1 : 0x7FFFFFFFu);
        NameSet* pkSet = new (VO_TAG(NAMES_TAG)) NameSet(uiBuckets, false);
        if (!pkSet)
            return false;
        for (VoTListIterator kIter = m_kList.GetHeadPos(); kIter;)
        {
            if (!pkSet->Assign(m_kList.GetNext(kIter), true))
            {
                delete pkSet;
                return false;
            }
        }
        delete m_pkSet;
        m_pkSet = pkSet;
        m_bComplete = true;
        return true;
    }

    const VoTList<const char*>& m_kList;
    NameSet* m_pkSet;  // null until made
    bool m_bComplete;  // the set holds every name of the list
    unsigned int m_uiRemakeAt;
};

const char WALK_TAG[] = "VoMaterialHelpers::ForEachGeometry";
const unsigned int FIRST_PATH_CAPACITY = 32;  // nodes that a walk's first block holds

// One node on the walk's path: the node and the next of its child slots to look at.
struct WalkFrame
{
    VoNode* m_pkNode;
    unsigned int m_uiNextSlot;
};

// The walk's path from its root to the node it is in, kept on the engine heap rather
// than the call stack, so that a walk's depth is bounded by memory alone. One block
// holds the frames, root first, and after them a table of twice as many slots that
// finds a node on the path in constant time: open addressing with linear probing, each
// slot a frame index plus one, or 0 when free. Since frames are only pushed and popped,
// the table is always what adding the frames in path order gives, and the last frame's
// slot is simply freed when it is popped.
class WalkPath
{
public:
    WalkPath() : m_pkFrames(0), m_puiTable(0), m_uiDepth(0), m_uiCapacity(0) {}
    ~WalkPath() { VoFree(m_pkFrames); }

    WalkPath(const WalkPath&) = delete;
    WalkPath& operator=(const WalkPath&) = delete;

    unsigned int GetDepth() const { return m_uiDepth; }
    WalkFrame& Top() { return m_pkFrames[m_uiDepth - 1]; }

    // Whether pkObject is on the path; uiDepth is then its depth (the root's is 0).
    bool Find(const VoAVObject* pkObject, unsigned int& uiDepth) const
    {
        if (m_uiDepth == 0)
            return false;
        for (unsigned int uiSlot = Home(pkObject); m_puiTable[uiSlot];
             uiSlot = (uiSlot + 1) & (TableSize() - 1))
        {
            if (m_pkFrames[m_puiTable[uiSlot] - 1].m_pkNode == pkObject)
            {
                uiDepth = m_puiTable[uiSlot] - 1;
                return true;
            }
        }
        return false;
    }

    // Adds pkNode below the last node, its child slots from 0 on; false, changing
    // nothing, when the path is full and no larger block can be had.
    bool Push(VoNode* pkNode)
    {
        if (m_uiDepth == m_uiCapacity && !Grow())
            return false;
        m_pkFrames[m_uiDepth].m_pkNode = pkNode;
        m_pkFrames[m_uiDepth].m_uiNextSlot = 0;
        Enter(m_uiDepth++);
        return true;
    }

    void Pop()
    {
        unsigned int uiSlot = Home(Top().m_pkNode);
        while (m_puiTable[uiSlot] != m_uiDepth)
            uiSlot = (uiSlot + 1) & (TableSize() - 1);
        m_puiTable[uiSlot] = 0;
        --m_uiDepth;
    }

private:
    unsigned int TableSize() const { return 2 * m_uiCapacity; }

    // Where pkObject's search starts in the table: its address mixed (Fibonacci hashing).
    // Nodes are hashed as the scene objects they are, so that a child finds its node.
    unsigned int Home(const VoAVObject* pkObject) const
    {
        unsigned long long ullKey = reinterpret_cast<uintptr_t>(pkObject);
        ullKey = (ullKey ^ (ullKey >> 31)) * 0x9E3779B97F4A7C15ull;
        return static_cast<unsigned int>(ullKey >> 32) & (TableSize() - 1);
    }

    void Enter(unsigned int uiIndex)
    {
        unsigned int uiSlot = Home(m_pkFrames[uiIndex].m_pkNode);
        while (m_puiTable[uiSlot])
            uiSlot = (uiSlot + 1) & (TableSize() - 1);
        m_puiTable[uiSlot] = uiIndex + 1;
    }

    // Moves the path to a block of twice the room (FIRST_PATH_CAPACITY at first).
    bool Grow()
    {
        const unsigned int uiPerFrame =
            static_cast<unsigned int>(sizeof(WalkFrame) + 2 * sizeof(unsigned int));
        unsigned int uiCapacity = m_uiCapacity ? 2 * m_uiCapacity : FIRST_PATH_CAPACITY;
        if (uiCapacity > 0xFFFFFFFFu / uiPerFrame)
            return false;
        WalkFrame* pkFrames =
            static_cast<WalkFrame*>(VoMalloc(uiCapacity * uiPerFrame, VO_TAG(WALK_TAG)));
        if (!pkFrames)
            return false;
        if (m_uiDepth)
            memcpy(pkFrames, m_pkFrames, m_uiDepth * sizeof(WalkFrame));
        VoFree(m_pkFrames);
        m_pkFrames = pkFrames;
        m_uiCapacity = uiCapacity;
        m_puiTable = reinterpret_cast<unsigned int*>(pkFrames + uiCapacity);
        memset(m_puiTable, 0, TableSize() * sizeof(unsigned int));
        for (unsigned int ui = 0; ui < m_uiDepth; ++ui)
            Enter(ui);
        return true;
    }

    WalkFrame* m_pkFrames;     // the block: m_uiCapacity frames, then the table
    unsigned int* m_puiTable;  // TableSize() slots
    unsigned int m_uiDepth;
    unsigned int m_uiCapacity;
};

// What a walk leaves alone and must say: the links back into its own path that it does
// not follow, and the nodes it passes over for lack of memory, each counted, with the
// first named by where it is.
class WalkNotes
{
public:
    WalkNotes() : m_uiCycles(0), m_kFirstCycle(), m_uiRefused(0), m_uiRefusedDepth(0) {}

    // Child slot uiSlot of the node at depth uiFrom is the node at depth uiTo.
    void NoteCycle(unsigned int uiSlot, unsigned int uiFrom, unsigned int uiTo)
    {
        if (m_uiCycles++ == 0)
            m_kFirstCycle = LinkBack{uiSlot, uiFrom, uiTo};
    }

    void NoteRefused(unsigned int uiDepth)
    {
        if (m_uiRefused++ == 0)
            m_uiRefusedDepth = uiDepth;
    }

    // Logs what was noted, one entry for the nodes passed over and one for the cycles;
    // false when nodes were passed over.
    bool Log() const
    {
        if (m_uiRefused)
        {
            VoLogger("VoMaterialHelpers: no memory for the walk's path through the scene "
                     "graph: nodes not walked, with all below them: %u, the first at depth %u "
                     "(the walk starts at depth 0)\n",
                m_uiRefused, m_uiRefusedDepth);
        }
        if (m_uiCycles)
        {
            VoLogger("VoMaterialHelpers: the scene graph holds a cycle: child slot %u of the "
                     "node at depth %u leads back to the node at depth %u (the walk starts at "
                     "depth 0); links back into the walk's path not followed: %u\n",
                m_kFirstCycle.m_uiSlot, m_kFirstCycle.m_uiFrom, m_kFirstCycle.m_uiTo,
                m_uiCycles);
        }
        return m_uiRefused == 0;
    }

private:
    struct LinkBack
    {
        unsigned int m_uiSlot;
        unsigned int m_uiFrom;  // depth of the node whose slot it is
        unsigned int m_uiTo;    // depth of the node it leads to
    };

    unsigned int m_uiCycles;
    LinkBack m_kFirstCycle;
    unsigned int m_uiRefused;
    unsigned int m_uiRefusedDepth;
};

// Calls kVisit for every geometry at or below pkObject: the children of a node in slot
// order (the slot count asked again before each slot), depth first, as a recursive walk
// would, but on a path of its own (WalkPath). Empty slots, and objects that are neither
// node nor geometry, are passed over. A node met again by another path is walked again;
// a child that is a node on the current path (a cycle) is not entered. A node for which
// the path finds no memory is passed over with all below it, and the walk goes on. What
// was left alone is logged at the end (WalkNotes). False when a node was passed over for
// lack of memory.
template <class Visitor>
bool ForEachGeometry(VoAVObject* pkObject, Visitor& kVisit)
{
    if (!pkObject)
        return true;
    WalkPath kPath;
    WalkNotes kNotes;
    for (VoAVObject* pkNext = pkObject; pkNext || kPath.GetDepth();)
    {
        if (pkNext)
        {
            if (VoObject::IsKindOf(&VoNode::ms_RTTI, pkNext))
            {
                if (!kPath.Push(static_cast<VoNode*>(pkNext)))
                    kNotes.NoteRefused(kPath.GetDepth());
            }
            else if (VoObject::IsKindOf(&VoGeometry::ms_RTTI, pkNext))
            {
                kVisit(static_cast<VoGeometry*>(pkNext));
            }
            pkNext = 0;
            continue;
        }
        WalkFrame& kFrame = kPath.Top();
        if (kFrame.m_uiNextSlot >= kFrame.m_pkNode->GetArrayCount())
        {
            kPath.Pop();
            continue;
        }
        unsigned int uiSlot = kFrame.m_uiNextSlot++;
        VoAVObject* pkChild = kFrame.m_pkNode->GetAt(uiSlot);
        unsigned int uiDepth = 0;
        if (pkChild && kPath.Find(pkChild, uiDepth))
            kNotes.NoteCycle(uiSlot, kPath.GetDepth() - 1, uiDepth);
        else
            pkNext = pkChild;
    }
    return kNotes.Log();
}

// Computes the shader of each of pkGeometry's material slots and adds the name of each
// failed material that kErrorMaterials lacks (kRecorded answers that). False when a
// name could not be added.
bool ComputeShaders(VoGeometry* pkGeometry, VoTList<const char*>& kErrorMaterials,
    RecordedNames& kRecorded)
{
    bool bAllRecorded = true;
    for (unsigned int ui = 0; ui < pkGeometry->GetMaterialCount(); ++ui)
    {
        if (pkGeometry->ComputeCachedShader(ui))
            continue;
        VoMaterial* pkMaterial = pkGeometry->GetMaterialInstance(ui)->GetMaterial();
        if (!pkMaterial)
            continue;
        const char* pcName = pkMaterial->GetName();
        if (kRecorded.Contains(pcName))
            continue;
        if (!kErrorMaterials.AddHead(pcName))
        {
            VoLogger("VoMaterialHelpers: no memory to record the failed material \"%s\"\n",
                pcName);
            bAllRecorded = false;
            continue;
        }
        kRecorded.Added(pcName);
    }
    return bAllRecorded;
}

// The register walk; false when a failed name could not be recorded. bWalked tells
// whether the whole scene was walked.
bool RegisterBelow(VoAVObject* pkObject, VoTList<const char*>& kErrorMaterials, bool& bWalked)
{
    bool bAllRecorded = true;
    RecordedNames kRecorded(kErrorMaterials);
    auto kVisit = [&](VoGeometry* pkGeometry) {
        if (!ComputeShaders(pkGeometry, kErrorMaterials, kRecorded))
            bAllRecorded = false;
    };
    bWalked = ForEachGeometry(pkObject, kVisit);
    return bAllRecorded;
}
}

bool VoMaterialHelpers::RegisterMaterials(VoAVObject* pkScene, VoRenderer* pkRenderer)
{
    if (!pkScene || !pkRenderer)
        return false;
    VoMaterialToolkit::UpdateMaterialDirectory();

    VoTList<const char*> kErrorMaterials;
    // A name that could not be recorded still makes the result false and the report is
    // made; a part of the scene left unwalked makes it false too. The log names both.
    bool bWalked = false;
    bool bAllRecorded = RegisterBelow(pkScene, kErrorMaterials, bWalked);
    if (kErrorMaterials.GetSize() == 0 && bAllRecorded)
        return bWalked;

    ReportBuffer acString;
    unsigned int uiNotShown = BuildReport(kErrorMaterials, acString);
    VoLogger("%s", acString);
    LogNotShown(kErrorMaterials, uiNotShown);
    if (VoMaterialToolkit::ms_bMessageBoxesEnabled)
        VoMessageBox(acString, REPORT_TITLE, 0);
    return false;
}

bool VoMaterialHelpers::UnRegisterMaterials(VoAVObject* pkScene, VoRenderer* pkRenderer,
    bool bFlag)
{
    if (!pkScene || !pkRenderer)
        return false;
    RecursivelyReleaseMaterialsHelper(pkRenderer, pkScene, bFlag);
    return true;
}

void VoMaterialHelpers::RecursivelyRegisterMaterialsHelper(VoRenderer* pkRenderer,
    VoAVObject* pkObject, VoTList<const char*>& kErrorMaterials)
{
    if (!pkRenderer)
        return;
    bool bWalked = false;
    RegisterBelow(pkObject, kErrorMaterials, bWalked);
}

void VoMaterialHelpers::RecursivelyReleaseMaterialsHelper(VoRenderer* pkRenderer,
    VoAVObject* pkObject, bool)
{
    if (!pkRenderer)
        return;
    auto kVisit = [](VoGeometry* pkGeometry) {
        for (unsigned int ui = 0; ui < pkGeometry->GetMaterialCount(); ++ui)
            pkGeometry->ClearCachedShader(ui);
    };
    ForEachGeometry(pkObject, kVisit);
}

VoMaterialHelpers& VoMaterialHelpers::operator=(const VoMaterialHelpers&)
{
    return *this;
}

VoMaterialHelpers& VoMaterialHelpers::operator=(VoMaterialHelpers&&)
{
    return *this;
}
