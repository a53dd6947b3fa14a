#pragma once
// Writers driven by a structure list instead of the raw text: the list is walked element
// by element and each element's "<br>"-joined lines are handed to the framework's
// callbacks. Also the editor's 332-byte line-pair record that the emitters fill in record
// mode.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "text/export_framework.hpp"
#include "text/structure_list.hpp"

namespace zeq {

// One line pair of the editor's record format. As bytes (little-endian, 332 in all):
//   0  4   reserved
//   4  1   text length          5  1  marks length
//   6  1   control byte of the text line (indent level 0-11)
//   7  161 text, at most 160 bytes, zero-terminated
//   168 1  attribute control: '@' + level
//   169 161 marks, at most 160 bytes, zero-terminated
//   330 2  zero
// The record holds '@' + level in the attribute byte everywhere, in memory and in bytes.
class ZEQDataLinePair {
 public:
  static constexpr std::size_t kRecordSize = 332;
  static constexpr std::size_t kTextCapacity = 160;
  using Bytes = std::array<std::uint8_t, kRecordSize>;

  ZEQDataLinePair() = default;
  ZEQDataLinePair(const ZEQDataLinePair&) = default;
  ZEQDataLinePair& operator=(const ZEQDataLinePair&) = default;
  virtual ~ZEQDataLinePair() = default;

  // Both lengths 0, control 0, attribute control 0, no text.
  void clear();
  // A copy of another record (as loading it from its bytes).
  virtual void assign(const ZEQDataLinePair& other);
  // Joins other on: texts and marks cut to 160 in all, the larger control byte, the larger
  // attribute control (a raw level of other counted as '@' + level).
  virtual void appendPair(const ZEQDataLinePair& other);
  // From a stored record; the texts end at their first zero, at most 160 bytes. Returns 0,
  // or -1 (record cleared) when fewer than 332 bytes are given.
  virtual int load(std::span<const std::uint8_t> bytes);
  // The record as its 332 bytes.
  Bytes toBytes() const;

  // Setters that keep the lengths in step; texts are cut at 160 bytes.
  void setText(std::uint8_t controlByte, std::string_view lineText);
  void setMarks(std::uint8_t attrControlByte, std::string_view lineMarks);

  std::uint8_t textLength = 0;
  std::uint8_t marksLength = 0;
  std::uint8_t control = 0;
  std::uint8_t attrControl = 0;
  std::string text;   // at most 160 bytes, no zero byte
  std::string marks;  // at most 160 bytes, no zero byte
};

class DocExportMetaEmission : public DocExport, public MetaData {
 public:
  explicit DocExportMetaEmission(int mode = 0);
  ~DocExportMetaEmission() override;

  // A fresh output list, then emitMetaList.
  bool runWithList(int useAlternate, int recordMode);
  // One pass over the attached list into the output already set; false without a list.
  bool emitMetaList(int useAlternate, int recordMode);

  // ---- Emission callbacks, after the framework's 33 ----
  virtual void emitHeader(int recordMode);
  virtual void emitPart(int recordMode);
  virtual void emitParagraph(int recordMode);
  virtual void emitItem(int recordMode, int second);
  virtual void emitTextLine(int code, int recordMode);

  // A line of the output that the editor-format writer merges into; cleared at every
  // header, trailer, text, paragraph-title and PART element.
  std::optional<DEList::Position> mergePosition;
};

}  // namespace zeq
