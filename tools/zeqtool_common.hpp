#pragma once
// What the zeqtool commands share: the usage text, the reading of options, the project
// closed on every way out, the store's notices printed in the words of the string bundle,
// and the live sections picked from the store's walk.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings/string_bundle.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/workspace_calls.hpp"

namespace zeqtool {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The usage text of the whole tool (zeqtool.cpp); the project commands show it too.
extern const char* const kToolUsage;

// "zeqtool: <why>" and the usage text on stderr; returns kExitUsage.
int printUsageError(const std::string& why, const char* usage);

// "--help" or "-h".
bool isHelpOption(std::string_view argument);

// Steps through a command's arguments in order. The one place where an option given
// twice or left without its value is refused, in the words every command uses; the
// caller decides which options a command takes and shows the reason with its usage.
class OptionReader {
 public:
  // Whether an option given again is refused or its last value counts.
  enum class Repeat { refused, lastCounts };

  OptionReader(int argc, char** argv) : argc_(argc), argv_(argv) {}

  // Steps to the next argument; false after the last.
  bool next() { return ++at_ < argc_; }
  std::string_view current() const { return argv_[at_]; }
  // The current argument starts with "--".
  bool isOption() const { return current().starts_with("--"); }

  // Takes the argument after the current option as its value and steps past it. false,
  // with why() set, for an option given before (unless repeats are allowed): "option
  // '--out' given twice", and for an option that ends the line: "option '--out' needs a
  // value".
  bool takeValue(std::optional<std::string>& value, Repeat repeat = Repeat::refused);
  // A flag option; false, with why() set, when it was given before.
  bool takeFlag(bool& flag);
  // Whether the last refusal was for a missing value.
  bool lacksValue() const { return lacksValue_; }
  const std::string& why() const { return why_; }

  // "unknown option '--x'" for the current argument, with " for 'CONTEXT'" when given.
  std::string unknownOption(std::string_view context = {}) const;

 private:
  bool refuse(const char* what, bool lacksValue);
  int argc_;
  char** argv_;
  int at_ = -1;
  bool lacksValue_ = false;
  std::string why_;
};

// Bytes to stdout as they are (section texts may hold any byte).
void put(std::string_view s);

// Bytes to the file outPath, or to stdout without one; 0, or 1 after a message that
// names the command.
int emitBytes(const char* command, const std::string& bytes, const std::string* outPath);

// Closes the project without a commit on every way out that has not closed it: nothing
// stays allocated, and records appended since the last commit are cut off again.
class SlotGuard {
 public:
  SlotGuard(zeq::ZEQPIO& store, const int& slot) : store_(store), slot_(slot) {}
  ~SlotGuard();
  SlotGuard(const SlotGuard&) = delete;
  SlotGuard& operator=(const SlotGuard&) = delete;

 private:
  zeq::ZEQPIO& store_;
  const int& slot_;
};

// The store's notices in the words of the bundle, on stderr; their arguments are code
// page 437. With reportBoxesToStdout, a report box (a text with a "Section ..." caption
// and the information icon, in ANSI) is what the command shows, so it goes to stdout.
class BundleNotices final : public zeq::UserNotices {
 public:
  explicit BundleNotices(const zeq::strings::StringBundle& bundle, bool reportBoxesToStdout = false)
      : bundle_(bundle), reportBoxesToStdout_(reportBoxesToStdout) {}
  void information(int id, const std::vector<std::string>& args) override { print(id, args); }
  void notice(int id, const std::vector<std::string>& args, zeq::NoticeIcon) override { print(id, args); }
  void warning(const std::string& text, const std::string& caption, zeq::NoticeIcon icon) override;
  void fileError(const std::string& path, int code) override;
  const zeq::strings::StringBundle* strings() const override { return &bundle_; }

 private:
  void print(int id, const std::vector<std::string>& args);
  const zeq::strings::StringBundle& bundle_;
  bool reportBoxesToStdout_;
};

// The settings as the program reads them (never saved by a diagnostic), the bundle of the
// interface language, and the tool's notices over it.
class ToolContext {
 public:
  explicit ToolContext(bool reportBoxesToStdout = false);
  ToolContext(const ToolContext&) = delete;
  ToolContext& operator=(const ToolContext&) = delete;
  zeq::AppContext& context() { return context_; }
  zeq::ZEQPIO& store() { return context_.store(); }
  const zeq::strings::StringBundle& bundle() const { return bundle_; }
  zeq::UserNotices& notices() { return notices_; }
  int language() const { return language_; }

 private:
  static zeq::AppOptions options(zeq::UserNotices& notices);
  zeq::strings::StringBundle bundle_;
  BundleNotices notices_;
  zeq::AppContext context_;
  int language_ = 0;
};

// "project COMMAND: FILE: what is wrong with it, rc=N" for a project that did not open
// (with the system's reason when it could not be opened for writing); returns kExitFailure.
int reportOpenFailure(const std::string& command, const std::string& file, const zeq::ZEQPIO& store, int rc);

// "project COMMAND: OPERATION failed: FILE: the system's reason, rc=N" for an operation
// that wrote and failed, with the file and reason the store recorded (`file` when it
// recorded none: "... failed: FILE could not be written, rc=N"; a code that is no write's:
// "... failed, rc=N"); when it was refused because another program changed FILE since it
// was opened here, a message that says so. Returns kExitFailure. `slot` may have been freed.
int reportWriteFailure(const std::string& command, const char* operation, const std::string& file,
                       const zeq::ZEQPIO& store, int slot, int rc);

// The warning for a project that loaded with -63: which of its parts could not be read.
void reportLoadWarning(const std::string& command, const std::string& file, const zeq::ZEQPIO& store, int slot, int rc);

// The handles of the live sections (not superseded by an edit) of a loaded project, in
// division and entry order, that `keep` accepts: the store's walk, collected.
std::vector<zeq::SectionHandle> liveSections(const zeq::ZEQPIO& store, int slot,
                                             const std::function<bool(const zeq::SectionEntry&)>& keep);

}  // namespace zeqtool
