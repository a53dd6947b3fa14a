#pragma once
// Writing a page header into an embedded word-processor document through its automation
// object model. The objects below offer exactly the members the helper uses; the GUI
// wires a real automation server behind them where one exists. This program has none
// on Linux: NoWordAutomation's document gives no application, so attaching reports
// "Unable to start Microsoft Word" once and the caller goes on.

#include <cstdint>
#include <memory>
#include <string>

#include "store/workspace_calls.hpp"

namespace zeq {

class WordFont {
 public:
  virtual ~WordFont() = default;
  virtual void putBold(std::int32_t bold) = 0;
  virtual void putSize(float points) = 0;
};

class WordParagraphFormat {
 public:
  virtual ~WordParagraphFormat() = default;
  virtual void putAlignment(std::int32_t alignment) = 0;  // 0 left, 1 centre
};

class WordSelection {
 public:
  virtual ~WordSelection() = default;
  virtual std::shared_ptr<WordParagraphFormat> paragraphFormat() = 0;
  virtual std::shared_ptr<WordFont> font() = 0;
  virtual void typeText(const std::string& text) = 0;
  virtual void insertDateTime(const std::string& dateTimeFormat, bool insertAsField, bool insertAsFullWidth) = 0;
};

class WordView {
 public:
  virtual ~WordView() = default;
  virtual void putType(std::int32_t type) = 0;          // 3 print view
  virtual void putSeekView(std::int32_t seekView) = 0;  // 9 current page header, 0 main document
};

class WordPane {
 public:
  virtual ~WordPane() = default;
  virtual std::shared_ptr<WordView> view() = 0;
};

class WordWindow {
 public:
  virtual ~WordWindow() = default;
  virtual std::shared_ptr<WordPane> activePane() = 0;
};

class WordApplication {
 public:
  virtual ~WordApplication() = default;
  virtual void putScreenUpdating(bool on) = 0;
  virtual void putVisible(bool on) = 0;
  virtual std::shared_ptr<WordWindow> activeWindow() = 0;
  virtual std::shared_ptr<WordSelection> selection() = 0;
};

class WordDocument {
 public:
  virtual ~WordDocument() = default;
  // The document's application object; null when the server cannot be reached.
  virtual std::shared_ptr<WordApplication> application() = 0;
};

// No automation server on this platform.
class NoWordAutomation final : public WordDocument {
 public:
  std::shared_ptr<WordApplication> application() override { return nullptr; }
};

inline constexpr const char* kWordUnavailableMessage = "Unable to start Microsoft Word";
inline constexpr float kLargeHeadingPoints = 14.0f;

class WordAutomation {
 public:
  explicit WordAutomation(UserNotices& notices) : notices_(notices) {}

  // Always 0 (callers ignore it). Without an application: the unavailable message, and
  // nothing else is set up.
  int attachToDocument(WordDocument* document);
  // The heading (bold 14 points when largeHeading), the date as plain "M/d/yy" text, two
  // line feeds and the text in the current page's header. False, doing nothing, when no
  // application is attached.
  bool writePageHeader(const std::string& heading, const std::string& text, int centre);

  bool attached() const { return application_ != nullptr; }
  // For the caller's own calls (switching screen updating back on).
  WordApplication* application() const { return application_.get(); }

  int largeHeading = 0;
  int attachFlag = 0;       // 1 after attachToDocument; nothing reads it
  bool falseOption = true;  // false after attachToDocument
  std::string dateFormat;   // "M/d/yy" after attachToDocument

 private:
  UserNotices& notices_;
  std::shared_ptr<WordApplication> application_;
  std::shared_ptr<WordSelection> selection_;
  std::shared_ptr<WordParagraphFormat> paragraphFormat_;
};

}  // namespace zeq
