/*
 * Builds the path of a language's string bundle and hands out one shared, lazily loaded
 * EditorTexts per language.
 */
#include "tools/section_editor/editor_texts.hpp"

#include "platform/environment/environment.hpp"
#include "store/settings_store.hpp"

namespace zeq::section_editor {

std::string editorBundlePath(const std::string& programFolder, bool french) {
  std::string folder = programFolder;
  // "data" and "data/" both give "data/ZEQEdtE.strings"; an empty folder gives the bare file name.
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder + (french ? "ZEQEdtF.strings" : "ZEQEdtE.strings");
}

const EditorTexts& EditorTexts::of(bool french) {
  // The first call loads both languages; neither object is deleted, so references stay valid until
  // exit.
  static const EditorTexts* const texts[2] = {
      [] {
        auto* t = new EditorTexts(false);
        t->load(editorBundlePath(programFolderOf(environment::systemEnvironment()), false));
        return t;
      }(),
      [] {
        auto* t = new EditorTexts(true);
        t->load(editorBundlePath(programFolderOf(environment::systemEnvironment()), true));
        return t;
      }(),
  };
  return *texts[french ? 1 : 0];
}

}  // namespace zeq::section_editor
