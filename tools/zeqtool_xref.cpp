// zeqtool project xref: every live native section of a project compiled for the sections
// and standards it cites, as the cross-reference report shows them, or as JSON.

#include "tools/zeqtool_xref.hpp"
#include "tools/zeqtool_common.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/codepage/codepage.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/result_codes.hpp"
#include "store/section_entry.hpp"
#include "store/settings_store.hpp"
#include "model/cross_index_records.hpp"
#include "text/reference_compilation.hpp"

namespace zeqtool {

namespace {

using zeq::SectionEntry;
using zeq::SectionHandle;
using zeq::ZEQPIO;

// Compiles the references of each live line-pair section of a project and prints them as report
// blocks or as one JSON object. runProjectXref opens the project read-only, loads its tables and
// lets compileSectionReferences fill two lists per section, which sectionJson puts in key order. A
// section that fails does not stop the others, but it decides the exit status, ahead of
// kExitPartial.
constexpr int kExitPartial = 2;  // divisions past damage were unread

constexpr const char* kXrefUsage =
    "usage: zeqtool project xref FILE [--json]\n"
    "\n"
    "  xref     compile every live native section for the sections and standards it\n"
    "           cites and print each section's report block; with --json, per section\n"
    "           its number, title and result code, the cited sections (number, count,\n"
    "           title, inPart1) and the cited standards (number, count, inPart1). The\n"
    "           project is only read.\n";

int usageError(const std::string& why) { return printUsageError(why, kXrefUsage); }

// Sorts pointers and leaves the list itself as it was, so the result is good only while the list
// lives. Each element must have a key text, as it is read without a check; equal keys keep their
// order in the list.
template <class T>
std::vector<const T*> byKey(const zeq::RecordList<T>& list) {
  std::vector<const T*> sorted(list.begin(), list.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const T* a, const T* b) { return zeq::compareText(*a->keyText(), *b->keyText()) < 0; });
  return sorted;
}

// number and title must already be UTF-8, while the list entries are converted here: numbers from
// code page 437, titles from 1252. The plain json type sorts the fields by name when written.
nlohmann::json sectionJson(const std::string& number, const std::string& title, int rc,
                           const zeq::CListRefIDElement& references, const zeq::CListStdNoElement& standards) {
  nlohmann::json refs = nlohmann::json::array();
  for (const zeq::RefIDElem* e : byKey(references))
    refs.push_back({{"number", zeq::codepage::cp437ToUtf8(e->refID.view())},
                    {"count", e->count},
                    {"title", zeq::codepage::cp1252ToUtf8(e->title.view())},
                    {"inPart1", e->inPart1 != 0}});
  nlohmann::json stds = nlohmann::json::array();
  for (const zeq::StdNoElem* e : byKey(standards))
    stds.push_back({{"number", zeq::codepage::cp437ToUtf8(e->standardNo.view())},
                    {"count", e->count},
                    {"inPart1", e->inPart1 != 0}});
  return {{"number", number}, {"title", title}, {"result", rc}, {"references", refs}, {"standards", stds}};
}

}  // namespace

int runProjectXref(int argc, char** argv) {
  std::string file;
  bool json = false;
  for (OptionReader r(argc, argv); r.next();) {
    const std::string_view a = r.current();
    if (a == "--json") {
      json = true;
    } else if (r.isOption()) {
      return usageError(r.unknownOption("project xref"));
    } else if (file.empty()) {
      // An empty argument leaves file empty, so it counts as no FILE given.
      file = a;
    } else {
      return usageError("more than one FILE given");
    }
  }
  if (file.empty()) return usageError("no FILE given");

  ToolContext tool;
  // Built on a pointer to the tool's bundle, so tool has to come first and outlive it.
  const zeq::ReportTexts texts(&tool.bundle(), tool.language());

  ZEQPIO& store = tool.store();
  int slot = 0;
  SlotGuard guard(store, slot);
  // Compiling only reads: the project is opened read-only, and nothing needs a commit.
  int rc = store.openProjectFile(file, 1, slot);
  if (rc != 0) return reportOpenFailure("xref", file, store, rc);
  bool partial = false;
  rc = store.loadProjectTables(slot);
  // A load with warnings goes on with what could be read, and partial remembers it for the exit
  // status.
  if (rc == zeq::rc::kLoadWarnings) {
    partial = true;
    reportLoadWarning("xref", file, store, slot, rc);
  } else if (rc != 0) {
    std::fprintf(stderr, "project xref: loadProjectTables failed, rc=%d\n", rc);
    return kExitFailure;
  }

  // Shared by the whole run and handed to every compile, one for cited sections and one for cited
  // standards.
  zeq::CSuperReferenceIDList references;
  zeq::CSuperReferenceIDList standards;
  nlohmann::json sections = nlohmann::json::array();
  bool failed = false;
  for (SectionHandle h :
       liveSections(store, slot, [](const SectionEntry& e) { return e.desc.type == zeq::texttype::kLinePair; })) {
    // The super list takes over the new list; refs and stds only point to it and stay usable as
    // long as the super lists do.
    zeq::CListRefIDElement* refs = references.add(std::make_unique<zeq::CListRefIDElement>());
    zeq::CListStdNoElement* stds = standards.addStandards(std::make_unique<zeq::CListStdNoElement>());
    refs->ownsElements = true;
    stds->ownsElements = true;
    std::string block;
    const int result = zeq::compileSectionReferences(store, h, block, refs, &references, stds, &standards, texts);
    // Worked out before the result is checked, since a section that failed still needs a number
    // for its message and its JSON entry.
    const std::string entryNumber = zeq::codepage::cp437ToUtf8(store.formatSectionNumber(h));
    if (result != 0) {
      failed = true;
      std::fprintf(stderr, "project xref: section %s: compileSectionReferences failed, rc=%d\n", entryNumber.c_str(),
                   result);
    }
    // A failed section keeps its JSON entry, with its result code and the number and title from
    // the store, as the compiled ones are used only on success. In text form it has no block.
    if (json) {
      const SectionEntry& e = *store.getSectionRecord(h);
      const std::string number = result == 0 ? zeq::codepage::cp437ToUtf8(refs->sectionNumber.view()) : entryNumber;
      const std::string title =
          zeq::codepage::cp1252ToUtf8(result == 0 ? refs->sectionTitle.view() : std::string_view(e.desc.title.view()));
      sections.push_back(sectionJson(number, title, result, *refs, *stds));
    } else if (result == 0) {
      put(zeq::codepage::cp1252ToUtf8(block));
    }
  }
  // Written once after the loop, so the output is a single object; a project without such sections
  // gives an empty sections array.
  if (json) put(nlohmann::json{{"sections", sections}}.dump(2) + "\n");

  store.closeProjectDiscarding(slot);
  // Back to its starting value once the project is closed, so that the guard does not close it
  // again.
  slot = 0;
  if (failed) return kExitFailure;
  return partial ? kExitPartial : 0;
}

}  // namespace zeqtool
