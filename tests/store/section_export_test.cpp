// Sections exported to files: names, unique names within a run, existing files and the
// overwrite retry, structured sections laid out, external-file sections with their
// stored folders, and stored paths that try to leave the chosen folder.

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/sgml_parser.hpp"
#include "platform/files/whole_file.hpp"
#include "store/section_export.hpp"
#include "text/rtf_writer.hpp"
#include "tests/store/project_files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::testing {
namespace {

namespace fs = std::filesystem;

// Exports sections of a project made on disk for each test and reads the resulting files back,
// comparing them with the stored text, with the parser's own layout of the same source, or with
// what a writer returns when called directly. The fixture opens one project slot beside two
// folders, `out` for the exports and `outside` as a place nothing may reach. A test adds sections,
// adjusts their records, and then exports either a single section or a run. A run takes the
// sections marked in the side table, so marking has to come before it, while a single export needs
// no mark. Refusals are checked through the return code, the collected warnings and the folders
// left empty.
constexpr std::size_t kParserFormatLine = 48;

// Builds the string from the whole byte range, so the zero bytes that lead the lines of a
// line-pair text survive and two texts can be compared byte for byte.
std::string fileText(const std::string& path) {
  auto b = readBytes(path);
  return std::string(b.begin(), b.end());
}

// Holds the slot and the folders the helpers share. Googletest constructs a new fixture for each
// test, so sections, marks, warnings and the writer set here do not carry over from one test to
// the next.
class SectionExport : public ProjectFileTest {
 protected:
  // The writer is set here because Word exports are refused without one. The checks are EXPECT,
  // since the ASSERT macros return from the function and cannot be used in a constructor.
  SectionExport() {
    ctx.setRtfWriter(&sectionRtfWriter());
    EXPECT_EQ(store().createProjectSlot(0, slot, 0, 0, dir / "p.spp", true), 0);
    out = dir / "out";
    // A sibling of `out`, so a path that climbs one folder up or follows a planted link has
    // somewhere real to land, and the tests can see whether it did.
    outside = dir / "outside";
    fs::create_directories(out);
    fs::create_directories(outside);
  }

  // A section whose number is the old five-character `number` (or a current six-digit one).
  SectionHandle add(const std::string& number, const std::string& text, std::int32_t type = texttype::kLinePair,
                    const std::string* name = nullptr) {
    // The number given here is a placeholder; the branch below replaces it. Five characters take
    // the short form and text of any other length goes to the parser, whose result is not checked
    // here.
    SectionDescription d = description("01 00 00", "Title", 0, type);
    if (number.size() == 5)
      section_number::setShortNumber(d, number);
    else
      section_number::parseNumber(d, number);
    SectionHandle h;
    EXPECT_EQ(store().addSectionWithText(slot, d, text, h, name, nullptr), 0);
    return h;
  }
  // Format line, a header line, the blank line that ends the header, one body line.
  static std::string plainText(const std::string& number) {
    // The zero byte has to be made by count and character: a literal "\0" turned into a string
    // would stop at the zero and add nothing.
    const std::string c0(1, '\0');
    // The format line stands first without a leading zero byte; each line after it starts with
    // one. With number 12345 the body line reads "text of 12345", which the Word tests look for in
    // the RTF.
    return defaultFormatLineText() + c0 + "SECTION " + number + "\r\n" + c0 + "\r\n" + c0 + "text of " + number +
           "\r\n";
  }
  SectionHandle addPlain(const std::string& number) { return add(number, plainText(number)); }
  // An external-file section whose record names `stored`.
  SectionHandle addExternal(const std::string& stored, bool keepFolder, const std::string& text = "external\r\n") {
    // The stored path travels as the section's name, the argument other sections leave null.
    SectionHandle h = add("12345", text, texttype::kExternalFile, &stored);
    // The switch is set on the record after the section is added. With it on, the stored folder is
    // rebuilt below the target; with it off, only the file name counts.
    store().getSectionRecord(h)->desc.exportKeepFolder = keepFolder ? 1 : 0;
    return h;
  }
  // Sections count from 1 within their division while the side table counts from 0, hence the
  // minus one here and in isOut.
  void mark(SectionHandle h) { store().sideTable(h).marks[h.section() - 1] = 1; }
  // True while the side table holds a loaded text for the section. An export has to leave this
  // false again, unless someone else had loaded the text before.
  bool isOut(SectionHandle h) { return static_cast<bool>(store().sideTable(h).text[h.section() - 1]); }

  // Exports one section without overwrite and without a list of used names. `name` works both
  // ways: it goes in as a wished name, or empty, and comes back as the full path, even when the
  // file already existed. An empty `folder` stands for `out`.
  int exportOne(SectionHandle h, std::string& name, SectionExportOptions* options = nullptr,
                const std::string& folder = {}) {
    const int rc = store().exportSectionToFile(h, name, folder.empty() ? out : folder, options, false, nullptr);
    // Checked for failing exports as well as successful ones, because refusals pass through this
    // helper too.
    EXPECT_FALSE(isOut(h)) << "the text is released on every road";
    return rc;
  }
  // Prepares a run over the test's slot without starting it, so a test can still change the folder
  // or the options. An `overwrite` of 0 leaves existing files alone and 1 replaces them.
  SectionExportRun run(std::int32_t kind, int overwrite = 0) {
    SectionExportRun r;
    r.slot = slot;
    r.folder = out;
    r.options.targetKind = kind;
    r.options.mirrorMargins = 1;
    r.overwrite = overwrite;
    return r;
  }

  std::string sgml(const std::string& fixture = "section_small.sgm") {
    std::string text;
    EXPECT_EQ(files::readWholeFile(std::string(ZEQ_FIXTURES_DIR) + "/sgml/" + fixture, text), 0);
    return text;
  }
  // The parser's line-pair text of the SGML without its own format record line.
  std::string laidOut(const std::string& source, int language, int privacy = 0) {
    // Lays the source out with the context's parser directly, giving the structured tests an
    // expected text that does not pass through the export code.
    SGMLParser& parser = ctx.sgmlParser();
    parser.OpenBuffer(source);
    ParseSelection selection;
    // The privacy choice goes to the parser as a selection; 0, the default here, keeps both
    // private and public paragraphs.
    selection.selection() = privacy;
    std::string text;
    std::size_t length = 0;
    EXPECT_EQ(parser.ParseAndCopyText(language, 0, 0, &text, &length, source.size(), selection), 0);
    // The cut below needs more than 48 bytes to leave a body. This check does not stop the helper,
    // and substr throws if the text is shorter than the cut position.
    EXPECT_GT(text.size(), kParserFormatLine);
    return text.substr(kParserFormatLine);
  }

  int slot = 0;
  std::string out, outside;
};

TEST_F(SectionExport, TwoSectionsWithOneNumberGetUniqueNamesInEitherFolderForm) {
  addPlain("12345");
  addPlain("12345");
  // Both handles are built from their place, sections 1 and 2 of division 1, which is the order in
  // which they were added.
  for (SectionHandle h : {SectionHandle::make(slot, 1, 1), SectionHandle::make(slot, 1, 2)}) mark(h);
  // The folder is given with and without a closing slash. The paths expected below are the same
  // for both, so the slash must not be doubled.
  for (const std::string& folder : {out, out + "/"}) {
    SCOPED_TRACE(folder);
    // The folder is emptied between passes; otherwise the second pass would meet the files of the
    // first and report them as existing.
    fs::remove_all(out);
    fs::create_directories(out);
    SectionExportRun r = run(exportkind::kWord);
    r.folder = folder;
    ASSERT_EQ(store().exportSections(r), 0);
    EXPECT_EQ(r.sectionsWritten, 2);
    // Neither section asks for a number: the run itself keeps the first name plain and gives the
    // second the suffix _1.
    EXPECT_EQ(r.written, (std::vector<std::string>{out + "/ES12345.rtf", out + "/ES12345_1.rtf"}));
    for (const auto& p : r.written) {
      const std::string rtf = fileText(p);
      EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << p;
      // The closing text is eight bytes long: five for \sect, one brace and the two line-end
      // characters. Finding it at the very end shows that the document was finished and nothing
      // follows it.
      EXPECT_EQ(rtf.substr(rtf.size() - 8), "\\sect}\r\n") << p;
      EXPECT_NE(rtf.find("text of 12345"), std::string::npos) << p;
    }
  }
  // Natively the same names end in .mas.
  fs::remove_all(out);
  fs::create_directories(out);
  SectionExportRun r = run(exportkind::kNative);
  ASSERT_EQ(store().exportSections(r), 0);
  EXPECT_EQ(r.written, (std::vector<std::string>{out + "/ES12345.mas", out + "/ES12345_1.mas"}));
  // A native export of a plain section is its stored text unchanged, format line and zero bytes
  // included.
  EXPECT_EQ(fileText(out + "/ES12345.mas"), plainText("12345"));
}

TEST_F(SectionExport, UniqueNamesSkipNamesAlreadyGiven) {
  SectionHandle h = addPlain("12345");
  // For numbered sections the list holds names without their extension. ES12345 and ES12345_1 are
  // taken here although no such files exist, so the list alone pushes the next export to _2.
  std::vector<std::string> used{"ES12345", "ES12345_1"};
  std::string name;
  ASSERT_EQ(store().exportSectionToFile(h, name, out, nullptr, true, &used), 0);
  EXPECT_EQ(name, out + "/ES12345_2.mas");
  EXPECT_EQ(used, (std::vector<std::string>{"ES12345", "ES12345_1", "ES12345_2"}));
  // A name whose file exists was not written: it goes back out of the list.
  writeBytes(out + "/ES12345_3.mas", {'x'});
  ASSERT_EQ(store().exportSectionToFile(h, name, out, nullptr, true, &used), rc::kAlreadyExists);
  // The caller still learns which path was in the way, although the name itself is withdrawn from
  // the list.
  EXPECT_EQ(name, out + "/ES12345_3.mas");
  EXPECT_EQ(used, (std::vector<std::string>{"ES12345", "ES12345_1", "ES12345_2"}));
}

TEST_F(SectionExport, TheRtfOptionsReachTheWriter) {
  SectionHandle h = addPlain("12345");
  // Both switches go on and off together. Each control word must be present at 1 and absent at 0,
  // so a writer that always or never emitted it would fail one of the passes.
  for (int mirror : {0, 1}) {
    SCOPED_TRACE(mirror);
    SectionExportOptions options;
    options.targetKind = exportkind::kWord;
    options.mirrorMargins = mirror;
    options.listNumbering = mirror;
    std::string name;
    ASSERT_EQ(exportOne(h, name, &options), 0);
    EXPECT_EQ(name, out + "/ES12345.rtf");
    const std::string rtf = fileText(name);
    EXPECT_EQ(rtf.find("\\margmirror") != std::string::npos, mirror == 1);
    EXPECT_EQ(rtf.find("\\listtable") != std::string::npos, mirror == 1);
    // The next pass exports the same section under the same name without overwrite, so the file
    // has to go first.
    fs::remove(name);
  }
}

TEST_F(SectionExport, TheLanguagePrefixFollowsTheSectionOrForStructuredTheOptions) {
  struct Case {
    const char* what;
    std::int32_t type;
    bool textSwitch;    // the entry's flags bit 0
    int optionsFrench;  // -1: no options
    std::uint8_t projectLanguage;
    const char* expected;
  };
  // The sources of the language are set against each other. A plain section follows its own flag
  // even when the project or the options say otherwise; a structured one follows the options and,
  // when there are none, the project's language, where 1 gives the FD prefix.
  const Case cases[] = {
      {"plain English", texttype::kLinePair, false, -1, 1, "ES12345.mas"},
      {"plain French", texttype::kLinePair, true, -1, 0, "FD12345.mas"},
      {"plain French, options say English", texttype::kLinePair, true, 0, 0, "FD12345.mas"},
      {"structured, options French", texttype::kStructured, false, 1, 0, "FD12345.mas"},
      {"structured, options English", texttype::kStructured, true, 0, 1, "ES12345.mas"},
      {"structured, no options: the project's language", texttype::kStructured, false, -1, 1, "FD12345.mas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text =
        c.type == texttype::kStructured ? defaultFormatLineText() + sgml() : defaultFormatLineText() + "x\r\n";
    SectionHandle h = add("12345", text, c.type);
    if (c.textSwitch) store().getSectionRecord(h)->format.flags |= charflag::kTextSwitch;
    store().slot(slot).header->language = c.projectLanguage;
    SectionExportOptions options;
    options.targetKind = exportkind::kNative;
    options.french = c.optionsFrench;
    std::string name;
    // No options at all is a case of its own: a null pointer is passed, and the export then still
    // writes a native file.
    ASSERT_EQ(exportOne(h, name, c.optionsFrench < 0 ? nullptr : &options), 0);
    EXPECT_EQ(name, out + "/" + c.expected);
    fs::remove(name);
  }
}

TEST_F(SectionExport, AnExistingFileIsLeftWithoutOverwriteAndReplacedWithIt) {
  SectionHandle first = addPlain("12345");
  SectionHandle second = addPlain("23456");
  mark(first);
  mark(second);
  // The conflict is planted on the section that comes first in the run, so the checks below can
  // tell whether the run goes on past it.
  writeBytes(out + "/ES12345.mas", {'o', 'l', 'd'});

  std::string name;
  EXPECT_EQ(exportOne(first, name), rc::kAlreadyExists);
  EXPECT_EQ(name, out + "/ES12345.mas");
  EXPECT_EQ(fileText(name), "old");

  // The run writes what it can and reports the conflict, so the caller can ask.
  SectionExportRun r = run(exportkind::kNative);
  EXPECT_EQ(store().exportSections(r), rc::kAlreadyExists);
  // An existing file does not stop a run. The first section is skipped and the second is still
  // written, while the return code and failedPath tell of the conflict.
  EXPECT_EQ(r.sectionsWritten, 1);
  EXPECT_EQ(r.failedPath, out + "/ES12345.mas");
  EXPECT_EQ(fileText(out + "/ES12345.mas"), "old");
  EXPECT_TRUE(exists(out + "/ES23456.mas"));

  // By now both files exist, one planted and one written by the run above, so overwrite has to
  // replace both of them.
  SectionExportRun again = run(exportkind::kNative, 1);
  EXPECT_EQ(store().exportSections(again), 0);
  EXPECT_EQ(again.written, (std::vector<std::string>{out + "/ES12345.mas", out + "/ES23456.mas"}));
  EXPECT_EQ(again.sectionsWritten, 2);
  EXPECT_EQ(fileText(out + "/ES12345.mas"), plainText("12345"));
}

TEST_F(SectionExport, AStructuredSectionExportsAsItsLaidOutTextWithTheLanguageMarkSet) {
  const std::string source = sgml();
  std::string marked = defaultFormatLineText();
  // Position 45 of the format line carries the language: an exclamation mark for French and a
  // space for English.
  marked[45] = '!';
  std::string unmarked = defaultFormatLineText();
  unmarked[45] = ' ';
  struct Case {
    const char* what;
    int french;
    std::string storedLine;
    std::uint8_t mustHave;
    std::string expectedLine;
  };
  // The first two cases store a line in the opposite language to the one asked for, so an export
  // that merely copied the line would fail. In the third, mustHave is set and the French line
  // stays although English is asked for.
  const Case cases[] = {
      {"French over an English line", 1, unmarked, 0, marked},
      {"English over a French line", 0, marked, 0, unmarked},
      {"byte 46 set: the line as stored", 0, marked, 1, marked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SectionHandle h = add("12345", c.storedLine + source, texttype::kStructured);
    store().getSectionRecord(h)->desc.mustHave = c.mustHave;
    SectionExportOptions options;
    options.targetKind = exportkind::kNative;
    options.french = c.french;
    std::string name;
    ASSERT_EQ(exportOne(h, name, &options), 0);
    const std::string text = fileText(name);
    EXPECT_EQ(text.substr(0, c.expectedLine.size()), c.expectedLine);
    // After the format line comes the parser's layout in the language of the options. That holds
    // for the third case as well, where only the line itself keeps the stored language.
    EXPECT_EQ(text.substr(c.expectedLine.size()), laidOut(source, c.french));
    fs::remove(name);
  }
}

TEST_F(SectionExport, ThePrivacySelectionPicksTheParagraphsOfAStructuredSection) {
  const std::string source = sgml("section_table.sgm");
  const struct {
    int selection;
    // Selection 0 keeps both paragraphs, 1 drops the public one and 2 drops the private one.
    bool privateKept, publicKept;
  } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection);
    SectionHandle h = add("12345", defaultFormatLineText() + source, texttype::kStructured);
    SectionExportOptions options;
    options.targetKind = exportkind::kNative;
    options.privacySelection = c.selection;
    std::string name;
    ASSERT_EQ(exportOne(h, name, &options), 0);
    const std::string text = fileText(name);
    // Past the format line, the file must match the parser's output for the same selection. The
    // two searches below look for the sentences themselves, which a comparison of two parser
    // results could not vouch for.
    EXPECT_EQ(text.substr(FormatLine::kShortTextLength), laidOut(source, 0, c.selection));
    EXPECT_EQ(text.find("Kept in house.") != std::string::npos, c.privateKept);
    EXPECT_EQ(text.find("Supply steel.") != std::string::npos, c.publicKept);
    fs::remove(name);
  }
}

TEST_F(SectionExport, AStructuredTextTheHeaderCheckRefusesGoesOutAsStored) {
  // The text after the format line has none of the markup a structured section starts with. The
  // export still succeeds and copies the stored bytes instead of failing or writing an empty file.
  const std::string stored = defaultFormatLineText() + "short";
  SectionHandle h = add("12345", stored, texttype::kStructured);
  std::string name;
  ASSERT_EQ(exportOne(h, name), 0);
  EXPECT_EQ(fileText(name), stored);
}

TEST_F(SectionExport, AnExternalSectionKeepsItsStoredFolderBelowTheTarget) {
  struct Case {
    const char* stored;
    bool keepFolder;
    const char* wish;
    const char* expected;  // below out/
  };
  // The drive and any leading separator are dropped and the rest is taken as relative to the
  // target. From a wished name only the stem counts: with stored D:\specs\doc.txt and the wish
  // C:\elsewhere\wished.rtf, the folder specs and the extension .txt come from the stored path,
  // giving specs/wished.txt. The upward path in the last case is harmless because the folder part
  // is not kept.
  const Case cases[] = {
      {"D:\\specs\\sub\\doc.txt", true, "", "specs/sub/doc.txt"},
      {"D:\\specs\\sub\\doc.txt", false, "", "doc.txt"},
      {"D:\\specs\\doc.txt", true, "C:\\elsewhere\\wished.rtf", "specs/wished.txt"},
      {"\\lead\\doc.txt", true, "", "lead/doc.txt"},
      {"C:\\outside\\doc.txt", true, "", "outside/doc.txt"},
      {"..\\..\\doc.txt", false, "", "doc.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SectionHandle h = addExternal(c.stored, c.keepFolder);
    std::string name = c.wish;
    ASSERT_EQ(exportOne(h, name), 0);
    EXPECT_EQ(name, out + "/" + c.expected);
    EXPECT_EQ(fileText(name), "external\r\n");
    // Only the file is removed. The folder specs stays behind from the first case, so the third
    // also covers a kept folder that already exists.
    fs::remove(name);
  }
  // The stored path C:\outside\doc.txt has to end up in a new folder below `out`, not in the
  // sibling folder of the same name.
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_TRUE(notices.warnings.empty());
}

TEST_F(SectionExport, AnExternalSectionsFileTakesItsSourceDate) {
  SectionHandle h = addExternal("doc.txt", false);
  store().getSectionRecord(h)->desc.source.set(2001, 2, 3, 4, 5, 6);
  mark(h);
  SectionExportRun r = run(exportkind::kNative);
  ASSERT_EQ(store().exportSections(r), 0);
  ASSERT_EQ(r.written, std::vector<std::string>{out + "/doc.txt"});
  // The keyword struct is needed because a function called stat hides the type name.
  struct stat st{};
  ASSERT_EQ(::stat(r.written[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, testing_support::localTime(2001, 2, 3, 4, 5, 6));
}

TEST_F(SectionExport, ASourceDateThatIsNoRealDateSetsNoFileTime) {
  struct Case {
    int y, mo, d, h, mi, s;
    bool set;
  };
  // Each refused case has one part out of range: the month, the day, the hour, the minute or the
  // second. February 29 is refused for 2001 and accepted for 2000, which is a leap year because it
  // divides by 400.
  const Case cases[] = {
      {2001, 13, 3, 4, 5, 6, false},  // mktime would make it January 2002
      {2001, 0, 3, 4, 5, 6, false},  {2001, 2, 29, 4, 5, 6, false},   {2001, 4, 31, 4, 5, 6, false},
      {2001, 2, 0, 4, 5, 6, false},  {2001, 2, 3, 24, 0, 0, false},   {2001, 2, 3, 4, 60, 0, false},
      {2001, 2, 3, 4, 5, 60, false}, {2000, 2, 29, 23, 59, 59, true}, {2004, 12, 31, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.y << "/" << c.mo << "/" << c.d << " " << c.h << ":" << c.mi << ":" << c.s);
    fs::remove_all(out);
    fs::create_directories(out);
    SectionHandle h = addExternal("dated.txt", false);
    store().getSectionRecord(h)->desc.source.set(c.y, c.mo, c.d, c.h, c.mi, c.s);
    mark(h);
    // Taken before the export so that a file left with its own write time cannot be older. The
    // refused dates lie years back, so a time made from one of them would fall below this value.
    const std::time_t before = std::time(nullptr);
    SectionExportRun r = run(exportkind::kNative);
    ASSERT_EQ(store().exportSections(r), 0);
    // The mark is cleared so that the next pass exports only its own section. If this one stayed
    // marked it would come first and take dated.txt, and the new section's file would get a
    // numbered name.
    store().sideTable(h).marks[h.section() - 1] = 0;
    struct stat st{};
    ASSERT_EQ(::stat((out + "/dated.txt").c_str(), &st), 0);
    if (c.set) {
      EXPECT_EQ(st.st_mtime, testing_support::localTime(c.y, c.mo, c.d, c.h, c.mi, c.s));
    } else {
      EXPECT_GE(st.st_mtime, before) << "the file keeps the time it was written";
    }
  }
}

TEST_F(SectionExport, ARepeatedNameTakesItsNumberBeforeTheExtension) {
  struct Case {
    const char* stored;
    const char* first;
    const char* second;
  };
  // The number goes before the last extension only, so archive.tar.gz becomes archive.tar_1.gz. A
  // leading dot does not start an extension, so .profile gets its number at the end.
  const Case cases[] = {
      {"doc.txt", "doc.txt", "doc_1.txt"},
      {"archive.tar.gz", "archive.tar.gz", "archive.tar_1.gz"},
      {"README", "README", "README_1"},
      {".profile", ".profile", ".profile_1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    fs::remove_all(out);
    fs::create_directories(out);
    std::vector<std::string> used;
    // Two different sections with the same stored name share one list, which starts empty for each
    // case.
    for (const char* expected : {c.first, c.second}) {
      SectionHandle h = addExternal(c.stored, false);
      std::string name;
      ASSERT_EQ(store().exportSectionToFile(h, name, out, nullptr, true, &used), 0);
      EXPECT_EQ(name, out + "/" + expected);
    }
    // For external sections the list holds names with their extension, unlike the bare ES names of
    // numbered sections.
    EXPECT_EQ(used, (std::vector<std::string>{c.first, c.second}));
  }
}

// A program that brought no RTF writer refuses Word files instead of writing native ones.
TEST_F(SectionExport, WithoutAnRtfWriterWordFilesAreRefusedAndNothingIsWritten) {
  ctx.setRtfWriter(nullptr);
  SectionHandle h = addPlain("12345");
  mark(h);
  SectionExportOptions options;
  options.targetKind = exportkind::kWord;
  std::string name;
  // The single export and the run below are refused separately, each with its own warning, which
  // makes the two warnings expected further down.
  EXPECT_EQ(exportOne(h, name, &options), kUnknownTargetKind);
  SectionExportRun r = run(exportkind::kWord);
  EXPECT_EQ(store().exportSections(r), kUnknownTargetKind);
  EXPECT_EQ(r.sectionsWritten, 0);
  ASSERT_EQ(notices.warnings.size(), 2u);
  for (const auto& w : notices.warnings) EXPECT_NE(w.text.find("writes no RTF"), std::string::npos) << w.text;
  EXPECT_TRUE(fs::is_empty(out));
  // Native files need no writer.
  r = run(exportkind::kNative);
  EXPECT_EQ(store().exportSections(r), 0);
  EXPECT_EQ(r.sectionsWritten, 1);
}

// A writer that adds to what it is handed instead of replacing it, and remembers the
// text it was given.
class AppendingRtfWriter final : public SectionRtfWriter {
 public:
  // Nothing clears `out` here, so if the caller handed over a buffer still holding the previous
  // document, that text would show up in the next file.
  int write(std::string_view text, bool, const SectionExportOptions&, std::string& out) const override {
    // The view is copied into a string, because the text it points at belongs to the caller and
    // need not outlive the call.
    texts.emplace_back(text);
    out += "document of " + std::to_string(text.size()) + " bytes";
    return 0;
  }
  // Mutable because write is const, yet has to record its calls.
  mutable std::vector<std::string> texts;
};

// The documents of a run are made one after another in the same buffer: each file holds its
// own document only, after a long one as after a short one.
TEST_F(SectionExport, EachFileOfARunHoldsItsOwnDocumentOnly) {
  std::string longText = plainText("11111");
  for (int i = 0; i < 5000; ++i)
    longText += std::string(1, '\0') + "line " + std::to_string(i) + " of the long section\r\n";
  add("11111", longText);
  addPlain("22222");
  // The shortest text of the three comes last, straight after an ordinary one and two places after
  // the long one.
  add("33333", defaultFormatLineText());  // the format line alone
  for (int s = 1; s <= 3; ++s) mark(SectionHandle::make(slot, 1, s));
  AppendingRtfWriter writer;
  ctx.setRtfWriter(&writer);
  SectionExportRun r = run(exportkind::kWord);
  ASSERT_EQ(store().exportSections(r), 0);
  ASSERT_EQ(writer.texts.size(), 3u);
  // The writer receives the stored texts in section order, each complete and with nothing of its
  // neighbours.
  EXPECT_EQ(writer.texts[0], longText);
  EXPECT_EQ(writer.texts[1], plainText("22222"));
  EXPECT_EQ(writer.texts[2], defaultFormatLineText());
  EXPECT_EQ(fileText(out + "/ES11111.rtf"), "document of " + std::to_string(longText.size()) + " bytes");
  EXPECT_EQ(fileText(out + "/ES22222.rtf"), "document of " + std::to_string(plainText("22222").size()) + " bytes");
  // The default format line is 48 bytes long, so a larger number here would mean that text was
  // left over from an earlier section.
  EXPECT_EQ(fileText(out + "/ES33333.rtf"), "document of 48 bytes");

  // With the program's writer: the short document after the long one is the one it makes alone.
  ctx.setRtfWriter(&sectionRtfWriter());
  fs::remove_all(out);
  fs::create_directories(out);
  r = run(exportkind::kWord);
  ASSERT_EQ(store().exportSections(r), 0);
  // The run's options are copied and then given the layout and effective character format of
  // section 2. With those a direct call has to produce the same bytes as the run did.
  SectionExportOptions options = r.options;
  options.headerLayout = &store().getSectionRecord(SectionHandle::make(slot, 1, 2))->layout;
  CharFormat format;
  store().effectiveSectionFormat(format, slot, SectionHandle::make(slot, 1, 2));
  // The options keep only pointers, so `format` and the section's record have to stay alive until
  // the writer has returned.
  options.characterFormat = &format;
  std::string alone;
  ASSERT_EQ(sectionRtfWriter().write(plainText("22222"), false, options, alone), 0);
  EXPECT_EQ(fileText(out + "/ES22222.rtf"), alone);
  EXPECT_GT(fileText(out + "/ES11111.rtf").size(), 200000u);
}

// The Word document's header is set in the face and size the project gives the section,
// cut down where its layout's columns would not fit the page.
TEST_F(SectionExport, TheWordHeaderTakesTheSectionsFaceAndSize) {
  // A reference into the project header, so the two assignments below change the default format
  // that later sections are exported with.
  CharFormat& project = store().slot(slot).header->defaultFormat;
  project.face.assign("Lucida Console");
  project.size = 10;
  const SectionHandle plain = addPlain("11111");
  const SectionHandle own = addPlain("22222");
  SectionEntry& e = *store().getSectionRecord(own);
  // The entry starts as a copy of the project's format and then differs in size alone; the flags
  // mark the size as its own.
  e.format = project;
  e.format.size = 14;
  e.format.flags = static_cast<std::uint8_t>(charflag::kSet | charflag::kOwnSize);
  // The expected words give the size in half points, as RTF does: 10 points are \fs20, and 11.5
  // points are \fs23. The 14 points set above would have been \fs28.
  struct Case {
    SectionHandle h;
    const char* words;
  };
  // 14 points would run the 72 columns past the page: 11.5 is the most that fits.
  for (const Case& c : {Case{plain, R"(\f12\fs20)"}, Case{own, R"(\f12\fs23)"}}) {
    fs::remove_all(out);
    fs::create_directories(out);
    SectionExportOptions options;
    options.targetKind = exportkind::kWord;
    std::string name;
    ASSERT_EQ(exportOne(c.h, name, &options), 0);
    const std::string rtf = fileText(name);
    // Both sections use the project's face, so the font table entry is the same for each; only the
    // size in the header differs.
    EXPECT_NE(rtf.find(R"({\f12\fnil\fcharset0 Lucida Console;})"), std::string::npos) << rtf.substr(0, 200);
    EXPECT_NE(rtf.find(std::string(R"({\header \pard\plain \s31 \ri0\nowidctlpar )") + c.words), std::string::npos)
        << c.words;
  }
}

TEST_F(SectionExport, AnUnknownTargetKindIsRefusedAndWritesNothing) {
  SectionHandle h = addPlain("12345");
  mark(h);
  for (std::int32_t kind : {0, 5, -1}) {
    SCOPED_TRACE(kind);
    // Cleared in each pass, so the count of two below stands for this kind alone: one warning from
    // the single export and one from the run.
    notices.warnings.clear();
    SectionExportOptions options;
    options.targetKind = kind;
    std::string name;
    EXPECT_EQ(exportOne(h, name, &options), kUnknownTargetKind);
    SectionExportRun r = run(kind);
    EXPECT_EQ(store().exportSections(r), kUnknownTargetKind);
    EXPECT_EQ(r.sectionsWritten, 0);
    ASSERT_EQ(notices.warnings.size(), 2u);
    for (const auto& w : notices.warnings) {
      EXPECT_NE(w.text.find("target kind " + std::to_string(kind)), std::string::npos) << w.text;
      EXPECT_NE(w.text.find("rc=-60"), std::string::npos) << w.text;
    }
    EXPECT_TRUE(fs::is_empty(out));
  }
}

TEST_F(SectionExport, StoredPathsThatLeaveTheFolderAreRefused) {
  // The link sits inside the target and points out of it, so link\doc.txt looks harmless as text
  // and leaves the folder only once the file system follows it.
  fs::create_directory_symlink(outside, out + "/link");
  const struct {
    std::string stored;
  } cases[] = {
      {"..\\doc.txt"},           {"sub\\..\\..\\doc.txt"},           {"link\\doc.txt"},
      {"link\\deeper\\doc.txt"}, {std::string("a\0b\\doc.txt", 11)}, {"specs\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    notices.warnings.clear();
    SectionHandle h = addExternal(c.stored, true);
    std::string name;
    EXPECT_EQ(exportOne(h, name), kExportPathRefused);
    ASSERT_EQ(notices.warnings.size(), 1u);
    const std::string& text = notices.warnings[0].text;
    EXPECT_NE(text.find(store().formatSectionNumber(h)), std::string::npos) << text;
    EXPECT_NE(text.find("-48"), std::string::npos) << text;
  }
  EXPECT_TRUE(fs::is_empty(outside));
  // This is where both paths that climb out with dots would have landed.
  EXPECT_FALSE(exists(dir / "doc.txt"));
  // The folder is kept for this section, yet the refusal comes before anything is created, so no
  // empty folder is left behind.
  EXPECT_FALSE(exists(out + "/specs"));
}

// The message names the section by its number, which the entry keeps in code page 437:
// the notice carries it as the text it is.
TEST_F(SectionExport, TheRefusalNamesTheSectionNumberAsText) {
  SectionHandle h = addExternal("..\\doc.txt", true);
  // The literal is split because a hex escape takes in every hex digit that follows, so the 1 and
  // 2 would become part of it.
  section_number::setShortNumber(store().getSectionRecord(h)->desc, "\x90" "12");
  notices.warnings.clear();
  std::string name;
  EXPECT_EQ(exportOne(h, name), kExportPathRefused);
  ASSERT_EQ(notices.warnings.size(), 1u);
  const std::string& text = notices.warnings[0].text;
  // Byte 0x90 in code page 437 is a capital E with an acute accent, which UTF-8 writes as the two
  // bytes C3 89. The raw byte must not appear in the notice, as checked below.
  EXPECT_NE(text.find("Section \xC3\x89" "12"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x90'), std::string::npos) << text;
}

TEST_F(SectionExport, ADamagedNumberIsRefusedAndStopsTheRun) {
  SectionHandle bad = addPlain("12345");
  SectionHandle good = addPlain("23456");
  SectionDescription& d = store().getSectionRecord(bad)->desc;
  // An ordinary section's file name is built from its number, so a number that holds separators
  // would turn into a path. It is written straight into the record, past the functions that set
  // numbers.
  d.number = {'.', '.', '/', '.', '.', '/', 0};
  mark(bad);
  mark(good);
  SectionExportRun r = run(exportkind::kNative);
  EXPECT_EQ(store().exportSections(r), kExportPathRefused);
  // Unlike an existing file, a refused name ends the run: the good section comes second and is not
  // written.
  EXPECT_EQ(r.sectionsWritten, 0);
  ASSERT_EQ(notices.warnings.size(), 1u);
  EXPECT_NE(notices.warnings[0].text.find("../../"), std::string::npos) << notices.warnings[0].text;
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_TRUE(fs::is_empty(dir.path() + "/outside"));
}

TEST_F(SectionExport, ALinkAtTheTargetIsNeverWrittenThrough) {
  writeBytes(outside + "/target.txt", {'k', 'e', 'e', 'p'});
  fs::create_symlink(outside + "/target.txt", out + "/doc.txt");
  // The target of this link does not exist. A check that follows links would report nothing there,
  // and opening the path for writing would create the file in the other folder.
  fs::create_symlink(outside + "/planted.txt", out + "/dangling.txt");
  SectionHandle linked = addExternal("doc.txt", false);
  SectionHandle dangling = addExternal("dangling.txt", false);
  std::string name;
  EXPECT_EQ(exportOne(linked, name), rc::kAlreadyExists);
  EXPECT_EQ(exportOne(dangling, name), rc::kAlreadyExists);
  EXPECT_FALSE(exists(outside + "/planted.txt"));

  // With overwrite the link itself goes and a file of our own takes its place.
  mark(linked);
  mark(dangling);
  SectionExportRun r = run(exportkind::kNative, 1);
  ASSERT_EQ(store().exportSections(r), 0);
  EXPECT_EQ(r.sectionsWritten, 2);
  for (const char* n : {"/doc.txt", "/dangling.txt"}) {
    // The path must now be a regular file. Reading the content alone would not tell, since a read
    // through a link looks the same.
    EXPECT_FALSE(fs::is_symlink(out + n)) << n;
    EXPECT_EQ(fileText(out + n), "external\r\n") << n;
  }
  EXPECT_EQ(fileText(outside + "/target.txt"), "keep");
  EXPECT_FALSE(exists(outside + "/planted.txt"));
}

TEST_F(SectionExport, AFailingSectionInTheMiddleStopsTheRunWithItsCode) {
  SectionHandle first = addPlain("11111");
  SectionHandle middle = addPlain("22222");
  SectionHandle last = addPlain("33333");
  for (SectionHandle h : {first, middle, last}) mark(h);
  // The middle section's text is out already: the load refuses it.
  store().sideTable(middle).text[middle.section() - 1] = SectionTextOut::memory("held");
  SectionExportRun r = run(exportkind::kNative);
  EXPECT_EQ(store().exportSections(r), rc::kTextOut);
  // The first section was written before the failure and stays on disk and in the list; the third
  // is never reached.
  EXPECT_EQ(r.sectionsWritten, 1);
  EXPECT_EQ(r.written, std::vector<std::string>{out + "/ES11111.mas"});
  EXPECT_FALSE(exists(out + "/ES33333.mas"));
  // Someone else's load is left alone.
  ASSERT_TRUE(isOut(middle));
  // The run may release only texts it loaded itself, so the one placed here beforehand is still
  // held afterwards.
  EXPECT_EQ(store().sideTable(middle).text[middle.section() - 1].text(), "held");
}

TEST_F(SectionExport, AMissingFolderIsReportedAndNotMade) {
  SectionHandle h = addPlain("12345");
  std::string name;
  EXPECT_EQ(exportOne(h, name, nullptr, dir / "missing"), rc::kNoFolder);
  EXPECT_FALSE(exists(dir / "missing"));
  // A stored folder that does not exist is made only for a section that keeps it.
  SectionHandle ext = addExternal("specs\\doc.txt", true);
  // The section is added with its folder kept, and that is switched off here, so the file goes
  // straight into `out`.
  store().getSectionRecord(ext)->desc.exportKeepFolder = 0;
  EXPECT_EQ(exportOne(ext, name), 0);
  EXPECT_FALSE(exists(out + "/specs"));
}

TEST_F(SectionExport, ExportedFilesOfExternalSectionsAreRemovedNotRewritten) {
  SectionHandle h = addExternal("doc.txt", false);
  // These bits belong to the section's description and are separate from the side table mark set
  // next, which selects the section for the run. With both set, the run deletes the external file
  // instead of writing it.
  store().getSectionRecord(h)->desc.marks |= 0x40 | 0x20;
  mark(h);
  writeBytes(out + "/doc.txt", {'x'});
  SectionExportRun r = run(exportkind::kNative);
  ASSERT_EQ(store().exportSections(r), 0);
  EXPECT_EQ(r.externalsRemoved, 1);
  EXPECT_EQ(r.sectionsWritten, 0);
  EXPECT_FALSE(exists(out + "/doc.txt"));
  // Gone already: skipped.
  SectionExportRun again = run(exportkind::kNative);
  EXPECT_EQ(store().exportSections(again), 0);
  // With the file gone already, the run neither fails nor counts a removal.
  EXPECT_EQ(again.externalsRemoved, 0);
}

}  // namespace
}  // namespace zeq::testing
