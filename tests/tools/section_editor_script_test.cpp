// The stand-in editor's script: rules keyed on the transactions received, their actions
// in order, and the lines it refuses with their line number.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tools/section_editor/editor_script.hpp"

namespace {

using zeq::section_editor::EditorScript;
using zeq::section_editor::ScriptAction;
using zeq::section_editor::TransactionKind;
using Kind = ScriptAction::Kind;
using Answer = ScriptAction::Answer;

// Files a "replace" may name, by the path as written.
std::optional<EditorScript> parse(const std::string& text, std::string& error,
                                  std::map<std::string, std::string> files = {{"new.mas", "new bytes"}}) {
  // The reader works on its own copy of the map, so no test here touches the disk. A path that is
  // not a key returns false, which is how "missing.mas" becomes a refused "replace" further down.
  return zeq::section_editor::parseEditorScript(
      text,
      [files](const std::string& path, std::string& out) {
        auto it = files.find(path);
        if (it == files.end()) return false;
        out = it->second;
        return true;
      },
      error);
}

TEST(EditorScript, ReadsRulesAndTheirActionsInOrder) {
  std::string error;
  const std::optional<EditorScript> script = parse(
      "# a batch run that answers late\n"
      "refuse-connects 3\n"
      "\n"
      "on execute /STDSCHECK\n"
      "  replace new.mas\n"
      "  set-line 4 2 A new line, with  blanks\r\n"
      "  report /DOSAVE\n"
      "  report /DODISCARD 0012066011\n"
      "  wait-ack\n"
      "  answer late 250\n"
      "  pause 100\n"
      "  disconnect\n"
      "on poke *\n"
      "\tanswer busy\n"
      "on request /GETPAGECNT\n"
      "  default\n"
      "  exit\n",
      error);
  // Stops the test here on a refused script, since the lines below dereference the optional.
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->refuseConnects, 3);
  ASSERT_EQ(script->rules.size(), 3u);

  const auto& actions = script->rules[0].actions;
  ASSERT_EQ(actions.size(), 8u);
  EXPECT_EQ(actions[0].kind, Kind::replace);
  // The action holds the file's contents, not its path: the reader is called while the script is
  // parsed.
  EXPECT_EQ(actions[0].bytes, "new bytes");
  EXPECT_EQ(actions[1].kind, Kind::setLine);
  EXPECT_EQ(actions[1].row, 4u);
  EXPECT_EQ(actions[1].level, 2);
  // The text is the rest of the line after the level. Its double blank stays, and the carriage
  // return before the line feed is dropped.
  EXPECT_EQ(actions[1].text, "A new line, with  blanks");
  EXPECT_EQ(actions[2].kind, Kind::report);
  EXPECT_EQ(actions[2].item, "/DOSAVE");
  // A report without a second word has no data, which differs from one whose data is text; the
  // leading zeros below are kept.
  EXPECT_FALSE(actions[2].data);
  EXPECT_EQ(actions[3].data, "0012066011");
  EXPECT_EQ(actions[4].kind, Kind::waitAck);
  EXPECT_EQ(actions[5].answer, Answer::late);
  EXPECT_EQ(actions[5].milliseconds, 250);
  EXPECT_EQ(actions[6].kind, Kind::pause);
  EXPECT_EQ(actions[7].kind, Kind::disconnect);
  EXPECT_EQ(actions[7].line, 12);
  EXPECT_TRUE(script->rules[0].answers());

  EXPECT_EQ(script->rules[1].actions[0].answer, Answer::busy);
  EXPECT_EQ(script->rules[2].actions[0].kind, Kind::standard);
  // "default" counts as an answer just as "answer late" does; a rule with only a "pause" does not,
  // as the next test shows.
  EXPECT_TRUE(script->rules[2].answers());
  EXPECT_EQ(script->rules[2].actions[1].kind, Kind::exit);
}

TEST(EditorScript, FindsTheFirstRuleForATransaction) {
  std::string error;
  const std::optional<EditorScript> script = parse(
      "on execute /PRINTDOCUMENT\n  answer refused\n"
      "on execute *\n  answer busy\n"
      "on poke /SETPAGEWIDTH\n  pause 5\n",
      error);
  ASSERT_TRUE(script) << error;
  // A command is matched by its first word.
  EXPECT_EQ(script->find(TransactionKind::execute, "/PRINTDOCUMENT Y N 2 5"), &script->rules[0]);
  // This word merely begins with the first rule's command, so that rule is passed over and "on
  // execute *" takes it.
  EXPECT_EQ(script->find(TransactionKind::execute, "/PRINTDOCUMENTSERIES N N 0 0"), &script->rules[1]);
  EXPECT_EQ(script->find(TransactionKind::poke, "/SETPAGEWIDTH"), &script->rules[2]);
  EXPECT_FALSE(script->rules[2].answers());
  // A poke's item is compared whole, unlike a command, so the added " 650" defeats the match. The
  // "*" rule is for execute only, which leaves nothing to find.
  EXPECT_EQ(script->find(TransactionKind::poke, "/SETPAGEWIDTH 650"), nullptr);
  EXPECT_EQ(script->find(TransactionKind::request, "/SETPAGEWIDTH"), nullptr);
}

TEST(EditorScript, RefusesWhatItCannotReadNamingTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"report /DOSAVE\n", "line 1"},
      {"on execute\n", "line 1"},
      {"on click /FILEOPEN\n", "click"},
      {"on execute /FILEOPEN\n  answer sometimes\n", "line 2"},
      {"on execute /FILEOPEN\n  answer late\n", "line 2"},
      {"on execute /FILEOPEN\n  answer late -5\n", "line 2"},
      {"on execute /FILEOPEN\n  pause soon\n", "line 2"},
      {"on execute /FILEOPEN\n  set-line 0 1 x\n", "line 2"},
      {"on execute /FILEOPEN\n  set-line 1 12 x\n", "level"},
      {"on execute /FILEOPEN\n\n  replace missing.mas\n", "line 3"},
      {"on execute /FILEOPEN\n  exit now\n", "line 2"},
      {"refuse-connects many\n", "line 1"},
  };
  for (const auto& [text, told] : cases) {
    // A fresh string for each case, so an earlier message cannot satisfy a later check.
    std::string error;
    EXPECT_FALSE(parse(text, error)) << text;
    EXPECT_NE(error.find(told), std::string::npos) << text << " -> " << error;
  }
}

}  // namespace
