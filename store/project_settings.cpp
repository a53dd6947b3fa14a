// The small reads and writes of the project header that the project property sheet
// works through.

#include <cstdlib>
#include <string>

#include "store/project_store.hpp"

namespace zeq {

namespace {

// The suffix as a number, as the list of contents reads it.
int suffixNumber(std::string_view text) { return std::atoi(std::string(text).c_str()); }

}  // namespace

// Callers must compare the result with 1: a bad slot gives a negative code, which is not zero
// either and would pass for a set flag in a plain truth test. The three tests below answer the
// same way.
int ZEQPIO::testProjectFlagsSet(int n, std::uint16_t mask) const {
  if (int rc = checkSlot(n); rc != 0) return rc;
  return (slot(n).header->flagMask & mask) != 0 ? 1 : 0;
}

int ZEQPIO::testProjectFlagsValues(int n, std::uint16_t mask) const {
  if (int rc = checkSlot(n); rc != 0) return rc;
  return (slot(n).header->flagValues & mask) != 0 ? 1 : 0;
}

int ZEQPIO::testDefaultFormatFlags(int n, std::uint8_t mask) const {
  if (int rc = checkSlot(n); rc != 0) return rc;
  return (slot(n).header->defaultFormat.flags & mask) != 0 ? 1 : 0;
}

int ZEQPIO::testLOCOptions(int n, std::uint8_t mask) const {
  if (int rc = checkSlot(n); rc != 0) return rc;
  return (slot(n).header->locOptions & mask) != 0 ? 1 : 0;
}

int ZEQPIO::setProjectDocWidth(int n, std::uint16_t width) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  CharFormat& f = s.header->defaultFormat;
  // Bit 15 takes no part in the comparison. With an effective width of 0x50 stored, a request for
  // 0x8050 masks to 0x50, so the result is 0 and the stored word stays as it was.
  if ((width & 0x7FFF) == f.effectiveWidth()) return 0;
  f.width = width;
  // The new width has to be in the header's format before this call, which pushes the project's
  // default into the sections.
  applyDefaultFormat(n, 8);
  s.headerDirty = 1;
  return 1;
}

int ZEQPIO::clearProjectLayoutStored(int n) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  if (!s.header->customProjectHeader) return 0;
  s.header->customProjectHeader = 0;
  s.headerDirty = 1;
  return 1;
}

int ZEQPIO::setLOCNumberSuffix(int n, std::string_view text) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  FixedText<4>& suffix = s.header->locNumberSuffix;
  // The old number is read first because assign overwrites its text. Going from "7" to "07" keeps
  // the number 7: the result is 0 and the header stays unmarked.
  const int before = suffixNumber(suffix.view());
  suffix.assign(text, 3);
  if (suffixNumber(suffix.view()) == before) return 0;
  s.headerDirty = 1;
  return 1;
}

}  // namespace zeq
