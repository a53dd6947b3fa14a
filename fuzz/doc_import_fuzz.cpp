// Any bytes as an RTF document imported into a section: the header and paragraph parsers,
// the builder of the section's elements and the writer behind it. Nothing may crash or
// loop, the import of a readable RTF file succeeds unless it holds no text at all, no
// line of the section text holds a zero byte after its control byte (a reader would stop
// the line there), and the text reads back as a section.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <string>
#include <string_view>
#include <vector>

#include "platform/converters/converter_module.hpp"
#include "store/workspace_calls.hpp"
#include "text/doc_convert.hpp"
#include "text/doc_import.hpp"
#include "text/doc_types.hpp"
#include "text/structure_list.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

class QuietNotices final : public zeq::UserNotices {
 public:
  void information(int, const std::vector<std::string>&) override {}
  void warning(const std::string&, const std::string&, zeq::NoticeIcon) override {}
  void fileError(const std::string&, int) override {}
};

// A private folder for the whole run: the document file and an empty converter folder,
// removed when the run ends.
struct WorkFolder {
  WorkFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zeq-doc-import-fuzz.XXXXXX";
    require(::mkdtemp(pattern.data()) != nullptr);
    path = pattern;
    require(::mkdir((path + "/converters").c_str(), 0700) == 0);
  }
  ~WorkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

const std::string& workFolder() {
  static const WorkFolder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string document(reinterpret_cast<const char*>(data), size);
  // Typed as RTF whatever follows, so that every input reaches the parsers.
  if (!document.starts_with("{\\rtf")) document.insert(0, "{\\rtf1 ");
  const std::string path = workFolder() + "/document.rtf";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << document;
    require(static_cast<bool>(out));
  }

  zeq::converters::ConverterLoader loader({workFolder() + "/converters"});
  zeq::DocTypeTable types;
  QuietNotices notices;
  zeq::CDocConvert::Services services;
  services.loader = &loader;
  services.types = &types;
  services.notices = &notices;
  const zeq::SectionImport section = zeq::importDocumentAsSection(path, "", services);
  // A document without any text is refused; everything else is imported.
  if (section.rc != 0) {
    require(section.reason == "the document holds no text that can be imported");
    require(section.text.empty());
    return 0;
  }
  require(!section.text.empty());
  require(section.text.ends_with("\r\n"));

  std::size_t start = 0;
  while (start < section.text.size()) {
    const std::size_t end = section.text.find("\r\n", start);
    require(end != std::string::npos);
    const std::string_view line(section.text.data() + start, end - start);
    require(!line.empty());
    // The first byte is the control byte (level 10 is a line feed's value).
    require(line.substr(1).find('\0') == std::string_view::npos);
    require(line.substr(1).find('\n') == std::string_view::npos);
    start = end + 2;
  }

  zeq::DocExportMeta reread(zeq::kStandardFormat);
  reread.setRange(section.text.data(), static_cast<int>(section.text.size()));
  require(reread.collectElements(0) == 1);
  return 0;
}
