#pragma once
// Dump files of the structured master parse (tree dumps, per-section output files): all
// go into one dump folder, which stays closed unless a setting or a test opens it. While
// it is closed no dump file is made and the dumps are skipped.

#include <cstdio>
#include <string>
#include <string_view>

namespace zeq::trace {

// Opens the dump folder (it must exist and be a directory): 0, or -48.
int openDumpFolder(const std::string& folder);
void closeDumpFolder();
bool dumpFolderOpen();
const std::string& dumpFolder();

// A name part taken from a master (a section number): only letters, digits and '.' are
// kept, and a run of dots never becomes "..".
std::string dumpNamePart(std::string_view text);

// Opens `name` ("PFRONT.TRC", "Trace/X033000.TRC") inside the dump folder for writing, new
// or appended; a missing subfolder of the name is made. Names are relative and never
// leave the folder; an existing link is never followed. Null while the folder is closed
// or when the file cannot be made.
std::FILE* openDumpFile(std::string_view name, bool append);

}  // namespace zeq::trace
