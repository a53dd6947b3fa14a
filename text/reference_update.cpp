#include "text/reference_update.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

#include "platform/codepage/codepage.hpp"
#include "text/element_kind.hpp"
#include "text/line_pair_text.hpp"
#include "text/text_wrap.hpp"

namespace zeq {

namespace {

constexpr std::string_view kLineJoin = "<br>";
constexpr char kHardSpace = static_cast<char>(0xB0);
constexpr int kWrapLines = 160;

bool joinAt(std::string_view s, std::size_t i) { return s.substr(i, kLineJoin.size()) == kLineJoin; }

std::string_view rightTrimmed(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Splits at every "<br>".
std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(kLineJoin, from);
    if (at == std::string_view::npos) {
      lines.push_back(s.substr(from));
      return lines;
    }
    lines.push_back(s.substr(from, at - from));
    from = at + kLineJoin.size();
  }
}

// Marks as long as the text, with "<br>" where the text has it, so that an offset into
// the text is the same offset into the marks. Each marks line is laid under its text line:
// cut where the text line ends, filled with blanks where it is shorter.
std::string alignMarks(std::string_view text, std::string_view marks) {
  const std::vector<std::string_view> textLines = splitLines(text);
  const std::vector<std::string_view> marksLines = splitLines(marks);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < textLines.size(); ++i) {
    if (i > 0) out += kLineJoin;
    const std::string_view under = i < marksLines.size() ? marksLines[i] : std::string_view();
    const std::size_t n = textLines[i].size();
    out += under.substr(0, n);
    if (under.size() < n) out.append(n - under.size(), ' ');
  }
  return out;
}

// Marks for `newText` replacing the span [from, to) of t (m aligned with t). The old
// span's one mark is repeated when every character of it was marked alike; blanks (and
// line joins) of the old span take part only through their own marks: when they all
// carried that mark too, the new blanks get it, else a blank. Mixed marks give blanks.
std::string replacementMarks(std::string_view t, std::string_view m, std::size_t from, std::size_t to,
                             std::string_view newText) {
  char mark = ' ';
  bool marked = false;  // a non-blank character has given `mark`
  bool uniform = true;
  bool blanksAlike = true;
  bool anyBlank = false;
  std::vector<char> blankMarks;
  for (std::size_t i = from; i < to;) {
    if (joinAt(t.substr(0, to), i)) {
      i += kLineJoin.size();
      anyBlank = true;
      blanksAlike = false;  // the join has no mark of its own
      continue;
    }
    if (t[i] == ' ') {
      anyBlank = true;
      blankMarks.push_back(m[i]);
    } else if (!marked) {
      mark = m[i];
      marked = true;
    } else if (m[i] != mark) {
      uniform = false;
    }
    ++i;
  }
  if (!uniform || !marked) return std::string(newText.size(), ' ');
  for (char b : blankMarks) blanksAlike = blanksAlike && b == mark;
  const char blankMark = (!anyBlank || blanksAlike) ? mark : ' ';
  std::string out(newText.size(), mark);
  for (std::size_t i = 0; i < newText.size(); ++i)
    if (newText[i] == ' ') out[i] = blankMark;
  return out;
}

void replaceInBoth(std::string& t, std::string& m, std::size_t from, std::size_t to, std::string_view newText) {
  std::string newMarks = replacementMarks(t, m, from, to, newText);
  t.replace(from, to - from, newText);
  m.replace(from, to - from, newMarks);
}

bool foldedEqual(char a, char b) {
  return foldUpperCaseByte(static_cast<unsigned char>(a)) == foldUpperCaseByte(static_cast<unsigned char>(b));
}

bool continuesWord(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= 0x80 && b <= 0xA5);
}

// Where the old title ends in t (raw offset), when the title shown at [from, from + length)
// is `title` ignoring case, or begins with it and goes on after a word's end. A "<br>"
// inside stands for one blank of the title. npos when it does not match.
std::size_t matchTitle(std::string_view t, std::size_t from, std::size_t length, std::string_view title) {
  const std::size_t end = std::min(t.size(), from + length);
  std::size_t i = from;
  std::size_t k = 0;
  while (k < title.size()) {
    if (i >= end) return std::string_view::npos;
    if (joinAt(t.substr(0, end), i)) {
      if (title[k] != ' ') return std::string_view::npos;
      i += kLineJoin.size();
    } else {
      if (!foldedEqual(t[i], title[k])) return std::string_view::npos;
      ++i;
    }
    ++k;
  }
  if (i < end && continuesWord(t[i]) && !title.empty() && continuesWord(title.back())) return std::string_view::npos;
  return i;
}

// A "<br>" becomes one blank in the text and in the marks at the same place.
void joinLines(std::string& t, std::string& m) {
  std::string text;
  std::string marks;
  text.reserve(t.size());
  marks.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    if (joinAt(t, i)) {
      text += ' ';
      marks += ' ';
      i += kLineJoin.size();
    } else {
      text += t[i];
      marks += i < m.size() ? m[i] : ' ';
      ++i;
    }
  }
  t = std::move(text);
  m = std::move(marks);
}

}  // namespace

std::string newReferenceText(std::string_view oldText, std::string_view newRefID) {
  if (newRefID.empty()) return std::string(oldText);
  if (newRefID.size() <= 5) return std::string(newRefID);
  std::string out(newRefID.substr(0, 2));
  out += kHardSpace;
  out += newRefID.substr(2, 2);
  out += kHardSpace;
  out += newRefID.substr(4);
  return out;
}

ItemWrapWidths itemWrapWidths(int code, int format) {
  const int level =
      code == element_code::kNote ? 1 : std::clamp(code, element_code::kFirstItemLevel, element_code::kLastItemLevel);
  ItemWrapWidths w;
  w.first = 67 - columnStop(format, level);
  w.further = 72 - columnStop(format, level == 1 ? 2 : level);
  return w;
}

UpdateMetaDataReferences::UpdateMetaDataReferences(MyMetaList* list, CListRefIDElement* sectionReferences,
                                                   CMapStringToReferenceID* map)
    : DocExportMetaEmission(0), references(sectionReferences), referenceMap(map) {
  if (list != nullptr) attachList(list, true);
}

UpdateMetaDataReferences::~UpdateMetaDataReferences() = default;

bool UpdateMetaDataReferences::run() { return emitMetaList(0, 1); }

void UpdateMetaDataReferences::formatHeaderLine(std::string& /*out*/, std::string /*text*/, std::string /*marks*/,
                                                int /*hasMarks*/) {}
void UpdateMetaDataReferences::emitHeader(int /*recordMode*/) {}
void UpdateMetaDataReferences::emitParagraph(int /*recordMode*/) { updateCurrentInPlace(); }
void UpdateMetaDataReferences::emitTextLine(int /*code*/, int /*recordMode*/) { updateCurrentInPlace(); }
void UpdateMetaDataReferences::emitPart(int /*recordMode*/) {
  ++partCount;
  updateCurrentInPlace();
}

void UpdateMetaDataReferences::updateCurrentInPlace() {
  if (currentMeta == nullptr) return;
  (void)updateInPlace(*currentMeta);
  textCursor = kNoCursor;
  marksCursor = kNoCursor;
}

void UpdateMetaDataReferences::emitItem(int /*recordMode*/, int /*second*/) {
  if (currentMeta != nullptr) (void)updateElement(*currentMeta);
}

void UpdateMetaDataReferences::endDocument() { settleRecords(); }

bool UpdateMetaDataReferences::replaceCitations(DocMeta& element, std::string& t, std::string& m) {
  if (element.refOccurrences.empty()) return false;

  // Last citation first, so that the earlier positions stay valid. A citation reaching
  // into text already replaced (or outside the text) is left as it is.
  std::vector<RefIDItemInstance*> citations;
  for (SRItemInstance* o : element.refOccurrences)
    if (auto* c = dynamic_cast<RefIDItemInstance*>(o); c != nullptr && c->element != nullptr) citations.push_back(c);
  std::stable_sort(citations.begin(), citations.end(),
                   [](const RefIDItemInstance* a, const RefIDItemInstance* b) { return a->position > b->position; });
  std::size_t untouchedEnd = t.size();  // text from here on has been replaced

  for (RefIDItemInstance* c : citations) {
    RefIDElem& e = *c->element;
    RecordTally& tally = tallyOf(e);
    ++tally.citations;
    c->titleFound = 0;
    if (c->position < 1 || c->length < 0) continue;
    const auto numberFrom = static_cast<std::size_t>(c->position - 1);
    const std::size_t numberTo = numberFrom + static_cast<std::size_t>(c->length);
    if (numberTo > untouchedEnd) continue;

    // The title, which follows the number. The finder's title runs on to the end of the
    // text and may hold later citations already replaced: only the untouched part of it
    // is compared, and only the part that matched is replaced.
    if (!e.newTitle.empty() && c->titlePosition >= 1 && c->titleLength > 0) {
      const auto titleFrom = static_cast<std::size_t>(c->titlePosition - 1);
      const std::size_t titleLength =
          std::min(static_cast<std::size_t>(c->titleLength), untouchedEnd - std::min(untouchedEnd, titleFrom));
      if (titleFrom >= numberTo && titleFrom < untouchedEnd) {
        // The recorded titles are ANSI; the section text is OEM.
        const std::string oldTitle = ansiToOemText(e.title.view());
        const std::size_t titleTo =
            oldTitle.empty() ? std::string::npos : matchTitle(t, titleFrom, titleLength, oldTitle);
        if (titleTo != std::string::npos) {
          replaceInBoth(t, m, titleFrom, titleTo, ansiToOemText(e.newTitle.view()));
          c->titleFound = 1;
          ++tally.titlesReplaced;
          e.updateFlags |= 2;
        }
      }
    }

    const std::string_view oldNumber = std::string_view(t).substr(numberFrom, numberTo - numberFrom);
    const std::string newNumber = newReferenceText(oldNumber, e.newRefID.view());
    if (newNumber != oldNumber) {
      replaceInBoth(t, m, numberFrom, numberTo, newNumber);
      e.updateFlags |= 1;
    }
    untouchedEnd = numberFrom;
  }
  return true;
}

bool UpdateMetaDataReferences::updateInPlace(DocMeta& element) {
  std::string t = element.text;
  std::string m = alignMarks(t, element.marks);
  if (!replaceCitations(element, t, m)) return false;
  // m has its line joins where t has them: both split the same way. Marks may reach past
  // their line's text (a paragraph title's underlined field): a line that kept its text
  // keeps its marks as they were, and a changed one keeps that reach after its new end.
  // When a replaced title took a line join with it, the lines no longer pair up and the
  // marks under the text are all there is.
  const std::vector<std::string_view> textLines = splitLines(t);
  const std::vector<std::string_view> marksLines = splitLines(m);
  const std::vector<std::string_view> oldText = splitLines(element.text);
  const std::vector<std::string_view> oldMarks = splitLines(element.marks);
  const bool paired = oldText.size() == textLines.size();
  std::string text;
  std::string marks;
  for (std::size_t i = 0; i < textLines.size(); ++i) {
    if (i > 0) {
      text += kLineJoin;
      marks += kLineJoin;
    }
    const std::string_view line = rightTrimmed(textLines[i]);
    text += line;
    const std::string_view before = paired && i < oldMarks.size() ? oldMarks[i] : std::string_view();
    if (paired && textLines[i] == oldText[i]) {
      marks += before;
      continue;
    }
    std::string lineMarks(rightTrimmed(i < marksLines.size() ? marksLines[i] : std::string_view()));
    if (paired && before.size() > oldText[i].size()) {
      lineMarks.resize(std::max(lineMarks.size(), line.size()), ' ');
      lineMarks += before.substr(oldText[i].size());
    }
    marks += rightTrimmed(lineMarks);
  }
  // Lines without a mark give no marks at all, as the element was built.
  bool anyMark = false;
  for (std::string_view line : splitLines(marks)) anyMark = anyMark || !line.empty();
  if (!anyMark) marks.clear();
  element.setTexts(text, marks);
  return true;
}

bool UpdateMetaDataReferences::updateElement(DocMeta& element) {
  std::string t = element.text;
  std::string m = alignMarks(t, element.marks);
  if (!replaceCitations(element, t, m)) return false;

  joinLines(t, m);
  const ItemWrapWidths widths = itemWrapWidths(element.code, formatIndex());
  const WrapLayout layout = wrapTextCuts(t, widths.first, widths.further, 1, kWrapLines, 1);
  std::string text;
  std::string marks;
  for (std::size_t i = 0; i < layout.cuts.size(); ++i) {
    const WrapCut& cut = layout.cuts[i];
    const std::string_view line = rightTrimmed(std::string_view(t).substr(cut.offset, cut.length));
    std::string lineMarks(std::string_view(m).substr(cut.offset, line.size()));
    // '~' marks nothing: blanked in place, never removed, so no later mark moves.
    std::replace(lineMarks.begin(), lineMarks.end(), '~', ' ');
    if (i > 0) {
      text += kLineJoin;
      marks += kLineJoin;
    }
    text += line;
    marks += rightTrimmed(lineMarks);
  }
  element.setTexts(text, marks);
  return true;
}

UpdateMetaDataReferences::RecordTally& UpdateMetaDataReferences::tallyOf(RefIDElem& record) {
  for (RecordTally& t : tallies_)
    if (t.record == &record) return t;
  tallies_.push_back({&record, 0, 0});
  return tallies_.back();
}

void UpdateMetaDataReferences::settleRecords() {
  std::vector<RefIDElem*> records;
  for (const RecordTally& t : tallies_) records.push_back(t.record);
  const auto note = [&records](RefIDElem* r) {
    if (r != nullptr && std::find(records.begin(), records.end(), r) == records.end()) records.push_back(r);
  };
  if (references != nullptr)
    for (RefIDElem* r : *references) note(r);
  if (referenceMap != nullptr) {
    auto pos = referenceMap->startPosition();
    std::string key;
    RefIDElem* r = nullptr;
    while (pos) {
      referenceMap->getNextAssoc(pos, key, r);
      note(r);
    }
  }
  for (RefIDElem* r : records) {
    bool all = false;
    if (!r->occurrences.empty()) {
      // Every citation the record lists, also those of elements this pass did not reach.
      all = true;
      for (SRItemInstance* o : r->occurrences) {
        const auto* c = dynamic_cast<const RefIDItemInstance*>(o);
        all = all && c != nullptr && c->titleFound == 1;
      }
    } else {
      // A record that no longer lists its citations: what this pass saw of them.
      const RecordTally& t = tallyOf(*r);
      all = t.citations > 0 && t.titlesReplaced == t.citations;
    }
    r->titleFound = all ? 1 : 0;
  }
}

}  // namespace zeq
