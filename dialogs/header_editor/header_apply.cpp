#include "dialogs/header_editor/header_apply.hpp"

#include <optional>
#include <string>
#include <vector>

#include "app/workspace.hpp"
#include "dialogs/header_editor/header_preview.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/trace/trace.hpp"
#include "store/project_store.hpp"
#include "store/result_codes.hpp"
#include "store/section_filter.hpp"
#include "store/transactions.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

namespace {

constexpr int kFailureString = 160;
constexpr int kProjectFullString = 213;
constexpr int kLeftAloneString = 162;
constexpr std::uint16_t kChangeTransaction = 1;
constexpr std::uint16_t kResizeTransaction = 2;
constexpr std::uint16_t kLockedWidthBit = 0x8000;

// The texts a Change run takes from the editor and their capacities here, which are
// smaller than the record's for the date.
struct TextTarget {
  int item;
  std::size_t capacity;
};
std::optional<TextTarget> targetOf(int command) {
  switch (command) {
    case headercmd::kProjectText: return TextTarget{1, 120};
    case headercmd::kDateText: return TextTarget{6, 64};
    case headercmd::kSecondProjectLine: return TextTarget{2, 120};
    default: return std::nullopt;
  }
}

// What differs between the two runs.
struct RunKind {
  const char* name;          // "changeHeader" or "resizeHeader"
  const char* autoSaveWhat;  // "Change Header" or "Resize-ing Header"
  int keepFormat;
  int useProjectHeader;
  std::uint16_t transaction;
  std::uint8_t setBit;
  std::uint8_t clearBit;
  bool lockWidth;  // bit 15 of the loaded format's width around the check-in
};
constexpr RunKind kChangeRun{"changeHeader",  "Change Header", 1,   0, kChangeTransaction,
                             kAttrUseChanged, kAttrUseResized, true};
constexpr RunKind kResizeRun{"resizeHeader",  "Resize-ing Header", 0,    1, kResizeTransaction,
                             kAttrUseResized, kAttrUseChanged,     false};

// Only this project's ordinary sections: links are not followed, so neither a linked
// project's sections nor its handles (another slot) enter the run.
SectionFilter ordinarySections() {
  SectionFilter f;
  f.clear();
  f.add(9, 12, 255, 0);
  return f;
}

void setLockedWidth(ZEQPIO& store, SectionHandle h, bool on) {
  if (CharFormat* f = store.getSectionFormatOverride(h))
    f->width = static_cast<std::uint16_t>(on ? (f->width | kLockedWidthBit) : (f->width & ~kLockedWidthBit));
}

void setAttrUse(ZEQPIO& store, SectionHandle h, std::uint8_t bit, bool on) {
  SectionEntry& e = *store.getSectionRecord(h);
  if (((e.attributeUse() & bit) != 0) == on) return;
  trace::line("PFileViewers", on ? "setAttrUse - TRUE" : "setAttrUse - FALSE");
  e.setAttributeUse(static_cast<std::uint8_t>(on ? (e.attributeUse() | bit) : (e.attributeUse() & ~bit)));
  store.markSectionChanged(h);
}

void runOverSections(HeaderRunList& v, Workspace& ws, const RunKind& kind) {
  ZEQPIO& store = v.store();
  UserNotices& notices = v.notices();
  TransactionRecord& tx = ws.transactions();
  const int slot = v.projectSlot();
  const HeaderData* change = kind.lockWidth && v.pendingHeaderData ? &v.pendingHeaderData->data : nullptr;
  const std::string prefix = std::string("PFileViewers::") + kind.name + "::";
  auto fail160 = [&](const std::string& code, const char* step, SectionHandle h) {
    notices.notice(kFailureString, {code, prefix + step + "::" + store.formatSectionNumber(h)}, NoticeIcon::Warning);
  };

  const SectionFilter filter = ordinarySections();
  std::size_t count = 0;
  for (SectionHandle h = store.findFirstSection(slot, true, filter); !h.isNone();
       h = store.findNextSection(h, true, filter))
    if (store.getSectionRecord(h)->desc.kind == 0) ++count;
  SectionSortList oldHandles(count);
  SectionSortList newHandles(count);

  std::optional<std::uint16_t> firstNew;
  // Sections whose text holds no header block to replace: left as they are, named once.
  std::vector<std::string> leftAlone;
  bool error = false;
  bool stopped = false;
  int index = 0;
  for (SectionHandle h = store.findFirstSection(slot, true, filter); !h.isNone() && !error && !stopped;
       h = store.findNextSection(h, true, filter)) {
    // Sections this run checked in come after the first of them in the project.
    if (firstNew && h.value >= *firstNew) break;
    if (store.getSectionRecord(h)->desc.kind != 0) continue;

    if (int rc = store.loadSectionText(h, 2, 0, 0, 0, nullptr, kind.keepFormat); rc != 0) {
      fail160(std::to_string(rc), "ZopenSection", h);
      error = true;
      break;
    }
    const int merged = store.mergeProjectHeaderIntoSection(h, change, nullptr, nullptr, kind.useProjectHeader);
    if (merged != 1) {
      if (merged == ZEQPIO::kHeaderLeftAlone)
        leftAlone.push_back(codepage::cp437ToUtf8(store.formatSectionNumber(h)));
      else
        fail160("FAILURE", "mergeProjectHeaderIntoSection", h);
      if (int rc = store.releaseSectionText(h); rc != 0) {
        fail160(std::to_string(rc), "resetSection", h);
        error = true;
      }
      continue;
    }
    if (kind.lockWidth) setLockedWidth(store, h, true);
    if (tx.enabled && tx.kind == txkind::kNone) {
      tx.kind = kind.transaction;
      tx.scope = txscope::kSection;
    }
    SectionHandle added;
    const int rc = store.checkInSectionText(h, added, 0, kind.useProjectHeader);
    if (rc == 0) setAttrUse(store, added, kind.setBit, true);
    if (tx.kind == kind.transaction) {
      tx.kind = txkind::kNone;
      tx.scope = txscope::kNone;
    }
    if (rc != 0) {
      // The old section stays the current one: unlocked, with its text put back, so that
      // it can be opened again.
      setLockedWidth(store, h, false);
      store.releaseSectionText(h);
      if (rc == rc::kDivisionsFull) {
        notices.notice(kProjectFullString, {}, NoticeIcon::Warning);
        stopped = true;
      } else if (store.failedWriting(rc)) {
        // The new text could not be stored: the file and the system's reason say why.
        warnWriteFailure(notices, write_msg::kHeaderMerge,
                         {codepage::cp437ToUtf8(store.formatSectionNumber(h)), prefix + "closeSection"},
                         store.writeFailureFor(rc, store.slot(slot).path), rc);
        error = true;
      } else {
        fail160(std::to_string(rc), "closeSection", h);
        error = true;
      }
      break;
    }
    oldHandles.set(index, h);
    newHandles.set(index, added);
    ++index;
    // The check-in took the old section's format copy, lock and all, into the new record.
    if (kind.lockWidth) {
      CharFormat& format = store.getSectionRecord(added)->format;
      format.width = static_cast<std::uint16_t>(format.width & ~kLockedWidthBit);
    }
    setAttrUse(store, added, kind.clearBit, false);
    if (!firstNew) firstNew = added.value;
  }

  if (!error && !stopped && store.slot(slot).autoSave) {
    const std::string what = std::string("PFileViewers: Error auto-saving ") + kind.autoSaveWhat;
    const std::string path = store.slot(slot).path;
    // A commit that could not write says which file and why; the others their step.
    const auto failed = [&](int rc, const char* step) {
      if (store.failedWriting(rc))
        warnWriteFailure(notices, write_msg::kAutoSaveProject, {"PFileViewers"}, store.writeFailureFor(rc, path), rc);
      else
        notices.warning(what + step + ", rc=" + std::to_string(rc) + ".", {}, NoticeIcon::Warning);
    };
    if (int rc = store.commitSections(newHandles, true); rc != 0) failed(rc, " newly added sections");
    if (int rc = store.commitSections(oldHandles, false); rc != 0) failed(rc, " existing sections");
    // A Resize came with the project's new layout, which is auto-saved with its sections:
    // else the project would stay changed with nothing of the run left to save.
    if (kind.useProjectHeader && store.checkSlot(slot) == 0 && store.slot(slot).headerDirty) {
      if (int rc = store.commitProjectWithNotices(slot); rc != 0) failed(rc, " the project's header layout");
    }
  }

  // The closing step, whatever happened.
  v.pendingHeaderData.reset();
  store.rebuildSectionLinks(slot);
  if (firstNew) v.refreshViewers(1, 0);
  if (kind.lockWidth && store.isLoadedSectionHandle(v.headerSection) && v.headerSection.slot() == slot) {
    // The shown section's successor: its first link word, else its second.
    const SectionHandle shown = v.headerSection;
    const DivisionSideTable& side = store.sideTable(shown);
    const std::size_t i = static_cast<std::size_t>(shown.section() - 1);
    const std::uint16_t position = side.firstSuccessor[i] != 0 ? side.firstSuccessor[i] : side.secondSuccessor[i];
    if (position != 0) {
      const SectionHandle next = SectionHandle::atPosition(slot, position);
      drawAHeader(v, next);
      v.selectListItem(next);
    }
  }
  if (!leftAlone.empty()) {
    std::string numbers;
    for (const std::string& number : leftAlone) numbers += (numbers.empty() ? "" : ", ") + number;
    notices.notice(kLeftAloneString, {numbers}, NoticeIcon::Warning);
  }
}

// The run under the busy cursor; a project the store cannot write is refused first.
void run(HeaderRunList& v, Workspace& ws, const RunKind& kind) {
  ZEQPIO& store = v.store();
  if (!store.isWritable(v.projectSlot())) {
    v.notices().warning(
        std::string("PFileViewers: The project is read-only: the section headers were not changed, rc=") +
            std::to_string(rc::kOpenedReadOnly) + ".",
        {}, NoticeIcon::Warning);
    v.pendingHeaderData.reset();
    return;
  }
  ws.whileBusy([&] { runOverSections(v, ws, kind); });
}

}  // namespace

PendingHeaderData::PendingHeaderData() {
  for (int n = 1; n <= 6; ++n) data.text[static_cast<std::size_t>(n - 1)] = "NULL_VALUE";
  data.presence = 0;
}

void onHeaderCommand(HeaderRunList& viewers, Workspace& workspace, std::string_view text, std::uint32_t command) {
  const int low = static_cast<int>(command & 0xFFFF);
  if (low == headercmd::kApplyLayout)
    resizeHeader(viewers, workspace);
  else
    changeHeader(viewers, workspace, low, text, static_cast<int>((command >> 16) & 0xFF));
}

void changeHeader(HeaderRunList& viewers, Workspace& workspace, int command, std::string_view text, int changed) {
  if (command == headercmd::kStartChange) {
    viewers.pendingHeaderData = std::make_unique<PendingHeaderData>();
    return;
  }
  // Texts and the apply belong to a started run.
  if (!viewers.pendingHeaderData) return;
  if (command == headercmd::kApplyTexts) {
    run(viewers, workspace, kChangeRun);
    return;
  }
  const std::optional<TextTarget> target = targetOf(command);
  if (!target) return;
  HeaderData& d = viewers.pendingHeaderData->data;
  const std::uint8_t presence = d.presence;
  d.setItemText(target->item, text.substr(0, target->capacity));
  const std::uint8_t bit = HeaderData::kPresenceBit[static_cast<std::size_t>(target->item - 1)];
  d.presence = changed ? static_cast<std::uint8_t>(presence | bit) : presence;
}

void resizeHeader(HeaderRunList& viewers, Workspace& workspace) { run(viewers, workspace, kResizeRun); }

}  // namespace zeq::ui
