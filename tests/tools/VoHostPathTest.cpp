// The watch's path operations, made of the system's own calls, against what
// std::filesystem makes of the same paths, which the watch used before and which the
// Microsoft-ABI build's standard library lacks.

#include "VoHostPath.h"
#include "VoTempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
// Paths written with '/', each also tried with the system's own separator.
std::vector<VoHostPath> Spellings(const std::vector<std::string>& kPaths)
{
    std::vector<VoHostPath> kSpellings;
    for (const std::string& kPath : kPaths)
    {
        VoHostPath kNative(kPath.begin(), kPath.end());
        kSpellings.push_back(kNative);
        std::replace(kNative.begin(), kNative.end(), VoHostPathChar('/'),
            VO_HOST_PATH_SEPARATOR);
        kSpellings.push_back(kNative);
    }
    return kSpellings;
}

// Whether kPath lies at or below kBase, as the watch told it with std::filesystem, and
// the names below with '/' between them.
bool BelowByFilesystem(const fs::path& kPath, const fs::path& kBase, VoHostPath& kBelow)
{
    const fs::path kRelative = kPath.lexically_relative(kBase);
    if (kRelative.empty() || *kRelative.begin() == "..")
        return false;
    kBelow = kRelative.generic_string<VoHostPathChar>();
    return true;
}

TEST(VoHostPathTest, TextOperationsAgreeWithTheStandardLibrary)
{
    std::vector<std::string> kPaths = {"/a/b", "/a/b/", "/a//b//", "/a", "/", "a", "a/b", "",
        ".", "./", "..", "../x", "/..", "/a/..", "/a/../..", "a/..", "b/a/..", "a/.",
        "a/./b/../c/", "../../a", "a/../../b", "/x/.../y", "a/b/.", ".hidden/x"};
    if (VO_HOST_PATH_SEPARATOR != '/')
    {
        kPaths.insert(kPaths.end(), {"C:/", "C:", "C:a", "C:/a/b", "C:/a/../..", "C:a/.."});
    }
    for (const VoHostPath& kPath : Spellings(kPaths))
    {
        const fs::path kFs(kPath);
        SCOPED_TRACE(kFs.string());
        EXPECT_EQ(VoGetHostNormalPath(kPath), kFs.lexically_normal().native());
        EXPECT_EQ(VoGetHostParentPath(kPath), kFs.parent_path().native());
        EXPECT_EQ(VoGetHostFileName(kPath), kFs.filename().native());
        if (kPath.compare(0, 2, VoHostPath(2, VO_HOST_PATH_SEPARATOR)) != 0 &&
            kPath.compare(0, 2, VoHostPath(2, '/')) != 0)
        {
            EXPECT_EQ(VoGetHostGenericPath(kPath), kFs.generic_string<VoHostPathChar>());
        }
        for (const VoHostPath& kName : Spellings({"n", "n/m"}))
            EXPECT_EQ(VoAppendHostPath(kPath, kName), (kFs / kName).native());
    }
    // A server's share: its parent and name as the standard library tells them (its
    // normal form loses the path's leading separator, which this one keeps).
    if (VO_HOST_PATH_SEPARATOR != '/')
    {
        for (const VoHostPath& kPath : Spellings({"//server/share/x", "//server/share/"}))
        {
            const fs::path kFs(kPath);
            SCOPED_TRACE(kFs.string());
            EXPECT_EQ(VoGetHostParentPath(kPath), kFs.parent_path().native());
            EXPECT_EQ(VoGetHostFileName(kPath), kFs.filename().native());
        }
    }
}

TEST(VoHostPathTest, BelowAgreesWithTheStandardLibrary)
{
    const std::vector<std::string> kPaths = {"/a", "/a/", "/a/b", "/a/b/c", "/ab", "/a/bc",
        "/", "/x/b"};
    const std::vector<VoHostPath> kSpellings = Spellings(kPaths);
    for (const VoHostPath& kPath : kSpellings)
    {
        for (const VoHostPath& kBase : kSpellings)
        {
            SCOPED_TRACE(fs::path(kPath).string() + " below " + fs::path(kBase).string());
            VoHostPath kBelow;
            VoHostPath kExpected;
            const bool bBelow = VoGetHostPathBelow(kPath, kBase, kBelow);
            ASSERT_EQ(bBelow, BelowByFilesystem(kPath, kBase, kExpected));
            if (bBelow)
            {
                EXPECT_EQ(kBelow, kExpected);
            }
        }
    }
}

// On a real tree: the absolute and the resolved form (links followed where the watch
// follows them), whether a path is a directory, and a directory's names.
TEST(VoHostPathTest, TreeOperationsAgreeWithTheStandardLibrary)
{
    VoTempTree kTree;
    kTree.File("d/e/f", 0);
    kTree.Dir("d/g");
    const bool bLinked = kTree.Link("l", kTree.Native("d/e").string(), true);
    std::vector<std::string> kRelative = {"", "d", "d/", "d/e", "d/e/f", "d/./e/../g",
        "d/missing", "d/missing/x/..", "d/e/f/below"};
    if (bLinked)
        kRelative.insert(kRelative.end(), {"l", "l/f", "l/..", "l/missing"});
    for (const std::string& kName : kRelative)
    {
        const fs::path kFs = kTree.Native(kName);
        const VoHostPath kPath = kFs.native();
        SCOPED_TRACE(kFs.string());
        EXPECT_EQ(VoGetHostAbsolutePath(kPath), fs::absolute(kFs).lexically_normal().native());
        std::error_code kError;
        const fs::path kResolved = fs::weakly_canonical(kFs, kError);
        ASSERT_FALSE(kError) << kError.message();
        // A missing tail keeps a separator there where the standard library's does.
        VoHostPath kOwn = VoGetHostResolvedPath(kPath);
        VoHostPath kExpected = kResolved.native();
        for (VoHostPath* pkText : {&kOwn, &kExpected})
        {
            if (pkText->size() > 1 && VoIsHostPathSeparator(pkText->back()))
                pkText->pop_back();
        }
        EXPECT_EQ(kOwn, kExpected);
        EXPECT_EQ(VoIsHostDirectory(kPath), fs::is_directory(kFs, kError));
        std::vector<VoHostPath> kNames;
        std::vector<VoHostPath> kExpectedNames;
        const bool bListed = VoListHostDirectory(kPath, kNames);
        EXPECT_EQ(bListed, fs::is_directory(kFs, kError));
        for (fs::directory_iterator kEntry(kFs, kError), kEnd; !kError && kEntry != kEnd;
             kEntry.increment(kError))
            kExpectedNames.push_back(kEntry->path().filename().native());
        std::sort(kNames.begin(), kNames.end());
        std::sort(kExpectedNames.begin(), kExpectedNames.end());
        EXPECT_EQ(kNames, kExpectedNames);
    }
}
}
