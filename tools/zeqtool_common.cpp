/*
 * Reads options, prints results and turns the store's failures into messages for the command
 * groups. Results go to stdout and diagnostics to stderr, so that output can be piped while
 * messages stay visible. ToolContext ties the parts together: the application context reports
 * through the notices, and the notices take their words from the bundle, which is loaded once the
 * settings are known. The report functions print and, where they stand for a failure, return the
 * exit status for the caller to pass on.
 */
#include "tools/zeqtool_common.hpp"

#include <cstdio>

#include "platform/codepage/codepage.hpp"
#include "store/section_entry.hpp"
#include "store/section_walk.hpp"

namespace zeqtool {

// Writes by length, so zero bytes and percent signs in the text go out unchanged.
void put(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

SlotGuard::~SlotGuard() {
  // The slot is a reference to the caller's variable and is read only now, so a guard can be made
  // before the project is opened; the variable has to outlive the guard. A slot of 0 or less means
  // nothing was opened, and checkSlot keeps a project already closed from being closed twice.
  if (slot_ > 0 && store_.checkSlot(slot_) == 0) store_.closeProjectDiscarding(slot_);
}

int printUsageError(const std::string& why, const char* usage) {
  std::fprintf(stderr, "zeqtool: %s\n%s", why.c_str(), usage);
  return kExitUsage;
}

bool isHelpOption(std::string_view argument) { return argument == "--help" || argument == "-h"; }

bool OptionReader::refuse(const char* what, bool lacksValue) {
  // The message names the current argument, so callers must refuse before they step past the
  // option.
  why_ = "option '" + std::string(current()) + "' " + what;
  lacksValue_ = lacksValue;
  return false;
}

// The argument behind the option is taken whatever it looks like: in "--out --json" the value is
// "--json". After success the reader stands on the value, and the next call of next() leaves it.
bool OptionReader::takeValue(std::optional<std::string>& value, Repeat repeat) {
  if (value && repeat == Repeat::refused) return refuse("given twice", false);
  if (at_ + 1 >= argc_) return refuse("needs a value", true);
  value = argv_[++at_];
  return true;
}

bool OptionReader::takeFlag(bool& flag) {
  if (flag) return refuse("given twice", false);
  flag = true;
  return true;
}

std::string OptionReader::unknownOption(std::string_view context) const {
  std::string why = "unknown option '" + std::string(current()) + "'";
  if (!context.empty()) why += " for '" + std::string(context) + "'";
  return why;
}

int emitBytes(const char* command, const std::string& bytes, const std::string* outPath) {
  // Without a path the stream is stdout, so a null stream means that a path was given and the
  // message below may use it.
  std::FILE* f = outPath ? std::fopen(outPath->c_str(), "wb") : stdout;
  if (!f) {
    std::fprintf(stderr, "%s: cannot create %s\n", command, outPath->c_str());
    return kExitFailure;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Runs even when the write came up short, so the file is closed either way. Buffered bytes may
  // reach the disk only here, so a full disk can show up at this point. Stdout is flushed, not
  // closed, as it is not this function's to close.
  const bool closed = outPath ? std::fclose(f) == 0 : std::fflush(f) == 0;
  if (!ok || !closed) {
    std::fprintf(stderr, "%s: writing %s failed\n", command, outPath ? outPath->c_str() : "to stdout");
    return kExitFailure;
  }
  return 0;
}

void BundleNotices::warning(const std::string& text, const std::string& caption, zeq::NoticeIcon icon) {
  // rfind with position 0 tests only the start of the caption: "Section 01" matches, "The Section
  // 01" does not.
  if (reportBoxesToStdout_ && icon == zeq::NoticeIcon::Information && caption.rfind("Section ", 0) == 0) {
    put(text);
    std::fputc('\n', stdout);
    return;
  }
  std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
}

void BundleNotices::fileError(const std::string& path, int code) {
  std::fprintf(stderr, "file error: '%s', rc=%d\n", path.c_str(), code);
}

void BundleNotices::print(int id, const std::vector<std::string>& args) {
  std::vector<std::string> shown;
  // The arguments are converted before they are put into the bundle's text, so the finished line
  // is in one encoding.
  for (const auto& a : args) shown.push_back(zeq::codepage::cp437ToUtf8(a));
  std::fprintf(stderr, "%s\n", bundle_.format(id, shown).c_str());
}

// Members are built in the order of their declaration: bundle, notices, context. The notices refer
// to the bundle and the context is given the notices, so that order has to stay.
ToolContext::ToolContext(bool reportBoxesToStdout)
    : notices_(bundle_, reportBoxesToStdout), context_(options(notices_)) {
  // The bundle's path needs the language and program folder from the settings. Without them the
  // language stays 0 and no bundle is loaded; a language setting other than 1 also counts as 0.
  if (zeq::SYSIO* sysio = context_.sysio()) {
    language_ = sysio->prefs.interfaceLanguage == 1 ? 1 : 0;
    bundle_.load(zeq::strings::bundlePath(std::string(sysio->prefs.programFolder.view()), language_));
  }
}

zeq::AppOptions ToolContext::options(zeq::UserNotices& notices) {
  zeq::AppOptions o;
  o.settings = true;
  o.saveSettingsAtExit = false;
  o.notices = &notices;
  return o;
}

int reportOpenFailure(const std::string& command, const std::string& file, const zeq::ZEQPIO& store, int rc) {
  std::string problem = store.lastFileProblem();
  if (problem.empty()) problem = "cannot be opened";
  // Which file system refused the writer is the system's to say.
  const zeq::FileProblem kind = store.lastFileProblemKind();
  const int error = store.lastWriteFailure().error;
  // The system's cause is added only for the two kinds that concern writing; for other problems a
  // recorded write error is left out.
  if (error != 0 && (kind == zeq::FileProblem::notOpenableForWriting || kind == zeq::FileProblem::notReplaceable))
    problem += ": " + zeq::writeCauseText(error, nullptr);
  std::fprintf(stderr, "project %s: %s: %s, rc=%d\n", command.c_str(), file.c_str(), problem.c_str(), rc);
  return kExitFailure;
}

int reportWriteFailure(const std::string& command, const char* operation, const std::string& file,
                       const zeq::ZEQPIO& store, int slot, int rc) {
  // The slot is checked before it is read, since it may have been freed. The mark in the slot
  // counts too, so a different rc still gets this message, with the code for a change elsewhere.
  const bool elsewhere =
      rc == zeq::rc::kChangedElsewhere || (store.checkSlot(slot) == 0 && store.slot(slot).changedElsewhere);
  if (elsewhere) {
    std::fprintf(stderr,
                 "project %s: %s was changed by another program since it was opened here; nothing was written to "
                 "it, rc=%d\n",
                 command.c_str(), file.c_str(), zeq::rc::kChangedElsewhere);
    return kExitFailure;
  }
  const zeq::WriteFailure failure = store.writeFailureFor(rc, file);
  if (!zeq::isWriteFailureCode(rc))
    std::fprintf(stderr, "project %s: %s failed, rc=%d\n", command.c_str(), operation, rc);
  else if (failure.error == 0)
    std::fprintf(stderr, "project %s: %s failed: %s could not be written, rc=%d\n", command.c_str(), operation,
                 failure.path.c_str(), rc);
  else
    std::fprintf(stderr, "project %s: %s failed: %s: %s, rc=%d\n", command.c_str(), operation, failure.path.c_str(),
                 zeq::writeCauseText(failure.error, nullptr).c_str(), rc);
  return kExitFailure;
}

// The three conditions are tested independently, so one project can give several warnings, or none
// when no mark is set.
void reportLoadWarning(const std::string& command, const std::string& file, const zeq::ZEQPIO& store, int slot,
                       int rc) {
  const zeq::ProjectSlot& s = store.slot(slot);
  if (s.cutInFirstBlocks) {
    std::uint64_t length = 0;
    if (zeq::files::File* f = s.target(); !f || f->length(length) != 0) length = 0;
    if (length == zeq::ProjectHeader::kSize)
      std::fprintf(stderr,
                   "project %s: warning: %s holds nothing behind its project header (an empty project of an "
                   "earlier version, or a file cut short after its header); it is read only, and nothing is "
                   "written to it, rc=%d\n",
                   command.c_str(), file.c_str(), rc);
    else
      std::fprintf(stderr,
                   "project %s: warning: %s is cut short inside its first blocks (it is %llu bytes long): the "
                   "sections it held are lost; it is read only, and nothing is written to it, rc=%d\n",
                   command.c_str(), file.c_str(), static_cast<unsigned long long>(length), rc);
  }
  if (s.partialLoad)
    std::fprintf(
        stderr,
        "project %s: warning: some division blocks of %s could not be read; only the divisions " "before them are there, rc=%d\n",
        command.c_str(), file.c_str(), rc);
  if (s.damagedRecords != 0)
    std::fprintf(
        stderr,
        "project %s: warning: the stored text of %d section%s of %s is damaged (cut short or " "broken); %s listed but cannot be read, and nothing is written over %s, rc=%d\n",
        command.c_str(), s.damagedRecords, s.damagedRecords == 1 ? "" : "s", file.c_str(),
        s.damagedRecords == 1 ? "it is" : "they are", s.damagedRecords == 1 ? "it" : "them", rc);
}

// The walk is over before the caller gets the handles. `keep` must hold a function, as calling an
// empty std::function throws.
std::vector<zeq::SectionHandle> liveSections(const zeq::ZEQPIO& store, int slot,
                                             const std::function<bool(const zeq::SectionEntry&)>& keep) {
  std::vector<zeq::SectionHandle> out;
  zeq::forEachLiveSection(store, slot, [&](zeq::SectionHandle h, const zeq::SectionEntry& e) {
    if (keep(e)) out.push_back(h);
  });
  return out;
}

}  // namespace zeqtool
