/*
 * Reads text from screenshots by writing an enlarged grey copy to a temporary PGM, running
 * tesseract on it in TSV mode, and grouping its word rows into lines whose boxes are mapped back
 * to shot pixels. The matching helpers drop blanks and case, then compare by edit distance. They
 * accept a reading only within a quarter of the wanted length, and only when no other listed
 * caption is as close. FindStatusPanels works on pixels alone, looking for shaded frame edges in
 * the bottom 48 rows.
 */
#include "acceptance/screen_text.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "support/tool_runner.h"

namespace vestrel::acceptance {

namespace {

constexpr int kScale = 3;   // menu and panel type is some 9 pixels high; tesseract likes 30 and more
constexpr int kMargin = 6;  // pixels of the most common colour around: text that touches the edge is missed

// The shot in grey with the margin, `kScale` times larger (bilinear), as a binary PGM.
bool SaveScaledGrey(const Screenshot& shot, const std::string& path) {
  // The padding takes the shot's most common colour, so it matches the background and gives edge
  // text a border.
  const uint32_t margin = shot.MostCommon({0, 0, shot.width, shot.height});
  const int w = (shot.width + 2 * kMargin) * kScale, h = (shot.height + 2 * kMargin) * kScale;
  auto grey = [&](int x, int y) {
    x -= kMargin;
    y -= kMargin;
    const bool inside = x >= 0 && y >= 0 && x < shot.width && y < shot.height;
    const uint32_t p = inside ? shot.At(x, y) : margin;
    return (299.0 * double((p >> 16) & 0xFF) + 587.0 * double((p >> 8) & 0xFF) + 114.0 * double(p & 0xFF)) /
           1000.0;
  };
  // One byte per pixel, rows top to bottom, as PGM's binary form expects.
  std::string bytes(size_t(w) * size_t(h), '\0');
  for (int y = 0; y < h; ++y) {
    // Maps the centre of each output pixel back to padded source coordinates. With kScale 3, x=0
    // gives sx=-0.333, x0=-1 and fx=0.667, and grey() then reads the margin colour for the
    // out-of-range neighbour.
    const double sy = (y + 0.5) / kScale - 0.5;
    const int y0 = int(std::floor(sy));
    const double fy = sy - y0;
    for (int x = 0; x < w; ++x) {
      const double sx = (x + 0.5) / kScale - 0.5;
      const int x0 = int(std::floor(sx));
      const double fx = sx - x0;
      const double v = (1 - fy) * ((1 - fx) * grey(x0, y0) + fx * grey(x0 + 1, y0)) +
                       fy * ((1 - fx) * grey(x0, y0 + 1) + fx * grey(x0 + 1, y0 + 1));
      // Rounds to nearest and clamps to the 0–255 range of one PGM byte.
      bytes[size_t(y) * size_t(w) + size_t(x)] = char(std::clamp(int(v + 0.5), 0, 255));
    }
  }
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << w << " " << h << "\n255\n";
  out.write(bytes.data(), long(bytes.size()));
  // False if opening or any write failed.
  return bool(out);
}

std::string Folded(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

// Levenshtein distance kept in one row: `diagonal` saves the previous row's value at j-1 before it
// is overwritten. For example, "cq" against "co" gives 1.
int EditDistance(const std::string& a, const std::string& b) {
  std::vector<int> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = int(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = int(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<ScreenLine> ReadScreenLines(const Screenshot& shot) {
  std::vector<ScreenLine> lines;
  // Shots under 2 pixels in either direction return no lines without running the tool.
  if (shot.width < 2 || shot.height < 2) return lines;
  const std::string image = test::TempPath("acceptance_ocr.pgm");
  if (!SaveScaledGrey(shot, image)) return lines;
  // One block of text of uniform type, as TSV: level, page, block, paragraph, line, word,
  // left, top, width, height, confidence, text.
  const test::ToolResult r = test::RunTool("OMP_THREAD_LIMIT=1 tesseract " + test::ShellQuote(image) +
                                           " stdout --psm 6 --dpi 300 -l eng tsv");
  // The image is removed whatever tesseract returned.
  std::remove(image.c_str());
  // Keyed by block, paragraph and line numbers, so words of one line gather in one entry and the
  // map orders lines by tesseract's numbering.
  std::map<std::tuple<int, int, int>, ScreenLine> byLine;
  std::istringstream in(r.out);
  for (std::string row; std::getline(in, row);) {
    std::vector<std::string> f;
    std::istringstream cells(row);
    for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
    // Only level-5 (word) rows with all twelve columns count; the header and page, block and line
    // rows are skipped.
    if (f.size() < 12 || f[0] != "5") continue;
    std::string word = f[11];
    while (!word.empty() && std::isspace(static_cast<unsigned char>(word.back()))) word.pop_back();
    if (word.empty()) continue;
    // Undoes the scale, then the margin. A tesseract left of 48 becomes 48/3-6 = 10 shot pixels,
    // with integer division truncating.
    const Rect box{std::atoi(f[6].c_str()) / kScale - kMargin, std::atoi(f[7].c_str()) / kScale - kMargin,
                   std::atoi(f[8].c_str()) / kScale, std::atoi(f[9].c_str()) / kScale};
    ScreenLine& line = byLine[{std::atoi(f[2].c_str()), std::atoi(f[3].c_str()), std::atoi(f[4].c_str())}];
    if (line.text.empty()) {
      // The first word sets the line box; each later word widens it to the union of both.
      line.box = box;
    } else {
      line.text += ' ';
      const int right = std::max(line.box.x + line.box.width, box.x + box.width);
      const int bottom = std::max(line.box.y + line.box.height, box.y + box.height);
      line.box.x = std::min(line.box.x, box.x);
      line.box.y = std::min(line.box.y, box.y);
      line.box.width = right - line.box.x;
      line.box.height = bottom - line.box.y;
    }
    line.text += word;
    line.words.push_back({word, box});
  }
  for (auto& [key, line] : byLine) lines.push_back(line);
  return lines;
}

std::string ReadScreenText(const Screenshot& shot) {
  std::string text;
  for (const ScreenLine& line : ReadScreenLines(shot)) {
    if (!text.empty()) text += ' ';
    text += line.text;
  }
  return text;
}

bool ReadsAs(std::string_view seen, std::string_view wanted, const std::vector<std::string>& others) {
  const std::string s = Folded(seen);
  const int d = EditDistance(s, Folded(wanted));
  // A 5-letter wanted text allows 5/4 = 1 edit; below 4 letters only an exact match passes.
  if (d > int(Folded(wanted).size()) / 4) return false;
  return std::none_of(others.begin(), others.end(),
                      [&](const std::string& o) { return o != wanted && EditDistance(s, Folded(o)) <= d; });
}

int PrefixDistance(std::string_view caption, std::string_view line) {
  const std::string c = Folded(caption), l = Folded(line);
  int best = int(std::max(c.size(), l.size()));
  // Tries prefixes of the line within two letters of the caption's length. For the caption "save"
  // against "savefile", n runs 2..6 and the prefix "save" gives 0.
  for (size_t n = c.size() > 2 ? c.size() - 2 : 0; n <= std::min(l.size(), c.size() + 2); ++n)
    best = std::min(best, EditDistance(c, l.substr(0, n)));
  return best;
}

std::optional<ScreenLine> FindText(const std::vector<ScreenLine>& lines, std::string_view wanted,
                                   const std::vector<std::string>& others) {
  std::optional<ScreenLine> found;
  // Starts one above the allowed limit so only d <= len/4 passes. Each later candidate must be
  // strictly closer, so the earliest of equal best matches is kept.
  int foundDistance = int(Folded(wanted).size()) / 4 + 1;
  for (const ScreenLine& line : lines) {
    // From any letter on: marks beside a caption (a check box) often read as part of its word.
    size_t word = 0, wordStart = 0;
    for (size_t at = 0; at < line.text.size(); ++at) {
      if (line.text[at] == ' ') {
        ++word;
        wordStart = at + 1;
        continue;
      }
      // Starts only at letters or digits. The word index counts blanks and stays aligned with
      // `words` because line text is built with one blank between words.
      if (!std::isalnum(static_cast<unsigned char>(line.text[at])) || word >= line.words.size()) continue;
      const std::string_view rest = std::string_view(line.text).substr(at);
      const int d = PrefixDistance(wanted, rest);
      if (d >= foundDistance) continue;
      const bool closerToAnother = std::any_of(others.begin(), others.end(), [&](const std::string& o) {
        // Only a strictly closer other caption rejects here, unlike the tie rule in ReadsAs.
        return o != wanted && PrefixDistance(o, rest) < d;
      });
      if (closerToAnother) continue;
      // The box from this letter on, the word's letters taken as equally wide.
      const ScreenWord& w = line.words[word];
      // Assumes equal letter widths. In a 30-pixel, 5-letter word, starting 2 letters in skips 12
      // pixels.
      const int skip =
          int(double(w.box.width) * double(at - wordStart) / double(std::max<size_t>(w.text.size(), 1)));
      found = ScreenLine{
          std::string(rest),
          {w.box.x + skip, line.box.y, line.box.x + line.box.width - w.box.x - skip, line.box.height},
          {}};
      foundDistance = d;
    }
  }
  return found;
}

std::vector<Rect> FindStatusPanels(const Screenshot& shot) {
  std::vector<Rect> panels;
  // Only the bottom 48 rows are searched; shots narrower than 10 or shorter than 10 give no
  // panels.
  const int bottom = shot.height, top = std::max(0, shot.height - 48);
  if (shot.width < 10 || bottom - top < 10) return panels;
  auto lum = [](uint32_t p) {
    return (299 * int((p >> 16) & 0xFF) + 587 * int((p >> 8) & 0xFF) + 114 * int(p & 0xFF)) / 1000;
  };
  const int background = lum(shot.MostCommon({0, top, shot.width, bottom - top}));
  // A pixel counts as shaded when its luma is more than 24 below the band's most common luma.
  auto shade = [&](int x, int y) { return lum(shot.At(x, y)) < background - 24; };
  // The row with the most long shaded runs: the panels' upper edges.
  int bestRow = -1;
  std::vector<std::pair<int, int>> bestRuns;
  for (int y = top; y < bottom; ++y) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < shot.width;) {
      if (!shade(x, y)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < shot.width && shade(end, y)) ++end;
      // Runs under 16 pixels are ignored. Because the comparison below is strict, the topmost row
      // with the most runs wins.
      if (end - x >= 16) runs.emplace_back(x, end);
      x = end;
    }
    if (runs.size() > bestRuns.size()) {
      bestRuns = runs;
      bestRow = y;
    }
  }
  // Fewer than two runs is not taken as a panel row.
  if (bestRuns.size() < 2) return panels;
  for (const auto& [x0, x1] : bestRuns) {
    // Down the left edge, as far as it is shaded.
    int y = bestRow;
    while (y + 1 < bottom && shade(x0, y + 1)) ++y;
    const int height = y - bestRow + 1;
    // Left edges under 8 rows are not taken as panels.
    if (height < 8) continue;
    // Moves in one pixel at left and top and takes two off width and height to leave out the frame
    // lines.
    panels.push_back({x0 + 1, bestRow + 1, x1 - x0 - 2, height - 2});
  }
  return panels;
}

bool HaveOcr() {
  if (!test::HaveProgram("tesseract")) return false;
  const test::ToolResult r = test::RunTool("tesseract --list-langs 2>&1");
  // Looks for "eng" at the start of a listed line; any language name beginning with "eng" also
  // matches.
  return r.out.find("\neng") != std::string::npos;
}

}  // namespace vestrel::acceptance
