// The mode table is the one place that knows the modes by name: no source file outside it, and
// outside the folder of a mode's own receiver and transmitter under engine/modes/, names a mode
// (kModeRtty, ...). Read from the source tree at test time.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/mode_table.h"
#include "support/source_files.h"
#include "support/tool_runner.h"

namespace vestrel {
namespace {

namespace fs = std::filesystem;

// The folders of the program's sources.
const char* const kSourceFolders[] = {"app", "engine", "io", "memo", "platform"};

// The table itself.
const std::set<std::string> kTableFiles = {"engine/mode_number.h", "engine/mode_table.h",
                                           "engine/mode_table.cpp"};

// The folder under engine/modes/ of each receiver family.
std::string FolderOf(RxFamily family) {
  switch (family) {
    case RxFamily::kStartStop:
      return "rtty";
    case RxFamily::kPsk:
      return "psk";
    case RxFamily::kAmtorFec:
    case RxFamily::kAmtorArq:
      return "amtor";
    case RxFamily::kPacket:
      return "packet";
    case RxFamily::kDtmf:
      return "dtmf";
    case RxFamily::kMfsk:
      return "mfsk";
    case RxFamily::kPactor:
      return "pactor";
    case RxFamily::kPs2x5:
      return "ps2x5";
    case RxFamily::kPs33x5:
      return "ps33x5";
    case RxFamily::kCount:
      break;
  }
  return "";
}

// The mode names of mode_number.h with the folder of each mode's receiver.
std::map<std::string, std::string> ModeNames() {
  const std::string header = test::ReadWholeFile((test::SourceRoot() / "engine/mode_number.h").string());
  const std::regex enumerator(R"((kMode\w+)\s*=\s*(\d+)\s*,)");
  std::map<std::string, std::string> names;
  for (auto it = std::sregex_iterator(header.begin(), header.end(), enumerator); it != std::sregex_iterator();
       ++it)
    names[(*it)[1]] = FolderOf(ModeRowOf(std::stoi((*it)[2])).receiver);
  return names;
}

// The folder under engine/modes/ that a file lies in, or "".
std::string ModesFolder(const std::string& rel) {
  const std::string prefix = "engine/modes/";
  if (rel.rfind(prefix, 0) != 0) return "";
  const size_t end = rel.find('/', prefix.size());
  return end == std::string::npos ? "" : rel.substr(prefix.size(), end - prefix.size());
}

TEST(ModeTableSources, NoFileOutsideTheTableNamesAMode) {
  const std::map<std::string, std::string> names = ModeNames();
  // Every assigned row has its name; a header that no longer parses fails here, not silently.
  int assigned = 0;
  for (const ModeRow& r : ModeTable()) assigned += r.assigned ? 1 : 0;
  ASSERT_EQ(static_cast<int>(names.size()), assigned);

  std::vector<std::string> offences;
  for (const char* folder : kSourceFolders) {
    ASSERT_TRUE(fs::is_directory(test::SourceRoot() / folder)) << folder;
    for (const test::SourceFile& file : test::SourceFilesUnder(folder)) {
      const std::string& rel = file.rel;
      if (kTableFiles.count(rel)) continue;
      const std::string own = ModesFolder(rel);
      std::istringstream text(test::ReadWholeFile(file.path.string()));
      std::string line;
      for (int number = 1; std::getline(text, line); ++number) {
        // Each identifier of the line, whole.
        for (size_t i = 0; i < line.size();) {
          if (!(std::isalpha(static_cast<unsigned char>(line[i])) || line[i] == '_')) {
            ++i;
            continue;
          }
          size_t j = i;
          while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_'))
            ++j;
          const auto name = names.find(line.substr(i, j - i));
          if (name != names.end() && name->second != own)
            offences.push_back(rel + ":" + std::to_string(number) + ": " + name->first);
          i = j;
        }
      }
    }
  }
  std::string all;
  for (const std::string& o : offences) all += o + "\n";
  EXPECT_TRUE(offences.empty()) << "modes named outside the mode table; read their rows instead:\n" << all;
}

}  // namespace
}  // namespace vestrel
