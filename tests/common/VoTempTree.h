#ifndef VOTEMPTREE_H
#define VOTEMPTREE_H

#include <string>

// A fresh directory below the test temporary folder, removed with everything in it when
// the object goes away. Relative paths use '/' and may name missing parent directories.
class VoTempTree
{
public:
    VoTempTree();
    ~VoTempTree();

    VoTempTree(const VoTempTree&) = delete;
    VoTempTree& operator=(const VoTempTree&) = delete;

    // The root as the platform writes it, without a trailing separator.
    const std::string& Root() const { return m_kRoot; }

    // Creates an empty file (or one of stSize zero bytes) and answers its full path.
    std::string AddFile(const std::string& kRelativePath, size_t stSize = 0);
    std::string AddDirectory(const std::string& kRelativePath);

private:
    std::string m_kRoot;
};

#endif
