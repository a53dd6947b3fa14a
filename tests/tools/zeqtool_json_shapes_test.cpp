// The shape of every --json output of zeqtool, as docs/formats/zeqtool-json.md gives it:
// each object's keys in the order printed, each value's type, and for an array the shape
// of its first element. The values themselves belong to the tests of each subcommand.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "store/project_store.hpp"
#include "tests/store/header_test_texts.hpp"
#include "tests/tools/run_tool.hpp"

namespace {

namespace fs = std::filesystem;
using ordered = nlohmann::ordered_json;

// {key:shape,...} in the order printed; [shape of the first element] or []; s string,
// i integer, b boolean, null.
std::string shape(const ordered& j) {
  if (j.is_object()) {
    std::string out = "{";
    // A length above 1 means that a key already follows the brace, so the comma comes before every
    // key but the first: {"a":1,"b":"x"} gives {a:i,b:s}.
    for (const auto& [key, value] : j.items()) out += (out.size() > 1 ? "," : "") + key + ":" + shape(value);
    return out + "}";
  }
  // Later elements are not looked at, so [1,"x"] gives [i]. An empty array gives [], which does
  // not match an expected element shape; the tests therefore need data that fills their arrays.
  if (j.is_array()) return j.empty() ? "[]" : "[" + shape(j.front()) + "]";
  if (j.is_string()) return "s";
  if (j.is_boolean()) return "b";
  // True for signed and unsigned integers alike, but not for a number with a fraction.
  if (j.is_number_integer()) return "i";
  if (j.is_null()) return "null";
  // Reached by a floating-point number or a discarded parse. No expected shape holds a question
  // mark, so either one fails the comparison.
  return "?";
}

std::string fixture(const std::string& name) { return std::string(ZEQ_FIXTURES_DIR) + "/" + name; }

// Turns the output of one tool run into a shape string, which the tests compare whole; a key
// added, dropped, moved or given another type shows as a difference.
class ZeqtoolJsonShapes : public zeqtool_test::ProjectFixture {
 protected:
  ZeqtoolJsonShapes() : ProjectFixture("json") {}
  std::string shapeOf(const std::vector<std::string>& args) {
    const zeqtool_test::RunResult r = ok(args);
    // With exceptions off, bad JSON gives a discarded value instead of a throw. The ordered type
    // keeps the keys as printed, where the plain json type would sort them.
    const ordered j = ordered::parse(r.out, nullptr, false);
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_FALSE(j.is_discarded()) << r.out;
    return shape(j);
  }
  // One native section that cites a section and a standard.
  void addCitingSection() {
    const fs::path path = dir_ / "section.mas";
    // The one item cites both a section and a standard, so that the references and the standards
    // of the xref output each have a first element to take a shape from.
    zeqtool_test::writeFile(path, header_test::layoutOneSection(
                                      "Concrete", "Section 03 30 00",
                                      header_test::partLines(1, "GENERAL") +
                                          header_test::levelOneItem("[Section 01 45 00 - Quality] to CSA A23.1.")));
    ok({"project", "add", project_, "--number", "03 30 00", "--title", "Concrete", "--text", path.string()});
  }
};

// The section is added first because a new project has no divisions, and its dump would show only
// an empty list there.
TEST_F(ZeqtoolJsonShapes, ProjectDump) {
  addCitingSection();
  EXPECT_EQ(shapeOf({"project", "dump", project_, "--json"}),
            "{header:{kind:i,language:i,title:s,readOnly:i,version:i,subVersion:i,layoutKind:i,issueWord:i,locOptions:i,"
            "margins:[i],locSuffix:s,flagsSet:i,flagValues:i,defaultFormat:s,formatWidth:i,formatFace:s,formatOption:i,"
            "formatSize:i,formatFlags:i,paragraphBlock:[i],changeState:i,customLayout:i,"
            "layout:{kind:i,layoutByte:i,lines:i,columns:i,code1:i,code2:i,"
            "items:[{item:i,firstColumn:i,lastColumn:i,firstLine:i,lastLine:i,gap:i}]}},"
            "divisions:[{division:i,offset:i,count:i,sections:[{handle:s,number:s,dateText:s,title:s,kind:i,"
            "type:i,state:i,marks:i,flagBits:i,flagValues:i,pageCount:i,mustHave:i,issue:i,disciplineGroups:i,divisionGroups:i,formatByte:i,formatOption:i,formatFlags:i,"
            "source:s,edit:null,"
            "recordOffset:i,recordAbsolute:i,linkWord:i,copyLevel:i,successors:[i],baseCode:i,parentCode:i,"
            "linkTarget:i,linkPosition:i,attributeUse:i,"
            "layout:{kind:i,layoutByte:i,lines:i,columns:i,code1:i,code2:i,"
            "items:[{item:i,firstColumn:i,lastColumn:i,firstLine:i,lastLine:i,gap:i}]}}]}]}");
}

// The dump streams its document: byte for byte what the JSON library prints of it with
// an indent of two, over titles and date texts that hold every byte value (control
// bytes, quotes, backslashes, the upper half), stamps, links, and an empty division list.
TEST_F(ZeqtoolJsonShapes, ProjectDumpIsWhatTheLibraryPrints) {
  const std::string odd = (dir_ / "odd.spp").string();
  {
    // The store lives in this block alone, so the project is closed and the store gone before the
    // tool opens the file.
    zeq::ZEQPIO store;
    int slot = 0;
    ASSERT_EQ(store.createProjectSlot(0, slot, 0, 0, odd, true), 0);
    // The last two bytes, 80 and FF, are not valid UTF-8 here, so the tool cannot just copy the
    // title into its output.
    store.slot(slot).header->setTitle("Title \"quoted\" \\ \x01\x1F\x7F\x80\xFF");
    // None until the first section is in, which therefore gets no link.
    zeq::SectionHandle previous = zeq::SectionHandle::none();
    // Bytes 1 to 255 over the titles (79 each) and the date texts (15 each) of 70
    // sections, so that a second division is made too.
    for (int i = 0; i < 70; ++i) {
      zeq::SectionDescription d;
      std::string title, dateText;
      // The value runs from 1 to 255 and is never zero. Section 0 takes bytes 1 to 79 and section
      // 1 goes on at 80; in section 3 byte 255 is reached at k = 17 and the next one is 1 again.
      for (int k = 0; k < 79; ++k) title += static_cast<char>(1 + (i * 79 + k) % 255);
      for (int k = 0; k < 15; ++k) dateText += static_cast<char>(1 + (i * 15 + k) % 255);
      d.setTitle(title);
      d.dateText.assign(dateText);
      zeq::section_number::parseNumber(d, "01 02 03");
      d.source.setLocal(1700000000 + i);
      zeq::SectionHandle h;
      ASSERT_EQ(store.addSectionWithText(slot, d, "text\r\n", h, nullptr, nullptr), 0);
      // Links each section to the one before it: the position with the top bit set, so position 3
      // is stored as 0x8003.
      if (!previous.isNone())
        store.getSectionRecord(h)->linkWord = static_cast<std::uint16_t>(previous.position() | 0x8000);
      // Sections 0, 3, 6 and so on up to 69 are stamped, so the dump meets stamped and unstamped
      // sections in one file.
      if (i % 3 == 0) {
        ASSERT_EQ(store.stampSectionEdited(h, 11), 0);
      }
      previous = h;
    }
    // The close must succeed before the tool reads the file in a process of its own.
    ASSERT_EQ(store.closeProject(slot), 0);
  }
  // The fixture's project is a new one: no divisions.
  for (const std::string& path : {project_, odd}) {
    SCOPED_TRACE(path);
    const std::string out = ok({"project", "dump", path, "--json"}).out;
    const ordered j = ordered::parse(out, nullptr, false);
    // The parser refuses ill-formed UTF-8, so this also shows that the odd bytes were turned into
    // valid text.
    ASSERT_FALSE(j.is_discarded()) << out;
    // The document is parsed from the output itself, so this compares the layout and the escapes,
    // not the values against the store. The tool must end with one newline, which the library does
    // not add.
    EXPECT_EQ(out, j.dump(2, ' ', false, ordered::error_handler_t::replace) + "\n");
  }
}

// The order is the point here: result stands between references and standards, and title comes
// last, unlike the dumps above and below, whose keys follow an order of their own.
TEST_F(ZeqtoolJsonShapes, ProjectXrefKeysComeInAlphabeticalOrder) {
  addCitingSection();
  EXPECT_EQ(
      shapeOf({"project", "xref", project_, "--json"}),
      "{sections:[{number:s,references:[{count:i,inPart1:b,number:s,title:s}],result:i," "standards:[{count:i,inPart1:b,number:s}],title:s}]}");
}

TEST_F(ZeqtoolJsonShapes, PrefsDumpAndDefaults) {
  EXPECT_EQ(shapeOf({"prefs", "dump", "--json"}),
            "{preferences:[{field:s,registry:s,value:i,source:s}],"
            "environment:{workingFolder:s,programFolder:s,documentsFolder:s,programFilesFolder:s,windowsFolder:s,"
            "systemDrive:s,windowsClass:i,hostClass:i,userOnComputer:s}}");
  EXPECT_EQ(shapeOf({"prefs", "defaults", "--json"}),
            "{source:s,title:s,language:i,layoutKind:i,columns:[{column:s,value:i,from:s}]}");
}

TEST_F(ZeqtoolJsonShapes, SgmlHeaderAndStats) {
  const std::string master = fixture("sgml/section_small.sgm");
  EXPECT_EQ(shapeOf({"sgml", "header", master, "--json"}), "{number:s,id:s,englishTitle:s,frenchTitle:s,date:s}");

  // The same five counters make up every line of the statistics, so the expected text is put
  // together from this piece.
  std::string row = "{private:i,public:i,neutral:i,standardRefs:i,sectionRefs:i}";
  std::string block = "{paragraphs:" + row + ",subParagraphs:" + row + ",specNotes:" + row + ",other:" + row +
                      ",textBlocks:" + row + ",tables:" + row + "}";
  const std::string references = "{generalCount:i,otherUses:i,items:[{key:s,title:s,inGeneral:b,uses:i}]}";
  // The fixture must hold a standard with an edition and a reference in each language, as an empty
  // list would give [] and not match.
  EXPECT_EQ(shapeOf({"sgml", "stats", master, "--json"}),
            "{number:s,statistics:{total:" + block + ",part1:" + block + ",part2:" + block + ",part3:" + block +
                ",notes:" + block + "},standardRefTotal:i,sectionRefTotal:i,"
                "standards:{generalCount:i,otherUses:i,items:[{key:s,inGeneral:b,uses:i,separatorKind:i,"
                "organisationIndex:i,editions:[s]}]},englishReferences:" +
                references + ",frenchReferences:" + references + "}");
}

TEST_F(ZeqtoolJsonShapes, HeaderRead) {
  EXPECT_EQ(shapeOf({"header", "read", fixture("store/011000.mas"), "--json"}),
            "{file:s,result:i,formatKind:i,formatName:s,loaded:i,parse:{formatLine:i,nonHeaderFirstLine:i,"
            "topRule:i,bottomRule:i,firstHeaderLine:i,lineCount:i},parsedLineCount:i,parsedWidth:i,"
            "items:[{name:s,firstColumn:i,firstLine:i,lastColumn:i,lastLine:i}],grid:[s],"
            "data:[{item:i,name:s,bit:i,present:b,text:s}],presence:i}");
}

TEST_F(ZeqtoolJsonShapes, SectionMetaAndCompare) {
  EXPECT_EQ(
      shapeOf({"section", "meta", fixture("sections/compare_base.mas"), "--json"}),
      "{file:s,format:i,language:s,formatLine:b,elements:[{index:i,kind:i,code:i,layout:i,numberText:s," "numberGap:i,text:s,marks:s}]}");
  // Both files are described in the same way, and the elements form one list; the first one has to
  // carry a partner as an integer.
  EXPECT_EQ(
      shapeOf({"section", "compare", fixture("sections/compare_base.mas"), fixture("sections/compare_viewed.mas"),
               "--json"}),
      "{base:{file:s,format:i,language:s},viewed:{file:s,format:i,language:s},compared:s," "elements:[{index:i,state:s,kind:i,numberText:s,text:s,partner:i}]}");
}

}  // namespace
