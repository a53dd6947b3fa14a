#pragma once
// Master content as it is delivered: an installer-kind project (kind 6, a master issue
// word) with a link to a content project that holds structured master sections (with
// their group masks, must-have byte, format byte and language flags), plain sections
// and removal sections, written through the store; a settings store whose documents,
// shared data and program folders lie in the test's own folder; recorded messages; scripted progress,
// converter and folder picker.

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/content_installer/installer_core.hpp"
#include "dialogs/dir_select_dialog.hpp"
#include "platform/files/whole_file.hpp"
#include "platform/registry/registry.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/settings_store.hpp"
#include "tests/store/fake_environment.hpp"
#include "tests/store/project_files.hpp"
#include "text/rtf_writer.hpp"

namespace zeq::testing {

namespace fs = std::filesystem;

// The progress window: counts its pumps and may cancel at a chosen one; `onPump` runs
// inside each pump (as the events of a real window would).
class ScriptedProgress final : public ui::InstallProgress {
 public:
  bool create() override { return made = canCreate; }
  void setRange(int t) override { total = t; }
  void setPosition(int p) override { positions.push_back(p); }
  void setCurrent(int done, int t, const std::string& section) override {
    shown.push_back(std::to_string(done) + "/" + std::to_string(t) + " " + section);
    if (onShown) onShown();
  }
  bool pump() override {
    ++pumps;
    if (onPump) onPump();
    if (cancelAtPump > 0 && pumps >= cancelAtPump) cancelled = true;
    return cancelled;
  }
  void destroy() override { destroyed = true; }

  bool canCreate = true, made = false, destroyed = false, cancelled = false;
  int cancelAtPump = 0, pumps = 0, total = -1;
  std::vector<int> positions;
  std::vector<std::string> shown;  // "done/total section", one a section
  std::function<void()> onPump, onShown;
};

class ScriptedFolders final : public ui::FolderBrowser {
 public:
  bool browse(const char* title, const std::string& initial, std::string& chosen) override {
    titles.push_back(title ? title : "(none)");
    initials.push_back(initial);
    if (answer.empty()) return false;
    chosen = answer;
    return true;
  }
  std::string answer;  // empty: the user cancels
  std::vector<std::string> titles, initials;
};

// One section of the content project as the fixture writes it.
struct FixtureSection {
  std::string number = "01100";  // the entry's number characters (the file base name)
  std::int32_t kind = 0, type = texttype::kStructured, state = 0;
  std::uint8_t marks = 0, mustHave = 1, formats = 0x08 | 0x10 | 0x40;
  std::uint8_t flagBits = 0, flagValues = 0;
  std::uint32_t division = 0, discipline = 0;  // group masks; bit 30 added when any is set
  std::string date = "2005/04/03", time = "10:20:30";
  std::string text;        // empty: the small structured fixture (masters) or "plain\r\n"
  std::string storedName;  // plain sections: the stored file name
};

inline FixtureSection master(const std::string& number, std::uint32_t divisions, std::uint32_t disciplines = 0) {
  FixtureSection s;
  s.number = number;
  s.division = divisions;
  s.discipline = disciplines;
  return s;
}
inline FixtureSection plain(const std::string& number, std::uint8_t formats, const std::string& storedName) {
  FixtureSection s;
  s.number = number;
  s.kind = 3;
  s.type = texttype::kExternalFile;
  s.state = 7;
  s.marks = 0x20;
  s.mustHave = 0;
  s.formats = formats;
  s.flagBits = 0x08;
  s.flagValues = 0x08;
  s.storedName = storedName;
  return s;
}
inline FixtureSection removal(const std::string& number, std::uint32_t divisions) {
  FixtureSection s = plain(number, 0, number + ".txt");
  s.marks = 0x40;
  s.division = divisions;
  return s;
}
inline std::uint32_t group(int n) { return 1u << n; }

inline std::string fixtureText(const std::string& name) {
  std::string text;
  EXPECT_EQ(files::readWholeFile(std::string(ZEQ_FIXTURES_DIR) + "/sgml/" + name, text), 0);
  return text;
}
inline std::string fileText(const std::string& path) {
  std::string text;
  files::readWholeFile(path, text);
  return text;
}
inline std::time_t modified(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

class InstallerFixture : public ProjectFileTest {
 protected:
  InstallerFixture() : registry_(dir / "registry.json", true) {
    ctx.setRtfWriter(&sectionRtfWriter());
    env_.installData = dir / "share";
    env_.sourceData = dir / "program";
    env_.documents = dir / "documents";
    env_.home = dir / "home";
    fs::create_directories(env_.installData);
    fs::create_directories(env_.sourceData);
    sysio = std::make_unique<SYSIO>(registry_, nullptr, notices, env_);
    sysio->setCWD();
    const std::string source = std::string(ZEQ_FIXTURES_DIR) + "/../../resources/data/";
    EXPECT_EQ(english.load(source + "ZEQResE.strings"), 0);
    EXPECT_EQ(french.load(source + "ZEQResF.strings"), 0);
    services.store = &store();
    services.settings = sysio.get();
    services.notices = &notices;
    services.strings = &english;
    services.progress = &progress;
    services.folders = &folders;
    services.sleep = [this](std::chrono::milliseconds ms) { slept.push_back(ms); };
    services.converterPath = ZEQ_FAKE_WPD_CONVERTER;
  }

  // The two projects: the master (kind 6) linking the content project.
  void build(const std::vector<FixtureSection>& sections, std::int32_t issueWord = 0) {
    const std::string n = std::to_string(++built_);
    ASSERT_EQ(store().createProjectSlot(0, masterSlot, 0, 0, dir / ("master" + n + ".spp"), true), 0);
    ASSERT_EQ(store().createProjectSlot(0, contentSlot, 0, 0, dir / ("content" + n + ".spp"), true), 0);
    store().slot(masterSlot).header->kind = ProjectHeader::kInstallerKind;
    store().slot(masterSlot).header->int440 = issueWord;
    SectionDescription link = description("00 00 10", "Content");
    link.kind = 4;
    SectionHandle h;
    ASSERT_EQ(store().addSectionRecord(masterSlot, link, nullptr, h, nullptr, nullptr), 0);
    ASSERT_EQ(store().setLinkedProjectSlot(h, contentSlot), 1);
    for (const FixtureSection& s : sections) handles.push_back(add(s));
  }

  SectionHandle add(const FixtureSection& s) {
    SectionDescription d = description("01 00 00", "Section " + s.number, s.state, s.type);
    d.number.fill(0);
    std::memcpy(d.number.data(), s.number.data(), std::min<std::size_t>(s.number.size(), 6));
    d.kind = s.kind;
    d.marks = s.marks;
    d.mustHave = s.mustHave;
    d.exportKeepFolder = s.formats;
    d.flagBits = s.flagBits;
    d.flagValues = s.flagValues;
    if (s.division || s.discipline) {
      d.int52 = static_cast<std::int32_t>(s.division | 0x40000000u);
      d.int36 = static_cast<std::int32_t>(s.discipline);
    }
    d.source.clear();
    std::memcpy(d.source.text.data(), s.date.data(), std::min<std::size_t>(s.date.size(), 10));
    std::memcpy(d.source.text.data() + 11, s.time.data(), std::min<std::size_t>(s.time.size(), 8));
    const bool structured = s.type == texttype::kStructured;
    std::string text = s.text;
    if (text.empty()) text = structured ? defaultFormatLineText() + fixtureText("section_small.sgm") : "plain\r\n";
    const std::string* name = s.storedName.empty() ? nullptr : &s.storedName;
    SectionHandle h;
    EXPECT_EQ(store().addSectionWithText(contentSlot, d, text, h, name, nullptr), 0);
    return h;
  }

  std::unique_ptr<ui::AutostartInstaller> installer() {
    auto i = std::make_unique<ui::AutostartInstaller>(masterSlot, services);
    i->onInitDialog();
    return i;
  }
  // The installer with every target folder below `out`.
  std::unique_ptr<ui::AutostartInstaller> installerInto(const std::string& out) {
    auto i = installer();
    for (int f = 0; f < ui::kFormatCount; ++f) {
      i->englishFolders[f] = out + "/en" + std::to_string(f) + "/";
      if (f > 0) i->frenchFolders[f] = out + "/fr" + std::to_string(f) + "/";
    }
    return i;
  }
  // Every regular file and link below the folder, relative to it, sorted.
  static std::vector<std::string> tree(const std::string& root) {
    std::vector<std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (!e.is_directory() || e.is_symlink()) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<int> noticeIds() const {
    std::vector<int> ids;
    for (const auto& i : notices.infos) ids.push_back(i.id);
    return ids;
  }
  // The summary: the first text built in code (the closing message follows it).
  std::string summary() const { return notices.warnings.empty() ? std::string() : notices.warnings.front().text; }

  std::string registryValue(const std::string& year, const std::string& name) {
    std::string out;
    return sysio->getInstallationFolder(year, name, out) == 1 ? out : std::string("(none)");
  }

  testing_support::FakeEnvironment env_;
  registry::Store registry_;
  std::unique_ptr<SYSIO> sysio;
  strings::StringBundle english, french;
  ScriptedProgress progress;
  ScriptedFolders folders;
  std::vector<std::chrono::milliseconds> slept;
  ui::InstallerServices services;
  int masterSlot = 0, contentSlot = 0;
  std::vector<SectionHandle> handles;
  int built_ = 0;
};

}  // namespace zeq::testing
