/*
 * Composes the text that the editor's field panes show, judges whether it fits, and runs the
 * Change and Resize buttons. A field's text passes through compose, which adds alignment, filler
 * lines and a width marker; the overflow checks read the composed text back without the marker,
 * and background turns their flags into a colour. The controls go from idle into a mode and back
 * through the two toggles, reporting to the owner through callOwner, whose answer can keep a mode
 * open.
 */
#include "dialogs/header_editor/header_panes.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace zeq::ui {

namespace {

constexpr int kTwipsPerPoint = 20;
constexpr int kTwipsPerPanePoint = 22;

// There is at least one line, even for empty input, and a final newline yields an empty last line:
// "a\n" gives "a" and "". The views point into the argument, which must outlive them.
std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = s.find('\n', start);
    out.push_back(s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

bool takesTyping(int item) { return item == 1 || item == 5 || item == 6; }

}  // namespace

// The marker starts with a newline so that it stands on a line of its own. Widths 3 to 9 pick a
// pattern by w - 3; anything narrower has no room for one.
std::string headerWidthMarker(int w) {
  if (w < 3) return {};
  char buf[32];
  static constexpr const char* kNarrow[] = {"\n<%d>",     "\n<%d->",     "\n<-%d->",    "\n<-%d-->",
                                            "\n<--%d-->", "\n<--%d--->", "\n<-%d col->"};
  if (w <= 9) {
    std::snprintf(buf, sizeof buf, kNarrow[w - 3], w);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%d cols", w);
  // At 20 this gives "<-", 5 dashes, "20 cols", 4 dashes and "->", 20 characters in all. The floor
  // of 0 is needed at 10, where 10 - 9 - 2 is negative and would turn into a huge length.
  std::string line = "<-" + std::string(static_cast<std::size_t>((w - 10) / 2), '-') + buf;
  const int trailing = std::max(0, w - static_cast<int>(line.size()) - 2);
  line += std::string(static_cast<std::size_t>(trailing), '-') + "->";
  return "\n" + line;
}

double headerPaneFontPoints(int fontCap, int projectSize, int extraTwips) {
  const int twips = std::min(fontCap, projectSize) * kTwipsPerPanePoint + extraTwips;
  return static_cast<double>(twips) / kTwipsPerPoint;
}

// ---- Field pane ----

void HeaderItemPaneCore::compose(int lines, bool withMarker) {
  const int w = width();
  // A line count of -1 stands for the pane's own height.
  const int n = lines == -1 ? height() : lines;
  const int counted = text.empty() ? 1 : 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  std::string shown = text;
  if (alignment == 3 && static_cast<int>(shown.size()) < w)
    shown.insert(0, static_cast<std::size_t>(w - static_cast<int>(shown.size())), ' ');
  std::string marker = withMarker && markerFlag ? headerWidthMarker(w) : std::string();
  std::string filler;
  if (counted < n) filler.assign(static_cast<std::size_t>(n - counted), '\n');
  windowText_ = shown + filler + marker;
  // Composing replaces the control's text too, so typing not yet read by getEditedText is lost.
  controlText_ = windowText_;
  markerShown_ = !marker.empty();
}

void HeaderItemPaneCore::setFieldText(std::string_view t, int lines) {
  if (!record) return;
  text.assign(t);
  compose(lines, editMode != header_mode::kChange || !takesTyping(item));
}

void HeaderItemPaneCore::refreshText(bool hideMarker) {
  if (!record) return;
  compose(-1, !hideMarker);
}

std::vector<std::string_view> HeaderItemPaneCore::contentLines() const {
  std::vector<std::string_view> lines = splitLines(windowText_);
  // The marker is the last line and must not count as content. The returned views point into
  // windowText_ and end with the next compose.
  if (markerShown_ && !lines.empty()) lines.pop_back();
  return lines;
}

void HeaderItemPaneCore::checkLineWidths(int w) {
  std::size_t longest = 0;
  for (std::string_view l : contentLines()) longest = std::max(longest, l.size());
  // One character over is tolerated: at a width of 10, 11 characters pass and 12 set the flag.
  tooWide = static_cast<int>(longest) > w + 1 ? 1 : 0;
}

void HeaderItemPaneCore::checkLineCount(int h) {
  int count = 0;
  for (std::string_view l : contentLines()) {
    // Counting ends at the first empty line, so that filler lines are not taken for content; text
    // after a blank line is not counted either.
    if (l.empty()) break;
    ++count;
  }
  tooLong = count > h ? 1 : 0;
}

PaneColour HeaderItemPaneCore::background() const {
  return tooWide || tooLong ? pane_colour::kOverflow : pane_colour::kNormal;
}

void HeaderItemPaneCore::setEditState(int mode, int /*code*/) {
  // The mode the pane is in picks the branch, not the one asked for: out of any mode but idle it
  // returns to its display look and stops taking input.
  if (editMode != header_mode::kIdle) {
    textColour_ = pane_colour::kDisplayText;
    updateBackground();
    editMode = mode;
    refreshText(false);
    writable_ = false;
  } else {
    textColour_ = pane_colour::kModeText;
    editMode = mode;
    if (mode == header_mode::kResize) {
      background_ = pane_colour::kResize;
      refreshText(false);
    } else if (takesTyping(item)) {
      background_ = pane_colour::kEditable;
      writable_ = true;
      // The marker is hidden here because getEditedText strips trailing newlines but would keep a
      // marker as part of the text.
      refreshText(true);
    } else {
      refreshText(false);
    }
  }
}

int HeaderItemPaneCore::getEditedText(const std::vector<std::string>& controlLines, std::string& out) const {
  out.clear();
  for (std::size_t i = 0; i < controlLines.size(); ++i) {
    if (i) out += '\n';
    out += controlLines[i];
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // The filler is gone by now, so an untouched "A" shown as "A\n\n" compares equal and gives 0.
  return out != text ? 1 : 0;
}

int HeaderItemPaneCore::getEditedText(std::string& out) const {
  std::vector<std::string> lines;
  for (std::string_view l : splitLines(controlText_)) lines.emplace_back(l);
  return getEditedText(lines, out);
}

// ---- Controls pane ----

std::string headerRulerText(int n) {
  // For 5 the lines are ^, 5, |, | and v, one for each header line. Below 3 there are still three
  // lines.
  std::string s = "^\n" + std::to_string(n);
  for (int i = 0; i < n - 3; ++i) s += "\n|";
  return s + "\nv";
}

HeaderCaptions HeaderCaptions::builtIn(int language) {
  if (language == 0) return {"Change", "Resize", "OK", "Cancel"};
  return {"Modifier", "Tailler", "OK", "Annuler"};
}

void HeaderControlsCore::setCaptions(const HeaderCaptions& captions) { captions_ = captions; }

HeaderCaptions HeaderControlsCore::captions() const {
  HeaderCaptions out = HeaderCaptions::builtIn(language);
  if (!captions_) return out;
  // An empty caption keeps the built-in one for the language.
  for (auto [given, kept] : {std::pair{&captions_->change, &out.change}, std::pair{&captions_->resize, &out.resize},
                             std::pair{&captions_->ok, &out.ok}, std::pair{&captions_->cancel, &out.cancel}})
    if (!given->empty()) *kept = *given;
  return out;
}

void HeaderControlsCore::restoreCaptions() {
  const HeaderCaptions c = captions();
  changeCaption_ = c.change;
  resizeCaption_ = c.resize;
}

void HeaderControlsCore::enterMode(int mode, int code) {
  const HeaderCaptions c = captions();
  changeCaption_ = c.ok;
  resizeCaption_ = c.cancel;
  // The state is set before the call, so the owner already finds the new mode.
  state = mode;
  callOwner(code);
}

void HeaderControlsCore::toggleChangeMode() {
  if (sectionLayoutsShown) {
    if (refuse_) refuse_();
    return;
  }
  if (state == header_mode::kIdle) {
    enterMode(header_mode::kChange, header_code::kEnterChange);
    return;
  }
  // In either mode this button is OK. An answer of 0 leaves mode and captions alone, and the user
  // can go on editing.
  if (callOwner(header_code::kOk) == 0) return;
  restoreCaptions();
  state = header_mode::kIdle;
}

void HeaderControlsCore::toggleResizeMode() {
  if (sectionLayoutsShown) {
    if (refuse_) refuse_();
    return;
  }
  if (state == header_mode::kIdle) {
    enterMode(header_mode::kResize, header_code::kEnterResize);
    return;
  }
  // In either mode this button is Cancel. Unlike OK, it goes idle before telling the owner and
  // ignores the answer.
  restoreCaptions();
  state = header_mode::kIdle;
  callOwner(header_code::kCancel);
}

void HeaderControlsCore::showLineRuler(int lines) {
  // A count that arrives before initialisation is dropped, not kept for later.
  if (!initialised) return;
  ruler_ = headerRulerText(lines);
}

double HeaderControlsCore::rulerFontPoints(int projectSize) const {
  return headerPaneFontPoints(fontCap, projectSize, layoutKind == 2 ? 21 : 0);
}

}  // namespace zeq::ui
