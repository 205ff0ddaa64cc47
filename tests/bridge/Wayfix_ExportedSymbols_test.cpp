/*
 * Compares the names a built shared library exports with a text list, in both directions. The
 * library is read as raw bytes and its ELF section headers are walked to the dynamic symbol table,
 * whose defined names are collected into a set. The list is read into a second set, and each name
 * found in only one of them is reported. Both paths come from macros set by the build.
 */
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

// The shared library exports exactly the listed host interface: the list
// (tests/bridge/exported_symbols.txt) is the one place to extend when a
// function joins the interface.

namespace {

// A file that cannot be opened gives an empty vector, which the test turns into a failure showing
// the path.
std::vector<char> ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies a T out of the image, or returns false if it would reach past the end. The subtraction
// comes after the offset check, so it cannot wrap as offset + sizeof(T) could. The copy avoids
// reading through a misaligned pointer.
template <typename T>
bool Get(const std::vector<char>& image, size_t offset, T& out)
{
    if (offset > image.size() || image.size() - offset < sizeof(T)) {
        return false;
    }
    std::memcpy(&out, image.data() + offset, sizeof(T));
    return true;
}

// Names of the defined global and weak symbols of the dynamic symbol table.
bool DynamicExports(const std::vector<char>& image, std::set<std::string>& names)
{
    Elf64_Ehdr header;
    if (!Get(image, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64) {
        return false;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (size_t i = 0; i < sections.size(); ++i) {
        // The stride comes from the header, since the entry size is stated by the file.
        if (!Get(image, header.e_shoff + i * header.e_shentsize, sections[i])) {
            return false;
        }
    }
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size()) {
            continue;
        }
        // For a dynamic symbol table, sh_link is the index of the section holding its names.
        const Elf64_Shdr& strings = sections[section.sh_link];
        for (size_t at = section.sh_offset; at + sizeof(Elf64_Sym) <= section.sh_offset + section.sh_size;
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            if (!Get(image, at, symbol) || symbol.st_name >= strings.sh_size) {
                return false;
            }
            const unsigned binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined symbols are imports from other libraries. This also drops the reserved
            // entry at index 0.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) {
                continue;
            }
            const char* name = image.data() + strings.sh_offset + symbol.st_name;
            names.insert(std::string(name, strnlen(name, strings.sh_size - symbol.st_name)));
        }
        return true;
    }
    // Reached when the image has no dynamic symbol table, which counts as a failure and not as an
    // empty interface.
    return false;
}

std::set<std::string> ExpectedExports()
{
    std::set<std::string> names;
    std::ifstream in(SITEPOS_EXPECTED_EXPORTS);
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with # are skipped. Any other line is taken whole, so a
        // trailing space would make a different name.
        if (!line.empty() && line[0] != '#') {
            names.insert(line);
        }
    }
    return names;
}

} // namespace

TEST(ExportedSymbolsTest, TheLibraryExportsExactlyTheHostInterface)
{
    const std::vector<char> image = ReadFile(SITEPOS_SHARED_LIBRARY);
    ASSERT_FALSE(image.empty()) << SITEPOS_SHARED_LIBRARY;
    std::set<std::string> exported;
    ASSERT_TRUE(DynamicExports(image, exported));
    const std::set<std::string> expected = ExpectedExports();
    ASSERT_FALSE(expected.empty());

    // Two loops instead of one set comparison, so a failure names each symbol and the direction of
    // the mismatch.
    for (const std::string& name : expected) {
        EXPECT_TRUE(exported.count(name)) << "not exported: " << name;
    }
    for (const std::string& name : exported) {
        EXPECT_TRUE(expected.count(name)) << "exported but not listed: " << name;
    }
    // The three functions with C++ linkage keep their mangled names, with
    // long long (x) for the 64-bit time.
    EXPECT_TRUE(exported.count("_Z27wayfix_framework_update_gpsddddx"));
    // The number is the length of the name and the letters after it are the parameters: 34
    // characters, five doubles, one long long. A changed parameter type changes the symbol, and
    // hosts linked against the old one no longer find it.
    EXPECT_TRUE(exported.count("_Z34wayfix_framework_update_imu_resultdddddx"));
    EXPECT_TRUE(exported.count("_Z19ResetFrameworkStatev"));
}
