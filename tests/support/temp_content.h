#pragma once
// A content folder of its own (with its scenes/ folder) in the temp directory, removed afterwards:
// for tests that write a small content tree and load or validate it.

#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace test_support {

class TempContent {
public:
    explicit TempContent(const std::string& name) : tmp_("pondrage_content_" + name) {
        std::filesystem::create_directories(dir() / "scenes");
    }
    /// Writes `text` to the file at `relative` inside the folder.
    void write(const std::string& relative, const std::string& text) const {
        std::ofstream(dir() / relative, std::ios::binary) << text;
    }
    const std::filesystem::path& dir() const { return tmp_.path(); }

private:
    TempDir tmp_;
};

} // namespace test_support
