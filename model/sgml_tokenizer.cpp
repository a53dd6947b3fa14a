#include "model/sgml_tokenizer.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "model/model_trace.hpp"
#include "model/standard_numbers.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/trace/trace.hpp"

namespace zeq {

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr char kJoinMarker = '\xB7';
constexpr char kPilcrowPad = '\xB6';
constexpr std::string_view kStandref = "standref";
constexpr std::string_view kCloseStandref = "</standref>";
// A text line of the Pop warning shows at most this much of the dropped text.
constexpr std::size_t kPopTextShown = 119;
// The longest acronym a standard-number search looks for ("CISC/CPMA").
constexpr std::size_t kLongestAcronym = 9;

// The characters that may stand before an acronym.
bool isAcronymDelimiter(char c) {
  return c == ' ' || c == '>' || c == ')' || c == '(' || c == ';' || c == ':' || c == ',';
}

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view word) {
  if (at > text.size() || text.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (lowerAscii(text[at + k]) != lowerAscii(word[k])) return false;
  return true;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && startsWithIgnoringCase(a, 0, b);
}

std::size_t findIgnoringCase(std::string_view text, std::string_view word, std::size_t from) {
  if (word.empty()) return from <= text.size() ? from : npos;
  // Only the word's first character itself or its other case can begin it: the scan goes
  // from one of those to the next.
  const char first = lowerAscii(word[0]);
  const char other = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
  for (std::size_t at = from; at + word.size() <= text.size(); ++at) {
    if (first == other) {
      const void* p = std::memchr(text.data() + at, first, text.size() - word.size() + 1 - at);
      if (p == nullptr) return npos;
      at = static_cast<std::size_t>(static_cast<const char*>(p) - text.data());
    }
    if (startsWithIgnoringCase(text, at, word)) return at;
  }
  return npos;
}

std::size_t findChar(std::string_view text, char c, std::size_t from, std::size_t limit) {
  limit = std::min(limit, text.size());
  if (from >= limit) return npos;
  const void* p = std::memchr(text.data() + from, c, limit - from);
  return p ? static_cast<std::size_t>(static_cast<const char*>(p) - text.data()) : npos;
}

// A '<' that opens markup: followed by a letter, '!', '/' or the window end, with a name
// (up to the next blank or '>') of at most 41 characters, or 42 after "</". Any other
// '<' is character data.
bool isMarkupStart(std::string_view t, std::size_t p) {
  if (p >= t.size() || t[p] != '<') return false;
  std::size_t q = p + 1;
  if (q == t.size()) return true;
  const char c = t[q];
  if (!isAsciiLetter(c) && c != '!' && c != '/') return false;
  std::size_t most = 41;
  if (c == '/') {
    ++q;
    most = 42;
  }
  // The name is looked at only as far as it may run.
  const std::size_t stop = std::min(t.size(), q + most + 1);
  std::size_t end = q;
  while (end < stop && t[end] != ' ' && t[end] != '>') ++end;
  return end - q <= most;
}

// The first markup start at or after `from`, or the window end. Inside an internal subset
// its closing ']' counts as markup too, so that text stops there.
std::size_t firstMarkupStart(std::string_view t, std::size_t from, bool subset) {
  if (!subset) {
    for (std::size_t p = from; p < t.size(); ++p) {
      const void* lt = std::memchr(t.data() + p, '<', t.size() - p);
      if (lt == nullptr) break;
      p = static_cast<std::size_t>(static_cast<const char*>(lt) - t.data());
      if (isMarkupStart(t, p)) return p;
    }
    return t.size();
  }
  for (std::size_t p = from; p < t.size(); ++p) {
    if (t[p] == '<' && isMarkupStart(t, p)) return p;
    if (t[p] == ']') return p;
  }
  return t.size();
}

// The drive and folder of a path as written ("C:\specs\", "sub/"), empty when none.
std::string folderPart(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != npos) return std::string(path.substr(0, slash + 1));
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  return {};
}

void compact(LineWindow& w) {
  const std::size_t r = w.readPos;
  if (r == 0) return;
  std::memmove(w.bytes.data(), w.bytes.data() + r, w.end - r);
  w.end -= r;
  w.newestStart = w.newestStart > r ? w.newestStart - r : 0;
  w.tagFrom = w.tagFrom > r ? w.tagFrom - r : 0;
  w.readPos = 0;
}

void append(LineWindow& w, std::string_view s) {
  std::memcpy(w.bytes.data() + w.end, s.data(), s.size());
  w.end += s.size();
}

}  // namespace

std::size_t skipBlanks(std::string_view text, std::size_t pos, std::size_t limit) {
  limit = std::min(limit, text.size());
  while (pos < limit && (text[pos] == ' ' || text[pos] == '\n')) ++pos;
  return pos;
}

void removeNewlines(std::string& text) { std::erase(text, '\n'); }

bool LineWindow::insert(std::size_t at, std::string_view s) {
  if (at > end || s.size() > capacity - std::min(capacity, end)) return false;
  std::memmove(bytes.data() + at + s.size(), bytes.data() + at, end - at);
  std::memcpy(bytes.data() + at, s.data(), s.size());
  end += s.size();
  if (at < newestStart) newestStart += s.size();
  if (tagFrom > at) tagFrom += s.size();
  return true;
}

TagServr::TagServr() = default;

TagServr::~TagServr() {
  closeInputs();
  if (traceOpened_) trace::close();
}

void TagServr::reset() {
  closeInputs();
  entities_.clear();
  pending_.clear();
  attributes_.clear();
  carry_.clear();
  inputPath_.clear();
  buffer_ = {};
  bufferSource_.clear();
  entityBase_.clear();
  elementText_.clear();
  manualStandard_ = false;
  closingDue_ = 0;
  internalSubset_ = false;
  attributeContinuation_ = false;
  commentMode_ = false;
  tagKind_ = TokenKind::StartTag;
  tagName_.clear();
  lineBreak_ = false;
  textContinues_ = false;
  padBeforeAutomaticTag_ = false;
  readError_ = 0;
}

int TagServr::openFileInput(bool traceFlag, std::uint64_t startOffset) {
  std::unique_ptr<files::File> file;
  if (openSgmlSourceFile(inputPath_, file) != 0) file.reset();
  return openFileInput(traceFlag, std::move(file), startOffset);
}

int TagServr::openFileInput(bool traceFlag, std::unique_ptr<files::File> file, std::uint64_t startOffset) {
  traceFlag_ = traceFlag;
  if (!traceFolder_.empty()) {
    if (openModelTrace(traceFolder_, traceFlag) == 0)
      traceOpened_ = true;
    else
      traceLine(traceFormat("ERROR: Unable to open trace file '%s'.", traceFolder_.c_str()));
  }
  if (level_ != 0 || !file) return 0;
  entityBase_ = files::folderOf(inputPath_);
  const int ok = pushInput(inputPath_, std::make_unique<FilePieceReader>(std::move(file), startOffset));
  if (!ok) entityBase_.clear();
  return ok;
}

int TagServr::openBufferInput(std::size_t startOffset) {
  if (setBufferLevel(buffer_.substr(std::min(startOffset, buffer_.size()))) != 1) return 0;
  if (!bufferSource_.empty()) {
    // The text of a file: its entities are the ones that file would read.
    entityBase_ = files::folderOf(bufferSource_);
    current().folder = folderPart(bufferSource_);
  }
  return 1;
}

int TagServr::setBufferLevel(InPlaceBuffer buffer) {
  if (level_ != 0) return 0;
  // No folder: entity paths would resolve against the working folder, so such input
  // reads no file entities (see entityFile).
  entityBase_.clear();
  return pushInput(std::string(), std::make_unique<BufferPieceReader>(buffer));
}

void TagServr::closeInputs() {
  for (InputLevel& lv : levels_) {
    lv.reader.reset();
    lv.window.clear();
    lv.exhausted = false;
  }
  level_ = 0;
}

void TagServr::setWindowCapacityForTesting(std::size_t capacity) {
  windowCapacity_ = std::clamp<std::size_t>(capacity, kPieceLength + 1, LineWindow::kCapacity);
  for (InputLevel& lv : levels_) lv.window.capacity = std::max(windowCapacity_, lv.window.end);
}

const AttributeSlot* TagServr::attribute(std::string_view name) const {
  for (const AttributeSlot& a : attributes_)
    if (a.name == name) return &a;
  return nullptr;
}

int TagServr::appendCarry(std::string_view text) {
  if (carry_.size() + text.size() > kMaxCarry) return 0;
  carry_.append(text);
  return 1;
}

void TagServr::takeCarry(std::string& target) {
  target.append(carry_);
  carry_.clear();
}

// ---- Levels ----

int TagServr::entityFile(const std::string& path, std::unique_ptr<SgmlPieceReader>& reader) {
  // Buffer input of no known file has no folder: without this refusal a stored section
  // could pull in any readable file through the working folder.
  if (entityBase_.empty()) return files::kOpenFailed;
  // Relative to the main document's folder, whichever entity refers to it; ".." and
  // anything that leads out of that folder's tree (a symbolic link too) are refused.
  const files::MappedPath mapped = files::mapStoredPath(path, entityBase_);
  if (mapped.rc != 0) return mapped.rc;
  std::unique_ptr<files::File> file;
  if (const int rc = openSgmlSourceFile(mapped.path, file); rc != 0) return rc;
  reader = std::make_unique<FilePieceReader>(std::move(file), 0);
  return 0;
}

int TagServr::pushInput(const std::string& path, std::unique_ptr<SgmlPieceReader> reader) {
  if (level_ >= kMaxLevels) {
    traceLine("ERROR: Exceeded entity level, entity not processed.");
    return 0;
  }
  if (!reader && entityFile(path, reader) != 0) {
    traceLine(traceFormat("ERROR: Unable to open entity file '%s'.", path.c_str()));
    return 0;
  }
  ++level_;
  InputLevel& lv = current();
  lv.reader = std::move(reader);
  lv.folder = folderPart(path);
  lv.window = LineWindow(windowCapacity_);
  lv.exhausted = false;
  return 1;
}

void TagServr::popInput() {
  if (level_ == 0) return;
  InputLevel& lv = current();
  lv.reader.reset();
  lv.window.clear();
  lv.exhausted = false;
  --level_;
}

// The end of an entity level: what it left pending is dropped, and reading goes on in
// the level below.
void TagServr::endLevel() {
  if ((!pending_.empty() && pending_ != " ") || !attributes_.empty()) {
    traceLine(traceFormat("   WARNING - Pop: pending text size=%zu, atr size=%zu, map_size=%zu.", pending_.size(),
                          attributes_.size(), entities_.size()));
    if (!pending_.empty()) {
      const std::size_t shown = std::min(pending_.size(), kPopTextShown);
      traceLine("            text='" + pending_.substr(pending_.size() - shown) + "'");
    }
  }
  pending_.clear();
  attributes_.clear();
  // A tag or comment cut off by the end of the file ends with it, rather than taking in
  // the text of the level below.
  attributeContinuation_ = false;
  commentMode_ = false;
  popInput();
  textContinues_ = false;
}

// Refills the level's window: whenever the read position has moved into the newest
// piece or at most 10 unread characters remain, the unread rest moves to the front and a
// new piece (the carried text first) follows it. 0, or -1 after a read error.
int TagServr::fill(InputLevel& lv) {
  LineWindow& w = lv.window;
  while (w.readPos >= w.newestStart || w.unread() <= kRefillReserve) {
    compact(w);
    if (lv.exhausted) {
      if (carry_.empty() || carry_.size() > w.capacity - w.end) break;
      // The level ended with text still carried: it comes back as the level's last piece,
      // tagged once more but never carried again.
      w.newestStart = w.end;
      append(w, carry_);
      carry_.clear();
      w.carryAllowed = false;
      break;
    }
    const std::size_t room = w.capacity - w.end;
    if (room <= carry_.size()) break;  // the unread rest fills the window; read it first
    // One buffer for every piece: a piece is longer than a string holds without one.
    std::string& piece = piece_;
    piece.clear();
    takeCarry(piece);
    const std::size_t carried = piece.size();
    const std::size_t most = std::min(kPieceLength - carried, room - carried);
    PieceStatus s = lv.reader->readPiece(most, piece);
    if (s == PieceStatus::Read && piece.size() == carried) {
      // Nothing up to the next newline: one character.
      char c = 0;
      s = lv.reader->readChar(c);
      if (s == PieceStatus::Read) {
        if (c == '\n')
          piece.push_back('\n');
        else
          traceLine(traceFormat("   WARNING - getTag: read single character hex '%X'.",
                                static_cast<unsigned>(static_cast<unsigned char>(c))));
      }
    }
    if (s == PieceStatus::ReadError) {
      carry_ = piece.substr(0, carried);
      readError_ = files::kReadFailed;
      return -1;
    }
    if (s == PieceStatus::Exhausted) {
      lv.exhausted = true;
      carry_ = piece.substr(0, carried);
      continue;
    }
    if (piece.empty()) continue;
    w.newestStart = w.end;
    append(w, piece);
  }
  return 0;
}

// ---- Tokens ----

int TagServr::getTag(TokenKind& kind, std::string& name) {
  attributes_.clear();
  textContinues_ = false;
  // A line break counts for the text of the call that reads it, and for the text after
  // an automatic opening tag that stood where that text begins (the tag is not in the
  // source, and the text would lose its join marker).
  lineBreak_ = keepLineBreak_;
  keepLineBreak_ = false;
  for (;;) {
    if (level_ == 0 || readError_ != 0) return 0;
    InputLevel& lv = current();
    LineWindow& w = lv.window;
    if (fill(lv) != 0) {
      traceLine(traceFormat("ERROR: Reading file '%s', terminating.", lv.folder.c_str()));
      return 0;
    }
    if (w.readPos >= w.end) {
      if (level_ == 1) return 0;  // the pending text stays for the caller
      endLevel();
      continue;
    }
    const std::string_view t = w.text();
    const char c = t[w.readPos];
    if (c == '\n') {
      lineBreak_ = true;
      ++w.readPos;
      continue;
    }
    if (commentMode_) {
      const std::size_t gt = findChar(t, '>', w.readPos, w.end);
      if (gt == npos) {
        w.readPos = w.end;
        continue;
      }
      w.readPos = gt + 1;
      commentMode_ = false;
      kind = TokenKind::Comment;
      name = tagName_;
      return 1;
    }
    if (attributeContinuation_) {
      // A start tag's attributes ran past the window; inside an internal subset its '['
      // ends the declaration's token as a '>' does.
      const std::size_t gt = findChar(t, '>', w.readPos, w.end);
      const std::size_t bracket = internalSubset_ ? findChar(t, '[', w.readPos, w.end) : npos;
      const std::size_t stop = std::min(gt, bracket);
      if (stop == npos) {
        parseAttributes(w, w.readPos, w.end);
        w.readPos = w.end;
        continue;
      }
      parseAttributes(w, w.readPos, stop);
      w.readPos = stop + 1;
      if (stop == gt) internalSubset_ = false;
      attributeContinuation_ = false;
      kind = tagKind_;
      name = tagName_;
      return 1;
    }
    if ((internalSubset_ && c == ']') || isMarkupStart(t, w.readPos)) {
      if (markup(w, kind, name)) return 1;
      continue;
    }
    text(w);
  }
}

// The read position is at a markup start: true when a token is complete.
bool TagServr::markup(LineWindow& w, TokenKind& kind, std::string& name) {
  std::string_view t = w.text();

  if (internalSubset_ && t[w.readPos] == ']') {
    const std::size_t p = w.readPos + 1;
    const std::size_t gt = findChar(t, '>', p, w.end);
    internalSubset_ = false;
    if (gt == npos) {
      w.readPos = p;
      attributeContinuation_ = true;
      return false;
    }
    if (p < gt && t[p] == ' ') parseAttributes(w, p, gt);
    w.readPos = gt + 1;
    return false;
  }

  attributes_.clear();
  std::size_t p = w.readPos + 1;
  TokenKind k = TokenKind::StartTag;
  if (p < w.end && t[p] == '/') {
    k = TokenKind::EndTag;
    ++p;
  } else if (t.substr(p, 3) == "!--") {
    k = TokenKind::Comment;
  }
  tagKind_ = k;
  const std::size_t nameStart = p;
  const std::size_t gt = findChar(t, '>', p, w.end);
  const std::size_t blank = findChar(t, ' ', p, gt == npos ? w.end : gt);

  auto startDoctype = [&](std::size_t limit) {
    const std::size_t at = skipDoctype(w, blank, limit);
    if (at < limit && t[at] == '[') {
      internalSubset_ = true;
      w.readPos = at;
    } else {
      w.readPos = limit;
    }
    attributeContinuation_ = true;
  };

  if (gt == npos) {
    // The tag runs past the window.
    if (blank != npos) {
      tagName_.assign(t.substr(nameStart, blank - nameStart));
      if (equalsIgnoringCase(tagName_, "!ENTITY")) {
        declareEntity(w, blank, w.end);
        w.readPos = w.end;
        attributeContinuation_ = true;
      } else if (equalsIgnoringCase(tagName_, "!DOCTYPE")) {
        startDoctype(w.end);
      } else if (k == TokenKind::Comment) {
        w.readPos = blank;
        commentMode_ = true;
      } else {
        parseAttributes(w, blank, w.end);
        w.readPos = w.end;
        attributeContinuation_ = true;
      }
    } else {
      tagName_.assign(t.substr(nameStart));
      w.readPos = w.end;
      (k == TokenKind::Comment ? commentMode_ : attributeContinuation_) = true;
    }
    return false;
  }

  if (blank != npos) {
    tagName_.assign(t.substr(nameStart, blank - nameStart));
    if (equalsIgnoringCase(tagName_, "!ENTITY")) {
      declareEntity(w, blank, gt);
    } else if (equalsIgnoringCase(tagName_, "!DOCTYPE") && findChar(t, '[', blank, gt) != npos) {
      // An internal subset that begins before the first '>': that '>' belongs to a
      // declaration inside it, so the subset is read declaration by declaration as when
      // the line breaks after the '['.
      startDoctype(gt);
      return false;
    } else if (k == TokenKind::Comment) {
      tagName_.clear();
    } else {
      parseAttributes(w, blank, gt);
    }
    w.readPos = gt + 1;
    if (k == TokenKind::StartTag && closingDue_ > 0 && startsWithIgnoringCase(tagName_, 0, kStandref)) {
      if (!completeStandardStart(w)) return false;
    }
  } else {
    tagName_.assign(t.substr(nameStart, gt - nameStart));
    w.readPos = gt + 1;
    if (startsWithIgnoringCase(tagName_, 0, kStandref)) {
      if (k == TokenKind::StartTag) {
        // Tagged by hand: it keeps the author's tagging, named as no organisation, and
        // nothing is tagged automatically until its end tag.
        addAttribute("idref", "OTHR");
        manualStandard_ = true;
        t = w.text();
        const std::size_t close = findIgnoringCase(t, kCloseStandref, w.readPos);
        if (close != npos)
          traceLine(traceFormat("   Note - getTag: found manual <standref> '%s'.",
                                std::string(t.substr(w.readPos, close - w.readPos)).c_str()));
        else
          traceLine("   Note - getTag: found manually edited standard number.");
      } else if (k == TokenKind::EndTag) {
        manualStandard_ = false;
      }
    }
  }
  kind = k;
  name.assign(tagName_, 0, kMaxNameLength);
  return true;
}

// An automatic opening tag has just been read: its closing tag goes in after the number.
// When none can be inserted the opening tag is dropped, or it would take in everything up
// to the next end tag (the end of its paragraph): the number stays plain text. False when
// the token was dropped.
bool TagServr::completeStandardStart(LineWindow& w) {
  const AttributeSlot* idref = attribute("idref");
  const std::string value = idref ? idref->value : std::string();
  const int inserted = insertStandardEnd(w, value);
  --closingDue_;
  const bool pad = padBeforeAutomaticTag_;
  padBeforeAutomaticTag_ = false;
  if (inserted > 0) {
    keepLineBreak_ = lineBreak_;
    return true;
  }
  traceLine(traceFormat("   WARNING - getTag: no end for automatic <standref idref=%s>, tag dropped.", value.c_str()));
  if (pad && !pending_.empty() && pending_.back() == kPilcrowPad) pending_.pop_back();
  attributes_.clear();
  // The same candidate is not tagged again.
  w.tagFrom = w.readPos + 1;
  return false;
}

// Character data at the read position.
void TagServr::text(LineWindow& w) {
  // Where the tagging found the first markup start, while the window is as it saw it.
  std::size_t markupAt = npos;
  if (!manualStandard_) {
    const int r = insertStandardTags(w);
    if (r < 0) {
      const std::size_t tail = static_cast<std::size_t>(-r);
      if (tail <= w.unread() && appendCarry(w.text().substr(w.end - tail))) {
        w.end -= tail;
        w.newestStart = std::min(w.newestStart, w.end);
      }
    } else if (r == 0 && !internalSubset_) {
      markupAt = taggedMarkupStart_;
    }
  }
  const std::string_view t = w.text();
  if (markupAt == npos) markupAt = firstMarkupStart(t, w.readPos, internalSubset_);
  const std::size_t pieceEnd = std::min(markupAt, findChar(t, '\n', w.readPos, markupAt));
  const std::string_view piece = t.substr(w.readPos, pieceEnd - w.readPos);

  if (!textContinues_ && !piece.empty() && piece[0] == '&') {
    const std::size_t semi = findChar(piece, ';', 1, 10);
    if (semi != npos) {
      const std::string entity(piece.substr(1, semi - 1));
      const auto found = entities_.find(entity);
      if (found != entities_.end()) {
        const std::string path = found->second;
        traceLine(traceFormat("Found entity instance '%s', path '%s'.", entity.c_str(), path.c_str()));
        if (!pending_.empty() || !attributes_.empty())
          traceLine(traceFormat("   WARNING - Push: pending text size=%zu, atr size=%zu, map_size=%zu.",
                                pending_.size(), attributes_.size(), entities_.size()));
        w.readPos += semi + 1;
        // Text held back for the next piece belongs to this level, not to the entity.
        restoreCarry(w);
        pushInput(path);
        textContinues_ = false;
        return;
      }
      if (!entities_.empty() && (entity.starts_with("s0") || entity.starts_with("s1"))) {
        traceLine(traceFormat("entity instance '%s' NOT FOUND!", entity.c_str()));
        w.readPos += semi + 1;
        return;
      }
    }
  }

  // Line joining: a join marker before a run that begins a source line, one blank
  // between the lines of a run.
  if (pending_.empty()) {
    if (lineBreak_ && !textContinues_ && !piece.empty() && piece[0] != ' ') {
      pending_.push_back(kJoinMarker);
      lineBreak_ = false;
    }
  } else if (lineBreak_ && pending_.back() != ' ') {
    pending_.push_back(' ');
    lineBreak_ = false;
  }
  if (!piece.empty()) {
    lineBreak_ = false;
    pending_.append(piece);
    textContinues_ = markupAt >= w.end;
  }
  w.readPos = pieceEnd;
}

void TagServr::restoreCarry(LineWindow& w) {
  if (carry_.empty() || carry_.size() > w.capacity - w.end) return;
  append(w, carry_);
  carry_.clear();
}

// ---- Attributes and declarations ----

// One attribute from `pos`: the name runs to '=' or a blank, '=' must follow (else the
// attribute is ignored), then a value in double quotes or up to the next blank.
std::size_t TagServr::parseAttribute(const LineWindow& w, std::size_t pos, std::size_t limit) {
  const std::string_view t = w.text();
  limit = std::min(limit, w.end);
  std::size_t p = skipBlanks(t, pos, limit);
  if (p >= limit) return limit;
  const std::size_t nameStart = p;
  while (p < limit && t[p] != '=' && t[p] != ' ') ++p;
  std::string name(t.substr(nameStart, p - nameStart));
  p = skipBlanks(t, p, limit);
  if (p >= limit || t[p] != '=') return p;
  p = skipBlanks(t, p + 1, limit);
  std::string value;
  if (p < limit && t[p] == '"') {
    const std::size_t close = findChar(t, '"', p + 1, limit);
    const std::size_t valueEnd = close == npos ? limit : close;
    value.assign(t.substr(p + 1, valueEnd - p - 1));
    p = close == npos ? limit : close + 1;
  } else {
    const std::size_t valueStart = p;
    while (p < limit && t[p] != ' ') ++p;
    value.assign(t.substr(valueStart, p - valueStart));
  }
  removeNewlines(name);
  removeNewlines(value);
  addAttribute(std::move(name), std::move(value));
  return skipBlanks(t, p, limit);
}

void TagServr::parseAttributes(const LineWindow& w, std::size_t pos, std::size_t limit) {
  while (pos < limit) {
    const std::size_t next = parseAttribute(w, pos, limit);
    if (next <= pos) break;
    pos = next;
  }
}

// Ten attributes of at most 40 characters each: more is dropped or cut, with a trace.
void TagServr::addAttribute(std::string name, std::string value) {
  if (attributes_.size() >= kMaxAttributes) {
    traceLine(traceFormat("   WARNING - parseAttribute: more than %zu attributes, '%s' dropped.", kMaxAttributes,
                          name.c_str()));
    return;
  }
  if (name.size() > kMaxAttributeText) {
    traceLine(traceFormat("   WARNING - parseAttribute: attribute name '%s' cut to %zu characters.", name.c_str(),
                          kMaxAttributeText));
    name.resize(kMaxAttributeText);
  }
  if (value.size() > kMaxAttributeText) {
    traceLine(traceFormat("   WARNING - parseAttribute: value of attribute '%s' cut to %zu characters.", name.c_str(),
                          kMaxAttributeText));
    value.resize(kMaxAttributeText);
  }
  attributes_.push_back({std::move(name), std::move(value)});
}

// "<!ENTITY name SYSTEM "path">": the name and the path are recorded; declaring a name
// again replaces its path. A name over 8 or a path over 64 characters is refused whole:
// cut, it could name another entity or another file.
void TagServr::declareEntity(const LineWindow& w, std::size_t pos, std::size_t limit) {
  const std::string_view t = w.text();
  limit = std::min(limit, w.end);
  std::size_t p = pos;
  auto nextWord = [&]() {
    p = skipBlanks(t, p, limit);
    const std::size_t start = p;
    while (p < limit && t[p] != ' ' && t[p] != '\n') ++p;
    return t.substr(start, p - start);
  };
  const std::string name(nextWord());
  const std::string_view keyword = nextWord();
  std::string path;
  if (keyword == "SYSTEM") {
    std::string_view word = nextWord();
    if (!word.empty() && word.front() == '"') word.remove_prefix(1);
    if (!word.empty() && word.back() == '"') word.remove_suffix(1);
    path.assign(word);
  }
  if (name.empty()) return;
  if (name.size() > kMaxEntityName) {
    traceLine(traceFormat("   WARNING - declareEntity: entity name '%s' longer than %zu characters, not declared.",
                          name.c_str(), kMaxEntityName));
    return;
  }
  if (path.size() > kMaxEntityPath) {
    traceLine(traceFormat("   WARNING - declareEntity: path of entity '%s' longer than %zu characters, not declared.",
                          name.c_str(), kMaxEntityPath));
    return;
  }
  entities_[name] = std::move(path);
}

// The document type name and the word after it are skipped, then anything up to a '['
// (returned) or the limit.
std::size_t TagServr::skipDoctype(const LineWindow& w, std::size_t pos, std::size_t limit) {
  const std::string_view t = w.text();
  limit = std::min(limit, w.end);
  std::size_t p = pos;
  for (int word = 0; word < 2; ++word) {
    p = skipBlanks(t, p, limit);
    while (p < limit && t[p] != ' ' && t[p] != '\n' && t[p] != '[') ++p;
  }
  while (p < limit && t[p] != '[') ++p;
  return p;
}

// ---- Element text ----

int TagServr::findElementText(std::string_view name, std::string_view& text, std::size_t limit) {
  text = {};
  elementText_.clear();
  if (limit < 1 || level_ < 1 || !levels_[0].reader) return 0;
  if (levels_[0].reader->readHead(limit, elementText_) != 0) return 0;
  const std::string open = "<" + std::string(name) + ">";
  const std::size_t at = findIgnoringCase(elementText_, open, 0);
  if (at == npos) return 0;
  const std::size_t start = at + open.size();
  const std::size_t close = findIgnoringCase(elementText_, "</" + std::string(name) + ">", start);
  text = std::string_view(elementText_).substr(start, (close == npos ? elementText_.size() : close) - start);
  return 1;
}

// ---- Automatic standard-number tags ----

// One opening tag for the first standard number from the read position that comes
// before the window's first markup start:
// - nothing when a "</standref>" stands at that markup start (the text is already inside
//   a standref element: that is the case the rule exists for) or, after it, more than
//   13 characters before the window end;
// - a candidate in the window's last 40 characters is not tagged here: the result is
//   minus the length of the tail from it, which the caller carries to the next piece so
//   that the number is read whole (unless this level's carry has already come back).
//   The tail starts at the delimiter before the candidate when there is one: carried
//   without it, the candidate would begin the next text piece and lose its pad;
// - the tag goes in front of the candidate, after a pilcrow pad when the delimiter
//   before it is not a blank. The delimiter search starts at the read position, the
//   start of the current text piece: a citation that begins a source line is a
//   candidate, and with no delimiter before it no pad is put in;
// - a candidate that matches no prefix row is skipped, the search going on 4
//   characters later;
// - with no candidate, a possible acronym cut by the window end is carried (below).
int TagServr::insertStandardTags(LineWindow& w) {
  padBeforeAutomaticTag_ = false;
  const std::string_view t = w.text();
  const std::size_t limit = firstMarkupStart(t, w.readPos, false);
  taggedMarkupStart_ = limit;
  if (limit < w.end) {
    const std::size_t close = findIgnoringCase(t, kCloseStandref, limit);
    if (close != npos && (close == limit || w.end - close > 13)) return 0;
  }
  // Text that runs on past the window end may end in the first letters of an acronym:
  // they are carried, with the delimiter before them, so that the acronym is found
  // whole with the next piece.
  // Text already held back follows the window end, starting at a delimiter: the window
  // then ends at a word boundary and nothing more is carried (a second tail would have to
  // go in front of the first).
  const bool mayCarry = w.carryAllowed && carry_.empty();
  auto splitAcronym = [&]() -> int {
    if (!mayCarry || limit != w.end || w.end == 0 || t[w.end - 1] == '\n') return 0;
    const std::size_t lowest = std::max(w.readPos, w.end > kLongestAcronym ? w.end - kLongestAcronym : 0);
    for (std::size_t p = w.end; p-- > lowest;)
      if (isAcronymDelimiter(t[p]) || t[p] == '\n') return -static_cast<int>(w.end - p);
    if (w.readPos >= lowest) return -static_cast<int>(w.end - w.readPos);
    return 0;
  };
  std::size_t from = std::max(w.readPos, w.tagFrom);
  while (from < limit) {
    std::optional<std::size_t> delimiter;
    const std::size_t at = findStandardNumber(t, from, limit, w.end, w.readPos, delimiter, false);
    if (at >= limit || at >= w.end) return splitAcronym();
    // The tail is carried from the candidate's delimiter on, so that the pad is decided
    // after the carry as it would have been here.
    const std::size_t tail = w.end - (delimiter && *delimiter < at ? *delimiter : at);
    if (mayCarry && tail <= kMaxCarry) return -static_cast<int>(tail);
    int row = 0;
    if (matchStandardPrefix(row, t, at, w.end) == 1 && row >= 1 &&
        static_cast<std::size_t>(row) <= StandardPrefixTable.size()) {
      const bool pad = delimiter && *delimiter < t.size() && t[*delimiter] != ' ';
      std::string tag;
      if (pad) tag.push_back(kPilcrowPad);
      tag += "<standref idref=";
      tag += StandardPrefixTable[static_cast<std::size_t>(row - 1)].organisation;
      tag += '>';
      if (!w.insert(at, tag)) {
        traceLine(traceFormat("ERROR: Overflow inserting OPENING <standref> tag by %zu.",
                              w.end + tag.size() - w.capacity));
        return 0;
      }
      ++closingDue_;
      padBeforeAutomaticTag_ = pad;
      return static_cast<int>(tag.size());
    }
    from = at + 4;
  }
  return splitAcronym();
}

// The first row whose organisation name begins the idref value and whose prefix stands
// right at the read position gives the number's length; a '.' or '-' ending the number
// stays outside.
int TagServr::insertStandardEnd(LineWindow& w, std::string_view idref) {
  const std::string_view t = w.text();
  const std::size_t at = w.readPos;
  int row = 0;
  for (std::size_t i = 0; i < StandardPrefixTable.size(); ++i) {
    const StandardPrefix& entry = StandardPrefixTable[i];
    if (startsWithIgnoringCase(idref, 0, entry.organisation) && startsWithIgnoringCase(t, at, entry.prefix)) {
      row = static_cast<int>(i + 1);
      break;
    }
  }
  if (row == 0) return 0;
  std::size_t length = measureStandardNumber(row, t, at, w.end);
  if (length == 0 || length > w.end - at) return 0;
  if (t[at + length - 1] == '.' || t[at + length - 1] == '-') --length;
  if (!w.insert(at + length, kCloseStandref)) {
    traceLine(traceFormat("ERROR: Overflow inserting CLOSING </standref> tag by %zu.",
                          w.end + kCloseStandref.size() - w.capacity));
    return 0;
  }
  return static_cast<int>(kCloseStandref.size());
}

}  // namespace zeq
