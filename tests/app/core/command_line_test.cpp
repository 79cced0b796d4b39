/*
 * Tests the start-up logic: the /F and /C switches parsed from an argument list, the move to a
 * default working directory when the settings file is missing, and the Isx64 flag read from a
 * registry store. The fixture tests run under test::WorkingDirTest, whose home(), work(), Store()
 * and absentStoreFile() they use. Store writes its lines to registry.ini in the fixture's
 * directory, as the Isx64 test shows. The directory tests change the process's current directory,
 * so each step checks current_path against work() or home().
 */
#include "app/core/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/test_dir.h"

namespace vestrel {
namespace {

// Either a slash or a dash starts a switch, and the letter may be either case. The value may be
// attached or be the next element. Quotes and outer spaces are stripped from it. An empty value
// leaves the default path with settingsPathGiven false.
TEST(CommandLine, SwitchesInOneElementOrTheNext) {
  // One row: the arguments, then the expected settings path, whether it counts as given, and the
  // capture file.
  struct Case {
    std::vector<std::string> args;
    std::string path;
    bool given;
    std::string capture;
  };
  const Case cases[] = {
      {{}, "./VESTREL.INI", false, ""},
      {{"/F", "my dir/a.ini"}, "my dir/a.ini", true, ""},
      {{"-fother.ini"}, "other.ini", true, ""},
      {{"/F\"quoted path.ini\""}, "quoted path.ini", true, ""},
      {{"/f  name.ini  "}, "name.ini", true, ""},
      {{"/F", "a.ini", "/F", "b.ini"}, "b.ini", true, ""},         // a later /F replaces
      {{"/C", "one.txt", "-c", "two.txt"}, "./VESTREL.INI", false, "one.txt"},  // the first /C wins
      {{"/F"}, "./VESTREL.INI", false, ""},                        // nothing after the letter
      {{"/F", "\"  \""}, "./VESTREL.INI", false, ""},
      {{"/X", "x.ini", "plain", "/"}, "./VESTREL.INI", false, ""},  // other letters are ignored
      {{"/F", "/C", "cap.txt"}, "./VESTREL.INI", false, "cap.txt"},  // a switch is no value
      {{"/F", "/cfg/vestrel.ini"}, "/cfg/vestrel.ini", true, ""},    // but a path that looks like one is
      {{"/C", "-f", "x.ini"}, "x.ini", true, ""},
      {{"/F" + std::string(150, 'p')}, std::string(150, 'p'), true, ""},  // no length cut
      {{"/F", "/a/" + std::string(146, 'q')}, "/a/" + std::string(146, 'q'), true, ""},
  };
  // Each row is parsed on its own, so no state carries from one case to the next.
  for (const Case& c : cases) {
    const CommandLineSwitches s = ParseCommandLine(c.args);
    EXPECT_EQ(s.settingsPath, c.path);
    EXPECT_EQ(s.settingsPathGiven, c.given);
    EXPECT_EQ(s.captureFile, c.capture);
  }
}

namespace fs = std::filesystem;

using DefaultDirectoryTest = test::WorkingDirTest;

// The current directory holds no VESTREL.INI and /F was not given, so DefaultDir from the store is
// used. The notice names the old and the new directory, each line ended by CRLF.
TEST_F(DefaultDirectoryTest, AMissingFileMovesToTheDefaultDirectoryWithANotice) {
  const RegistryStore store = Store("DefaultDir=" + home().string() + "\r\n");
  const std::string notice = CheckDefaultDirectory("./VESTREL.INI", false, store);
  EXPECT_EQ(fs::current_path(), home());
  EXPECT_EQ(notice, "VESTREL.INI file was not found in a working directory\r\n" + work().string() +
                        "\r\nWorking directory was changed to default directory\r\n" + home().string() + "\r\n");
}

// Each call here returns an empty notice and leaves the process in work().
TEST_F(DefaultDirectoryTest, NoMoveWhenTheFileIsThereAPathWasGivenOrTheStoreHasNoUsableDirectory) {
  const RegistryStore store = Store("DefaultDir=" + home().string() + "\r\n");
  EXPECT_EQ(CheckDefaultDirectory("./missing.ini", true, store), "");  // /F given
  EXPECT_EQ(fs::current_path(), work());
  // Writing the file into the current directory makes the default path exist, so nothing moves.
  std::ofstream("VESTREL.INI") << "[RTTY]\r\n";
  EXPECT_EQ(CheckDefaultDirectory("./VESTREL.INI", false, store), "");
  EXPECT_EQ(fs::current_path(), work());
  // Each store gives no move: an empty one, one whose DefaultDir does not exist, and one whose
  // DefaultDir sits only under another section.
  for (const std::string& lines : {std::string(), std::string("DefaultDir=/no/such/dir\r\n"),
                                   std::string("[Other]\r\nDefaultDir=/\r\n")}) {
    EXPECT_EQ(CheckDefaultDirectory("./missing.ini", false, Store(lines)), "") << lines;
    EXPECT_EQ(fs::current_path(), work());
  }
  // A store with no files at all behaves like one with no DefaultDir.
  EXPECT_EQ(CheckDefaultDirectory("./missing.ini", false, RegistryStore({})), "");
  EXPECT_FALSE(fs::exists(absentStoreFile()));  // the store is only read, never made
}

// Any integer other than zero sets the flag, and zero, a missing key or a word leave it clear. The
// key's case, spaces around "=" and quotes around the value do not matter.
TEST_F(DefaultDirectoryTest, Isx64MarksThePortDriverUnusable) {
  const std::pair<std::string, bool> cases[] = {
      {"Isx64=1\r\n", true}, {"Isx64=-3\r\n", true}, {"Isx64=0\r\n", false},
      {"", false},            {"Isx64=yes\r\n", false}, {"isx64 = \"2\"\r\n", true},
  };
  for (const auto& [lines, set] : cases) EXPECT_EQ(ReadIsx64Flag(Store(lines)), set) << lines;
  // The first file that has the value gives it.
  const fs::path second = dir_.path() / "second.ini";
  std::ofstream(second) << "Isx64=1\r\n";
  Store("Isx64=0\r\n");
  // registry.ini comes first and holds 0, so the 1 in the second file is never reached.
  EXPECT_FALSE(ReadIsx64Flag(RegistryStore({(dir_.path() / "registry.ini").string(), second.string()})));
  // none.ini does not exist, so the search goes on to the second file, whose 1 gives true.
  EXPECT_TRUE(ReadIsx64Flag(RegistryStore({(dir_.path() / "none.ini").string(), second.string()})));
  // XDG_CONFIG_HOME first, then /etc.
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  // setenv changes the process environment for every later test in this program.
  EXPECT_EQ(RegistryStore::Default().files(),
            (std::vector<std::string>{"/cfg/qentor/vestrel/registry.ini", "/etc/qentor/vestrel/registry.ini"}));
}

}  // namespace
}  // namespace vestrel
