// The committed sample under examples/ is what its description gives: a
// regenerated copy must match it, so the two cannot drift apart.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/BuildingFixture.h"
#include "building/BuildingDescription.h"

namespace {

const std::string kExamples = std::string(SITEPOS_SOURCE_DIR) + "/examples";

std::string FileBytes(const std::string& path)
{
    // Binary mode keeps the bytes as stored. A file that cannot be opened reads as empty, so the
    // caller first checks that the committed one exists.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every table's schema and rows, in rowid order, as text: the content of a
// database apart from the page layout, which depends on the SQLite version.
std::string DatabaseContent(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails, and closing a null one does
        // nothing.
        sqlite3_close(db);
        // The message holds the path, so two databases that both fail to open still compare as
        // different.
        return "cannot open " + path;
    }
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type='table' ORDER BY name", -1, &tables, nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        out += reinterpret_cast<const char*>(sqlite3_column_text(tables, 1));
        out += "\n";
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + name + "\" ORDER BY rowid").c_str(), -1, &rows, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(rows); ++c) {
                // Read before the value is fetched, because fetching an integer or a float as a
                // blob converts it and leaves its type undefined.
                const int type = sqlite3_column_type(rows, c);
                const char* bytes = static_cast<const char*>(sqlite3_column_blob(rows, c));
                // The type code keeps equal-looking values apart: integer 7 gives "1:7|", text 7
                // gives "3:7|" and a NULL "5:|". A null or empty value has no bytes pointer, hence
                // the empty literal.
                out += std::to_string(type) + ":" + std::string(bytes ? bytes : "", sqlite3_column_bytes(rows, c)) + "|";
            }
            out += "\n";
        }
        // Each statement must be finalized before the close, which otherwise fails and leaves the
        // database open.
        sqlite3_finalize(rows);
    }
    sqlite3_finalize(tables);
    sqlite3_close(db);
    return out;
}

TEST(SampleDataTest, RegeneratingGivesTheCommittedFiles)
{
    sitepos_test::TempDir out;
    std::string error;
    std::vector<std::string> written;
    ASSERT_TRUE(sitepos_building::WriteBuilding(kExamples + "/sample.json", out.Path(), written, error)) << error;

    std::set<std::string> expected = {"sample.json"};
    uintmax_t total = 0;
    for (const std::string& name : written) {
        expected.insert(name);
        const std::string committed = kExamples + "/" + name;
        const std::string fresh = out.File(name);
        ASSERT_TRUE(std::filesystem::is_regular_file(committed)) << name << " is not committed";
        total += std::filesystem::file_size(committed);
        if (name == "recording.db") {
            EXPECT_EQ(DatabaseContent(fresh), DatabaseContent(committed)) << name;
        } else {
            EXPECT_TRUE(FileBytes(fresh) == FileBytes(committed)) << name << " differs from its regenerated copy";
        }
    }
    // Nothing stale lies beside them.
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kExamples)) {
        if (entry.is_regular_file()) {
            present.insert(std::filesystem::relative(entry.path(), kExamples).generic_string());
        }
    }
    EXPECT_EQ(present, expected);
    EXPECT_LT(total, 1000000u) << "the sample must stay small";
}

} // namespace
