#pragma once
// The editing of an external section's properties from the project list: the refusals,
// the dialog over the record (dialogs/external_section_record.hpp) and the entry written
// inside a transaction.

#include "app/editing/section_opening.hpp"
#include "app/project_window/project_list_view.hpp"
#include "dialogs/external_section_record.hpp"
#include "store/section_handle.hpp"

namespace zeq {
class ZEQPIO;
class UserNotices;
namespace messages {
class MessageBus;
}
}  // namespace zeq

namespace zeq::ui {

struct ExternalEditServices {
  ZEQPIO* store = nullptr;                    // required
  messages::MessageBus* bus = nullptr;        // null: the refusals' statuses go nowhere
  SectionPropertyDialogs* dialogs = nullptr;  // required
  UserNotices* notices = nullptr;             // null: the read-only refusal is not shown
};

// The properties of external section `h` edited: a section open in an editing run
// (status kAlreadyOpenStatus, answer 1), a retired one (kRetiredStatus) or one of another
// class (kExternalWithoutFileStatus, 198) is refused with a status, as an opening is; a
// project that cannot be written is refused with string 1146 (%1 its title) before
// the dialog. After OK the record goes into the entry inside transaction kind 8; only
// a changed entry is marked changed and the view's list and tree refreshed. 1 when the
// dialog was confirmed or the section is open, else 0.
int editExternalSection(const ExternalEditServices& services, CVantorqPView& view, SectionHandle h);

// The project list view's edit port for its external sections (the list's double-click).
class ExternalSectionEditor final : public SectionEditorPort {
 public:
  ExternalSectionEditor(const ExternalEditServices& services, CVantorqPView* view = nullptr)
      : services_(services), view_(view) {}
  void setView(CVantorqPView* view) { view_ = view; }
  int editExternalSection(SectionHandle h) override {
    return view_ ? ui::editExternalSection(services_, *view_, h) : 0;
  }

 private:
  ExternalEditServices services_;
  CVantorqPView* view_;
};

}  // namespace zeq::ui
