#pragma once
// A project of native sections with three-line headers of built-in layout 1, shown by a
// filler, and a header editor that records what the preview gives its panes.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/header_editor/header_apply.hpp"
#include "dialogs/header_editor/header_preview.hpp"
#include "store/hdr_utils.hpp"
#include "tests/app/list_doubles.hpp"
#include "tests/store/header_test_texts.hpp"

namespace zeq::ui::testing {

struct RecordingPreview : HeaderPreviewPort {
  bool editorPresent() const override { return present; }
  int layoutKind() const override { return kind; }
  bool paneExists(int item) const override { return item != 6 || kind == 2; }
  void setFieldText(int item, const std::string& text, int lineCount) override {
    texts[item] = text;
    counts[item] = lineCount;
  }
  void showLineRuler(int lines) override { ruler.push_back(lines); }
  void checkPaneWidths() override { ++widthChecks; }

  bool present = true;
  int kind = 1;
  std::map<int, std::string> texts;
  std::map<int, int> counts;
  std::vector<int> ruler;
  int widthChecks = 0;
};

class HeaderProject : public ListProject {
 protected:
  HeaderProject() {
    filler = makeFiller(listControl, tree, frame);
    filler->setViewerSlot(slot);
  }
  ~HeaderProject() override { filler.reset(); }

  // A native section whose header (layout 1) names `title` and `number`.
  SectionHandle addNative(int slotNumber, const std::string& number, const std::string& title) {
    SectionDescription d;
    section_number::parseNumber(d, number);
    d.setTitle(title);
    const std::string text = header_test::layoutOneSection(title, "Section " + number, "\x01" "1.1 GENERAL\r\n");
    const std::string name = "src/" + number + ".mas";
    SectionHandle h;
    EXPECT_EQ(store().addSectionWithText(slotNumber, d, text, h, &name, nullptr), 0);
    return h;
  }
  // The stored text of the section's current record.
  std::string storedText(SectionHandle h) {
    std::string out;
    EXPECT_EQ(store().readSectionText(h.slot(), store().recordFileOffset(h), nullptr, nullptr, out, nullptr, 0, nullptr,
                                      0),
              0);
    return out;
  }
  // The header of a section's stored text, read with built-in layout 1.
  HeaderData headerOf(SectionHandle h) {
    HDRUtils r;
    HeaderLayout l;
    r.layoutNumber = 1;
    r.resetHeaderGrid();
    r.buildHeaderGrid(&l);
    const std::string text = storedText(h);
    std::int32_t kind = formatkind::kOther;
    r.checkBuffer(text, kind);
    r.loadHeader(nullptr, text, kind);
    return r.data;
  }
  // The newest version of a section: the successor chain followed to its end.
  SectionHandle successorOf(SectionHandle h) {
    for (;;) {
      const DivisionSideTable& side = store().sideTable(h);
      const std::uint16_t p = side.firstSuccessor[static_cast<std::size_t>(h.section() - 1)];
      if (p == 0) return h;
      h = SectionHandle::atPosition(h.slot(), p);
    }
  }
  // A Change run: start, the three texts, apply.
  void change(const std::string& project, bool projectChanged, const std::string& date, bool dateChanged,
              const std::string& second = "", bool secondChanged = false) {
    onHeaderCommand(*filler, ws, {}, headerCommandWord(headercmd::kStartChange, false));
    onHeaderCommand(*filler, ws, project, headerCommandWord(headercmd::kProjectText, projectChanged));
    onHeaderCommand(*filler, ws, date, headerCommandWord(headercmd::kDateText, dateChanged));
    onHeaderCommand(*filler, ws, second, headerCommandWord(headercmd::kSecondProjectLine, secondChanged));
    onHeaderCommand(*filler, ws, {}, headerCommandWord(headercmd::kApplyTexts, false));
  }

  RecordingListControl listControl;
  RecordingTree tree;
  FakeFrame frame;
  std::unique_ptr<PFileViewers> filler;
};

}  // namespace zeq::ui::testing
