// The section header document: its title for the asking view's project, its save that
// writes nothing, and the launchers of the new and open header commands.

#include "dialogs/header_editor/header_document.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/project_window/header_document_launcher.hpp"
#include "app/shell/doc_templates.hpp"
#include "app/shell/main_frame.hpp"
#include "platform/messages/message_bus.hpp"
#include "tests/app/list_doubles.hpp"

namespace zeq::ui {
namespace {

// Records what the launcher asks to open and refuses each request, so the tests see the arguments
// without a document being created.
struct Documents final : DocumentManagerPort {
  bool openDocument(int templateId, const std::string& path) override {
    opened.push_back({templateId, path});
    return false;
  }
  bool newDocument(int) override { return false; }
  std::vector<std::pair<int, std::string>> opened;
};

class HeaderDocs : public testing::ListViewProject {
 protected:
  HeaderDocs() {
    // Collects the string ids of status messages. A payload of another type makes get_if return
    // null and is passed over.
    bus.setHandler(messages::kSetMessageText, [this](const messages::Message& m) -> std::intptr_t {
      if (const auto* t = std::get_if<messages::StatusText>(&m.payload)) statuses.push_back(t->stringId);
      return 0;
    });
  }
  HeaderDocumentLauncher launcher() {
    // The view and the bus are handed over as functions, so a launcher built while current is null
    // still finds a view set later.
    return HeaderDocumentLauncher([this]() -> ProjectViewPort* { return current; }, &documents,
                                  [this] { return &bus; });
  }
  std::vector<int> statuses;  // the string ids of the status messages
  Documents documents;
  testing::ListViewPort port;
  // Null stands for having no project view open.
  ProjectViewPort* current = nullptr;
};

TEST_F(HeaderDocs, TitlesTheWindowForTheAskingViewsProjectInEitherLanguage) {
  store().slot(slot).header->setTitle("NewProject");
  CVantorqPView& v = make();
  struct Case {
    int language;
    const char* title;
  };
  // Each language gets a fresh document, since the title is set when the document is created.
  for (const Case& c :
       {Case{0, "Section Header of project NewProject"}, Case{1, "En-t\xC3\xAAte de sections du projet NewProject"}}) {
    CHeaderDoc doc;
    ASSERT_TRUE(doc.onNewDocument(v.slot(), store(), c.language, &bus));
    EXPECT_EQ(doc.title(), c.title);
  }
  // The project title is code page 437 and reaches the window as UTF-8.
  store().slot(slot).header->setTitle("Tower \x8A");
  CHeaderDoc doc;
  ASSERT_TRUE(doc.onNewDocument(v.slot(), store(), 0, &bus));
  EXPECT_EQ(doc.title(), "Section Header of project Tower \xC3\xA8");
  EXPECT_TRUE(statuses.empty());
}

// Two ways to have no project: slot 0, and a view whose slot outlives its closed project. Both
// refuse the document and post the same status text, hence two equal ids.
TEST_F(HeaderDocs, WithoutAViewOrItsProjectThereIsNoDocument) {
  CHeaderDoc none;
  EXPECT_FALSE(none.onNewDocument(0, store(), 0, &bus));
  CVantorqPView& v = make();
  store().closeAllProjects();
  CHeaderDoc closed;
  EXPECT_FALSE(closed.onNewDocument(v.slot(), store(), 0, &bus));
  EXPECT_EQ(statuses, (std::vector<int>(2, kNoHeaderProjectString)));
  // The project is already closed, so the fixture must not keep its old slot number.
  slot = 0;
}

TEST_F(HeaderDocs, SavingWritesNothing) {
  const std::filesystem::path target = dir / "header.doc";
  CHeaderDoc doc;
  // Saving reports success and leaves the document unmodified, although no file appears at the
  // target.
  EXPECT_TRUE(doc.onSaveDocument(target.string()));
  EXPECT_FALSE(doc.isModified());
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(HeaderDocs, NewHeaderCommandOpensTheCurrentViewsWindowOnce) {
  HeaderDocumentLauncher l = launcher();
  // Without a view the command posts the status text and leaves the header window's log empty.
  l.newHeaderDocument();  // no project view yet
  EXPECT_EQ(statuses, std::vector<int>{kNoHeaderProjectString});
  EXPECT_TRUE(header.log.empty());

  port.view = &shown();
  current = &port;
  l.newHeaderDocument();
  ASSERT_NE(view->headerDocument, nullptr);
  EXPECT_EQ(host.current, view.get());
  const std::size_t opens = std::count(header.log.begin(), header.log.end(), "open");
  EXPECT_EQ(opens, 1u);
  l.newHeaderDocument();  // already open: the same window stays
  // The log covers the whole test, so one open and no close after the second command mean that the
  // window was reused, not closed and opened again.
  EXPECT_EQ(std::count(header.log.begin(), header.log.end(), "open"), 1);
  EXPECT_EQ(std::count(header.log.begin(), header.log.end(), "close"), 0);
}

TEST_F(HeaderDocs, OpenHeaderCommandAsksTemplate134ToOpenTheEmptyPath) {
  // The launcher passes on the header template's id with the path, and the refusal from Documents
  // does not stop the request from being recorded.
  launcher().openHeaderDocument({});
  EXPECT_EQ(documents.opened, (std::vector<std::pair<int, std::string>>{{kHeaderTemplate, ""}}));
}

}  // namespace
}  // namespace zeq::ui
