#pragma once
// The two small forms above the section list and the division tree. The list form holds
// the capacity text, the count of hidden structured sections and the two check boxes of
// the window's list settings; a click on a check box tells the main frame at once, which
// stores the setting in the active project window and refreshes its list and tree. The
// tree form has no controls of its own.

#include <string>

#include "platform/messages/message_bus.hpp"
#include "store/system_preferences.hpp"

namespace zeq::ui {

// The list form's controls, as the adapter shows them. Texts are UTF-8.
class ListFormControls {
 public:
  virtual ~ListFormControls() = default;
  virtual void setText(int control, const std::string& text) = 0;
  virtual bool isChecked(int control) const = 0;
  virtual void setChecked(int control, bool checked) = 0;
};

class CListFormView {
 public:
  static constexpr int kTemplateId = 269;
  static constexpr int kCapacityText = 1317;
  static constexpr int kCountField = 1316;  // read-only: only the count message writes it
  static constexpr int kListByDivision = 1314;
  static constexpr int kShowStructured = 1313;
  // A project holds 64 divisions of 64 sections; the text shows from 85 per cent on.
  static constexpr int kProjectCapacity = 4096;
  static constexpr int kCapacityThreshold = 85;

  // The check boxes start from "ViewSectionListByDivision" and "ViewStructuredSections".
  CListFormView(messages::MessageBus& bus, const SystemPreferences& preferences);

  // The check boxes' data values.
  int listByDivision = 0;
  int showStructured = 0;

  void attach(ListFormControls* controls) { controls_ = controls; }
  // Data values to the controls (false) or back (true).
  void DoDataExchange(bool saveAndValidate);
  void OnInitialUpdate() { DoDataExchange(false); }

  // The check boxes' clicks: setting 1 or 2 with the box's check state, sent at once.
  void OnListByDivisionClicked();
  void OnShowStructuredClicked();

  // The capacity percentage of `count` sections (integer division). Below the threshold
  // nothing changes and 0 is returned; otherwise the capacity text shows it and it is
  // returned.
  int setCapacityText(int count);
  static std::string capacityText(int percent, int interfaceLanguage);

  // The count field's text.
  void showCount(const std::string& text);

 private:
  void sendSetting(int index, int control, int& value);

  messages::MessageBus& bus_;
  int language_;
  ListFormControls* controls_ = nullptr;
};

// The form above the division tree: nothing on it reacts, and the project window passes
// its activation on to the tree.
struct CTreeFormView {
  static constexpr int kTemplateId = 349;
};

}  // namespace zeq::ui
