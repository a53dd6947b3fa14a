/*
 * Parses the text of an editor script into settings and rules, and finds the rule that fits a
 * transaction. The parser goes line by line: a setting is stored at once, an "on" line opens a
 * rule, and each action line is appended to the rule opened last. The first bad line ends the
 * parse with its number in the message, and no partial script is returned. Finding a rule
 * afterwards is a plain search in script order.
 */
#include "tools/section_editor/editor_script.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace zeq::section_editor {

const char* const kScriptGrammar =
    "A script is read line by line; blank lines and lines starting with \"#\" are skipped.\n"
    "  refuse-connects N          refuse the first N connects to a section's topic\n"
    "  end-answer yes|no|cancel   the answer to \"Save changes?\" when the program ends a\n"
    "                             run that holds changes (without it: cancel)\n"
    "  recovery take|drop         the answer to a recovery file's offer at /FILEOPEN\n"
    "                             (without it nothing is offered; the file stays)\n"
    "  on KIND NAME               a rule: the actions after it, up to the next \"on\", are\n"
    "                             what the editor does when it receives that transaction\n"
    "                             KIND: poke, execute, request, advise-start, advise-stop\n"
    "                             NAME: the item, or the command's first word; * for any\n"
    "The first rule that matches is used. Its actions run in order; a rule without\n"
    "\"answer\" or \"default\" answers done after its last action.\n"
    "  answer done|refused|busy|never   the transaction's answer, given here\n"
    "  answer late MS             answered done MS milliseconds from here (the actions go on)\n"
    "  default                    what the editor does without a script, answer included\n"
    "  replace FILE               the data file's bytes become FILE's (a path relative to\n"
    "                             the script's folder), saved as a save is\n"
    "  set-line N LEVEL [TEXT]    line N (1-based; one past the last adds a line) gets the\n"
    "                             level (0-11) and the text (UTF-8), and the file is saved\n"
    "  hold-line N LEVEL [TEXT]   the same change, held unsaved as a user's typing is\n"
    "  report ITEM [DATA]         advise data of ITEM: DATA, else the page count, the width\n"
    "                             and the character size (\"%4.4d%3.3d%3.3d\"); for\n"
    "                             /DOSAVEEXIT and /DODISCARD the data file is closed first\n"
    "  wait-ack                   nothing further until the last report was acknowledged\n"
    "  pause MS                   nothing further of this section for MS milliseconds\n"
    "  disconnect                 end the conversation; the section's file closes\n"
    "  exit                       end the program\n"
    "Saves and reports wait for the acknowledgement of the report before them.\n";

namespace {

// Read in both directions: the parser looks up the kind by its word, transactionWord the word by
// its kind. A new kind needs its entry here to be usable in a script.
constexpr std::array<std::pair<TransactionKind, std::string_view>, 5> kKindWords = {{
    {TransactionKind::poke, "poke"},
    {TransactionKind::execute, "execute"},
    {TransactionKind::request, "request"},
    {TransactionKind::adviseStart, "advise-start"},
    {TransactionKind::adviseStop, "advise-stop"},
}};

// The line's words, split at blanks and tabs; `rest[i]` is the text from word i on.
struct Words {
  std::vector<std::string_view> words;
  std::vector<std::string_view> rest;
};

Words splitWords(std::string_view line) {
  Words w;
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size()) break;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    w.words.push_back(line.substr(at, end - at));
    w.rest.push_back(line.substr(at));
    at = end;
  }
  return w;
}

// True only when the entire word is a decimal number within [low, high]: "12x" stops before its
// end and fails, as does a value too big for long long. `out` may already hold the number when the
// range check fails, so use it only after true.
bool number(std::string_view word, long long low, long long high, long long& out) {
  const auto r = std::from_chars(word.data(), word.data() + word.size(), out);
  return r.ec == std::errc() && r.ptr == word.data() + word.size() && out >= low && out <= high;
}

// Without a blank, find gives npos and substr returns the whole text.
std::string_view firstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

}  // namespace

std::string_view transactionWord(TransactionKind kind) {
  for (const auto& [k, word] : kKindWords)
    if (k == kind) return word;
  // Reached only for a kind the table lacks.
  return {};
}

// Goes by the kind of action, so "answer late" and "answer never" count as answering too.
bool ScriptRule::answers() const {
  return std::any_of(actions.begin(), actions.end(), [](const ScriptAction& a) {
    return a.kind == ScriptAction::Kind::answer || a.kind == ScriptAction::Kind::standard;
  });
}

// For an execute, "/FILEOPEN a b" is looked up as "/FILEOPEN"; other kinds compare the name whole.
// Order decides: a "*" rule placed first hides the later rules of its kind. The result points into
// `rules` and holds only while that vector is unchanged; null means no rule fits.
const ScriptRule* EditorScript::find(TransactionKind kind, std::string_view name) const {
  const std::string_view key = kind == TransactionKind::execute ? firstWord(name) : name;
  for (const ScriptRule& r : rules)
    if (r.kind == kind && (r.name == "*" || r.name == key)) return &r;
  return nullptr;
}

std::optional<EditorScript> parseEditorScript(std::string_view text, const ScriptFileReader& readFile,
                                              std::string& error) {
  EditorScript script;
  int lineNumber = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // For a last line without a newline this lands past the end of the text, which ends the loop.
    at = end + 1;
    // Counted before blank and comment lines are skipped, so messages give the line as a text
    // editor shows it.
    ++lineNumber;
    // Takes scripts with CR LF line ends; otherwise the CR would stick to the last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const Words w = splitWords(line);
    // Judged by the first word, so an indented "#" starts a comment as well.
    if (w.words.empty() || w.words[0].front() == '#') continue;

    // Returning nullopt lets each `return fail(...)` set the message and end the parse in one
    // statement.
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNumber) + ": " + why;
      return std::nullopt;
    };
    const std::string_view verb = w.words[0];
    const std::size_t count = w.words.size();
    long long n = 0;

    if (verb == "refuse-connects") {
      if (count != 2 || !number(w.words[1], 0, 1'000'000, n)) return fail("refuse-connects takes a count");
      script.refuseConnects = static_cast<int>(n);
      continue;
    }
    if (verb == "end-answer" || verb == "recovery") {
      const bool endAnswer = verb == "end-answer";
      // A missing or surplus word becomes an empty answer, which matches none of the choices and
      // so fails below.
      const std::string_view how = count == 2 ? w.words[1] : std::string_view();
      ScriptChoice c = ScriptChoice::unset;
      if (how == (endAnswer ? "yes" : "take")) c = ScriptChoice::yes;
      if (how == (endAnswer ? "no" : "drop")) c = ScriptChoice::no;
      // "cancel" belongs to end-answer alone; "recovery cancel" is refused.
      if (endAnswer && how == "cancel") c = ScriptChoice::cancel;
      if (c == ScriptChoice::unset)
        return fail(endAnswer ? "end-answer takes yes, no or cancel" : "recovery takes take or drop");
      (endAnswer ? script.endAnswer : script.recovery) = c;
      // Given twice, the later line replaces the earlier one.
      continue;
    }
    if (verb == "on") {
      if (count != 3) return fail("on takes a transaction kind and a name");
      const auto k =
          std::find_if(kKindWords.begin(), kKindWords.end(), [&](const auto& p) { return p.second == w.words[1]; });
      if (k == kKindWords.end()) return fail("unknown transaction kind \"" + std::string(w.words[1]) + "\"");
      // The rule starts without actions and may stay so; it still matches and keeps later rules
      // from being reached.
      script.rules.push_back({k->first, std::string(w.words[2]), {}});
      continue;
    }
    // The settings above have already continued, so they may stand anywhere, even between a rule's
    // actions, without closing that rule.
    if (script.rules.empty()) return fail("\"" + std::string(verb) + "\" outside a rule (an \"on\" line comes first)");

    ScriptAction a;
    a.line = lineNumber;
    using Kind = ScriptAction::Kind;
    using Answer = ScriptAction::Answer;
    if (verb == "answer") {
      a.kind = Kind::answer;
      const std::string_view how = count >= 2 ? w.words[1] : std::string_view();
      // A delay outside 0 to 600000 ms (ten minutes) fails this condition and ends in the general
      // message below.
      if (how == "late" && count == 3 && number(w.words[2], 0, 600'000, n)) {
        a.answer = Answer::late;
        a.milliseconds = static_cast<int>(n);
      } else if (count == 2 && how == "done") {
        a.answer = Answer::done;
      } else if (count == 2 && how == "refused") {
        a.answer = Answer::refused;
      } else if (count == 2 && how == "busy") {
        a.answer = Answer::busy;
      } else if (count == 2 && how == "never") {
        a.answer = Answer::never;
      } else {
        return fail("answer takes done, refused, busy, never or late MS");
      }
    } else if (verb == "default" && count == 1) {
      a.kind = Kind::standard;
    } else if (verb == "replace" && count >= 2) {
      a.kind = Kind::replace;
      // Taken from `rest`, so a path may contain blanks; trailing blanks belong to it too.
      const std::string path(w.rest[1]);
      // The file is read during the parse and its bytes stay in the action, so a missing file
      // fails here rather than in the middle of a run.
      if (!readFile || !readFile(path, a.bytes)) return fail("cannot read \"" + path + "\"");
    } else if ((verb == "set-line" || verb == "hold-line") && count >= 3) {
      a.kind = verb == "set-line" ? Kind::setLine : Kind::holdLine;
      if (!number(w.words[1], 1, 1'000'000, n)) return fail(std::string(verb) + " takes a line number from 1");
      // Stored before the level is parsed, because that call reuses `n`. Only the range is checked
      // here, not whether the section has such a line.
      a.row = static_cast<std::size_t>(n);
      if (!number(w.words[2], 0, 11, n)) return fail(std::string(verb) + " takes a level from 0 to 11");
      a.level = static_cast<int>(n);
      // With three words the text stays empty, which gives an empty line at that level.
      if (count >= 4) a.text = std::string(w.rest[3]);
    } else if (verb == "report" && count >= 2) {
      a.kind = Kind::report;
      a.item = std::string(w.words[1]);
      // Left unset without DATA, so the editor's own data can be told from data the script gives.
      if (count >= 3) a.data = std::string(w.rest[2]);
    } else if (verb == "wait-ack" && count == 1) {
      a.kind = Kind::waitAck;
    } else if (verb == "pause" && count == 2 && number(w.words[1], 0, 600'000, n)) {
      a.kind = Kind::pause;
      a.milliseconds = static_cast<int>(n);
    } else if (verb == "disconnect" && count == 1) {
      a.kind = Kind::disconnect;
    } else if (verb == "exit" && count == 1) {
      a.kind = Kind::exit;
    } else {
      // A known action with the wrong number of words also ends here, since its branch tests the
      // count.
      return fail("cannot read \"" + std::string(line) + "\"");
    }
    // The check before the actions made sure there is a rule for back() to return.
    script.rules.back().actions.push_back(std::move(a));
  }
  return script;
}

}  // namespace zeq::section_editor
