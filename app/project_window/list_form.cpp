/*
 * Moves the two list settings between their check boxes and the data values, reports each click on
 * the message bus, and writes the capacity and count texts. Without attached controls nothing is
 * exchanged, sent or shown, though setCapacityText() still returns its percentage.
 */
#include "app/project_window/list_form.hpp"

namespace zeq::ui {

CListFormView::CListFormView(messages::MessageBus& bus, const SystemPreferences& preferences)
    : listByDivision(preferences.ViewSectionListByDivision),
      showStructured(preferences.ViewStructuredSections),
      bus_(bus),
      language_(preferences.interfaceLanguage) {}

void CListFormView::DoDataExchange(bool saveAndValidate) {
  if (!controls_) return;
  if (saveAndValidate) {
    listByDivision = controls_->isChecked(kListByDivision) ? 1 : 0;
    showStructured = controls_->isChecked(kShowStructured) ? 1 : 0;
  } else {
    controls_->setChecked(kListByDivision, listByDivision != 0);
    controls_->setChecked(kShowStructured, showStructured != 0);
  }
}

void CListFormView::sendSetting(int index, int control, int& value) {
  if (!controls_) return;
  // `value` refers to the data member behind the box, so the member is already current when the
  // message's receivers run.
  value = controls_->isChecked(control) ? 1 : 0;
  messages::Message m;
  m.id = messages::kProjectSettingChanged;
  m.payload = messages::SettingChange{index, value};
  // Sent, not posted: the refresh has run when the click returns.
  bus_.send(m);
}

void CListFormView::OnListByDivisionClicked() { sendSetting(1, kListByDivision, listByDivision); }

void CListFormView::OnShowStructuredClicked() { sendSetting(2, kShowStructured, showStructured); }

std::string CListFormView::capacityText(int percent, int interfaceLanguage) {
  return interfaceLanguage == 0 ? std::to_string(percent) + "% capacity"
                                : "capacit\xC3\xA9 % " + std::to_string(percent);
}

int CListFormView::setCapacityText(int count) {
  // Widened before the multiplication so that a large count cannot overflow int. 3481 sections
  // give 348100 / 4096 = 84 and return 0; 3482 give 85 and show the text.
  const long long percent = static_cast<long long>(count) * 100 / kProjectCapacity;
  if (percent < kCapacityThreshold) return 0;
  const int p = static_cast<int>(percent);
  if (controls_) controls_->setText(kCapacityText, capacityText(p, language_));
  return p;
}

void CListFormView::showCount(const std::string& text) {
  if (controls_) controls_->setText(kCountField, text);
}

}  // namespace zeq::ui
