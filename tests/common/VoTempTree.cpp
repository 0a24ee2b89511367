/*
 * Makes a throwaway directory tree for tests and keeps its root in two forms: a native path for
 * the file system calls, and text for the finder's backslash paths. The constructor creates the
 * root, the methods that add entries resolve their relative paths through Native, and the
 * destructor gives back restricted permissions before it deletes the tree. The same root text is
 * what a second run under another user receives.
 */
#include "VoTempTree.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

VoTempTree::VoTempTree()
{
    static unsigned int s_uiSerial = 0;
    unsigned long long ullStamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    // The serial keeps trees of one process apart even when two are made within the same clock
    // tick.
    m_kRoot = fs::temp_directory_path() /
        ("VoTempTree-" + std::to_string(ullStamp) + "-" + std::to_string(++s_uiSerial));
    fs::create_directories(m_kRoot);
    m_kRootText = m_kRoot.string();
}

VoTempTree::~VoTempTree()
{
    // The overloads that take an error code report failures there instead of throwing out of the
    // destructor.
    std::error_code kError;
    for (const fs::path& kRestricted : m_kRestricted)
        fs::permissions(kRestricted, fs::perms::owner_all, kError);
    fs::remove_all(m_kRoot, kError);
}

std::string VoTempTree::Path(const std::string& kRelative) const
{
    std::string kPath = m_kRootText + "\\" + kRelative;
    // Starts after the root, whose own slashes stay: root "/tmp/t" and "a/b" give "/tmp/t\a\b".
    std::replace(kPath.begin() + static_cast<std::ptrdiff_t>(m_kRootText.size()), kPath.end(),
        '/', '\\');
    return kPath;
}

fs::path VoTempTree::Native(const std::string& kRelative) const
{
    return m_kRoot / fs::path(kRelative);
}

void VoTempTree::Dir(const std::string& kRelative)
{
    fs::create_directories(Native(kRelative));
}

void VoTempTree::File(const std::string& kRelative, unsigned int uiSize)
{
    fs::path kPath = Native(kRelative);
    fs::create_directories(kPath.parent_path());
    // Opening the stream already makes the file, so a size of 0 leaves an empty one.
    std::ofstream kOut(kPath, std::ios::binary);
    std::string kBytes(uiSize, 'x');
    kOut.write(kBytes.data(), static_cast<std::streamsize>(kBytes.size()));
}

bool VoTempTree::Link(const std::string& kRelative, const std::string& kTarget,
    bool bDirectory)
{
    fs::path kPath = Native(kRelative);
    std::error_code kError;
    if (bDirectory)
        fs::create_directory_symlink(fs::path(kTarget), kPath, kError);
    else
        fs::create_symlink(fs::path(kTarget), kPath, kError);
    // Looks at the link itself, so a link whose target does not exist counts too.
    return !kError && fs::is_symlink(fs::symlink_status(kPath, kError));
}

void VoTempTree::Restrict(const std::string& kRelative, fs::perms ePermissions)
{
    m_kRestricted.push_back(Native(kRelative));
    fs::permissions(m_kRestricted.back(), ePermissions);
}

void VoTempTree::OpenToEveryone()
{
    const fs::perms eOpen = fs::perms::owner_all | fs::perms::group_read |
        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(m_kRoot, eOpen);
    for (const fs::directory_entry& kEntry : fs::recursive_directory_iterator(m_kRoot))
    {
        // is_directory follows links; without the second test a link could change a directory
        // outside the tree.
        if (kEntry.is_directory() && !kEntry.is_symlink())
            fs::permissions(kEntry.path(), eOpen);
    }
}

int VoTempTree::RerunAsOtherUser(const std::string& kTestName, const std::string& kVariable,
    std::string& kWhyNot) const
{
    static const char* const s_pcAsNobody =
        "setpriv --reuid=65534 --regid=65534 --clear-groups";
    std::error_code kError;
    fs::path kSelf = fs::read_symlink("/proc/self/exe", kError);
    // Tries the switch of user on a harmless command first, so that its failure is not taken for
    // the test's.
    if (kError || std::system((std::string(s_pcAsNobody) + " true").c_str()) != 0)
    {
        kWhyNot = "this process cannot run a program as another user";
        return -1;
    }
    std::string kCommand = kVariable + "='" + m_kRootText + "' " + s_pcAsNobody + " '" +
        kSelf.string() + "' --gtest_filter=" + kTestName;
    return std::system(kCommand.c_str());
}
