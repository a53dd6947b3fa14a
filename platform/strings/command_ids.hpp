#pragma once
// The ids of the commands the menus, toolbars and accelerator tables of the resource
// bundles give (resource_bundle.hpp), one home for each: the handlers, the update rules
// and the tests all name them from here. The numbered strings and the bundles' other
// parts are in resource_ids.hpp.

namespace zeq::cmd {

// The framework's commands.
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileClose = 57602;
inline constexpr int kFileSave = 57603;
inline constexpr int kFileSaveAs = 57604;
inline constexpr int kPrintSetup = 57606;
// The recent-file commands the "recent-files" place of a menu stands for.
inline constexpr int kFirstRecentFile = 57616;
inline constexpr int kLastRecentFile = 57623;
inline constexpr int kAbout = 57664;
inline constexpr int kExit = 57665;
inline constexpr int kHelpFinder = 57667;
inline constexpr int kHelp = 57670;
inline constexpr int kStartEditor = 57856;  // spawns the section editor on the index file

// The main frame's commands.
inline constexpr int kNewProject = 32771;
inline constexpr int kOpenProject = 32772;
inline constexpr int kProjectProperties = 32779;
inline constexpr int kOpenSectionFile = 32791;
inline constexpr int kNewSectionDocument = 32792;
inline constexpr int kOpenOldProject = 32794;
inline constexpr int kSystemPreferences = 32810;
inline constexpr int kClearRecentFiles = 32813;
inline constexpr int kImportDocuments = 32818;
inline constexpr int kAddFiles = 32819;
inline constexpr int kDivisionTitles = 32826;
inline constexpr int kResetPreferences = 32827;
inline constexpr int kNewHeader = 32828;
inline constexpr int kOpenHeader = 32829;
inline constexpr int kEnglishContentsHelp = 32843;
inline constexpr int kFrenchContentsHelp = 32844;
inline constexpr int kDemoProject = 32849;

// The project window's commands on a project and its sections (its menus, the list's
// context menu and the toolbar).
inline constexpr int kAddExternalSection = 32775;  // one, or a batch from a text file
inline constexpr int kRetireSection = 32776;
inline constexpr int kHeaderChangeMode = 32777;
inline constexpr int kListOfContents = 32780;
inline constexpr int kCrossReference = 32781;
inline constexpr int kPrintProject = 32785;
inline constexpr int kStandardsCheck = 32797;
inline constexpr int kSpellCheck = 32798;
inline constexpr int kGlobalReplace = 32800;
inline constexpr int kPrintSelected = 32801;  // the selected sections, or the selected division
inline constexpr int kDropSpecNotes = 32802;
inline constexpr int kDropOptions = 32803;
inline constexpr int kReformat = 32804;
inline constexpr int kRenumberInEditor = 32805;
inline constexpr int kSeparateYes = 32806;
inline constexpr int kUnseparate = 32807;
inline constexpr int kSeparateNo = 32808;
inline constexpr int kExecFile = 32809;
inline constexpr int kEdit = 32812;
inline constexpr int kEditOtherLanguage = 32821;
inline constexpr int kRestoreSection = 32822;
inline constexpr int kRetireOrRestore = 32823;
inline constexpr int kExportForWord = 32824;  // heads the section's export popup
inline constexpr int kCopyToProject = 32830;
inline constexpr int kPrintSection = 32835;
inline constexpr int kPrintPageRange = 32836;
inline constexpr int kExportProjectNative = 32837;
inline constexpr int kExportProjectWord = 32838;
inline constexpr int kRebuildLinks = 32839;
inline constexpr int kHeaderResizeMode = 32842;
inline constexpr int kExportNative = 32847;
inline constexpr int kHeaderWindow = 32850;
inline constexpr int kUppercaseTitles = 32859;
inline constexpr int kRenumberSection = 32860;
inline constexpr int kRenumberProject = 32862;
inline constexpr int kConvertNumbersInFile = 32863;
inline constexpr int kLinkProject = 32877;
// Information items: they show a text and do nothing.
inline constexpr int kSectionFiltering = 32884;
inline constexpr int kSectionLanguage = 32887;
inline constexpr int kProjectLanguage = 32888;
inline constexpr int kProjectFiltering = 32889;

// The header window's attribute items. The format group:
inline constexpr int kResetFormat = 32852;  // every format attribute and the option bit
inline constexpr int kDocumentWidth = 32853;
inline constexpr int kFont = 32854;
inline constexpr int kFontSize = 32855;
inline constexpr int kJustification = 32856;
inline constexpr int kTabs = 32857;
inline constexpr int kResetOption = 32875;
// The layout group:
inline constexpr int kHeight = 32865;
inline constexpr int kLayout = 32866;
inline constexpr int kWidth = 32867;
inline constexpr int kUnderline = 32868;
inline constexpr int kProjectItem = 32869;  // heads the popup of the six items
inline constexpr int kAltTitleItem = 32870;
inline constexpr int kSectionItem = 32871;
inline constexpr int kNumberItem = 32872;
inline constexpr int kPageItem = 32873;
inline constexpr int kDateItem = 32874;

}  // namespace zeq::cmd
