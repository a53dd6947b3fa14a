#pragma once
// The host view of one editing run, without windows: it starts the editor the index file
// names (the section editor, a spawned program; the placeholder of a Word run; the
// desktop's print of an exported file), gives the section editor the run mode's command
// through the run's link, passes the window's activation, focus and moves on to it, keeps
// the log of what happened, and when it goes tells the main frame, so that the section is
// forgotten and its check-out ended.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editing/editor_link.hpp"
#include "app/editing/section_frame.hpp"
#include "app/editing/word_road.hpp"
#include "store/editor_run_options.hpp"
#include "store/section_handle.hpp"

namespace zeq {
struct SystemPreferences;
namespace environment {
class Environment;
}
}  // namespace zeq

namespace zeq::ui {

class CVantorqDoc;
class Workspace;

// The message when the user's answer in the editor did not come before the program ended
// a run: "%1" the section's number.
inline constexpr int kEndUnansweredString = 3790;
// The message box caption of a failed print.
inline constexpr const char* kShellPrintCaption = "ZEQ-Edit Varnel";
// The command that starts the section editor.
// The registry name of the section editor's path.
inline constexpr const char* kSectionEditorSetting = "SectionEditorProgram";
// The stand-in editor's file name beside the running program.
inline constexpr const char* kStandInEditorName = "zeq-section-editor";

// The section editor to start: the setting when it is set, else the stand-in beside the
// running program; empty when neither is known.
std::string sectionEditorProgram(const SystemPreferences& preferences, environment::Environment& environment);

// What a run reaches besides the workspace (whose bus tells the main frame, null: it
// hears nothing; whose strings give the message of an unanswered end, null: built in;
// and whose wait cursor covers the link's long calls).
struct SectionViewPorts {
  TDDEClient* client = nullptr;  // required
  // The link's pauses; empty: this thread sleeps.
  std::function<void(std::chrono::milliseconds)> sleep;
  // The section editor's program (sectionEditorProgram at the start of each run).
  std::function<std::string()> editorProgram;
  // The Word road of editor kind 1; null: nothing is embedded.
  WordRoad* word = nullptr;
};

// The view's window, as the view needs it.
class SectionViewWindow {
 public:
  virtual ~SectionViewWindow() = default;
  virtual Rect screenRect() const = 0;
  // The log gained a line.
  virtual void logChanged() {}
};

class CVantorqView final : public SectionFrameView, private WordRoadView {
 public:
  CVantorqView(CVantorqDoc& document, Workspace& workspace, const SectionViewPorts& ports,
               SectionViewWindow* window = nullptr);
  ~CVantorqView() override;
  CVantorqView(const CVantorqView&) = delete;
  CVantorqView& operator=(const CVantorqView&) = delete;

  // ---- Fields ----
  CVantorqCntrItem* clientItem = nullptr;  // the Word run's item (owned by the view)
  int seriesIndex = 0;
  std::optional<EditorRunOptions> runOptions;
  int sizeSent = 0;
  EDIIntrf link;
  CChildFrame* editorFrame = nullptr;
  std::vector<std::string> log;

  CVantorqDoc& document() override { return document_; }

  // The run's start, inside the document's open: the topic registered, the options
  // copied, then the editor of the document's kind started and commanded. A frame that
  // the run has records its own place before (the adapter's part).
  void onInitialUpdate();
  // Command 57856: spawns the section editor on the index file (editor kind 0 only).
  // True when it started; a failed start is shown at once.
  bool startEditor();
  // The desktop's print of the data file (editor kind 2). True when it was handed over.
  bool shellPrint();
  // The window notices.
  void onActivateFrame(CChildFrame& frame);
  void onUpdate();
  void onSetFocus();
  void onKillFocus();
  // Before the program ends the run on its own: the editor asked through the link to save
  // or discard what it holds. False when the run stays: the user chose Cancel, or no
  // answer came (said in a message).
  bool mayEndRun();
  // The run's end, once: the main frame forgets the document, the link ends, and the
  // section editor's run is checked in by its close event.
  void onDestroy();
  bool destroyed() const { return destroyed_; }
  // The next section of a series print: 0 and nothing sent once every section was
  // released, else the release's answer.
  int nextEditorCommand(SectionHandle handle);

  // ---- SectionFrameView ----
  Rect screenRect() const override { return window_ ? window_->screenRect() : Rect{}; }
  void appendLogLine(const std::string& line) override;
  EditorWindowLink* editorLink() override { return &link; }

 private:
  void sendSectionMessage(int id, SectionHandle h);
  // ---- WordRoadView ----
  void busy(const std::function<void()>& work) override;
  void holdItem(std::unique_ptr<CVantorqCntrItem> item) override;
  void commandEditor();
  void endUnanswered();

  CVantorqDoc& document_;
  Workspace& workspace_;
  SectionViewPorts ports_;
  SectionViewWindow* window_;
  std::unique_ptr<CVantorqCntrItem> ownedItem_;
  bool destroyed_ = false;
};

}  // namespace zeq::ui
