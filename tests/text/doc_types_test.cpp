/*
 * Checks the document type table and the detection that types a file by its first bytes, its name
 * and the converters' answers. Converters are never run here: a recording catalog answers from two
 * fixed sets and logs what it was asked, so a test can check the questions as well as the result.
 * Small builders make the bytes of each kind of file, and a fixture writes them into a scratch
 * directory for detectDocType to open. Most tests walk a table of cases. The table has to be
 * initialised with a catalog before its flags reflect which converters are present.
 */
#include "text/doc_types.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scratch.hpp"
#include "compound_file_builder.hpp"
#include "platform/files/whole_file.hpp"
#include "platform/strings/string_bundle.hpp"

namespace zeq {
namespace {

using namespace testing_support;

// Converter modules as a set of present files and a set of files that accept
// everything; records every question in order.
class RecordingCatalog final : public ConverterCatalog {
 public:
  // The two sets are independent: a file may be listed as accepting without being present, and
  // accepts() does not look at presence.
  RecordingCatalog(std::set<std::string> present, std::set<std::string> accepting)
      : present_(std::move(present)), accepting_(std::move(accepting)) {}

  bool exists(std::string_view file) override {
    existsAsked.emplace_back(file);
    return present_.count(std::string(file)) > 0;
  }
  // The file and the path are pushed together, so paths[i] belongs to acceptsAsked[i]. The
  // question is logged before the answer, so refusals show up too. The answer depends on the
  // converter's file alone, never on the document's path or contents.
  int accepts(std::string_view file, const std::string& path) override {
    acceptsAsked.emplace_back(file);
    paths.push_back(path);
    return accepting_.count(std::string(file)) > 0 ? 1 : 0;
  }

  std::vector<std::string> existsAsked;
  std::vector<std::string> acceptsAsked;
  std::vector<std::string> paths;

 private:
  std::set<std::string> present_;
  std::set<std::string> accepting_;
};

// Owned std::string copies, so the braced sets and vectors of std::string below can list them
// directly.
const std::string kW6(kConverterWord6);
const std::string kW632(kConverterWord632);
const std::string kW8(kConverterWord8);
const std::string kWr(kConverterWrite);

// The defaulted comparison is what lets EXPECT_EQ compare whole vectors of flags at once.
struct Flags {
  int readable;
  int writable;
  friend bool operator==(const Flags&, const Flags&) = default;
};

// Builds a new table on each call, because a table takes its flags from the first catalog only; a
// shared one would show the first case's result in every later case. The accepting set stays
// empty, since the flags follow from which files exist.
std::vector<Flags> flagsAfterInit(std::set<std::string> present) {
  RecordingCatalog catalog(std::move(present), {});
  DocTypeTable table;
  table.initDocTypes(catalog);
  std::vector<Flags> out;
  for (const ConverterDocType& e : table.entries()) out.push_back({e.readable, e.writable});
  return out;
}

TEST(DocTypesTest, MissingConvertersTakeAwayReadingAndWriting) {
  struct Case {
    const char* label;
    std::set<std::string> present;
    std::vector<Flags> expected;  // by type id 0-11
  };
  // No expected row holds a type that can be written but not read. Compare rows to see what one
  // converter brings: with only the Write converter, type 3 goes from none to read against the
  // "none present" row, while the second Word converter alone changes nothing.
  const Flags none{0, 0}, read{1, 0}, both{1, 1};
  const std::vector<Case> cases = {
      {"all present", {kW6, kW632, kW8, kWr}, {none, read, both, read, both, both, both, read, none, none, read, read}},
      // Without converters only the directly read types stay; OEM text keeps its flags.
      {"none present", {}, {none, none, none, none, both, both, both, read, none, none, none, none}},
      // Type 10 is found and read by the second Word converter, so it needs that too.
      {"first Word converter only", {kW6}, {none, read, both, none, both, both, both, read, none, none, none, none}},
      {"second Word converter only", {kW632}, {none, none, none, none, both, both, both, read, none, none, none, none}},
      {"Write converter only", {kWr}, {none, none, none, read, both, both, both, read, none, none, none, none}},
  };
  for (const Case& c : cases) EXPECT_EQ(flagsAfterInit(c.present), c.expected) << c.label;
}

TEST(DocTypesTest, TableIsAdjustedOnlyOnce) {
  DocTypeTable table;
  RecordingCatalog first({kW6, kW632, kW8, kWr}, {});
  table.initDocTypes(first);
  EXPECT_TRUE(table.initialized());
  EXPECT_FALSE(first.existsAsked.empty());

  // This catalog has no converters, so a second adjustment would clear the Word flags. They stay
  // at 1 and the catalog is not even asked, which shows that the second call returns without
  // effect.
  RecordingCatalog second({}, {});
  table.initDocTypes(second);
  EXPECT_TRUE(second.existsAsked.empty());
  EXPECT_EQ(table.find(doc_type::kWord)->readable, 1);
  EXPECT_EQ(table.find(doc_type::kWord632Summary)->readable, 1);
  // Ids run from 0 to kCount - 1; the values just outside both ends give a null pointer, so
  // callers must check before using the row.
  EXPECT_EQ(table.find(-1), nullptr);
  EXPECT_EQ(table.find(doc_type::kCount), nullptr);
}

// Parts count from 0, and a part that is negative or past the end gives an empty string. Empty
// parts keep their place: in "Name\n\nThird" part 1 is empty and part 2 is "Third", so runs of
// line feeds are not merged.
TEST(DocTypesTest, GetTextSplitsTheNameStringAtLineFeeds) {
  struct Case {
    std::string_view nameString;
    int part;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Word document\nWord\n*.doc", 0, "Word document"},
      {"Word document\nWord\n*.doc", 1, "Word"},
      {"Word document\nWord\n*.doc", 2, "*.doc"},
      {"Word document\nWord\n*.doc", 3, ""},
      {"Word document\nWord\n*.doc", -1, ""},
      {"Text only", 0, "Text only"},
      {"Text only", 1, ""},
      {"Name\n\nThird", 1, ""},
      {"Name\n\nThird", 2, "Third"},
      {"Name\n", 1, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConverterDocType::getText(c.nameString, c.part), c.expected) << c.nameString << " / " << c.part;
}

TEST(DocTypesTest, GetTextReadsTheNameStringFromTheBundle) {
  ScratchDir dir;
  // The doubled backslash puts a backslash and an n into the file, not a line feed, which would
  // end the entry; loading turns the pair into the line feed that getText splits at. The stream is
  // a temporary, so it is closed and flushed before load() reads the file.
  std::ofstream(dir / "bundle.strings") << "133\tWord for Windows\\nWord\\n*.doc\n135\tProgram\n";
  strings::StringBundle bundle;
  ASSERT_EQ(bundle.load(dir / "bundle.strings"), 0);
  const DocTypeTable table;
  EXPECT_EQ(ConverterDocType::getText(*table.find(doc_type::kWord), 0, bundle), "Word for Windows");
  // This row and kWord share string 133, the only entry here that has a "*.doc" part.
  EXPECT_EQ(ConverterDocType::getText(*table.find(doc_type::kWord632Summary), 2, bundle), "*.doc");
  EXPECT_EQ(ConverterDocType::getText(*table.find(doc_type::kProgram), 0, bundle), "Program");
  EXPECT_EQ(ConverterDocType::getText(*table.find(doc_type::kRtf), 0, bundle), "");         // not in the bundle
  EXPECT_EQ(ConverterDocType::getText(*table.find(doc_type::kOleStorage), 0, bundle), "");  // no string
}

// Appends byte by byte, so zero bytes are kept; a std::string made from a plain literal would end
// at the first one.
std::string bytesOf(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) out.push_back(static_cast<char>(v));
  return out;
}

std::string compound(bool withSummary) {
  const std::vector<std::uint8_t> file = rootWith(withSummary ? kSummaryName : std::string("WordDocument")).build();
  return std::string(file.begin(), file.end());
}

// Holds the summary name, but its directory is made to loop. Detection must still end, and it then
// types the file as if there were no summary: kWord, not kWordSummary, when the first Word
// converter accepts it.
std::string loopedCompound() {
  CompoundFileBuilder b = rootWith(kSummaryName);
  b.loopDirectory = true;
  const std::vector<std::uint8_t> file = b.build();
  return std::string(file.begin(), file.end());
}

class DetectDocTypeTest : public ::testing::Test {
 protected:
  // Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of its
  // statement, so the file is complete when the path is returned.
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  ScratchDir dir_;
};

TEST_F(DetectDocTypeTest, TypesFilesByTheirFirstBytesAndTheConvertersAnswers) {
  struct Case {
    const char* label;
    std::string name;
    std::string bytes;
    std::set<std::string> accepting;
    int type;
    std::string acceptedBy;
    std::vector<std::string> asked;
  };
  // Where this set accepts everything yet no question is expected, the case proves that the bytes
  // or the name settled the type without a converter. For compound files the second Word converter
  // is asked first and the first one only after a refusal; the type then depends on both the
  // summary and who accepted. An empty file goes by its extension, in either case, and has no
  // accepting converter.
  const std::set<std::string> all = {kW6, kW632, kW8, kWr};
  // clang-format off
  const std::vector<Case> cases = {
      {"RTF", "a.doc", "{\\rtf1\\ansi x}", all, doc_type::kRtf, "", {}},
      {"RTF magic alone", "a", "{\\rtf", all, doc_type::kRtf, "", {}},
      {"one brace", "a.rtf", "{", all, doc_type::kText, "", {}},
      {"RTF magic cut short", "a.rtf", "{\\rt", all, doc_type::kText, "", {}},
      {"Word binary", "a.doc", bytesOf({0xDB, 0xA5, 0x2D, 0x00, 0x41}), all, doc_type::kWordBinary, "", {}},
      // The magic ends in a zero byte; a file that stops before it is not a match.
      {"Word binary cut short", "a.doc", bytesOf({0xDB, 0xA5, 0x2D}), all, doc_type::kText, "", {}},
      {"program", "a.exe", "MZ\x90", all, doc_type::kProgram, "", {}},
      {"program magic alone", "a.doc", "MZ", all, doc_type::kProgram, "", {}},
      {"one M", "a.doc", "M", all, doc_type::kText, "", {}},
      {"Write 31 BE accepted", "a.wri", bytesOf({0x31, 0xBE, 0, 0}), all, doc_type::kWrite, kWr, {kWr}},
      {"Write 32 BE accepted", "a.wri", bytesOf({0x32, 0xBE, 0, 0}), all, doc_type::kWrite, kWr, {kWr}},
      {"Write refused", "a.wri", bytesOf({0x31, 0xBE, 0, 0}), {kW6, kW632}, doc_type::kText, "", {kWr}},
      {"compound with summary, second Word converter", "a.doc", compound(true), all,
       doc_type::kWord632Summary, kW632, {kW632}},
      {"compound without summary, second Word converter", "a.doc", compound(false), all, doc_type::kWord,
       kW632, {kW632}},
      {"compound with summary, first Word converter", "a.doc", compound(true), {kW6}, doc_type::kWordSummary,
       kW6, {kW632, kW6}},
      {"compound without summary, first Word converter", "a.doc", compound(false), {kW6}, doc_type::kWord,
       kW6, {kW632, kW6}},
      {"compound refused by both", "a.doc", compound(true), {kWr}, doc_type::kText, "", {kW632, kW6}},
      {"compound whose directory loops", "a.doc", loopedCompound(), {kW6}, doc_type::kWord, kW6, {kW632, kW6}},
      {"compound magic cut short", "a.doc", bytesOf({0xD0, 0xCF, 0x11, 0xE0}), all, doc_type::kText, "", {}},
      {"text", "a.txt", "Hello\r\n", all, doc_type::kText, "", {}},
      {"empty RTF name in capitals", "x.RTF", "", all, doc_type::kRtf, "", {}},
      {"empty text", "x.txt", "", all, doc_type::kText, "", {}},
      {"empty doc", "y.DoC", "", all, doc_type::kWord, "", {}},
      {"empty, name ends in rtf without dot", "xrtf", "", all, doc_type::kText, "", {}},
      {"empty backup of an RTF", "x.rtf.bak", "", all, doc_type::kText, "", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string path = write(c.name, c.bytes);
    // Every converter is present in each case, so only the accepting set steers the outcome.
    RecordingCatalog catalog(all, c.accepting);
    const DocTypeDetection found = detectDocType(path, catalog);
    EXPECT_EQ(found.type, c.type) << c.label;
    EXPECT_EQ(found.acceptedBy, c.acceptedBy) << c.label;
    EXPECT_EQ(catalog.acceptsAsked, c.asked) << c.label;
    for (const std::string& asked : catalog.paths) EXPECT_EQ(asked, path) << c.label;
    // Names such as a.doc recur, so each case starts without the file of the one before.
    std::filesystem::remove(path);
  }
}

TEST_F(DetectDocTypeTest, FilesThatCannotBeOpenedGiveMinusOneAndTheCause) {
  RecordingCatalog catalog({}, {});
  const DocTypeDetection missing = detectDocType(dir_ / "missing.doc", catalog);
  EXPECT_EQ(missing.type, -1);
  EXPECT_EQ(missing.error, ENOENT);

  // The name up to the NUL exists; the name asked for does not.
  const std::string real = write("real.rtf", "{\\rtf1}");
  // The NUL is added as a one-character std::string because a "\0" literal would append nothing. A
  // C call given this name would stop at the NUL and open real.rtf, so the name has to be refused
  // with EINVAL.
  const DocTypeDetection withNul = detectDocType(real + std::string(1, '\0') + ".txt", catalog);
  EXPECT_EQ(withNul.type, -1);
  EXPECT_EQ(withNul.error, EINVAL);

  const DocTypeDetection folder = detectDocType(dir_.path(), catalog);
  EXPECT_EQ(folder.type, -1);
  EXPECT_EQ(folder.error, EISDIR);

  const std::string fifo = dir_ / "pipe.doc";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(detectDocType(fifo, catalog).type, -1);  // and does not wait for a writer

  // Larger than any document: refused before its first bytes are read, with both sizes.
  const std::string big = write("big.rtf", "{\\rtf1}");
  // Extends the file to one byte over the limit, the smallest size that is refused. It still
  // begins with the RTF magic, so without the size check it would be typed as RTF.
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(files::kDocumentInput.limit + 1)), 0);
  const DocTypeDetection tooLarge = detectDocType(big, catalog);
  EXPECT_EQ(tooLarge.type, -1);
  EXPECT_EQ(tooLarge.error, EFBIG);
  EXPECT_EQ(tooLarge.why, big + " is " + std::to_string(files::kDocumentInput.limit + 1) + " bytes, more than the " +
                              std::to_string(files::kDocumentInput.limit) + " bytes a document may have");

  // Root ignores permission bits and could open the file, so the check runs only for other users.
  if (::geteuid() != 0) {
    const std::string locked = write("locked.rtf", "{\\rtf1}");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const DocTypeDetection denied = detectDocType(locked, catalog);
    EXPECT_EQ(denied.type, -1);
    EXPECT_EQ(denied.error, EACCES);
  }
  // The one catalog served every call above, so this covers them all: a file that cannot be opened
  // never reaches a converter.
  EXPECT_TRUE(catalog.acceptsAsked.empty());
}

// A document is read through the converter that accepted it, not the one its type's
// row names: a type 10 file belongs to the second Word converter.
TEST_F(DetectDocTypeTest, ReadsThroughTheConverterThatAccepted) {
  const std::set<std::string> all = {kW6, kW632, kW8, kWr};
  DocTypeTable table;
  // The first Word converter is present but refuses everything, so its name can only come from a
  // table row, not from an acceptance.
  RecordingCatalog catalog(all, {kW632, kWr});
  table.initDocTypes(catalog);

  struct Case {
    std::string name;
    std::string bytes;
    std::string converter;
  };
  // without.doc has type kWord but was accepted by the second Word converter, and that one wins.
  // empty.doc has the same type with no accepting converter, so the name falls back to the one in
  // the type's row. RTF and text need no converter and give an empty name.
  const std::vector<Case> cases = {
      {"with.doc", compound(true), kW632},
      {"without.doc", compound(false), kW632},
      {"empty.doc", "", kW6},
      {"a.wri", bytesOf({0x31, 0xBE, 0}), kWr},
      {"a.rtf", "{\\rtf1}", ""},
      {"a.txt", "text", ""},
  };
  for (const Case& c : cases) {
    const DocTypeDetection found = detectDocType(write(c.name, c.bytes), catalog);
    EXPECT_EQ(found.converterFile(table), c.converter) << c.name;
  }
  EXPECT_EQ(DocTypeDetection{}.converterFile(table), "");
}

// Covers classifyMagic alone, without files or converters. The match is exact: letter case and
// byte order count, and a magic that is one byte short, such as seven of the eight compound file
// bytes, gives None.
TEST(DocMagicTest, MagicOnBytes) {
  struct Case {
    std::string bytes;
    DocMagic magic;
  };
  const std::vector<Case> cases = {
      {"", DocMagic::None},
      {"{\\rtf1", DocMagic::Rtf},
      {"{\\RTF1", DocMagic::None},
      {bytesOf({0xDB, 0xA5, 0x2D, 0x00}), DocMagic::WordBinary},
      {bytesOf({0xDB, 0xA5, 0x2D, 0x01}), DocMagic::None},
      {"MZ", DocMagic::Program},
      {"ZM", DocMagic::None},
      {bytesOf({0x32, 0xBE}), DocMagic::Write},
      {bytesOf({0x33, 0xBE}), DocMagic::None},
      {bytesOf({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}), DocMagic::CompoundFile},
      {bytesOf({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}), DocMagic::None},
  };
  for (const Case& c : cases) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    // The length is passed along with the pointer, so zero bytes inside a magic are seen and the
    // empty case is a span of size 0.
    EXPECT_EQ(classifyMagic(std::span<const std::uint8_t>(data, c.bytes.size())), c.magic) << c.bytes;
  }
}

}  // namespace
}  // namespace zeq
