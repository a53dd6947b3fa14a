#pragma once
// The add-external-section dialog (AddExternalSection, template 261) without windows: one
// section, kept in the project or in an outside file, with its number, title, date text,
// page count and options; or a text file of numbers and titles to add as a batch. The
// core holds the controls' values (ExternalSectionForm, UTF-8 texts as the controls show
// them), decides which controls are enabled, handles the clicks and the browse buttons,
// and on OK checks the values and writes the caller's record. The adapter
// (wx_add_external_section) shows the controls and copies their values to and from the
// form around each call.

#include <map>
#include <string>

#include "dialogs/external_section_record.hpp"
#include "ui/context_help.hpp"

namespace zeq {
class ZEQPIO;
class UserNotices;
class UserQuestions;
}  // namespace zeq

namespace zeq::ui {

class OpenPrompts;

// Ids of templates 261 and 268 (the edit dialog keeps the same ids for the same fields).
namespace external_ids {
inline constexpr int kAddDialog = 261;
inline constexpr int kEditDialog = 268;
// The mode group: number and title, number, title and file, nothing.
inline constexpr int kModeNumberTitle = 1182;
inline constexpr int kModeWithFile = 1183;
inline constexpr int kModeNothing = 1184;
inline constexpr int kBatch = 1185;
inline constexpr int kNumber = 1188;
inline constexpr int kTitle = 1189;
inline constexpr int kDate = 1198;
inline constexpr int kPages = 1199;
// The language group: none, English, French.
inline constexpr int kLanguageNone = 1082;
inline constexpr int kLanguageEnglish = 1083;
inline constexpr int kLanguageFrench = 1084;
inline constexpr int kOptionA = 1200;
inline constexpr int kOptionB = 1203;
inline constexpr int kBrowseFile = 1194;
inline constexpr int kFile = 1195;
// The file option group 1191, 1192, 1193.
inline constexpr int kFileOption1 = 1191;
inline constexpr int kFileOption2 = 1192;
inline constexpr int kFileOption3 = 1193;
// The mark option group 1205, 1206, and the second path it may take.
inline constexpr int kMarkOption1 = 1205;
inline constexpr int kMarkOption2 = 1206;
inline constexpr int kSecondPath = 1204;
inline constexpr int kBrowseBatch = 1196;
inline constexpr int kBatchFile = 1197;
// The labels of the number and the title, enabled with their fields.
inline constexpr int kNumberLabel = 1201;
inline constexpr int kTitleLabel = 1202;
// The edit dialog's four mark boxes (bits 0x08, 0x10, 0x20, 0x40).
inline constexpr int kMarkBox1 = 1281;
inline constexpr int kMarkBoxes = 4;
// The labels of the other fields and the groups' boxes (no logic of their own).
inline constexpr int kDateLabel = 1210;
inline constexpr int kPagesLabel = 1211;
inline constexpr int kLanguageBox = 1212;
inline constexpr int kModeBox = 1213;
inline constexpr int kFileBox = 1214;
inline constexpr int kFileOptionBox = 1215;
inline constexpr int kMarkOptionBox = 1216;
inline constexpr int kBatchBox = 1217;
inline constexpr int kMarkBitsBox = 1218;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kHelpTopic = 101;
}  // namespace external_ids

// What the property dialogs work with.
struct SectionDialogServices {
  UserNotices* notices = nullptr;      // required: numbered messages
  UserQuestions* questions = nullptr;  // required: the plain boxes and the yes/no questions
  OpenPrompts* prompts = nullptr;      // null: the browse buttons do nothing
  ZEQPIO* store = nullptr;             // the link dialog's look into a project file
  std::string helpFile;
  HelpServices help;
};

// The controls' values: texts in UTF-8 as typed, a group's choice as the index of its
// checked button (-1 none).
struct ExternalSectionForm {
  int modeChoice = 0;  // 1182, 1183, 1184
  bool batch = false;
  std::string number, title, date, pages;
  int languageChoice = 0;  // none, English, French
  bool optionA = false;
  bool optionB = false;
  std::string filePath;
  int fileChoice = -1;  // 1191, 1192, 1193
  int markChoice = -1;  // 1205, 1206
  std::string secondPath;
  std::string batchFilePath;
  bool markBoxes[external_ids::kMarkBoxes] = {};  // the edit dialog's
};

// The enabling rules of template 261 for the current mode, the batch box, box 1203 and
// the mark option state (1 after a click on 1206): each control the rules set, enabled or
// not. A mode other than 1, 2 and 3 sets only 1204.
std::map<int, bool> addExternalEnabling(int mode, bool batch, bool optionB, int markOptionState);

// The form of a record as the dialogs open on it: the texts made UTF-8, the page count
// "%3d", the language on its own button.
ExternalSectionForm externalSectionForm(const ExternalSectionProperties& record);
// What both dialogs' OK writes of the form into the record: number (without the blanks
// around it) and date text as code page 437, cut to 6 and 15 characters; the page count
// (255 for anything above 254); the title as Windows-1252; the language; the two options;
// the file and mark options of their groups (0 for none).
void writeFormFields(const ExternalSectionForm& form, ExternalSectionProperties& record);
// Box 1203 checked: 1200 cleared and the file option back on its first button.
void optionBChecked(ExternalSectionForm& form, std::map<int, bool>& enabled);

class AddExternalSection {
 public:
  // `record` may be null: the dialog opens on the initial values and writes nothing.
  AddExternalSection(ExternalSectionProperties* record, const SectionDialogServices& services);

  ExternalSectionForm form;
  std::map<int, bool> enabled;  // the enabling rules' result, for the adapter to apply

  // The form from the record and the enabling rules.
  void onInitDialog();
  // A click on 1182, 1183, 1184, 1185, 1203, 1205 or 1206, the form already showing the
  // click's result.
  void onClick(int id);
  // Buttons 1194 and 1196: the prompt for any file ("C:\*.*") or a text file ("C:\*.txt");
  // a file that is missing or empty is said and not taken.
  void onBrowseFile();
  void onBrowseBatch();
  // OK: false keeps the dialog open (a message said why); true after the record was
  // written.
  bool onOk();
  void onHelp() const;

  int currentMode() const { return mode_; }
  bool batchState() const { return batch_; }
  int markOptionState() const { return markState_; }

 private:
  void applyEnabling() { enabled = addExternalEnabling(mode_, batch_, form.optionB, markState_); }
  bool browse(bool textFile, std::string& into);

  ExternalSectionProperties* record_;
  SectionDialogServices services_;
  int mode_ = 1;
  bool batch_ = false;
  int markState_ = 0;
};

// The plain boxes of the browse buttons.
inline constexpr const char* kFileNotAccessible = "Severe: File is not accessible!";
inline constexpr const char* kFileEmpty = "Warning: File is empty!";

// A chosen file as the browse buttons take it: true when it exists and is not empty,
// else the box that says which, and false.
bool acceptChosenFile(const std::string& path, UserQuestions& questions);

}  // namespace zeq::ui
