#pragma once
// Which folder holds what, and the file extensions the program knows. Folders are written
// with "/" and without a leading or trailing separator; callers join them.

#include <cstddef>
#include <string_view>

namespace zeq {

namespace folder_layout {

// The program's own data folder is <prefix>/share/<kProgramName>/ once installed.
inline constexpr std::string_view kProgramName = "vantorq";

// Files of the program folder.
inline constexpr std::string_view kSplashPage = "SplshWnd.htm";
// The French start page, beside the English one, for a French interface.
inline constexpr std::string_view kFrenchSplashPage = "fr/SplshWnd.htm";
inline constexpr std::string_view kDivisionTitles = "DivnTitl.mdb";
inline constexpr std::string_view kSectionCrossReferences = "SectXref.mdb";
inline constexpr std::string_view kHelpFolder = "Help/";

// Below the install data folder: the structured master files (the default folder for
// adding master sections) and the shipped samples.
inline constexpr std::string_view kMastersFolder = "ZEQS2005";
inline constexpr std::string_view kSampleFolder = "Quillonet/ZEQ-Edit Varnel";

// Below the user's documents folder: where samples are copied to.
inline constexpr std::string_view kProjectsFolder = "ZEQ-Edit Projects";

}  // namespace folder_layout

namespace file_extensions {

inline constexpr std::string_view kProject = ".spp";
inline constexpr std::string_view kOldProject = ".prj";  // with its ".res" twin
inline constexpr std::string_view kOldProjectResources = ".res";
inline constexpr std::string_view kCheckedOutSection = ".spd";
// The index file of an editing run ends by the interface language, not the section's:
// ".spe" French, ".spd" English (the ending the check-out's data files have too; the
// index file's "XKB" prefix tells the two apart).
inline constexpr std::string_view kTemporaryIndexFrench = ".spe";
inline constexpr std::string_view kTemporaryIndexEnglish = ".spd";
inline constexpr std::string_view kTemporaryIndexPrefix = "XKB";
inline constexpr std::string_view kNativeSection = ".mas";
inline constexpr std::string_view kStructuredSection = ".sgm";
inline constexpr std::string_view kRichText = ".rtf";
inline constexpr std::string_view kWordPerfectSection = ".wpd";
inline constexpr std::string_view kWordDocument = ".doc";
inline constexpr std::string_view kHtml = ".htm";
inline constexpr std::string_view kPlainText = ".txt";
inline constexpr std::string_view kBackup = ".bak";
inline constexpr std::string_view kTitleDatabase = ".mdb";
inline constexpr std::string_view kCompiledHelp = ".chm";
inline constexpr std::string_view kHelp = ".hlp";
inline constexpr std::string_view kTrace = ".TRC";
inline constexpr std::string_view kTextConverter = ".WPC";  // the word processor's converters

// Names come from Windows-era files and users, so ".spp" and ".SPP" are the same
// extension. ASCII letters only: the bytes are code page 437, not the C locale's.
constexpr bool sameExtension(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Whether the file name ends in the extension, in any case.
constexpr bool hasExtension(std::string_view fileName, std::string_view extension) {
  return fileName.size() >= extension.size() &&
         sameExtension(fileName.substr(fileName.size() - extension.size()), extension);
}

}  // namespace file_extensions

}  // namespace zeq
