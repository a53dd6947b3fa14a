#pragma once
// The Word preference's road, on LibreOffice. The item's automation target records what
// the page header writer tells it (the header's texts and date, screen updating,
// visibility) as steps an office program replays, and the pane shows a new LibreOffice
// Writer document with that header (embedded, or in a Writer window of its own). The
// section is run through the parser's listing as it would be for Word, and nothing goes
// back into the project: closing the window gives the loaded text back to the store.

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/editing/office_header.hpp"
#include "text/word_automation.hpp"

namespace zeq::ui {

class CVantorqDoc;
class Workspace;

// The message shown when the item cannot be made.
inline constexpr int kWordDocumentFailedMessage = 102;
// The page header written into the document.
inline constexpr const char* kWordHeaderHeading = "Text Header";
inline constexpr const char* kWordHeaderText = "Column Heading";

// What the document's automation target was told.
struct WordHeaderRecord {
  std::vector<bool> screenUpdating;  // each change, in order
  std::vector<bool> visible;
  std::string typed;  // the header's text as typed, the date included
  std::string dateFormat;
  std::string date;               // the date as written ("M/d/yy")
  std::vector<OfficeStep> steps;  // what was written, in order
};

// The automation target of the item: a document whose application records.
class HeaderRecordingDocument final : public WordDocument {
 public:
  // `today` gives the date written for a date request.
  explicit HeaderRecordingDocument(std::function<std::tm()> today);
  std::shared_ptr<WordApplication> application() override;
  const WordHeaderRecord& record() const { return *record_; }

 private:
  std::shared_ptr<WordHeaderRecord> record_;
  std::function<std::tm()> today_;
};

// The date in Word's form "M/d/yy".
std::string shortDate(const std::tm& day);

// The pane that shows the item's document in the view.
class WordDocumentPane {
 public:
  virtual ~WordDocumentPane() = default;
  // Shows (or shows again) what the item holds: first empty, then with its header.
  virtual void showDocument(const WordHeaderRecord& record) = 0;
};

// The document item of a Word run: "show" places the pane in the view.
class CVantorqCntrItem {
 public:
  CVantorqCntrItem(CVantorqDoc* document, std::function<std::tm()> today);
  void show(WordDocumentPane* pane);
  // The framework's change notice: the document's views are updated.
  void OnChange();
  // The pane activates its own document.
  void OnActivate() {}
  WordDocument& automationTarget() { return target_; }
  const WordHeaderRecord& record() const { return target_.record(); }

 private:
  CVantorqDoc* document_;
  HeaderRecordingDocument target_;
};

// The item's automation target; null for no item.
WordDocument* getLinkedItemDispatch(CVantorqCntrItem* item);

// The view a Word run is shown in, as the road needs it.
class WordRoadView {
 public:
  virtual CVantorqDoc& document() = 0;
  // Runs `work` under the view's wait cursor.
  virtual void busy(const std::function<void()>& work) = 0;
  // The run's item, kept by the view as its client item; null: the view has none.
  virtual void holdItem(std::unique_ptr<CVantorqCntrItem> item) = 0;

 protected:
  ~WordRoadView() = default;
};

// What the road reaches besides the workspace (whose parser makes the listing, null: none
// is made; and whose calls refresh the project's list when the run ends, so that its row
// no longer shows it open, null: nothing is refreshed).
struct WordRoadPorts {
  // The view's pane; null: nothing is shown.
  WordDocumentPane* pane = nullptr;
  // The day written into the header; empty: the local date.
  std::function<std::tm()> today;
  // The item cannot be made (what a failing server would do; tests set it).
  bool failItem = false;
};

class WordRoad {
 public:
  WordRoad(Workspace& workspace, const WordRoadPorts& ports) : workspace_(workspace), ports_(ports) {}
  // The view's Word road in its order; 0, or -1 after message 102.
  int embedWord(WordRoadView& view);
  // The run's end: its loaded text back to the store.
  void endRun(WordRoadView& view);
  void setPane(WordDocumentPane* pane) { ports_.pane = pane; }

 private:
  Workspace& workspace_;
  WordRoadPorts ports_;
};

}  // namespace zeq::ui
