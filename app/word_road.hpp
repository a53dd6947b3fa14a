#pragma once
// The Word preference's road. No word processor can be embedded on this system: the
// section window shows a placeholder item instead, whose automation target records what
// the page header writer tells it (the header's texts and date, screen updating,
// visibility), and the pane shows that header. The section is run through the parser's
// listing as it would be for Word, and nothing goes back into the project: closing the
// window gives the loaded text back to the store.

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "text/word_automation.hpp"

namespace zeq {
class SGMLParser;
class UserNotices;
class WorkspaceCalls;
class ZEQPIO;
}  // namespace zeq

namespace zeq::ui {

class CVantorqDoc;
class CVantorqView;

// The message shown when the item cannot be made.
inline constexpr int kWordDocumentFailedMessage = 102;
// The page header written into the placeholder.
inline constexpr const char* kWordHeaderHeading = "Text Header";
inline constexpr const char* kWordHeaderText = "Column Heading";

// What the placeholder's automation target was told.
struct PlaceholderRecord {
  std::vector<bool> screenUpdating;  // each change, in order
  std::vector<bool> visible;
  std::string typed;  // the header's text as typed, the date included
  std::string dateFormat;
  std::string date;  // the date as written ("M/d/yy")
};

// The automation target of the placeholder: a document whose application records.
class PlaceholderWordDocument final : public WordDocument {
 public:
  // `today` gives the date written for a date request.
  explicit PlaceholderWordDocument(std::function<std::tm()> today);
  std::shared_ptr<WordApplication> application() override;
  const PlaceholderRecord& record() const { return *record_; }

 private:
  std::shared_ptr<PlaceholderRecord> record_;
  std::function<std::tm()> today_;
};

// The date in Word's form "M/d/yy".
std::string shortDate(const std::tm& day);

// The pane the placeholder shows in the view.
class PlaceholderPane {
 public:
  virtual ~PlaceholderPane() = default;
  // Shows (or shows again) what the item holds.
  virtual void showPlaceholder(const PlaceholderRecord& record) = 0;
};

// The placeholder item of a Word run: "show" places the pane in the view.
class CVantorqCntrItem {
 public:
  CVantorqCntrItem(CVantorqDoc* document, std::function<std::tm()> today);
  void show(PlaceholderPane* pane);
  // The framework's change notice: the document's views are updated.
  void OnChange();
  // Nothing to activate on this system.
  void OnActivate() {}
  WordDocument& automationTarget() { return target_; }
  const PlaceholderRecord& record() const { return target_.record(); }

 private:
  CVantorqDoc* document_;
  PlaceholderWordDocument target_;
};

// The item's automation target; null for no item.
WordDocument* getLinkedItemDispatch(CVantorqCntrItem* item);

struct WordRoadServices {
  ZEQPIO* store = nullptr;        // required
  UserNotices* notices = nullptr; // required
  // The program's parser; null: no listing is made.
  SGMLParser* parser = nullptr;
  // The view's pane; null: nothing is shown.
  PlaceholderPane* pane = nullptr;
  // Refreshes the project's list when the run ends (its row no longer shows it open);
  // null: nothing is refreshed.
  WorkspaceCalls* workspace = nullptr;
  // The day written into the header; empty: the local date.
  std::function<std::tm()> today;
  // The item cannot be made (what a failing server would do; tests set it).
  bool failItem = false;
};

class WordRoad {
 public:
  explicit WordRoad(const WordRoadServices& services) : services_(services) {}
  // The view's Word road in its order; 0, or -1 after message 102.
  int embedWord(CVantorqView& view);
  // The run's end: its loaded text back to the store.
  void endRun(CVantorqView& view);
  void setPane(PlaceholderPane* pane) { services_.pane = pane; }

 private:
  WordRoadServices services_;
};

}  // namespace zeq::ui
