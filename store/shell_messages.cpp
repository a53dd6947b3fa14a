/*
 * Starts other programs and opens files through the platform's current shell, and turns a failure
 * into a text for the user. Two number ranges stay apart: a desktop open gives a shell result,
 * where above 32 means success, while a program start gives an errno, where 0 means success.
 * Viewer and program failures go out as warning notices through the application context; a plain
 * desktop open hands its text back to the caller instead.
 */
#include "store/shell_messages.hpp"

#include <cerrno>
#include <vector>

#include "platform/files/temp_folder.hpp"
#include "platform/shell/shell.hpp"
#include "store/app_context.hpp"

namespace zeq {

namespace {

constexpr const char* kCaption = "ZEQ-Edit Varnel";

// Some failures have two numbers with one text, such as 31 and 1155 for a missing file
// association, so an edit to either case changes both.
std::string shellExecuteMessage(int result) {
  switch (result) {
    case 0: return "The operating system is out of memory or resources.";
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied access to the specified file.";
    case 8: return "There was not enough memory to perform the specified action.";
    // The program's own message, kept as written although it names another system's
    // program format; code page 437 has no registered sign, so "(R)" stands for it.
    case 11: return "The .exe file is invalid (non-Win32(R) .exe or error in .exe image).";
    case 26: return "A sharing violation occurred.";
    case 27: return "The file name association is incomplete or invalid.";
    case 28: return "The DDE transaction could not be completed because the request timed out.";
    case 29:
    case 1156: return "The DDE transaction failed.";
    case 30:
      return "The DDE transaction could not be completed because other DDE transactions were being " "processed.";
    case 31:
    case 1155: return "There is no application associated with the given file name extension.";
    case 32:
    case 1157: return "The specified dynamic-link library was not found.";
    case 1223:
      return "The function prompted the user for additional information, but the user canceled the " "request.";
    default: return "Error (unknown) running ShellExecute!";
  }
}

}  // namespace

int showLinesInNotepad(const files::Lines& lines, const std::string& baseName) {
  std::string path;
  // A failed write returns 0 with no notice from here; the warning below covers only a viewer that
  // did not start. On success the call has filled in the path that is opened next.
  if (files::writeViewerFile(files::joinWithCrLf(lines), baseName, path) != 0) return 0;
  std::string message;
  if (shellExecuteWithMessage("open", path, "", "", message)) return 1;
  appContext().notices().warning(message, kCaption, NoticeIcon::Warning);
  return 0;
}

std::string runProgramFailureText(int error) {
  switch (error) {
    case ENOENT: return "Error locating / running executable!";
    case E2BIG: return "Error: command interpreter argument list is too big!";
    case ENOEXEC: return "Specified file not executable!";
    case ENOMEM: return "Error allocating memory for command interpreter!";
    case EACCES: return "Error: file access permission violation!";
    case EINVAL: return "Error: mode argument is invalid!";
    default: return "Error (unknown) running command interpreter!";
  }
}

// Lists the same six errnos as runProgramFailureText, so that an error with its own text gets the
// Warning icon and the unknown text gets Error. An errno added there belongs here too.
NoticeIcon runProgramFailureIcon(int error) {
  switch (error) {
    case ENOENT:
    case E2BIG:
    case ENOEXEC:
    case ENOMEM:
    case EACCES:
    case EINVAL: return NoticeIcon::Warning;
    default: return NoticeIcon::Error;
  }
}

int runProgram(const std::string& program, const std::string& argument, bool wait, bool zeroExit, bool quietMissing) {
  (void)zeroExit;
  // An empty argument leaves the list empty, rather than passing the program one empty string.
  std::vector<std::string> args;
  if (!argument.empty()) args.push_back(argument);
  // The start's own error decides, never a leftover errno.
  shell::RunResult r = shell::currentShell().run(program, args, wait);
  if (r.error == 0) return 1;
  // The quiet case covers ENOENT alone: with quietMissing set, EACCES still brings up its notice.
  if (r.error == ENOENT && quietMissing) return 0;
  const std::string text = runProgramFailureText(r.error);
  appContext().notices().warning(text, kCaption, runProgramFailureIcon(r.error));
  return 0;
}

int shellExecuteWithMessage(const std::string& verb, const std::string& file, const std::string& parameters,
                            const std::string& folder, std::string& outMessage) {
  int result = shell::currentShell().execute(verb, file, parameters, folder);
  // 32 itself is still a failure: it gives the dynamic-link library text, while 33 clears any text
  // the caller's string held before.
  if (result > 32) {
    outMessage.clear();
    return 1;
  }
  outMessage = shellExecuteMessage(result);
  return 0;
}

}  // namespace zeq
