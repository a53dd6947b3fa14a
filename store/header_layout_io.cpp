// The store's side of header layouts: the project's layout record and each entry's.

#include "store/header_layout.hpp"
#include "store/project_store.hpp"
#include "store/project_operations.hpp"

namespace zeq {

int ZEQPIO::getProjectHeaderLayout(int n, HeaderLayout* out) const {
  if (int rc = checkSlot(n); rc != 0) return rc;
  const ProjectHeader& h = *slot(n).header;
  if (out) *out = h.layout;
  return h.customProjectHeader != 0 ? 1 : 0;
}

int ZEQPIO::getSectionHeaderLayout(SectionHandle h, HeaderLayout* out) {
  if (h.isNone() || checkSlot(h.slot()) != 0) return rc::kBadSlot;
  const SectionEntry* e = getSectionRecord(h);
  if (!e) return rc::kBadSlot;
  if (out) *out = e->layout;
  return 1;
}

int ZEQPIO::convertProjectHeaderLayout(int n) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  ProjectHeader& h = *s.header;
  if (!h.customProjectHeader) return 0;
  // Kinds 0 and 1 mean layout 1, 2 and above layout 2.
  if ((h.defaultHeaderLayout >= 2) == (h.layout.layout >= 2)) return 0;
  traceCall(1, nullptr);
  switch (h.defaultHeaderLayout) {
    case 1:
      h.layout.encodeLayoutCode();
      h.layout.unpackCode1();
      break;
    case 2:
      h.layout.packCode();
      h.layout.unpackCode2();
      break;
    default:
      // Packed by the kind the record holds (a byte above 2 finds layout 1 there), so its
      // geometry is kept before layout 1 replaces it.
      if (h.layout.layout >= 2)
        h.layout.encodeLayoutCode();
      else
        h.layout.packCode();
      h.defaultHeaderLayout = 1;
      h.layout.unpackCode1();
      break;
  }
  s.headerDirty = 1;
  return 1;
}

}  // namespace zeq
