// The page header written through the automation object model: the members called,
// their values and their order, and the road where no automation server exists.

#include "text/word_automation.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "store/workspace_calls.hpp"

namespace {

using zeq::WordAutomation;
using Log = std::vector<std::string>;

// Keeps numbered messages and free texts in separate lists, so a test can check both which kind of
// notice was shown and how many.
class RecordingNotices final : public zeq::UserNotices {
 public:
  struct Box {
    std::string text;
    zeq::NoticeIcon icon;
  };
  void information(int id, const std::vector<std::string>&) override { ids.push_back(id); }
  void warning(const std::string& text, const std::string&, zeq::NoticeIcon icon) override {
    boxes.push_back({text, icon});
  }
  // A file error is noted as -1 among the ids, so a test that expects no ids also fails on an
  // unexpected file error.
  void fileError(const std::string&, int) override { ids.push_back(-1); }
  std::vector<int> ids;
  std::vector<Box> boxes;
};

// Every object writes the member it was asked for, with its value, into one log.
struct Recorder {
  // The fakes hold a reference to their recorder, so it must outlive them. The tests declare it
  // before the document and the WordAutomation, which are then destroyed first; FakeView even
  // writes to it from its destructor.
  Log log;
  void add(const std::string& entry) { log.push_back(entry); }
};

class FakeFont final : public zeq::WordFont {
 public:
  explicit FakeFont(Recorder& r) : r_(r) {}
  void putBold(std::int32_t bold) override { r_.add("Font.Bold=" + std::to_string(bold)); }
  void putSize(float points) override {
    // A stream writes 14 points as "14", where std::to_string would give "14.000000".
    std::ostringstream s;
    s << "Font.Size=" << points;
    r_.add(s.str());
  }

 private:
  Recorder& r_;
};

class FakeParagraphFormat final : public zeq::WordParagraphFormat {
 public:
  explicit FakeParagraphFormat(Recorder& r) : r_(r) {}
  void putAlignment(std::int32_t a) override { r_.add("ParagraphFormat.Alignment=" + std::to_string(a)); }

 private:
  Recorder& r_;
};

class FakeSelection final : public zeq::WordSelection {
 public:
  explicit FakeSelection(Recorder& r) : r_(r) {}
  std::shared_ptr<zeq::WordParagraphFormat> paragraphFormat() override {
    r_.add("Selection.ParagraphFormat");
    return std::make_shared<FakeParagraphFormat>(r_);
  }
  // Like the other getters here, this logs the access and returns a new object, so fetching the
  // font twice would show up as a second entry.
  std::shared_ptr<zeq::WordFont> font() override {
    r_.add("Selection.Font");
    return std::make_shared<FakeFont>(r_);
  }
  void typeText(const std::string& text) override { r_.add("Selection.TypeText(" + text + ")"); }
  void insertDateTime(const std::string& format, bool asField, bool fullWidth) override {
    // std::to_string turns the two flags into 0 or 1, so the date step reads "(M/d/yy,0,0)" in the
    // log.
    r_.add("Selection.InsertDateTime(" + format + "," + std::to_string(asField) + "," + std::to_string(fullWidth) +
           ")");
  }

 private:
  Recorder& r_;
};

class FakeView final : public zeq::WordView {
 public:
  explicit FakeView(Recorder& r) : r_(r) {}
  // The release is logged as well, which lets the tests check that the view is held until the
  // header is closed and let go after that.
  ~FakeView() override { r_.add("View released"); }
  void putType(std::int32_t t) override { r_.add("View.Type=" + std::to_string(t)); }
  void putSeekView(std::int32_t v) override { r_.add("View.SeekView=" + std::to_string(v)); }

 private:
  Recorder& r_;
};

class FakePane final : public zeq::WordPane {
 public:
  explicit FakePane(Recorder& r) : r_(r) {}
  std::shared_ptr<zeq::WordView> view() override {
    r_.add("Pane.View");
    return std::make_shared<FakeView>(r_);
  }

 private:
  Recorder& r_;
};

class FakeWindow final : public zeq::WordWindow {
 public:
  explicit FakeWindow(Recorder& r) : r_(r) {}
  std::shared_ptr<zeq::WordPane> activePane() override {
    r_.add("Window.ActivePane");
    return std::make_shared<FakePane>(r_);
  }

 private:
  Recorder& r_;
};

class FakeApplication final : public zeq::WordApplication {
 public:
  explicit FakeApplication(Recorder& r) : r_(r) {}
  void putScreenUpdating(bool on) override { r_.add("Application.ScreenUpdating=" + std::to_string(on)); }
  void putVisible(bool on) override { r_.add("Application.Visible=" + std::to_string(on)); }
  std::shared_ptr<zeq::WordWindow> activeWindow() override {
    r_.add("Application.ActiveWindow");
    return std::make_shared<FakeWindow>(r_);
  }
  std::shared_ptr<zeq::WordSelection> selection() override {
    r_.add("Application.Selection");
    return std::make_shared<FakeSelection>(r_);
  }

 private:
  Recorder& r_;
};

// The root of the chain: document, application, then window, pane and view on one side and
// selection with font and paragraph format on the other. Each fake passes the same recorder on, so
// one log shows the order across all objects.
class FakeDocument final : public zeq::WordDocument {
 public:
  explicit FakeDocument(Recorder& r) : r_(r) {}
  std::shared_ptr<zeq::WordApplication> application() override {
    r_.add("Document.Application");
    return std::make_shared<FakeApplication>(r_);
  }

 private:
  Recorder& r_;
};

const Log kAttach = {"Document.Application", "Application.ScreenUpdating=0", "Application.Visible=0"};

// Steps 1-3 of every header, and the close (steps 9-12) after the given text.
const Log kOpenHeader = {
    "Application.ActiveWindow", "Window.ActivePane",        "Pane.View", "View.Type=3", "View.SeekView=9",
    "Application.Selection",    "Selection.ParagraphFormat"};

// Joins the parts in the order given. A braced list of strings is a part of its own, so a case can
// put its special steps between the shared ones.
Log concat(std::initializer_list<Log> parts) {
  Log all;
  for (const Log& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(WordAutomation, PageHeaderSteps) {
  // The alignment goes back to 0 after the two line feeds and before the text, so centring covers
  // the heading and the date alone. The step is expected in each case, centred or not, which is
  // why the opening steps fetch the paragraph format every time.
  const Log date = {"Selection.InsertDateTime(M/d/yy,0,0)", "Selection.TypeText(\n\n)", "ParagraphFormat.Alignment=0"};
  // The view goes back to 0 before it is released; the order of these two entries is part of the
  // check.
  const Log close = {"View.SeekView=0", "View released"};
  struct Case {
    const char* name;
    std::string heading;
    std::string text;
    int centre;
    int largeHeading;
    Log expected;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"heading and text", "Text Header", "Column Heading", 0, 0,
       concat({kOpenHeader, {"Selection.TypeText(Text Header)"}, date, {"Selection.TypeText(Column Heading)"}, close})},
      {"empty heading: the date, two line feeds and the text", "", "Column Heading", 0, 0,
       concat({kOpenHeader, date, {"Selection.TypeText(Column Heading)"}, close})},
      {"empty text", "H", "", 0, 0, concat({kOpenHeader, {"Selection.TypeText(H)"}, date, close})},
      {"centred", "H", "T", 1, 0,
       concat({kOpenHeader, {"ParagraphFormat.Alignment=1", "Selection.TypeText(H)"}, date,
               {"Selection.TypeText(T)"}, close})},
      {"large heading", "H", "T", 0, 1,
       concat({kOpenHeader, {"Selection.Font", "Font.Bold=1", "Font.Size=14", "Selection.TypeText(H)"}, date,
               {"Selection.TypeText(T)"}, close})},
      {"centred large heading", "H", "T", 1, 1,
       concat({kOpenHeader,
               {"ParagraphFormat.Alignment=1", "Selection.Font", "Font.Bold=1", "Font.Size=14",
                "Selection.TypeText(H)"},
               date, {"Selection.TypeText(T)"}, close})},
  };
  // clang-format on
  for (const Case& c : cases) {
    Recorder r;
    FakeDocument document(r);
    RecordingNotices notices;
    WordAutomation word(notices);
    word.largeHeading = 1;  // attaching clears it
    EXPECT_EQ(word.attachToDocument(&document), 0);
    EXPECT_EQ(word.largeHeading, 0);
    EXPECT_EQ(word.attachFlag, 1);
    EXPECT_EQ(word.dateFormat, "M/d/yy");
    EXPECT_EQ(r.log, kAttach) << c.name;

    // Drops the entries of the attach, so that the comparison below covers the header alone.
    r.log.clear();
    // Has to come after the attach, which would reset it to 0.
    word.largeHeading = c.largeHeading;
    EXPECT_TRUE(word.writePageHeader(c.heading, c.text, c.centre)) << c.name;
    EXPECT_EQ(r.log, c.expected) << c.name;
    EXPECT_TRUE(notices.boxes.empty() && notices.ids.empty()) << c.name;
  }
}

// A second attach keeps the application it has and sets the application up again.
TEST(WordAutomation, AttachingAgainKeepsTheApplication) {
  Recorder r;
  FakeDocument document(r);
  RecordingNotices notices;
  WordAutomation word(notices);
  word.attachToDocument(&document);
  // What is left in the log comes from the second attach. An entry "Document.Application" would
  // mean that the application was fetched again.
  r.log.clear();
  word.attachToDocument(&document);
  EXPECT_EQ(r.log, (Log{"Application.ScreenUpdating=0", "Application.Visible=0"}));
}

// No automation server: one message, nothing written, and the caller's sequence runs to
// its end.
TEST(WordAutomation, NotAvailableReportsOnceAndTheCallerGoesOn) {
  RecordingNotices notices;
  zeq::NoWordAutomation document;
  bool callerWentOn = false;
  {
    // The inner block ends the life of the object before the notices are counted, so a message
    // from its destructor would be counted too.
    WordAutomation word(notices);
    // Attaching returns 0 here just as it does on success. Whether there is an application to work
    // with is told by attached() and by the result of writePageHeader.
    EXPECT_EQ(word.attachToDocument(&document), 0);
    EXPECT_FALSE(word.attached());
    EXPECT_EQ(word.application(), nullptr);
    EXPECT_FALSE(word.writePageHeader("Text Header", "Column Heading", 1));
    callerWentOn = true;
  }
  EXPECT_TRUE(callerWentOn);
  ASSERT_EQ(notices.boxes.size(), 1u);
  EXPECT_EQ(notices.boxes[0].text, "Unable to start Microsoft Word");
  EXPECT_EQ(notices.boxes[0].icon, zeq::NoticeIcon::Error);
  EXPECT_TRUE(notices.ids.empty());

  // No document at all takes the same road.
  RecordingNotices none;
  WordAutomation word(none);
  EXPECT_EQ(word.attachToDocument(nullptr), 0);
  EXPECT_FALSE(word.writePageHeader("", "", 0));
  // The attach and the header call together give one message, not one each.
  EXPECT_EQ(none.boxes.size(), 1u);
}

}  // namespace
