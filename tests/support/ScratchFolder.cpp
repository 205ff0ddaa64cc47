/*
 * Each object owns one folder that mkdtemp creates; a failed creation leaves the path empty, and
 * the destructor then deletes nothing.
 */
#include "ScratchFolder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace sitepos_test {

ScratchFolder::ScratchFolder(const char* tag)
{
    std::string pattern = std::string("/tmp/sitepos_") + tag + "_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = ::mkdtemp(buffer.data());
    m_path = made != nullptr ? made : "";
}

ScratchFolder::~ScratchFolder()
{
    if (!m_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}

std::string ScratchFolder::Write(const std::string& name, const std::string& bytes) const
{
    std::string path = m_path + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace sitepos_test
