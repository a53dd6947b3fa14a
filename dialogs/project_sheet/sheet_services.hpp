#pragma once
// What the pages of the project property sheet work with: the store, the settings store,
// the questions, the main frame's messages, the bundle's numbered strings, and the few
// windows of their own (the font chooser, the file prompt, the header document).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/context_help.hpp"

namespace zeq {
class ZEQPIO;
class SYSIO;
class UserQuestions;
namespace messages {
class MessageBus;
}
namespace strings {
class StringBundle;
}
}  // namespace zeq

namespace zeq::ui {

class OpenPrompts;

// Ids of the sheet's pages and their controls.
namespace sheet_ids {
inline constexpr int kGeneralPage = 106;
inline constexpr int kFontPage = 142;
inline constexpr int kPageFormatPage = 145;
inline constexpr int kParaFormatPage = 146;
inline constexpr int kContentsPage = 213;
inline constexpr int kHeaderPage = 225;
inline constexpr int kProtectionPage = 316;
// General.
inline constexpr int kLanguageEnglish = 1173;
inline constexpr int kLanguageFrench = 1174;
inline constexpr int kTitle = 1175;
inline constexpr int kAllSections = 1176;
inline constexpr int kAdoptDefaults = 1177;
inline constexpr int kBuiltInDefaults = 1178;
// Font.
inline constexpr int kChooseFont = 1025;
inline constexpr int kFaceText = 1026;
inline constexpr int kSizeText = 1027;
// Page format.
inline constexpr int kTopLine = 1036;
inline constexpr int kWidth = 1040;
inline constexpr int kLineLength = 1041;
inline constexpr int kPageFlag = 1044;
inline constexpr int kMargin1 = 1047;
inline constexpr int kMargin2 = 1048;
inline constexpr int kMargin3 = 1049;
inline constexpr int kMargin4 = 1050;
// Paragraph format.
inline constexpr int kJustify = 1016;
inline constexpr int kRowLabels = 1061;
inline constexpr int kZeqPreset = 1247;
inline constexpr int kBwtPreset = 1248;
// Header layout.
inline constexpr int kLayout1 = 1165;
inline constexpr int kLayout2 = 1166;
inline constexpr int kResetLayout = 1093;
// List of contents.
inline constexpr int kTopName = 1042;
inline constexpr int kBottomName = 1043;
inline constexpr int kNumber = 1044;
inline constexpr int kBrowseTop = 1093;
inline constexpr int kBrowseBottom = 1094;
inline constexpr int kDivisionTitles = 1133;   // bit 0x01
inline constexpr int kDivisionNumbers = 1134;  // bit 0x02
inline constexpr int kUnderline = 1135;        // bit 0x04
inline constexpr int kTopText = 1136;          // bit 0x08
inline constexpr int kBottomText = 1137;       // bit 0x10
// Protection.
inline constexpr int kReadOnly = 1250;
inline constexpr int kProjectKind = 1251;
inline constexpr int kIssueCode = 1305;
inline constexpr int kIssueLabel = 1306;
inline constexpr int kMajorVersion = 1307;
inline constexpr int kMinorVersion = 1308;
}  // namespace sheet_ids

// Help contexts of the pages.
namespace sheet_help {
inline constexpr int kPageFormat = 154;
inline constexpr int kParaFormat = 156;
inline constexpr int kFont = 167;
inline constexpr int kHeader = 154;
inline constexpr int kContents = 143;
}  // namespace sheet_help

// The font chooser: a face (UTF-8) and a size in points, or nothing when cancelled.
struct FontChoice {
  std::string face;
  int points = 0;
};
class FontChooser {
 public:
  virtual ~FontChooser() = default;
  virtual std::optional<FontChoice> chooseFont(const std::string& initialFace, int initialPoints) = 0;
};

// The section header document the active project view keeps open, as the header page
// needs it: its close (which may ask to save it). The header document implements it.
class HeaderDocumentCloser {
 public:
  virtual ~HeaderDocumentCloser() = default;
  virtual void closeHeaderDocument() = 0;
};

// A page's close of its transaction kind: when the record is on and the kind open is the
// page's own, back to none; another kind stays.
void closeTransactionKind(ZEQPIO& store, std::uint16_t kind);

struct ProjectSheetServices {
  ZEQPIO* store = nullptr;                         // required
  SYSIO* settings = nullptr;                       // null: the defaults buttons stay off
  UserQuestions* questions = nullptr;              // required
  messages::MessageBus* bus = nullptr;             // null: no printer, nothing refreshed
  const strings::StringBundle* strings = nullptr;  // null: "string ID"
  int language = 0;                                // the interface language, 1 French
  FontChooser* fonts = nullptr;                    // null: 1025 does nothing
  OpenPrompts* prompts = nullptr;                  // null: the browse buttons do nothing
  HeaderDocumentCloser* headerDocument = nullptr;  // null: none open
  // The section-number style of the project view's list filler; -1 without a view.
  int numberStyle = -1;
  std::string helpFile;
  HelpServices help;

  // A numbered string of the bundle with its arguments.
  std::string text(int id, const std::vector<std::string>& args = {}) const;
  // UM_COUNTHEADERCHARS for the slot: -1 without a bus or a printer.
  int countHeaderChars(int slot) const;
  void refreshHeaderPanes(int slot) const;
  void statusText(const std::string& text) const;
  void showHelp(int topic) const;
};

}  // namespace zeq::ui
