// zeqtool prefs dump | defaults: runs the program's settings start-up (it never saves)
// and shows what it found.

#include "tools/zeqtool_prefs.hpp"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/codepage/codepage.hpp"
#include "store/app_context.hpp"
#include "store/project_defaults.hpp"
#include "tools/zeqtool_common.hpp"

namespace zeqtool {
namespace {

using json = nlohmann::ordered_json;
using zeq::SystemPreferences;

// Starts the program's settings through an AppContext with saving at exit switched off, then
// reports them as indented JSON or as plain text. runPrefs reads the arguments and picks dump or
// defaults; both build a context of their own, gather an ordered JSON value and hand it to print.
// dump walks the table made by fields() over the loaded preferences. defaults starts from a
// built-in project header, lays the chosen source's values over it and reads the columns back from
// a store in memory. Output follows insertion order, so the order of the statements that fill the
// JSON is the order the user sees.
constexpr const char* kPrefsUsage =
    "usage: zeqtool prefs dump [--json]\n"
    "       zeqtool prefs defaults [--json]\n"
    "\n"
    "  dump      every preference with its registry name, value and source\n"
    "  defaults  the settings a new project would get now, column by column\n";

// One row of the dump table. fields() fills it by position in braces, so the order of these
// members matters.
struct Field {
  const char* field;
  const char* registry;  // null: kept nowhere
  // Takes the preferences at call time, so the table is not tied to one loaded set.
  std::function<json(const SystemPreferences&)> value;
};

// JSON strings must be UTF-8, so preference text in code page 437 is converted here before it goes
// into a value.
json text(std::string_view cp437) { return zeq::codepage::cp437ToUtf8(cp437); }

// Builds the table that dump prints, in output order. A preference without a row here does not
// show up in the dump.
std::vector<Field> fields() {
  std::vector<Field> f;
  auto flag = [&f](const char* name, const char* reg, int SystemPreferences::* m) {
    // The member pointer is captured by value because the stored function is called after this
    // helper has returned.
    f.push_back({name, reg, [m](const SystemPreferences& p) { return json(p.*m); }});
  };
  // Works like flag, but a Path member is read through view() and converted by text().
  auto path = [&f](const char* name, const char* reg, SystemPreferences::Path SystemPreferences::* m) {
    f.push_back({name, reg, [m](const SystemPreferences& p) { return text((p.*m).view()); }});
  };
  flag("EditFitTextInWindow", "EditFitTextInWindow", &SystemPreferences::EditFitTextInWindow);
  flag("EditOpenWindowsFull", "EditOpenWindowsFull", &SystemPreferences::EditOpenWindowsFull);
  flag("EditShowIconBar", "EditShowIconBar", &SystemPreferences::EditShowIconBar);
  flag("PrintFloatingFooter", "PrintFloatingFooter", &SystemPreferences::PrintFloatingFooter);
  flag("SuppressRepaginateOnSave", "SuppressRepaginateOnSave", &SystemPreferences::SuppressRepaginateOnSave);
  flag("SuppressAutoFormatOnOpenAndPrint", "SuppressAutoFormatOnOpenAndPrint",
       &SystemPreferences::SuppressAutoFormatOnOpenAndPrint);
  flag("ViewRetiredSections", "ViewRetiredSections", &SystemPreferences::ViewRetiredSections);
  flag("TrackTreeToList", "TrackTreeToList", &SystemPreferences::TrackTreeToList);
  flag("TrackListToTree", "TrackListToTree", &SystemPreferences::TrackListToTree);
  // With a null registry name, dump prints null for the registry and "default" for the source
  // without asking sourceOf.
  flag("viewerCheckState", nullptr, &SystemPreferences::viewerCheckState);
  flag("ShowUserNameOverUserNumber", "ShowUserNameOverUserNumber", &SystemPreferences::ShowUserNameOverUserNumber);
  flag("treeShowsProjectRoot", nullptr, &SystemPreferences::treeShowsProjectRoot);
  flag("ViewImportedSections", "ViewImportedSections", &SystemPreferences::ViewImportedSections);
  flag("AllowChanges2Imported", "AllowChanges2Imported", &SystemPreferences::AllowChanges2Imported);
  flag("ViewSectionListByDivision", "ViewSectionListByDivision", &SystemPreferences::ViewSectionListByDivision);
  flag("ViewStructuredSections", "ViewStructuredSections", &SystemPreferences::ViewStructuredSections);
  flag("DefaultViewLanguage", "DefaultViewLanguage", &SystemPreferences::DefaultViewLanguage);
  flag("ViewSectionsForTranslation", "ViewSectionsForTranslation", &SystemPreferences::ViewSectionsForTranslation);
  flag("DefaultNewProjectLanguage", "DefaultNewProjectLanguage", &SystemPreferences::DefaultNewProjectLanguage);
  flag("DefaultNewProjectHeaderLayout", "DefaultNewProjectHeaderLayout",
       &SystemPreferences::DefaultNewProjectHeaderLayout);
  flag("DefaultFiltertoPrivatePublic", "DefaultFiltertoPrivatePublic",
       &SystemPreferences::DefaultFiltertoPrivatePublic);
  flag("PrintAllSeparatorPages", "PrintAllSeparatorPages", &SystemPreferences::PrintAllSeparatorPages);
  flag("AutoOpenHeaderWindow", "AutoOpenHeaderWindow", &SystemPreferences::AutoOpenHeaderWindow);
  flag("ViewHeaderSectionLayout", "ViewHeaderSectionLayout", &SystemPreferences::ViewHeaderSectionLayout);
  flag("DefaultProjectEditor", "DefaultProjectEditor", &SystemPreferences::DefaultProjectEditor);
  flag("OpenLastProject", "OpenLastProject", &SystemPreferences::OpenLastProject);
  flag("OpenProjectWithSavedProperties", "OpenProjectWithSavedProperties",
       &SystemPreferences::OpenProjectWithSavedProperties);
  flag("OpenProjectMaximised", "OpenProjectMaximised", &SystemPreferences::OpenProjectMaximised);
  flag("AutoSaveSectionEdits", "AutoSaveSectionEdits", &SystemPreferences::AutoSaveSectionEdits);
  // The field and registry names differ here. sourceOf is asked with the second one, so the two
  // must not be swapped.
  flag("interfaceLanguage", "UILanguage", &SystemPreferences::interfaceLanguage);
  flag("ViewDebuggingData", "ViewDebuggingData", &SystemPreferences::ViewDebuggingData);
  flag("ViewSaveOverSections", "ViewSaveOverSections", &SystemPreferences::ViewSaveOverSections);
  flag("ShowDebugHeaderStatusBar", "ShowDebugHeaderStatusBar", &SystemPreferences::ShowDebugHeaderStatusBar);
  flag("ViewRemovedSections", "ViewRemovedSections", &SystemPreferences::ViewRemovedSections);
  path("AddFilePath", "AddFilePath", &SystemPreferences::AddFilePath);
  path("AddMSWordFilePath", "AddMSWordFilePath", &SystemPreferences::AddMSWordFilePath);
  path("SaveFilePath", "SaveFilePath", &SystemPreferences::SaveFilePath);
  path("OpenProjectPath", "OpenProjectPath", &SystemPreferences::OpenProjectPath);
  path("OpenSectionPath", "OpenSectionPath", &SystemPreferences::OpenSectionPath);
  path("ImportZEQ1ProjectPath", "ImportZEQ1ProjectPath", &SystemPreferences::ImportZEQ1ProjectPath);
  path("SectionEditorProgram", "SectionEditorProgram", &SystemPreferences::SectionEditorProgram);
  path("exportFolderEditor", nullptr, &SystemPreferences::exportFolderEditor);
  path("exportFolderWord", nullptr, &SystemPreferences::exportFolderWord);
  path("exportFolderExternal", nullptr, &SystemPreferences::exportFolderExternal);
  // Neither an int nor a Path member, so neither helper fits and the row brings its own reader.
  f.push_back({"FileListColumnOrderIndices", "FileListColumnOrderIndices",
               [](const SystemPreferences& p) { return json(p.FileListColumnOrderIndices); }});
  flag("FirstTimeIn", "FirstTimeIn", &SystemPreferences::FirstTimeIn);
  return f;
}

// Anything other than the per-user and machine-wide sources is shown as "default".
const char* sourceName(zeq::SettingSource s) {
  switch (s) {
    case zeq::SettingSource::PerUser: return "per-user";
    case zeq::SettingSource::MachineWide: return "machine-wide";
    default: return "default";
  }
}

json environmentOf(const SystemPreferences& p) {
  return json{{"workingFolder", text(p.workingFolder.view())},
              {"programFolder", text(p.programFolder.view())},
              {"documentsFolder", text(p.documentsFolder.view())},
              {"programFilesFolder", text(p.programFilesFolder.view())},
              {"windowsFolder", text(p.windowsFolder.view())},
              {"systemDrive", text(p.systemDrive.view())},
              {"windowsClass", p.windowsClass}};
}

// Plain text knows three shapes: an array of objects becomes a heading with one line per row, an
// object becomes a heading with one line per pair, and anything else becomes a single "key =
// value" line.
void print(const json& j, bool asJson) {
  if (asJson) {
    // The replace handler puts a replacement character in place of invalid UTF-8, where the
    // default handler would throw. The false argument leaves non-ASCII characters unescaped.
    std::printf("%s\n", j.dump(2, ' ', false, json::error_handler_t::replace).c_str());
    return;
  }
  std::string out;
  for (const auto& [key, value] : j.items()) {
    // The empty test must come before value[0], which may not be used on an empty array. An empty
    // array falls through to the last branch and prints as "key = []".
    if (value.is_array() && !value.empty() && value[0].is_object()) {
      out += key + "\n";
      for (const auto& row : value) {
        // This space and the one before each pair indent the row by two, as in "  column=X value=1
        // from=source".
        std::string line = " ";
        // Strings are taken out directly because dump() would put quotes round them; numbers and
        // null go through dump().
        for (const auto& [k, v] : row.items())
          line += " " + k + "=" + (v.is_string() ? v.get<std::string>() : v.dump());
        out += line + "\n";
      }
    } else if (value.is_object()) {
      out += key + "\n";
      for (const auto& [k, v] : value.items())
        out += "  " + k + " = " + (v.is_string() ? v.get<std::string>() : v.dump()) + "\n";
    } else {
      out += key + " = " + (value.is_string() ? value.get<std::string>() : value.dump()) + "\n";
    }
  }
  std::fputs(out.c_str(), stdout);
}

int dump(bool asJson) {
  zeq::AppOptions options;
  options.settings = true;
  options.saveSettingsAtExit = false;
  zeq::AppContext context(options);
  // Refers into the context, so the context must stay alive until the last use of s.
  zeq::SYSIO& s = *context.sysio();
  json prefs = json::array();
  for (const Field& f : fields()) {
    prefs.push_back({{"field", f.field},
                     {"registry", f.registry ? json(f.registry) : json(nullptr)},
                     {"value", f.value(s.prefs)},
                     {"source", f.registry ? sourceName(s.sourceOf(f.registry)) : "default"}});
  }
  json env = environmentOf(s.prefs);
  env["hostClass"] = s.prefs.windowsClass;
  std::string user;
  s.getUserOnComputer(user);
  env["userOnComputer"] = text(user);
  print(json{{"preferences", prefs}, {"environment", env}}, asJson);
  return 0;
}

// Names the source for the same value that defaults() branches on; a value other than 1 or 2 means
// that no source was read.
const char* sourceOfSettings(int saved) {
  switch (saved) {
    case 1: return "Settings\\Project";
    case 2: return "data source";
    default: return "built-in";
  }
}

int defaults(bool asJson) {
  zeq::AppOptions options;
  options.settings = true;
  options.saveSettingsAtExit = false;
  zeq::AppContext context(options);
  zeq::SYSIO& s = *context.sysio();
  const SystemPreferences& p = s.prefs;

  // Only a stored language of 1 gives 1; a stored 2, for example, gives 0.
  zeq::ProjectHeader header = zeq::ProjectHeader::defaults(0, p.DefaultNewProjectLanguage == 1 ? 1 : 0,
                                                           static_cast<std::uint8_t>(p.DefaultNewProjectHeaderLayout));
  json out;
  // Filled by the reader that runs below, and tested for each column at the end to tell "source"
  // from "built-in".
  zeq::ProjectDefaultColumnSet applied;
  int saved = p.OpenProjectWithSavedProperties;
  int stored = 0;
  // A stored 3 that loaded as 0: the data source could not be reached at start-up.
  if (saved == 0 && s.readProfileInt(zeq::kSettingsSection, "OpenProjectWithSavedProperties", stored) && stored == 3) {
    // The read goes into a copy, so header keeps the built-in values that are reported further
    // down.
    zeq::ProjectHeader probe = header;
    zeq::SystemDefaultsRead r = zeq::readSystemDefaults(s.systemDefaultsSource, probe);
    out["dataSource"] = {
        {"name", s.systemDefaultsSource},
        {"reached", false},
        {"diagnostic", r.diagnostic.empty() ? json(r.rc == 0 ? "the table holds no row" : "") : json(r.diagnostic)},
        {"fallback", "built-in"}};
  }
  // At most one source is read: 1 takes the registry, 2 the data source, and any other value
  // leaves the header as built.
  if (saved == 1) {
    zeq::RegistryProjectDefaults registrySource(s);
    applied = zeq::readProjectDefaults(header, registrySource);
  } else if (saved == 2) {
    zeq::SystemDefaultsRead r = zeq::readSystemDefaults(s.systemDefaultsSource, header);
    applied = r.applied;
    // Only a negative rc adds this entry. It is inserted before "source", so it also comes first
    // in the output.
    if (r.rc < 0)
      out["dataSource"] = {{"name", s.systemDefaultsSource}, {"reached", false}, {"diagnostic", r.diagnostic}};
  }
  out["source"] = sourceOfSettings(saved);
  // Read after the source has been applied, so these three show the resulting header and not the
  // starting one.
  out["title"] = text(header.title.view());
  out["language"] = header.language;
  out["layoutKind"] = header.defaultHeaderLayout;

  // Each column's value as the project holds it, in the column's own form: the header
  // is stored into a registry kept in memory (a batch that is never saved).
  zeq::registry::Store scratch("", true);
  // Must come before storeProjectDefaults writes anything; nothing in this function ends the
  // batch.
  scratch.beginBatch();
  // A second SYSIO over the scratch store keeps the header's columns apart from the settings held
  // by s, from which it borrows only the notices and the environment.
  zeq::SYSIO writer(scratch, nullptr, s.notices(), s.env());
  zeq::storeProjectDefaults(writer, header);
  json columns = json::array();
  // Columns numbered below ProjectPFlagsSet are left out. The same index serves the name table and
  // the applied set, so both must keep the same numbering.
  for (int c = zeq::pdcol::ProjectPFlagsSet; c < zeq::kProjectDefaultColumnCount; ++c) {
    const char* name = zeq::ProjectDefaultColumns[c].name;
    auto v = scratch.get(zeq::kProjectDefaultsSection, name);
    // Stays null when the store step left no value under this column's name.
    json value = nullptr;
    // A Dword becomes a JSON number; any other type is shown as converted text.
    if (v) value = v->type == zeq::registry::Type::Dword ? json(v->dword) : text(v->text);
    columns.push_back({{"column", name}, {"value", value}, {"from", applied.test(c) ? "source" : "built-in"}});
  }
  out["columns"] = columns;
  print(out, asJson);
  return 0;
}

}  // namespace

// Returns 0 for help and 2 for wrong usage; otherwise the status comes from the subcommand.
int runPrefs(int argc, char** argv) {
  std::vector<std::string_view> args(argv, argv + argc);
  bool asJson = false;
  std::string_view command;
  for (auto a : args) {
    // Arguments are taken in order, so help wins over an unknown subcommand before it, but not
    // over a surplus argument that was already refused.
    if (isHelpOption(a)) {
      std::fputs(kPrefsUsage, stdout);
      return 0;
    }
    // Accepted before or after the subcommand, and repeating it changes nothing.
    if (a == "--json") {
      asJson = true;
    } else if (command.empty()) {
      // The name is checked only after the loop, so a mistyped option such as "--jsn" given first
      // lands here and is then refused as an unknown subcommand.
      command = a;
    } else {
      // The copy into a std::string supplies the terminating null that %s needs and a string_view
      // does not promise.
      std::fprintf(stderr, "zeqtool: unexpected argument '%s'\n%s", std::string(a).c_str(), kPrefsUsage);
      return 2;
    }
  }
  if (command == "dump") return dump(asJson);
  if (command == "defaults") return defaults(asJson);
  std::fprintf(stderr, "zeqtool: %s\n%s", command.empty() ? "no prefs subcommand given" : "unknown prefs subcommand",
               kPrefsUsage);
  return 2;
}

}  // namespace zeqtool
