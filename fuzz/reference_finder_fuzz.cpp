// Any bytes as one item text. The first byte picks the item level, the search end the
// callers pass, the kind of made-up new numbers and titles, and how the marks are laid;
// the rest is the text, "<br>" line joins and all. Both citation finders are run to the
// end of the text: every search must stop, and everything it reports must lie inside the
// text. Then the item is updated with made-up new numbers and titles for every citation
// found, and its text and marks must still split into the same number of lines.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/cross_index_records.hpp"
#include "text/reference_finders.hpp"
#include "text/reference_update.hpp"
#include "text/structure_list.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

constexpr int kCallersEnd = 9999;
constexpr std::string_view kLineJoin = "<br>";

std::size_t countJoins(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t at = s.find(kLineJoin); at != std::string_view::npos; at = s.find(kLineJoin, at + 1)) ++n;
  return n;
}

std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  for (std::size_t at = s.find(kLineJoin); at != std::string_view::npos; at = s.find(kLineJoin, from)) {
    lines.push_back(s.substr(from, at - from));
    from = at + kLineJoin.size();
  }
  lines.push_back(s.substr(from));
  return lines;
}

bool inside(std::string_view text, const char* p) { return p >= text.data() && p < text.data() + text.size(); }

// A 1-based span [position, position + length) that lies in the text.
bool spanInside(std::string_view text, std::int32_t position, std::int32_t length) {
  return position >= 1 && length >= 0 &&
         static_cast<std::size_t>(position - 1) + static_cast<std::size_t>(length) <= text.size();
}

// Marks for the text, line by line: bold under capitals, underline under digits, blank
// elsewhere; with `shortLines` each marks line stops halfway, as a right-trimmed marks line
// does, so that the update has to lay the marks under the text again.
std::string marksFor(std::string_view text, bool shortLines) {
  std::string marks;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(kLineJoin, from);
    const std::string_view line = text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
    const std::size_t n = shortLines ? line.size() / 2 : line.size();
    for (std::size_t i = 0; i < n; ++i) {
      const char c = line[i];
      marks += (c >= 'A' && c <= 'Z') ? '*' : (c >= '0' && c <= '9') ? '_' : ' ';
    }
    if (at == std::string_view::npos) return marks;
    marks += kLineJoin;
    from = at + kLineJoin.size();
  }
}

struct Found {
  zeq::ReferenceMatch match;
  std::string title;
};

// Every section-number citation from the start to the end, each search starting after the
// last one as the compilation does.
std::vector<Found> findAllReferences(std::string_view text, int end) {
  std::vector<Found> found;
  int start = 1;
  for (std::size_t searches = 0;; ++searches) {
    require(searches <= text.size() + 1);  // each search moves on, so this many at most
    Found f;
    int reached = end;
    const char* at = zeq::findReferenceID(text, f.title, start, &reached, &f.match);
    if (at == nullptr) break;
    const zeq::ReferenceMatch& m = f.match;
    require(inside(text, at));
    require(m.position >= start && spanInside(text, m.position, m.length) && m.length > 0);
    require(at == text.data() + (m.position - 1));
    if (m.titlePosition != 0) {
      require(spanInside(text, m.titlePosition, m.titleLength));
      require(m.titlePosition > m.position);
    }
    require(f.title.size() <= static_cast<std::size_t>(zeq::kMaxReferenceTitle));
    require(reached >= 0 && static_cast<std::size_t>(reached) <= text.size());
    start = std::max({reached, m.position + 1, start + 1});
    found.push_back(std::move(f));
    if (static_cast<std::size_t>(start) > text.size()) break;
  }
  return found;
}

void findAllStandards(std::string_view text, int end) {
  int start = 1;
  for (std::size_t searches = 0;; ++searches) {
    require(searches <= text.size() + 1);
    zeq::StandardMatch m;
    const char* at = zeq::findStandardInText(text, start, &end, &m);
    if (at == nullptr) break;
    require(inside(text, at));
    require(m.position >= start && spanInside(text, m.position, m.length));
    start = std::max(m.position + std::max(m.length, 1), start + 1);
    if (static_cast<std::size_t>(start) > text.size()) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 16)) return 0;
  const std::uint8_t flags = data[0];
  // The text in a block of its own size, so that a read past it is a finding.
  const std::vector<char> bytes(data + 1, data + size);
  static const char none = 0;
  const std::string_view text(bytes.empty() ? &none : bytes.data(), bytes.size());
  const int end = (flags & 0x10) ? kCallersEnd : static_cast<int>(text.size());

  const std::vector<Found> references = findAllReferences(text, end);
  findAllStandards(text, end);

  // One item of the level the first byte picks (0 stands for a note), with its citations
  // as the compilation makes them.
  const int level = flags & 0x0F;
  zeq::MyMetaList list;
  auto item = std::make_unique<zeq::DocMeta>(level == 0 ? -1 : std::min(level, 11), zeq::meta_layout::kRPar,
                                             level == 0 ? "" : ".1", "");
  item->setTexts(text, marksFor(text, (flags & 0x20) != 0));
  zeq::DocMeta* e = list.addTail(std::move(item));

  zeq::CListRefIDElement section;
  section.ownsElements = true;
  zeq::CMapStringToReferenceID map;
  for (const Found& f : references) {
    const zeq::ReferenceMatch& m = f.match;
    const std::string key(text.substr(static_cast<std::size_t>(m.position - 1), static_cast<std::size_t>(m.length)));
    zeq::RefIDElem* r = nullptr;
    if (!map.lookup(key, r)) {
      r = new zeq::RefIDElem(key);
      // Made-up new numbers: six digits (spaced in the text), five or fewer, or none.
      switch ((flags >> 6) & 3) {
        case 0: r->newRefID = key.substr(0, 5) + "0"; break;
        case 1: r->newRefID = "1234"; break;
        case 2: r->newRefID = ""; break;
        default: r->newRefID = std::string(14, '9'); break;
      }
      // Titles: the start of the title found here (so that some match), a new title that
      // differs in length.
      r->title = f.title.substr(0, f.title.size() / 2 + 1);
      if (section.size() % 2 == 0) r->newTitle = "NEW TITLE OF " + key;
      section.add(r);
      map.setAt(key, r);
    }
    auto c = std::make_unique<zeq::RefIDItemInstance>();
    c->position = m.position;
    c->length = m.length;
    c->titlePosition = m.titlePosition;
    c->titleLength = m.titleLength;
    c->element = r;
    c->docMeta = e;
    zeq::SRItemInstance* held = e->refOccurrences.addOwned(std::move(c));
    r->occurrences.addBorrowed(held);
    ++r->count;
  }

  const std::string oldText = e->text;
  const std::string oldMarks = e->marks;
  {
    zeq::UpdateMetaDataReferences update(&list, &section, &map);
    require(update.run());
  }
  require(countJoins(e->text) == countJoins(e->marks));
  if (!references.empty()) {
    // Re-wrapped: every marks line lies under its text line.
    const std::vector<std::string_view> textLines = splitLines(e->text);
    const std::vector<std::string_view> marksLines = splitLines(e->marks);
    require(textLines.size() == marksLines.size());
    for (std::size_t i = 0; i < textLines.size(); ++i) require(marksLines[i].size() <= textLines[i].size());
  }
  if (references.empty()) require(e->text == oldText && e->marks == oldMarks);
  for (zeq::RefIDElem* r : section) {
    require(r->titleFound <= 1);
    bool all = true;
    for (zeq::SRItemInstance* o : r->occurrences) all = all && static_cast<zeq::RefIDItemInstance*>(o)->titleFound == 1;
    require(r->titleFound == (all ? 1 : 0));
    r->occurrences.clear();  // the citations go with the element list
  }
  return 0;
}
