#include "text/rtf_text_extractor.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <system_error>
#include <vector>

#include "platform/files/whole_file.hpp"
#include "store/result_codes.hpp"
#include "platform/codepage/codepage.hpp"
#include "text/rtf_chars.hpp"

namespace zeq {
namespace {

constexpr char kNoBreakSpace = static_cast<char>(0xA0);

// Unicode to Windows-1252 for the code points 0x80-0x9F of the code page; 0 when the
// code page has no byte for the character.
char cp1252ByteOf(std::int64_t code) {
  struct Pair {
    std::uint16_t code;
    std::uint8_t byte;
  };
  static constexpr std::array<Pair, 27> kHigh = {{
      {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87},
      {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91},
      {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98},
      {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
  }};
  if ((code > 0 && code < 0x80) || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  for (const Pair& p : kHigh)
    if (p.code == code) return static_cast<char>(p.byte);
  return 0;
}

using rtf_chars::hexValue;
using rtf_chars::isDigit;
using rtf_chars::isLetter;

// Groups whose text is not document text. A \* group is skipped as well, whatever it is.
bool isSkippedDestination(std::string_view word) {
  static constexpr std::array<std::string_view, 38> kSkipped = {
      "fonttbl",    "colortbl",
      "stylesheet", "info",
      "header",     "headerl",
      "headerr",    "headerf",
      "footer",     "footerl",
      "footerr",    "footerf",
      "pict",       "fldinst",
      "listtable",  "listoverridetable",
      "revtbl",     "rsidtbl",
      "filetbl",    "generator",
      "themedata",  "colorschememapping",
      "datastore",  "latentstyles",
      "xmlnstbl",   "objdata",
      "pn",         "pntxta",
      "pntxtb",     "footnote",
      "annotation", "xe",
      "tc",         "tcn",
      "private",    "nonshppict",
      "userprops",  "docvar",
  };
  for (std::string_view s : kSkipped)
    if (s == word) return true;
  return false;
}

// Levels of a Word list (\ilvl 0-8).
constexpr std::size_t kListLevels = 9;

class RtfTextReader {
 public:
  explicit RtfTextReader(std::string_view in) : in_(in) {}

  std::string run() {
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '{') {
        ucPending_ = 0;
        if (stack_.size() >= static_cast<std::size_t>(kMaxRtfGroupDepth)) {
          skipGroup();
          continue;
        }
        stack_.push_back(current_);
        ++pos_;
        opened_ = true;
      } else if (c == '}') {
        ucPending_ = 0;
        ++pos_;
        if (stack_.empty()) continue;  // a stray brace closes nothing
        current_ = stack_.back();
        stack_.pop_back();
        if (stack_.empty() && opened_) break;  // the document's group is closed
      } else if (c == '\\') {
        controlWord();
      } else {
        ++pos_;
        // Line ends in RTF are only layout.
        if (c != '\r' && c != '\n') text(c);
      }
    }
    return std::move(out_);
  }

 private:
  // Where a group's words and text go: the document, the list number text that a
  // writer put before a numbered paragraph, or the parts of the list tables.
  enum class Dest { Document, ListText, ListTable, List, ListLevel, LevelText, OverrideTable, Override };

  struct GroupState {
    bool skip = false;
    int uc = 1;  // fallback characters after each \uN
    Dest dest = Dest::Document;
    // Paragraph numbering: the list override (0: none) and the level in that list.
    int ls = 0;
    int ilvl = 0;
  };

  struct ListLevel {
    int nfc = 0;  // number format: 0 arabic, 1/2 upper/lower roman, 3/4 upper/lower letter, 255 none
    int startAt = 1;
    int follow = 0;      // after the number: 0 a tab, 1 a blank, 2 nothing
    bool legal = false;  // the numbers of the levels above are shown in arabic
    std::string text;    // the level text as written: its length byte, then the characters
  };
  struct List {
    long long id = 0;
    std::vector<ListLevel> levels;
  };
  struct Counters {
    std::array<int, kListLevels> value{};
    std::array<bool, kListLevels> started{};
  };

  void text(char c) {
    if (current_.dest == Dest::LevelText) {
      if (!lists_.empty() && !lists_.back().levels.empty() && lists_.back().levels.back().text.size() < 64)
        lists_.back().levels.back().text += c;
      return;
    }
    if (current_.skip) return;
    if (ucPending_ > 0) {
      --ucPending_;
      return;
    }
    // Line ends come from paragraph marks only; other control bytes carry nothing.
    if (c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
      if (current_.dest == Dest::ListText)
        hadListText_ = true;
      else
        numberParagraph();
      out_ += c;
    }
  }

  // A paragraph of a Word list shows a number that is not in its text: the number its
  // list gives it is put before its first character, unless a writer put the number
  // text there already (\listtext). Either way the paragraph counts in its list.
  void numberParagraph() {
    if (paragraphNumbered_ || current_.ls <= 0) return;
    paragraphNumbered_ = true;
    const List* list = listOf(current_.ls);
    if (list == nullptr || current_.ilvl < 0 || static_cast<std::size_t>(current_.ilvl) >= list->levels.size()) return;
    const auto level = static_cast<std::size_t>(current_.ilvl);
    Counters& counters = counters_[list->id];
    const ListLevel& own = list->levels[level];
    counters.value[level] = counters.started[level] ? counters.value[level] + 1 : own.startAt;
    counters.started[level] = true;
    for (std::size_t deeper = level + 1; deeper < counters.started.size(); ++deeper) counters.started[deeper] = false;
    if (hadListText_) return;

    std::string number;
    const std::string& t = own.text;
    const std::size_t length = t.empty() ? 0 : std::min<std::size_t>(static_cast<unsigned char>(t[0]), t.size() - 1);
    for (std::size_t i = 1; i <= length; ++i) {
      const auto c = static_cast<unsigned char>(t[i]);
      if (c >= kListLevels) {
        // Control bytes carry nothing here either.
        if (c >= 0x20) number += static_cast<char>(c);
        continue;
      }
      const ListLevel* shown = c < list->levels.size() ? &list->levels[c] : nullptr;
      const int value = counters.started[c] ? counters.value[c] : (shown != nullptr ? shown->startAt : 1);
      const int nfc = shown == nullptr || (own.legal && c != level) ? 0 : shown->nfc;
      number += formatNumber(value, nfc);
    }
    if (number.empty()) return;
    out_ += number;
    if (own.follow == 0)
      out_ += '\t';
    else if (own.follow == 1)
      out_ += ' ';
  }

  const List* listOf(int ls) const {
    for (const auto& [override, listId] : overrides_)
      if (override == ls)
        for (const List& l : lists_)
          if (l.id == listId) return &l;
    return nullptr;
  }

  static std::string formatNumber(int value, int nfc) {
    if (nfc == 255 || nfc == 23) return {};
    if ((nfc == 1 || nfc == 2) && value > 0 && value < 4000) {
      static constexpr std::array<std::pair<int, const char*>, 13> kRoman = {{
          {1000, "M"},
          {900, "CM"},
          {500, "D"},
          {400, "CD"},
          {100, "C"},
          {90, "XC"},
          {50, "L"},
          {40, "XL"},
          {10, "X"},
          {9, "IX"},
          {5, "V"},
          {4, "IV"},
          {1, "I"},
      }};
      std::string out;
      for (const auto& [n, letters] : kRoman)
        while (value >= n) {
          out += letters;
          value -= n;
        }
      if (nfc == 2)
        for (char& ch : out) ch = static_cast<char>(ch - 'A' + 'a');
      return out;
    }
    if ((nfc == 3 || nfc == 4) && value > 0) {
      // A, B, ... Z, AA, BB, ...
      const char letter = static_cast<char>((nfc == 3 ? 'A' : 'a') + (value - 1) % 26);
      return std::string(static_cast<std::size_t>((value - 1) / 26 + 1), letter);
    }
    return std::to_string(value);
  }

  // A control word or symbol that stands in for a fallback character is consumed as one.
  bool consumedAsFallback() {
    if (current_.skip || ucPending_ == 0) return false;
    --ucPending_;
    return true;
  }

  void endParagraph() {
    if (current_.skip) return;
    // An empty numbered paragraph still shows its number.
    numberParagraph();
    out_ += "\r\n";
    paragraphStart_ = out_.size();
    paragraphNumbered_ = false;
    hadListText_ = false;
  }

  // A row's last cell leaves a separator that separates nothing; a row or section that
  // only closes paragraphs already ended adds no empty one.
  void endRowOrSection(bool row) {
    if (current_.skip) return;
    if (row)
      while (out_.size() > paragraphStart_ && out_.back() == '\t') out_.pop_back();
    if (out_.size() > paragraphStart_) endParagraph();
    paragraphNumbered_ = false;
    hadListText_ = false;
  }

  // Past the group that opens at pos_, counting braces; escaped braces count for nothing.
  void skipGroup() {
    std::size_t depth = 0;
    while (pos_ < in_.size()) {
      const char c = in_[pos_++];
      if (c == '\\') {
        if (pos_ < in_.size()) ++pos_;
      } else if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (--depth == 0) return;
      }
    }
  }

  void controlWord() {
    ++pos_;  // the backslash
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (!isLetter(c)) {
      ++pos_;
      controlSymbol(c);
      return;
    }
    const std::size_t nameStart = pos_;
    while (pos_ < in_.size() && isLetter(in_[pos_])) ++pos_;
    const std::string_view name = in_.substr(nameStart, pos_ - nameStart);
    bool hasNumber = false;
    bool negative = false;
    std::int64_t number = 0;
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && isDigit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    while (pos_ < in_.size() && isDigit(in_[pos_])) {
      hasNumber = true;
      if (number < 100000000000) number = number * 10 + (in_[pos_] - '0');
      ++pos_;
    }
    if (negative) number = -number;
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    word(name, hasNumber, number);
  }

  void controlSymbol(char c) {
    switch (c) {
      case '\\':
      case '{':
      case '}': text(c); return;
      case '~': text(kNoBreakSpace); return;
      case '_': text('-'); return;
      case '\'': {
        const int high = pos_ < in_.size() ? hexValue(in_[pos_]) : -1;
        const int low = high >= 0 && pos_ + 1 < in_.size() ? hexValue(in_[pos_ + 1]) : -1;
        if (low < 0) {
          if (high >= 0) ++pos_;
          return;
        }
        pos_ += 2;
        text(static_cast<char>(high * 16 + low));
        return;
      }
      case '*': current_.skip = true; return;
      case '\r':
      case '\n':
        // A backslash before a line end is a paragraph mark.
        if (!consumedAsFallback()) endParagraph();
        return;
      default:
        // \- (optional hyphen), \| and \: and unknown symbols give nothing.
        consumedAsFallback();
        return;
    }
  }

  // The words of the list tables and of paragraph numbering; true when taken.
  bool listWord(std::string_view name, bool hasNumber, std::int64_t number) {
    const int n = hasNumber && number >= -100000 && number <= 100000 ? static_cast<int>(number) : 0;
    const Dest dest = current_.dest;
    if (name == "listtable" || name == "listoverridetable") {
      current_.skip = true;
      current_.dest = name == "listtable" ? Dest::ListTable : Dest::OverrideTable;
      return true;
    }
    if (name == "listtext" || name == "pntext") {
      if (dest == Dest::Document && !current_.skip) current_.dest = Dest::ListText;
      return false;  // its text is kept
    }
    switch (dest) {
      case Dest::Document:
      case Dest::ListText:
        if (name == "pard") {
          current_.ls = 0;
          current_.ilvl = 0;
        } else if (name == "ls") {
          current_.ls = n;
        } else if (name == "ilvl") {
          current_.ilvl = n;
        } else {
          return false;
        }
        return true;
      case Dest::ListTable:
        if (name == "list" && lists_.size() < kMaxLists) {
          lists_.emplace_back();
          current_.dest = Dest::List;
        }
        return true;
      case Dest::List:
        if (name == "listlevel" && !lists_.empty() && lists_.back().levels.size() < kListLevels) {
          lists_.back().levels.emplace_back();
          current_.dest = Dest::ListLevel;
        } else if (name == "listid" && !lists_.empty()) {
          lists_.back().id = number;
        }
        return true;
      case Dest::ListLevel: {
        if (lists_.empty() || lists_.back().levels.empty()) return true;
        ListLevel& level = lists_.back().levels.back();
        if (name == "leveltext") {
          current_.dest = Dest::LevelText;
        } else if (name == "levelnfc") {
          level.nfc = n;
        } else if (name == "levelstartat") {
          level.startAt = n;
        } else if (name == "levelfollow") {
          level.follow = n;
        } else if (name == "levellegal") {
          level.legal = !hasNumber || number != 0;
        }
        return true;
      }
      case Dest::LevelText: return name != "u" && name != "uc";
      case Dest::OverrideTable:
        if (name == "listoverride" && overrides_.size() < kMaxLists) {
          overrides_.emplace_back(0, 0);
          current_.dest = Dest::Override;
        }
        return true;
      case Dest::Override:
        if (overrides_.empty()) return true;
        if (name == "listid" && overrides_.back().second == 0) overrides_.back().second = number;
        if (name == "ls") overrides_.back().first = n;
        return true;
    }
    return false;
  }

  void word(std::string_view name, bool hasNumber, std::int64_t number) {
    if (name == "bin") {
      // Binary data: its bytes are not RTF, whatever they hold.
      const std::size_t left = in_.size() - pos_;
      const std::size_t n = hasNumber && number > 0 ? static_cast<std::size_t>(number) : 0;
      pos_ += n < left ? n : left;
      return;
    }
    if (listWord(name, hasNumber, number)) return;
    if (isSkippedDestination(name)) {
      current_.skip = true;
      return;
    }
    if (name == "uc") {
      current_.uc = hasNumber && number >= 0 && number <= 16 ? static_cast<int>(number) : 1;
      return;
    }
    if (name == "u") {
      if (consumedAsFallback()) return;
      std::int64_t code = number;
      if (code < 0) code += 65536;
      const char byte = cp1252ByteOf(code);
      if (byte != 0) {
        text(byte);
        ucPending_ = current_.skip ? 0 : current_.uc;
      } else if (current_.uc == 0) {
        text('?');
      }
      return;
    }
    if (consumedAsFallback()) return;
    if (name == "par") {
      endParagraph();
    } else if (name == "row" || name == "sect") {
      endRowOrSection(name == "row");
    } else if (name == "tab" || name == "cell" || name == "nestcell") {
      text('\t');
    } else if (name == "line") {
      text(' ');
    } else if (name == "lquote") {
      text(static_cast<char>(0x91));
    } else if (name == "rquote") {
      text(static_cast<char>(0x92));
    } else if (name == "ldblquote") {
      text(static_cast<char>(0x93));
    } else if (name == "rdblquote") {
      text(static_cast<char>(0x94));
    } else if (name == "bullet") {
      text(static_cast<char>(0x95));
    } else if (name == "endash") {
      text(static_cast<char>(0x96));
    } else if (name == "emdash") {
      text(static_cast<char>(0x97));
    } else if (name == "emspace" || name == "enspace" || name == "qmspace") {
      text(' ');
    }
  }

  static constexpr std::size_t kMaxLists = 1000;

  std::string_view in_;
  std::size_t pos_ = 0;
  std::string out_;
  std::vector<GroupState> stack_;
  GroupState current_;
  int ucPending_ = 0;
  std::size_t paragraphStart_ = 0;
  bool opened_ = false;
  std::vector<List> lists_;
  std::vector<std::pair<int, long long>> overrides_;  // \ls number, list id
  std::map<long long, Counters> counters_;            // by list id
  bool paragraphNumbered_ = false;                    // the paragraph has counted in its list
  bool hadListText_ = false;                          // a writer gave its number text
};

// Plain text: line ends made CR LF, NUL bytes dropped; OEM text turned into ANSI first.
std::string plainText(std::string_view in, bool oem) {
  static const ANSI_OEM_Cnvrt tables;
  std::string out;
  out.reserve(in.size() + in.size() / 16);
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
      continue;
    }
    if (c == 0) continue;
    if (oem && static_cast<unsigned char>(c) >= 0x20) c = tables.toAnsi(c);
    out += c;
  }
  return out;
}

int countParagraphs(const std::string& text) {
  int count = 0;
  std::size_t lastEnd = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    ++count;
    lastEnd = at + 2;
  }
  if (lastEnd < text.size()) ++count;
  return count;
}

}  // namespace

ImportText extractImportText(std::string_view bytes, int type) {
  ImportText result;
  if (type == kImportTextType || type == kImportOemTextType)
    result.text = plainText(bytes, type == kImportOemTextType);
  else
    result.text = RtfTextReader(bytes).run();
  result.byteCount = result.text.size() < 0x7FFFFFFF ? static_cast<int>(result.text.size()) : 0x7FFFFFFF;
  result.lineCount = countParagraphs(result.text);
  return result;
}

int extractImportTextFromFile(const std::filesystem::path& path, int type, ImportText& out) {
  out = ImportText{};
  std::string bytes;
  if (files::readWholeFile(path.string(), bytes, files::kDocumentInput) != 0) return rc::kReadFailed;
  out = extractImportText(bytes, type);
  return 0;
}

}  // namespace zeq
