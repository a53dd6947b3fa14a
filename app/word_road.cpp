/*
 * Plays a section's Word run against objects that record instead of a word processor. embedWord
 * makes the item and gives its automation target to WordAutomation, whose calls pass through the
 * Recording classes into one shared PlaceholderRecord, which the pane then shows. endRun later
 * gives the loaded text back to the store and empties the document's buffer fields.
 */
#include "app/word_road.hpp"

#include <stdexcept>

#include "app/section_document.hpp"
#include "app/section_view.hpp"
#include "app/temp_index_file.hpp"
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

// Font, paragraph and view settings are accepted and dropped; the record keeps text, dates and the
// two application switches.
class RecordingFont final : public WordFont {
 public:
  void putBold(std::int32_t) override {}
  void putSize(float) override {}
};

class RecordingParagraphFormat final : public WordParagraphFormat {
 public:
  void putAlignment(std::int32_t) override {}
};

// A new selection is made for each request, but all of them from one document hold the same
// record, so text typed through different selections adds up in a single string.
class RecordingSelection final : public WordSelection {
 public:
  RecordingSelection(std::shared_ptr<PlaceholderRecord> record, std::function<std::tm()> today)
      : record_(std::move(record)), today_(std::move(today)) {}
  std::shared_ptr<WordParagraphFormat> paragraphFormat() override {
    return std::make_shared<RecordingParagraphFormat>();
  }
  std::shared_ptr<WordFont> font() override { return std::make_shared<RecordingFont>(); }
  void typeText(const std::string& text) override { record_->typed += text; }
  // The requested format is only noted. The date itself comes from shortDate whatever the format
  // says, and it also joins the typed text at the current end.
  void insertDateTime(const std::string& format, bool, bool) override {
    record_->dateFormat = format;
    record_->date = shortDate(today_ ? today_() : localToday());
    record_->typed += record_->date;
  }

 private:
  std::shared_ptr<PlaceholderRecord> record_;
  std::function<std::tm()> today_;
};

class RecordingView final : public WordView {
 public:
  void putType(std::int32_t) override {}
  void putSeekView(std::int32_t) override {}
};

class RecordingPane final : public WordPane {
 public:
  std::shared_ptr<WordView> view() override { return std::make_shared<RecordingView>(); }
};

class RecordingWindow final : public WordWindow {
 public:
  std::shared_ptr<WordPane> activePane() override { return std::make_shared<RecordingPane>(); }
};

class RecordingApplication final : public WordApplication {
 public:
  RecordingApplication(std::shared_ptr<PlaceholderRecord> record, std::function<std::tm()> today)
      : record_(std::move(record)), today_(std::move(today)) {}
  void putScreenUpdating(bool on) override { record_->screenUpdating.push_back(on); }
  void putVisible(bool on) override { record_->visible.push_back(on); }
  std::shared_ptr<WordWindow> activeWindow() override { return std::make_shared<RecordingWindow>(); }
  std::shared_ptr<WordSelection> selection() override {
    return std::make_shared<RecordingSelection>(record_, today_);
  }

 private:
  std::shared_ptr<PlaceholderRecord> record_;
  std::function<std::tm()> today_;
};

}  // namespace

// tm_mon counts from 0 and tm_year from 1900. For 5 March 2004 the fields are 2, 5 and 104; 104 %
// 100 is 4, which gets a leading zero, giving "3/5/04".
std::string shortDate(const std::tm& day) {
  return std::to_string(day.tm_mon + 1) + "/" + std::to_string(day.tm_mday) + "/" +
         (day.tm_year % 100 < 10 ? "0" : "") + std::to_string(day.tm_year % 100);
}

PlaceholderWordDocument::PlaceholderWordDocument(std::function<std::tm()> today)
    : record_(std::make_shared<PlaceholderRecord>()), today_(std::move(today)) {}

// Each call makes a new application object, yet the record is shared, so nothing told to an
// earlier one is lost.
std::shared_ptr<WordApplication> PlaceholderWordDocument::application() {
  return std::make_shared<RecordingApplication>(record_, today_);
}

CVantorqCntrItem::CVantorqCntrItem(CVantorqDoc* document, std::function<std::tm()> today)
    : document_(document), target_(std::move(today)) {}

void CVantorqCntrItem::show(PlaceholderPane* pane) {
  if (pane) pane->showPlaceholder(record());
}

void CVantorqCntrItem::OnChange() {
  if (document_) document_->updateAllViews();
}

WordDocument* getLinkedItemDispatch(CVantorqCntrItem* item) { return item ? &item->automationTarget() : nullptr; }

int WordRoad::embedWord(CVantorqView& view) {
  int rc = 0;
  // The work captures rc and the view by reference, so busy must run it before returning.
  view.busy([&] {
    CVantorqDoc& document = view.document();
    try {
      // Thrown inside the try, so a forced failure takes the same cleanup and message as a real
      // one.
      if (services_.failItem) throw std::runtime_error("the item could not be made");
      // The view owns the item; clientItem below is only a second pointer to it.
      view.ownedItem_ = std::make_unique<CVantorqCntrItem>(&document, services_.today);
      CVantorqCntrItem* item = view.ownedItem_.get();
      item->show(services_.pane);
      view.clientItem = item;
      document.updateAllViews();
      WordDocument* target = getLinkedItemDispatch(item);

      // The parser's listing of the section, shown before the header is written.
      if (services_.parser && document.bufferAddress && document.bufferLength > 0) {
        // The view covers the document's own buffer without copying, so that buffer must stay in
        // place while the parser reads it.
        const std::string_view text(document.bufferAddress, static_cast<std::size_t>(document.bufferLength));
        services_.parser->OpenBuffer(text);
        ParseSelection selection{};
        services_.parser->ParseAndCopyText(document.languageFlag, 1, 0, nullptr, nullptr, 0, selection);
      }

      {
        // The inner block destroys the automation object before the pane is shown again.
        WordAutomation automation(*services_.notices);
        automation.attachToDocument(target);
        automation.writePageHeader(kWordHeaderHeading, kWordHeaderText, 1);
        if (WordApplication* application = automation.application()) application->putScreenUpdating(true);
      }
      // The first show had an empty record; this one brings in the header just written.
      item->show(services_.pane);
    } catch (const std::exception&) {
      // Both pointers are cleared, or clientItem would still name the destroyed item.
      view.ownedItem_.reset();
      view.clientItem = nullptr;
      services_.notices->notice(kWordDocumentFailedMessage, {}, NoticeIcon::Warning);
      rc = -1;
    }
  });
  return rc;
}

void WordRoad::endRun(CVantorqView& view) {
  CVantorqDoc& document = view.document();
  const SectionHandle h = document.sectionHandle();
  ZEQPIO& store = *services_.store;
  if (store.isLoadedSectionHandle(h)) {
    const SectionTextOut* out = store.getLoadedSectionText(h);
    // Only text held in memory is released; a handle the store no longer has loaded is passed
    // over.
    if (out && out->inMemory()) store.releaseSectionText(h);
  }
  if (document.runToken != 0) runTextTokens().remove(document.runToken);
  // Cleared whether or not anything was released. A later embedWord then skips the listing, which
  // needs an address and a length above 0.
  document.bufferAddress = nullptr;
  document.bufferLength = 0;
  if (services_.workspace && !h.isNone() && store.checkSlot(h.slot()) == 0)
    services_.workspace->refreshViewers(h.slot(), 1, 0);
}

}  // namespace zeq::ui
