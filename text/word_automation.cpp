#include "text/word_automation.hpp"

#include "store/settings_store.hpp"

namespace zeq {

int WordAutomation::attachToDocument(WordDocument* document) {
  largeHeading = 0;
  attachFlag = 1;
  if (!application_) {
    if (document) application_ = document->application();
    if (!application_) {
      notices_.warning(kWordUnavailableMessage, kApplicationName, NoticeIcon::Error);
      return 0;
    }
  }
  application_->putScreenUpdating(false);
  application_->putVisible(false);
  falseOption = false;
  dateFormat = "M/d/yy";
  return 0;
}

bool WordAutomation::writePageHeader(const std::string& heading, const std::string& text, int centre) {
  if (!application_) return false;
  {
    // The window, pane and view are released at the end of this block; the selection
    // and its paragraph format stay with the helper.
    const std::shared_ptr<WordWindow> window = application_->activeWindow();
    const std::shared_ptr<WordPane> pane = window ? window->activePane() : nullptr;
    const std::shared_ptr<WordView> view = pane ? pane->view() : nullptr;
    if (!view) return false;
    view->putType(3);
    view->putSeekView(9);

    selection_ = application_->selection();
    if (!selection_) return false;
    paragraphFormat_ = selection_->paragraphFormat();
    if (centre && paragraphFormat_) paragraphFormat_->putAlignment(1);
    if (largeHeading) {
      if (const std::shared_ptr<WordFont> font = selection_->font()) {
        font->putBold(1);
        font->putSize(kLargeHeadingPoints);
      }
    }
    if (!heading.empty()) selection_->typeText(heading);
    // Plain text, not a date field: the header keeps the day it was written.
    selection_->insertDateTime(dateFormat, falseOption, falseOption);
    selection_->typeText("\n\n");
    if (paragraphFormat_) paragraphFormat_->putAlignment(0);
    if (!text.empty()) selection_->typeText(text);
    view->putSeekView(0);
  }
  return true;
}

}  // namespace zeq
