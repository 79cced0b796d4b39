// The window changes the engine only through TEngine's methods: no source file under app/
// assigns to a field reached through the engine, whether straight through it
// (engine_->params.Zoom = 2), through a local name for the engine (TEngine& engine = l_.engine;
// engine.tx.UseTxD = on) or through a local reference or pointer to one of its members
// (TModemParams& p = engine_->params; p.Zoom = 2). Reads of the engine's fields stay allowed.
// Read from the source tree at test time.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/source_files.h"
#include "support/tool_runner.h"

namespace vestrel {
namespace {

// A member chain after an object: ".params.Zoom", "->tx.OutputCardChannel", ".Levels[i]".
const std::string kChain = R"(((?:\.|->)\s*\w+(?:\s*\[[^\]]*\])*)+)";
// What changes the chain's target: an assignment (compound ones too, not a comparison), an
// increment or decrement, or an atomic's or array's writing call.
const std::string kWrite =
    R"((?:\s*(?:[-+*/%&|^]|<<|>>)?=(?!=)|\s*(?:\+\+|--)|\s*\.\s*(?:store|exchange|fetch_\w+|compare_exchange_\w+|fill)\s*\())";

std::string Alternatives(const std::set<std::string>& names) {
  std::string all;
  for (const std::string& n : names) all += (all.empty() ? "" : "|") + n;
  return all;
}

// The names that stand for the engine: whatever is declared as a TEngine reference, pointer or
// owner ("TEngine& engine", "TEngine* engine_", "unique_ptr<TEngine> engine", "TEngine& Engine()").
void CollectEngineNames(const std::string& code, std::set<std::string>& names) {
  static const std::regex declared(R"(\bTEngine\b\s*(?:>\s*)?[&*]?\s*(?:const\s*)?(\w+))");
  for (auto it = std::sregex_iterator(code.begin(), code.end(), declared); it != std::sregex_iterator(); ++it)
    if ((*it)[1] != "const") names.insert((*it)[1]);
}

// Each line of the file's code that writes a field reached through the engine, as "line: text".
// engineNames: the names that stand for the engine in this file.
std::vector<std::string> EngineFieldWrites(const std::string& text, std::set<std::string> engineNames) {
  const std::string code = test::CodeOnly(text);
  CollectEngineNames(code, engineNames);
  const std::string engine = R"((?:\b(?:)" + Alternatives(engineNames) + R"()\b(?:\s*\(\s*\))?))";
  // Straight through the engine, or an increment in front of it.
  const std::regex direct(engine + kChain + kWrite);
  const std::regex incremented(R"((?:\+\+|--)\s*)" + engine + kChain);
  // A local name bound to a member of the engine, not as const: "TTxState& tx = engine_->tx;",
  // "auto* f = &engine.freq;".
  const std::regex bound(
      R"((?:^|[^\w])(const\s+)?[\w:<>]+\s*[&*]\s*(\w+)\s*=\s*&?\s*(?:\w+\s*(?:\.|->)\s*)*)" + engine +
      kChain + R"(\s*;)");

  struct Bound {
    std::string name;
    int depth;  // the block it was declared in; it goes when that block closes
  };
  std::vector<Bound> members;
  std::vector<std::string> writes;
  std::istringstream lines(code);
  std::string line;
  int depth = 0;
  for (int number = 1; std::getline(lines, line); ++number) {
    bool writesHere = std::regex_search(line, direct) || std::regex_search(line, incremented);
    std::set<std::string> declaredHere;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), bound); it != std::sregex_iterator();
         ++it) {
      if ((*it)[1].matched) continue;
      members.push_back({(*it)[2], depth});
      declaredHere.insert((*it)[2]);
    }
    for (const Bound& b : members) {
      const std::regex through(R"((?:^|[^\w.>:])(?:)" + b.name + R"()\s*)" + kChain + kWrite);
      // The bound field itself: assigned (not where it is declared), or counted up or down.
      const std::regex whole(R"((?:^|[^\w.>:&*])(?:)" + b.name + R"()\s*(?:[-+*/%&|^]|<<|>>)?=(?!=))");
      const std::regex counted(R"((?:(?:\+\+|--)\s*(?:)" + b.name + R"()\b|(?:^|[^\w.>:])(?:)" + b.name +
                               R"()\s*(?:\+\+|--)))");
      writesHere = writesHere || std::regex_search(line, through) || std::regex_search(line, counted) ||
                   (!declaredHere.count(b.name) && std::regex_search(line, whole));
    }
    if (writesHere) writes.push_back(std::to_string(number) + ": " + line);
    for (char c : line) depth += c == '{' ? 1 : (c == '}' ? -1 : 0);
    std::erase_if(members, [depth](const Bound& b) { return b.depth > depth; });
  }
  return writes;
}

const std::set<std::string> kEngineNames = {"engine", "engine_"};

// The detector on the shapes the window's code takes: each written case is found, each read
// or method call is not.
TEST(EngineSeamSources, FindsEveryShapeOfWriteAndNoRead) {
  struct Case {
    const char* code;
    bool write;
  };
  const Case cases[] = {
      {"engine_->display.DisplayPause = 0;", true},
      {"l_.engine.tx.UseTxD = useTxD;", true},
      {"l_->engine.params.TxLineState = state;", true},
      {"if (links_.engine != nullptr) links_.engine->params.Zoom = z;", true},
      {"engine_.levels.Levels[i] = 0.0;", true},
      {"engine_.levels.Levels.fill(0.0);", true},
      {"engine_.tx.EngineClosing.store(true);", true},
      {"engine().freq.TxAfc += 1;", true},
      {"++engine_->display.FrequencyScaleChanged;", true},
      {"engine_->display.DisplayPause--;", true},
      {"engine_->params = loaded;", true},
      {"TEngine& e = *engine;\ne.rates.OutSamplingFreq = 8000;", true},
      {"TEngine& engine = l_.engine;\nif (x) {\n  engine.baudot.UnshiftOnSpace = 1;\n}", true},
      {"TModemParams& p = engine_->params;\np.Reverse = 1;", true},
      {"TTxState& tx = engine_->tx;\ntx.UseDuplex = on;", true},
      {"ModeSwitch& modes = l_.engine.modeSwitch;\nmodes.ReportModeWhenChanged = on;", true},
      {"auto* f = &engine_->freq;\nf->TxAfc = 1;", true},
      {"TFrequencyControl& f = engine_->freq;\nf.LocalDeviationHz = 5;", true},
      {"TModemParams& p = engine_->params;\np = loaded;", true},
      {"int& pause = engine_->display.DisplayPause;\nif (pause != 0) --pause;", true},
      {"int& pause = engine_->display.DisplayPause;\nif (!active) pause = 0;", true},
      {"int& n = l_->engine.display.DisplayPause;\nn++;", true},
      {"const int& pause = engine_->display.DisplayPause;\nif (pause != 0) Wait(pause);", false},
      {"settings_.Reverse = engine_->params.Reverse;", false},
      {"if (engine_->params.Zoom == 2) return;", false},
      {"const bool behind = engine.display.DisplayPause != 0 || engine.params.Zoom <= 2;", false},
      {"engine_->freq.SetRxPosition(position);", false},
      {"engine_->PauseDisplays(3000);", false},
      {"engine_->SetZoom(zoom);", false},
      {"const TModemParams& p = engine_->params;\nint z = p.Zoom;", false},
      {"TFrequencyControl& f = engine_->freq;\nf.SetTxPosition(position);", false},
      {"// engine_->params.Zoom = 2;", false},
      {"Note(\"engine_->params.Zoom = 2\");", false},
      {"settings.Zoom = engine_->SetZoom(2);", false},
      {"links.engine = engine.get();", false},
      // The reference goes with its block; the same name later is something else.
      {"void A() {\n  TModemParams& p = engine_->params;\n  Use(p);\n}\nvoid B(Point p) {\n  p.x = 1;\n}",
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(!EngineFieldWrites(c.code, kEngineNames).empty(), c.write) << c.code;
  // The line named is the line that writes.
  const std::vector<std::string> found =
      EngineFieldWrites("int a;\nengine_->params.Zoom = 2;\n", kEngineNames);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].substr(0, 3), "2: ");
}

TEST(EngineSeamSources, NoAppFileWritesTheEnginesFields) {
  const std::vector<test::SourceFile> files = test::SourceFilesUnder("app");
  ASSERT_FALSE(files.empty());
  // The engine's names declared in a header (members of the links structs) hold in every file.
  std::set<std::string> shared = kEngineNames;
  for (const test::SourceFile& file : files)
    if (file.path.extension() == ".h")
      CollectEngineNames(test::CodeOnly(test::ReadWholeFile(file.path.string())), shared);

  std::string all;
  for (const test::SourceFile& file : files)
    for (const std::string& write : EngineFieldWrites(test::ReadWholeFile(file.path.string()), shared))
      all += file.rel + ":" + write + "\n";
  EXPECT_TRUE(all.empty()) << "the engine's fields written from app/; call a TEngine method instead:\n"
                           << all;
}

}  // namespace
}  // namespace vestrel
