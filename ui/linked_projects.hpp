#pragma once
// The projects a project links to, opened beside it when it opens: each link section's
// stored path names a project file, which is opened read-only in a free slot of the store
// and tied to its link, so that the store's walks can follow the link into it.
//
// The stored paths come from a project file, so they are taken as carefully as any
// outside input: a relative path stays inside the linking project's folder, and only a
// regular file is handed to the store (a FIFO or a device named there cannot hang the
// open).

#include <optional>
#include <string>

namespace zeq {
class ZEQPIO;
}

namespace zeq::ui {

// The host path of the project a link's stored path names, or none when it names nothing
// that can be opened here.
//   - A relative path (beginning ".\" or "./", or with neither a drive nor a leading
//     separator) is looked up in the linking project's folder, its folder ".\" dropped,
//     its components without regard to case (files::mapStoredPath), and must stay inside
//     that folder.
//   - A path of this system ("/...") is used as it stands.
//   - Any other stored path ("C:\Projects\b.spp", "\Projects\b.spp") is mapped as it
//     stands below the root, its drive dropped.
// What it names must exist.
std::optional<std::string> linkedProjectPath(const std::string& stored, const std::string& linkingProjectPath);

// Opens the projects the link sections of `slot`'s project name (removed sections left
// out): each read-only in a free slot, its tables loaded, tied to its link section, and its
// reference count raised by one. A link whose text cannot be read, whose file is missing,
// is not a regular file or is not a project is skipped without a word; a project whose
// tables do not load is closed again. Returns how many projects were opened.
int openLinkedProjects(ZEQPIO& store, int slot);

}  // namespace zeq::ui
