/*
 * Types a document from at most its first eight bytes and keeps the table saying which types can
 * be read or written and through which converter module. detectDocType opens the file, checks its
 * size, classifies the leading bytes and asks the ConverterCatalog only for Write and compound
 * files, where the bytes do not settle the type. The resulting DocTypeDetection is then combined
 * with a DocTypeTable to find the converter file. That table starts as a copy of the constant one
 * and loses flags once, in initDocTypes, so flags read before that call do not reflect absent
 * modules.
 */
#include "text/doc_types.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/files/file.hpp"
#include "platform/files/whole_file.hpp"
#include "platform/strings/string_bundle.hpp"
#include "text/compound_file.hpp"

namespace zeq {

using namespace doc_type;

// Row order must follow the type ids, because find() uses the id as the index.
const std::array<ConverterDocType, kCount> kConverterDocTypes = {{
    {kWordBinary, 134, 0, 0, 0, {}, {}},
    {kWordSummary, 133, 1, 0, 1, kConverterWord6, {}},
    {kWord, 133, 1, 1, 0, kConverterWord6, {}},
    {kWrite, 131, 1, 0, 0, kConverterWrite, {}},
    {kRtf, 130, 1, 1, 0, {}, {}},
    {kText, 129, 1, 1, 0, {}, {}},
    {kOemText, 137, 1, 1, 0, {}, {}},
    {kType7, 132, 1, 0, 0, {}, {}},
    {kProgram, 135, 0, 0, 0, {}, {}},
    {kOleStorage, 0, 0, 0, 0, {}, {}},
    {kWord632Summary, 133, 1, 0, 1, kConverterWord6, kConverterWord632},
    {kWord8, 140, 1, 0, 1, kConverterWord8, {}},
}};

std::string ConverterDocType::getText(std::string_view nameString, int part) {
  if (part < 0) return {};
  std::size_t start = 0;
  // Each pass steps over one line feed. With "A\nB\nC" and part 1, start becomes 2 and the next
  // line feed is at 3, giving "B"; part 3 runs out of line feeds and gives an empty string.
  for (int i = 0; i < part; ++i) {
    const std::size_t lf = nameString.find('\n', start);
    if (lf == std::string_view::npos) return {};
    start = lf + 1;
  }
  const std::size_t end = nameString.find('\n', start);
  return std::string(nameString.substr(start, end == std::string_view::npos ? end : end - start));
}

std::string ConverterDocType::getText(const ConverterDocType& entry, int part, const strings::StringBundle& bundle) {
  if (entry.nameStringId == 0) return {};
  const std::string* text = bundle.text(entry.nameStringId);
  return text ? getText(*text, part) : std::string();
}

DocTypeTable::DocTypeTable() : entries_(kConverterDocTypes) {}

void DocTypeTable::initDocTypes(ConverterCatalog& catalog) {
  if (initialized_) return;
  // Set before the loop, so a later call with a different catalog changes nothing.
  initialized_ = true;
  for (ConverterDocType& entry : entries_) {
    // Types that name no module keep their flags. Without MSWD6_32.WPC types 1, 2 and 10 lose
    // theirs; without MSWRD632.WPC only type 10 does.
    const bool missing = (!entry.converterFile.empty() && !catalog.exists(entry.converterFile)) ||
                         (!entry.detectingFile.empty() && !catalog.exists(entry.detectingFile));
    if (missing) {
      entry.readable = 0;
      entry.writable = 0;
    }
  }
}

const ConverterDocType* DocTypeTable::find(int id) const {
  if (id < 0 || id >= kCount) return nullptr;
  return &entries_[static_cast<std::size_t>(id)];
}

namespace {

bool startsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool endsWithNoCase(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  const std::string_view end = text.substr(text.size() - tail.size());
  return std::equal(end.begin(), end.end(), tail.begin(),
                    [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
}

DocTypeDetection failed(int error) {
  DocTypeDetection out;
  // Type -1 must carry a nonzero error, so an errno of 0 becomes EIO.
  out.error = error != 0 ? error : EIO;
  return out;
}

DocTypeDetection typed(int type, std::string_view acceptedBy = {}) {
  DocTypeDetection out;
  out.type = type;
  out.acceptedBy = std::string(acceptedBy);
  return out;
}

}  // namespace

// No two magics share a first byte, so at most one can match.
DocMagic classifyMagic(std::span<const std::uint8_t> firstBytes) {
  if (startsWith(firstBytes, {'{', '\\', 'r', 't', 'f'})) return DocMagic::Rtf;
  if (startsWith(firstBytes, {0xDB, 0xA5, 0x2D, 0x00})) return DocMagic::WordBinary;
  if (startsWith(firstBytes, {'M', 'Z'})) return DocMagic::Program;
  if (startsWith(firstBytes, {0x31, 0xBE}) || startsWith(firstBytes, {0x32, 0xBE})) return DocMagic::Write;
  if (startsWith(firstBytes, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) return DocMagic::CompoundFile;
  return DocMagic::None;
}

int emptyFileDocType(std::string_view fileName) {
  if (endsWithNoCase(fileName, ".doc")) return kWord;
  if (endsWithNoCase(fileName, ".rtf")) return kRtf;
  return kText;
}

std::string_view DocTypeDetection::converterFile(const DocTypeTable& table) const {
  // The accepting converter goes before the table's: a type 2 file taken by MSWRD632.WPC is read
  // through that module, although its row names MSWD6_32.WPC.
  if (!acceptedBy.empty()) return acceptedBy;
  const ConverterDocType* entry = table.find(type);
  return entry ? entry->converterFile : std::string_view();
}

DocTypeDetection detectDocType(const std::string& path, ConverterCatalog& catalog) {
  // Only regular files are typed; a FIFO named as a document cannot hang the open.
  std::unique_ptr<files::File> file;
  std::uint64_t size = 0;
  if (files::PosixFile::openExisting(path, files::Access::ReadOnly, file, files::Links::Follow, &size) != 0)
    return failed(errno);
  // Nothing reads a document larger than any real one.
  std::string why;
  if (files::checkInputSize(path, size, files::kDocumentInput, &why) != 0) {
    DocTypeDetection out = failed(EFBIG);
    out.why = std::move(why);
    return out;
  }
  // Must come before the magic tests, which would type an empty ".doc" or ".rtf" as text.
  if (size == 0) return typed(emptyFileDocType(path));

  std::array<std::uint8_t, kDocMagicBytes> head{};
  // A shorter file gives a shorter span, so the zero padding in head is never compared.
  std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(size, head.size()));
  // A failed read matches no magic: the file is typed as text.
  if (file->read(0, std::span(head.data(), got)) != 0) got = 0;
  // The converters open the file themselves.
  file.reset();

  switch (classifyMagic(std::span<const std::uint8_t>(head.data(), got))) {
    case DocMagic::Rtf: return typed(kRtf);
    case DocMagic::WordBinary: return typed(kWordBinary);
    case DocMagic::Program: return typed(kProgram);
    case DocMagic::Write:
      if (catalog.accepts(kConverterWrite, path) == 1) return typed(kWrite, kConverterWrite);
      return typed(kText);
    case DocMagic::CompoundFile: {
      // A directory that cannot be read counts as one without the stream.
      for (const auto& [converter, withSummary] :
           {std::pair{kConverterWord632, kWord632Summary}, std::pair{kConverterWord6, kWordSummary}}) {
        // MSWRD632.WPC is asked first and wins when both modules accept; a refusal moves on to the
        // next one.
        if (catalog.accepts(converter, path) != 1) continue;
        const int type = hasSummaryInfoStream(path) == compound_file::kHasStream ? withSummary : kWord;
        return typed(type, converter);
      }
      return typed(kText);
    }
    case DocMagic::None: break;
  }
  return typed(kText);
}

}  // namespace zeq
