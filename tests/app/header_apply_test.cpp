// The header editor's confirmed edits applied to every ordinary section of its project.

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/strings/string_bundle.hpp"
#include "platform/trace/trace.hpp"
#include "tests/app/header_runs.hpp"
#include "tests/support/failing_writes.hpp"

namespace zeq::ui::testing {
namespace {

using HeaderApply = HeaderProject;

TEST_F(HeaderApply, OnlyAlteredTextsArePresentAndEveryOrdinarySectionGetsANewDatedVersion) {
  const SectionHandle a = addNative(slot, "03 30 00", "Cast-in-Place Concrete");
  const SectionHandle b = addNative(slot, "05 12 00", "Structural Steel");
  // Kind 1 is not an ordinary section: the run has to pass it over, and at the end it is still its
  // own successor.
  SectionFields list("PB001");
  list.kind = 1;
  const SectionHandle contents = add(list);

  // Start opens the pending record, the text commands write into it, and Apply runs over the
  // sections and drops it; without the start the others do nothing. The second argument of
  // headerCommandWord says whether the text was altered: only the date passes true, so Tower and
  // Line are not taken over.
  onHeaderCommand(*filler, ws, {}, headerCommandWord(headercmd::kStartChange, false));
  onHeaderCommand(*filler, ws, "Tower", headerCommandWord(headercmd::kProjectText, false));
  onHeaderCommand(*filler, ws, "2026-12-17", headerCommandWord(headercmd::kDateText, true));
  onHeaderCommand(*filler, ws, "Line", headerCommandWord(headercmd::kSecondProjectLine, false));
  ASSERT_TRUE(filler->pendingHeaderData);
  // 0x20 is the presence bit of item 6, the date, and it stands alone. An item that was not
  // altered holds NULL_VALUE, and the run then keeps what the section has.
  EXPECT_EQ(filler->pendingHeaderData->data.presence, 0x20);
  EXPECT_EQ(filler->pendingHeaderData->data.item(3), "NULL_VALUE");
  EXPECT_EQ(filler->pendingHeaderData->words, (std::array<int, 6>{0, 0, 0, 1, 0, 0}));
  onHeaderCommand(*filler, ws, {}, headerCommandWord(headercmd::kApplyTexts, false));
  EXPECT_FALSE(filler->pendingHeaderData);

  for (SectionHandle old : {a, b}) {
    // successorOf gives the version that replaced a section, or the section itself where no
    // version was made, as with contents below.
    const SectionHandle now = successorOf(old);
    ASSERT_NE(now, old);
    const HeaderData h = headerOf(now);
    EXPECT_EQ(h.item(6), "2026-12-17");
    EXPECT_EQ(h.item(1).rfind("Master guide spec", 0), 0u) << h.item(1);  // not altered: kept
    const SectionEntry& e = *store().getSectionRecord(now);
    EXPECT_EQ(e.attributeUse() & kAttrUseChanged, kAttrUseChanged);
    EXPECT_EQ(e.attributeUse() & kAttrUseResized, 0);
    // The top bit of width is a lock that the run sets for its own time; the other fifteen bits
    // are the width, so the two versions are compared with the lock masked out.
    EXPECT_EQ(e.format.width & 0x7FFF, store().getSectionRecord(old)->format.width & 0x7FFF);
    EXPECT_EQ(e.format.width & 0x8000, 0);  // the run's width lock does not stay behind
    // The run has to release the text it loaded, since a text that is still loaded makes the next
    // run's load fail with -22.
    EXPECT_FALSE(store().getLoadedSectionText(now));
  }
  EXPECT_EQ(successorOf(contents), contents);
  EXPECT_TRUE(notices.shown.empty());
  EXPECT_EQ(context.transactions().kind, txkind::kNone);
}

TEST_F(HeaderApply, TypedTextsAreCutToTheirCapacities) {
  struct Case {
    int command;
    std::size_t typed, kept;
    int item;
  };
  for (const Case c : {Case{headercmd::kProjectText, 121, 120, 1}, Case{headercmd::kDateText, 65, 64, 6},
                       Case{headercmd::kSecondProjectLine, 130, 120, 2}}) {
    // A new start for each case empties the record of the case before, so presence holds the bit
    // of this one item. 121 typed characters are cut to 120, and 65 of the date to 64.
    changeHeader(*filler, ws, headercmd::kStartChange, {}, 0);
    changeHeader(*filler, ws, c.command, std::string(c.typed, 'x'), 1);
    EXPECT_EQ(filler->pendingHeaderData->data.item(c.item), std::string(c.kept, 'x'));
    EXPECT_EQ(filler->pendingHeaderData->data.presence, HeaderData::kPresenceBit[static_cast<std::size_t>(c.item - 1)]);
  }
}

TEST_F(HeaderApply, TextsAndApplyWithoutAStartDoNothing) {
  const SectionHandle a = addNative(slot, "03 30 00", "Concrete");
  // Only the start creates the pending record. Without it the texts have nowhere to go, and Apply
  // must not give the section a new version.
  for (int command :
       {headercmd::kProjectText, headercmd::kDateText, headercmd::kSecondProjectLine, headercmd::kApplyTexts, 77})
    changeHeader(*filler, ws, command, "text", 1);
  EXPECT_FALSE(filler->pendingHeaderData);
  EXPECT_EQ(successorOf(a), a);
}

TEST_F(HeaderApply, AReadOnlyProjectIsRefusedBeforeTheRun) {
  const SectionHandle a = addNative(slot, "03 30 00", "Concrete");
  store().slot(slot).header->readOnly = 1;
  change("Tower", true, "2026", true);
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_NE(notices.shown[0].text.find("read-only"), std::string::npos);
  EXPECT_NE(notices.shown[0].text.find("rc=-11."), std::string::npos) << notices.shown[0].text;
  EXPECT_EQ(successorOf(a), a);
  // A refused run drops the pending texts too, so they cannot slip into a later Apply.
  EXPECT_FALSE(filler->pendingHeaderData);
}

TEST_F(HeaderApply, AResizeRunSwapsTheAttributeBitsAndRunsUnderTheBusyCursor) {
  const SectionHandle a = addNative(slot, "03 30 00", "Concrete");
  // The Change run comes first so that its bit is there to be replaced: the resized version has
  // kAttrUseResized alone, which is why the whole value is compared and not a mask.
  change("Tower", true, "2026", true);
  const SectionHandle changed = successorOf(a);
  int busy = 0;
  // The hook takes the place of the busy cursor and has to call work itself, since the run happens
  // inside it.
  ws.parts().whileBusy = [&](const std::function<void()>& work) {
    ++busy;
    work();
  };
  onHeaderCommand(*filler, ws, {}, headerCommandWord(headercmd::kApplyLayout, false));
  EXPECT_EQ(busy, 1);
  const SectionHandle resized = successorOf(changed);
  ASSERT_NE(resized, changed);
  EXPECT_EQ(store().getSectionRecord(resized)->attributeUse(), kAttrUseResized);
  // Laying the header out anew keeps its texts: the date from the Change run is still there.
  EXPECT_EQ(headerOf(resized).item(6), "2026");
}

TEST_F(HeaderApply, AutoSaveCommitsTheRunAndWithoutItTheVersionsWait) {
  for (bool autoSave : {true, false}) {
    SCOPED_TRACE(autoSave);
    newProject();
    filler->setViewerSlot(slot);
    addNative(slot, "03 30 00", "Concrete");
    addNative(slot, "05 12 00", "Steel");
    // After the commit there is nothing to save, so the state read after the run comes from the
    // run alone.
    ASSERT_EQ(store().commitProject(slot), 0);
    store().slot(slot).autoSave = autoSave ? 1 : 0;
    change("Tower", true, "2026", true);
    EXPECT_EQ(store().getProjectChangeState(slot) == 0, autoSave);
    EXPECT_TRUE(notices.shown.empty());
  }
}

// With auto-save on, a Resize leaves nothing to save either, as a Change does: the
// layout the header editor stored goes to the file with the sections, and the project
// closes without a question.
TEST_F(HeaderApply, AnAutoSavedResizeLeavesTheProjectUnchanged) {
  for (bool autoSave : {true, false}) {
    SCOPED_TRACE(autoSave);
    newProject();
    filler->setViewerSlot(slot);
    addNative(slot, "03 30 00", "Concrete");
    addNative(slot, "05 12 00", "Steel");
    ASSERT_EQ(store().commitProject(slot), 0);
    store().slot(slot).autoSave = autoSave ? 1 : 0;
    // The editor's OK in Resize mode: the layout first, then the run.
    const HeaderLayout layout = store().slot(slot).header->layout;
    // The layout put back is the one just read, yet storing it marks the project as changed. The
    // next line makes sure of that, or the check after the run would say nothing about the layout
    // being saved.
    store().setProjectHeaderLayout(slot, layout, 1);
    ASSERT_EQ(store().getProjectChangeState(slot), 1);
    onHeaderCommand(*filler, ws, {}, headerCommandWord(headercmd::kApplyLayout, false));
    EXPECT_EQ(store().getProjectChangeState(slot) == 0, autoSave);
    EXPECT_TRUE(notices.shown.empty());
  }
}

// A linked project's sections keep their headers, and its slot, below or above this
// project's, neither ends the walk early nor brings its sections in.
TEST_F(HeaderApply, TheRunStaysInsideTheProjectWhereverItsLinkedProjectSits) {
  for (bool linkedBelow : {true, false}) {
    SCOPED_TRACE(linkedBelow);
    // Closing everything frees the slots, so the two projects created next take theirs in rising
    // order and linkedBelow can pick the side on which the linked one sits. The flag is part of
    // the file names, which keeps the second turn from meeting the files of the first.
    store().closeAllProjects();
    int first = 0, second = 0;
    ASSERT_EQ(store().createProjectSlot(0, first, 0, 0, dir / ("a" + std::to_string(linkedBelow) + ".spp"), true), 0);
    ASSERT_EQ(store().createProjectSlot(0, second, 0, 0, dir / ("b" + std::to_string(linkedBelow) + ".spp"), true), 0);
    const int self = linkedBelow ? second : first;
    const int linked = linkedBelow ? first : second;
    filler->setViewerSlot(self);
    const SectionHandle other = addNative(linked, "09 90 00", "Paints");
    const SectionHandle a = addNative(self, "03 30 00", "Concrete");
    SectionDescription d;
    section_number::setShortNumber(d, "LINK1");
    SectionHandle lh;
    ASSERT_EQ(store().addSectionRecord(self, d, nullptr, lh, nullptr, nullptr), 0);
    store().getSectionRecord(lh)->desc.kind = 4;
    ASSERT_EQ(store().setLinkedProjectSlot(lh, linked), 1);
    // b stands behind the link, so a walk that ended at the linked slot would leave it without a
    // new version; other shows the opposite mistake, a walk that goes into the linked project.
    const SectionHandle b = addNative(self, "05 12 00", "Steel");

    change("Tower", true, "2026", true);
    EXPECT_NE(successorOf(a), a);
    EXPECT_NE(successorOf(b), b);
    EXPECT_EQ(successorOf(other), other);
    EXPECT_TRUE(notices.shown.empty());
  }
}

TEST_F(HeaderApply, AFullProjectStopsTheRunAndLeavesTheFailingSectionUsable) {
  const SectionHandle a = addNative(slot, "03 30 00", "Concrete");
  const SectionHandle b = addNative(slot, "05 12 00", "Steel");
  // Fill the project to one free entry: the first check-in takes it, the second fails.
  SectionDescription filler1;
  filler1.kind = 1;
  // 4096 entries fit. a and b take two, and the loop from 2 to 4094 adds 4093, which leaves one
  // free for the new version of a. The fillers are of kind 1, so the run does not touch them.
  const int total = 64 * 64;
  for (int n = 2; n < total - 1; ++n) {
    SectionHandle h;
    ASSERT_EQ(store().addSectionRecord(slot, filler1, nullptr, h, nullptr, nullptr), 0);
  }
  // Auto-save is on and the project is committed before the run, so a change state other than 0 at
  // the end means that the run stopped without saving.
  store().slot(slot).autoSave = 1;
  ASSERT_EQ(store().commitProject(slot), 0);
  change("Tower", true, "2026", true);

  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, 213);
  EXPECT_NE(successorOf(a), a);
  EXPECT_EQ(successorOf(b), b);
  EXPECT_NE(store().getProjectChangeState(slot), 0);  // no auto-save after the stop
  // The section that failed opens again.
  EXPECT_EQ(store().loadSectionText(b, 0, 0, 0, 0, nullptr, 1), 0);
  // Loading gives the section a format override; the lock bit has to be off in it, or the failed
  // run would have left the width locked.
  ASSERT_TRUE(store().getSectionFormatOverride(b));
  EXPECT_EQ(store().getSectionFormatOverride(b)->width & 0x8000, 0);
  store().releaseSectionText(b);
}

TEST_F(HeaderApply, ALoadErrorStopsTheRunWithTheSectionNumber) {
  const SectionHandle a = addNative(slot, "03 30 00", "Concrete");
  const SectionHandle b = addNative(slot, "05 12 00", "Steel");
  const SectionHandle c = addNative(slot, "07 21 00", "Insulation");
  // Loading b here makes the run's own load of it fail. With b in the middle, a gets its new
  // version before the stop and c is not reached.
  ASSERT_EQ(store().loadSectionText(b, 0, 0, 0, 0, nullptr, 0), 0);  // out elsewhere: -22
  change("Tower", true, "2026", true);
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, 160);
  EXPECT_EQ(notices.shown[0].args,
            (std::vector<std::string>{"-22", "PFileViewers::changeHeader::ZopenSection::05 12 00"}));
  EXPECT_NE(successorOf(a), a);
  EXPECT_EQ(successorOf(c), c);
}

// A disk that fills up under the run: the section whose new version could not be stored
// is named with the step, the file and the system's reason, in the notices' language.
TEST_F(HeaderApply, AFailedWriteStopsTheRunWithTheFileAndTheReason) {
  const std::string data = std::string(ZEQ_FIXTURES_DIR) + "/../../resources/data";
  const struct {
    int language;
    std::string said;  // %1 the project file
  } cases[] = {
      {0, "The project header could not be merged into section 03 30 00 (PFileViewers::changeHeader::closeSection). "
          "The file \u201c%1\u201d could not be written: no space left on the device (code -55)."},
      {1, "L'en-t\u00eate du projet n'a pas pu \u00eatre fusionn\u00e9 dans la section 03 30 00 "
          "(PFileViewers::changeHeader::closeSection). Le fichier \u00ab %1 \u00bb n'a pas pu \u00eatre \u00e9crit : "
          "plus d'espace libre sur le p\u00e9riph\u00e9rique (code -55)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    newProject();
    filler->setViewerSlot(slot);
    const SectionHandle a = addNative(slot, "03 30 00", "Concrete");
    const SectionHandle b = addNative(slot, "05 12 00", "Steel");
    ASSERT_EQ(store().commitProject(slot), 0);
    strings::StringBundle bundle;
    ASSERT_EQ(bundle.load(strings::bundlePath(data, c.language)), 0);
    // notices only points at the bundle, which ends with this turn of the loop; the pointer is set
    // back to null below before that happens.
    notices.bundle = &bundle;
    notices.shown.clear();
    const std::string path = store().slot(slot).path;
    // The failing writes are put in after the commit, so both sections are already in the file and
    // it is the run that meets ENOSPC.
    testing_support::FailingWrites::install(store().slot(slot).file, 0, ENOSPC);
    change("Tower", true, "2026", true);
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].text, strings::substitute(c.said, {path}));
    // The run stopped there; both sections are as they were and open again.
    EXPECT_EQ(successorOf(a), a);
    EXPECT_EQ(successorOf(b), b);
    EXPECT_EQ(store().loadSectionText(a, 0, 0, 0, 0, nullptr, 1), 0);
    store().releaseSectionText(a);
    notices.bundle = nullptr;
  }
}

TEST_F(HeaderApply, TheShownSectionIsRedrawnFromItsNewVersion) {
  addNative(slot, "03 30 00", "Concrete");
  const SectionHandle b = addNative(slot, "05 12 00", "Steel");
  RecordingPreview preview;
  filler->headerEditor = &preview;
  // b has to be the shown section first. The run replaces it with a new version, so both the shown
  // and the selected handle must move on to the successor, or the editor would keep drawing the
  // old header.
  ASSERT_TRUE(drawAHeader(*filler, b));
  change("Tower", true, "2026-12-17", true);
  const SectionHandle now = successorOf(b);
  EXPECT_EQ(filler->headerSection, now);
  EXPECT_EQ(filler->selectedSection, now);
  // texts counts from 0 and items from 1, so this is item 6, the date.
  EXPECT_EQ(preview.texts[5], "2026-12-17");
}

// Sections whose text holds no header block the layout reads: a header laid out against
// the layout that runs on into PART 1, a number item that names no number, a text with no
// header lines, and a structured master's markup. Neither run touches a byte of them, and
// each run names them all in one message at its end; the section beside them is changed.
TEST_F(HeaderApply, SectionsWithoutAReadableHeaderKeepTheirTextAndAreNamedOnce) {
  using header_test::formatLine;
  using header_test::line;
  using header_test::row;
  const std::string offLayout = formatLine() + line('\0', row({{1, "SECTION 03 30 00"}, {67, "[______]"}})) +
                                line('\0', row({{1, "CAST-IN-PLACE CONCRETE"}, {67, "PAGE 1"}})) + line('\0', "") +
                                line('\0', "PART 1  GENERAL") + line('@', "***************") + line('\0', "") +
                                line('\x01', ".1  Footings, slabs on grade and suspended slabs.");
  const std::string noNumber = header_test::layoutOneSection("Unit Masonry", "Section [      ]",
                                                             "\x01" "1.1 GENERAL\r\n");
  const std::string noHeader = formatLine() + line('\x01', ".1  Work of this section.");
  const std::string markup =
      "<!DOCTYPE zeq>\n<sect id=\"S079200\">\n<header><no>07 92 00</no>\n<title><eng>Joint Sealants</eng>"
      "<fr>Joints</fr></title></header>\n<sectcon>\n<aprvldt>2006-05-17</aprvldt>\n<general>\n<para><title>"
      "<eng>Summary</eng><fr>Sommaire</fr></title>\n<text><eng>Work.</eng><fr>Travaux.</fr></text>\n</para>\n"
      "</general>\n</sectcon>\n</sect>\n";
  struct Kept {
    const char* number;
    std::string text;
    std::int32_t type;
  };
  const Kept kept[] = {{"03 30 00", offLayout, texttype::kLinePair},
                       {"04 20 00", noNumber, texttype::kLinePair},
                       {"05 12 00", noHeader, texttype::kLinePair},
                       {"07 92 00", markup, texttype::kStructured}};
  for (const bool resize : {false, true}) {
    SCOPED_TRACE(resize ? "Resize" : "Change");
    newProject();
    filler->setViewerSlot(slot);
    // notices outlives the project of the turn before, so it is emptied by hand; otherwise the
    // count of one message below would include the first run's.
    notices.shown.clear();
    std::vector<SectionHandle> handles;
    for (const Kept& k : kept) {
      SectionDescription d;
      section_number::parseNumber(d, k.number);
      d.type = k.type;
      SectionHandle h;
      ASSERT_EQ(store().addSectionWithText(slot, d, k.text, h, nullptr, nullptr), 0);
      handles.push_back(h);
    }
    const SectionHandle good = addNative(slot, "09 29 00", "Gypsum Board");
    if (resize)
      onHeaderCommand(*filler, ws, {}, headerCommandWord(headercmd::kApplyLayout, false));
    else
      change("Tower", true, "2026-12-17", true);

    // A section without a readable header must come out as it went in: no successor, the same
    // stored bytes, the same type, and no text left loaded by the attempt to read it.
    for (std::size_t i = 0; i < handles.size(); ++i) {
      SCOPED_TRACE(kept[i].number);
      EXPECT_EQ(successorOf(handles[i]), handles[i]);
      EXPECT_EQ(storedText(handles[i]), kept[i].text);
      EXPECT_FALSE(store().getLoadedSectionText(handles[i]));
      EXPECT_EQ(store().getSectionRecord(handles[i])->desc.type, kept[i].type);
    }
    ASSERT_NE(successorOf(good), good);
    if (!resize) {
      EXPECT_EQ(headerOf(successorOf(good)).item(6), "2026-12-17");
    }
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].id, 162);
    // The numbers stand in one argument, in the order in which the sections were added, and 09 29
    // 00 is not among them.
    EXPECT_EQ(notices.shown[0].args, std::vector<std::string>{"03 30 00, 04 20 00, 05 12 00, 07 92 00"});
  }
}

}  // namespace
}  // namespace zeq::ui::testing
