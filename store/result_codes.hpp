#pragma once
// Result codes of the project store and the file helpers: 0 success, negative failure.

namespace zeq::rc {

inline constexpr int kOk = 0;
inline constexpr int kOpenedReadOnly = -11;   // opened read-only although writing was asked
inline constexpr int kNoFreeSlot = -19;       // all 8 slots are in use
inline constexpr int kNoRecord = -21;         // the section has no stored text record
inline constexpr int kTextOut = -22;          // the section's text is already loaded or checked out
inline constexpr int kTextNotOut = -23;       // the section's text is not loaded or checked out
inline constexpr int kAlreadyStamped = -24;   // the section is already date-stamped
inline constexpr int kDivisionsFull = -29;    // the project already has 64 divisions
inline constexpr int kBadMagic = -31;         // bad magic in a header, record or block
inline constexpr int kNewerVersion = -32;     // the file was written by a newer version
inline constexpr int kBadSlot = -33;          // slot out of 1..8 or not in use
inline constexpr int kNoTransaction = -34;    // no transaction is open
inline constexpr int kNoSuchFile = -40;       // file helpers: the file does not exist
inline constexpr int kNoTempName = -41;       // no temporary file name could be made
inline constexpr int kFileMissing = -42;      // the project file does not exist / already exists
inline constexpr int kNoExportFile = -43;     // the section's export file is not in the folder
inline constexpr int kOpenFailed = -48;       // a file cannot be opened or created
inline constexpr int kNoFolder = -49;         // file helpers: the folder does not exist
inline constexpr int kSeekFailed = -52;
inline constexpr int kReadFailed = -53;
inline constexpr int kShortRead = -54;        // short read, empty project file, or empty text
inline constexpr int kWriteFailed = -55;
inline constexpr int kFileInUse = -58;        // a file is still held by another program
inline constexpr int kHeaderTooLong = -59;    // file helpers: header longer than 1024 bytes
inline constexpr int kLoadWarnings = -63;     // opened, but some division blocks were dropped

}  // namespace zeq::rc
