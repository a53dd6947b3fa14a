/*
 * Checks the printing helpers on a machine with or without a printer. Scaling and resolution
 * reading are plain functions run over tables of cases. The measuring tests fill in a
 * DefaultPrinter by hand and ask systemPrinterMetrics for text widths at that resolution. The
 * destination tests stand in for the scheduler with a socket path, either one that does not exist
 * or one the test itself listens on, and install a CountingShell as the current shell to see which
 * command would run. That shell is a local object, so a test that installs it sets the current
 * shell back to null before it goes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/printer/print_destinations.hpp"
#include "platform/printer/printer_metrics.hpp"
#include "platform/shell/shell.hpp"

namespace zeq::printer {
namespace {

struct MulDivCase {
  int a, b, c, expected;
};

class MulDivTest : public ::testing::TestWithParam<MulDivCase> {};

// mulDiv answers -1 both for a zero divisor and for a quotient that does not fit an int, so that
// value alone cannot be told from a true result of -1.
TEST_P(MulDivTest, RoundsHalfAwayFromZeroWithoutOverflow) {
  const MulDivCase& k = GetParam();
  EXPECT_EQ(mulDiv(k.a, k.b, k.c), k.expected) << k.a << " * " << k.b << " / " << k.c;
}

INSTANTIATE_TEST_SUITE_P(Cases, MulDivTest,
                         ::testing::Values(MulDivCase{660, 600, 6000, 66},    // exact
                                           MulDivCase{665, 600, 6000, 67},    // 66.5 rounds up
                                           MulDivCase{664, 600, 6000, 66},    // 66.4 rounds down
                                           MulDivCase{-665, 600, 6000, -67},  // half away from zero
                                           MulDivCase{665, 600, -6000, -67}, MulDivCase{-665, -600, 6000, 67},
                                           MulDivCase{-664, 600, 6000, -66}, MulDivCase{1, 1, 0, -1},  // no divisor
                                           MulDivCase{100000, 100000, 10000, 1000000},  // product past 32 bits
                                           MulDivCase{INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                                           MulDivCase{INT_MAX, 2, 1, -1}));  // quotient past an int

struct ResolutionCase {
  const char* text;
  int expected;
};

class ResolutionTextTest : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(ResolutionTextTest, ReadsTheHorizontalDotsPerInch) {
  EXPECT_EQ(resolutionFromText(GetParam().text), GetParam().expected) << GetParam().text;
}

// A value per centimetre is multiplied by 2.54 and rounded: 236 gives 599.44 and so 599, 118 gives
// 299.72 and so 300. With two numbers the first counts, but the second must still be there, so
// 600xdpi reads as 0. A missing unit, a trailing blank and a number too large also give 0.
INSTANTIATE_TEST_SUITE_P(Cases, ResolutionTextTest,
                         ::testing::Values(ResolutionCase{"600dpi", 600}, ResolutionCase{"1200x600dpi", 1200},
                                           ResolutionCase{"300x1200dpi", 300}, ResolutionCase{"236dpcm", 599},
                                           ResolutionCase{"118x118dpcm", 300}, ResolutionCase{"", 0},
                                           ResolutionCase{"dpi", 0}, ResolutionCase{"0dpi", 0},
                                           ResolutionCase{"600", 0}, ResolutionCase{"600x", 0},
                                           ResolutionCase{"600xdpi", 0}, ResolutionCase{"600dpi ", 0},
                                           ResolutionCase{"99999999999999dpi", 0}));

TEST(DefaultPrinter, WithoutASchedulerThereIsNoPrinter) {
  // A socket that cannot exist: the answer comes from the refused connection, not a wait.
  const DefaultPrinter p = queryDefaultPrinter("/nonexistent/zeq-test/cups.sock");
  EXPECT_FALSE(p.present);
  EXPECT_TRUE(p.name.empty());
}

// The measuring layer at a given resolution, whatever printer this machine has. The
// default face resolves to its metric-compatible substitute, whose "n" is 0.6 em:
// 11 points at 600 dpi is 91.7 pixels per em, 55 dots.
struct MeasureCase {
  const char* face;
  int points;
  int dpi;
  long expected;
};

class SystemMeasureTest : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(SystemMeasureTest, MeasuresTheHintedAdvanceInWholeDots) {
  const MeasureCase& k = GetParam();
  DefaultPrinter printer;
  printer.present = true;
  printer.dotsPerInch = k.dpi;
  auto metrics = systemPrinterMetrics(printer);
  ASSERT_TRUE(metrics->hasPrinter());
  EXPECT_EQ(metrics->dotsPerInch(), k.dpi);
  const std::optional<long> advance = metrics->textAdvance("n", k.face, k.points);
  ASSERT_TRUE(advance.has_value()) << k.face;
  EXPECT_EQ(*advance, k.expected) << k.face << " " << k.points << "pt at " << k.dpi;
}

// The expected dots are points * dpi / 72 * 0.6, rounded. 11 points at 300 dpi is 45.83 pixels per
// em and 27.5 dots, hence 28; 10 points at 720 dpi is exactly 100 pixels and 60 dots.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemMeasureTest,
    ::testing::Values(MeasureCase{"Courier New", 11, 600, 55}, MeasureCase{"Liberation Mono", 11, 600, 55},
                      MeasureCase{"Courier New", 11, 300, 28}, MeasureCase{"Courier New", 22, 600, 110},
                      MeasureCase{"Courier New", 10, 720, 60}));

TEST(SystemMeasure, ATextIsTheSumOfItsAdvances) {
  auto metrics = systemPrinterMetrics(DefaultPrinter{true, "", 600});
  // Four advances of 55 make 220. An empty optional compares unequal to a number, so this also
  // fails when nothing could be measured.
  EXPECT_EQ(metrics->textAdvance("nnnn", "Courier New", 11), 4 * 55);
}

TEST(SystemMeasure, AFontOfNoSizeCannotBeMade) {
  auto metrics = systemPrinterMetrics(DefaultPrinter{true, "", 600});
  for (int points : {0, -11}) EXPECT_FALSE(metrics->textAdvance("n", "Courier New", points).has_value()) << points;
}

TEST(SystemMeasure, TheFaceIsAFamilyNameNotAPattern) {
  // Read as a pattern, the text would ask for the monospaced family; as a family name it
  // is merely unknown, and the match falls back to the default (proportional) family.
  auto metrics = systemPrinterMetrics(DefaultPrinter{true, "", 600});
  const auto injected = metrics->textAdvance("n", "No Such Face:family=Liberation Mono", 11);
  const auto unknown = metrics->textAdvance("n", "No Such Face", 11);
  ASSERT_TRUE(injected && unknown);
  EXPECT_EQ(*injected, *unknown);
  // 55 is the advance of Liberation Mono at this size, so another value shows that the part after
  // the colon did not choose the font.
  EXPECT_NE(*injected, 55);
}

}  // namespace
}  // namespace zeq::printer

// ---- Destinations ----

namespace zeq::printer {
namespace {

// Records instead of starting anything. The program and its arguments go into one flat list, so an
// argument split in two would show as an extra entry. run returns a default RunResult, which
// setDefault takes as success in the last test.
class CountingShell final : public shell::Shell {
 public:
  shell::RunResult run(const std::string& program, const std::vector<std::string>& args, bool,
                       const std::string&) override {
    calls.push_back(program);
    for (const auto& a : args) calls.push_back(a);
    return {};
  }
  int execute(const std::string&, const std::string&, const std::string&, const std::string&) override { return 42; }
  std::vector<std::string> calls;
};

// A leading dash is refused because lpoptions would read the name as an option, while a dash
// inside a name is accepted, and so are bytes above ASCII.
TEST(PrintDestinations, OnlyPlainQueueNamesAreHandedOn) {
  struct Case {
    const char* name;
    bool plain;
  };
  // clang-format off
  const Case cases[] = {{"Office_Laser", true}, {"hp-4250.2", true}, {"Imprimante\xC3\xA9", true},
                        {"", false},           {"-d", false},       {"--help", false},
                        {"a b", false},        {"a/b", false},      {"a#b", false},
                        {"a\\b", false},       {"a\tb", false},     {"a\nb", false}};
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(isPlainDestinationName(c.name), c.plain) << c.name;
}

TEST(PrintDestinations, WithoutASchedulerNothingIsStartedOrAwaited) {
  CountingShell shell;
  shell::setCurrentShell(&shell);
  auto destinations = systemPrintDestinations("/nonexistent/zeq-test/cups.sock");
  EXPECT_EQ(destinations->setDefault("Office"), kNoScheduler);
  // The name is judged before the scheduler is tried: with the same dead socket, -x gives
  // kRefusedName and not kNoScheduler.
  EXPECT_EQ(destinations->setDefault("-x"), kRefusedName);
  EXPECT_TRUE(destinations->names().empty());
  EXPECT_EQ(destinations->defaultName(), "");
  shell::setCurrentShell(nullptr);
  EXPECT_TRUE(shell.calls.empty());
}

// A scheduler that accepts the connection is enough for the check before lpoptions runs.
TEST(PrintDestinations, TheDefaultIsSetWithTheNameAsOneArgument) {
  char folder[] = "/tmp/zeq-cups-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string socketPath = std::string(folder) + "/cups.sock";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Nothing calls accept: the kernel completes a connection as soon as it fits in the backlog,
  // which is all the check needs.
  ASSERT_EQ(::listen(listener, 4), 0);

  CountingShell shell;
  shell::setCurrentShell(&shell);
  auto destinations = systemPrintDestinations(socketPath);
  EXPECT_EQ(destinations->setDefault("Office;rm -rf"), kRefusedName);  // a blank: no queue has one
  // A semicolon is accepted, since the name travels as one argument and not as part of a command
  // line. The refused name before it adds nothing to calls, so the list below holds this command
  // alone.
  EXPECT_EQ(destinations->setDefault("Office;x"), 0);
  shell::setCurrentShell(nullptr);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"lpoptions", "-h", socketPath, "-d", "Office;x"}));

  ::close(listener);
  ::unlink(socketPath.c_str());
  ::rmdir(folder);
}

}  // namespace
}  // namespace zeq::printer
