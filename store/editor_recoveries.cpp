#include "store/editor_recoveries.hpp"

#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "platform/files/file.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/whole_file.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/project_store.hpp"
#include "store/recovery_file.hpp"
#include "store/section_checkin.hpp"
#include "store/section_walk.hpp"
#include "store/user_questions.hpp"

namespace zeq {

namespace {

constexpr std::size_t kSectionNameLength = 48;

// The file and key of the run on `topic`: its project's path as poked, the section as the
// editor takes it from the poked name. None without a private folder.
std::optional<EditorSave> keyOf(ZEQPIO& store, SectionHandle topic, const SectionEntry& entry) {
  std::string folder;
  if (recoveryFolder(folder) != 0) return std::nullopt;
  EditorSave key;
  key.project = store.slot(topic.slot()).path;
  key.section = recoverySection(editorSectionName(entry), formatHandle(topic));
  key.path = recoveryPath(folder, key.project, key.section);
  return key;
}

std::string format(const strings::StringBundle* strings, int id, const std::vector<std::string>& args) {
  return strings ? strings->format(id, args) : strings::StringBundle().format(id, args);
}

std::string timeText(std::int64_t writtenAt) {
  char when[64] = "";
  const std::time_t t = static_cast<std::time_t>(writtenAt);
  std::tm local{};
  if (localtime_r(&t, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  return when;
}

// The kept text as a new version of `h`, as the editor's final save checks one in.
int checkInKept(ZEQPIO& store, TransactionRecord& transactions, SectionHandle h, const std::string& text) {
  std::string dataPath;
  if (int rc = store.extractSectionToTempFile(h, dataPath, 0); rc != 0) return rc;
  if (int rc = files::writeWholeFile(dataPath, text, files::kModeWrite | files::kModeCreate); rc != 0) {
    store.discardSectionTempFile(h);
    return rc;
  }
  const CheckInResult r = checkInSection(store, transactions, kCheckInSaveAndEnd, h, nullptr, RunPages{});
  if (r.rc != 0 && store.getLoadedSectionText(h)) store.discardSectionTempFile(h);
  return r.rc;
}

// A text checked in: noted until a commit holds it, or (a project that auto-saves has
// committed it with the check-in) its file removed at once.
void keepUntilCommitted(ZEQPIO& store, int slot, EditorSave save) {
  ProjectSlot& s = store.slot(slot);
  if (s.autoSave) {
    removeRecoveryHolding(save.path, save.project, save.section, save.text);
    return;
  }
  // Only the last save of a section counts: its file holds it, or newer typing.
  std::erase_if(s.editorSaves, [&](const EditorSave& e) { return e.path == save.path; });
  s.editorSaves.push_back(std::move(save));
}

}  // namespace

std::string editorSectionName(const SectionEntry& entry) {
  const char* at = reinterpret_cast<const char*>(entry.desc.rest.data());
  return std::string(at, strnlen(at, kSectionNameLength));
}

void noteEditorSave(ZEQPIO& store, SectionHandle topic, std::string saved) {
  if (!store.isLoadedSectionHandle(topic)) return;
  const SectionEntry* entry = store.getSectionRecord(topic);
  if (!entry) return;
  std::optional<EditorSave> save = keyOf(store, topic, *entry);
  if (!save) return;
  save->text = std::move(saved);
  keepUntilCommitted(store, topic.slot(), std::move(*save));
}

void settleEditorSaves(ZEQPIO& store, int slot) {
  if (store.checkSlot(slot) != 0) return;
  std::vector<EditorSave> saves = std::move(store.slot(slot).editorSaves);
  store.slot(slot).editorSaves.clear();
  for (const EditorSave& s : saves) removeRecoveryHolding(s.path, s.project, s.section, s.text);
}

int offerEditorRecoveries(ZEQPIO& store, TransactionRecord& transactions, int slot, UserQuestions& questions,
                          const strings::StringBundle* strings) {
  std::string folder;
  if (store.checkSlot(slot) != 0 || recoveryFolder(folder) != 0 || !anyRecoveryFiles(folder)) return 0;
  // Gathered first: a check-in adds sections. A key that two sections share is the
  // first one's.
  struct Found {
    SectionHandle h;
    EditorSave key;
  };
  std::vector<Found> found;
  std::set<std::string> seen;
  forEachLiveSection(store, slot, [&](SectionHandle h, const SectionEntry& e) {
    std::optional<EditorSave> key = keyOf(store, h, e);
    if (!key || !seen.insert(key->path).second || !files::pathExists(key->path)) return;
    found.push_back({h, std::move(*key)});
  });
  int checkedIn = 0;
  for (const Found& f : found) {
    std::string error;
    const std::optional<Recovery> r = readRecovery(f.key.path, f.key.project, f.key.section, error);
    if (!r) continue;
    std::string now;
    if (store.checkOutText(f.h, now) != 0) continue;
    // Held already (a commit the program made before it ended): nothing to give back.
    if (now == r->text) {
      removeRecoveryHolding(f.key.path, f.key.project, f.key.section, r->text);
      continue;
    }
    const std::string number = codepage::cp437ToUtf8(store.formatSectionNumber(f.h));
    const std::string text =
        format(strings, kRecoveryOfferString, {number, timeText(r->writtenAt), codepage::hostToUtf8(f.key.project)});
    if (!questions.yesNo(text, MessageIcon::Question)) {
      removeRecoveryHolding(f.key.path, f.key.project, f.key.section, r->text);
      continue;
    }
    if (const int rc = checkInKept(store, transactions, f.h, r->text); rc != 0) {
      questions.message(format(strings, kRecoveryCheckInFailedString, {number, std::to_string(rc)}),
                        MessageIcon::Warning);
      continue;
    }
    ++checkedIn;
    EditorSave save = f.key;
    save.text = r->text;
    keepUntilCommitted(store, slot, std::move(save));
  }
  return checkedIn;
}

}  // namespace zeq
