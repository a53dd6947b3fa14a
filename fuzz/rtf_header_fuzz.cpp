// Any bytes as converted RTF. The first byte picks the number of header line slots, the
// rest is the text. The whole text is read as tokens, which must always move on and
// never give more text than they read; then the document pass runs, and the header lines
// it keeps must fit the slots and hold no more text than the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "store/workspace_calls.hpp"
#include "text/rtf_header_parser.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

class CountingNotices final : public zeq::UserNotices {
 public:
  void information(int, const std::vector<std::string>&) override { ++count; }
  void warning(const std::string& text, const std::string&, zeq::NoticeIcon) override {
    require(!text.empty());
    ++count;
  }
  void fileError(const std::string&, int) override { ++count; }
  std::size_t count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 18)) return 0;
  const int slots = data[0] % 12;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  {
    CountingNotices notices;
    zeq::RTFParse tokens(text, slots, notices);
    std::size_t produced = 0;
    std::size_t count = 0;
    for (;;) {
      const zeq::RtfToken t = tokens.nextToken();
      if (t.kind == zeq::RtfTokenKind::End) break;
      require(++count <= text.size());
      if (t.kind == zeq::RtfTokenKind::Text) require(!t.text.empty());
      if (t.kind == zeq::RtfTokenKind::HexChar) require(t.text.size() <= 1);
      produced += t.text.size();
    }
    require(produced <= text.size());
    require(tokens.nextToken().kind == zeq::RtfTokenKind::End);
    require(notices.count == 0);
  }

  CountingNotices notices;
  zeq::RTFParse parser(text, slots, notices);
  parser.parseDocument();
  require(parser.lineCount() >= 0);
  require(parser.lineSlots() == slots);
  std::size_t kept = 0;
  for (int i = 0; i < slots; ++i) {
    kept += parser.line(i).size();
    require(parser.hasLine(i) == !parser.line(i).empty());
  }
  require(!parser.hasLine(-1) && !parser.hasLine(slots));
  require(kept <= text.size());
  require(notices.count <= text.size());
  return 0;
}
