#pragma once
#include <algorithm>
#include <cctype>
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

// The text with its comments and the contents of its string and character literals blanked,
// line breaks kept, so that line numbers still hold and no caption or comment looks like code.
inline std::string CodeOnly(const std::string& text) {
  std::string out = text;
  size_t i = 0;
  auto blank = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < out.size(); ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  while (i < text.size()) {
    if (text.compare(i, 2, "//") == 0) {
      const size_t end = text.find('\n', i);
      blank(i, end);
      i = end == std::string::npos ? text.size() : end;
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? text.size() : end + 2;
      blank(i, stop);
      i = stop;
    } else if (text.compare(i, 2, "R\"") == 0 &&
               (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
      const size_t open = text.find('(', i + 2);
      if (open == std::string::npos) break;
      std::string close = text.substr(i + 2, open - i - 2);  // )delimiter"
      close.insert(close.begin(), ')');
      close.push_back('"');
      const size_t end = text.find(close, open);
      const size_t stop = end == std::string::npos ? text.size() : end + close.size();
      blank(i + 2, stop - 1);
      i = stop;
    } else if (text[i] == '"' ||
               (text[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
      // A digit separator (1'000) is no character literal.
      const char quote = text[i];
      size_t k = i + 1;
      while (k < text.size() && text[k] != quote && text[k] != '\n') k += text[k] == '\\' ? 2 : 1;
      blank(i + 1, k);
      i = k + 1;
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace vestrel::test
