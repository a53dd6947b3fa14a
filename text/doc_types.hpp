#pragma once
// The document types of the import and the converters, and the detector that tells a
// file's type from its first bytes (asking the converter modules where the bytes alone
// cannot tell). Converter modules themselves are reached only through ConverterCatalog,
// so this file knows nothing of how they are loaded.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zeq::strings {
class StringBundle;
}

namespace zeq {

// Type ids (the index into the table).
namespace doc_type {
inline constexpr int kWordBinary = 0;       // first bytes DB A5 2D 00; never readable
inline constexpr int kWordSummary = 1;      // compound file, "MSWD6_32.WPC", summary stream
inline constexpr int kWord = 2;             // compound file without summary stream; empty ".doc"
inline constexpr int kWrite = 3;            // Write file accepted by "WRITE32.WPC"
inline constexpr int kRtf = 4;              // "{\rtf"; empty ".rtf"
inline constexpr int kText = 5;             // anything else
inline constexpr int kOemText = 6;          // never detected; read through the OEM file
inline constexpr int kType7 = 7;            // never detected
inline constexpr int kProgram = 8;          // "MZ"; never readable
inline constexpr int kOleStorage = 9;       // never detected here
inline constexpr int kWord632Summary = 10;  // compound file, "MSWRD632.WPC", summary stream
inline constexpr int kWord8 = 11;           // never detected
inline constexpr int kCount = 12;
}  // namespace doc_type

// The converter module file names.
inline constexpr std::string_view kConverterWord6 = "MSWD6_32.WPC";
inline constexpr std::string_view kConverterWord632 = "MSWRD632.WPC";
inline constexpr std::string_view kConverterWord8 = "MSWRD832.WPC";
inline constexpr std::string_view kConverterWrite = "WRITE32.WPC";

// What the detector and the table need of the converter modules. The application
// implements it over the module loader; tests use a recording fake.
class ConverterCatalog {
 public:
  virtual ~ConverterCatalog() = default;
  // Whether converter file `file` (a bare name such as "MSWD6_32.WPC") is present in the
  // converter folders and may be loaded.
  virtual bool exists(std::string_view file) = 0;
  // 1 when converter `file` takes the document at `path` (a host path) as its format; 0
  // otherwise, also when the module is missing, is not a module or has no format test.
  virtual int accepts(std::string_view file, const std::string& path) = 0;
};

struct ConverterDocType {
  int id = 0;
  int nameStringId = 0;  // resource string: name, then two further texts, split by LF
  int readable = 0;
  int writable = 0;
  int duplicate = 0;               // repeats another type in lists
  std::string_view converterFile;  // empty: read directly
  // The converter whose acceptance finds this type, where it is not `converterFile`:
  // a file of type 10 is found by "MSWRD632.WPC" and read through it, so the type is
  // only readable when that module is present too.
  std::string_view detectingFile;

  // Part `part` (0 the name, 1 and 2 the further texts) of the name string: the text
  // between the part-th and the next line feed; empty when the string has fewer parts.
  static std::string getText(std::string_view nameString, int part);
  // The same with the name string taken from `bundle`; empty when the entry has no name
  // string or the bundle lacks it.
  static std::string getText(const ConverterDocType& entry, int part, const strings::StringBundle& bundle);
};

// The table as it stands before any adjustment.
extern const std::array<ConverterDocType, doc_type::kCount> kConverterDocTypes;

// The table of one program run: built unadjusted, adjusted once by initDocTypes. The
// application context owns one; tests build their own.
class DocTypeTable {
 public:
  DocTypeTable();

  // The first call adjusts the table: a type whose converter file (or detecting
  // converter) the catalog does not have loses its readable and writable flags. There is
  // no double-byte system here, so the OEM text type keeps its flags. Later calls do
  // nothing.
  void initDocTypes(ConverterCatalog& catalog);
  bool initialized() const { return initialized_; }

  // Null for an id outside 0-11.
  const ConverterDocType* find(int id) const;
  const std::array<ConverterDocType, doc_type::kCount>& entries() const { return entries_; }

 private:
  std::array<ConverterDocType, doc_type::kCount> entries_;
  bool initialized_ = false;
};

// What the first bytes of a file say on their own.
enum class DocMagic {
  None,         // no magic: text
  Rtf,          // "{\rtf"
  WordBinary,   // DB A5 2D 00
  Program,      // "MZ"
  Write,        // 31 BE or 32 BE
  CompoundFile  // D0 CF 11 E0 A1 B1 1A E1
};

// The most bytes classifyMagic looks at.
inline constexpr std::size_t kDocMagicBytes = 8;

// The magic tests in their order over the first bytes of a non-empty file (fewer than
// kDocMagicBytes when the file is shorter). A magic matches only when the file holds all
// of its bytes.
DocMagic classifyMagic(std::span<const std::uint8_t> firstBytes);

// The type of an empty file, by the end of its name compared without case: ".doc" 2,
// ".rtf" 4, anything else 5.
int emptyFileDocType(std::string_view fileName);

struct DocTypeDetection {
  int type = -1;  // -1: the file cannot be opened or read
  // The converter file that accepted the document; empty when no converter was asked or
  // none accepted. A document is read through this converter when it is set, else
  // through its type's converter file (an empty ".doc").
  std::string acceptedBy;
  int error = 0;    // errno of the failed open or read when type is -1
  std::string why;  // with EFBIG: the file's size and the limit, for the message

  // The converter file to read the document through; empty: read directly. The view
  // lives as long as this object and the table.
  std::string_view converterFile(const DocTypeTable& table) const;
};

// Opens `path` read-only and types it: the magic tests in order; a Write file is 3 when
// "WRITE32.WPC" accepts it, else 5; a compound file is 10 (with the summary stream) or 2
// when "MSWRD632.WPC" accepts it, otherwise 1 or 2 when "MSWD6_32.WPC" accepts it,
// otherwise 5; anything else 5. An empty file is typed by emptyFileDocType. A compound
// file whose directory cannot be read counts as one without the summary stream, and a
// file whose first bytes cannot be read matches no magic. Only regular files are typed:
// a folder gives -1 with EISDIR, any other kind -1 with EINVAL.
DocTypeDetection detectDocType(const std::string& path, ConverterCatalog& catalog);

}  // namespace zeq
