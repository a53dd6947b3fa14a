#pragma once
// The numbered strings of the project property sheet.

namespace zeq::ui::sheet_strings {
inline constexpr int kResetLayoutQuestion = 171;  // %1 the layout's word
inline constexpr int kAllSectionsQuestion = 172;
inline constexpr int kAdoptQuestion = 199;
inline constexpr int kBuiltInQuestion = 200;
inline constexpr int kWidthQuestion = 201;  // %1 the width in inches
inline constexpr int kProjectFull = 213;
inline constexpr int kLoadFailed = 160;     // %1 the code, %2 the operation
inline constexpr int kFaceRefused = 3460;   // %1 the face
inline constexpr int kSizeRefused = 3461;   // %1 the size
inline constexpr int kWidthRefused = 3462;  // %1 the width as typed
inline constexpr int kNotFitted = 3463;     // %1 the line length
inline constexpr int kReadOnly = 3464;
inline constexpr int kCancelButton = 3465;
inline constexpr int kHelpButton = 3466;
}  // namespace zeq::ui::sheet_strings
