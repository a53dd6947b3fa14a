#pragma once
// The numbered strings of the resource bundles that the cores show.

namespace zeq::ui::text_ids {

inline constexpr int kCommitStarted = 203;
inline constexpr int kCommitDone = 204;
inline constexpr int kOpenTitle = 61440;

inline constexpr int kUnknownFileType = 3000;     // %1 the path
inline constexpr int kBundleMissing = 3001;       // %1 the missing bundle's path
inline constexpr int kRefusedCommandLine = 3002;  // %1 the argument
inline constexpr int kNoInstaller = 3003;
inline constexpr int kHelpFileMissing = 3004;  // %1 the path
inline constexpr int kNoDesktopOpener = 3005;

}  // namespace zeq::ui::text_ids
