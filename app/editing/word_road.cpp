/*
 * Plays the part of an office program for the page header writer and keeps what it is told. The
 * application, window, pane, view, selection, font and paragraph format objects hold one shared
 * WordHeaderRecord, so their steps land in a single list in call order. embedWord makes the item,
 * shows it still empty, runs the parser's listing, lets the writer fill the record and shows the
 * item again. endRun is the counterpart: it gives the loaded text back to the store and clears the
 * document's buffer and run token entry.
 */
#include "app/editing/word_road.hpp"

#include <stdexcept>

#include "app/editing/section_document.hpp"
#include "app/editing/temp_index_file.hpp"
#include "app/workspace.hpp"
#include "model/sgml_parser.hpp"
#include "store/project_store.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

namespace {

std::tm localToday() {
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  return day;
}

using Record = std::shared_ptr<WordHeaderRecord>;

// Which argument counts depends on the kind: bold and align use `value`, size uses `points`, text
// uses `text`, and the two seek kinds use none, so the rest stay at their defaults.
void step(const Record& record, OfficeStepKind kind, int value = 0, float points = 0, std::string text = {}) {
  record->steps.push_back({kind, value, points, std::move(text)});
}

class RecordingFont final : public WordFont {
 public:
  explicit RecordingFont(Record record) : record_(std::move(record)) {}
  void putBold(std::int32_t bold) override { step(record_, OfficeStepKind::bold, bold ? 1 : 0); }
  void putSize(float points) override { step(record_, OfficeStepKind::size, 0, points); }

 private:
  Record record_;
};

class RecordingParagraphFormat final : public WordParagraphFormat {
 public:
  explicit RecordingParagraphFormat(Record record) : record_(std::move(record)) {}
  // Only 1, Word's centred alignment, is kept as such; any other value is recorded as 0, so 2
  // (right) also becomes 0.
  void putAlignment(std::int32_t alignment) override { step(record_, OfficeStepKind::align, alignment == 1 ? 1 : 0); }

 private:
  Record record_;
};

class RecordingSelection final : public WordSelection {
 public:
  RecordingSelection(std::shared_ptr<WordHeaderRecord> record, std::function<std::tm()> today)
      : record_(std::move(record)), today_(std::move(today)) {}
  std::shared_ptr<WordParagraphFormat> paragraphFormat() override {
    return std::make_shared<RecordingParagraphFormat>(record_);
  }
  std::shared_ptr<WordFont> font() override { return std::make_shared<RecordingFont>(record_); }
  void typeText(const std::string& text) override {
    record_->typed += text;
    step(record_, OfficeStepKind::text, 0, 0, text);
  }
  // The format is only noted: the date is written by shortDate() whatever the format asks for, and
  // both flags are ignored. It goes in as an ordinary text step, so a replay writes fixed text and
  // not a field that updates itself.
  void insertDateTime(const std::string& format, bool, bool) override {
    record_->dateFormat = format;
    record_->date = shortDate(today_ ? today_() : localToday());
    record_->typed += record_->date;
    step(record_, OfficeStepKind::text, 0, 0, record_->date);
  }

 private:
  std::shared_ptr<WordHeaderRecord> record_;
  std::function<std::tm()> today_;
};

class RecordingView final : public WordView {
 public:
  explicit RecordingView(Record record) : record_(std::move(record)) {}
  // A Writer document is always in its print layout.
  void putType(std::int32_t) override {}
  void putSeekView(std::int32_t seekView) override {
    // 9 the current page's header; 0 the main document; the others are not written to.
    if (seekView == 9) step(record_, OfficeStepKind::seekHeader);
    if (seekView == 0) step(record_, OfficeStepKind::seekMain);
  }

 private:
  Record record_;
};

class RecordingPane final : public WordPane {
 public:
  explicit RecordingPane(Record record) : record_(std::move(record)) {}
  std::shared_ptr<WordView> view() override { return std::make_shared<RecordingView>(record_); }

 private:
  Record record_;
};

class RecordingWindow final : public WordWindow {
 public:
  explicit RecordingWindow(Record record) : record_(std::move(record)) {}
  std::shared_ptr<WordPane> activePane() override { return std::make_shared<RecordingPane>(record_); }

 private:
  Record record_;
};

class RecordingApplication final : public WordApplication {
 public:
  RecordingApplication(std::shared_ptr<WordHeaderRecord> record, std::function<std::tm()> today)
      : record_(std::move(record)), today_(std::move(today)) {}
  void putScreenUpdating(bool on) override { record_->screenUpdating.push_back(on); }
  void putVisible(bool on) override { record_->visible.push_back(on); }
  std::shared_ptr<WordWindow> activeWindow() override { return std::make_shared<RecordingWindow>(record_); }
  // A new object on each call loses nothing, since the state lives in the record and not in the
  // selection.
  std::shared_ptr<WordSelection> selection() override { return std::make_shared<RecordingSelection>(record_, today_); }

 private:
  std::shared_ptr<WordHeaderRecord> record_;
  std::function<std::tm()> today_;
};

}  // namespace

// tm_mon counts from 0 and tm_year from 1900. For 5 March 2007 the fields are 2, 5 and 107: the
// month becomes 3, 107 % 100 is 7, and being below 10 it gets a leading zero, which gives
// "3/5/07".
std::string shortDate(const std::tm& day) {
  return std::to_string(day.tm_mon + 1) + "/" + std::to_string(day.tm_mday) + "/" +
         (day.tm_year % 100 < 10 ? "0" : "") + std::to_string(day.tm_year % 100);
}

HeaderRecordingDocument::HeaderRecordingDocument(std::function<std::tm()> today)
    : record_(std::make_shared<WordHeaderRecord>()), today_(std::move(today)) {}

// Applications made by later calls append to the same record; nothing here empties it between
// them.
std::shared_ptr<WordApplication> HeaderRecordingDocument::application() {
  return std::make_shared<RecordingApplication>(record_, today_);
}

CVantorqCntrItem::CVantorqCntrItem(CVantorqDoc* document, std::function<std::tm()> today)
    : document_(document), target_(std::move(today)) {}

void CVantorqCntrItem::show(WordDocumentPane* pane) {
  if (pane) pane->showDocument(record());
}

void CVantorqCntrItem::OnChange() {
  if (document_) document_->updateAllViews();
}

// The result points into the item itself, so it is valid only while the item lives.
WordDocument* getLinkedItemDispatch(CVantorqCntrItem* item) { return item ? &item->automationTarget() : nullptr; }

// The work runs inside a callback, so the result travels through `rc`, captured by reference;
// busy() must therefore have run the work before it returns.
int WordRoad::embedWord(WordRoadView& view) {
  int rc = 0;
  view.busy([&] {
    CVantorqDoc& document = view.document();
    try {
      if (ports_.failItem) throw std::runtime_error("the item could not be made");
      auto made = std::make_unique<CVantorqCntrItem>(&document, ports_.today);
      // Taken before the ownership moves to the view below. The later steps still use this
      // pointer, so the view has to keep the item until they are done.
      CVantorqCntrItem* item = made.get();
      item->show(ports_.pane);
      view.holdItem(std::move(made));
      document.updateAllViews();
      WordDocument* target = getLinkedItemDispatch(item);

      // The parser's listing of the section, shown before the header is written.
      if (workspace_.parser() && document.bufferAddress && document.bufferLength > 0) {
        // The text is borrowed, not copied. The length was checked to be above 0 first, because a
        // negative one would turn into a huge size in this cast.
        const std::string_view text(document.bufferAddress, static_cast<std::size_t>(document.bufferLength));
        workspace_.parser()->OpenBuffer(text);
        ParseSelection selection{};
        workspace_.parser()->ParseAndCopyText(document.languageFlag, 1, 0, nullptr, nullptr, 0, selection);
      }

      {
        // The inner scope ends the automation object before the pane is shown the finished record.
        WordAutomation automation(workspace_.notices());
        automation.attachToDocument(target);
        automation.writePageHeader(kWordHeaderHeading, kWordHeaderText, 1);
        if (WordApplication* application = automation.application()) application->putScreenUpdating(true);
      }
      item->show(ports_.pane);
    } catch (const std::exception&) {
      // The failure may come after the view took the item, so the view is made to drop it before
      // the message is shown.
      view.holdItem(nullptr);
      workspace_.notices().notice(kWordDocumentFailedMessage, {}, NoticeIcon::Warning);
      rc = -1;
    }
  });
  return rc;
}

void WordRoad::endRun(WordRoadView& view) {
  CVantorqDoc& document = view.document();
  const SectionHandle h = document.sectionHandle();
  ZEQPIO& store = workspace_.store();
  if (store.isLoadedSectionHandle(h)) {
    const SectionTextOut* out = store.getLoadedSectionText(h);
    if (out && out->inMemory()) store.releaseSectionText(h);
  }
  if (document.runToken != 0) runTextTokens().remove(document.runToken);
  // With a null address and length 0, the check in embedWord makes no listing from a text that was
  // given back.
  document.bufferAddress = nullptr;
  document.bufferLength = 0;
  if (workspace_.calls() && !h.isNone() && store.checkSlot(h.slot()) == 0)
    workspace_.calls()->refreshViewers(h.slot(), 1, 0);
}

}  // namespace zeq::ui
