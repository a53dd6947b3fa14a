/*
 * Builds the message for a failed write from the inside out: an errno becomes a reason, the reason
 * joins the path and the code in one sentence, and that sentence becomes the last argument of a
 * lead-in. Each of these texts is looked up by number in the caller's bundle first and in the
 * constant English tables here second, so one message can mix languages when a bundle has only
 * some of them. The functions keep no state between calls.
 */
#include "store/write_failure.hpp"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/codepage/codepage.hpp"
#include "platform/files/file_codes.hpp"
#include "platform/strings/string_bundle.hpp"

namespace zeq {
namespace {

// The bundle's string and this one are filled from the same argument list, so the %n places of
// both must mean the same things.
struct Text {
  int id;
  std::string_view english;
};

// The English texts, as the English bundle has them: the diagnostic tool and the headless
// defaults have no bundle, and a bundle that lacks one still says something sound.
constexpr Text kTexts[] = {
    {write_msg::kNotWritten, "The file \u201c%1\u201d could not be written: %2 (code %3)."},
    {write_msg::kNotWrittenNoCause, "The file \u201c%1\u201d could not be written (code %2)."},
    {write_msg::kSystemError, "system error %1: %2"},
    {write_msg::kSaveProject, "ZEQ-3 Project: Unable to save the project. %1"},
    {write_msg::kSaveNewProject, "ZEQ-3 Project: Unable to save the new project. %1"},
    {write_msg::kCloseNewProject, "ZEQ-3 Project: Unable to close the new project after save. %1"},
    {write_msg::kImportSave, "Create ZEQ-2 Project: Unable to save the new project. %1"},
    {write_msg::kImportClose, "Create ZEQ-2 Project: Unable to close the new project after save. %1"},
    {write_msg::kNewProject, "ZEQ-3 Project: Unable to open a new project. %1"},
    {write_msg::kWriterElsewhere,
     "ZEQ-3 Project: Another program has the project file \u201c%1\u201d open for writing; it is opened read-only "
     "here, and edits will be discarded."},
    {write_msg::kNotWritableHere,
     "ZEQ-3 Project: The project file \u201c%1\u201d cannot be written here (%2); it is opened read-only, and edits "
     "will be discarded."},
    {write_msg::kAutoSaveSection, "%1: Error auto-saving section %2. %3"},
    {write_msg::kAutoSaveProject, "%1: Error auto-saving the changes to the project. %2"},
    {write_msg::kCheckInSave, "%1: Unable to save the new changes of section %2. %3"},
    {write_msg::kDataFile, "%1: Unable to create the temporary data file for editing section %2. %3"},
    {write_msg::kAddSection, "%1: Unable to add section \u201c%2\u201d to the project. %3"},
    {write_msg::kHeaderMerge, "The project header could not be merged into section %1 (%2). %3"},
};

// The errno values with words of their own, in the order of their strings from
// kFirstCause; some share one.
struct Cause {
  // Added to kFirstCause to give the string id: ENOSPC has 0 and so 3650, ESTALE has 16 and so
  // 3666.
  int offset;
  int error;
  std::string_view english;
};
// Rows that share an offset must share their English too: englishText searches by offset and
// returns the first match, so other words in the ENFILE row would never be shown.
constexpr Cause kCauses[] = {
    {0, ENOSPC, "no space left on the device"},
    {1, EROFS, "read-only file system"},
    {2, EACCES, "permission denied"},
    {3, EPERM, "operation not permitted"},
    {4, EIO, "input/output error"},
    {5, EDQUOT, "disk quota exceeded"},
    {6, EFBIG, "the file is too large"},
    {7, ENOENT, "no such file or folder"},
    {8, ENOTDIR, "a part of the path is not a folder"},
    {9, EISDIR, "it is a folder"},
    {10, ENAMETOOLONG, "the file name is too long"},
    {11, ELOOP, "a symbolic link is in the way"},
    {12, EMFILE, "too many open files"},
    {12, ENFILE, "too many open files"},
    {13, ENOMEM, "not enough memory"},
    {14, EBUSY, "the file is busy"},
    {14, ETXTBSY, "the file is busy"},
    {15, EEXIST, "a file of that name is there already"},
    {16, ESTALE, "the shared folder no longer holds the file (stale file handle)"},
};

// The ids of the first table end at 3646 and the causes start at 3650, so an id matches in one
// table at most. An empty view tells the caller that there is no English for the id.
std::string_view englishText(int id) {
  for (const Text& t : kTexts)
    if (t.id == id) return t.english;
  for (const Cause& c : kCauses)
    if (write_msg::kFirstCause + c.offset == id) return c.english;
  return {};
}

}  // namespace

bool isWriteFailureCode(int code) {
  return code == files::kWriteFailed || code == files::kOpenFailed || code == files::kNoFolder ||
         code == files::kNoTempName || code == files::kSeekFailed;
}

std::string writeMessageText(int id, const std::vector<std::string>& args, const strings::StringBundle* strings) {
  // The bundle is asked whether it has the id before it formats, so that a missing string falls
  // through to the English.
  if (strings && strings->text(id)) return strings->format(id, args);
  const std::string_view english = englishText(id);
  if (english.empty()) return strings::StringBundle().format(id, args);
  return strings::substitute(english, args);
}

std::string writeCauseText(int error, const strings::StringBundle* strings) {
  // The empty result is what makes writeFailureText choose the sentence without a reason.
  if (error == 0) return {};
  for (const Cause& c : kCauses)
    if (c.error == error) return writeMessageText(write_msg::kFirstCause + c.offset, {}, strings);
  // An errno with no row keeps its number in the text. The words come from the C library, in its
  // locale and not in the bundle's language.
  return writeMessageText(write_msg::kSystemError, {std::to_string(error), std::strerror(error)}, strings);
}

std::string writeFailureText(const std::string& path, const std::string& reason, int code,
                             const strings::StringBundle* strings) {
  const std::string shown = codepage::hostToUtf8(path);
  // The two sentences number their arguments differently: the code is %2 here and %3 once a reason
  // stands before it.
  if (reason.empty()) return writeMessageText(write_msg::kNotWrittenNoCause, {shown, std::to_string(code)}, strings);
  return writeMessageText(write_msg::kNotWritten, {shown, reason, std::to_string(code)}, strings);
}

std::string writeFailureText(const WriteFailure& failure, int code, const strings::StringBundle* strings) {
  return writeFailureText(failure.path, writeCauseText(failure.error, strings), code, strings);
}

std::string writeFailureMessage(int leadId, std::vector<std::string> args, const WriteFailure& failure, int code,
                                const strings::StringBundle* strings) {
  // Appended last, so the caller's arguments keep their numbers: kAutoSaveSection with two
  // arguments gets the sentence as %3, kSaveProject with none gets it as %1.
  args.push_back(writeFailureText(failure, code, strings));
  return writeMessageText(leadId, args, strings);
}

void warnWriteFailure(UserNotices& notices, int leadId, std::vector<std::string> args, const WriteFailure& failure,
                      int code, const std::string& caption) {
  // The bundle comes from the same object that shows the text; a null one gives English.
  notices.warning(writeFailureMessage(leadId, std::move(args), failure, code, notices.strings()), caption,
                  NoticeIcon::Warning);
}

}  // namespace zeq
