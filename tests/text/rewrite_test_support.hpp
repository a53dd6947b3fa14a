#pragma once
// A project in memory for the section rewrites, with recording doubles for the workspace
// and the user notices, and native section texts built line by line.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "store/project_store.hpp"
#include "store/transactions.hpp"
#include "store/workspace_calls.hpp"
#include "tests/store/header_test_texts.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq::rewrite_test {

class RecordingWorkspace final : public WorkspaceCalls {
 public:
  struct Refresh {
    int slot;
    int keepScroll;
    int mode;
  };
  int openLinkedProjects(int) override { return 0; }
  void refreshViewers(int slot, int keepScroll, int mode) override { refreshes.push_back({slot, keepScroll, mode}); }
  int closeSectionDocument(SectionHandle) override { return 0; }
  std::vector<Refresh> refreshes;
};

class RecordingNotices final : public UserNotices {
 public:
  struct Box {
    std::string text;
    std::string caption;
    NoticeIcon icon;
  };
  void information(int stringId, const std::vector<std::string>&) override { ids.push_back(stringId); }
  void notice(int stringId, const std::vector<std::string>&, NoticeIcon icon) override {
    ids.push_back(stringId);
    icons.push_back(icon);
  }
  void warning(const std::string& text, const std::string& caption, NoticeIcon icon) override {
    boxes.push_back({text, caption, icon});
  }
  void fileError(const std::string& path, int) override { fileErrors.push_back(path); }
  std::vector<int> ids;
  std::vector<NoticeIcon> icons;
  std::vector<Box> boxes;
  std::vector<std::string> fileErrors;
};

// A memory project whose store reports to the doubles above.
struct RewriteProject {
  RewriteProject() {
    StoreServices services;
    services.transactions = &transactions;
    services.workspace = &workspace;
    services.notices = &notices;
    project.store.setServices(services);
  }
  ZEQPIO& store() { return project.store; }
  int slot() const { return project.slot; }

  // Adds a section with `text`; French sets the entry's French bits.
  SectionHandle add(const std::string& number, const std::string& text, bool french = false) {
    SectionHandle h = project.addText(number, text);
    if (french) store().setSectionEntryFlag(h, 0x01, true);
    return h;
  }

  // The sections no check-in has replaced, in entry order.
  std::vector<SectionHandle> liveSections() {
    std::vector<SectionHandle> live;
    const DivisionTable& t = *store().slot(slot()).divisions;
    for (int d = 1; d <= t.count; ++d) {
      const DivisionRecord& r = *t.records[d - 1];
      for (int s = 1; s <= r.count; ++s)
        if (!r.entries[s - 1].edit.isSet()) live.push_back(SectionHandle::make(slot(), d, s));
    }
    return live;
  }

  // The stored text of a section (format line first), the section left as it was.
  std::string textOf(SectionHandle h) {
    EXPECT_EQ(store().loadSectionText(h, 0, 0, 0, 0, nullptr, 0), 0);
    std::string text = store().sideTable(h).text[h.section() - 1].text();
    EXPECT_EQ(store().releaseSectionText(h), 0);
    return text;
  }

  TransactionRecord transactions;
  RecordingWorkspace workspace;
  RecordingNotices notices;
  testing::MemoryProject project;
};

// The lines of a text without their CR LF.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The first line holding `needle`, or empty.
inline std::string lineWith(const std::string& text, std::string_view needle) {
  for (const std::string& l : linesOf(text))
    if (l.find(needle) != std::string::npos) return l;
  return {};
}

using header_test::line;
using header_test::row;

// A three-line header in built-in layout 1: project title, section title (columns 27-55)
// and number (columns 57-72), then `body`.
inline std::string sectionText(std::string_view title, std::string_view number, std::string_view body) {
  const std::vector<std::string> rows{
      row({{1, "Master guide text"}, {27, std::string(title)}, {57, std::string(number)}}),
      row({{1, "Standard work texts"}, {57, "Page  1"}}), row({{1, "ZEQ edition 1"}, {57, "2005-05-17"}})};
  return header_test::nativeText(rows, body);
}

}  // namespace zeq::rewrite_test
