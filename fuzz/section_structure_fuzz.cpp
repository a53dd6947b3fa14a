// Any bytes as two versions of a section. The first byte picks the column format (bit 0)
// and the language (bit 1); the rest is cut in two halves, the base and the viewed text.
// Both are built into structure lists, the base is walked by the parse route, the viewed
// list is compared with the base and emitted in both modes. Nothing may crash or read
// outside the input, every state must be one of 0-5 and every partner a node of the other
// list.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/text/recording_writer.hpp"
#include "text/meta_emission.hpp"
#include "text/structure_list.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// Each half in a block of its own size, so that a read past it is a finding.
struct Half {
  std::vector<char> bytes;
  const char* data() const {
    static const char none = 0;
    return bytes.empty() ? &none : bytes.data();
  }
  int size() const { return static_cast<int>(bytes.size()); }
};

std::unique_ptr<zeq::DocExportMeta> build(const Half& h, int format, bool french) {
  auto b = std::make_unique<zeq::DocExportMeta>(format);
  b->french = french;
  b->setRange(h.data(), h.size());
  (void)b->collectElements(0);
  return b;
}

void checkStates(const zeq::MyMetaList& list, const zeq::MyMetaList& other) {
  for (const zeq::DocMeta& e : list) {
    require(e.matchState >= zeq::kUndefined && e.matchState <= zeq::kDeleted);
    require(e.partner == nullptr || other.holds(e.partner));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const int format = data[0] & 1;
  const bool french = (data[0] & 2) != 0;
  const std::size_t half = (size - 1) / 2;
  const Half base{std::vector<char>(data + 1, data + 1 + half)};
  const Half viewed{std::vector<char>(data + 1 + half, data + size)};

  {
    zeq::test_support::RecordingWriter route(format);
    route.french = french;
    route.setRange(base.data(), base.size());
    (void)route.run(0);
    route.setRange(viewed.data(), viewed.size());
    (void)route.run(1);
  }

  auto b = build(base, format, french);
  auto v = build(viewed, format, french);
  require(b->elements != nullptr && v->elements != nullptr);
  const std::size_t baseSize = b->elements->size();
  (void)v->alignMetaLists(*b);
  require(b->elements->size() == baseSize);  // copies go into the viewed list only
  checkStates(*v->elements, *b->elements);
  checkStates(*b->elements, *v->elements);

  // The viewed list as its own alternate: every stand-in must come from that list.
  auto alt = build(viewed, format, french);
  (void)b->linkAlternateList(*alt->elements);
  for (const zeq::DocMeta& e : *b->elements) require(e.alternate == nullptr || alt->elements->holds(e.alternate));
  b->copyStatesToAlternate();
  v->takeAlternateTexts(b->elements);

  for (int recordMode : {0, 1}) {
    for (int useAlternate : {0, 1}) {
      zeq::DocExportMetaEmission emitter(format);
      emitter.attachList(v->elements, true);
      require(emitter.runWithList(useAlternate, recordMode));
      require(emitter.output != nullptr);
    }
  }
  return 0;
}
