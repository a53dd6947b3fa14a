#pragma once
// The result codes of the file layer: 0 success, negative failure. The project store
// and everything above it report file failures with these same numbers
// (store/result_codes.hpp takes them over); the numbers never change.

namespace zeq::files {

inline constexpr int kNoSuchFile = -40;     // the file does not exist (and creating it was not asked for)
inline constexpr int kNoTempName = -41;     // no temporary file name could be made
inline constexpr int kAlreadyExists = -42;  // something is already there where a file is to be created
inline constexpr int kOpenFailed = -48;     // a file cannot be opened or created, or is refused
inline constexpr int kNoFolder = -49;       // writing: the folder of the path does not exist
inline constexpr int kSeekFailed = -52;     // an offset the format cannot hold
inline constexpr int kReadFailed = -53;     // read error
inline constexpr int kShortRead = -54;      // the file ends before the bytes asked for
inline constexpr int kWriteFailed = -55;    // write, truncate, sync, rename or removal error
inline constexpr int kHeaderTooLong = -59;  // a header room longer than 1024 bytes

// A file refused for its size is a read error: it is not read.
inline constexpr int kTooLarge = kReadFailed;

}  // namespace zeq::files
