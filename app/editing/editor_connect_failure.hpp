#pragma once
// What an editing run says when it could not connect to the section editor: the cause the
// last try met and where (the socket, the private folder), in the interface's language.
// Only a real time-out keeps the plain "did not answer" status.

#include <string>

namespace zeq {
namespace files {
struct FolderCheck;
}
namespace strings {
class StringBundle;
}
}  // namespace zeq

namespace zeq::ui {

// The numbered strings: a private folder refused (%1 the folder, %2 the mode or the
// system's reason), and the connect failures (%1 the socket, %2 the topic or the result).
inline constexpr int kFolderIsLinkString = 3240;
inline constexpr int kFolderNotFolderString = 3241;
inline constexpr int kFolderNotOursString = 3242;
inline constexpr int kFolderOpenToOthersString = 3243;
inline constexpr int kFolderNotMadeString = 3244;
inline constexpr int kEditorRefusedConnectionString = 3250;
inline constexpr int kEditorRefusedTopicString = 3251;
inline constexpr int kEditorBadReplyString = 3252;
inline constexpr int kEditorPeerNotOursString = 3253;
inline constexpr int kEditorClosedString = 3254;
inline constexpr int kEditorFolderRefusedString = 3255;
inline constexpr int kEditorNotReachedString = 3256;
inline constexpr int kEditorNotSocketString = 3257;

// The status sent when the section editor did not answer.
inline constexpr int kEditorNoAnswerStatus = 141;

// The status of a failed connect: the string id alone (the time-out, 141) or the text.
struct EditorConnectStatus {
  int stringId = 0;
  std::string text;  // UTF-8
};

// `failure` is the layer's result of the connect's last try (EDIIntrf::connectFailure);
// `strings` null: the English texts.
EditorConnectStatus editorConnectStatus(const strings::StringBundle* strings, int failure, const std::string& service,
                                        const std::string& topic);

// A private folder's refusal, for a message: "the private folder %1 is a symbolic link";
// empty when it is not refused.
std::string folderRefusalMessage(const strings::StringBundle* strings, const files::FolderCheck& check);

}  // namespace zeq::ui
