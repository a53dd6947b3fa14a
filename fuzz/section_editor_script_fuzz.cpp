// Any bytes as a stand-in editor script: read into rules or refused with the line that is
// wrong, never anything else; the rules found for a transaction are the script's own.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "tools/section_editor/editor_script.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zeq::section_editor;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<EditorScript> script = parseEditorScript(
      text,
      [](const std::string&, std::string& out) {
        out = "\0replaced\r\n";
        return true;
      },
      error);
  if (!script) {
    require(error.rfind("line ", 0) == 0);
    return 0;
  }
  require(script->refuseConnects >= 0);
  for (const ScriptRule& rule : script->rules) {
    require(!rule.name.empty());
    const ScriptRule* found = script->find(rule.kind, rule.name == "*" ? "/ANY" : rule.name);
    require(found != nullptr && found->kind == rule.kind);
    for (const ScriptAction& a : rule.actions) {
      require(a.line >= 1 && a.milliseconds >= 0 && a.level >= 0 && a.level <= 11);
      if (a.kind == ScriptAction::Kind::setLine) require(a.row >= 1);
    }
  }
  return 0;
}
