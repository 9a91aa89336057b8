// The script folder: table sources (UTF-8, with comments, macros and, for the puzzle
// stages, a drawing of the map) compiled into the Shift-JIS table files the game
// reads. The game's reader trusts its files; everything it would trip over is
// refused here, with the source line that holds it.
#include "tools/datagen/script.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/cp932.h"
#include "tools/datagen/sheets.h"

namespace fs = std::filesystem;

namespace datagen {

namespace {

// ---- Text conversion ---------------------------------------------------------------

class Converter {
 public:
  // A failed iconv_open leaves the value -1 in cd_. It is kept as the failed state that Ok tests,
  // so construction itself reports nothing.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Ok()) iconv_close(cd_);
  }
  // The object owns its descriptor; a copy would close the same one a second time.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // False when the input is not whole characters that the target can hold.
  bool Run(const std::string& in, std::string& out) {
    // Cleared before the input is read, so in and out must be different strings. After a failure
    // out is empty.
    out.clear();
    if (!Ok()) return false;
    // Returns the descriptor to its initial state. The converters are shared, and an earlier call
    // may have stopped in the middle of a character.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    // Four bytes for each input byte cover both directions: a half-width kana is one byte in CP932
    // and three in UTF-8. The extra 16 give an empty input some room too.
    std::string buffer(in.size() * 4 + 16, '\0');
    char* dst = buffer.data();
    size_t room = buffer.size();
    // -1 covers an invalid sequence, a character cut off at the end and one the target cannot
    // hold. None is replaced or skipped; the whole text is refused.
    if (iconv(cd_, &src, &left, &dst, &room) == static_cast<size_t>(-1)) return false;
    // A call without input writes out whatever the conversion still holds back, so it must come
    // before the length is taken.
    if (iconv(cd_, nullptr, nullptr, &dst, &room) == static_cast<size_t>(-1)) return false;
    out.assign(buffer.data(), buffer.size() - room);
    return true;
  }

 private:
  iconv_t cd_;
};

// Built at the first call and shared from then on. The constructor takes the target before the
// source, the order iconv_open uses.
Converter& ToCp932() {
  static Converter c("CP932", "UTF-8");
  return c;
}
Converter& FromCp932() {
  static Converter c("UTF-8", "CP932");
  return c;
}

// The bytes of one CP932 character (or one byte) as UTF-8, for messages.
std::string Show(const std::string& cp932) {
  std::string out;
  // A lone half of a two-byte character does not convert. Its bytes are then shown in hex, for
  // example "bytes 82", so a message can still name it.
  if (FromCp932().Run(cp932, out)) return "\"" + out + "\"";
  std::string hex;
  for (unsigned char b : cp932) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", b);
    hex += hex.empty() ? "" : " ";
    hex += buf;
  }
  return "bytes " + hex;
}

// Covers the space and the codes 9 to 13 whatever the locale. The full-width space is not among
// them, so it counts as ordinary text.
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsSpace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && IsSpace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

bool HasSpace(const std::string& s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return IsSpace(static_cast<unsigned char>(c)); });
}

// Pieces between delimiters, empty pieces kept (the game's reader drops them, which
// would move every later value: a source may not hold one).
std::vector<std::string> Cut(const std::string& s, char delimiter) {
  std::vector<std::string> out;
  std::string piece;
  std::istringstream in(s);
  while (std::getline(in, piece, delimiter)) out.push_back(piece);
  // getline yields no piece after a final delimiter and none at all for an empty string. These two
  // lines add them, so n delimiters give n + 1 pieces: "a," becomes "a" and "". Cutting CP932 text
  // by bytes works for the delimiters used here because they lie below 0x40, where trail bytes
  // start.
  if (!s.empty() && s.back() == delimiter) out.push_back("");
  if (s.empty()) out.push_back("");
  return out;
}

// A choice line's items, cut as the game cuts them: at each "@" that is a character
// of its own, not the trail byte of 　 or 機. Empty pieces are kept.
std::vector<std::string> CutChoiceItems(const std::string& s) {
  // Starts with one empty item, so text without a separator comes back as a single item and the
  // empty string as one empty item.
  std::vector<std::string> out(1);
  for (size_t at = 0; at < s.size();) {
    const size_t length = qm::Cp932CharLength(s, at);
    if (length == 1 && s[at] == '@') {
      out.emplace_back();
    } else {
      // Copies whole characters, so a trail byte equal to "@" stays with its lead byte and is not
      // seen as a separator.
      out.back().append(s, at, length);
    }
    at += length;
  }
  return out;
}

// The optional limit on the length is what makes a later stoi fit into an int. An empty string is
// not a number.
bool IsDigits(const std::string& s, size_t most = std::string::npos) {
  return !s.empty() && s.size() <= most &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
// A whole number an int holds: an optional "-" and up to nine digits.
bool IsInteger(const std::string& s) { return IsDigits(s[0] == '-' ? s.substr(1) : s, 9); }
// A whole number or one with a decimal fraction.
bool IsNumber(const std::string& s) {
  // Both sides of the point need digits: "-0.5" passes, ".5" and "1." do not. The part before the
  // point is bound to nine digits, the fraction is not.
  size_t dot = s.find('.');
  if (dot == std::string::npos) return IsInteger(s);
  return IsInteger(s.substr(0, dot)) && IsDigits(s.substr(dot + 1));
}
// A name starts with a letter or underscore, so it can't be mistaken for a number when Resolve
// looks at what stands between braces.
bool IsName(const std::string& s) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  return !s.empty() && letter(s[0]) && std::all_of(s.begin(), s.end(), [&](char c) {
    return letter(c) || (c >= '0' && c <= '9');
  });
}

// ---- Sources -----------------------------------------------------------------------

struct SourceLine {
  int number;
  std::string text;  // UTF-8, comment and surrounding white space removed
};

struct Source {
  std::string file;  // its name, for messages
  std::vector<SourceLine> lines;
};

class Report {
 public:
  // Keeps a reference to the caller's list, which has to outlive the Report. Messages already in
  // that list are part of Count.
  explicit Report(std::vector<std::string>& out) : out_(out) {}
  void Add(const std::string& file, int line, const std::string& what) {
    out_.push_back(file + (line > 0 ? ":" + std::to_string(line) : "") + ": " + what);
  }
  // Compilers note this at their start and compare at the end. That lets them go on after an
  // error, collect every message and still tell whether they failed.
  size_t Count() const { return out_.size(); }

 private:
  std::vector<std::string>& out_;
};

// A comment runs from "//" at the start of a line or after white space to its end.
bool ReadSource(const fs::path& path, Source& source, Report& report) {
  source.file = path.filename().string();
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    report.Add(source.file, 0, "cannot be read");
    return false;
  }
  std::string raw;
  // Counts every line, blank and comment lines included, so the number matches what an editor
  // shows. Reading in binary leaves a carriage return on some lines, which Trim removes.
  for (int number = 1; std::getline(f, raw); ++number) {
    std::string text = Trim(raw);
    // A "//" inside a word is text and the search moves on: "a//b" stays whole, while "a //b"
    // becomes "a". Blank lines and lines that were all comment are dropped below.
    for (size_t p = text.find("//"); p != std::string::npos; p = text.find("//", p + 1)) {
      if (p == 0 || IsSpace(static_cast<unsigned char>(text[p - 1]))) {
        text = Trim(text.substr(0, p));
        break;
      }
    }
    if (!text.empty()) source.lines.push_back({number, text});
  }
  return true;
}

// "keyword rest" of a directive line.
std::pair<std::string, std::string> Words(const std::string& text) {
  // Splits at the first run of white space: "define NAME VALUE" gives "define" and "NAME VALUE". A
  // lone word leaves the second part empty.
  size_t p = 0;
  while (p < text.size() && !IsSpace(static_cast<unsigned char>(text[p]))) ++p;
  return {text.substr(0, p), Trim(text.substr(p))};
}

// ---- Macros ------------------------------------------------------------------------

using Macros = std::map<std::string, std::string>;

// Declared ahead because Expand and Resolve call each other. depth counts the macros entered so
// far and is what ends a definition that refers to itself.
bool Resolve(const std::string& name, const Macros& macros, std::string& value, std::string& why,
             int depth);

// "{NAME}" is a defined value or a number of sheets.h; "{v*n}" is n copies of v (a
// number or a name) joined by ",".
bool Expand(const std::string& in, const Macros& macros, std::string& out, std::string& why,
            int depth = 0) {
  // A macro defined through itself, such as A as {A}, would recurse without end. Eight levels of
  // nesting below the line itself are allowed.
  if (depth > 8) {
    why = "macros nest too deep";
    return false;
  }
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '}') {
      why = "\"}\" without \"{\"";
      return false;
    }
    if (in[i] != '{') {
      out += in[i];
      continue;
    }
    size_t close = in.find('}', i);
    if (close == std::string::npos) {
      why = "\"{\" without \"}\"";
      return false;
    }
    std::string name = in.substr(i + 1, close - i - 1);
    // Moves to the closing brace, and the loop's own step then continues with the character after
    // it.
    i = close;
    int count = 1;
    size_t star = name.find('*');
    if (star != std::string::npos) {
      std::string times = name.substr(star + 1);
      // The digits are checked before stoi, so it cannot throw. Anything malformed becomes 0 and
      // is caught by the range test below.
      count = IsDigits(times, 4) ? std::stoi(times) : 0;
      name = name.substr(0, star);
      if (count < 1 || count > 1000 || name.empty()) {
        why = "repeat count out of range in {" + name + "}";
        return false;
      }
    }
    std::string value;
    if (!Resolve(name, macros, value, why, depth)) return false;
    // Joins the copies with commas but adds none at either end: {0*3} gives "0,0,0". A value may
    // hold commas itself, so "1,2" taken twice gives "1,2,1,2".
    for (int k = 0; k < count; ++k) out += (k ? "," : "") + value;
  }
  return true;
}

// A macro's value, a number of sheets.h, or a plain number.
bool Resolve(const std::string& name, const Macros& macros, std::string& value, std::string& why,
             int depth) {
  if (IsNumber(name)) {
    value = name;
    return true;
  }
  auto found = macros.find(name);
  // The stored text is expanded when it is used, so a definition may mention a name that is
  // defined later. The source's own macros are tried before the sheet numbers and hide one of the
  // same name.
  if (found != macros.end()) return Expand(found->second, macros, value, why, depth + 1);
  for (const NamedNumber& n : kSheetNumbers)
    if (n.name == name) {
      value = std::to_string(n.value);
      return true;
    }
  why = "no macro named {" + name + "}";
  return false;
}

// A "define NAME VALUE" line.
bool Define(const std::string& rest, Macros& macros, std::string& why) {
  auto [name, value] = Words(rest);
  if (!IsName(name) || value.empty() || HasSpace(value)) {
    why = "a definition is \"define NAME VALUE\", the value without white space";
    return false;
  }
  // Assigning replaces an earlier value, so a source can redefine a preset for the lines that
  // follow. The value itself is not examined here; mistakes in it show where it is used.
  macros[name] = value;
  return true;
}

// ---- Record lines --------------------------------------------------------------------

// One line of a table file as the game will read it: no white space, every character
// one that CP932 holds.
bool RecordLine(const std::string& utf8, const Macros& macros, std::string& cp932,
                std::string& why) {
  std::string expanded;
  if (!Expand(utf8, macros, expanded, why)) return false;
  // Runs after expansion, so it judges the line as it will be written. The order expand, check,
  // convert also lets the checks work on UTF-8, where bytes from 0x80 up cannot be confused with
  // ASCII.
  if (HasSpace(expanded)) {
    why = "white space inside a line: the game would read it as two lines";
    return false;
  }
  for (unsigned char c : expanded)
    if (c < 0x20 || c == 0x7F) {
      why = "a control character";
      return false;
    }
  return Utf8ToCp932(expanded, cp932, why);
}

// ---- Event lines ---------------------------------------------------------------------

struct EventLine {
  std::string text;  // cell 0
  // Indexed by cell number as in the file. Entry 0 stays unused because cell 0 is the text.
  int cell[14] = {};
  int texture = -1;
  int fade = 0;
  bool Choice() const { return cell[13] != 0; }
};

// Positions of the numbers within an event line, starting at 1 because the text is cell 0. They
// continue in Cell2 with 12 and 13, and their order is the file format.
enum Cell { kX = 1, kY, kSize, kLayer, kFont, kFadeIn, kInterval, kStyle, kModal, kAuto, kWindow };
enum Cell2 { kCentre = 12, kChoice = 13 };

// Takes a line already in CP932, splits it into text, 13 numbers and the picture pair, then checks
// every value. It returns false at the first problem with why set; e may be partly filled by then.
bool ParseEventLine(const std::string& line, EventLine& e, std::string& why) {
  std::vector<std::string> halves = Cut(line, ';');
  // An empty piece still counts, so a second ";" or one at the end makes more than two halves and
  // is refused.
  if (halves.size() != 2) {
    why = "an event line is text and 13 numbers, then \";\" and the picture part (texture,fade)";
    return false;
  }
  std::vector<std::string> cells = Cut(halves[0], ',');
  std::vector<std::string> picture = Cut(halves[1], ',');
  if (cells.size() != 14 || picture.size() != 2) {
    why = "an event line holds 14 cells before \";\" and 2 after it (found " +
          std::to_string(cells.size()) + " and " + std::to_string(picture.size()) + ")";
    return false;
  }
  e.text = cells[0];
  for (int i = 1; i < 14; ++i) {
    if (!IsInteger(cells[i])) {
      why = "cell " + std::to_string(i) + " of an event line is not a whole number";
      return false;
    }
    // Nine digits at most passed IsInteger, so stoi stays within an int.
    e.cell[i] = std::stoi(cells[i]);
  }
  if (!IsInteger(picture[0]) || !IsInteger(picture[1])) {
    why = "the picture part of an event line is two whole numbers";
    return false;
  }
  e.texture = std::stoi(picture[0]);
  e.fade = std::stoi(picture[1]);
  struct Range {
    int cell, low, high;
    const char* what;
  } const ranges[] = {
      {kX, 0, 639, "x"},
      {kY, 0, 479, "y"},
      {kSize, 8, 64, "character size"},
      {kLayer, 0, 15, "layer"},
      {kFont, 0, 2, "font kind"},
      // 0 leaves the glyphs at alpha 0, and so does anything over 255.
      {kFadeIn, 1, 255, "fade-in"},
      {kInterval, 0, 60, "reveal interval"},
      {kStyle, 0, 1, "style"},
      {kModal, 0, 1, "modal flag"},
      // Below 0 the line would never advance.
      {kAuto, 0, 100000, "auto-advance"},
      {kWindow, 0, 4, "window style"},
      {kCentre, 0, 1, "centring flag"},
      {kChoice, 0, 1, "choice flag"},
  };
  // Both bounds are allowed values: x may be 0 or 639. The cell has to be a valid number before
  // this point, or the message would speak of a range when the form is wrong.
  for (const Range& r : ranges)
    if (e.cell[r.cell] < r.low || e.cell[r.cell] > r.high) {
      why = std::string("the ") + r.what + " of an event line lies outside " +
            std::to_string(r.low) + ".." + std::to_string(r.high);
      return false;
    }
  if (e.texture < -1 || e.texture >= static_cast<int>(kTextures.size())) {
    why = "the picture of an event line names no texture (-1 for none)";
    return false;
  }
  if (e.fade < 0 || e.fade > 255) {
    why = "a picture's fade-in lies outside 0..255";
    return false;
  }
  // Ordinary lines may carry "@" markup, whereas in a choice "@" separates the items. The two
  // kinds are therefore checked by different rules.
  if (!e.Choice()) {
    int units = CountTextUnits(e.text, true, why);
    // CountTextUnits has already put its reason into why.
    if (units < 0) return false;
    if (units == 0 && e.text.empty()) {
      why = "an empty text is written as the full-width NL";
      return false;
    }
    return true;
  }
  std::vector<std::string> items = CutChoiceItems(e.text);
  if (items.size() < 2) {
    why = "a choice line offers at least two items, separated by \"@\"";
    return false;
  }
  for (const std::string& item : items) {
    if (item.empty()) {
      why = "an empty choice item";
      return false;
    }
    // Each item is checked by itself, so the limit on character units applies to one item and not
    // to the whole choice.
    if (CountTextUnits(item, false, why) < 0) return false;
  }
  return true;
}

// ---- Table files -------------------------------------------------------------------

struct TableFile {
  std::string name;  // "Player.bin"
  std::vector<std::string> lines;
};

// A source that is the table's own text: "#" lines and record lines, with comments
// and definitions. multiRecord: records "#0", "#1", ... in order, as the game
// addresses them by position; otherwise one record "#0", the only one kept.
bool CompilePlain(const Source& source, const Macros& shared, bool multiRecord,
                  std::vector<std::string>& out, std::vector<int>& lineNumbers, Report& report) {
  size_t before = report.Count();
  // A private copy: definitions made in this source do not reach the next one.
  Macros macros = shared;
  int records = 0;
  for (const SourceLine& l : source.lines) {
    auto [keyword, rest] = Words(l.text);
    std::string why;
    if (keyword == "define") {
      if (!Define(rest, macros, why)) report.Add(source.file, l.number, why);
      continue;
    }
    std::string line;
    if (!RecordLine(l.text, macros, line, why)) {
      report.Add(source.file, l.number, why);
      continue;
    }
    if (!line.empty() && line[0] == '#') {
      // The expected header follows from the count so far. After a wrong header the count still
      // goes up, so one slip is reported there and the next record is compared with its own
      // position.
      std::string want = "#" + std::to_string(records);
      if (line != want || (!multiRecord && records > 0))
        report.Add(source.file, l.number,
                   multiRecord ? "records are headed #0, #1, ... in order; expected " + want
                               : "a stage file holds one record, headed #0");
      ++records;
    } else if (out.empty()) {
      report.Add(source.file, l.number, "the first line is a record's \"#\" line");
    }
    // The text and its source line are added together, so both lists have the same length.
    // CheckEventFile relies on that to point at the right line.
    out.push_back(line);
    lineNumbers.push_back(l.number);
  }
  if (out.empty()) report.Add(source.file, 0, "holds no record");
  return report.Count() == before;
}

// The records of a compiled table, for the stage compiler's look-ups.
std::vector<std::vector<std::string>> Records(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> records;
  for (const std::string& l : lines) {
    // A header opens a new record and is kept as its entry 0, so the line after it, such as an
    // item's name, is entry 1. Lines before the first header are dropped.
    if (!l.empty() && l[0] == '#') records.emplace_back();
    if (!records.empty()) records.back().push_back(l);
  }
  return records;
}

bool CheckEventFile(const Source& source, int event, const std::vector<std::string>& lines,
                    const std::vector<int>& numbers, Report& report) {
  size_t before = report.Count();
  if (lines.size() < 2) report.Add(source.file, 0, "an event holds at least one line");
  // Events 17 to 19 end through their choice; a choice anywhere else would wait for
  // ever, and lines after a choice are never reached.
  const bool chooses = event >= 17 && event <= 19;
  // The number of items needed before the choice can route: four for event 19, two for 17 and 18.
  // More items are accepted.
  const size_t wantItems = event == 19 ? 4 : 2;
  for (size_t i = 1; i < lines.size(); ++i) {
    EventLine e;
    std::string why;
    if (!ParseEventLine(lines[i], e, why)) {
      report.Add(source.file, numbers[i], why);
      continue;
    }
    bool last = i + 1 == lines.size();
    if (e.Choice() && !chooses)
      report.Add(source.file, numbers[i], "only events 17, 18 and 19 may ask a choice");
    else if (e.Choice() && !last)
      report.Add(source.file, numbers[i], "a choice ends its event: no line can follow it");
    else if (e.Choice() && CutChoiceItems(e.text).size() < wantItems)
      report.Add(source.file, numbers[i],
                 "this choice routes by its first " + std::to_string(wantItems) + " items");
    else if (!e.Choice() && chooses && last)
      report.Add(source.file, numbers[i], "events 17, 18 and 19 end with their choice");
  }
  return report.Count() == before;
}

// ---- Puzzle stages ---------------------------------------------------------------------

// Grid glyphs of objects, by the name of their Item.bin record.
struct ObjectGlyph {
  char glyph;
  // The name is turned into a row number through Item.bin when the stage is compiled, so the order
  // of the records there may change freely.
  const char* item;
};
constexpr ObjectGlyph kObjectGlyphs[] = {
    {'B', "Block"},     {'X', "BombBlock"}, {'O', "Hole"},      {'>', "ArrowRight"},
    {'<', "ArrowLeft"}, {'^', "ArrowUp"},   {'v', "ArrowDown"}, {'+', "Charge"},
    {'*', "Special"},   {'b', "Barrel"},    {'p', "Pot"},
};

// Tints that pair a switch with its pad.
constexpr int kPairColours[][3] = {
    {255, 150, 150}, {150, 230, 255}, {170, 255, 150}, {255, 230, 120}, {230, 160, 255},
};

// Filled from three sides, in whatever order they appear: "label" sets the item, "say" adds lines
// and the grid sets the position. Values still at their defaults afterwards show which part is
// absent.
struct Label {
  int x = -1, y = -1;
  int line = 0;                   // where it is defined
  std::string item;               // Item.bin name, or "Floor"
  int target = -1;                // label of the target tile
  std::vector<std::string> says;  // event lines, CP932
};

int StageMode(int n) {
  // Stages below 35 change mode every five: 0 to 4 give 1, 5 to 9 give 0, and stage 12 gives 1
  // since 12 / 5 = 2 is even. 35 to 39 give 2 and all later ones 0.
  if (n <= 34) return (n / 5) % 2 == 0 ? 1 : 0;
  return n <= 39 ? 2 : 0;
}

// Checks the spelling of the moves and that there is at least one, as in "R R TU B". It does not
// play them on the map.
bool ValidMoves(const std::string& moves) {
  std::istringstream in(moves);
  int count = 0;
  for (std::string m; in >> m; ++count) {
    const std::string dirs = "RLUD";
    bool walk = m.size() == 1 && dirs.find(m[0]) != std::string::npos;
    bool turn = m.size() == 2 && m[0] == 'T' && dirs.find(m[1]) != std::string::npos;
    if (!walk && !turn && m != "B") return false;
  }
  return count > 0;
}

// Works in four passes: read the directives, check the grid, tie labels to tiles, then write the
// record. Errors are collected through the first three and out is filled after the last of them,
// so a failed stage leaves it untouched.
bool CompileStage(const Source& source, int n, const Macros& shared,
                  const std::vector<std::vector<std::string>>& items, std::vector<std::string>& out,
                  Report& report) {
  const size_t before = report.Count();
  auto fail = [&](int line, const std::string& why) { report.Add(source.file, line, why); };
  Macros macros = shared;
  // From an item's name to the position of its record, the number the placement line stores.
  std::map<std::string, int> itemRow;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].size() > 1) itemRow[items[i][1]] = static_cast<int>(i);

  std::string title, background;
  // Optional so that an absent value differs from 0. charges has to be given; a stage without map
  // gets index 0.
  std::optional<int> mapIndex, charges;
  std::vector<SourceLine> rows;
  std::map<int, Label> labels;
  bool solution = false, inGrid = false, hadGrid = false;
  int gridLine = 0;
  for (const SourceLine& l : source.lines) {
    // Inside the grid a line is taken as a picture row and not as a directive, until "end" closes
    // it. Macros are not expanded in it.
    if (inGrid) {
      if (l.text == "end")
        inGrid = false;
      else
        rows.push_back(l);
      continue;
    }
    // Named references, not a structured binding: the lambdas below capture them,
    // which clang 14 cannot do with a binding.
    const auto words = Words(l.text);
    const std::string& keyword = words.first;
    const std::string& rest = words.second;
    std::string why, value;
    auto number = [&](std::optional<int>& into) {
      if (!Expand(rest, macros, value, why) || !IsInteger(value))
        fail(l.number, keyword + " takes a whole number");
      else
        into = std::stoi(value);
    };
    if (keyword == "define") {
      if (!Define(rest, macros, why)) fail(l.number, why);
    } else if (keyword == "title") {
      // A title beginning with "#" would be read as the start of a record. why is empty when the
      // text itself converted well, and the general message is used then.
      if (!RecordLine(rest, macros, title, why) || title.empty() || title[0] == '#')
        fail(l.number, why.empty() ? "a title is one word, not starting with #" : why);
    } else if (keyword == "map") {
      number(mapIndex);
    } else if (keyword == "charges") {
      number(charges);
      if (charges && *charges < 0) fail(l.number, "charges cannot be negative");
    } else if (keyword == "background") {
      if (!RecordLine(rest, macros, background, why)) {
        fail(l.number, why);
        continue;
      }
      for (const std::string& def : Cut(background, '/')) {
        std::vector<std::string> v = Cut(def, ',');
        bool ok = v.size() == 5 && IsInteger(v[0]) && IsInteger(v[1]) && IsNumber(v[2]) &&
                  IsInteger(v[3]) && IsInteger(v[4]);
        // The order of the tests matters: v[4] is read and converted only after ok has confirmed
        // five pieces and a whole number.
        if (!ok || std::stoi(v[4]) < 0 || std::stoi(v[4]) >= static_cast<int>(kTextures.size()))
          fail(l.number, "a background is x,y,speed,layer,texture; several are cut by \"/\"");
      }
    } else if (keyword == "grid") {
      if (hadGrid) fail(l.number, "a second grid");
      inGrid = hadGrid = true;
      gridLine = l.number;
    } else if (keyword == "label") {
      std::istringstream words(rest);
      std::string digit, item, to, target, more;
      words >> digit >> item >> to >> target >> more;
      // A target needs both the word "to" and one digit. If something stands third that is not
      // such a pair, or anything follows it, the line is refused.
      bool aims = to == "to" && IsDigits(target, 1);
      if (!IsDigits(digit, 1) || !IsName(item) || (!to.empty() && !aims) || !more.empty()) {
        fail(l.number, "a label is \"label DIGIT ITEM [to DIGIT]\"");
        continue;
      }
      int d = std::stoi(digit);
      // An entry alone is no proof of a second definition, as an earlier "say" creates it too. A
      // filled item is.
      if (labels.count(d) && !labels[d].item.empty()) fail(l.number, "label defined twice");
      Label& lab = labels[d];
      lab.item = item;
      lab.line = l.number;
      if (aims) lab.target = std::stoi(target);
      // "Floor" names no object. It marks a plain tile so that a pad can aim at it.
      if (lab.item != "Floor" && !itemRow.count(lab.item))
        fail(l.number, "no Item.bin record named " + lab.item);
    } else if (keyword == "say") {
      auto [digit, line] = Words(rest);
      std::string cp932;
      EventLine e;
      if (!IsDigits(digit, 1)) {
        fail(l.number, "\"say DIGIT EVENT-LINE\"");
      } else if (!RecordLine(line, macros, cp932, why) || !ParseEventLine(cp932, e, why)) {
        fail(l.number, why);
      } else if (e.Choice()) {
        fail(l.number, "a stage's lines cannot ask a choice: nothing would answer it");
      } else if (cp932.find_first_of("/$") != std::string::npos) {
        fail(l.number, "\"/\" and \"$\" cut the placement line: a stage's lines cannot hold them");
      } else {
        labels[std::stoi(digit)].says.push_back(cp932);
      }
    } else if (keyword == "solution" || keyword == "bonus") {
      if (!ValidMoves(rest)) fail(l.number, "a solution is moves R L U D, TR TL TU TD and B");
      // A bonus is checked in the same way but does not replace the solution every stage must
      // have.
      solution = solution || keyword == "solution";
    } else {
      fail(l.number, "unknown directive \"" + keyword + "\"");
    }
  }
  if (inGrid) fail(gridLine, "the grid has no \"end\"");
  if (title.empty()) fail(0, "no title");
  if (!charges) fail(0, "no charges");
  if (background.empty()) fail(0, "no background");
  if (!solution) fail(0, "no solution");
  if (rows.empty()) {
    fail(0, "no grid");
    // Everything below reads the first row, so there is nothing more to check without one.
    return false;
  }

  const int h = static_cast<int>(rows.size());
  const int w = static_cast<int>(rows[0].text.size());
  // The world canvas is 1024 pixels square.
  if (w < 3 || h < 3 || w > 32 || h > 32) fail(gridLine, "a map is 3 to 32 tiles each way");
  // Floor is the default, which leaves floor beneath the start, the goal, the labels and every
  // object.
  std::vector<std::vector<int>> chips(h, std::vector<int>(w, kChipFloor));
  struct Placed {
    int x, y;
    std::string item;
    int label;  // -1 for a plain object
  };
  std::vector<Placed> placed;
  int sx = -1, sy = -1, gx = -1, gy = -1;
  for (int y = 0; y < h; ++y) {
    const SourceLine& row = rows[y];
    if (static_cast<int>(row.text.size()) != w) {
      fail(row.number, "every row of the grid is as long as the first");
      continue;
    }
    for (int x = 0; x < w; ++x) {
      char g = row.text[x];
      bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const StageChip* chip = nullptr;
      for (const StageChip& c : kStageChips)
        if (c.glyph == g) chip = &c;
      // The border test comes first, so a start, label or object on the edge is refused as well,
      // not just a walkable chip.
      if (border && (!chip || chip->attribute != 2)) {
        fail(row.number, "the border is unbreakable wall (# or H), or the player walks off");
        continue;
      }
      // Chips are tried before the start, the goal, digits and objects. A new chip with a glyph
      // already used by one of those would hide it.
      if (chip) {
        chips[y][x] = chip->chip;
      } else if (g == '@' || g == 'G') {
        bool start = g == '@';
        // The references choose which pair of coordinates is tested and set, so start and goal
        // share one rule: the first sets it, a second is an error.
        int& cx = start ? sx : gx;
        int& cy = start ? sy : gy;
        if (cx >= 0) fail(row.number, start ? "a second start" : "a second goal");
        cx = x;
        cy = y;
      } else if (g >= '0' && g <= '9') {
        // Creates the entry if no directive did. A digit drawn without a definition is then found
        // by the label pass below.
        Label& lab = labels[g - '0'];
        if (lab.x >= 0) fail(row.number, std::string("label ") + g + " drawn twice");
        lab.x = x;
        lab.y = y;
      } else {
        const ObjectGlyph* o = nullptr;
        for (const ObjectGlyph& k : kObjectGlyphs)
          if (k.glyph == g) o = &k;
        if (!o) {
          fail(row.number, std::string("no chip or object is drawn as '") + g + "'");
          continue;
        }
        placed.push_back({x, y, o->item, -1});
      }
    }
  }
  if (sx < 0) fail(gridLine, "no start (@)");
  if (gx < 0) fail(gridLine, "no goal (G)");

  // Labelled tiles: their object, the tile a pad or switch aims at, their lines.
  std::map<int, int> pairColour;  // pad label -> palette entry
  for (auto& [d, lab] : labels) {
    std::string what = "label " + std::to_string(d);
    // Either the grid or a "say" made this entry, and the position tells which of the two messages
    // fits.
    if (lab.item.empty()) {
      fail(gridLine, what + (lab.x >= 0 ? " is drawn but never defined"
                                        : " has lines but is neither drawn nor defined"));
      continue;
    }
    if (lab.x < 0) {
      fail(lab.line, what + " is not drawn in the grid");
      continue;
    }
    bool aims = lab.item == "WarpPad" || lab.item == "Switch";
    if (aims != (lab.target >= 0)) {
      fail(lab.line, aims ? what + ": a pad or switch names its target (to DIGIT)"
                          : what + ": only pads and switches have a target");
      continue;
    }
    if (aims) {
      // find is used because [] would add an entry to the map while the loop is walking through
      // it.
      auto t = labels.find(lab.target);
      if (t == labels.end() || t->second.x < 0) {
        fail(lab.line, what + ": target label is not drawn");
        continue;
      }
      if (lab.item == "Switch" && t->second.item != "WarpPad")
        fail(lab.line, what + ": a switch shuts a warp pad");
      // The tint belongs to the pad, so several switches for one pad share it. Five tints exist;
      // the sixth pad gets 5 % 5 = 0, the first one again.
      if (lab.item == "Switch" && !pairColour.count(lab.target)) {
        int next = static_cast<int>(pairColour.size());
        pairColour[lab.target] = next % static_cast<int>(std::size(kPairColours));
      }
    }
    if (!lab.says.empty() && lab.item == "Floor")
      fail(lab.line, what + ": lines belong to an item, not to a plain floor");
    if (lab.item == "Sign" && lab.says.empty()) fail(lab.line, what + ": a sign says something");
    // A "Floor" label has done its work as a target and places no object.
    if (lab.item != "Floor") placed.push_back({lab.x, lab.y, lab.item, d});
  }
  // Past this point each label is drawn and defined and each target exists, so the look-ups with
  // [] below do not add empty labels.
  if (report.Count() != before) return false;

  // The placement line: record 0 serves every plain object; a labelled object with a
  // target, a tint or lines has a record of its own.
  std::vector<std::string> records = {"plain,0,0,0,0,0,255,255,255"};
  std::vector<std::string> objects;
  // Sorts by column, then by row within it. A grid cell holds one glyph, so no two objects compare
  // equal and the output is the same on every run.
  std::sort(placed.begin(), placed.end(),
            [](const Placed& a, const Placed& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  for (const Placed& p : placed) {
    int row = itemRow[p.item];
    int record = 0;
    if (p.label >= 0) {
      const Label& lab = labels[p.label];
      int tx = 0, ty = 0;
      const int* colour = nullptr;
      if (lab.target >= 0) {
        tx = labels[lab.target].x;
        ty = labels[lab.target].y;
      }
      // The pad whose tint applies: a warp pad's own label or the one its switch aims at. Other
      // items have none, and a pad without a switch finds no entry and stays untinted.
      int pad = lab.item == "WarpPad" ? p.label : lab.item == "Switch" ? lab.target : -1;
      if (pad >= 0 && pairColour.count(pad)) colour = kPairColours[pairColour[pad]];
      // A labelled object with nothing of its own keeps record 0 like a plain one.
      if (lab.target >= 0 || colour || !lab.says.empty()) {
        // Label 3 of item row 7 aiming at tile (5, 2) with the first tint becomes
        // "label3,7,0,0,5,2,255,150,150". Lines to be spoken follow, each after a "$".
        std::string r = "label" + std::to_string(p.label) + "," + std::to_string(row) + ",0,0," +
                        std::to_string(tx) + "," + std::to_string(ty);
        for (int k = 0; k < 3; ++k) r += "," + std::to_string(colour ? colour[k] : 255);
        for (const std::string& s : lab.says) r += "$" + s;
        // The index is taken before the record is added, so it is the position the record is about
        // to have.
        record = static_cast<int>(records.size());
        records.push_back(r);
      }
    }
    // Column, row, the fixed 2, item row and record: an item of row 7 at (4, 6) using record 1
    // gives "4,6,2,7,1".
    objects.push_back(std::to_string(p.x) + "," + std::to_string(p.y) + ",2," +
                      std::to_string(row) + "," + std::to_string(record));
  }
  auto join = [](const std::vector<std::string>& v, const char* sep) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? sep : "") + v[i];
    return s;
  };

  // The lines carry no names, so their order is their meaning. The map rows follow, then the
  // objects and last the records the objects point to.
  out = {"#0",
         std::to_string(mapIndex.value_or(0)),
         title,
         std::to_string(w) + "," + std::to_string(h),
         "0,0",
         std::to_string(StageMode(n)),
         std::to_string(sx) + "," + std::to_string(sy),
         std::to_string(gx) + "," + std::to_string(gy),
         std::to_string(*charges),
         background};
  for (const auto& r : chips) {
    std::vector<std::string> v;
    for (int c : r) v.push_back(std::to_string(c));
    out.push_back(join(v, ","));
  }
  // The object line must be there; a cell whose list does not start with 2 holds
  // nothing.
  out.push_back(objects.empty() ? "0,0,0" : join(objects, "/"));
  out.push_back(join(records, "/"));
  return true;
}

// ---- The folder ------------------------------------------------------------------------

// "StagePZL12" -> 12 for the prefix "StagePZL"; -1 otherwise.
int Numbered(const std::string& stem, const std::string& prefix) {
  if (stem.rfind(prefix, 0) != 0) return -1;
  std::string digits = stem.substr(prefix.size());
  bool digitsOnly =
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  // One or two digits without a leading zero, so each number has one spelling: "StagePZL0" gives 0
  // and "StagePZL07" gives -1. The prefix must open the name, which keeps "EventStagePZL3" out of
  // the stages.
  if (digits.empty() || digits.size() > 2 || !digitsOnly || (digits.size() > 1 && digits[0] == '0'))
    return -1;
  return std::stoi(digits);
}

}  // namespace

bool Utf8ToCp932(const std::string& utf8, std::string& out, std::string& why) {
  // The usual case ends here. The rest runs after a failure and serves to word the message.
  if (ToCp932().Run(utf8, out)) return true;
  if (!ToCp932().Ok()) {
    why = "iconv has no CP932 conversion";
    return false;
  }
  // Find the first character that does not go over, for the message.
  for (size_t i = 0; i < utf8.size();) {
    // The lead byte tells how many bytes the UTF-8 character takes. A stray continuation byte
    // counts as one, fails on its own and is reported, so the loop moves forward either way.
    size_t len = 1;
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b >= 0xF0)
      len = 4;
    else if (b >= 0xE0)
      len = 3;
    else if (b >= 0xC0)
      len = 2;
    std::string one = utf8.substr(i, len), ignored;
    if (!ToCp932().Run(one, ignored)) {
      why = "the character \"" + one + "\" cannot be written in CP932";
      return false;
    }
    i += len;
  }
  why = "the text is not UTF-8";
  return false;
}

int CountTextUnits(const std::string& s, bool markup, std::string& why) {
  if (s == "ＮＬ") return 0;
  int units = 0;
  // Text is made of two-byte units: one full-width character, or a half-width one with "_" after
  // it. "A_B_@n" holds two units, since markup takes none. Steps of two keep b0 on the first byte,
  // so a trail byte equal to "@" is not mistaken for markup.
  for (size_t i = 0; i < s.size(); i += 2) {
    unsigned char b0 = static_cast<unsigned char>(s[i]);
    if (i + 1 >= s.size()) {
      why = "the text ends in half a character unit: " + Show(s.substr(i)) +
            " (a half-width character takes a \"_\" after it)";
      return -1;
    }
    unsigned char b1 = static_cast<unsigned char>(s[i + 1]);
    if (b0 == '@' && markup && (b1 == 'n' || b1 == 'c')) continue;
    if (b0 == '@' && !markup) {
      why = "\"@\" cannot stand in a choice item";
      return -1;
    }
    if (!qm::IsCp932LeadByte(b0) && b1 != '_') {
      why = "the half-width character " + Show(s.substr(i, 1)) + " is not followed by \"_\"";
      return -1;
    }
    ++units;
  }
  if (units > kMaxTextUnits) {
    why = "the text holds " + std::to_string(units) + " character units, more than " +
          std::to_string(kMaxTextUnits);
    return -1;
  }
  return units;
}

// Compiles every source in memory before it writes the first file, so a mistake anywhere leaves
// the script folder as it was. errors should come in empty, because any message in it counts as a
// failure.
bool WriteScripts(const std::string& sourceDir, const std::string& scriptDir,
                  std::vector<std::string>& errors) {
  Report report(errors);
  std::error_code ec;
  // Sorted by name, so messages come in the same order whatever order the folder is listed in.
  std::map<std::string, fs::path> sources;  // stem -> path
  for (const auto& entry : fs::directory_iterator(sourceDir, ec))
    if (entry.path().extension() == ".txt") sources[entry.path().stem().string()] = entry.path();
  if (ec) {
    report.Add(sourceDir, 0, "cannot be read: " + ec.message());
    return false;
  }

  // The presets are read before all other sources, as every table, event and stage starts from a
  // copy of them.
  Macros shared;
  if (sources.count("presets")) {
    Source presets;
    ReadSource(sources["presets"], presets, report);
    for (const SourceLine& l : presets.lines) {
      auto [keyword, rest] = Words(l.text);
      std::string why;
      if (keyword != "define")
        report.Add(presets.file, l.number, "holds only definitions");
      else if (!Define(rest, shared, why))
        report.Add(presets.file, l.number, why);
    }
  }

  const char* plainTables[] = {"Player", "Enemy", "Map", "Stage", "Item"};
  std::vector<TableFile> files;
  std::vector<std::vector<std::string>> items;
  std::map<int, fs::path> stages, events;
  for (const auto& [stem, path] : sources) {
    if (stem == "presets") continue;
    bool plain =
        std::find(std::begin(plainTables), std::end(plainTables), stem) != std::end(plainTables);
    // Stages and events are merely collected in this loop and compiled after it. The stages need
    // the Item records, which must be complete by then.
    int stage = Numbered(stem, "StagePZL"), event = Numbered(stem, "EventStagePZL");
    if (stage >= 0)
      stages[stage] = path;
    else if (event >= 0)
      events[event] = path;
    else if (!plain)
      report.Add(path.filename().string(), 0, "is no table's source");
    if (!plain) continue;
    Source source;
    if (!ReadSource(path, source, report)) continue;
    TableFile file{stem + ".bin", {}};
    std::vector<int> numbers;
    if (CompilePlain(source, shared, true, file.lines, numbers, report)) {
      // Has to precede the move below, which empties file.
      if (stem == "Item") items = Records(file.lines);
      files.push_back(std::move(file));
    }
  }
  // The game takes the n-th file that exists as entry n: a gap would move every
  // later stage or event.
  for (auto* group : {&stages, &events}) {
    int expect = 0;
    for (const auto& [n, path] : *group)
      if (n != expect++) {
        // The map runs in ascending order, so stages 0, 1 and 3 are reported at 3. One message for
        // each group is enough, since every later number would be off too.
        report.Add(path.filename().string(), 0, "numbers leave a gap before it");
        break;
      }
  }
  if (!stages.empty() && items.empty()) report.Add("Item.txt", 0, "the stages need Item.txt");

  for (const auto& [n, path] : events) {
    Source source;
    if (!ReadSource(path, source, report)) continue;
    TableFile file{"EventStagePZL" + std::to_string(n) + ".bin", {}};
    std::vector<int> numbers;
    // The event checks read the compiled lines, so they run only if compiling succeeded.
    if (CompilePlain(source, shared, false, file.lines, numbers, report) &&
        CheckEventFile(source, n, file.lines, numbers, report))
      files.push_back(std::move(file));
  }
  for (const auto& [n, path] : stages) {
    Source source;
    if (!ReadSource(path, source, report)) continue;
    TableFile file{"StagePZL" + std::to_string(n) + ".bin", {}};
    if (CompileStage(source, n, shared, items, file.lines, report))
      files.push_back(std::move(file));
  }
  // The gate between compiling and writing.
  if (report.Count() > 0) return false;

  fs::create_directories(scriptDir, ec);
  if (ec) {
    report.Add(scriptDir, 0, "cannot be made: " + ec.message());
    return false;
  }
  std::set<std::string> written;
  for (const TableFile& f : files) {
    // No line end after the last line: the reader would make it one more, empty,
    // line of the last record.
    std::string text;
    for (size_t i = 0; i < f.lines.size(); ++i) text += (i ? "\n" : "") + f.lines[i];
    fs::path path = fs::path(scriptDir) / f.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing first flushes the data, so the test below also catches an error that appears at the
    // end, such as a full disk.
    out.close();
    if (!out) report.Add(path.string(), 0, "cannot be written");
    // Noted even if writing failed, so the clean-up below does not delete that file.
    written.insert(f.name);
  }
  for (const auto& entry : fs::directory_iterator(scriptDir, ec)) {
    std::string stem = entry.path().stem().string();
    // Picks numbered stage and event files that this run did not produce. The game would take a
    // leftover for one more entry, whereas other files in the folder are left alone.
    bool ours = entry.path().extension() == ".bin" &&
                (Numbered(stem, "StagePZL") >= 0 || Numbered(stem, "EventStagePZL") >= 0);
    if (ours && !written.count(entry.path().filename().string())) fs::remove(entry.path(), ec);
  }
  return report.Count() == 0;
}

}  // namespace datagen
