// The header editor's field panes and controls without their windows.

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "dialogs/header_editor/header_panes.hpp"

namespace zeq::ui {
namespace {

// The marker fills the item's width with dashes around the count: 15 gives 1 + 3 + 7 + 3 + 1 = 15
// characters. Widths 1 and 2 get none, and 3 has room for the bare number alone. At 10 the plural
// makes it 11 characters, one more than the item is wide.
TEST(HeaderWidthMarker, SpellsTheWidthAcrossTheItem) {
  struct Case {
    int width;
    const char* marker;  // without its leading newline; "" none
  };
  for (const Case c : {Case{1, ""}, Case{2, ""}, Case{3, "<3>"}, Case{9, "<-9 col->"}, Case{10, "<-10 cols->"},
                       Case{11, "<-11 cols->"}, Case{15, "<---15 cols--->"}}) {
    SCOPED_TRACE(c.width);
    const std::string m = headerWidthMarker(c.width);
    // An empty marker has no newline to strip, and substr(1) on an empty string would throw.
    EXPECT_EQ(m.empty() ? std::string() : m.substr(1), c.marker);
    if (!m.empty()) {
      EXPECT_EQ(m[0], '\n');
    }
  }
  const std::string wide = headerWidthMarker(100);
  // 100 characters of marker and the leading newline.
  EXPECT_EQ(wide.size(), 101u);
  EXPECT_EQ(wide.substr(wide.size() - 2), "->");
  EXPECT_NE(wide.find("100 cols"), std::string::npos);
}

// Both ends are inclusive: rect(1, 10, 1, 3) is 10 columns wide and 3 lines high.
HeaderLayoutItem rect(int firstColumn, int lastColumn, int firstLine, int lastLine) {
  HeaderLayoutItem it;
  it.firstColumn = static_cast<std::uint8_t>(firstColumn);
  it.lastColumn = static_cast<std::uint8_t>(lastColumn);
  it.firstLine = static_cast<std::uint8_t>(firstLine);
  it.lastLine = static_cast<std::uint8_t>(lastLine);
  return it;
}

// With the marker on, the text is filled up to the item's height first, so the marker always
// stands on the line below the item. With it off, no newlines are added.
TEST(HeaderItemPane, PadsToTheItemsHeightAndAlignsRight) {
  const HeaderLayoutItem three = rect(1, 10, 1, 3);
  HeaderItemPaneCore pane;
  pane.setFieldText("ignored", -1);  // no record yet
  EXPECT_EQ(pane.windowText(), "");
  pane.record = &three;
  pane.markerFlag = 1;
  pane.setFieldText("one", -1);
  // One line of text and two newlines make the three lines; the third newline belongs to the
  // marker.
  EXPECT_EQ(pane.windowText(), "one\n\n\n<-10 cols->");
  pane.alignment = 3;
  pane.markerFlag = 0;
  pane.setFieldText("2005-05-1", 1);
  // Nine characters in a ten-column item get one leading space. The padding goes into the window
  // text only; the field's own text stays as given.
  EXPECT_EQ(pane.windowText(), " 2005-05-1");
  EXPECT_EQ(pane.text, "2005-05-1");
}

// The width check allows one character over: in five columns, six pass and seven are flagged. The
// line check has no such allowance, so three lines in two are flagged. The marker line does not
// count as text.
TEST(HeaderItemPane, FlagsLinesTwoBeyondTheWidthAndTooManyLines) {
  const HeaderLayoutItem it = rect(1, 5, 1, 2);
  HeaderItemPaneCore pane;
  pane.record = &it;
  pane.markerFlag = 1;
  pane.setFieldText("abcdef", -1);  // one too many: not flagged
  pane.checkLineWidths(5);
  pane.checkLineCount(2);
  EXPECT_EQ(pane.tooWide, 0);
  EXPECT_EQ(pane.tooLong, 0);
  pane.setFieldText("abcdefg\nb\nc", -1);
  pane.checkLineWidths(5);
  pane.checkLineCount(2);
  EXPECT_EQ(pane.tooWide, 1);
  EXPECT_EQ(pane.tooLong, 1);
  // The two flags alone are the checks' result; the colour is read after this call has taken them
  // in.
  pane.updateBackground();
  EXPECT_EQ(pane.backgroundColour(), pane_colour::kOverflow);
}

// A pane open for typing hides its marker, so the marker is not mixed with the text the user
// edits. The other items keep theirs in Change, with the normal background but the mode's text
// colour.
TEST(HeaderItemPane, OnlyItemsOneFiveAndSixTakeTypingInChange) {
  const HeaderLayoutItem it = rect(1, 12, 1, 1);
  for (int item = 1; item <= 6; ++item) {
    SCOPED_TRACE(item);
    HeaderItemPaneCore pane;
    pane.item = item;
    pane.record = &it;
    pane.markerFlag = 1;
    pane.setFieldText("text", -1);
    pane.setEditState(header_mode::kChange, 0);
    const bool typing = item == 1 || item == 5 || item == 6;
    EXPECT_EQ(pane.writable(), typing);
    EXPECT_EQ(pane.markerShown(), !typing);
    EXPECT_EQ(pane.backgroundColour(), typing ? pane_colour::kEditable : pane_colour::kNormal);
    EXPECT_EQ(pane.textColour(), pane_colour::kModeText);
    pane.setEditState(header_mode::kIdle, 0);
    EXPECT_FALSE(pane.writable());
    EXPECT_TRUE(pane.markerShown());
    EXPECT_EQ(pane.textColour(), pane_colour::kDisplayText);
  }
  HeaderItemPaneCore resize;
  resize.record = &it;
  resize.setEditState(header_mode::kResize, 0);
  EXPECT_EQ(resize.backgroundColour(), pane_colour::kResize);
}

// The result is 1 only when the joined lines differ from the pane's text. Empty lines at the end
// are dropped before the comparison, so they do not count as a change.
TEST(HeaderItemPane, TheEditedTextIsTheControlsLinesWithoutTrailingNewlines) {
  HeaderItemPaneCore pane;
  pane.text = "Tower\nEast";
  std::string out;
  EXPECT_EQ(pane.getEditedText({"Tower", "East", "", ""}, out), 0);
  EXPECT_EQ(out, "Tower\nEast");
  EXPECT_EQ(pane.getEditedText({"Tower", "West"}, out), 1);
}

// At 20 twips a point, 10 points give 220 twips, or 11.0. A cap of 9 turns 12 into 9 * 22 / 20 =
// 9.9. The ruler of layout 2 gets 241 twips for the same 10 points.
TEST(HeaderPaneFont, TakesTwentyTwoTwipsAPointUnderTheCap) {
  EXPECT_DOUBLE_EQ(headerPaneFontPoints(255, 10), 11.0);
  EXPECT_DOUBLE_EQ(headerPaneFontPoints(9, 12), 9.9);
  HeaderControlsCore c;
  c.layoutKind = 2;
  EXPECT_DOUBLE_EQ(c.rulerFontPoints(10), 12.05);
}

TEST(HeaderControls, ModesCaptionsAndCodes) {
  HeaderControlsCore c;
  std::vector<int> codes;
  int answer = 1;
  // The owner's answer decides whether a mode is left: 0 keeps the mode and its captions.
  c.setOwnerCallback([&](int code) {
    codes.push_back(code);
    return answer;
  });
  c.toggleChangeMode();
  EXPECT_EQ(c.state, header_mode::kChange);
  EXPECT_EQ(c.changeCaption(), "OK");
  EXPECT_EQ(c.resizeCaption(), "Cancel");
  answer = 0;  // a refused OK keeps the mode
  c.toggleChangeMode();
  EXPECT_EQ(c.state, header_mode::kChange);
  EXPECT_EQ(c.changeCaption(), "OK");
  answer = 1;
  // The language changes while the mode is on; the idle captions put back afterwards are already
  // in the new one.
  c.language = 1;
  c.toggleChangeMode();
  EXPECT_EQ(c.state, header_mode::kIdle);
  EXPECT_EQ(c.changeCaption(), "Modifier");
  EXPECT_EQ(c.resizeCaption(), "Tailler");
  c.toggleResizeMode();
  c.toggleResizeMode();
  // Enter Change, the refused OK, the accepted OK, enter Resize, then Cancel: a second press of
  // the Resize button cancels.
  EXPECT_EQ(codes, (std::vector<int>{1132, 1, 1, 1131, 2}));
  EXPECT_EQ(c.state, header_mode::kIdle);

  // While the section layouts are shown, both buttons call the refusal and send the owner nothing,
  // so the code count stays at five.
  int refused = 0;
  c.setRefusal([&] { ++refused; });
  c.sectionLayoutsShown = true;
  c.toggleResizeMode();
  c.toggleChangeMode();
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(c.state, header_mode::kIdle);
  EXPECT_EQ(codes.size(), 5u);
}

// The words of the two buttons come from the bundle; what the bundle lacks is the
// language's own word, never an empty button.
TEST(HeaderControls, CaptionsComeFromTheBundleAndNeverStayEmpty) {
  struct Case {
    const char* what;
    int language;
    std::optional<HeaderCaptions> given;
    std::array<const char*, 4> shown;  // idle Change, idle Resize, mode OK, mode Cancel
  };
  const Case cases[] = {
      {"English, nothing given", 0, std::nullopt, {"Change", "Resize", "OK", "Cancel"}},
      {"French, nothing given", 1, std::nullopt, {"Modifier", "Tailler", "OK", "Annuler"}},
      {"French bundle",
       1,
       HeaderCaptions{"Modifier", "Tailler", "Valider", "Annuler"},
       {"Modifier", "Tailler", "Valider", "Annuler"}},
      {"French, a bundle without the mode words",
       1,
       HeaderCaptions{"Modifier", "Tailler", "", ""},
       {"Modifier", "Tailler", "OK", "Annuler"}},
      {"English, an empty bundle", 0, HeaderCaptions{}, {"Change", "Resize", "OK", "Cancel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeaderControlsCore controls;
    controls.language = c.language;
    // Captions never given and captions given empty are separate cases, and both must end in the
    // language's own words.
    if (c.given) controls.setCaptions(*c.given);
    controls.restoreCaptions();
    EXPECT_EQ(controls.changeCaption(), c.shown[0]);
    EXPECT_EQ(controls.resizeCaption(), c.shown[1]);
    // Both modes share the OK and Cancel captions, and leaving either one brings the idle pair
    // back. No owner callback is set here, and the toggles still go through.
    for (const bool change : {true, false}) {
      change ? controls.toggleChangeMode() : controls.toggleResizeMode();
      EXPECT_EQ(controls.changeCaption(), c.shown[2]);
      EXPECT_EQ(controls.resizeCaption(), c.shown[3]);
      change ? controls.toggleChangeMode() : controls.toggleResizeMode();
      EXPECT_EQ(controls.changeCaption(), c.shown[0]);
      EXPECT_EQ(controls.resizeCaption(), c.shown[1]);
    }
  }
}

// The arrows take the first and last lines and the count the second; bars fill what is left, two
// of them for five lines.
TEST(HeaderControls, TheRulerHasOneLinePerHeaderLineOnceInitialised) {
  HeaderControlsCore c;
  c.showLineRuler(3);
  EXPECT_EQ(c.rulerText(), "");
  c.initialised = true;
  c.showLineRuler(3);
  EXPECT_EQ(c.rulerText(), "^\n3\nv");
  c.showLineRuler(5);
  EXPECT_EQ(c.rulerText(), "^\n5\n|\n|\nv");
}

}  // namespace
}  // namespace zeq::ui
