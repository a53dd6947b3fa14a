#pragma once
// The writers of this layer that the data side is handed: the store cannot see them, so a
// program gives them to its application context once, as it starts, before anything is
// exported (today the RTF writer of the section export, text/rtf_writer.hpp).

namespace zeq {

class AppContext;

void registerSectionWriters(AppContext& context);

}  // namespace zeq
