#pragma once
// Why a write failed, as the user is told it: the file, the system's reason in the
// interface's language, and the operation's code at the end. The texts are numbered
// strings of the bundles; without a bundle (the diagnostic tool, tests) they are English.

#include <string>
#include <vector>

#include "store/workspace_calls.hpp"

namespace zeq::strings {
class StringBundle;
}

namespace zeq {

// The file a write failed on (a host path) and the system's errno, 0 when the system gave
// none (the failure was the program's own refusal, or its cause is not known).
struct WriteFailure {
  std::string path;
  int error = 0;
};

// The numbered strings of the messages. The sentence comes last in each lead-in.
namespace write_msg {
inline constexpr int kNotWritten = 3630;         // %1 the file, %2 the reason, %3 the code
inline constexpr int kNotWrittenNoCause = 3631;  // %1 the file, %2 the code
inline constexpr int kSystemError = 3632;        // %1 the errno, %2 the system's words
inline constexpr int kSaveProject = 3633;
inline constexpr int kSaveNewProject = 3634;
inline constexpr int kCloseNewProject = 3635;
inline constexpr int kImportSave = 3636;
inline constexpr int kImportClose = 3637;
inline constexpr int kNewProject = 3638;
inline constexpr int kWriterElsewhere = 3639;  // %1 the file; no sentence
inline constexpr int kNotWritableHere = 3640;  // %1 the file, %2 the reason; no sentence
inline constexpr int kAutoSaveSection = 3641;  // %1 who tells, %2 the section
inline constexpr int kAutoSaveProject = 3642;  // %1 who tells
inline constexpr int kCheckInSave = 3643;      // %1 who tells, %2 the section
inline constexpr int kDataFile = 3644;         // %1 who tells, %2 the section
inline constexpr int kAddSection = 3645;       // %1 who tells, %2 the section or its file
inline constexpr int kHeaderMerge = 3646;      // %1 the section, %2 the step
// The reasons, one per errno that has words of its own (write_failure.cpp).
inline constexpr int kFirstCause = 3650;
}  // namespace write_msg

// The codes of a write that failed (or of a file that could not be made or replaced),
// for which the sentence names a reason: -41, -48, -49, -52 and -55.
bool isWriteFailureCode(int code);

// The reason in words: "no space left on the device", "read-only file system",
// "permission denied", ...; an errno without words of its own is "system error N: " and
// the system's text. Empty for 0.
std::string writeCauseText(int error, const strings::StringBundle* strings);

// "The file “PATH” could not be written: REASON (code N).", without the reason when the
// errno is 0. The path is shown as UTF-8.
std::string writeFailureText(const WriteFailure& failure, int code, const strings::StringBundle* strings);
// The same sentence with a reason given in words (none when empty).
std::string writeFailureText(const std::string& path, const std::string& reason, int code,
                             const strings::StringBundle* strings);

// The message `leadId` with `args` followed by the sentence above as its last argument.
std::string writeFailureMessage(int leadId, std::vector<std::string> args, const WriteFailure& failure, int code,
                                const strings::StringBundle* strings);

// writeFailureMessage told as a warning through the notices, in their language.
void warnWriteFailure(UserNotices& notices, int leadId, std::vector<std::string> args, const WriteFailure& failure,
                      int code, const std::string& caption = {});

// A numbered string of the bundle with its arguments, or its English text when the bundle
// lacks it (only the ids above have one).
std::string writeMessageText(int id, const std::vector<std::string>& args, const strings::StringBundle* strings);

}  // namespace zeq
