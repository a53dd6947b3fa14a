#pragma once
// The block of user preferences, remembered folders and environment facts that every
// part of the program reads. The preference sheets copy it whole.

#include <array>
#include <cstdint>
#include <string>

#include "store/fixed_text.hpp"

namespace zeq {

struct SystemPreferences {
  using Path = FixedText<256>;
  using LongPath = FixedText<260>;

  int EditFitTextInWindow = 0;
  int EditOpenWindowsFull = 1;
  int EditShowIconBar = 1;
  int PrintFloatingFooter = 0;
  int SuppressRepaginateOnSave = 0;
  int SuppressAutoFormatOnOpenAndPrint = 0;
  int ViewRetiredSections = 0;
  int TrackTreeToList = 0;
  int TrackListToTree = 1;
  int viewerCheckState = 1;
  int ShowUserNameOverUserNumber = 0;
  int treeShowsProjectRoot = 1;
  int ViewImportedSections = 1;
  int AllowChanges2Imported = 1;
  int ViewSectionListByDivision = 0;
  int ViewStructuredSections = 1;
  int DefaultViewLanguage = 0;
  int ViewSectionsForTranslation = 0;
  int DefaultNewProjectLanguage = 0;
  int DefaultNewProjectHeaderLayout = 1;
  int DefaultFiltertoPrivatePublic = 0;
  int PrintAllSeparatorPages = 0;
  int AutoOpenHeaderWindow = 0;
  int ViewHeaderSectionLayout = 0;
  int DefaultProjectEditor = 0;
  int OpenLastProject = 0;
  int OpenProjectWithSavedProperties = 0;  // 0 built-in, 1 "Settings\Project", 2 data source
  int OpenProjectMaximised = 0;
  int AutoSaveSectionEdits = 0;
  int interfaceLanguage = 0;  // "UILanguage": 0 English, 1 French
  int ViewDebuggingData = 0;
  int ViewSaveOverSections = 0;
  int ShowDebugHeaderStatusBar = 1;
  int ViewRemovedSections = 0;
  Path AddFilePath;
  Path AddMSWordFilePath;
  Path SaveFilePath;
  Path OpenProjectPath;
  Path OpenSectionPath;
  Path ImportZEQ1ProjectPath;
  Path exportFolderEditor;
  Path exportFolderWord;
  Path exportFolderExternal;
  // The section editor the program starts, an absolute path; empty: the stand-in editor
  // beside the running program (sectionEditorProgram below), and nothing is written.
  Path SectionEditorProgram;
  std::array<int, 9> FileListColumnOrderIndices{0, 1, 2, 3, 4, 5, 6, 7, 8};
  Path workingFolder;
  Path programFolder;
  LongPath documentsFolder;
  LongPath programFilesFolder;
  LongPath windowsFolder;
  int FirstTimeIn = 1;
  FixedText<4> systemDrive;
  int windowsClass = 0;

  // Every default. The remembered folders (38-43) and "AddMSWordFilePath" default to
  // `rememberedFolder`: on this platform the user's documents folder (the home folder
  // without one), with "/".
  void setDefaults(const std::string& rememberedFolder);
  friend bool operator==(const SystemPreferences&, const SystemPreferences&) = default;
};

}  // namespace zeq
