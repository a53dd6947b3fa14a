#pragma once
// The section document of one editing run, without windows: what the run's index file
// says (the section, the editor, the run mode, the language, where the text lies), the
// handles under which the run reports, the save question asked under the section's
// number, and the index file's removal when the run ends. The adapter (a wx document)
// owns one and is its host.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/editing/run_modes.hpp"
#include "app/editing/section_opening.hpp"
#include "app/editing/temp_index_file.hpp"
#include "store/section_document.hpp"
#include "store/section_handle.hpp"
#include "text/word_automation.hpp"

namespace zeq {
class ZEQPIO;
class UserQuestions;
}  // namespace zeq

namespace zeq::ui {

// What the document asks of its window side.
class SectionDocumentHost {
 public:
  virtual ~SectionDocumentHost() = default;
  // Closes the document with its views.
  virtual void closeDocument() = 0;
  virtual SectionDocumentView* firstView() = 0;
  virtual void titleChanged(const std::string& /*title*/) {}
  virtual void updateAllViews() {}
};

class CVantorqDoc final : public SectionRunDocument {
 public:
  static constexpr std::uint16_t kNoHandle = 0xFFFF;

  // `host` null: a document without windows (closing it does nothing).
  explicit CVantorqDoc(SectionDocumentHost* host = nullptr) : host_(host) {}
  // The index file goes (made writable first; a missing file is no error), and the
  // document's Word automation is released.
  ~CVantorqDoc() override;
  CVantorqDoc(const CVantorqDoc&) = delete;
  CVantorqDoc& operator=(const CVantorqDoc&) = delete;

  // ---- Fields ----
  int editorKind = kNoEditor;
  int runMode = kNoRunMode;
  std::string dataPath;
  int languageFlag = 0;
  // The text of a Word run, as the store holds it out (not owned); none otherwise.
  const char* bufferAddress = nullptr;
  std::int32_t bufferLength = 0;
  int saveRequested = 0;
  // The document's own automation object, released when the document ends.
  std::unique_ptr<WordAutomation> wordAutomation;
  // The Word run's token, by which its text was found.
  std::int64_t runToken = 0;

  // Loading: reads the index file at `path` (the document's path name from then on)
  // and keeps its log line for the first view. A line that does not decode leaves the
  // initial values and the decoding failure as the log line. The store gives a Word
  // run's text.
  TempIndexStatus load(const std::string& path, const ZEQPIO* store);
  // Storing writes nothing.
  void store() { saveRequested = 1; }
  const std::string& pathName() const { return pathName_; }
  const std::string& logLine() const { return logLine_; }
  const std::string& title() const { return title_; }

  // The name the save question uses: the title's first 17 characters cut at the first
  // blank at or after the fifth ("01 10 00 of Project x" gives "01 10").
  static std::string saveQuestionName(std::string_view title);
  // The save question: yes sets saveRequested, no leaves it; true unless the user
  // cancelled (the window then stays open). No file is made for the question.
  bool saveModified(UserQuestions& questions);

  // While one of the view's operations runs (its initial update or its destroy), closes
  // asked for meanwhile wait for it.
  void enterOperation() { ++busy_; }
  void leaveOperation() { --busy_; }

  // ---- SectionRunDocument ----
  SectionHandle sectionHandle() const override { return sectionHandle_; }
  SectionHandle reportHandle() const override { return reportHandle_; }
  SectionHandle editorTopicHandle() const override { return topicHandle_; }
  void setReportHandle(SectionHandle h) override { reportHandle_ = h; }
  void setEditorTopicHandle(SectionHandle h) override { topicHandle_ = h; }
  void closeDocument() override;
  SectionDocumentView* firstView() override { return host_ ? host_->firstView() : nullptr; }
  void updateAllViews() override;
  bool insideOperation() const override { return busy_ > 0; }
  void setTitle(const std::string& title) override;

 private:
  SectionDocumentHost* host_;
  SectionHandle sectionHandle_{kNoHandle};
  SectionHandle reportHandle_{kNoHandle};
  SectionHandle topicHandle_{kNoHandle};
  std::string pathName_;
  std::string logLine_;
  std::string title_;
  int busy_ = 0;
};

// Marks the document inside an operation for the life of the object.
class DocumentOperation {
 public:
  explicit DocumentOperation(CVantorqDoc& d) : d_(d) { d_.enterOperation(); }
  ~DocumentOperation() { d_.leaveOperation(); }
  DocumentOperation(const DocumentOperation&) = delete;
  DocumentOperation& operator=(const DocumentOperation&) = delete;

 private:
  CVantorqDoc& d_;
};

}  // namespace zeq::ui
