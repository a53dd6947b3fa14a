#pragma once
// Result codes of the project store: 0 success, negative failure. The file codes are the
// file layer's own (platform/files/file_codes.hpp), taken over under the same names.

#include "platform/files/file_codes.hpp"

namespace zeq::rc {

inline constexpr int kOk = 0;
inline constexpr int kOpenedReadOnly = -11;  // opened read-only although writing was asked
inline constexpr int kNoFreeSlot = -19;      // all 8 slots are in use
inline constexpr int kNoRecord = -21;        // the section has no stored text record
inline constexpr int kTextOut = -22;         // the section's text is already loaded or checked out
inline constexpr int kTextNotOut = -23;      // the section's text is not loaded or checked out
inline constexpr int kAlreadyStamped = -24;  // the section is already date-stamped
inline constexpr int kDivisionsFull = -29;   // the project already has 64 divisions
inline constexpr int kBadMagic = -31;        // bad magic in a header, record or block
inline constexpr int kNewerVersion = -32;    // the file was written by a newer version
inline constexpr int kBadSlot = -33;         // slot out of 1..8 or not in use
inline constexpr int kNoTransaction = -34;   // no transaction is open
// The project file to open does not exist. It shares its number with kAlreadyExists:
// the store has always answered both with -42.
inline constexpr int kProjectFileMissing = -42;
inline constexpr int kNoExportFile = -43;  // the section's export file is not in the folder
inline constexpr int kFileInUse = -58;     // a file is still held by another program
inline constexpr int kLoadWarnings = -63;  // opened, but some division blocks were dropped
// Nothing was written: another program changed the project file since this one read it.
inline constexpr int kChangedElsewhere = -65;

using files::kAlreadyExists;  // -42: something is already there where a file is to be made
using files::kHeaderTooLong;  // -59
using files::kNoFolder;       // -49
using files::kNoSuchFile;     // -40
using files::kNoTempName;     // -41
using files::kOpenFailed;     // -48
using files::kReadFailed;     // -53
using files::kSeekFailed;     // -52
using files::kShortRead;      // -54: also an empty project file or an empty text
using files::kWriteFailed;    // -55

}  // namespace zeq::rc
