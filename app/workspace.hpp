#pragma once
// The one object through which the window side's cores reach the process-wide services:
// the project store, the preferences, the transaction record, the notices and questions,
// the main frame's message bus, the numbered strings, the help and the printer. The
// application makes it once its context stands and hands it to each core by reference;
// a test makes its own from the parts it has.
//
// What a core needs of a window (a dialog, a picker, a pane) is not here: it comes
// through the core's own small port.

#include <ctime>
#include <functional>
#include <string>

#include "ui/context_help.hpp"

namespace zeq {
class DivisionTitles;
class SGMLParser;
class TransactionRecord;
class UserNotices;
class UserQuestions;
class WorkspaceCalls;
class ZEQPIO;
struct SystemPreferences;
namespace messages {
class MessageBus;
}
namespace strings {
class StringBundle;
}
namespace printer {
class PrinterMetrics;
}
}  // namespace zeq

namespace zeq::ui {

class Workspace {
 public:
  struct Parts {
    ZEQPIO* store = nullptr;                         // required
    SystemPreferences* preferences = nullptr;        // required
    TransactionRecord* transactions = nullptr;       // required (the store's)
    UserNotices* notices = nullptr;                  // required
    UserQuestions* questions = nullptr;              // null: a core that must ask refuses
    messages::MessageBus* bus = nullptr;             // null: statuses go nowhere
    const strings::StringBundle* strings = nullptr;  // the interface language's; null: "string ID"
    // The refreshes and closes the data side asks for; null: none happen.
    WorkspaceCalls* calls = nullptr;
    // The program's parser; null: what needs it is not made.
    SGMLParser* parser = nullptr;
    // The division title cache; null: headings without titles.
    DivisionTitles* divisionTitles = nullptr;
    // The default printer's metrics, looked up when first asked (most runs never
    // measure); empty: no printer is set up.
    std::function<printer::PrinterMetrics*()> printer;
    // The help file and how its pages are shown (they come with start-up, so they are
    // read as a command runs); null: no help file, no viewer.
    const std::string* helpFile = nullptr;
    const HelpServices* help = nullptr;
    // The program-wide first-print flag; null: every print is a later one.
    bool* firstPrint = nullptr;
    // 0 English, 1 French.
    int interfaceLanguage = 0;
    // The clock the reports date with; empty: std::time.
    std::function<std::time_t()> clock;
    // Runs `work` under the wait cursor; empty: runs it.
    std::function<void(const std::function<void()>&)> whileBusy;
  };

  explicit Workspace(Parts parts) : parts_(std::move(parts)) {}
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  ZEQPIO& store() const { return *parts_.store; }
  SystemPreferences& preferences() const { return *parts_.preferences; }
  TransactionRecord& transactions() const { return *parts_.transactions; }
  UserNotices& notices() const { return *parts_.notices; }
  UserQuestions* questions() const { return parts_.questions; }
  messages::MessageBus* bus() const { return parts_.bus; }
  const strings::StringBundle* strings() const { return parts_.strings; }
  WorkspaceCalls* calls() const { return parts_.calls; }
  SGMLParser* parser() const { return parts_.parser; }
  DivisionTitles* divisionTitles() const { return parts_.divisionTitles; }
  printer::PrinterMetrics* printer() const { return parts_.printer ? parts_.printer() : nullptr; }
  const std::string& helpFile() const { return parts_.helpFile ? *parts_.helpFile : noHelpFile_; }
  const HelpServices& help() const { return parts_.help ? *parts_.help : noHelp_; }
  bool* firstPrint() const { return parts_.firstPrint; }
  int interfaceLanguage() const { return parts_.interfaceLanguage; }
  // The reports' clock as set; empty when none was (each report says what it falls back on).
  const std::function<std::time_t()>& clock() const { return parts_.clock; }
  void whileBusy(const std::function<void()>& work) const {
    if (parts_.whileBusy) {
      parts_.whileBusy(work);
    } else {
      work();
    }
  }

  // Tests change a part between runs (a clock, a bundle).
  Parts& parts() { return parts_; }

 private:
  Parts parts_;
  std::string noHelpFile_;
  HelpServices noHelp_;
};

}  // namespace zeq::ui
