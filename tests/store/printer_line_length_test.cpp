#include <gtest/gtest.h>

#include <string>

#include "platform/printer/fake_printer_metrics.hpp"
#include "store/app_context.hpp"
#include "store/char_format.hpp"
#include "store/printer_line_length.hpp"
#include "tests/store/project_files.hpp"

namespace zeq {
namespace {

class PrinterLineLength : public ::testing::Test {
 protected:
  PrinterLineLength() {
    context.setPrinter(&fake);
    context.setNotices(&notices);
  }
  ~PrinterLineLength() override {
    context.setPrinter(nullptr);
    context.setNotices(nullptr);
  }

  AppContext context;
  printer::FakePrinterMetrics fake;
  testing::RecordingNotices notices;
};

struct CountCase {
  const char* name;
  int width;
  int dpi;
  long dotsPerN;
  int expected;
};

class PrinterLineLengthCount : public PrinterLineLength, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PrinterLineLengthCount, CountsTheCharactersOfTheWidth) {
  const CountCase& k = GetParam();
  fake.dpi = k.dpi;
  fake.dotsPerChar["Courier New"] = k.dotsPerN;
  EXPECT_EQ(countCharsInPrinterWidth(k.width, 11, "Courier New"), k.expected);
  EXPECT_EQ(fake.measurements, 1);
  EXPECT_EQ(fake.lastFace, "Courier New");
  EXPECT_EQ(fake.lastPoints, 11);
  EXPECT_TRUE(notices.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PrinterLineLengthCount,
                         ::testing::Values(CountCase{"exact", 660, 600, 60, 66},
                                           CountCase{"half_rounds_up", 665, 600, 60, 67},
                                           CountCase{"below_half_rounds_down", 664, 600, 60, 66},
                                           CountCase{"other_resolution", 660, 300, 30, 66},
                                           CountCase{"wide_page_past_32_bits", 32767, 2400, 1, 786408},
                                           CountCase{"n_without_advance", 660, 600, 0, -1}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(PrinterLineLength, WithoutAPrinterNothingIsMeasured) {
  fake.present = false;
  EXPECT_EQ(countCharsInPrinterWidth(660, 11, "Courier New"), -1);
  EXPECT_EQ(fake.measurements, 0);
  EXPECT_TRUE(notices.empty());
}

TEST_F(PrinterLineLength, AFontThatCannotBeMadeIsToldOnce) {
  fake.fontFails = true;
  EXPECT_EQ(countCharsInPrinterWidth(660, 11, "Courier New"), -1);
  ASSERT_EQ(notices.warnings.size(), 1u);
  EXPECT_EQ(notices.warnings[0].text, "Unable to create printer font!");
  // A plain box, with its OK button only.
  EXPECT_EQ(notices.warnings[0].icon, NoticeIcon::Information);
  EXPECT_TRUE(notices.infos.empty());
}

TEST_F(PrinterLineLength, TheStoredFaceEndsAtItsZeroAndReachesTheFontAsUtf8) {
  // A face field as the project file holds it: zero-filled, code page 437 (0x82 is é).
  const std::string stored("Caf\x82\0\0\0", 7);
  EXPECT_EQ(countCharsInPrinterWidth(660, 9, stored), 66);
  EXPECT_EQ(fake.lastFace, "Caf\xC3\xA9");
  EXPECT_EQ(fake.lastPoints, 9);
}

// The real measuring layer at a given resolution, so the machine's printer does not matter:
// the default face resolves to a substitute whose "n" is 0.6 em, 55 dots at 11 points.
TEST_F(PrinterLineLength, TheDefaultFaceOnA600DotPrinterGives72For660) {
  auto real = printer::systemPrinterMetrics(printer::DefaultPrinter{true, "", 600});
  context.setPrinter(real.get());
  EXPECT_EQ(countCharsInPrinterWidth(660, 11, "Courier New"), 72);
  // A stored size of 0 is the default size, never a font of no size.
  EXPECT_EQ(countCharsInPrinterWidth(660, 0, "Courier New"), 72);
  EXPECT_TRUE(notices.empty());
  context.setPrinter(&fake);
}

TEST_F(PrinterLineLength, ASizeOfZeroIsMeasuredAtTheDefaultSize) {
  for (int size : {0, -3}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(countCharsInPrinterWidth(660, size, "Courier New"), 66);
    EXPECT_EQ(fake.lastPoints, CharFormat::kDefaultSize);
  }
}

}  // namespace
}  // namespace zeq
