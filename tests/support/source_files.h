#pragma once
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vestrel::test {

// The program's source tree, read at test time.
inline std::filesystem::path SourceRoot() {
  return VESTREL_SOURCE_DIR;
}

// A C++ source or header below the source root: its path from the root with '/' separators,
// and where it lies.
struct SourceFile {
  std::string rel;
  std::filesystem::path path;
};

// Every .cpp and .h below the folder (a path from the source root), in the order of their
// paths; none when the folder is missing.
inline std::vector<SourceFile> SourceFilesUnder(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path root = SourceRoot();
  std::vector<SourceFile> files;
  if (!fs::is_directory(root / folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    files.push_back({fs::relative(entry.path(), root).generic_string(), entry.path()});
  }
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.rel < b.rel; });
  return files;
}

}  // namespace vestrel::test
