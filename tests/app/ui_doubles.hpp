#pragma once
// Recording doubles of the ports the interactive cores drive.

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/doc_templates.hpp"
#include "app/shell/user_dialogs.hpp"
#include "platform/shell/shell.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui::testing {

struct RecordingShell final : shell::Shell {
  struct Call {
    std::string program;
    std::vector<std::string> args;
    bool wait = true;
  };
  shell::RunResult run(const std::string& program, const std::vector<std::string>& args, bool wait,
                       const std::string&) override {
    calls.push_back({program, args, wait});
    shell::RunResult r;
    r.error = missingPrograms.count(program) ? ENOENT : startError;
    if (wait) r.exitStatus = exitStatus;
    return r;
  }
  shell::RunResult start(const std::string& program, const std::vector<std::string>& args,
                         std::function<void(int)> ended) override {
    shell::RunResult r = run(program, args, false, {});
    if (r.error == 0 && endsWith && ended) ended(*endsWith);
    return r;
  }
  int execute(const std::string& verb, const std::string& file, const std::string&, const std::string&) override {
    calls.push_back({"execute " + verb, {file}});
    return 42;
  }
  std::vector<Call> calls;
  std::map<std::string, int> missingPrograms;
  int startError = 0;  // the errno of a start that fails for another reason
  int exitStatus = 0;  // of a program waited for
  // The status a program started to be watched ends with, told at once; none: it runs on.
  std::optional<int> endsWith;
};

struct RecordingNotices final : UserNotices {
  struct Shown {
    int id = 0;
    std::vector<std::string> args;
    std::string text;
  };
  void information(int id, const std::vector<std::string>& args) override { shown.push_back({id, args, {}}); }
  void notice(int id, const std::vector<std::string>& args, NoticeIcon) override { shown.push_back({id, args, {}}); }
  void warning(const std::string& text, const std::string&, NoticeIcon) override { shown.push_back({0, {}, text}); }
  void fileError(const std::string& path, int code) override {
    shown.push_back({0, {path}, "file error " + std::to_string(code)});
  }
  const strings::StringBundle* strings() const override { return bundle; }
  std::vector<Shown> shown;
  const strings::StringBundle* bundle = nullptr;  // the language the texts are told in; null: English
};

// Questions answered so that nothing more happens: OK, the set yes/no answer (No unless
// set), No to saving, Ignore, no Save As; every text asked is kept.
struct QuietQuestions final : UserQuestions {
  void message(const std::string& text, MessageIcon) override { asked.push_back(text); }
  bool okCancel(const std::string& text, MessageIcon) override {
    asked.push_back(text);
    return true;
  }
  bool yesNo(const std::string& text, MessageIcon) override {
    asked.push_back(text);
    if (yesAnswers.empty()) return false;
    const bool yes = yesAnswers.front();
    yesAnswers.erase(yesAnswers.begin());
    return yes;
  }
  SaveAnswer askToSave(const std::string&) override { return SaveAnswer::No; }
  RetryAnswer abortRetryIgnore(const std::string&, MessageIcon, int) override { return RetryAnswer::Ignore; }
  bool promptSaveAs(const std::string&, const std::string&, std::string&) override { return false; }
  std::vector<std::string> asked;
  std::vector<bool> yesAnswers;  // the answers of the yes/no questions in turn
};

struct RecordingShower final : DialogShower {
  struct Box {
    std::string text, caption;
    MessageIcon icon;
    Buttons buttons;
    int defaultButton;
  };
  Answer show(const std::string& text, const std::string& caption, MessageIcon icon, Buttons buttons,
              int defaultButton) override {
    boxes.push_back({text, caption, icon, buttons, defaultButton});
    return answer;
  }
  bool promptSave(const std::string& proposed, const std::string& filter, std::string& chosen) override {
    prompts.push_back({proposed, filter});
    if (!pick) return false;
    chosen = *pick;
    return true;
  }
  bool promptOpen(const std::string& title, const std::string& filter, const PromptStart& start,
                  std::string& chosen) override {
    openPrompts.push_back({title, filter, start.folder, start.fileName, std::to_string(start.filterIndex)});
    if (!pick) return false;
    chosen = *pick;
    return true;
  }
  std::vector<Box> boxes;
  std::vector<std::pair<std::string, std::string>> prompts;
  std::vector<std::vector<std::string>> openPrompts;  // title, filter, folder, file name, index
  Answer answer = Answer::ok;
  std::optional<std::string> pick;
};

// Document strings as the shipped bundle writes them.
struct FixedStrings final : DocumentStringSource {
  FixedStrings() {
    add(129, "Projects (*.spp)", ".spp");
    add(132, "Projects of the previous generation (*.prj)", ".prj");
    add(130, "English sections (*.mas)", ".mas");
    add(131, "French sections (*.mas)", ".mas");
    add(133, "Text files (*.txt)", ".txt");
    add(134, "", "");
    add(135, "All files (*.*)", ".*");
    add(136, "Master or section files (*.mas, *.doc)", ".mas;.doc");
  }
  void add(int id, std::string filterName, std::string extension) {
    DocumentStrings s;
    s.templateId = id;
    s.docName = "doc " + std::to_string(id);
    s.filterName = std::move(filterName);
    s.filterExtension = std::move(extension);
    strings[id] = s;
  }
  const DocumentStrings* documentStrings(int id) const override {
    auto it = strings.find(id);
    return it == strings.end() ? nullptr : &it->second;
  }
  std::map<int, DocumentStrings> strings;
};

struct RecordingDocuments final : DocumentManagerPort {
  void registerTemplates(const std::vector<DocTemplate>& templates) override {
    for (const DocTemplate& t : templates) registered.push_back({t.id, t.registered});
  }
  bool openDocument(int templateId, const std::string& path) override {
    opened.push_back({templateId, path});
    templatesWhenUsed.push_back(registered.size());
    return openSucceeds;
  }
  bool newDocument(int templateId) override {
    created.push_back(templateId);
    templatesWhenUsed.push_back(registered.size());
    return true;
  }
  std::vector<std::pair<int, bool>> registered;  // id, registered (false: a filter source)
  std::vector<std::pair<int, std::string>> opened;
  std::vector<int> created;
  std::vector<std::size_t> templatesWhenUsed;  // how many templates it had at each open or new
  bool openSucceeds = true;
};

}  // namespace zeq::ui::testing
