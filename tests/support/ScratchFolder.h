#ifndef SITEPOS_TEST_SCRATCHFOLDER_H
#define SITEPOS_TEST_SCRATCHFOLDER_H

#include <string>

namespace sitepos_test {

// A fresh folder under /tmp, removed with everything in it on destruction.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* tag = "scratch");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when no folder could be made.
    const std::string& Path() const { return m_path; }
    // Writes bytes to Path()/name, creating the folders on the way; returns the full path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_path;
};

} // namespace sitepos_test

#endif
