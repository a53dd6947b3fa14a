/*
 * Hands the context a pointer to the object that sectionRtfWriter returns.
 */
#include "text/section_writers.hpp"

#include "store/app_context.hpp"
#include "text/rtf_writer.hpp"

namespace zeq {

void registerSectionWriters(AppContext& context) { context.setRtfWriter(&sectionRtfWriter()); }

}  // namespace zeq
