#pragma once
// Text on the screen read as a person reads it: tesseract's OCR of a part of a screenshot,
// scaled up so that the small type of menus and status panels reads well.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acceptance/acceptance_fixture.h"

namespace vestrel::acceptance {

// A word, or a line of words, and where it stands, in the pixels of the shot it was read from.
struct ScreenWord {
  std::string text;
  Rect box;
};
struct ScreenLine {
  std::string text;  // its words, one blank between
  Rect box;
  std::vector<ScreenWord> words;
};

// The lines tesseract reads in `shot` (in reading order); empty when it reads none or is missing.
std::vector<ScreenLine> ReadScreenLines(const Screenshot& shot);
// All the text of `shot` as one line (its lines joined by blanks).
std::string ReadScreenText(const Screenshot& shot);

// Whether `seen` reads as `wanted`: within an edit distance of a quarter of its length (letters
// compared without case, blanks left out) and closer to it than to any of `others`.
bool ReadsAs(std::string_view seen, std::string_view wanted, const std::vector<std::string>& others);

// The edit distance between `text` and the closest start of `line` (a caption read with more
// after it), letters compared without case and blanks left out.
int PrefixDistance(std::string_view caption, std::string_view line);

// Where `wanted` reads in `lines`: the words from one of a line on (the line may hold more
// before and after them) within a PrefixDistance of a quarter of its length, and closer to it
// than to any of `others`. Its text and box are those of the line from that word on.
std::optional<ScreenLine> FindText(const std::vector<ScreenLine>& lines, std::string_view wanted,
                                   const std::vector<std::string>& others);

// The status panels along the bottom of a shot of the main window, left to right: the sunken
// boxes whose upper and left edges are drawn in shade. Their insides, without the frames.
std::vector<Rect> FindStatusPanels(const Screenshot& windowShot);

// Whether tesseract with its English data is installed.
bool HaveOcr();

}  // namespace vestrel::acceptance
