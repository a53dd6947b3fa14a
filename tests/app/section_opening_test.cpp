// Opening a section for an operation, on the real store of a project file, with a
// recording document opener, the filter dialog's core behind a scripted port, and the
// list rows as a double: which sections are refused, how a master is spawned, how the text
// reaches each editor, the index line, and that a failed opening leaves nothing checked
// out, no file behind and the row as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editing/section_opening.hpp"
#include "app/workspace.hpp"
#include "dialogs/section_filter.hpp"
#include "model/sgml_parser.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/temp_folder.hpp"
#include "store/app_context.hpp"
#include "store/editor_run_options.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "platform/strings/string_bundle.hpp"
#include "tests/app/project_files.hpp"
#include "tests/app/ui_doubles.hpp"
#include "tests/app/workspace_parts.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

using testing_support::EnvGuard;
using testing_support::exists;
using testing_support::modeOf;
using testing_support::readFile;
using testing_support::ScratchDir;
using testing_support::writeFile;

// ---- Doubles ----

struct RecordedView final : SectionDocumentView {
  // Counted rather than flagged, so a test can tell a window left open (0) from one closed exactly
  // once (1).
  void destroyWindow() override { ++destroyed; }
  void nextEditorCommand(SectionHandle) override {}
  int destroyed = 0;
};

// The three handles answer none, so a document that the store finds under a section's handle was
// found by what was recorded for it during the open, not by asking the document itself.
struct RecordedDocument final : SectionRunDocument {
  SectionHandle sectionHandle() const override { return SectionHandle::none(); }
  SectionHandle reportHandle() const override { return SectionHandle::none(); }
  SectionHandle editorTopicHandle() const override { return SectionHandle::none(); }
  void closeDocument() override {}
  SectionDocumentView* firstView() override { return &view; }
  void setTitle(const std::string& t) override { title = t; }
  RecordedView view;
  std::string title;
};

// The application's open-document call: it reads the index file as the document would,
// calls the hook, then plays what the editor does inside the open.
struct RecordingOpener final : SectionDocumentOpener {
  struct Open {
    std::string path;
    std::string line;  // the index file's bytes at the open
    bool hookCalled = false;
  };
  // The order matters. The index file is read first, so its bytes are kept even if the file goes
  // later; then the hook runs, then the test's own insideOpen, which can therefore look at what
  // the hook has recorded.
  SectionRunDocument* openDocument(const std::string& path, const DocumentRead& read) override {
    opens.push_back({path, readFile(path), false});
    // Each document is held by its own pointer, so the references handed to the caller and the
    // tests stay good when a later open makes the vector grow.
    documents.push_back(std::make_unique<RecordedDocument>());
    RecordedDocument& d = *documents.back();
    if (callHook) {
      read(d);
      opens.back().hookCalled = true;
    }
    if (insideOpen) insideOpen(d);
    // With answer false the document has still been made and the hook has still run. The caller
    // gets null after the document was recorded, which is the harder failure to undo.
    return answer ? &d : nullptr;
  }
  // Splits one recorded line at single blanks after dropping a closing CR LF. "a b" gives two
  // fields, "a  b" gives three with an empty one between, and an empty line gives one empty field.
  // Tests rely on positions: 0 is the handle, 4 the editor, 5 the run's word, 6 the language.
  std::vector<std::string> fields(std::size_t i = 0) const {
    std::vector<std::string> out;
    std::string line = opens.at(i).line;
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") line.resize(line.size() - 2);
    std::size_t at = 0;
    // The bound includes the line's size, so a line that ends in a blank yields a last empty
    // field; substr at exactly the size is allowed and returns an empty string.
    while (at <= line.size()) {
      const std::size_t blank = line.find(' ', at);
      out.push_back(line.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
      if (blank == std::string::npos) break;
      at = blank + 1;
    }
    return out;
  }
  RecordedDocument& document(std::size_t i = 0) { return *documents.at(i); }

  bool answer = true;
  bool callHook = true;
  std::function<void(RecordedDocument&)> insideOpen;
  std::vector<Open> opens;
  std::vector<std::unique_ptr<RecordedDocument>> documents;
};

// The filter dialog's core, answered from a script: the choice made (none: the preset
// kept) and whether OK or Cancel ends it. It notes which section the parser described.
struct ScriptedFilter final : SectionFilterPort {
  ScriptedFilter(const SystemPreferences& p, SGMLParser& sgml) : prefs(p), parser(sgml) {}
  // Runs the real filter core on the caller's result. The section number is noted before
  // whileShown runs, so a test sees what the parser held when the dialog came up. A cancel returns
  // before onOk, and the scripted choice is then never confirmed.
  bool showSectionFilter(std::uint8_t& result) override {
    SectFilter core(result, prefs, parser);
    shownFor.push_back(parser.header().number);
    if (whileShown) whileShown();
    if (choose) core.choice = *choose;
    if (!confirm) return false;
    core.onOk();
    return true;
  }
  const SystemPreferences& prefs;
  SGMLParser& parser;
  std::optional<int> choose;
  bool confirm = true;
  // What happens elsewhere while the dialog is up.
  std::function<void()> whileShown;
  std::vector<std::string> shownFor;
};

// The list: a row per section of the listed slots, in order, with its image.
struct Rows final : OpeningListPort {
  struct Row {
    SectionHandle h;
    int image = 1;
  };
  explicit Rows(ZEQPIO& s) : store(s) {}
  int rowCount() const override { return static_cast<int>(rows.size()); }
  SectionHandle rowSection(int row) const override { return rows.at(static_cast<std::size_t>(row)).h; }
  int rowImage(int row) const override { return rows.at(static_cast<std::size_t>(row)).image; }
  void setRowImage(int row, int image) override { rows.at(static_cast<std::size_t>(row)).image = image; }
  // Rebuilds the list from the store and puts each image back to 1, so a mark set before a refresh
  // is lost. Tests that plant an image must do it after the last refresh. The count tells how
  // often the code under test refilled the list.
  void refresh() override {
    ++refreshes;
    rows.clear();
    for (int slot : slots) {
      const DivisionTable& t = *store.slot(slot).divisions;
      // Divisions and sections are numbered from 1 in handles while the records array starts at 0,
      // hence d - 1 beside a handle made with d.
      for (int d = 1; d <= t.count; ++d)
        for (int s = 1; s <= t.records[d - 1]->count; ++s) rows.push_back({SectionHandle::make(slot, d, s), 1});
    }
  }
  // Gives -1 when no row has the handle, so a missing row cannot pass for an unmarked one, whose
  // image is 1.
  int imageOf(SectionHandle h) const {
    for (const Row& r : rows)
      if (r.h == h) return r.image;
    return -1;
  }
  ZEQPIO& store;
  std::vector<int> slots;
  std::vector<Row> rows;
  int refreshes = 0;
};

// ---- The fixture ----

const char* const kNativeText = "SECTION 01 10 00\r\nSUMMARY OF WORK\r\n1.1 The work of this contract.\r\n";

// Each test gets a project in a scratch folder with one plain section, native, in it. The opening
// under test works on the real store, while the list, filter, opener and notices are doubles that
// the test can script and read back.
class Opening : public ::testing::Test {
 protected:
  Opening() {
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    // Asked for only after XDG_RUNTIME_DIR points at the scratch folder, so the private folder is
    // made there and privateFiles() sees nothing but this test's files.
    EXPECT_EQ(files::privateTempFolder(folder), 0);
    folder += "/";
    context.setNotices(&notices);
    // Keeps just the string id of each status text, in the order posted. A test that needs the
    // wording sets a handler of its own.
    context.messages().setHandler(messages::kSetMessageText, [this](const messages::Message& m) -> std::intptr_t {
      statuses.push_back(std::get<messages::StatusText>(m.payload).stringId);
      return 0;
    });
    prefs.setDefaults("/home/u/");
    projectPath = dir / "Tower.spp";
    EXPECT_EQ(store().createProjectSlot(0, slot, 0, 0, projectPath, true), 0);
    native = addText("01 10 00", kNativeText);
    rows.slots = {slot};
  }
  // The projects are closed here, while all members still exist. The status handler writes to
  // statuses, which is declared after context and so is destroyed before it.
  ~Opening() override { store().closeAllProjects(); }

  ZEQPIO& store() { return context.store(); }
  // Adds a section with its text and returns the handle. An inSlot of 0 means the fixture's own
  // project. The check is an EXPECT because an ASSERT can only stand in a function that returns
  // void, so after a failure the caller goes on with whatever handle was left.
  SectionHandle addText(const std::string& number, const std::string& text, std::int32_t type = 0,
                        const std::string* name = nullptr, int inSlot = 0) {
    SectionHandle h;
    EXPECT_EQ(store().addSectionWithText(inSlot ? inSlot : slot, zeq::testing::description(number, "T", 4, type), text,
                                         h, name, nullptr),
              0);
    return h;
  }
  // Adds a structured section under a stored name. Calling it again adds a further master with the
  // same number, so a test running several rounds gets a fresh one each time.
  SectionHandle addMaster() {
    const std::string name = "masters/section_small.sgm";
    return addText("03 30 00", testing_support::readFixture("sgml/section_small.sgm"), texttype::kStructured, &name);
  }
  // Built at the first call, when the rows are filled once and the refresh count is set to 0 so
  // that it counts only what openings cause. Later calls refill nothing: a section added
  // afterwards needs rows.refresh(). keepOpen and execCount are reached through the fixture, so a
  // test may change them after the opening exists.
  SectionOpening& opening() {
    if (!opening_) {
      rows.refresh();
      rows.refreshes = 0;
      opening_ = std::make_unique<SectionOpening>(workspace, SectionOpeningPorts{&rows, &filter, &opener, &execCount,
                                                                                 [this] { return keepOpen; }});
    }
    return *opening_;
  }
  // The default language choice of 2 gives ENG in the index line for the sections used here, even
  // with a French interface; a choice of 1 gives FRN.
  int open(SectionHandle h, int runMode = kRunEdit, int languageChoice = 2) {
    return opening().openSectionForOperation(h, runMode, languageChoice);
  }
  // The names in the private folder, sorted.
  std::vector<std::string> privateFiles() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
    // A directory iterator promises no order, and one test compares two listings taken at
    // different times.
    std::sort(out.begin(), out.end());
    return out;
  }
  // True for a text out in a data file and for one held in memory, so it serves runs of both
  // editors.
  bool isOut(SectionHandle h) { return store().getLoadedSectionText(h) != nullptr; }
  // Notices shown as free text have id 0 and are listed here. Those shown by message number go to
  // noticeIds(), so each notice appears in just one of the two lists.
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& s : notices.shown)
      if (s.id == 0) out.push_back(s.text);
    return out;
  }
  std::vector<int> noticeIds() const {
    std::vector<int> out;
    for (const auto& s : notices.shown)
      if (s.id != 0) out.push_back(s.id);
    return out;
  }
  // Sums the sections of all divisions in the fixture's project, so a master's new working section
  // shows as one more than before.
  int sectionCount() {
    const DivisionTable& t = *store().slot(slot).divisions;
    int n = 0;
    for (int d = 1; d <= t.count; ++d) n += t.records[d - 1]->count;
    return n;
  }
  // Plants run options on a section before it is opened. The tests then expect to find none,
  // whether the opening went through, was refused or failed, since options left behind would reach
  // the section's next run.
  void giveOptions(SectionHandle h) {
    auto o = std::make_unique<EditorRunOptions>();
    o->firstPage = 1;
    o->lastPage = 999;
    store().setSectionWordArray(h, std::move(o));
  }

  // Declared first and so destroyed last, after the scratch folder and the context that were used
  // while these variables were changed.
  EnvGuard env{"XDG_RUNTIME_DIR", "TMPDIR"};
  ScratchDir dir{"zeq-opening"};
  std::string folder;
  testing::RecordingNotices notices;
  AppContext context{[] {
    AppOptions o;
    o.converterFolders = std::vector<std::string>{};
    return o;
  }()};
  SystemPreferences prefs;
  // The workspace gets the context's own message bus, which is the one the status handler above
  // listens on. Without it, the status texts of an opening would not reach statuses.
  Workspace workspace{[this] {
    Workspace::Parts p = testing::coreWorkspaceParts(context, prefs, notices);
    p.bus = &context.messages();
    return p;
  }()};
  std::vector<int> statuses;
  std::string projectPath;
  int slot = 0;
  SectionHandle native;
  Rows rows{context.store()};
  ScriptedFilter filter{prefs, context.sgmlParser()};
  RecordingOpener opener;
  int execCount = 0;
  int keepOpen = 1;
  // Declared last and so destroyed first, before the rows, filter, opener and workspace it was
  // given.
  std::unique_ptr<SectionOpening> opening_;
};

// ---- The external editor's road ----

TEST_F(Opening, ARunChecksTheTextOutNamesItInTheIndexLineAndRecordsTheDocumentBeforeTheEditorStarts) {
  SectionDocument* foundInsideOpen = nullptr;
  opener.insideOpen = [&](RecordedDocument&) {
    // An editor's save report handled inside the open finds its document.
    foundInsideOpen = store().openSectionDocument(native);
  };
  // Planted so that the check for null further down shows that the run used them up, not that
  // there never were any.
  giveOptions(native);
  ASSERT_EQ(open(native), 1);

  ASSERT_EQ(opener.opens.size(), 1u);
  const std::string index = opener.opens[0].path;
  const SectionTextOut* out = store().getLoadedSectionText(native);
  ASSERT_TRUE(out && out->inDataFile());
  // Looks for one phrase only, so the test does not depend on how the rest of the data file is
  // laid out.
  EXPECT_NE(readFile(out->path()).find("1.1 The work of this contract."), std::string::npos);
  // Compares the whole line byte for byte with one formatted from its parts: handle, editor, run
  // mode, two zeros and the path of the data file.
  EXPECT_EQ(opener.opens[0].line, formatTempIndexLine({native, kExternalEditor, kRunEdit, 0, 0, out->path()}));
  EXPECT_EQ(opener.fields()[0], formatHandle(native));
  EXPECT_TRUE(opener.opens[0].hookCalled);
  EXPECT_EQ(foundInsideOpen, &opener.document());
  EXPECT_EQ(store().openSectionDocument(native), &opener.document());
  EXPECT_EQ(opener.document().title, "01 10 00 of Project " + projectPath);
  EXPECT_EQ(opener.document().view.destroyed, 0);
  EXPECT_EQ(rows.imageOf(native), kOpenImage);
  // The index file stays for the document, read-only; the data file beside it.
  EXPECT_EQ(modeOf(index), 0444u);
  EXPECT_EQ(privateFiles().size(), 2u);
  EXPECT_EQ(store().getSectionWordArray(native), nullptr);
  EXPECT_TRUE(warnings().empty());

  // A second opening finds it open.
  EXPECT_EQ(open(native), 1);
  EXPECT_EQ(opener.opens.size(), 1u);
  // The list holds a single id, so the first opening posted no status and the second posted one.
  // The second still returns 1, because an open section is what was asked for.
  EXPECT_EQ(statuses, std::vector<int>{kAlreadyOpenStatus});
}

TEST_F(Opening, ASaveReportedInsideTheOpenChecksTheTextInAndTheRunKeepsItsDocument) {
  // The editor saves and goes on editing before the open returns: the report's check-in
  // finds the run's document and keeps the section out under its new handle.
  SectionHandle saved;
  // Starts at a value that is not success. If the hook never reaches the check-in, because the
  // document was not found or the text was not out, the ASSERT after the open fails.
  int checkIn = 1;
  opener.insideOpen = [&](RecordedDocument& d) {
    if (store().openSectionDocument(native) != &d) return;
    const SectionTextOut* out = store().getLoadedSectionText(native);
    ASSERT_TRUE(out && out->inDataFile());
    writeFile(out->path(), std::string(kNativeText) + "1.2 Added in the editor.\r\n");
    checkIn = store().checkInSectionText(native, saved, 1, 0);
  };
  ASSERT_EQ(open(native), 1);

  ASSERT_EQ(checkIn, 0);
  ASSERT_FALSE(saved.isNone());
  // The check-in gives the text a new handle. From here on, the text is out under the new handle
  // and no longer under the old one, while the document and the row are still looked up by the old
  // one.
  EXPECT_NE(saved, native);
  EXPECT_FALSE(isOut(native));
  const SectionTextOut* out = store().getLoadedSectionText(saved);
  ASSERT_TRUE(out && out->inDataFile());
  EXPECT_NE(readFile(out->path()).find("1.2 Added in the editor."), std::string::npos);
  // The editor goes on reporting under the first handle: the document stays found there.
  EXPECT_EQ(store().openSectionDocument(native), &opener.document());
  EXPECT_EQ(opener.document().title, "01 10 00 of Project " + projectPath);
  EXPECT_EQ(rows.imageOf(native), kOpenImage);
  EXPECT_TRUE(warnings().empty());
}

TEST_F(Opening, SectionsThatMayNotOpenAreRefusedWithoutTouchingTheStore) {
  // One section that may not open, with the status it posts and the result. An already open
  // section returns 1, while a retired one and an external one without its file return 0.
  struct Case {
    const char* what;
    std::function<void(SectionHandle)> make;
    int status;
    int result;
  };
  const Case cases[] = {
      {"open in a saved run (image 3)",
       [this](SectionHandle h) {
         // Marks the last row, which is the section just added, as the list was refilled right
         // before.
         rows.setRowImage(rows.rowCount() - 1, 3);
         (void)h;
       },
       kAlreadyOpenStatus, 1},
      {"retired", [this](SectionHandle h) { store().getSectionRecord(h)->edit.set(2020, 1, 2, 3, 4, 5); },
       kRetiredStatus, 0},
      {"external without its file",
       [this](SectionHandle h) {
         SectionEntry& e = *store().getSectionRecord(h);
         e.desc.state = state::kExternal;
         e.desc.marks = 0x20;
         e.desc.flagBits = 0x10;  // its value bit is missing
       },
       kExternalWithoutFileStatus, 0},
  };
  // Built before the loop on purpose. The first open() would otherwise build it and refill the
  // rows, which sets each image back to 1 and wipes the image 3 that the first case has just
  // planted.
  opening();
  for (const Case& c : cases) {
    const SectionHandle h = addText("02 20 00", kNativeText);
    rows.refresh();
    c.make(h);
    giveOptions(h);
    statuses.clear();
    EXPECT_EQ(open(h), c.result) << c.what;
    EXPECT_EQ(statuses, std::vector<int>{c.status}) << c.what;
    EXPECT_TRUE(opener.opens.empty()) << c.what;
    EXPECT_FALSE(isOut(h)) << c.what;
    EXPECT_TRUE(privateFiles().empty()) << c.what;
    // A refusal uses up the run options too, so they cannot leak into a later run of the same
    // section.
    EXPECT_EQ(store().getSectionWordArray(h), nullptr) << c.what;
  }
}

// A link row stands for another project: its stored text is that project's path, which no
// editor is given, for editing or for any batch run or print.
TEST_F(Opening, ALinkOpensNoEditorAndNamesTheProjectItLinksTo) {
  const std::string other = dir / "Annex.spp";
  testing::makeProjectFile(other);
  // This local hides the fixture's open(), and the opening made below hides opening(), so the runs
  // are started by calling openSectionForOperation directly.
  const SectionHandle open = testing::addLinkSection(store(), slot, other);
  const SectionHandle gone = testing::addLinkSection(store(), slot, dir / "Gone.spp");
  int linked = 0;
  ASSERT_EQ(store().openProjectFile(other, 1, linked), 0);
  ASSERT_EQ(store().loadProjectTables(linked), 0);
  store().setLinkedProjectSlot(open, linked);
  std::vector<std::string> texts;
  // Keeps the wording instead of the id, because the test compares the texts in both languages and
  // looks for the project's name in them.
  context.messages().setHandler(messages::kSetMessageText, [&](const messages::Message& m) -> std::intptr_t {
    texts.push_back(std::get<messages::StatusText>(m.payload).text);
    return 0;
  });
  for (int language : {0, 1}) {
    strings::StringBundle bundle;
    ASSERT_EQ(bundle.load(strings::bundlePath(ZEQ_SOURCE_DATA_DIR, language)), 0);
    rows.refresh();
    // A copy of the fixture's workspace parts with the language's string bundle put in. The bundle
    // is declared before it and so outlives both this workspace and the opening built on it.
    Workspace named{[&] {
      Workspace::Parts p = workspace.parts();
      p.strings = &bundle;
      return p;
    }()};
    SectionOpening opening(named, SectionOpeningPorts{&rows, &filter, &opener, &execCount, [] { return 1; }});
    // One editing run, one print and one batch run. Each must be refused in the same way for a
    // linked project that is there and for one whose file is missing.
    for (RunMode runMode : {kRunEdit, kRunPrint, kRunUpdateStandards}) {
      texts.clear();
      EXPECT_EQ(opening.openSectionForOperation(open, runMode, 2), 0);
      EXPECT_EQ(opening.openSectionForOperation(gone, runMode, 2), 0);
      EXPECT_EQ(texts, (std::vector<std::string>{bundle.format(kLinkedProjectOpenStatus, {"Annex.spp"}),
                                                 bundle.format(kLinkedProjectMissingStatus, {"Gone.spp"})}));
    }
    // The comparison above would also hold if both sides left the name out, so the name itself is
    // looked for here.
    EXPECT_NE(texts[0].find("Annex.spp"), std::string::npos);
  }
  EXPECT_TRUE(opener.opens.empty());
  EXPECT_FALSE(isOut(open));
  EXPECT_FALSE(isOut(gone));
  EXPECT_TRUE(privateFiles().empty());
  EXPECT_TRUE(warnings().empty());
}

TEST_F(Opening, ARowOfAnotherProjectAtTheSamePlaceIsAnotherSection) {
  // The other project's row is marked open in the first round and unmarked in the second. The
  // first shows that its mark does not block this section, the second that it is not marked in
  // this section's place.
  for (int otherImage : {kOpenImage, 1}) {
    int other = 0;
    ASSERT_EQ(store().createProjectSlot(0, other, 0, 0, dir / ("Other" + std::to_string(otherImage) + ".spp"), true),
              0);
    const SectionHandle twin = addText("01 10 00", kNativeText, 0, nullptr, other);
    // The test only means something if the two handles share a position and differ by project slot
    // alone.
    ASSERT_EQ(twin.position(), native.position());
    // Builds the opening now, so that its first refill of the list does not replace the two rows
    // set by hand below.
    opening();
    // The other project's row comes first.
    rows.rows = {{twin, otherImage}, {native, 1}};
    opener.opens.clear();
    ASSERT_EQ(open(native), 1) << otherImage;
    EXPECT_EQ(opener.opens.size(), 1u) << otherImage;
    EXPECT_EQ(rows.rows[0].image, otherImage);
    EXPECT_EQ(rows.rows[1].image, kOpenImage);
    EXPECT_FALSE(isOut(twin));
    // Gives the text back so that the next round can check the same section out again.
    ASSERT_EQ(store().discardSectionTempFile(native), 0);
    store().closeProject(other);
  }
}

TEST_F(Opening, RunModeThirteenCountsItsOpeningsAndNumbersItsIndexFiles) {
  // All three sections are added before the first open(), whose first refill of the list then
  // gives each of them a row to mark.
  std::vector<SectionHandle> sections{native, addText("01 20 00", kNativeText), addText("01 30 00", kNativeText)};
  for (SectionHandle h : sections) ASSERT_EQ(open(h, kRunExecFile), 1);
  EXPECT_EQ(execCount, 3);
  // The number in the file name starts at 1 and the recorded opens at 0: the second run writes
  // XKBExec2.spd and is found at index 1.
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(opener.opens.at(n - 1).path, folder + "XKBExec" + std::to_string(n) + ".spd");
    EXPECT_EQ(opener.fields(n - 1)[5], "EXECFILE");
    EXPECT_EQ(rows.imageOf(sections[n - 1]), kOpenImage);
  }
  // Three data files and the three numbered index files: the unique names went.
  EXPECT_EQ(privateFiles().size(), 6u);
}

// ---- Masters ----

TEST_F(Opening, AMasterOpensAsAWorkingSectionFilteredAsChosen) {
  struct Case {
    int choice;
    std::uint8_t bits;  // the new section's selection bits (0x02 public, 0x04 private)
    bool autoSave;
  };
  // Choice 1 selects private, choice 2 public and choice 0 neither. The rounds also switch
  // auto-save, so that both a committed and an uncommitted working section are opened.
  const Case cases[] = {{1, 0x04, true}, {2, 0x02, false}, {0, 0x00, true}};
  for (const Case& c : cases) {
    const SectionHandle master = addMaster();
    // Commits the master itself first, so that a commit seen later comes from the opening. The
    // statuses are cleared below for the same reason, as this commit can post the busy texts too.
    ASSERT_EQ(store().commitProject(slot), 0);
    store().slot(slot).autoSave = c.autoSave ? 1 : 0;
    opening();
    // opening() refills the list in the first round only. Later rounds need this refresh to give
    // their new master a row, and the count is reset after it so that 1 means the opening's own
    // refill.
    rows.refresh();
    rows.refreshes = 0;
    filter.choose = c.choice;
    filter.shownFor.clear();
    statuses.clear();
    opener.opens.clear();
    const int before = sectionCount();
    ASSERT_EQ(open(master), 1) << c.choice;

    // The parser described the master when the dialog showed; the list was refilled
    // before the working section opened.
    EXPECT_EQ(filter.shownFor, std::vector<std::string>{"03 30 00"});
    EXPECT_EQ(rows.refreshes, 1);
    ASSERT_EQ(sectionCount(), before + 1);
    const SectionHandle made = rows.rows.back().h;
    const SectionEntry& e = *store().getSectionRecord(made);
    EXPECT_EQ(e.desc.type, texttype::kLinePair);
    // A selection is written to two words, flagBits and flagValues, and 0x06 masks the public and
    // private bits in both. Choice 1 must give 0x04 in each, and choice 0 must leave both bits
    // clear in each.
    EXPECT_EQ(e.desc.flagBits & 0x06, c.bits) << c.choice;
    EXPECT_EQ(e.desc.flagValues & 0x06, c.bits) << c.choice;
    EXPECT_FALSE(isOut(master));
    EXPECT_TRUE(isOut(made));
    ASSERT_EQ(opener.opens.size(), 1u);
    EXPECT_EQ(opener.fields()[0], formatHandle(made));
    EXPECT_EQ(rows.imageOf(made), kOpenImage);
    // Committed at once with the project's auto-save: the store's busy texts came.
    const bool committed = std::count(statuses.begin(), statuses.end(), 203) > 0;
    EXPECT_EQ(committed, c.autoSave) << c.choice;
    // No transaction may be left open, whether or not the new section was committed.
    EXPECT_EQ(context.transactions().kind, 0);
    ASSERT_EQ(store().discardSectionTempFile(made), 0);
  }
}

TEST_F(Opening, ACancelledFilterSpawnsNothingAndWordOpensTheMasterItself) {
  const SectionHandle master = addMaster();
  filter.confirm = false;
  const int before = sectionCount();
  // A cancel returns 1 although nothing opened: the user's choice is not a failure, and no warning
  // is expected for it.
  EXPECT_EQ(open(master), 1);
  EXPECT_EQ(filter.shownFor.size(), 1u);
  EXPECT_EQ(sectionCount(), before);
  EXPECT_TRUE(opener.opens.empty());
  EXPECT_TRUE(privateFiles().empty());

  filter.confirm = true;
  filter.choose = 1;
  // With Word as the editor the filter is still shown, but no working section is made: the section
  // count stays the same and the index line carries the master's own handle.
  prefs.DefaultProjectEditor = kWordEditor;
  EXPECT_EQ(open(master), 1);
  EXPECT_EQ(filter.shownFor.size(), 2u);
  EXPECT_EQ(sectionCount(), before);
  const SectionTextOut* out = store().getLoadedSectionText(master);
  ASSERT_TRUE(out && out->inMemory());
  ASSERT_EQ(opener.opens.size(), 1u);
  EXPECT_EQ(opener.fields()[0], formatHandle(master));
  EXPECT_EQ(opener.fields()[4], "MICROSWORD");
}

TEST_F(Opening, AMasterInAFullProjectShowsWhyAndOpensNothing) {
  const SectionHandle master = addMaster();
  SectionHandle h;
  const SectionDescription filler = zeq::testing::description("09 90 00", "F");
  // Fills every place with records that have no text. The ASSERT also ends the loop: if the store
  // refused a record early, the count would stop growing and the loop would never finish.
  while (sectionCount() < kMaxDivisions * kSectionsPerDivision)
    ASSERT_EQ(store().addSectionRecord(slot, filler, nullptr, h, nullptr, nullptr), 0);
  EXPECT_EQ(open(master), 1);
  // A full project is reported by message number, not as a free text with a code like the other
  // refusals of a working section.
  EXPECT_EQ(noticeIds(), std::vector<int>{kProjectFullMessage});
  EXPECT_TRUE(opener.opens.empty());
  EXPECT_TRUE(privateFiles().empty());
  EXPECT_EQ(context.transactions().kind, 0);
}

TEST_F(Opening, AMasterWhoseCensusCannotBeTakenIsNamedInAMessage) {
  const SectionHandle master = addMaster();
  ASSERT_EQ(store().loadSectionText(master, 0, 0, 0, 0, nullptr, 0), 0);  // out: the refresh is refused
  EXPECT_EQ(open(master), 1);
  EXPECT_TRUE(filter.shownFor.empty());
  EXPECT_EQ(warnings(), std::vector<std::string>{"ZEQPView: Unable to make a working section of '03 30 00', rc=-22."});
}

TEST_F(Opening, AWorkingSectionTheStoreRefusesIsNamedInAMessageAndNothingOpens) {
  const SectionHandle master = addMaster();
  // Another run takes the master's text out while the dialog is up.
  filter.whileShown = [&] { ASSERT_EQ(store().loadSectionText(master, 0, 0, 0, 0, nullptr, 0), 0); };
  const int before = sectionCount();
  EXPECT_EQ(open(master), 1);
  EXPECT_EQ(filter.shownFor.size(), 1u);
  EXPECT_EQ(warnings(), std::vector<std::string>{"ZEQPView: Unable to make a working section of '03 30 00', rc=-22."});
  EXPECT_TRUE(noticeIds().empty());
  // A refused working section leaves no record behind, and the checks below find no transaction
  // left open.
  EXPECT_EQ(sectionCount(), before);
  EXPECT_TRUE(opener.opens.empty());
  EXPECT_EQ(context.transactions().kind, 0);
  EXPECT_TRUE(privateFiles().empty());
}

TEST_F(Opening, AWorkingSectionWhoseAutoSaveFailsIsSaidAndStillOpens) {
  const SectionHandle master = addMaster();
  // Saves the master before the commit is made to fail, so that only the working section's own
  // commit meets the failure.
  ASSERT_EQ(store().commitProject(slot), 0);
  store().slot(slot).autoSave = 1;
  // The commit's journal cannot be made where a folder takes its name.
  std::filesystem::create_directory(ZEQPIO::journalPath(projectPath));
  const int before = sectionCount();
  ASSERT_EQ(open(master), 1);
  // The failed save does not take the new section back: it stays in the project and opens, and the
  // user is told in one message.
  ASSERT_EQ(sectionCount(), before + 1);
  const std::vector<std::string> said = warnings();
  ASSERT_EQ(said.size(), 1u);
  // A folder takes the journal's name: that is the file the commit could not write.
  EXPECT_EQ(said[0], "ZEQPView: Error auto-saving section 03 30 00. The file \u201c" +
                         ZEQPIO::journalPath(projectPath) +
                         "\u201d could not be written: a file of that name is there already (code -55).");
  const SectionHandle made = rows.rows.back().h;
  ASSERT_EQ(opener.opens.size(), 1u);
  EXPECT_EQ(opener.fields()[0], formatHandle(made));
  EXPECT_TRUE(isOut(made));
  EXPECT_EQ(rows.imageOf(made), kOpenImage);
}

TEST_F(Opening, AnEditorPreferenceThatNamesNoneStopsAMasterBeforeItsCensus) {
  const SectionHandle master = addMaster();
  giveOptions(master);
  // 2 is neither of the two editors, so the run has no way to hand a text over. A master is
  // stopped here before the dialog, the refill and the new section, each of which is checked
  // below.
  prefs.DefaultProjectEditor = 2;
  const int before = sectionCount();
  EXPECT_EQ(open(master), 0);
  EXPECT_EQ(warnings(),
            std::vector<std::string>{"ZEQPView: Unable to create temporary data file for editing, rc=-61."});
  EXPECT_TRUE(filter.shownFor.empty());
  EXPECT_EQ(rows.refreshes, 0);
  EXPECT_EQ(sectionCount(), before);
  EXPECT_FALSE(isOut(master));
  EXPECT_TRUE(opener.opens.empty());
  EXPECT_TRUE(privateFiles().empty());
  EXPECT_EQ(store().getSectionWordArray(master), nullptr);
}

// ---- Word, series, batches, print-only runs ----

TEST_F(Opening, TheWordLineCarriesTheTextsLengthAndATokenThatFindsIt) {
  prefs.DefaultProjectEditor = kWordEditor;
  ASSERT_EQ(open(native, kRunEdit, 1), 1);
  const SectionTextOut* out = store().getLoadedSectionText(native);
  ASSERT_TRUE(out && out->inMemory());
  const std::vector<std::string> f = opener.fields();
  // The Word line has nine fields. The last two are the length of the text held in memory and the
  // token under which the running program finds the section again.
  ASSERT_EQ(f.size(), 9u);
  EXPECT_EQ(f[4], "MICROSWORD");
  EXPECT_EQ(f[6], "FRN");
  EXPECT_EQ(f[7], std::to_string(out->text().size()));
  EXPECT_EQ(runTextTokens().find(std::stoll(f[8])), native);
  // The reader takes the token back.
  const TempIndexRead read = decodeTempIndexFile(opener.opens[0].line);
  EXPECT_EQ(read.record.runToken, std::stoll(f[8]));
}

TEST_F(Opening, ASeriesSectionLendsItsRecordedFileToOneRunAndTheFileGoes) {
  const SectionHandle series = addText("99 99 00", kNativeText);
  // The test builds by hand what a series print leaves: a section of the temporary kind whose text
  // is already recorded as out in a file.
  store().getSectionRecord(series)->desc.kind = ZEQPIO::kTemporarySectionKind;
  const std::string file = folder + "XKBseries.spd";
  writeFile(file, "count, offsets and the printed sections' texts");
  // The side table starts at 0 and sections at 1, hence section() - 1. Recording the file here is
  // what lets the run name it without a check-out of its own.
  store().sideTable(series).text[series.section() - 1] = SectionTextOut::dataFile(file);
  ASSERT_EQ(open(series, kRunPrintSeries), 1);
  ASSERT_EQ(opener.opens.size(), 1u);
  EXPECT_EQ(opener.fields()[8], file);
  EXPECT_EQ(opener.fields()[5], "PRINTALL");
  // The file was lent for this run alone, so after the opening both the file and its record are
  // gone.
  EXPECT_FALSE(exists(file));
  EXPECT_FALSE(isOut(series));
}

TEST_F(Opening, AnExportThroughTheEditorNamesTheFileTheSectionHasOutOrNothing) {
  // With a file out for the section, the export run names it and leaves it to its owner.
  std::string held;
  // Puts the section's text out in a data file before the run, so that the export finds a file it
  // did not make.
  ASSERT_EQ(store().extractSectionToTempFile(native, held, 0), 0);
  ASSERT_EQ(open(native, kRunExportWp), 1);
  ASSERT_EQ(opener.opens.size(), 1u);
  EXPECT_EQ(opener.fields()[5], "EXPORT_WP");
  EXPECT_EQ(opener.fields()[8], held);
  EXPECT_EQ(opener.document().view.destroyed, 1);
  EXPECT_EQ(rows.imageOf(native), 1);
  EXPECT_TRUE(exists(held));
  ASSERT_TRUE(isOut(native));
  // The run names the file but does not own it. It must leave both the file and the record of it
  // in place, although its own window closes at once.
  EXPECT_EQ(store().getLoadedSectionText(native)->path(), held);
  ASSERT_EQ(store().discardSectionTempFile(native), 0);

  // Without one there is nothing to name: no index file, nothing out. (The first run's
  // index file is its document's.)
  const std::vector<std::string> before = privateFiles();
  opener.opens.clear();
  giveOptions(native);
  EXPECT_EQ(open(native, kRunExportWp), 0);
  EXPECT_EQ(
      warnings(),
      std::vector<std::string>{
          "ZEQPView: Unable to create temporary index file for editing, " "msg='the section has no data file to name', rc=-28."});
  EXPECT_TRUE(opener.opens.empty());
  EXPECT_FALSE(isOut(native));
  EXPECT_EQ(privateFiles(), before);
  EXPECT_EQ(store().getSectionWordArray(native), nullptr);
}

TEST_F(Opening, AFrenchInterfaceNamesTheIndexFileForItWhateverTheSectionsLanguage) {
  prefs.interfaceLanguage = 1;
  ASSERT_EQ(open(native), 1);
  ASSERT_EQ(opener.opens.size(), 1u);
  // The extension follows the interface language and the language field follows the section: here
  // .spe stands beside ENG, where an English interface gives .spd.
  EXPECT_EQ(std::filesystem::path(opener.opens[0].path).extension().string(), ".spe");
  EXPECT_EQ(std::filesystem::path(opener.opens[0].path).parent_path().string() + "/", folder);
  EXPECT_EQ(opener.fields()[6], "ENG");
}

// The runs that wait for the user in the editor's dialogs stay open as an editing run
// does, until the editor ends them.
TEST_F(Opening, ReplaceStandardsAndSpellingRunsKeepTheirWindowAndMarkTheRow) {
  const int modes[] = {kRunReplace, kRunUpdateStandards, kRunSpellCheck};
  const char* const numbers[] = {"02 10 00", "02 20 00", "02 30 00"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(modes[i]);
    const SectionHandle h = addText(numbers[i], kNativeText);
    // The opening exists from the second round on and no longer fills the list itself, so the new
    // section would have no row to mark.
    rows.refresh();
    opener.opens.clear();
    ASSERT_EQ(open(h, modes[i]), 1);
    ASSERT_EQ(opener.opens.size(), 1u);
    EXPECT_EQ(opener.document().view.destroyed, 0);
    EXPECT_EQ(rows.imageOf(h), kOpenImage);
    EXPECT_TRUE(isOut(h));
  }
}

TEST_F(Opening, BatchAndPrintOnlyRunsCloseTheirWindowAtOnceAndMarkNoRow) {
  giveOptions(native);
  ASSERT_EQ(open(native, kRunRenumber), 1);
  EXPECT_EQ(opener.document().view.destroyed, 1);
  EXPECT_EQ(rows.imageOf(native), 1);
  EXPECT_EQ(store().getSectionWordArray(native), nullptr);

  // An external-file section is printed by the desktop, whatever the editor preference,
  // and its exported copy goes once the print has it.
  const std::string stored = "plan.pdf";
  const SectionHandle file = addText("00 00 01", "%PDF-1.4 plan", texttype::kExternalFile, &stored);
  rows.refresh();
  // Set from inside the open, the only time the exported copy can be read: it is removed before
  // open() returns.
  bool exportedAtOpen = false;
  opener.insideOpen = [&](RecordedDocument&) {
    const std::vector<std::string> f = opener.fields(1);
    exportedAtOpen = readFile(f.at(8)) == "%PDF-1.4 plan";
  };
  // Asked for as an editing run, the external file is still printed. The index line says so, the
  // window closes and the row is left unmarked.
  ASSERT_EQ(open(file), 1);
  const std::vector<std::string> f = opener.fields(1);
  EXPECT_EQ(f[4], "PRINTAPPVIAOLE");
  EXPECT_EQ(std::filesystem::path(f[8]).extension().string(), ".pdf");
  EXPECT_TRUE(exportedAtOpen);
  EXPECT_FALSE(exists(f[8]));
  EXPECT_EQ(opener.document(1).view.destroyed, 1);
  EXPECT_EQ(rows.imageOf(file), 1);
}

TEST_F(Opening, TheRunOptionsTellTheEditorWhatTheRunMaySkip) {
  struct Case {
    int keepOpen;
    int suppressAutoFormat;
    int repaginate, reformat;
  };
  // Not keeping the editor open lets it skip repagination, and the preference lets it skip
  // reformatting. With both at their usual values (1 and 0), neither is skipped.
  const Case cases[] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {1, 1, 0, 1}};
  for (const Case& c : cases) {
    keepOpen = c.keepOpen;
    prefs.SuppressAutoFormatOnOpenAndPrint = c.suppressAutoFormat;
    std::optional<EditorRunOptions> during;
    // Copies the options during the open, because they are gone from the store once open()
    // returns. The test plants none, so what it finds here was made by the opening itself.
    opener.insideOpen = [&](RecordedDocument&) {
      if (const EditorRunOptions* o = store().getSectionWordArray(native)) during = *o;
    };
    ASSERT_EQ(open(native), 1);
    ASSERT_TRUE(during.has_value());
    EXPECT_EQ(during->suppressRepaginate, c.repaginate);
    EXPECT_EQ(during->suppressReformat, c.reformat);
    EXPECT_EQ(store().getSectionWordArray(native), nullptr);
    ASSERT_EQ(store().discardSectionTempFile(native), 0);
    // Puts the row's image back to 1 after the text was given back, so that the next round does
    // not meet a row still marked open.
    rows.refresh();
  }
}

// ---- Failures ----

TEST_F(Opening, AFailedOpeningLeavesNothingOutNoFileBehindAndTheRowAsItWas) {
  // A section that has a record but no text, so the check-out is the step that fails.
  const SectionHandle noRecord = [this] {
    SectionHandle h;
    EXPECT_EQ(store().addSectionRecord(slot, zeq::testing::description("01 50 00", "Empty"), nullptr, h, nullptr,
                                       nullptr),
              0);
    return h;
  }();
  struct Case {
    const char* what;
    SectionHandle section;
    int runMode;
    std::function<void()> arrange;
    const char* warning;
  };
  const std::string planted = dir / "planted";
  const Case cases[] = {
      {"no text to check out", noRecord, kRunEdit, [] {},
       "ZEQPView: Unable to create temporary data file for editing, rc=-21."},
      {"no document came back", native, kRunEdit, [this] { opener.answer = false; },
       "ZEQPView: Unable to open the section document for editing, rc=-62."},
      {"the index file is refused", native, kRunExecFile,
       [&] {
         writeFile(planted, "someone's");
         // The link takes the name the first numbered index file would have. The run must refuse
         // it instead of writing through it, or the planted file would be changed.
         std::filesystem::create_symlink(planted, folder + "XKBExec1.spd");
       },
       "ZEQPView: Unable to create temporary index file for editing, msg='"},
      {"an editor preference that names none", native, kRunEdit, [this] { prefs.DefaultProjectEditor = 2; },
       "ZEQPView: Unable to create temporary data file for editing, rc=-61."},
  };
  for (const Case& c : cases) {
    // The settings a case may change are put back before arrange() runs. The counter goes to 0 so
    // that the next numbered index file is XKBExec1.spd, the name that the link takes.
    opener.answer = true;
    prefs.DefaultProjectEditor = kExternalEditor;
    execCount = 0;
    notices.shown.clear();
    c.arrange();
    giveOptions(c.section);
    rows.refresh();
    EXPECT_EQ(open(c.section, c.runMode), 0) << c.what;
    ASSERT_EQ(warnings().size(), 1u) << c.what;
    // rfind with position 0 matches only at the start, so this tests for a prefix. The index file
    // case needs that, because its message goes on with details not spelled out in the table.
    EXPECT_EQ(warnings()[0].rfind(c.warning, 0), 0u) << warnings()[0];
    EXPECT_FALSE(isOut(c.section)) << c.what;
    // The opener calls the hook even when it then answers null, so in that case the document was
    // recorded and has to be taken off the section again.
    EXPECT_EQ(store().openSectionDocument(c.section), nullptr) << c.what;
    EXPECT_EQ(store().getSectionWordArray(c.section), nullptr) << c.what;
    EXPECT_EQ(rows.imageOf(c.section), 1) << c.what;
    std::vector<std::string> left = privateFiles();
    // The planted link is the test's own and may stay. Anything else in the folder was left by the
    // failed opening.
    left.erase(std::remove(left.begin(), left.end(), "XKBExec1.spd"), left.end());
    EXPECT_TRUE(left.empty()) << c.what << ": " << (left.empty() ? "" : left[0]);
    std::filesystem::remove(folder + "XKBExec1.spd");
  }
  // Removing the link above does not touch its target, so a change here could only come from a
  // write through the link.
  EXPECT_EQ(readFile(planted), "someone's");
}

// A private folder refused for the index file is named with what is wrong with it, and
// the refusal's own code, not an error number some earlier call left behind.
TEST_F(Opening, AFolderRefusedForTheIndexFileIsNamedWithWhatIsWrongWithIt) {
  // The name without its closing slash, so that renaming, linking and removing act on the folder's
  // own entry.
  const std::string own = folder.substr(0, folder.size() - 1);
  const std::string moved = dir / "moved";
  const std::string gone = dir / "gone";
  // Undoes both cases that move the real folder away: remove() takes off the link or the file
  // standing in its place, and the folder then gets its name back.
  const auto putBack = [&] {
    std::filesystem::remove(own);
    std::filesystem::rename(moved, own);
  };
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<void()> undo;
    std::string judged;  // the folder named
    std::string said;    // after its name
  };
  const Case cases[] = {
      {"open to others", [&] { ASSERT_EQ(::chmod(own.c_str(), 0755), 0); },
       [&] { ASSERT_EQ(::chmod(own.c_str(), 0700), 0); }, own, " is open to others (mode 0755)', rc=-48."},
      {"a symbolic link",
       [&] {
         std::filesystem::rename(own, moved);
         std::filesystem::create_directory_symlink(moved, own);
       },
       putBack, own, " is a symbolic link', rc=-48."},
      {"a file in its place",
       [&] {
         std::filesystem::rename(own, moved);
         writeFile(own, "");
       },
       putBack, own, " is not a folder', rc=-48."},
      // The system's refusal keeps its error number as the code.
      {"not there and not to be made", [&] { ::setenv("XDG_RUNTIME_DIR", gone.c_str(), 1); },
       [&] { ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1); }, gone + "/" + files::fileNameOf(own),
       std::string(" cannot be made: ") + std::strerror(ENOENT) + "', rc=" + std::to_string(ENOENT) + "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    notices.shown.clear();
    giveOptions(native);
    c.arrange();
    errno = ENOSPC;  // left by something earlier
    EXPECT_EQ(open(native), 0);
    // Put right before the checks, since privateFiles() has to list the real folder under its
    // usual name.
    c.undo();
    EXPECT_EQ(warnings(),
              std::vector<std::string>{
                  "ZEQPView: Unable to create temporary index file for editing, " "msg='the private folder " +
                  c.judged + c.said});
    EXPECT_FALSE(isOut(native));
    EXPECT_TRUE(opener.opens.empty());
    EXPECT_EQ(store().getSectionWordArray(native), nullptr);
    EXPECT_EQ(rows.imageOf(native), 1);
    EXPECT_TRUE(privateFiles().empty());
  }
}

TEST_F(Opening, AWordTextIsGivenBackWhenTheIndexFileCannotBeWritten) {
  // The editor's index file takes its path as a field: a folder with a blank is refused.
  const std::string blank = dir / "with blank";
  std::filesystem::create_directory(blank);
  ::setenv("XDG_RUNTIME_DIR", blank.c_str(), 1);
  // A Word text is held in memory, so here the step that fails comes after a check-out with no
  // data file, and it is the text in memory that has to be given back.
  prefs.DefaultProjectEditor = kWordEditor;
  EXPECT_EQ(open(native), 0);
  EXPECT_FALSE(isOut(native));
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_NE(warnings()[0].find("holds a blank"), std::string::npos) << warnings()[0];
  EXPECT_TRUE(opener.opens.empty());
  std::string privateFolder;
  // Asked for again because the variable has changed: the fixture's folder still names the earlier
  // one, where nothing was tried.
  ASSERT_EQ(files::privateTempFolder(privateFolder), 0);
  EXPECT_TRUE(std::filesystem::is_empty(privateFolder));
}

TEST_F(Opening, ATextAnotherRunHoldsOutStaysWithThatRun) {
  std::string held;
  ASSERT_EQ(store().extractSectionToTempFile(native, held, 0), 0);
  EXPECT_EQ(open(native), 0);
  EXPECT_EQ(warnings(),
            std::vector<std::string>{"ZEQPView: Unable to create temporary data file for editing, rc=-22."});
  const SectionTextOut* out = store().getLoadedSectionText(native);
  ASSERT_TRUE(out && out->inDataFile());
  // The failed opening cleans up only what it checked out itself. The other run's file and its
  // record must survive, or that run would lose its text.
  EXPECT_EQ(out->path(), held);
  EXPECT_TRUE(exists(held));
}

TEST_F(Opening, AStaleExportIsRemovedAndTriedAgainAndAFileThatStaysIsNamedInTheMessage) {
  const std::string stored = "plan.pdf";
  const SectionHandle file = addText("00 00 01", "%PDF-1.4 plan", texttype::kExternalFile, &stored);
  // The export builds its name from the given stem and the extension of the stored name, XKBstale
  // and .pdf, so this old copy stands exactly in its way.
  writeFile(folder + "XKBstale.pdf", "last run's copy");
  std::string path;
  ASSERT_EQ(exportSectionForPrinting(store(), notices, file, "XKBstale", folder, path), 0);
  EXPECT_EQ(path, folder + "XKBstale.pdf");
  EXPECT_EQ(readFile(path), "%PDF-1.4 plan");
  EXPECT_TRUE(notices.shown.empty());

  // A link in its place is never removed through: both tries meet it.
  std::filesystem::remove(path);
  std::filesystem::create_symlink(dir / "target", path);
  writeFile(dir / "target", "kept");
  std::string none;
  // The first try meets the link, the removal leaves it alone and the second try meets it again,
  // so the code for an existing file comes back, with one notice naming the folder.
  EXPECT_EQ(exportSectionForPrinting(store(), notices, file, "XKBstale", folder, none), rc::kAlreadyExists);
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, kExportForEditingMessage);
  EXPECT_EQ(notices.shown[0].args, (std::vector<std::string>{"File already exists", folder}));
  EXPECT_EQ(readFile(dir / "target"), "kept");
}

}  // namespace
}  // namespace zeq::ui
