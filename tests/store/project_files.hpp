#pragma once
// Projects in real files: a fresh folder per test, an application context whose notices
// and status-bar messages are recorded, and files that fail on cue.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/files/file.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/messages/message_bus.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::testing {

// The shared scaffolding under the names the store tests use.
using testing_support::exists;
using testing_support::readBytes;
using testing_support::ScratchDir;
using testing_support::writeBytes;

class RecordingNotices final : public UserNotices {
 public:
  struct Info {
    int id;
    std::vector<std::string> args;
    NoticeIcon icon = NoticeIcon::Information;
  };
  struct Warning {
    std::string text, caption;
    NoticeIcon icon;
  };
  struct FileError {
    std::string path;
    int code;
  };
  void information(int stringId, const std::vector<std::string>& args) override { infos.push_back({stringId, args}); }
  void notice(int stringId, const std::vector<std::string>& args, NoticeIcon icon) override {
    infos.push_back({stringId, args, icon});
  }
  void warning(const std::string& text, const std::string& caption, NoticeIcon icon) override {
    warnings.push_back({text, caption, icon});
  }
  void fileError(const std::string& path, int code) override { fileErrors.push_back({path, code}); }
  bool empty() const { return infos.empty() && warnings.empty() && fileErrors.empty(); }

  std::vector<Info> infos;
  std::vector<Warning> warnings;
  std::vector<FileError> fileErrors;
};

// The status bar: the string ids the store sends, in order.
struct StatusRecorder {
  std::vector<int> ids;
  void attach(messages::MessageBus& bus) {
    bus.setHandler(messages::kSetMessageText, [this](const messages::Message& m) -> std::intptr_t {
      if (auto* t = std::get_if<messages::StatusText>(&m.payload)) ids.push_back(t->stringId);
      return 0;
    });
  }
};

// The section number and text of the i-th section a helper adds.
inline std::string numberOf(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d %02d %02d", 1 + i / 10000, (i / 100) % 100, i % 100);
  return buf;
}
inline std::string textOf(int i) { return "text of section " + std::to_string(i) + "\r\n"; }
inline SectionHandle nth(int slot, int i) { return SectionHandle::make(slot, i / 64 + 1, i % 64 + 1); }

// A test with its own application context, folder, recorded notices and status texts.
class ProjectFileTest : public ::testing::Test {
 protected:
  ProjectFileTest() {
    ctx.setNotices(&notices);
    ctx.setSettings(&settings);
    status.attach(ctx.messages());
  }
  ZEQPIO& store() { return ctx.store(); }

  // A committed project file of `sections` sections (numberOf / textOf); `edit` may
  // change the project before the closing commit.
  void makeProject(const std::string& path, int sections, const std::function<void(ZEQPIO&, int)>& edit = {}) {
    int slot = 0;
    ASSERT_EQ(store().createProjectSlot(0, slot, 0, 0, path, true), 0);
    for (int i = 0; i < sections; ++i) {
      SectionHandle h;
      ASSERT_EQ(store().addSectionWithText(slot, description(numberOf(i), "Title " + std::to_string(i)), textOf(i), h,
                                           nullptr, nullptr),
                0);
    }
    if (edit) edit(store(), slot);
    ASSERT_EQ(store().closeProject(slot), 0);
  }
  // Open and load; the open's code, the load's in `load`.
  int openLoaded(const std::string& path, int mode, int& slot, int* load = nullptr) {
    int rc = store().openProjectFile(path, mode, slot);
    if (slot != 0) {
      int l = store().loadProjectTables(slot);
      if (load) *load = l;
      if (l != 0 && l != rc::kLoadWarnings) slot = 0;
    }
    return rc;
  }
  std::string readText(int slot, SectionHandle h) {
    std::string text;
    std::uint64_t at = store().recordFileOffset(h);
    EXPECT_NE(at, 0u);
    EXPECT_EQ(store().readSectionRecord(slot, at, nullptr, nullptr, &text, nullptr), 0);
    return text;
  }
  int sectionCount(int slot) {
    const DivisionTable& t = *store().slot(slot).divisions;
    int n = 0;
    for (int d = 1; d <= t.count; ++d) n += t.records[d - 1]->count;
    return n;
  }

  ScratchDir dir;
  RecordingNotices notices;
  FixedSettings settings{false};
  StatusRecorder status;
  AppContext ctx;
};

// A project file in memory (owned by the test, so that it outlives the slot and its
// planted faults apply) whose n-th write call from now stores half its bytes and fails;
// the later ones succeed, so a rollback can run.
class FlakyFile final : public files::File {
 public:
  explicit FlakyFile(files::MemoryFile& inner) : inner_(inner) {}

  void failWriteCall(int n) {
    failAt_ = n;
    writes_ = 0;
  }
  int read(std::uint64_t offset, std::span<std::uint8_t> out) override { return inner_.read(offset, out); }
  int write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (failAt_ > 0 && ++writes_ == failAt_) {
      inner_.write(offset, bytes.first(bytes.size() / 2));
      return files::kWriteFailed;
    }
    return inner_.write(offset, bytes);
  }
  int length(std::uint64_t& out) override { return inner_.length(out); }
  int truncate(std::uint64_t length) override { return inner_.truncate(length); }
  int sync() override { return inner_.sync(); }
  int close() override { return 0; }

 private:
  files::MemoryFile& inner_;
  int failAt_ = 0;
  int writes_ = 0;
};

// Real files: the n-th write of the file layer from now stores half its bytes and fails.
class TornWriteFault {
 public:
  explicit TornWriteFault(int n) {
    countdown() = n;
    files::setIoHook(&hook);
  }
  ~TornWriteFault() { files::setIoHook(nullptr); }
  TornWriteFault(const TornWriteFault&) = delete;
  TornWriteFault& operator=(const TornWriteFault&) = delete;
  static int& countdown() {
    static int n = 0;
    return n;
  }

 private:
  static void hook(files::IoKind kind, std::size_t& allowed) {
    if (kind == files::IoKind::Write && countdown() > 0 && --countdown() == 0) allowed /= 2;
  }
};

}  // namespace zeq::testing
