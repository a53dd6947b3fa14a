/*
 * Fills a document from an editing run's index file, removes that file when the document goes, and
 * passes close, view and title calls to a host if there is one. The title set here also supplies
 * the name in the save question.
 */
#include "app/editing/section_document.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/trace/trace.hpp"
#include "store/project_store.hpp"
#include "store/user_questions.hpp"

namespace zeq::ui {

// A file that is already gone is no error; other failures are only traced.
CVantorqDoc::~CVantorqDoc() {
  if (!pathName_.empty()) {
    if (::unlink(pathName_.c_str()) != 0 && errno != ENOENT)
      trace::line("CVantorqDoc", "the index file could not be removed");
  }
  wordAutomation.reset();
}

TempIndexStatus CVantorqDoc::load(const std::string& path, const ZEQPIO* store) {
  // Kept before the read, so that a file that cannot be decoded is still removed by the
  // destructor.
  pathName_ = path;
  const TempIndexRead read = readTempIndexFile(path);
  if (read.status == TempIndexStatus::noLine) return read.status;
  if (read.status == TempIndexStatus::failed) {
    logLine_ = std::string(kIndexDecodeFailure);
    return read.status;
  }
  const TempIndexRecord& r = read.record;
  sectionHandle_ = r.sectionHandle;
  reportHandle_ = r.reportHandle;
  editorKind = r.editorKind;
  runMode = r.runMode;
  languageFlag = r.languageFlag;
  dataPath = r.dataPath;
  runToken = r.runToken;
  std::string_view bufferText;
  if (r.runToken != 0 && store) {
    // The text the token names, and only while that section's text is held out.
    const SectionHandle h = runTextTokens().find(r.runToken);
    // The token must name the same section as the record; otherwise the buffer fields stay as they
    // were.
    const SectionTextOut* out = !h.isNone() && h == r.sectionHandle ? store->getLoadedSectionText(h) : nullptr;
    if (out && out->inMemory()) {
      // Borrowed from the store's text, not a copy: it holds only while that text stays out and
      // unchanged.
      bufferAddress = out->text().data();
      bufferLength = static_cast<std::int32_t>(out->text().size());
      bufferText = out->text();
    }
  }
  logLine_ = tempIndexLogLine(r, path, bufferText);
  return read.status;
}

// Takes up to 17 bytes and cuts at the first space from index 4 on: "Abc 012345 Title" gives "Abc
// 012345".
std::string CVantorqDoc::saveQuestionName(std::string_view title) {
  std::string name(title.substr(0, 17));
  for (std::size_t i = 4; i < name.size(); ++i) {
    if (name[i] == ' ') {
      name.resize(i);
      break;
    }
  }
  return name;
}

// False stops the close; No lets it go on without storing.
bool CVantorqDoc::saveModified(UserQuestions& questions) {
  switch (questions.askToSave(saveQuestionName(title_))) {
    case SaveAnswer::Yes: store(); return true;
    case SaveAnswer::No: return true;
    case SaveAnswer::Cancel: return false;
  }
  return true;
}

void CVantorqDoc::closeDocument() {
  if (host_) host_->closeDocument();
}

void CVantorqDoc::updateAllViews() {
  if (host_) host_->updateAllViews();
}

void CVantorqDoc::setTitle(const std::string& title) {
  title_ = title;
  if (host_) host_->titleChanged(title);
}

}  // namespace zeq::ui
