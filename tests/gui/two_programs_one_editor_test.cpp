// Two programs, one editor: while this program edits 01 10 00 of its project through the
// stand-in editor, another program (here a client of the editor's service with a run of
// its own: another project's section of the same handle) hands its index file to the
// same editor and gets its section served; neither waits for an editor that serves the
// other, and this program's run goes on to its end.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/uiaction.h>

#include "app/editing/temp_index_file.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/wx_documents.hpp"
#include "platform/dde/client.hpp"
#include "platform/files/file.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

using namespace std::string_literals;

std::string privateFile(const std::string& prefix, std::string_view bytes) {
  std::string path;
  std::unique_ptr<files::File> file;
  EXPECT_EQ(files::createPrivateTempFile(prefix, ".spd", path, file), 0);
  EXPECT_EQ(file->write(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())), 0);
  file->close();
  return path;
}

class TwoProgramsOneEditor : public ProgramRun {
 protected:
  TwoProgramsOneEditor() { shell::setCurrentShell(&shell); }
  ~TwoProgramsOneEditor() override {
    settle();
    shell::setCurrentShell(nullptr);
    for (const std::string& path : made) std::remove(path.c_str());
  }
  testing_support::EnvGuard env{"ZEQ_SECTION_EDITOR_SCRIPT"};
  wxUIActionSimulator input;
  std::vector<std::string> made;
};

TEST_F(TwoProgramsOneEditor, AnotherProjectsSectionOfTheSameHandleIsServedBesideThisOne) {
  ui::WxProjectFrame* frame = startInProjectWindow({"-e", makeNativeProject("works.spp")});
  ASSERT_NE(frame, nullptr);
  testing_support::writeFile(scratch / "editor.script", "");
  ::setenv("ZEQ_SECTION_EDITOR_SCRIPT", (scratch / "editor.script").c_str(), 1);
  useStandInEditor("");
  ZEQPIO& store = app().context()->store();
  ui::WxProjectList& list = *frame->listView()->list();
  const int row = listRowOf(list, "01 10 00");
  ASSERT_GE(row, 0);
  const int slot = app().documents()->projectDocuments().at(0)->controller().slot;
  const SectionHandle h = frame->core().viewers->rowKey(row).handleIn(slot);
  doubleClickListRow(input, list, row);
  ASSERT_TRUE(pumpUntil([&] { return store.openSectionDocument(h) != nullptr; }, 30000));

  // The other program's run of its own 01 10 00, under the same handle.
  const std::string data = privateFile(files::ownPrefix("ZEQ"), "\0SECTION 01 10 00 of the other project\r\n"s);
  ui::TempIndexLine line;
  line.handle = h;
  line.dataPath = data;
  const std::string index = privateFile("XKB", ui::formatTempIndexLine(line));
  made = {data, index};
  const pid_t editor =
      testing_support::spawnProgram({ZEQ_SECTION_EDITOR_PATH, "--script", scratch / "editor.script", index},
                                    testing_support::environmentWithout({}), scratch / "second.out",
                                    scratch / "second.err");
  ASSERT_GT(editor, 0);
  int status = -1;
  ASSERT_TRUE(pumpUntil([&] { return ::waitpid(editor, &status, WNOHANG) == editor; }, 30000));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing_support::readFile(scratch / "second.err");

  dde::Client other("VAZI2000");
  dde::ConversationId c = 0;
  ASSERT_EQ(other.connect(formatHandle(h), c), dde::kDone);
  EXPECT_EQ(other.poke(c, "/SETPROJNAME", "/projects/other.spp"), dde::kDone);
  EXPECT_EQ(other.poke(c, "/SETFILESPEC", data), dde::kDone);
  EXPECT_EQ(other.execute(c, "/FILEOPEN"), dde::kDone);
  std::string pages;
  EXPECT_EQ(other.request(c, "/GETPAGECNT", pages), dde::kDone);
  EXPECT_EQ(pages, "0001");
  EXPECT_EQ(other.request(c, "/HASCHANGES", pages), dde::kDone);
  EXPECT_EQ(pages, "N");
  other.disconnect(c);

  // This program's run is its own still: Edit Section again ends it, nothing held.
  EXPECT_NE(store.openSectionDocument(h), nullptr);
  ASSERT_TRUE(runFromMenu(*frame, cmd::kEdit, menuPath(*frame, cmd::kEdit)));
  EXPECT_TRUE(pumpUntil([&] { return store.openSectionDocument(h) == nullptr; }, 30000));
  EXPECT_TRUE(pumpUntil([] { return editingRunFiles().size() == 2; }, 20000)) << editingRunFiles().size();
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
}

}  // namespace
}  // namespace zeq::gui_testing
