// Any bytes as a structured master in memory: the tokenizer reads them to the end, as the
// parser does, taking the pending text with every token. Buffer input reads no file
// entity, so nothing here touches the file system. Nothing may crash, hang or break
// the tokenizer's promises.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/sgml_tokenizer.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  zeq::TagServr tokenizer;
  require(tokenizer.setBufferLevel(input) == 1);
  zeq::TokenKind kind{};
  std::string name;
  // Every token takes at least one character of the input, or stands for an automatic
  // standref tag pair around a number of it: a longer stream means the tokenizer loops.
  const std::size_t most = 3 * size + 16;
  std::size_t tokens = 0;
  while (tokenizer.getTag(kind, name) == 1) {
    require(++tokens <= most);
    require(name.size() <= zeq::TagServr::kMaxNameLength);
    require(tokenizer.attributes().size() <= zeq::TagServr::kMaxAttributes);
    for (const zeq::AttributeSlot& a : tokenizer.attributes())
      require(a.name.size() <= zeq::TagServr::kMaxAttributeText && a.value.size() <= zeq::TagServr::kMaxAttributeText);
    require(tokenizer.level() >= 1 && tokenizer.level() <= zeq::TagServr::kMaxLevels);
    require(tokenizer.closingTagsDue() >= 0);
    tokenizer.clearPendingText();
  }
  require(tokenizer.getTag(kind, name) == 0);
  require(tokenizer.readError() == 0);
  require(!tokenizer.hasCarry());
  for (const auto& [entity, path] : tokenizer.entityMap())
    require(entity.size() <= zeq::TagServr::kMaxEntityName && path.size() <= zeq::TagServr::kMaxEntityPath);
  std::string_view text;
  tokenizer.findElementText("zeq", text, size + 1);
  return 0;
}
