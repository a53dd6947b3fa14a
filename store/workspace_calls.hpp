#pragma once
// What the data side asks of the workspace above it: refreshing views, opening linked
// projects, closing section documents, and telling the user something. The workspace
// implements these; the store ships headless defaults, and tests use recording doubles.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "store/section_handle.hpp"

namespace zeq::messages {
class MessageBus;
}
namespace zeq::strings {
class StringBundle;
}

namespace zeq {

class TransactionRecord;
class SectionRtfWriter;

class WorkspaceCalls {
 public:
  virtual ~WorkspaceCalls() = default;
  // Opens, in free slots, the projects that the slot's link sections stand for; how many.
  virtual int openLinkedProjects(int slot) = 0;
  // Refills the project's section list and division tree (mode 99 reads as 0).
  virtual void refreshViewers(int slot, int keepScroll, int mode) = 0;
  // Closes the open document of a section: 1 when one was open, else 0.
  virtual int closeSectionDocument(SectionHandle handle) = 0;
};

// The project list view of a project document, as the document moves it to another slot.
class ProjectViewFields {
 public:
  virtual ~ProjectViewFields() = default;
  // The project slot whose sections the view shows.
  virtual int viewerSlot() const = 0;
  virtual void setViewerSlot(int slot) = 0;
};

enum class NoticeIcon { Information, Warning, Error };

// Every text handed to the notices is UTF-8, ready to show: where a message is built from
// the data side's bytes (code page 437 numbers and titles, Windows-1252 entry titles,
// host paths), the place that builds it converts them (platform/codepage).
class UserNotices {
 public:
  virtual ~UserNotices() = default;
  // A message of the resource bundle by its string id, with its %1.. arguments.
  virtual void information(int stringId, const std::vector<std::string>& args) = 0;
  // The same shown with an icon (a warning box for NoticeIcon::Warning).
  virtual void notice(int stringId, const std::vector<std::string>& args, NoticeIcon /*icon*/) {
    information(stringId, args);
  }
  // A text built in code (it names the operation and ends with the code).
  virtual void warning(const std::string& text, const std::string& caption, NoticeIcon icon) = 0;
  // The standard report of a file error.
  virtual void fileError(const std::string& path, int code) = 0;
  // The numbered strings of the language the notices are told in, for the texts the data
  // side builds from several of them (a failed write's reason); null: English.
  virtual const strings::StringBundle* strings() const { return nullptr; }
};

// The settings the store reads before the settings store exists.
class StoreSettings {
 public:
  virtual ~StoreSettings() = default;
  virtual bool autoSaveSectionEdits() const = 0;
};

// Defaults with no window: nothing to refresh or open, notices as one line on stderr
// ("notice 202: 3").
class HeadlessWorkspace final : public WorkspaceCalls {
 public:
  int openLinkedProjects(int) override { return 0; }
  void refreshViewers(int, int, int) override {}
  int closeSectionDocument(SectionHandle) override { return 0; }
};

class StderrNotices final : public UserNotices {
 public:
  void information(int stringId, const std::vector<std::string>& args) override;
  void notice(int stringId, const std::vector<std::string>& args, NoticeIcon icon) override;
  void warning(const std::string& text, const std::string& caption, NoticeIcon icon) override;
  void fileError(const std::string& path, int code) override;
};

class FixedSettings final : public StoreSettings {
 public:
  explicit FixedSettings(bool autoSave = false) : autoSave_(autoSave) {}
  bool autoSaveSectionEdits() const override { return autoSave_; }
  void setAutoSave(bool on) { autoSave_ = on; }

 private:
  bool autoSave_;
};

// The collaborators of the project store. Every pointer is set (the store fills in its
// own headless defaults for those a caller leaves null).
struct StoreServices {
  TransactionRecord* transactions = nullptr;
  messages::MessageBus* messages = nullptr;
  WorkspaceCalls* workspace = nullptr;
  UserNotices* notices = nullptr;
  const StoreSettings* settings = nullptr;
  const SectionRtfWriter* rtfWriter = nullptr;  // null: sections are exported as native files only
  std::function<std::time_t()> clock;           // the current time; std::time when empty
};

}  // namespace zeq
