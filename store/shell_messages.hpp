#pragma once
// Starting other programs and showing files to the user, with the program's own messages
// when that fails. The work itself is the platform's (platform/shell, platform/files);
// what is kept here is what the user is told.

#include <string>

#include "platform/files/lines.hpp"
#include "store/workspace_calls.hpp"

namespace zeq {

// Writes the lines to a .txt file in the private temporary folder and shows it with the
// desktop's opener. With a base name the file is "<base>.txt" (replaced when it is
// already ours; a link or a file not ours there is refused), else a new unique name.
// The file stays until the program ends, so the viewer can read it at its own pace.
// 1 when the viewer was started; 0 when the file cannot be written or the base name is
// not a plain name, or, after a notice, when the viewer cannot be started.
int showLinesInNotepad(const files::Lines& lines, const std::string& baseName = {});

// Starts `program` (searched on PATH) with `argument` as its one argument (none when
// empty; never split, never seen by a shell); with `wait`, waits for it to end. 1 when
// it ran, whatever its exit status. 0 when it could not be started, after a warning
// notice naming the reason, silently for a missing program with `quietMissing`.
// `zeroExit` is accepted for the callers' sake: a started program already gives 1.
int runProgram(const std::string& program, const std::string& argument, bool wait, bool zeroExit, bool quietMissing);

// What runProgram tells the user when a program cannot be started (the errno of the
// start), and the icon it shows it with.
std::string runProgramFailureText(int error);
NoticeIcon runProgramFailureIcon(int error);

// Opens ("open" or empty) or prints ("print") the file with the desktop's tools. 1 on
// success (a shell result above 32) with an empty message; else 0 and the message for
// the result. There is no owner window or show command on this platform.
int shellExecuteWithMessage(const std::string& verb, const std::string& file, const std::string& parameters,
                            const std::string& folder, std::string& outMessage);

}  // namespace zeq
