#pragma once
// What the last parsed section cites: its standards, and the section references of its
// English and of its French text. The parser keeps one summary of each; the section
// filter, references and standards dialogs read them between parses. A summary owns its
// items and their citation records, which are copies cut loose from the section's tree.

#include "model/cross_index_records.hpp"

namespace zeq {

class SRSummary : public CitationSummary {
 public:
  SRSummary() = default;
  SRSummary(const SRSummary&) = delete;
  SRSummary& operator=(const SRSummary&) = delete;
  virtual ~SRSummary() = default;

  // Takes the source's two counts and appends, in its order, a copy of each reference
  // item and standards item with its citations; items of other kinds are skipped.
  virtual void copyFrom(const SRSummary& source);
  // Deletes every item and sets both counts to 0.
  void empty();
};

}  // namespace zeq
