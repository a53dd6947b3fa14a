// Any bytes as one packet of a DDE conversation: the decoder takes them as exactly one
// frame within its bounds or refuses them with a reason, and a frame it takes encodes back
// to the same bytes. The text of advise data (and the bytes themselves, as such a text)
// then go through the editor link's reading of a report, within the bounds the client
// delivers it in.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/editing/editor_link.hpp"
#include "platform/dde/frame.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// A report's item and data as the client hands them over: at most 40 and 31 characters.
void readReport(std::string_view item, std::string_view data) {
  using namespace zeq::ui;
  item = item.substr(0, 40);
  data = data.substr(0, 31);
  const EditorReportData d = readEditorReportData(data);
  require(d.pageCount >= 0 && d.pageCount <= 9999 && d.pageWidth >= 0 && d.pageWidth <= 999 && d.charSize >= 0 &&
          d.charSize <= 999);
  if (data.size() == 4) require(d.pageWidth == 0 && d.charSize == 0);
  const int code = editorReportCode(item);
  require(code == 0 || code == 1 || code == 2 || code == 3 || code == 4 || code == 6);
  const std::optional<zeq::messages::EditorReport> report = editorReport("0000004A", item, data);
  require(report.has_value() == (code != 0));
  if (report) {
    require(report->code() == code && report->handle() == 0x004A);
    require(report->pageCount() == (d.pageCount & 0xFF) && report->pageWidth() == d.pageWidth &&
            report->charSize() == (d.charSize & 0xFF));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zeq::dde;
  const std::span<const std::uint8_t> packet(data, size);
  std::string error;
  const std::optional<Frame> frame = decodeFrame(packet, error);
  readReport("/DOSAVE", std::string_view(reinterpret_cast<const char*>(data), size));
  if (frame && frame->type == FrameType::adviseData) readReport(frame->name, frame->text);
  if (!frame) {
    require(!error.empty());
    return 0;
  }
  require(error.empty());
  require(size <= kMaxFrameSize && frame->name.size() <= kMaxNameSize);
  require(sentByClient(frame->type) || sentByServer(frame->type));
  require((frame->flags & ~kAdviseFlagMask) == 0 && static_cast<std::uint8_t>(frame->status) <= 2);
  const std::vector<std::uint8_t> again = encodeFrame(*frame);
  require(again.size() == size && std::equal(again.begin(), again.end(), packet.begin()));
  return 0;
}
