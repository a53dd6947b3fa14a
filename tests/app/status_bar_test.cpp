/*
 * Checks how bytes in several encodings become UTF-8 for the screen, and how the status bar's
 * panes take their sizing texts and lock indicators. The bar is driven in order: a listener is
 * attached, a bundle read from a scratch file supplies the sizing texts, then lock states are
 * pushed and the panes read back. The pane numbers the listener collects show which calls changed
 * something.
 */
#include "app/shell/status_bar.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/strings/string_bundle.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

using messages::TextKind;

// For the host kind the bytes decide: C3 A9 is valid UTF-8 and passes through, while a lone E9
// before "a" is not and is read as one single-byte character.
TEST(ScreenTextTest, EachKindIsConvertedOnce) {
  struct Case {
    const char* what;
    std::string bytes;
    TextKind kind;
    std::string shown;
  };
  // clang-format off
  const Case cases[] = {
      {"code page 437 number", "09 \x90" "1", TextKind::oem, "09 \xC3\x89" "1"},
      {"code page 437 box line", "\xC4", TextKind::oem, "\xE2\x94\x80"},
      {"Windows-1252 title", "Caf\xE9", TextKind::ansi, "Caf\xC3\xA9"},
      {"Windows-1252 euro", "\x80", TextKind::ansi, "\xE2\x82\xAC"},
      {"UTF-8 stays", "Caf\xC3\xA9", TextKind::utf8, "Caf\xC3\xA9"},
      {"UTF-8 path", "/home/l\xC3\xA9" "a/a.spp", TextKind::host, "/home/l\xC3\xA9" "a/a.spp"},
      {"older path bytes", "/home/l\xE9" "a/a.spp", TextKind::host, "/home/l\xC3\xA9" "a/a.spp"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(screenText(c.bytes, c.kind), c.shown);
  }
}

TEST(StatusBarTest, PanesAreSizedByTheBundleAndLocksShowOnlyWhenOn) {
  testing_support::ScratchDir dir;
  {
    // The block closes the stream, so the three lines are on disk before load reads them.
    std::ofstream out(dir / "b.strings");
    out << "59142\tSection 00 00 00\n59145\tXX\n59137\tMAJ\n";
  }
  strings::StringBundle bundle;
  ASSERT_EQ(bundle.load(dir / "b.strings"), 0);

  ZEQStatusBar bar;
  std::vector<int> changed;
  bar.setListener([&](int pane) { changed.push_back(pane); });
  bar.setBundleTexts(bundle);
  EXPECT_EQ(bar.sizingText(ZEQStatusBar::kPane1), "Section 00 00 00");
  EXPECT_EQ(bar.sizingText(ZEQStatusBar::kPane2), "XX");
  EXPECT_EQ(bar.sizingText(ZEQStatusBar::kCapsLockPane), "MAJ");
  EXPECT_EQ(bar.sizingText(ZEQStatusBar::kNumLockPane), "NUM");  // missing: built-in
  EXPECT_EQ(bar.sizingText(ZEQStatusBar::kMessagePane), "");

  bar.updateLocks(true, false, std::nullopt);
  EXPECT_EQ(bar.text(ZEQStatusBar::kCapsLockPane), "MAJ");
  EXPECT_EQ(bar.text(ZEQStatusBar::kNumLockPane), "");
  EXPECT_EQ(bar.text(ZEQStatusBar::kScrollLockPane), "");
  // One entry means that neither setBundleTexts nor the two panes that stayed blank called the
  // listener.
  EXPECT_EQ(changed, std::vector<int>{ZEQStatusBar::kCapsLockPane});
  // The same state again repaints nothing.
  bar.updateLocks(true, false, std::nullopt);
  EXPECT_EQ(changed.size(), 1u);
  // A key state that cannot be read blanks the pane.
  bar.updateLocks(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(bar.text(ZEQStatusBar::kCapsLockPane), "");

  bar.setText(6, "nowhere");
  bar.setText(-1, "nowhere");
  EXPECT_EQ(bar.text(6), "");
}

}  // namespace
}  // namespace zeq::ui
