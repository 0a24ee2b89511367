#ifndef VOTEMPTREE_H
#define VOTEMPTREE_H

#include <filesystem>
#include <string>
#include <vector>

// A fresh directory below the system's temporary folder, removed with all it holds.
// Relative paths use '/'; the finder's form of a path joins with backslashes, as the
// toolkit does on every platform.
class VoTempTree
{
public:
    VoTempTree();
    ~VoTempTree();

    VoTempTree(const VoTempTree&) = delete;
    VoTempTree& operator=(const VoTempTree&) = delete;

    // The root as the finder sees it, without a separator at the end.
    const std::string& Root() const { return m_kRootText; }

    // The finder's form of a path below the root: root, backslash, relative path.
    std::string Path(const std::string& kRelative) const;

    std::filesystem::path Native(const std::string& kRelative) const;

    void Dir(const std::string& kRelative);

    // A file of uiSize bytes, its directories made as needed.
    void File(const std::string& kRelative, unsigned int uiSize = 0);

    // A link at kRelative to kTarget (as written into the link); false when this
    // platform's test process cannot make one.
    bool Link(const std::string& kRelative, const std::string& kTarget, bool bDirectory);

    // Sets the permissions of a directory; the owner's are given back before the tree
    // is removed.
    void Restrict(const std::string& kRelative, std::filesystem::perms ePermissions);

    // Lets every user read and search every directory made so far (call before
    // Restrict), so that another user can walk the tree.
    void OpenToEveryone();

    // Runs this test program again as an unprivileged user, with only the test kTestName
    // ("Suite.Test") and the environment variable kVariable set to this tree's root.
    // Answers that run's exit status, or -1 with kWhyNot when this machine cannot run
    // as another user. Permissions do not hold back a privileged user, so a test of
    // what they refuse runs the second time this way.
    int RerunAsOtherUser(const std::string& kTestName, const std::string& kVariable,
        std::string& kWhyNot) const;

private:
    std::filesystem::path m_kRoot;
    std::string m_kRootText;
    std::vector<std::filesystem::path> m_kRestricted;
};

#endif
