// A section editor that does not wait for its acknowledgements, as the user meets it: a
// double-click on a native section starts a run with a peer of the test serving the
// editor's service; it saves one real change and waits for that report to be
// acknowledged, then sends 1,500 save reports without waiting for any, its data file
// unchanged. The change is checked in once and the flood adds nothing; the program ends
// the conversation, closes the run and tells the user which section's editor it was, in
// the interface's language.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <wx/uiaction.h>

#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/application.hpp"
#include "app/shell/wx_documents.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/gui/waiting.hpp"
#include "tests/support/dde_fixture.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

using dde::FrameType;
using dde_testing::bytesOf;
using dde_testing::Fd;
using dde_testing::RawRead;

struct Language {
  const char* name;
  const char* flag;
  const char* told;  // a part of the message in that language
};

// The editor's service served by hand on a thread: every transaction answered done, the
// data file named by "/SETFILESPEC". Once "/FILEOPEN" is answered it adds a line to the
// data file and reports the save, and once that report is acknowledged it sends its
// flood and reads on until the program ends the conversation.
class FloodingPeer {
 public:
  static constexpr std::uint32_t kFlood = 1500;
  static constexpr const char* kReport = "0001000066";  // a page, no width, the usual size

  FloodingPeer() : listener_(dde_testing::listenByHand()) {
    thread_ = std::thread([this] { serve(); });
  }
  ~FloodingPeer() {
    if (thread_.joinable()) thread_.join();
  }

  std::atomic<bool> ended{false};
  std::atomic<int> acknowledged{0};
  std::atomic<std::uint32_t> flooded{0};

 private:
  void serve() {
    pollfd p{listener_.get(), POLLIN, 0};
    if (::poll(&p, 1, 60000) != 1) return;
    Fd program(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    std::string dataFile;
    bool saved = false;
    for (;;) {
      const RawRead r = dde_testing::readPacket(program.get(), std::chrono::seconds(60));
      if (r.kind != RawRead::packet) break;
      const std::optional<dde::Frame> f = r.frame();
      if (!f || f->type == FrameType::terminate) break;
      switch (f->type) {
        case FrameType::connect: send(program, dde::bareFrame(FrameType::connected)); break;
        case FrameType::poke:
          if (f->name == "/SETFILESPEC") dataFile = f->text;
          send(program, dde::ackFrame(FrameType::ack, f->id, dde::Status::done));
          break;
        case FrameType::request: send(program, dde::dataFrame(f->id, "0001")); break;
        case FrameType::adviseAck:
          if (++acknowledged == 1) flood(program);
          break;
        default:
          send(program, dde::ackFrame(FrameType::ack, f->id, dde::Status::done));
          if (f->type == FrameType::execute && f->text == "/FILEOPEN" && !saved && !dataFile.empty()) {
            saved = true;
            testing_support::writeFile(dataFile, testing_support::readFile(dataFile) + "1.2 Added in the editor.\r\n");
            send(program, dde::adviseDataFrame(1, "/DOSAVE", kReport));
          }
          break;
      }
    }
    ended = true;
  }
  // The reports as fast as they go, until the program has had enough of them.
  void flood(Fd& program) {
    for (std::uint32_t seq = 2; seq < 2 + kFlood; ++seq) {
      const std::vector<std::uint8_t> packet = bytesOf(dde::adviseDataFrame(seq, "/DOSAVE", kReport));
      if (::send(program.get(), packet.data(), packet.size(), MSG_NOSIGNAL) < 0) return;
      ++flooded;
    }
  }
  static void send(Fd& program, const dde::Frame& frame) {
    const std::vector<std::uint8_t> packet = bytesOf(frame);
    (void)::send(program.get(), packet.data(), packet.size(), MSG_NOSIGNAL);
  }

  Fd listener_;
  std::thread thread_;
};

class FloodingEditor : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  // The section editor is recorded, never started: the peer serves its service.
  FloodingEditor() { shell::setCurrentShell(&shell); }
  ~FloodingEditor() override {
    settle();
    shell::setCurrentShell(nullptr);
  }
  wxUIActionSimulator input;
};

TEST_P(FloodingEditor, ItsChangeIsCheckedInOnceTheFloodAddsNothingAndTheUserIsTold) {
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, makeNativeProject("works.spp")});
  ASSERT_NE(frame, nullptr);
  ZEQPIO& store = app().context()->store();
  const int slot = app().documents()->projectDocuments().at(0)->controller().slot;
  const auto sections = [&] {
    const DivisionTable& t = *store.slot(slot).divisions;
    int n = 0;
    for (int d = 1; d <= t.count; ++d) n += t.records[d - 1]->count;
    return n;
  };
  const int before = sections();
  ui::WxProjectList& list = *frame->listView()->list();
  const int row = listRowOf(list, "01 10 00");
  ASSERT_GE(row, 0);
  const SectionHandle first = frame->core().viewers->rowKey(row).handleIn(slot);

  FloodingPeer peer;
  doubleClickListRow(input, list, row);
  // Backstops, not timings: the run opens, then the program ends the conversation and
  // the run with it.
  EXPECT_TRUE(pumpUntil([&] { return store.openSectionDocument(first) != nullptr; }, 30000));
  EXPECT_TRUE(pumpUntil(
      [&] {
        return peer.ended && store.openSectionDocument(first) == nullptr &&
               app().documents()->manager().GetDocumentsVector().size() == 1 && editingRunFiles().empty();
      },
      60000));
  // Whatever the end of the conversation queued has been handled before the counts.
  settle();

  EXPECT_GE(peer.acknowledged, 1);
  EXPECT_LT(peer.flooded, FloodingPeer::kFlood) << "the flood was cut off";
  // One record for the change, none for the flood.
  EXPECT_EQ(sections(), before + 1);
  SectionHandle saved;
  const DivisionTable& t = *store.slot(slot).divisions;
  for (int d = 1; d <= t.count; ++d)
    for (int s = 1; s <= t.records[d - 1]->count; ++s)
      if (store.getSectionRecord(SectionHandle::make(slot, d, s))->linkWord == (first.position() | 0x8000))
        saved = SectionHandle::make(slot, d, s);
  ASSERT_FALSE(saved.isNone());
  std::string text;
  ASSERT_EQ(store.readSectionRecord(slot, store.recordFileOffset(saved), nullptr, nullptr, &text, nullptr), 0);
  EXPECT_NE(text.find("1.2 Added in the editor."), std::string::npos) << text;
  EXPECT_EQ(store.getLoadedSectionText(saved), nullptr) << "nothing stays out";

  // The user learns what happened, and to which section's editor.
  ASSERT_EQ(boxes.shown.size(), 1u) << boxes.shown.at(0);
  EXPECT_NE(boxes.shown[0].find("01 10 00"), std::string::npos) << boxes.shown[0];
  EXPECT_NE(boxes.shown[0].find("/DOSAVE"), std::string::npos) << boxes.shown[0];
  EXPECT_NE(boxes.shown[0].find(GetParam().told), std::string::npos) << boxes.shown[0];
  // The window took the rest of its work meanwhile: its list stands for the new version.
  const int shown = listRowOf(list, "01 10 00");
  ASSERT_GE(shown, 0);
  EXPECT_EQ(frame->core().viewers->rowKey(shown).handleIn(slot), saved);
}

INSTANTIATE_TEST_SUITE_P(Languages, FloodingEditor,
                         ::testing::Values(Language{"en", "-e", "before the program had acknowledged"},
                                           Language{"fr", "-f",
                                                    "avant que le programme ait accus\xC3\xA9 r\xC3\xA9" "ception"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
