// The master content installer in the running program, in each language: the start-up
// road that shows it for an installer-kind project and ends the program when it closes,
// and a whole run driven as the user drives it (tabs, check boxes, folders typed, OK)
// over a generated master project, with the progress window and the summary.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/eventfilter.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>

#include "dialogs/content_installer/wx_installer_dialog.hpp"
#include "platform/files/whole_file.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq::gui_testing {
namespace {

namespace fs = std::filesystem;
namespace ids = ui::installer_ids;

struct Language {
  const char* flag;
  const char* name;
  const char* caption;
  const char* firstTab;
};

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

// A master section of the project itself: structured, must-have byte set, in division
// group `group`, with the Word, native and structured format bits.
void addMaster(ZEQPIO& store, int slot, const char* number, int group) {
  SectionDescription d = testing::description("01 00 00", std::string("Master ") + number, 0, texttype::kStructured);
  d.number.fill(0);
  std::memcpy(d.number.data(), number, std::strlen(number));
  d.mustHave = 1;
  d.exportKeepFolder = 0x08 | 0x10 | 0x40;
  d.int52 = static_cast<std::int32_t>(0x40000000u | (1u << group));
  d.source.set(2005, 4, 3, 10, 20, 30);
  std::string sgml;
  EXPECT_EQ(files::readWholeFile(std::string(ZEQ_FIXTURES_DIR) + "/sgml/section_small.sgm", sgml), 0);
  SectionHandle h;
  EXPECT_EQ(store.addSectionWithText(slot, d, testing::defaultFormatLineText() + sgml, h, nullptr, nullptr), 0);
}

// Sees every event: pictures the progress window each time it paints (the X server draws
// behind the toolkit, so the first pictures may show it not yet drawn; the last one is kept).
class ProgressShot final : public wxEventFilter {
 public:
  ProgressShot(std::string name, bool& done) : name_(std::move(name)), done_(done) { wxEvtHandler::AddFilter(this); }
  ~ProgressShot() override { wxEvtHandler::RemoveFilter(this); }
  std::vector<std::string> messages;  // the text under the bar at each paint
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() != wxEVT_PAINT) return Event_Skip;
    auto* w = dynamic_cast<wxWindow*>(event.GetEventObject());
    auto* p = w ? dynamic_cast<wxProgressDialog*>(wxGetTopLevelParent(w)) : nullptr;
    if (p) messages.push_back(p->GetMessage().utf8_string());
    // Pictured once it counts the files (its first text says only what it does).
    if (shots_ >= kShots || messages.empty() || messages.back().find(" 10") == std::string::npos) return Event_Skip;
    if (p && p->IsShownOnScreen()) {
      ++shots_;
      done_ = !saveWindowShotAsIs(p, name_).empty();
    }
    return Event_Skip;
  }

 private:
  static constexpr int kShots = 6;
  std::string name_;
  bool& done_;
  int shots_ = 0;
};

class InstallerWindow : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~InstallerWindow() override { settle(); }

  std::string masterProject() {
    return makeProject("master.spp", 0, ProjectHeader::kInstallerKind, [](ZEQPIO& store, int slot) {
      store.slot(slot).header->int440 = static_cast<std::int32_t>(0x10000000u | (9u << 8));  // the 2004 issue
      addMaster(store, slot, "01100", 1);
      addMaster(store, slot, "02500", 25);
    });
  }
  std::string out() const { return scratch / "masters"; }
  // The run's folders in the scratch folder, as an earlier run would have stored them.
  void foldersBefore() {
    const std::string key = "Installation Folders\\2004";
    storeBefore(key, "Varnel", out() + "/structured/");
    storeBefore(key, "WordEnglish", out() + "/word-en/");
    storeBefore(key, "WordFrench", out() + "/word-fr/");
  }
  static std::vector<std::string> tree(const std::string& root) {
    std::vector<std::string> files;
    if (!fs::exists(root)) return files;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
  }
  template <typename T>
  static T* child(wxWindow* w, int id) {
    auto* c = dynamic_cast<T*>(w->FindWindow(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
  }
  static void click(wxWindow* dialog, int id) {
    auto* box = child<wxCheckBox>(dialog, id);
    ASSERT_NE(box, nullptr);
    box->SetValue(!box->GetValue());
    wxCommandEvent e(wxEVT_CHECKBOX, id);
    e.SetInt(box->GetValue() ? 1 : 0);
    e.SetEventObject(box);
    box->ProcessWindowEvent(e);
  }
  static void press(wxWindow* dialog, int id) {
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(dialog->FindWindow(id));
    dialog->FindWindow(id)->ProcessWindowEvent(e);
  }
  // Every control lies inside the dialog and shows all of its label.
  static void expectNothingCut(wxWindow* dialog) {
    const wxRect inside = dialog->GetScreenRect();
    const std::function<void(wxWindow*)> check = [&](wxWindow* w) {
      for (wxWindow* c : w->GetChildren()) {
        if (!c->IsShown() || dynamic_cast<wxNotebook*>(w)) continue;
        check(c);
        SCOPED_TRACE(::testing::Message() << c->GetId() << " " << utf8(c->GetLabel()));
        EXPECT_TRUE(inside.Contains(c->GetScreenRect()));
        if (dynamic_cast<wxTextCtrl*>(c) || c->GetLabel().empty()) continue;
        EXPECT_GE(c->GetSize().x, c->GetBestSize().x);
      }
    };
    check(dialog);
  }
};

TEST_P(InstallerWindow, AnInstallerProjectShowsTheInstallerAndTheProgramEndsWhenItCloses) {
  const std::string path = masterProject();
  foldersBefore();
  bool seen = false;
  WhenModal steps([&](wxDialog* dialog) {
    auto* installer = dynamic_cast<ui::WxInstallerDialog*>(dialog);
    ASSERT_NE(installer, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return dialog->IsShownOnScreen(); }));
    seen = true;
    EXPECT_EQ(utf8(dialog->GetTitle()), GetParam().caption);
    EXPECT_EQ(utf8(installer->tabs()->GetPageText(0)), GetParam().firstTab);
    EXPECT_EQ(utf8(child<wxTextCtrl>(dialog, ids::kEnglishFolder)->GetValue()), out() + "/structured/");
    pumpUntilPasses([&] { expectNothingCut(dialog); });
    EXPECT_FALSE(saveWindowShot(dialog, std::string("installer-") + GetParam().name).empty());
    press(dialog, wxID_CANCEL);
  });
  EXPECT_EQ(start({GetParam().flag, path}), 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(app().mainFrame(), nullptr);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0];
  EXPECT_FALSE(fs::exists(out())) << "Cancel installs nothing";
  // A copy of the generated master for trying the installer by hand.
  std::error_code ignored;
  fs::copy_file(path, artifactsFolder() + "/installer-master.spp", fs::copy_options::overwrite_existing, ignored);
}

TEST_P(InstallerWindow, ARunDrivenFromTheDialogInstallsIntoTheChosenFoldersAndSaysWhatItDid) {
  const std::string path = masterProject();
  foldersBefore();
  bool pictured = false;
  WhenModal steps([&](wxDialog* dialog) {
    auto* installer = dynamic_cast<ui::WxInstallerDialog*>(dialog);
    ASSERT_NE(installer, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return dialog->IsShownOnScreen(); }));
    wxNotebook* tabs = installer->tabs();
    // The native tab: a folder typed without its separator gets it when the tab is left.
    click(dialog, ids::kNative);
    EXPECT_EQ(tabs->GetSelection(), 3);
    auto* english = child<wxTextCtrl>(dialog, ids::kEnglishFolder);
    auto* french = child<wxTextCtrl>(dialog, ids::kFrenchFolder);
    english->SetValue(wxString::FromUTF8(out() + "/native-en"));
    french->SetValue(wxString::FromUTF8(out() + "/native-fr"));
    tabs->SetSelection(1);
    pumpUntilPasses([&] {
      EXPECT_EQ(installer->core().englishFolders[3], out() + "/native-en/");
      EXPECT_EQ(utf8(english->GetValue()), out() + "/word-en/");
    });
    EXPECT_TRUE(french->IsEnabled());
    // Unchecking Word leaves its tab current and closes its folders.
    click(dialog, ids::kWord);
    EXPECT_EQ(tabs->GetSelection(), 1);
    EXPECT_FALSE(english->IsEnabled());
    click(dialog, ids::kWord);
    EXPECT_FALSE(saveWindowShot(dialog, std::string("installer-word-") + GetParam().name).empty());
    // The progress window, pictured when it first paints (its events run inside the
    // run's pumps, where no idle pass comes).
    ProgressShot shot(std::string("installer_progress-") + GetParam().name, pictured);
    press(dialog, wxID_OK);
    // The window counts the files and names the section under way, in the interface's language.
    const std::string counted = GetParam().name == std::string("fr") ? "sur 10 : section " : "of 10: section ";
    EXPECT_TRUE(std::any_of(shot.messages.begin(), shot.messages.end(), [&](const std::string& m) {
      return m.find(counted) != std::string::npos;
    })) << ::testing::PrintToString(shot.messages);
  });
  EXPECT_EQ(start({GetParam().flag, path}), 0);
  EXPECT_TRUE(pictured);
  EXPECT_EQ(tree(out()), (std::vector<std::string>{"native-en/E01/ES01100.mas", "native-en/E34ARC/ES02500.mas",
                                                   "native-fr/F01/FD01100.mas", "native-fr/F34ARC/FD02500.mas",
                                                   "structured/01/01100.sgm", "structured/34Arch/02500.sgm",
                                                   "word-en/E01/ES01100.rtf", "word-en/E34ARC/ES02500.rtf",
                                                   "word-fr/F01/FD01100.rtf", "word-fr/F34ARC/FD02500.rtf"}));
  // The summary, then the closing words.
  ASSERT_EQ(boxes.shown.size(), 2u) << ::testing::PrintToString(boxes.shown);
  EXPECT_NE(boxes.shown[0].find("\t"), std::string::npos) << boxes.shown[0];
  EXPECT_NE(boxes.shown[0].find("2"), std::string::npos) << boxes.shown[0];
  // The folder that differs from its default is remembered under the master's year.
  EXPECT_EQ(storedString("Installation Folders\\2004", "ZEQTarnEnglish"), out() + "/native-en/");
}

INSTANTIATE_TEST_SUITE_P(Languages, InstallerWindow,
                         ::testing::Values(Language{"-e", "en", "Install Master Content", "ZEQ-Edit Varnel"},
                                           Language{"-f", "fr", "Installer le contenu maître", "PLW-Edit Varnelle"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
