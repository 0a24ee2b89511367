#include "VoTempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

VoTempTree::VoTempTree()
{
    static std::atomic<unsigned int> s_uiCounter{0};
    auto llTicks = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path kBase = fs::path(::testing::TempDir());
    fs::path kRoot;
    do
    {
        kRoot = kBase / ("vo-tree-" + std::to_string(llTicks) + "-" +
            std::to_string(s_uiCounter++));
    } while (fs::exists(kRoot));
    fs::create_directories(kRoot);
    m_kRoot = kRoot.lexically_normal().string();
    while (m_kRoot.size() > 1 && (m_kRoot.back() == '/' || m_kRoot.back() == '\\'))
        m_kRoot.pop_back();
}

VoTempTree::~VoTempTree()
{
    std::error_code kError;
    fs::remove_all(fs::path(m_kRoot), kError);
}

std::string VoTempTree::AddFile(const std::string& kRelativePath, size_t stSize)
{
    fs::path kPath = fs::path(m_kRoot) / fs::path(kRelativePath).make_preferred();
    fs::create_directories(kPath.parent_path());
    std::ofstream kFile(kPath, std::ios::binary);
    if (stSize != 0)
    {
        std::string kZeros(stSize, '\0');
        kFile.write(kZeros.data(), static_cast<std::streamsize>(kZeros.size()));
    }
    return kPath.string();
}

std::string VoTempTree::AddDirectory(const std::string& kRelativePath)
{
    fs::path kPath = fs::path(m_kRoot) / fs::path(kRelativePath).make_preferred();
    fs::create_directories(kPath);
    return kPath.string();
}
