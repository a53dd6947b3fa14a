#pragma once
// The script of the stand-in editor's scripted mode: rules keyed on the transactions it
// receives, each a list of actions run in order. kScriptGrammar is the grammar as the
// program's --help and docs/editing-run.md give it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeq::section_editor {

extern const char* const kScriptGrammar;

enum class TransactionKind { poke, execute, request, adviseStart, adviseStop };

// The word a script names a transaction kind with ("poke", "execute", ...).
std::string_view transactionWord(TransactionKind kind);

struct ScriptAction {
  enum class Kind {
    answer,      // the transaction's answer
    standard,    // what the editor does without a script ("default")
    replace,     // the data file's bytes replaced
    setLine,     // one line changed (or added after the last)
    holdLine,    // the same, held unsaved
    report,      // advise data of an item
    waitAck,     // until the last report's acknowledgement
    pause,       // nothing further for a while
    disconnect,  // the conversation ended
    exit,        // the program ended
  };
  enum class Answer { done, refused, busy, late, never };

  Kind kind = Kind::answer;
  int line = 0;  // in the script, for messages
  Answer answer = Answer::done;
  int milliseconds = 0;  // late, pause
  std::string bytes;     // replace: the new file
  std::size_t row = 0;   // setLine: 1-based
  int level = 0;
  std::string text;                 // setLine: UTF-8
  std::string item;                 // report
  std::optional<std::string> data;  // report: none for the editor's own data
};

struct ScriptRule {
  TransactionKind kind = TransactionKind::execute;
  std::string name;  // an item, a command's first word, or "*" for any
  std::vector<ScriptAction> actions;
  // Whether the actions give the answer themselves (an answer or the default handling).
  bool answers() const;
};

// A scripted answer to one of the editor's questions.
enum class ScriptChoice { unset, yes, no, cancel };

struct EditorScript {
  int refuseConnects = 0;
  // "Save changes?" before the program ends a run; a recovery file's offer (yes: take it).
  ScriptChoice endAnswer = ScriptChoice::unset;
  ScriptChoice recovery = ScriptChoice::unset;
  std::vector<ScriptRule> rules;

  // The first rule for the transaction: `name` is the item, or the whole command text,
  // whose first word is matched.
  const ScriptRule* find(TransactionKind kind, std::string_view name) const;
};

// Reads the bytes of a file a "replace" names (relative to the script's folder); false
// when it cannot.
using ScriptFileReader = std::function<bool(const std::string& path, std::string& out)>;

// The script, or none with `error` naming the line and what is wrong with it.
std::optional<EditorScript> parseEditorScript(std::string_view text, const ScriptFileReader& readFile,
                                              std::string& error);

}  // namespace zeq::section_editor
