// The streaming full parse (ParseAndWriteText): a file read in blocks or a buffer read
// in place, the laid-out text handed on an element at a time. Whatever the input, it
// gives what the buffer parse the store runs (ParseAndCopyText) gives: the same bytes,
// header, statistics, summaries and skip counts.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/sgml_parser.hpp"
#include "platform/files/file_codes.hpp"
#include "platform/trace/trace.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq {
namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

const fs::path kFixtures = fs::path(ZEQ_FIXTURES_DIR) / "sgml";

class CollectingSink final : public ParseTextSink {
 public:
  std::string text;
  std::vector<std::size_t> writes;
  int failWith = 0;  // answered to every write when not 0
  int write(std::string_view bytes) override {
    writes.push_back(bytes.size());
    if (failWith != 0) return failWith;
    text.append(bytes);
    return 0;
  }
};

// What a full parse leaves for its callers.
struct Outcome {
  int rc = -1;
  std::string text;
  std::array<std::int32_t, ParseSelection::kWords> selection{};
  std::vector<std::string> header;
  std::vector<std::int32_t> statistics;
  std::vector<std::string> summaries;  // key, uses and PART 1 flag of every item

  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "rc " << o.rc << ", " << o.text.size() << " bytes, header " << ::testing::PrintToString(o.header);
}

Outcome resultsOf(SGMLParser& p, int rc, std::string text, const ParseSelection& selection) {
  Outcome o;
  o.rc = rc;
  o.text = std::move(text);
  o.selection = selection.words;
  const SGMLSectionHeader& h = p.header();
  o.header = {h.number, h.id, h.englishTitle, h.frenchTitle, h.date};
  const SectionStatistics& st = p.statistics();
  for (const auto& block : st.blocks)
    for (const auto& row : block) o.statistics.insert(o.statistics.end(), row.begin(), row.end());
  o.statistics.push_back(st.standardRefTotal);
  o.statistics.push_back(st.sectionRefTotal);
  for (const SRSummary* summary : {&p.standardsSummary(), &p.englishReferences(), &p.frenchReferences()}) {
    o.summaries.push_back(std::to_string(summary->generalCount) + "/" + std::to_string(summary->otherUses));
    for (const auto& item : summary->items) {
      const std::string* key = item->keyText();
      o.summaries.push_back((key ? *key : std::string()) + " " + std::to_string(item->count) + " " +
                            std::to_string(item->inPart1));
    }
  }
  return o;
}

ParseSelection selectionOf(int privacy) {
  ParseSelection s;
  s.selection() = privacy;
  return s;
}

// The store's buffer parse of `text` (read from `path`, whose entities it reads): the
// reference. Without `laidOut`, no output buffer: statistics and summaries only.
Outcome bufferParse(std::string_view text, const std::string& path, int language, int privacy, bool laidOut = true) {
  SGMLParser p;
  p.OpenBuffer(text, path);
  ParseSelection selection = selectionOf(privacy);
  std::string out;
  std::size_t length = 0;
  const int rc = p.ParseAndCopyText(language, 0, 0, laidOut ? &out : nullptr, &length, 1, selection);
  EXPECT_EQ(length, out.size());
  return resultsOf(p, rc, out, selection);
}

// The streaming parse of the file at `path` from `offset` on.
Outcome fileStream(const std::string& path, int language, int privacy, std::uint64_t offset = 0, bool laidOut = true,
                   CollectingSink* sink = nullptr) {
  SGMLParser p;
  p.OpenFile(path);
  ParseSelection selection = selectionOf(privacy);
  CollectingSink own;
  CollectingSink& s = sink ? *sink : own;
  const int rc = p.ParseAndWriteText(language, 0, laidOut ? &s : nullptr, selection, offset);
  return resultsOf(p, rc, s.text, selection);
}

// The streaming parse of `text` as a buffer read in place.
Outcome bufferStream(std::string_view text, const std::string& path, int language, int privacy,
                     std::uint64_t offset = 0) {
  SGMLParser p;
  p.OpenBuffer(text, path);
  ParseSelection selection = selectionOf(privacy);
  CollectingSink sink;
  const int rc = p.ParseAndWriteText(language, 0, &sink, selection, offset);
  return resultsOf(p, rc, sink.text, selection);
}

class StreamingParse : public ::testing::Test {
 protected:
  std::string write(const std::string& name, std::string_view bytes) {
    const fs::path path = dir_ / name;
    writeFile(path, bytes);
    return path.string();
  }
  trace::Capture quiet_;  // the parse's progress lines
  testing_support::ScratchDir scratch_{"zeq-sgml-stream"};
  fs::path dir_{scratch_.path()};
};

TEST_F(StreamingParse, EveryFixtureGivesWhatTheBufferParseGives) {
  std::vector<fs::path> fixtures;
  for (const auto& entry : fs::recursive_directory_iterator(kFixtures))
    if (entry.path().extension() == ".sgm") fixtures.push_back(entry.path());
  ASSERT_GE(fixtures.size(), 8u);
  for (const fs::path& fixture : fixtures) {
    const std::string text = readFile(fixture);
    for (int language : {0, 1}) {
      for (int privacy : {0, 1, 2}) {
        SCOPED_TRACE(fixture.filename().string() + " language " + std::to_string(language) + " selection " +
                     std::to_string(privacy));
        const Outcome reference = bufferParse(text, fixture.string(), language, privacy);
        ASSERT_EQ(reference.rc, 0);
        EXPECT_EQ(fileStream(fixture.string(), language, privacy), reference);
        EXPECT_EQ(bufferStream(text, fixture.string(), language, privacy), reference);
      }
      // No sink: nothing laid out, the statistics and summaries as without an output.
      EXPECT_EQ(fileStream(fixture.string(), language, 0, 0, false),
                bufferParse(text, fixture.string(), language, 0, false))
          << fixture;
    }
  }
  // The goldens of the small section.
  const std::string small = (kFixtures / "section_small.sgm").string();
  EXPECT_EQ(fileStream(small, 0, 0).text, readFile(kFixtures / "section_small.en.mas"));
  EXPECT_EQ(fileStream(small, 1, 0).text, readFile(kFixtures / "section_small.fr.mas"));
}

// A parse that writes nothing does not make the layouts the elements make only for their
// output (table column widths, paragraph titles), as long as nothing can show them. The
// trace shows them: with it open they are made, so what a parse reports with the trace
// closed must be what it reports with the trace open, skip counts included.
TEST(CountingParse, ReportsWhatAParseMakingEveryLayoutReports) {
  ASSERT_FALSE(trace::isOpen());
  testing_support::ScratchDir scratch("zeq-sgml-count");
  // Left-out inline elements in a paragraph title and in table entries are counted as the
  // tree is built; the citations in them are read from their layouts.
  const std::string master =
      "<sect id=\"S055000\"><header><no>05 50 00</no><title><eng>Metal</eng><fr>M&eacute;tal</fr></title>"
      "</header><sectcon><aprvldt>2007-02-12</aprvldt><general><para><title><eng>Scope <action "
      "PRIVPUB=\"private\">owner</action></eng><fr>Port&eacute;e</fr></title><text><eng>To CSA A23.1 and "
      "<sectref rid=\"S031000\">03 10 00</sectref>.</eng><fr>Selon CSA A23.2.</fr></text>"
      "<table><tgroup cols=\"2\"><tbody><row><entry><eng>Bolts <action PRIVPUB=\"public\">site</action> to "
      "ASTM A307</eng><fr>Boulons <options PRIVPUB=\"private\">a</options></fr></entry><entry>2</entry></row>"
      "</tbody></tgroup></table></para></general></sectcon></sect>\n";
  const fs::path written = fs::path(scratch.path()) / "counted.sgm";
  writeFile(written, master);
  std::vector<fs::path> inputs{written};
  for (const auto& entry : fs::recursive_directory_iterator(kFixtures))
    if (entry.path().extension() == ".sgm") inputs.push_back(entry.path());
  for (const fs::path& input : inputs) {
    for (int language : {0, 1}) {
      for (int privacy : {0, 1, 2}) {
        SCOPED_TRACE(input.filename().string() + " language " + std::to_string(language) + " selection " +
                     std::to_string(privacy));
        const Outcome closed = fileStream(input.string(), language, privacy, 0, false);
        Outcome traced;
        {
          trace::Capture capture;
          traced = fileStream(input.string(), language, privacy, 0, false);
        }
        ASSERT_EQ(closed.rc, 0);
        EXPECT_EQ(closed, traced);
      }
    }
  }
  // What the master gives to compare: left-out elements counted, and the citations of the
  // paragraph text and of the table entry read from their layouts.
  EXPECT_GT(fileStream(written.string(), 0, 1, 0, false).selection[ParseSelection::kSkippedInlineElements], 0);
  EXPECT_EQ(fileStream(written.string(), 0, 0, 0, false).summaries,
            (std::vector<std::string>{"2/0", "ASTM A 307 1 1", "CSA A23.1 1 1", "1/0", "03 10 00 1 1", "0/0"}));
}

TEST_F(StreamingParse, CitationsLetGoSectionBySectionChangeNothingElse) {
  for (const char* name : {"master_small.sgm", "section_small.sgm"}) {
    const std::string path = (kFixtures / name).string();
    for (int language : {0, 1}) {
      SCOPED_TRACE(std::string(name) + " language " + std::to_string(language));
      const Outcome kept = fileStream(path, language, 0);
      SGMLParser p;
      p.OpenFile(path);
      ParseSelection selection;
      CollectingSink sink;
      const int rc = p.ParseAndWriteText(language, 0, &sink, selection, 0, CitationSummaries::Dropped);
      Outcome dropped = resultsOf(p, rc, sink.text, selection);
      EXPECT_EQ(dropped.summaries, (std::vector<std::string>{"0/0", "0/0", "0/0"}));
      ASSERT_GT(kept.summaries.size(), 3u) << "the fixture cites nothing";
      dropped.summaries = kept.summaries;
      EXPECT_EQ(dropped, kept);
    }
  }
}

TEST_F(StreamingParse, EachSectionIsHandedOnWhenItIsFinished) {
  const fs::path master = kFixtures / "parser" / "two_sections.sgm";
  CollectingSink sink;
  const Outcome streamed = fileStream(master.string(), 0, 0, 0, true, &sink);
  ASSERT_EQ(streamed.rc, 0);
  // One write a section, each starting with its format record line.
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.text.substr(0, 2), std::string("\0\x03", 2));
  EXPECT_EQ(sink.text.substr(sink.writes[0], 2), std::string("\0\x03", 2));
  EXPECT_EQ(streamed.text, bufferParse(readFile(master), master.string(), 0, 0).text);
}

TEST_F(StreamingParse, AStartOffsetReadsFromThere) {
  const fs::path master = kFixtures / "parser" / "two_sections.sgm";
  const std::string text = readFile(master);
  const std::size_t second = text.find("<sect id=\"S051200\"");
  ASSERT_NE(second, std::string::npos);
  for (std::size_t offset : {std::size_t{0}, second, second - 1, second + 5, text.size(), text.size() + 10}) {
    SCOPED_TRACE(offset);
    for (int language : {0, 1}) {
      const Outcome reference =
          bufferParse(std::string_view(text).substr(std::min(offset, text.size())), master.string(), language, 0);
      EXPECT_EQ(fileStream(master.string(), language, 0, offset), reference);
      EXPECT_EQ(bufferStream(text, master.string(), language, 0, offset), reference);
    }
  }
  EXPECT_EQ(fileStream(master.string(), 0, 0, second).header[0], "05 12 00");
}

TEST_F(StreamingParse, AMasterCutShortMidSection) {
  const std::string text = readFile(kFixtures / "master_small.sgm");
  ASSERT_GT(text.size(), 400u);
  // Cuts inside tags, attribute values, entity references, text and between elements.
  for (std::size_t cut = 1; cut < text.size(); cut += 1 + cut / 6) {
    SCOPED_TRACE(cut);
    const std::string path = write("cut.sgm", text.substr(0, cut));
    const std::string part = text.substr(0, cut);
    for (int language : {0, 1}) ASSERT_EQ(fileStream(path, language, 0), bufferParse(part, path, language, 0));
  }
}

TEST_F(StreamingParse, ASectionLargerThanAnyReadBlock) {
  // One section of over 100 KB (the file is read in blocks of 16 KB): a paragraph of long lines, one line of 40 KB, and a
  // paragraph of many short lines with standard numbers to tag across block ends.
  std::string body;
  for (int i = 0; i < 600; ++i) body += "Concrete to CSA A23.1-" + std::to_string(i) + " and ASTM C 150, clause 4. ";
  std::string lines;
  for (int i = 0; i < 4000; ++i) lines += "line " + std::to_string(i) + " CAN/CSA-A" + std::to_string(i % 97) + "\n";
  const std::string text = "<sect id=\"S033000\"><header><no>03 30 00</no><title><eng>Large</eng><fr>Grande</fr>"
                           "</title></header><sectcon><aprvldt>2005-05-17</aprvldt><general><para><title><eng>Long"
                           "</eng></title><text><eng>" +
                           body + "</eng><fr>" + body + "</fr></text></para><para><text><eng>\n" + lines +
                           "</eng></text></para></general></sectcon></sect>\n";
  ASSERT_GT(text.size(), 100000u);
  const std::string path = write("large.sgm", text);
  for (int language : {0, 1}) {
    CollectingSink sink;
    const Outcome streamed = fileStream(path, language, 0, 0, true, &sink);
    const Outcome reference = bufferParse(text, path, language, 0);
    ASSERT_GT(reference.text.size(), 30000u);
    EXPECT_EQ(streamed, reference);
    EXPECT_EQ(sink.writes.size(), 1u);
  }
}

TEST_F(StreamingParse, ABufferIsReadInPlaceAndLeftAsItWas) {
  // Standard numbers are tagged as they are read: the tags go into the reader's window,
  // never into the caller's bytes.
  std::string text = readFile(kFixtures / "section_small.sgm");
  const std::string before = text;
  SGMLParser p;
  p.OpenBuffer(text);
  // Read where it lies: a change made after OpenBuffer is what the parse sees.
  const std::size_t title = text.find("Cast-in-Place");
  ASSERT_NE(title, std::string::npos);
  text.replace(title, 4, "Pour");
  std::string out;
  std::size_t length = 0;
  ParseSelection selection;
  ASSERT_EQ(p.ParseAndCopyText(0, 0, 0, &out, &length, 1, selection), 0);
  EXPECT_EQ(p.header().englishTitle, "Pour-in-Place Concrete");
  std::string expected = before;
  expected.replace(title, 4, "Pour");
  EXPECT_EQ(text, expected);

  CollectingSink sink;
  ASSERT_EQ(p.ParseAndWriteText(1, 0, &sink, selection), 0);
  EXPECT_EQ(text, expected);
  ASSERT_EQ(p.ParseBufferHeader(), 0);
  EXPECT_EQ(text, expected);
}

TEST_F(StreamingParse, AFailedWriteEndsTheParseWithItsCode) {
  const std::string master = (kFixtures / "parser" / "two_sections.sgm").string();
  CollectingSink sink;
  sink.failWith = files::kWriteFailed;
  EXPECT_EQ(fileStream(master, 0, 0, 0, true, &sink).rc, files::kWriteFailed);
  EXPECT_EQ(sink.writes.size(), 1u) << "the second section is not laid out";
}

TEST_F(StreamingParse, GatesAndInputsThatCannotBeRead) {
  SGMLParser p;
  ParseSelection selection;
  CollectingSink sink;
  EXPECT_EQ(p.ParseAndWriteText(0, 0, &sink, selection), kParserWrongMode);
  p.OpenFile((dir_ / "missing.sgm").string());
  EXPECT_EQ(p.ParseAndWriteText(0, 0, &sink, selection), files::kNoSuchFile);
  p.OpenFile(dir_.string());
  EXPECT_EQ(p.ParseAndWriteText(0, 0, &sink, selection), files::kOpenFailed);
  EXPECT_TRUE(sink.writes.empty());
  // The store's entry stays for buffers only.
  p.OpenFile((kFixtures / "section_small.sgm").string());
  std::string out;
  std::size_t length = 0;
  EXPECT_EQ(p.ParseAndCopyText(0, 0, 0, &out, &length, 1, selection), kParserWrongMode);
}

}  // namespace
}  // namespace zeq
