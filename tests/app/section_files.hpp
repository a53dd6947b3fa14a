#pragma once
// Section files as the add-files and import commands meet them, written by the tests: a
// native section with a master header (its number item, title and date where the
// built-in layout reads them), a structured section, and an RTF document; and a project
// list view over the test's project that the additions refresh.

#include <memory>
#include <string>
#include <vector>

#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/section_commands/add_sections.hpp"
#include "store/format_line.hpp"
#include "store/project_header.hpp"
#include "tests/app/list_doubles.hpp"
#include "tests/support/files.hpp"

namespace zeq::ui::testing {

// The 48-byte format line a new English project gives its sections.
inline std::string defaultFormatLine() {
  FormatLine line;
  line.fromCharFormat(ProjectHeader::defaults(0, 0, 0).defaultFormat);
  return line.shortLineText();
}

// A master header line: project column, title column, and the number column at 57.
inline std::string masterHeaderLine(const std::string& project, const std::string& title, const std::string& right) {
  std::string line = project;
  line.resize(26, ' ');
  line += title;
  line.resize(56, ' ');
  return line + right;
}

// One line of a native text: its control byte, its text, CR LF.
inline std::string textLine(char control, const std::string& text) { return std::string(1, control) + text + "\r\n"; }

// A native section (code page 437) whose header's number item is `numberItem`.
inline std::string nativeSection(const std::string& numberItem, const std::string& title = "Concrete Forming",
                                 const std::string& project = "MASTER GUIDE SPEC",
                                 const std::string& date = "2026-06-30") {
  const std::string rule = textLine('@', std::string(72, '_'));
  return defaultFormatLine() + textLine('\0', "A-ZEQ03100++") + rule +
         textLine('\0', masterHeaderLine(project, title, numberItem)) +
         textLine('\0', masterHeaderLine("SPECIFICATION TEXTS", "and Accessories", "Page  1")) +
         textLine('\0', masterHeaderLine("ZEQ EDITION 1", "", date)) + rule + textLine('\0', "") +
         textLine('\0', "PART 1 - GENERAL") + textLine('\0', "") + textLine('\x01', ".1  Work of this section.");
}

// A structured section file with its number and titles (code page 437 entities as the
// masters write them).
inline std::string structuredSection(const std::string& number = "03 30 00",
                                     const std::string& english = "Cast-in-Place Concrete",
                                     const std::string& french = "B&eacute;ton coul&eacute; en place") {
  std::string id = "S";
  for (char c : number)
    if (c != ' ') id += c;
  return "<!DOCTYPE zeq>\n<sect id=\"" + id + "\">\n<header><no>" + number + "</no>\n<title><eng>" + english +
         "</eng><fr>" + french +
         "</fr></title></header>\n<sectcon>\n<aprvldt>2005-05-17</aprvldt>\n<general>\n<para><title><eng>Summary"
         "</eng><fr>Sommaire</fr></title>\n<text><eng>Work of this section.</eng><fr>Travaux.</fr></text>\n</para>\n"
         "</general>\n</sectcon>\n</sect>\n";
}

// An RTF document: a page header of lines, and paragraphs (ANSI, plain ASCII here).
inline std::string rtfDocument(const std::vector<std::string>& header, const std::vector<std::string>& body) {
  std::string s = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\n";
  if (!header.empty()) {
    s += "{\\header \\pard ";
    for (const std::string& h : header) s += h + "\\par\n";
    s += "}\n";
  }
  for (const std::string& p : body) s += "\\pard " + p + "\\par\n";
  return s + "}\n";
}

// A project of the store with a list view over it, as the project frame makes them.
class ProjectWithView : public ListProject {
 protected:
  ProjectWithView() { makeView(); }
  ~ProjectWithView() override {
    view.reset();
    filler.reset();
  }

  void makeView() {
    view.reset();
    filler.reset();
    filler = makeFiller(list, tree, frame);
    view = std::make_unique<CVantorqPView>(ws, ProjectViewPorts{&list, nullptr, nullptr, nullptr, &editor});
    view->setFiller(filler.get());
    filler->slot = slot;
  }

  Workspace& services() { return ws; }

  // The project written, closed and opened again read-only in the view; its file's bytes.
  std::string reopenReadOnly() {
    const std::string path = store().slot(slot).path;
    EXPECT_EQ(store().closeProject(slot), 0);
    std::string bytes = testing_support::readFile(path);
    EXPECT_EQ(store().openProjectFile(path, 1, slot), 0);
    EXPECT_EQ(store().loadProjectTables(slot), 0);
    filler->slot = slot;
    return bytes;
  }

  // A file in the test's folder.
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = dir / name;
    testing_support::writeFile(path, bytes);
    return path;
  }

  // The project's sections in store order.
  std::vector<SectionHandle> sections() {
    std::vector<SectionHandle> out;
    const DivisionTable& t = *store().slot(slot).divisions;
    for (int d = 1; d <= t.count; ++d)
      for (int s = 1; s <= t.records[d - 1]->count; ++s) out.push_back(SectionHandle::make(slot, d, s));
    return out;
  }

  // The messages built in code, in order.
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& s : notices.shown)
      if (s.id == 0) out.push_back(s.text);
    return out;
  }

  RecordingListControl list;
  RecordingTree tree;
  FakeFrame frame;
  FakeEditor editor;
  std::unique_ptr<PFileViewers> filler;
  std::unique_ptr<CVantorqPView> view;
};

}  // namespace zeq::ui::testing
