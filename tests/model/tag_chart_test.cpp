// The tag nesting chart: records and counts, the gathering elements, mismatched end tags,
// the limits of records and saved places, and the written chart's bytes.

#include "model/tag_chart.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/model_trace.hpp"
#include "platform/trace/trace.hpp"
#include "tests/support/scratch.hpp"

namespace zeq {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Drives a chart with start and end tags, then checks its records, current position, trace
// messages and written text. Records 0 to 6 are fixed and new ones start at 7, linked by parent,
// first child and next sibling; names match on their first eight characters, ignoring case. A
// gathering element gets a record below its parent, then the position jumps to the fixed record of
// that name, and the place to return to is saved until the end tag. The fixture starts the chart
// before each test, and writing the chart turns it off again.
class TagChartTest : public ::testing::Test {
 protected:
  void SetUp() override { chart.chartInit(); }

  // The trace lines without the component prefix.
  Lines messages() const {
    const std::string prefix = std::string(kModelTraceComponent) + ": ";
    Lines out;
    for (const std::string& l : capture.lines()) {
      EXPECT_EQ(l.substr(0, prefix.size()), prefix);
      out.push_back(l.substr(prefix.size()));
    }
    return out;
  }

  // Error flags are 0 or 1, so their sum is the number of flagged records. The loop includes
  // lastRecord, which is an index and not a size.
  int flaggedRecords() const {
    int n = 0;
    for (int i = 0; i <= chart.lastRecord(); ++i) n += chart.record(i).error;
    return n;
  }

  // Declared before the chart, so it is constructed first and destroyed last.
  trace::Capture capture;
  TagChart chart;
};

TEST_F(TagChartTest, StartsWithTheFixedRecords) {
  struct Fixed {
    const char* name;
    int firstChild;
    int nextSibling;
  };
  // A link of 0 means none, which works because BASE is nobody's child or sibling. BASE's children
  // run 1, 2, 3, 4, 5; Div at 6 has BASE as parent but is not in that chain.
  const Fixed fixed[] = {{"BASE", 1, 0},     {"ZEQ", 0, 2},     {"header", 0, 3}, {"sectcon", 0, 4},
                         {"SpecNote", 0, 5}, {"SubPara", 0, 0}, {"Div", 0, 0}};
  ASSERT_TRUE(chart.on());
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const TagChartRecord& r = chart.record(i);
    EXPECT_EQ(r.name, fixed[i].name);
    EXPECT_EQ(r.parent, 0);
    EXPECT_EQ(r.firstChild, fixed[i].firstChild);
    EXPECT_EQ(r.nextSibling, fixed[i].nextSibling);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.error, 0);
  }
  EXPECT_EQ(chart.lastRecord(), 6);
  EXPECT_EQ(chart.currentRecord(), 0);
  EXPECT_EQ(chart.maxTagLength(), 0);

  chart.chartFree();
  EXPECT_FALSE(chart.on());
}

TEST(TagChartOff, RecordsNothingAndWritesNothing) {
  TagChart chart;
  EXPECT_FALSE(chart.on());
  chart.chartOpenTag("para");
  EXPECT_EQ(chart.chartCloseTag("other"), 0);
  std::string out;
  chart.chartPrint(out, 0, 0);
  EXPECT_TRUE(out.empty());
  const std::string path = (fs::temp_directory_path() / "zeq-chart-off.out").string();
  // Clears a leftover from an earlier run, which would make the check that no file was created
  // fail.
  fs::remove(path);
  EXPECT_EQ(chart.writeChart(path), -54);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(TagChartTest, SameElementUnderOneParentIsOneRecord) {
  chart.chartOpenTag("sect");
  for (const char* name : {"para", "PARA", "Para"}) {
    chart.chartOpenTag(name);
    EXPECT_EQ(chart.chartCloseTag(name), 0);
  }
  EXPECT_EQ(chart.chartCloseTag("sect"), 0);
  // sect takes record 7 and the three spellings of para share record 8, which keeps the spelling
  // that came first.
  EXPECT_EQ(chart.lastRecord(), 8);
  EXPECT_EQ(chart.record(8).name, "para");
  EXPECT_EQ(chart.record(8).count, 3);
  EXPECT_EQ(chart.record(8).parent, 7);
  EXPECT_EQ(chart.record(7).firstChild, 8);
  EXPECT_EQ(chart.currentRecord(), 0);
  EXPECT_TRUE(messages().empty());
}

TEST_F(TagChartTest, LongNamesAreChartedByTheirFirstEightCharacters) {
  chart.chartOpenTag("techdescription");
  EXPECT_EQ(chart.record(7).name, "techdesc");
  // The longest length is measured on the whole name, 15 characters here, although the record
  // keeps only eight.
  EXPECT_EQ(chart.maxTagLength(), 15);
  // The end tag matches on the key too.
  EXPECT_EQ(chart.chartCloseTag("TECHDESCxyz"), 0);
  // A longer name that finds its record does not count towards the longest.
  chart.chartOpenTag("techdescriptionsandmore");
  EXPECT_EQ(chart.currentRecord(), 7);
  EXPECT_EQ(chart.record(7).count, 2);
  EXPECT_EQ(chart.maxTagLength(), 15);
  chart.chartOpenTag("a");
  EXPECT_EQ(chart.maxTagLength(), 15);
}

TEST_F(TagChartTest, NestedGatheringElementsMergeIntoTheirFixedRecord) {
  chart.chartOpenTag("sect");     // 7
  chart.chartOpenTag("SubPara");  // 8 below sect; then the fixed 5
  EXPECT_EQ(chart.currentRecord(), 5);
  chart.chartOpenTag("para");  // 9 below 5
  EXPECT_EQ(chart.chartCloseTag("para"), 0);
  chart.chartOpenTag("subpara");  // 10 below 5
  chart.chartOpenTag("para");     // 9 again: merged
  EXPECT_EQ(chart.chartCloseTag("para"), 0);
  // Two places are saved by now: 7 from the outer SubPara and 5 from the inner one. The first end
  // tag returns to 5, the second to 7.
  EXPECT_EQ(chart.chartCloseTag("SubPara"), 0);
  EXPECT_EQ(chart.currentRecord(), 5);
  EXPECT_EQ(chart.chartCloseTag("SubPara"), 0);
  EXPECT_EQ(chart.currentRecord(), 7);
  EXPECT_EQ(chart.chartCloseTag("sect"), 0);
  EXPECT_EQ(chart.currentRecord(), 0);

  // Both start tags count on the fixed record, while records 8 and 10 each count the one start tag
  // seen below their own parent.
  EXPECT_EQ(chart.record(5).count, 2);
  EXPECT_EQ(chart.record(9).name, "para");
  EXPECT_EQ(chart.record(9).parent, 5);
  EXPECT_EQ(chart.record(9).count, 2);
  EXPECT_EQ(chart.record(8).parent, 7);
  EXPECT_EQ(chart.record(10).parent, 5);
  EXPECT_EQ(chart.record(10).count, 1);
  EXPECT_EQ(chart.lastRecord(), 10);
  EXPECT_TRUE(messages().empty());
}

TEST_F(TagChartTest, UnmatchedEndTagClimbsToBaseAndFlagsOnce) {
  chart.chartOpenTag("sect");
  chart.chartOpenTag("para");
  EXPECT_EQ(chart.chartCloseTag("zzz"), 1);
  EXPECT_EQ(chart.currentRecord(), 0);
  EXPECT_EQ(flaggedRecords(), 1);
  // The flag goes on the record that was open when the end tag arrived, here para at 8, which is
  // also the last record.
  EXPECT_EQ(chart.record(chart.lastRecord()).error, 1);
  EXPECT_EQ(messages(), (Lines{"Warning - Tagend: NO start-tag found for 'zzz', found 'para' instead."}));
  // At the base an end tag finds nothing to compare.
  EXPECT_EQ(chart.chartCloseTag("sect"), 0);
  EXPECT_EQ(chart.currentRecord(), 0);
}

TEST_F(TagChartTest, EndTagOfAnOuterElementClosesTheInnerOnes) {
  chart.chartOpenTag("sect");
  chart.chartOpenTag("list");
  chart.chartOpenTag("item");
  // The climb starts at item, passes list and stops after closing sect. The result is 1 although
  // sect was found, because the innermost element did not match.
  EXPECT_EQ(chart.chartCloseTag("SECT"), 1);
  EXPECT_EQ(chart.currentRecord(), 0);
  // One warning however many levels are climbed.
  EXPECT_EQ(messages(), (Lines{"Warning - Tagend: NO start-tag found for 'SECT', found 'item' instead."}));
  EXPECT_EQ(flaggedRecords(), 1);
  // The warning names the key, not the whole name.
  chart.chartOpenTag("sect");
  EXPECT_EQ(chart.chartCloseTag("sectionwide"), 1);
  EXPECT_EQ(messages().back(), "Warning - Tagend: NO start-tag found for 'sectionw', found 'sect' instead.");
}

TEST_F(TagChartTest, GatheringEndTagWithoutItsStartStaysAtTheBase) {
  // At the base no place is saved, so these end tags must leave the position alone instead of
  // taking one from an empty stack.
  for (const char* name : {"HEADER", "Sectcon", "specnote", "SUBPARA", "div"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(chart.chartCloseTag(name), 0);
    EXPECT_EQ(chart.currentRecord(), 0);
  }
  EXPECT_TRUE(messages().empty());
  // The chart is still sound afterwards.
  chart.chartOpenTag("para");
  EXPECT_EQ(chart.currentRecord(), 7);
  EXPECT_EQ(chart.record(7).parent, 0);
  EXPECT_EQ(chart.record(0).firstChild, 1);
  // New children of BASE are chained after the last fixed one, so record 5 now points to 7.
  EXPECT_EQ(chart.record(5).nextSibling, 7);
  // Below an element, the stray gathering end tag climbs like any other name.
  EXPECT_EQ(chart.chartCloseTag("SubPara"), 1);
  EXPECT_EQ(chart.currentRecord(), 0);
}

TEST_F(TagChartTest, TwentyNestedGatheringElementsComeBackToTheirParent) {
  chart.chartOpenTag("para");  // 7
  // Twenty is the number of places that can be saved. The first is 7 and the other nineteen are 5,
  // so the last end tag is the one that returns to para.
  for (int i = 0; i < 20; ++i) chart.chartOpenTag("SubPara");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(chart.chartCloseTag("SubPara"), 0) << i;
  EXPECT_EQ(chart.currentRecord(), 7);
  EXPECT_EQ(chart.chartCloseTag("para"), 0);
  EXPECT_EQ(chart.currentRecord(), 0);
  EXPECT_TRUE(messages().empty());
}

TEST_F(TagChartTest, TwentyFirstNestedGatheringElementLosesTheInnermostPlace) {
  chart.chartOpenTag("para");  // 7
  for (int i = 0; i < 21; ++i) chart.chartOpenTag("SubPara");
  EXPECT_EQ(messages(), (Lines{"SPECCURTAG OVERFLOW."}));
  EXPECT_EQ(chart.record(8).parent, 7);  // the first, below para
  EXPECT_EQ(chart.record(9).parent, 5);  // the others, below the fixed record
  // The first start tag made record 8. The second made record 9 below the fixed record, and the
  // other nineteen found it again, giving 20.
  EXPECT_EQ(chart.record(9).count, 20);
  EXPECT_EQ(chart.record(5).count, 21);

  // One place was overwritten, so para is reached one end tag early; the last end tag
  // then finds an empty stack and must not read below it.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(chart.chartCloseTag("SubPara"), 0) << i;
  EXPECT_EQ(chart.currentRecord(), 7);
  EXPECT_EQ(chart.chartCloseTag("SubPara"), 1);
  EXPECT_EQ(chart.currentRecord(), 0);
  EXPECT_EQ(chart.chartCloseTag("para"), 0);
  EXPECT_EQ(chart.currentRecord(), 0);
  EXPECT_EQ(messages(), (Lines{"SPECCURTAG OVERFLOW.",
                               "Warning - Tagend: NO start-tag found for 'SubPara', found 'para' instead."}));
  // The chart goes on as before.
  chart.chartOpenTag("SubPara");
  EXPECT_EQ(chart.currentRecord(), 5);
  EXPECT_EQ(chart.chartCloseTag("SubPara"), 0);
  EXPECT_EQ(chart.currentRecord(), 0);
}

TEST_F(TagChartTest, RecordBeyondTheLastIsRefusedAndCountingGoesOn) {
  // Records 7 to 1499.
  for (int i = 0; i < 1493; ++i) {
    const std::string name = "n" + std::to_string(i);
    chart.chartOpenTag(name);
    chart.chartCloseTag(name);
  }
  EXPECT_EQ(chart.lastRecord(), 1499);
  EXPECT_EQ(chart.record(1499).name, "n1492");
  EXPECT_TRUE(messages().empty());

  chart.chartOpenTag("overflowing");
  EXPECT_EQ(messages(), (Lines{"TAGCHART OVERFLOW."}));
  EXPECT_EQ(chart.lastRecord(), 1499);
  // A refused element does not become the current one, so its end tag arrives at the base and is
  // ignored.
  EXPECT_EQ(chart.currentRecord(), 0);
  // The length is taken even though the record was refused: the name has 11 characters, against 5
  // for the longest before it.
  EXPECT_EQ(chart.maxTagLength(), 11);
  EXPECT_EQ(chart.record(1500).name, "");
  EXPECT_EQ(chart.chartCloseTag("overflowing"), 0);

  // Existing records are still found when the chart is full: n5 is record 7 + 5 = 12, and this is
  // its second start tag.
  chart.chartOpenTag("N5");
  EXPECT_EQ(chart.currentRecord(), 12);
  EXPECT_EQ(chart.record(12).count, 2);
  chart.chartCloseTag("n5");

  // A gathering element without room for its own record still gathers.
  chart.chartOpenTag("Div");
  EXPECT_EQ(chart.currentRecord(), 6);
  EXPECT_EQ(chart.record(6).count, 1);
  EXPECT_EQ(chart.chartCloseTag("Div"), 0);
  EXPECT_EQ(chart.currentRecord(), 0);
  EXPECT_EQ(messages(), (Lines{"TAGCHART OVERFLOW.", "TAGCHART OVERFLOW."}));
}

// ---- The written chart ----

class TagChartFileTest : public TagChartTest {
 protected:
  // Covers the cases the chart has to show: gathering elements below ZEQ, a repeated para, an
  // element left open and a name longer than eight characters. The records below ZEQ are 7 for
  // header, 9 for sectcon and 12 for techdesc; the contents of header and sectcon hang below fixed
  // records 2 and 3.
  void tinyMaster() {
    chart.chartOpenTag("ZEQ");
    chart.chartOpenTag("header");
    chart.chartOpenTag("no");
    chart.chartCloseTag("no");
    chart.chartCloseTag("header");
    chart.chartOpenTag("sectcon");
    chart.chartOpenTag("para");
    chart.chartCloseTag("para");
    chart.chartOpenTag("para");
    chart.chartCloseTag("para");
    chart.chartOpenTag("list");
    chart.chartCloseTag("sectcon");  // list left open
    chart.chartOpenTag("techdescription");
    chart.chartOpenTag("a");
    chart.chartCloseTag("a");
    chart.chartCloseTag("techdescription");
    chart.chartCloseTag("ZEQ");
  }
  // Must stay ahead of folder_, whose initializer reads the path from it.
  testing_support::ScratchDir scratch_{"zeq-chart-test"};
  fs::path folder_{scratch_.path()};
};

TEST_F(TagChartFileTest, WritesTheChartOfATinyMaster) {
  tinyMaster();
  const std::string path = (folder_ / "tagchart.out").string();
  ASSERT_EQ(chart.writeChart(path), 0);
  EXPECT_FALSE(chart.on());

  const std::string down = "\xDA", tee = "\xC3", bar = "\xB3", up = "\xC0";
  // Each level is indented by two columns. The mark before a name tells a first, middle or last
  // child, an only child such as no or a gets a blank, and a bar continues down while an ancestor
  // has more siblings. Fixed records print even with count 0, but Div is absent because it is not
  // in BASE's chain. Only list carries ERROR, since it was open when the end tag of sectcon came.
  const std::string expected = std::string("Maximum tag length=15\n") +                                    //
                               " BASE(0)\n" +                                                              //
                               "  " + down + "ZEQ(1)\n" +                                                  //
                               "  " + bar + " " + down + "header(1)\n" +                                   //
                               "  " + bar + " " + tee + "sectcon(1)\n" +                                   //
                               "  " + bar + " " + up + "techdesc(1)\n" +                                   //
                               "  " + bar + "    a(1)\n" +                                                 //
                               "  " + tee + "header(1)\n" +                                                //
                               "  " + bar + "  no(1)\n" +                                                  //
                               "  " + tee + "sectcon(1)\n" +                                               //
                               "  " + bar + " " + down + "para(2)\n" +                                     //
                               "  " + bar + " " + up + "list(1)-ERROR\n" + "  " + tee + "SpecNote(0)\n" +  //
                               "  " + up + "SubPara(0)\n";
  EXPECT_EQ(testing_support::readFile(path), expected);

  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask covers all group and other permission bits, so only the owner may have access to the
  // file.
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(TagChartFileTest, ReplacesAnOlderChart) {
  const fs::path path = folder_ / "tagchart.out";
  // The old content is much longer than the new chart, so a write that did not truncate would
  // leave a tail of x.
  testing_support::writeFile(path, std::string(4000, 'x'));
  ASSERT_EQ(chart.writeChart(path.string()), 0);
  // The fixed records alone, nothing of the older file left behind.
  EXPECT_EQ(testing_support::readFile(path), std::string("Maximum tag length=0\n BASE(0)\n  \xDA") + "ZEQ(0)\n  \xC3" +
                                                 "header(0)\n  \xC3" + "sectcon(0)\n  \xC3" + "SpecNote(0)\n  \xC0" +
                                                 "SubPara(0)\n");
}

TEST_F(TagChartFileTest, RefusesASymbolicLink) {
  const fs::path target = folder_ / "elsewhere.txt";
  testing_support::writeFile(target, "keep");
  const fs::path link = folder_ / "tagchart.out";
  fs::create_symlink(target, link);
  // The link is refused with the same code as a missing folder. The target keeps its text, and the
  // chart is turned off even though nothing was written.
  EXPECT_EQ(chart.writeChart(link.string()), -48);
  EXPECT_EQ(testing_support::readFile(target), "keep");
  EXPECT_FALSE(chart.on());
}

TEST_F(TagChartFileTest, MissingFolderIsAnOpenError) {
  EXPECT_EQ(chart.writeChart((folder_ / "no-such" / "tagchart.out").string()), -48);
}

}  // namespace
}  // namespace zeq
