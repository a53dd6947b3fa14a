#pragma once
// The questions the editor asks about a run it does not end itself: before the program
// ends it ("Save changes to 01 23 45?", Yes/No/Cancel, Yes the default) and at its start
// when a recovery file is there ("Recover the unsaved changes of 01 23 45 from ...?",
// Yes/No). Each is a small window of its own beside the section's window, not a modal
// box: the conversations go on being served while the user thinks (the program asks for
// the answer until it comes), and a session that goes while the question is up takes the
// question with it.

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

namespace zeq::section_editor {

class WxRunQuestion final : public wxDialog {
 public:
  struct Button {
    int id;
    std::string label;  // UTF-8, with its "&"
  };
  // `answer` gets the id of the button chosen (wxID_CANCEL for the window's close), once.
  WxRunQuestion(wxWindow* parent, const std::string& caption, const std::string& question,
                const std::string& explanation, const std::vector<Button>& buttons, int defaultId,
                std::function<void(int)> answer);

  // What a click on the button does (tests).
  void choose(int id);

 private:
  std::function<void(int)> answer_;
};

}  // namespace zeq::section_editor
