/*
 * Implements the elements that stand inside a line of text: language texts, sub- and superscripts,
 * fractions, options, actions and references. Constructors read the content and, through the
 * owning paragraph, share the language context, the list of references and the flag that a section
 * title may follow. Output then goes three ways: outputTo lays text out through a formatter,
 * printText writes raw text to a line sink, and walkOwnEvents reports start and end events.
 * Several elements first lay a child out into a line record and read the characters back from its
 * cells. A global active selection decides which classified elements are left out.
 */
#include "model/inline_elements.hpp"

#include <algorithm>
#include <cstdint>

#include "model/element_layout.hpp"
#include "model/line_layout.hpp"
#include "model/model_trace.hpp"
#include "model/paragraph_elements.hpp"
#include "model/sgml_parser.hpp"
#include "model/standard_numbers.hpp"
#include "platform/codepage/codepage.hpp"

namespace zeq {

namespace {

constexpr int kEngId = 55;
constexpr int kFrId = 56;
constexpr int kDelId = 168;  // deleted text: never output
constexpr int kActionId = 60;
constexpr int kEmptyId = 61;
constexpr int kOptionsId = 62;
constexpr std::size_t kTitleLimit = 140;

// Elements an `eng` or `fr` element leaves out when the selection does.
bool filteredByPrivacy(int tagId) { return tagId == kActionId || tagId == kEmptyId || tagId == kOptionsId; }

// Returns a view into the caller's characters, so the text must outlive the result. Text made up
// of nothing but c gives an empty view.
std::string_view trimmedOf(std::string_view text, char c) {
  const std::size_t first = text.find_first_not_of(c);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(c);
  return text.substr(first, last - first + 1);
}

// Elements after which blanks before a punctuation mark are dropped: the references
// (49-52), `action` (60) and `empty` (61).
bool gluesPunctuation(int tagId) { return (tagId >= 49 && tagId <= 52) || tagId == 60 || tagId == 61; }

// The text without its leading blanks when they are followed by one of ".,;:".
std::string_view withoutBlanksBeforePunctuation(std::string_view text) {
  // "  , and" becomes ", and", while "  and" and text of blanks alone come back unchanged.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == 0 || first == std::string_view::npos) return text;
  const char c = text[first];
  if (c == '.' || c == ',' || c == ';' || c == ':') return text.substr(first);
  return text;
}

}  // namespace

// Null when the element has no owner or the owner is not a Para, so callers must test the result
// before using it.
Para* paragraphOf(const Tag& element) { return dynamic_cast<Para*>(element.owner()); }

std::string oemToAnsiTitle(std::string_view oem, std::size_t limit) {
  static const ANSI_OEM_Cnvrt tables;
  std::string out;
  for (char c : oem) {
    // The limit counts converted characters; those that convert to 0 are dropped and use up none
    // of it.
    if (out.size() >= limit) break;
    const char ansi = tables.toAnsi(c);
    if (ansi != 0) out.push_back(ansi);
  }
  return out;
}

// Reading is deferred so that the paragraph knows the language before the children are built:
// Refph asks for this context in its constructor. Afterwards it is set to 2, which stands for
// neither language.
EFText::EFText(TagSource& source, int tagId, Tag* parent) : Tag(source, tagId, parent, nullptr, DeferRead{}) {
  Para* paragraph = paragraphOf(*this);
  if (paragraph != nullptr) paragraph->setLanguageContext(tagId == kEngId ? 0 : 1);
  readChildren(source);
  if (paragraph != nullptr) paragraph->setLanguageContext(2);
}

// Actions are built here because a section reference and its title may sit in two neighbouring
// actions with a "-" between them. titleState_ follows this: 0 is idle, 1 means an action held a
// reference still without a title, 2 means the dash has been seen and the next action may supply
// the title.
int EFText::addChildElement(TagSource& source, int tagId) {
  if (tagId != kActionId) return addChild(source, tagId);
  // The constructor reads the whole action and updates the paragraph's title flag, so titlePending
  // must not be tested before this.
  auto action = std::make_unique<Action>(source, tagId, this);
  Action& added = *action;
  appendChild(std::move(action));
  addChildStats(added);

  Para* paragraph = paragraphOf(*this);
  if (paragraph == nullptr) return 1;
  // The paragraph's first reference in this text's own language: in a bilingual
  // paragraph the English and the French citation each take their own title.
  RefIDElem* reference = paragraph->firstReferenceIn(this->tagId() == kEngId ? 0 : 1);
  const bool untitled = reference != nullptr && reference->title.empty();
  if (paragraph->titlePending()) {
    // The action held a section reference; its title may follow after a "-".
    if (titleState_ == 0 && untitled) titleState_ = 1;
  } else if (titleState_ == 2) {
    // For "[5.2] - [Scope]", with brackets marking actions, the first action moves the state to 1
    // and the dash to 2. The second holds no reference, so its last text, "Scope", becomes the
    // title and the state returns to 0.
    const ChildList* children = added.children();
    if (children != nullptr) {
      if (const Text* last = children->back().text(); last != nullptr && untitled)
        reference->title = oemToAnsiTitle(last->getString(), kTitleLimit);
      titleState_ = 0;
    }
  }
  return 1;
}

void EFText::textTaken(const Text& text) {
  // Blanks around the dash do not matter. Other text leaves the state as it is, so a dash may
  // still come later.
  if (titleState_ == 1 && trimmedOf(text.getString(), ' ') == "-") titleState_ = 2;
}

int EFText::walkOwnEvents(ExportEventSink& sink, int) {
  std::optional<std::string> attributes;
  if (pool() != nullptr && attrCount() > 0) {
    attributes.emplace();
    // Attributes are numbered from 1. Two of them give one string such as a="1" b="2", with a
    // blank between the pairs.
    for (int i = 1; i <= attrCount(); ++i) {
      std::string name;
      std::string value;
      getAttributeAt(*pool(), this->attributes(), i, name, value);
      if (i > 1) *attributes += ' ';
      *attributes += name + "=\"" + value + "\"";
    }
  }
  if (attributes) {
    sink.event(1, tagId(), *attributes, std::nullopt);
  } else {
    sink.event(1, tagId(), std::nullopt, std::nullopt);
  }
  walkEvents(sink, 1, nullptr);
  return sink.event(2, tagId(), std::nullopt, std::nullopt);
}

// Any language other than 0 and 1 matches neither text, so outputTo and printText then produce
// nothing.
bool EFText::inLanguage(int language) const {
  return (language == 0 && tagId() == kEngId) || (language == 1 && tagId() == kFrId);
}

// The walk shared by outputTo and printText, so that both leave out the same children and drop the
// same blanks.
template <typename TextFn, typename ElementFn>
void EFText::forOutputChildren(TextFn text, ElementFn element) {
  int previousId = 0;  // the element just before, 0 after character data
  for (TagNode& node : children_) {
    if (const Text* t = node.text()) {
      if (gluesPunctuation(previousId)) {
        const std::string_view kept = withoutBlanksBeforePunctuation(t->getString());
        // Characters are removed only from the front, so a different size is enough to show that
        // the text changed.
        if (kept.size() != t->getString().size()) {
          // This Text is a temporary, so the callback must use it at once and not keep its
          // address.
          text(Text(kept));
          previousId = 0;
          continue;
        }
      }
      text(*t);
      previousId = 0;
      continue;
    }
    Tag& child = *node.element();
    // Set before the skips below, so a child that is left out still counts: an omitted action
    // followed by " ." gives ".", with no stray blank.
    previousId = child.tagId();
    if (child.tagId() == kDelId) continue;
    if (filteredByPrivacy(child.tagId()) && skipInlineByPrivacy(child.privacyClass())) continue;
    element(child);
  }
}

void EFText::outputTo(int language, LineFormatter& formatter, PrintCallback& cb) {
  if (!inLanguage(language)) return;
  forOutputChildren([&](const Text& t) { t.outputTo(formatter, cb); },
                    [&](Tag& child) { child.outputTo(language, formatter, cb); });
}

void EFText::printText(int language, ExportLineSink* sink, ExportLineSink* second) {
  if (!inLanguage(language)) return;
  // The second sink is used only when the first is null; text is never written to both.
  ExportLineSink* out = sink != nullptr ? sink : second;
  forOutputChildren(
      [&](const Text& t) {
        if (out != nullptr) t.printRaw(*out);
      },
      [&](Tag& child) { child.printText(language, sink, second); });
}

}  // namespace zeq

namespace zeq {

namespace {

constexpr char kPilcrow = static_cast<char>(text_char::kPilcrowPad);
constexpr int kSubId = 58;
constexpr int kNumeratorId = 74;  // `nu`

// Set and restored by ActiveSelection. While it is null no element is left out.
ParseSelection* g_activeSelection = nullptr;

void layOut(std::string_view chars, LineFormatter& formatter, PrintCallback& cb) {
  Text(chars).outputTo(formatter, cb);
}

void writeRaw(std::string_view chars, ExportLineSink* sink, ExportLineSink* second) {
  ExportLineSink* out = sink != nullptr ? sink : second;
  if (out != nullptr) Text(chars).printRaw(*out);
}

std::string_view trimmedBlanks(std::string_view text) { return trimmedOf(text, ' '); }

// Small digits of the section editor's font, by character ('0'-'9', then '-').
constexpr std::uint8_t kSubscript[11] = {0xAA, 0xA9, 0xA8, 0xA7, 0xA6, 0xA5, 0xA4, 0xAF, 0xAE, 0xAD, ' '};
// '6' has the glyph of '8' in that font's table; kept as the font gives it.
constexpr std::uint8_t kSuperscript[11] = {0xE0, 0xE1, 0xFD, 0xFC, 0xE4, 0xE5, 0xE8, 0xE7, 0xE8, 0xE9, 0xE2};

// The small form of `c`, or -1 when the font has none.
int smallForm(const std::uint8_t (&map)[11], char c) {
  // The digits use entries 0 to 9 by value and '-' uses entry 10. Entries are unsigned bytes, so
  // -1 cannot be mistaken for one of them.
  if (c >= '0' && c <= '9') return map[c - '0'];
  if (c == '-') return map[10];
  return -1;
}

constexpr std::uint8_t kDegree = 0xF8;

}  // namespace

// Remembers the selection it replaces, so guards may be nested as long as they end in reverse
// order. The selection is held by address and must outlive the guard.
ActiveSelection::ActiveSelection(ParseSelection& selection) : previous_(g_activeSelection) {
  g_activeSelection = &selection;
}
ActiveSelection::~ActiveSelection() { g_activeSelection = previous_; }
ParseSelection* activeSelection() { return g_activeSelection; }

// Has a side effect: each true result adds one to the selection's count of skipped elements, so
// call it once for each omission. Options that EFText keeps are asked again in outputPieces, but
// the answer is false both times and adds nothing.
bool skipInlineByPrivacy(int privacyClass) {
  ParseSelection* selection = g_activeSelection;
  // Selection 0 keeps every element, and unclassified or neutral elements are never left out.
  if (selection == nullptr || selection->selection() == 0) return false;
  if (privacyClass == privacy::kNone || privacyClass == privacy::kUnclassified) return false;
  if (privacyClass == selection->selection()) return false;
  ++selection->skippedInlineElements();
  return true;
}

// --- SubSuper ---

std::string SubSuper::outputText() {
  std::string accumulator;
  // Depth 0 limits the search to text held directly by this element; nested elements are not
  // entered. Id filter 0 accepts the text whatever the tag.
  const std::string text = collectText(*this, 0, 0, tagId(), false, accumulator).getString();
  if (text.empty()) return {};
  std::string out(1, kPilcrow);
  // Any id other than kSubId is treated as superscript.
  if (tagId() == kSubId) {
    for (char c : text) {
      if (c == ' ') continue;
      const int small = smallForm(kSubscript, c);
      if (small < 0) {
        traceLine(traceFormat("   NOTE: SubSuper::outputTo - Subscript '%c' not supported; using full-size.", c));
        out.push_back(c);
      } else {
        out.push_back(static_cast<char>(small));
      }
    }
    return out;
  }
  // Trimming lets " o " count as a single character, as the blanks would be dropped anyway.
  const std::string_view single = trimmedBlanks(text);
  if (single.size() == 1 && text.find('o') != std::string::npos) {
    out.push_back(static_cast<char>(kDegree));
    return out;
  }
  // Tested before the digit loop, so a lone "0" becomes a degree sign while the 0 in "10" still
  // gets its small form.
  if (single.size() == 1 && text.find('0') != std::string::npos) {
    traceLine("   NOTE: SubSuper::outputTo - Found superscript '0', changed to 'o' (degree).");
    out.push_back(static_cast<char>(kDegree));
    return out;
  }
  for (char c : text) {
    if (c == ' ') continue;
    const int small = smallForm(kSuperscript, c);
    if (small < 0) {
      traceLine(traceFormat("   NOTE: SubSuper::outputTo - Superscript '%c' not supported; using full-size.", c));
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(small));
    }
  }
  return out;
}

void SubSuper::outputTo(int, LineFormatter& formatter, PrintCallback& cb) {
  const std::string text = outputText();
  // An element without text lays out nothing, not even the pad that otherwise comes first.
  if (!text.empty()) layOut(text, formatter, cb);
}

void SubSuper::printText(int, ExportLineSink* sink, ExportLineSink* second) {
  const std::string text = outputText();
  if (!text.empty()) writeRaw(text, sink, second);
}

// --- Fraction ---

std::string Fraction::outputText() {
  std::string numerator;
  std::string denominator;
  // Text directly inside the fraction is passed over. The `nu` child fills the numerator and any
  // other element the denominator; if several fill the same part, the last one with text wins.
  for (TagNode& node : children_) {
    Tag* child = node.element();
    if (child == nullptr) continue;
    std::string accumulator;
    // The characters are copied into a string because the Text returned by collectText is a
    // temporary.
    const std::string found = collectText(*child, 0, kMaxTagNesting, child->tagId(), false, accumulator).getString();
    if (found.empty()) continue;
    (child->tagId() == kNumeratorId ? numerator : denominator) = std::string(trimmedBlanks(found));
  }
  // Brackets keep a compound part together: "a+b" over "2" gives "(a+b) / 2", while "1" over "2"
  // stays "1 / 2".
  auto part = [](const std::string& p) {
    if (!p.empty() && p.find_first_of(" +-*/()x") != std::string::npos) return "(" + p + ")";
    return p;
  };
  return part(numerator) + " / " + part(denominator);
}

void Fraction::outputTo(int, LineFormatter& formatter, PrintCallback& cb) { layOut(outputText(), formatter, cb); }

// --- Options, Action ---

Options::Options(TagSource& source, int tagId, Tag* parent) : Options(source, tagId, parent, DeferRead{}) {
  readChildren(source);
}

// Leaves the children unread, so a derived constructor can prepare the paragraph first. The
// formatter's address is kept because printText is given none, so the formatter must outlive this
// element.
Options::Options(TagSource& source, int tagId, Tag* parent, DeferRead)
    : Tag(source, tagId, parent, nullptr, DeferRead{}), formatter_(&source.formatter()) {
  classifyPrivacy(true);
}

// The flag is cleared before the children are read, so if it is set afterwards, a section
// reference inside this very action set it. Only then is the action's last text taken as a title.
Action::Action(TagSource& source, int tagId, Tag* parent) : Options(source, tagId, parent, DeferRead{}) {
  Para* paragraph = paragraphOf(*this);
  if (paragraph != nullptr) paragraph->clearTitlePending();
  readChildren(source);
  if (paragraph == nullptr || !paragraph->titlePending() || children_.empty()) return;
  const Text* last = children_.back().text();
  const std::vector<RefIDElem*>& references = paragraph->referenceList();
  if (last == nullptr || references.empty()) return;
  // "<number> - <title>": the title is what follows the dash.
  std::string_view title = trimmedOf(last->getString(), ' ');
  // The searches return npos when nothing else is left, and remove_prefix must not go past the
  // end, hence the min. " - Scope " is trimmed to "- Scope" and ends as "Scope"; a lone "-" gives
  // an empty title.
  title.remove_prefix(std::min(title.find_first_not_of('-'), title.size()));
  title.remove_prefix(std::min(title.find_first_not_of(' '), title.size()));
  // The last reference in the list is the most recent one, so with several in one action the title
  // goes to the last.
  RefIDElem* reference = references.back();
  reference->title = oemToAnsiTitle(title, kTitleLimit);
  // The occurrence points at the text its title was taken from.
  if (!reference->occurrences.empty()) {
    if (auto* occurrence = dynamic_cast<RefIDItemInstance*>(reference->occurrences[reference->occurrences.size() - 1]))
      occurrence->textNode = const_cast<Text*>(last);
  }
}

// Returns the opening bracket, one piece for each child that has text, and the closing bracket.
// When the selection leaves the element out the list is empty, so no brackets appear either.
std::vector<std::string> Options::outputPieces(int language, LineFormatter& formatter) {
  std::vector<std::string> pieces;
  if (skipInlineByPrivacy(privacyClass())) return pieces;
  pieces.push_back(std::string{kPilcrow, '[', kPilcrow});
  const std::size_t count = children_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const ElementLine lent(formatter);
    LineRecord& record = *lent;
    PrintNULL null;
    if (const Text* text = children_[i].text()) {
      layoutElementToLine(formatter, *text, record, null);
    } else {
      layoutElementToLine(formatter, *children_[i].element(), record, language, null);
    }
    std::string chars;
    getTextFromAtr(chars, record.cells, record.count);
    // A view into chars, which ends with this pass of the loop; emplace_back below copies it into
    // a string of its own.
    std::string_view piece = trimmedBlanks(chars);
    // Where two choices meet, their pads would leave a gap in the bracket.
    if (i > 0) {
      while (!piece.empty() && piece.front() == kPilcrow) piece.remove_prefix(1);
    }
    // Of three choices the first loses its trailing pads, the middle one both sides and the last
    // its leading pads. Pads next to the brackets stay.
    if (i + 1 < count) {
      while (!piece.empty() && piece.back() == kPilcrow) piece.remove_suffix(1);
    }
    if (!piece.empty()) pieces.emplace_back(piece);
  }
  pieces.push_back(std::string{kPilcrow, ']', kPilcrow});
  return pieces;
}

void Options::outputTo(int language, LineFormatter& formatter, PrintCallback& cb) {
  for (const std::string& piece : outputPieces(language, formatter)) layOut(piece, formatter, cb);
}

void Options::printText(int language, ExportLineSink* sink, ExportLineSink* second) {
  for (const std::string& piece : outputPieces(language, *formatter_)) writeRaw(piece, sink, second);
}

int Options::walkOwnEvents(ExportEventSink& sink, int) {
  std::string value;
  // The attribute is reported only when the element was also classed as private or public;
  // otherwise the start event carries no attribute.
  if (getAttribute("PRIVPUB", value) != 0 &&
      (privacyClass() == privacy::kPrivate || privacyClass() == privacy::kPublic)) {
    sink.event(1, tagId(), "privpub", value);
  } else {
    // Also with other attributes: the end event below must close a started element.
    sink.event(1, tagId(), std::nullopt, std::nullopt);
  }
  walkEvents(sink, 1, nullptr);
  return sink.event(2, tagId(), std::nullopt, std::nullopt);
}

// --- Refph ---

namespace {
constexpr int kSectRefId = 49;
constexpr int kTermRefId = 50;
constexpr int kStandRefId = 51;
constexpr int kWrapperId = 52;

// Trailing pads always go, leading ones only on request: standard numbers lose both, section
// numbers just the trailing ones.
std::string_view withoutPads(std::string_view text, bool leading) {
  const char pad = static_cast<char>(text_char::kPilcrowPad);
  while (leading && !text.empty() && text.front() == pad) text.remove_prefix(1);
  while (!text.empty() && text.back() == pad) text.remove_suffix(1);
  return text;
}
}  // namespace

// The object itself carries the wrapper id, and the real reference becomes its single child with
// its own tag id. Later methods choose what to do by the child's id. A standard or section
// reference is also registered with the paragraph here, if there is one.
Refph::Refph(TagSource& source, int tagId, Tag* parent) : Tag(kWrapperId, parent), formatter_(&source.formatter()) {
  auto wrapped = std::make_unique<Tag>(source, tagId, this, nullptr);
  Tag& child = *wrapped;
  appendChild(std::move(wrapped));

  Para* paragraph = paragraphOf(*this);
  if (paragraph == nullptr) return;
  const bool inPart1 = paragraph->partNumberOf() == 1;
  std::string attribute;
  if (tagId == kStandRefId && child.getAttribute("IDREF", attribute) != 0) {
    const int context = paragraph->languageContextOf();
    const CMapStringToStandSummary* standards = paragraph->standardsMapOf();
    // A standard is registered only while the language context equals the value held by the map,
    // so one cited in both language texts is not taken from each.
    if (standards != nullptr && context == standards->getValue()) {
      const ElementLine lent(source.formatter());
      LineRecord& record = *lent;
      PrintNULL null;
      layoutElementToLine(source.formatter(), child, record, context, null);
      std::string number;
      if (normalizeStandardNumber(number, record, attribute) != 0) {
        const std::string_view kept = withoutPads(number, true);
        if (!kept.empty()) paragraph->registerStandard(kept, attribute, inPart1);
      }
      // Counted even when no usable number was found, as the section counter below is.
      ++stdRefs_;
    }
    // A reference in `eng` adds one and one in `fr` takes one away; context 2, outside both,
    // changes nothing.
    if (context == 0) ++langRefBalance_;
    if (context == 1) --langRefBalance_;
  } else if (tagId == kSectRefId && child.getAttribute("RID", attribute) != 0) {
    // Tells the enclosing Action or EFText that a title may follow. It is set before the number is
    // read, so it holds even if that fails.
    paragraph->setTitlePending();
    const int context = paragraph->languageContextOf();
    const ElementLine lent(source.formatter());
    LineRecord& record = *lent;
    PrintNULL null;
    layoutElementToLine(source.formatter(), child, record, context, null);
    std::string number;
    if (sectionNumberFromCells(number, record) != 0) {
      const std::string_view kept = withoutPads(number, false);
      if (!kept.empty()) {
        // Null when the reference is empty or starts with an element instead of character data.
        Text* node = child.childList().empty() ? nullptr : child.childList().front().text();
        paragraph->appendReference(paragraph->registerReference(context, kept, node, &child, inPart1), context);
      }
    }
    ++sectRefs_;
  }
}

Tag* Refph::reference() const { return children_.empty() ? nullptr : children_.front().element(); }

Tag* Refph::tracedReference() const {
  Tag* child = reference();
  if (child == nullptr) traceLine("Refph::outputTo - No childlist defined!");
  return child;
}

// Empty when there is no child, no IDREF attribute or no number that can be normalised; the
// callers then output nothing. The child is laid out in language 0 whatever language is being
// output.
std::string Refph::standardNumber(LineFormatter& formatter) {
  Tag* child = reference();
  std::string organisation;
  if (child == nullptr || child->getAttribute("IDREF", organisation) == 0) return {};
  const ElementLine lent(formatter);
  LineRecord& record = *lent;
  PrintNULL null;
  layoutElementToLine(formatter, *child, record, 0, null);
  std::string number;
  if (normalizeStandardNumber(number, record, organisation) == 0) return {};
  return number;
}

// Section and term references print themselves, whereas a standard's text is replaced by its
// normalised number. Any other child prints nothing.
void Refph::outputTo(int language, LineFormatter& formatter, PrintCallback& cb) {
  Tag* child = tracedReference();
  if (child == nullptr) return;
  switch (child->tagId()) {
    case kSectRefId:
    case kTermRefId: child->outputTo(language, formatter, cb); break;
    case kStandRefId:
      if (const std::string number = standardNumber(formatter); !number.empty()) layOut(number, formatter, cb);
      break;
    default: break;
  }
}

void Refph::printText(int language, ExportLineSink* sink, ExportLineSink* second) {
  Tag* child = tracedReference();
  if (child == nullptr) return;
  switch (child->tagId()) {
    case kSectRefId:
    case kTermRefId: child->printText(language, sink, second); break;
    case kStandRefId:
      if (const std::string number = standardNumber(*formatter_); !number.empty()) writeRaw(number, sink, second);
      break;
    default: break;
  }
}

int Refph::walkOwnEvents(ExportEventSink& sink, int) {
  Tag* child = tracedReference();
  if (child == nullptr) return 0;
  // Events carry the child's id, not the wrapper's. For section and term references the start and
  // end are sent here around the child's own walk; a standard's walk is left wholly to the child.
  switch (child->tagId()) {
    case kSectRefId:
    case kTermRefId:
      startEventWithFirstAttribute(*child, sink);
      child->walkOwnEvents(sink, 1);
      return sink.event(2, child->tagId(), std::nullopt, std::nullopt);
    case kStandRefId: return child->walkOwnEvents(sink, 1);
    default: return 0;
  }
}

// --- Empty, ProcInst ---

void Empty::outputTo(int, LineFormatter& formatter, PrintCallback& cb) { layOut("[______]", formatter, cb); }

void Empty::printText(int, ExportLineSink* sink, ExportLineSink* second) { writeRaw("[______]", sink, second); }

void ProcInst::outputTo(int, LineFormatter& formatter, PrintCallback& cb) {
  // The pad only separates from what is already on the line, so an empty line gets none.
  if (formatter.line().count > 0) layOut(std::string(1, kPilcrow), formatter, cb);
}

// --- numbers read back from laid-out lines ---

int normalizeStandardNumber(std::string& result, const LineRecord& record, std::string_view organisation) {
  // Returns 0 with an empty result when the cell count is out of range, else 1. An organisation of
  // group 0 gets its text back just as read.
  result.clear();
  constexpr int kMaxCells = 84;
  // The text and its terminator; insertions that would pass it are refused.
  constexpr int kCapacity = 86;
  if (record.count < 1 || record.count > kMaxCells || record.count > record.capacity()) return 0;
  getTextFromAtr(result, record.cells, record.count);
  const int index = standardOrganisationIndex(organisation);
  const int group = standardOrganisationGroup(index);
  if (group == 0) return 1;
  // The organisation index counts from 1 here, so it must be at least 1 when this line is reached.
  const StandardPrefix& row = StandardPrefixTable[static_cast<std::size_t>(index - 1)];
  const std::size_t nameLength = std::string_view(row.organisation).size();

  // With a three-letter name, "ABC123" becomes "ABC 123", while "ABC-123" keeps its dash. The
  // name's length comes from the table; the text is not compared with it.
  if (nameLength < result.size()) {
    const auto c = static_cast<std::uint8_t>(result[nameLength]);
    if (c != ' ' && c != '-' && c != text_char::kHardSpace)
      insertTextAt(result, " ", static_cast<int>(nameLength), kCapacity);
  }
  if (group == 1) {
    // npos is the largest value of its type, so std::min ends with the earliest match, or with
    // npos when none of the spellings occurs.
    std::size_t first = std::string::npos;
    for (const std::string_view word : {std::string_view("No"), std::string_view("N\xF8"), std::string_view("n\xF8")}) {
      first = std::min(first, result.find(word));
    }
    // "ABC 12No 3" becomes "ABC 12 No 3". A match at position 0 has no character before it to
    // test.
    if (first != std::string::npos && first > 0) {
      const auto before = static_cast<std::uint8_t>(result[first - 1]);
      if (before != ' ' && before != text_char::kHardSpace)
        insertTextAt(result, " ", static_cast<int>(first), kCapacity);
    }
  }
  if (row.kind == 4) {
    // Relies on the separator after the name being in place already. With a three-letter name,
    // "ABC A12" has its first digit at 3 + 2 = 5 and becomes "ABC A 12".
    const std::size_t digit = nameLength + 2;
    if (digit < result.size() && result[digit] >= '0' && result[digit] <= '9')
      insertTextAt(result, " ", static_cast<int>(digit), kCapacity);
  }
  // Closes the gap in "X- [Y]", giving "X-[Y]". The position must be at least 2 because two
  // characters before the bracket are read.
  const std::size_t bracket = result.find('[');
  if (bracket != std::string::npos && bracket >= 2 && result[bracket - 1] == ' ' && result[bracket - 2] == '-')
    result.erase(bracket - 1, 1);
  return 1;
}

int sectionNumberFromCells(std::string& result, const LineRecord& record) {
  result.clear();
  constexpr int kMaxCells = 40;
  constexpr std::size_t kMaxLength = 14;
  std::string text;
  // Clamping makes a negative count read nothing and cuts a longer line to its first 40 cells at
  // most.
  getTextFromAtr(text, record.cells, std::clamp(record.count, 0, std::min(kMaxCells, record.capacity())));
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // A blank line counts as success with an empty result, so callers must still test for an empty
  // number.
  if (first == std::string::npos) return 1;
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  text = text.substr(first, last - first + 1);
  // Measured after trimming, so surrounding blanks do not count. Longer text is refused whole
  // rather than cut, and result stays empty.
  if (text.size() > kMaxLength) return 0;
  result = text;
  return 1;
}

}  // namespace zeq
