/*
 * Turns the layer's result for a failed connect into what the user is told: a bare status number
 * or a finished UTF-8 text. editorConnectStatus chooses the case; where the code alone is too
 * coarse it looks again, at the socket's name or at the private folder, whose refusal
 * folderRefusalMessage words. The texts pass through say, which prefers the bundle. Nothing is
 * kept between calls, and those second looks happen after the failure, so they show the file
 * system as it is by then.
 */
#include "app/editing/editor_connect_failure.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "platform/dde/rendezvous.hpp"
#include "platform/dde/results.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/strings/string_bundle.hpp"

namespace zeq::ui {
namespace {

// The bundle's text, else the English one the bundle holds too.
std::string say(const strings::StringBundle* strings, int id, const char* english,
                const std::vector<std::string>& args) {
  // A bundle without this number falls back to the English text with the same arguments, so %1 and
  // %2 must mean the same in both.
  if (strings && strings->text(id)) return strings->format(id, args);
  return strings::substitute(english, args);
}

// Where the service listens, also when the path is too long to be used.
std::string socketPathOf(const std::string& service) {
  // A path the layer will not give is joined by hand, for the message alone; without a folder the
  // bare service name remains.
  std::string path;
  if (dde::serviceSocketPath(service, path) == dde::kDone) return path;
  std::string folder;
  if (dde::socketFolder(folder) == dde::kDone) return folder + "/" + service;
  return service;
}

}  // namespace

std::string folderRefusalMessage(const strings::StringBundle* strings, const files::FolderCheck& check) {
  const std::string folder = codepage::hostToUtf8(check.path);
  switch (check.refusal) {
    case files::FolderRefusal::none: return {};
    case files::FolderRefusal::symbolicLink:
      return say(strings, kFolderIsLinkString, "the private folder %1 is a symbolic link", {folder});
    case files::FolderRefusal::notFolder:
      return say(strings, kFolderNotFolderString, "the private folder %1 is not a folder", {folder});
    case files::FolderRefusal::notOurs:
      return say(strings, kFolderNotOursString, "the private folder %1 belongs to another user", {folder});
    case files::FolderRefusal::openToOthers:
      return say(strings, kFolderOpenToOthersString, "the private folder %1 is open to others (mode %2)",
                 {folder, files::folderModeText(check.mode)});
    case files::FolderRefusal::notMade:
      // An error number of 0 would be worded as a success, so EIO takes its place.
      return say(strings, kFolderNotMadeString, "the private folder %1 cannot be made: %2",
                 {folder, codepage::hostToUtf8(std::strerror(check.error != 0 ? check.error : EIO))});
  }
  // Reached by a value outside the enumerators; the empty text reads as "not refused".
  return {};
}

EditorConnectStatus editorConnectStatus(const strings::StringBundle* strings, int failure, const std::string& service,
                                        const std::string& topic) {
  // Each return fills one of the two fields: stringId for the plain status, text for a worded
  // cause.
  EditorConnectStatus status;
  const std::string socket = socketPathOf(service);
  const std::vector<std::string> at{codepage::hostToUtf8(socket)};
  switch (failure) {
    case dde::kNoServer: {
      // Nothing at the name: the editor never put its socket up, which is the time-out.
      struct stat st{};
      // lstat does not follow a symbolic link, so a link at the name counts as something that is
      // not a socket. Whatever makes lstat fail is taken as nothing being there.
      if (::lstat(socket.c_str(), &st) != 0) {
        status.stringId = kEditorNoAnswerStatus;
        return status;
      }
      // A socket file can outlast the process that bound it, so this text does not prove that an
      // editor is running.
      if (S_ISSOCK(st.st_mode))
        status.text = say(strings, kEditorRefusedConnectionString,
                          "The section editor refused the connection at %1; the section was not handed to it.", at);
      else
        status.text = say(
            strings, kEditorNotSocketString,
            "Something that is not a socket is at %1, where the section editor listens; the section " "was not handed to it.",
            at);
      return status;
    }
    case dde::kRefused:
      status.text = say(strings, kEditorRefusedTopicString,
                        "The section editor at %1 refused the section's topic %2; the section was not handed to it.",
                        {at[0], topic});
      return status;
    case dde::kProtocolError:
      status.text =
          say(strings, kEditorBadReplyString,
              "The section editor's reply at %1 was not a valid frame; the section was not handed to it.", at);
      return status;
    case dde::kPeerNotOurs:
      status.text = say(strings, kEditorPeerNotOursString,
                        "The peer at %1 belongs to another user; the section was not handed to it.", at);
      return status;
    case dde::kDisconnected:
      status.text =
          say(strings, kEditorClosedString,
              "The section editor at %1 closed the connection before it answered; the section was not " "handed to it.",
              at);
      return status;
    case dde::kFolderRefused: {
      // The result code carries no detail, so the folder is checked anew. If it passes this time
      // there is no reason to show, and the general text below is used.
      const std::string why = folderRefusalMessage(strings, files::explainPrivateTempFolder("dde"));
      if (why.empty()) break;
      status.text = say(strings, kEditorFolderRefusedString,
                        "The section editor cannot be reached: %1; the section was not handed to it.", {why});
      return status;
    }
    // kDone means that no try recorded a failure; it shares the time-out's status.
    case dde::kDone:
    case dde::kTimedOut: status.stringId = kEditorNoAnswerStatus; return status;
    default: break;
  }
  // Results without a case of their own end here, with their number in the text to tell them
  // apart.
  status.text = say(strings, kEditorNotReachedString,
                    "The section editor could not be reached at %1 (DDE result %2); the section was not handed to it.",
                    {at[0], std::to_string(failure)});
  return status;
}

}  // namespace zeq::ui
