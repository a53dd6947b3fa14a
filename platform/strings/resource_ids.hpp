#pragma once
// The ids under which the window side finds its parts of the resource bundles
// (resource_bundle.hpp); the texts themselves are in resources/data/ZEQRes?.strings.
// The commands' ids are in command_ids.hpp.

namespace zeq::strings::ids {

// The main frame's menu, toolbar and accelerator table.
inline constexpr int kMainMenu = 128;
inline constexpr int kMainToolbar = 128;
inline constexpr int kMainAccelerators = 128;
// The project window's menus, in the main menu's place while a project window is active.
inline constexpr int kProjectFrameMenu = 129;

// The About box and the start-up window, and the controls they share.
inline constexpr int kAboutDialog = 100;
inline constexpr int kSplashDialog = 155;
inline constexpr int kProgramNameControl = 1000;
inline constexpr int kDescriptionControl = 1001;
inline constexpr int kVersionControl = 1002;  // "%1" the version
inline constexpr int kCopyrightControl = 1003;

// Numbered strings.
inline constexpr int kCommitStarted = 203;
inline constexpr int kCommitDone = 204;
inline constexpr int kIdleMessage = 57345;
inline constexpr int kAddFilesTitle = 57348;
inline constexpr int kCapsLockIndicator = 59137;
inline constexpr int kNumLockIndicator = 59138;
inline constexpr int kScrollLockIndicator = 59139;
inline constexpr int kPane1Width = 59142;  // the texts that size status panes 1 and 2
inline constexpr int kPane2Width = 59145;
inline constexpr int kOpenTitle = 61440;
inline constexpr int kSaveAsTitle = 61441;

// Messages of start-up, files and help ("%1" as noted).
inline constexpr int kUnknownFileType = 3000;     // %1 the path
inline constexpr int kBundleMissing = 3001;       // %1 the missing bundle's path
inline constexpr int kRefusedCommandLine = 3002;  // %1 the argument
inline constexpr int kNoInstaller = 3003;
inline constexpr int kHelpFileMissing = 3004;  // %1 the path
inline constexpr int kNoDesktopOpener = 3005;
inline constexpr int kNotInThisBuild = 3006;  // %1 the path

// The buttons of the message boxes, in the words their questions name.
inline constexpr int kOkButton = 3600;
inline constexpr int kCancelButton = 3601;
inline constexpr int kYesButton = 3602;
inline constexpr int kNoButton = 3603;
inline constexpr int kAbortButton = 3604;
inline constexpr int kRetryButton = 3605;
inline constexpr int kIgnoreButton = 3606;
// A print command given while no printer is set up.
inline constexpr int kNoPrinterSetUp = 3607;
// The program's own help window: its Close button and its title (%1 the page's title).
inline constexpr int kHelpWindowClose = 3608;
inline constexpr int kHelpWindowTitle = 3609;

}  // namespace zeq::strings::ids
