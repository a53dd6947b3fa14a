// The section compare: pairs the elements of a viewed structure list with those of its base,
// marks the rest added or deleted and inserts copies of the deleted ones into the viewed list.

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/trace/trace.hpp"
#include "text/element_kind.hpp"
#include "text/structure_list.hpp"

namespace zeq {

namespace {

namespace kind = element_kind;

// The kinds that are marked added or deleted and paired by the middle pass.
bool isMarkedKind(int k) {
  return k == kind::kParagraphTitle || k == kind::kPartLine || k == kind::kNote || k == kind::kItem;
}

bool isBlankKind(int k) { return k == kind::kTableBlankLine || k == kind::kBlankLine; }

// Blank lines and unnumbered item lines are equal to any element of their kind.
bool sameElement(const DocMeta& a, const DocMeta& b) {
  if (a.kind != b.kind) return false;
  return isBlankKind(a.kind) || a.equalText(b);
}

void pairElements(DocMeta* t, DocMeta* o, int state) {
  t->matchState = state;
  o->matchState = state;
  t->partner = o;
  o->partner = t;
}

// The next node of a bounded walk: null after `last` (or at the end of the list).
DocMeta* stepTo(const DocMeta* e, const DocMeta* last) { return e == last ? nullptr : MyMetaList::next(e); }

bool hasParts(const std::array<DocMeta*, 8>& b) { return b[2] || b[4] || b[6]; }

// Whether the segments that will be compared run forwards and follow one another. PART
// lines out of order would give overlapping segments, and an element could be paired in one
// and copied as deleted from another.
bool segmentsInOrder(const MyMetaList& list, const std::array<DocMeta*, 8>& b) {
  std::array<long, 8> at{};
  at.fill(-1);
  long i = 0;
  for (const DocMeta& e : list) {
    for (int k = 0; k < 8; ++k)
      if (b[k] == &e) at[k] = i;
    ++i;
  }
  long previousEnd = -1;
  for (int k = 0; k < 4; ++k) {
    if (!b[2 * k] || !b[2 * k + 1]) continue;
    if (at[2 * k] <= previousEnd || at[2 * k + 1] < at[2 * k]) return false;
    previousEnd = at[2 * k + 1];
  }
  return true;
}

// An element by its kind and compare text: equal keys are equal texts, not only equal
// hashes.
struct MiddleKey {
  int kind;
  std::size_t hash;     // compareTextHash, stable during the pass
  const DocMeta* text;  // whose text it is
  bool operator==(const MiddleKey& o) const { return kind == o.kind && hash == o.hash && text->equalText(*o.text); }
};

// The elements of one (kind, text) in list order, taken from the front. Most texts occur
// once, so a vector and a read position instead of a deque's block per key.
class WaitingQueue {
 public:
  void push(DocMeta* e) { items_.push_back(e); }
  // The first element not paired meanwhile, taken off; null when there is none.
  DocMeta* takeUnpaired() {
    while (next_ < items_.size() && items_[next_]->partner) ++next_;
    return next_ < items_.size() ? items_[next_++] : nullptr;
  }

 private:
  std::vector<DocMeta*> items_;
  std::size_t next_ = 0;
};

struct MiddleKeyHash {
  std::size_t operator()(const MiddleKey& k) const noexcept { return k.hash * 31u + static_cast<std::size_t>(k.kind); }
};

}  // namespace

// Both replacements are deletions of unbordered patterns ("&nbsp;" and the "<br>" before a
// blank) that never share a byte, so rewriting on a stack gives the repeat-until-stable
// result. A completed "<br>" is kept as a marked blank: a blank pushed onto it absorbs it
// (the "<br> " rule), and one left at the end is the blank of the plain "<br>" rule. Only
// a blank, ';' and '>' can complete or absorb anything, so the text between them is
// copied a run at a time.
std::string normaliseCompareText(std::string_view in) {
  std::string out;
  normaliseCompareTextInto(in, out);
  return out;
}

void normaliseCompareTextInto(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  std::vector<std::size_t> breaks;  // where out holds a blank standing for "<br>", in order
  auto endsWith = [&out](std::string_view tail) {
    return out.size() >= tail.size() && std::string_view(out).substr(out.size() - tail.size()) == tail;
  };
  auto cutTo = [&out, &breaks](std::size_t size) {
    out.resize(size);
    while (!breaks.empty() && breaks.back() >= size) breaks.pop_back();
  };
  std::size_t i = 0;
  while (i < in.size()) {
    std::size_t end = i;
    while (end < in.size() && in[end] != ' ' && in[end] != ';' && in[end] != '>') ++end;
    out.append(in.data() + i, end - i);
    if (end == in.size()) break;
    const char c = in[end];
    i = end + 1;
    if (c == ' ') {
      while (!breaks.empty() && breaks.back() + 1 == out.size()) {
        out.pop_back();
        breaks.pop_back();
      }
      out.push_back(' ');
      continue;
    }
    out.push_back(c);
    if (c == ';' && endsWith("&nbsp;")) {
      cutTo(out.size() - 6);
    } else if (c == '>' && endsWith("<br>")) {
      cutTo(out.size() - 4);
      out.push_back(' ');
      breaks.push_back(out.size() - 1);
    }
  }
  const char* ws = " \t\r\n\v\f";
  const std::size_t b = out.find_first_not_of(ws);
  if (b == std::string::npos) {
    out.clear();
    return;
  }
  out.erase(out.find_last_not_of(ws) + 1);
  out.erase(0, b);
}

void DocExportMeta::splitIntoParts(const MyMetaList* list, std::array<DocMeta*, 8>& bounds) {
  bounds.fill(nullptr);
  if (!list || list->empty()) return;
  bounds[0] = list->head();
  bounds[7] = list->tail();
  for (DocMeta& e : *list) {
    if (e.kind != kind::kPartLine || e.numberText.empty()) continue;
    const char d = e.numberText[0];
    if (d < '1' || d > '3') continue;
    const int n = d - '0';
    bounds[2 * n] = &e;
    bounds[2 * n - 1] = MyMetaList::prev(&e);
  }
}

CompareScope DocExportMeta::alignMetaLists(DocExportMeta& other) {
  if (!elements || elements->empty() || !other.elements || other.elements->empty()) return CompareScope::None;
  std::array<DocMeta*, 8> ob{};
  std::array<DocMeta*, 8> tb{};
  splitIntoParts(other.elements, ob);
  splitIntoParts(elements, tb);

  auto compareWhole = [&] {
    DocMeta* p = tb[0];
    DocMeta* q = tb[7];
    DocMeta* r = ob[0];
    DocMeta* s = ob[7];
    alignSegment(other, p, q, r, s);
    mergeDeletedElements(other, p, q, r, s);
    return CompareScope::Whole;
  };
  // With PART lines on one side only, segment by segment would compare nothing: both are
  // then compared whole, as when neither has them.
  if (!hasParts(ob) || !hasParts(tb)) return compareWhole();

  // A missing PART 3 gives its elements to segment 2, then a missing PART 2 gives segment
  // 2's to segment 1. A missing PART 1 leaves segments 0 and 1 uncompared.
  std::array<DocMeta*, 8> obParts = ob;
  std::array<DocMeta*, 8> tbParts = tb;
  for (auto* b : {&obParts, &tbParts}) {
    if (!(*b)[6]) (*b)[5] = (*b)[7];
    if (!(*b)[4]) (*b)[3] = (*b)[5];
  }
  if (!segmentsInOrder(*other.elements, obParts) || !segmentsInOrder(*elements, tbParts)) return compareWhole();
  ob = obParts;
  tb = tbParts;
  for (int k = 0; k < 4; ++k) alignSegment(other, tb[2 * k], tb[2 * k + 1], ob[2 * k], ob[2 * k + 1]);
  for (int k = 0; k < 4; ++k) mergeDeletedElements(other, tb[2 * k], tb[2 * k + 1], ob[2 * k], ob[2 * k + 1]);
  return CompareScope::ByParts;
}

void DocExportMeta::alignSegment(DocExportMeta& other, DocMeta*& p, DocMeta*& q, DocMeta*& r, DocMeta*& s) {
  (void)other;
  if (!p || !q || !r || !s) return;

  // Front walk, inside both segments.
  {
    DocMeta* t = p;
    DocMeta* o = r;
    DocMeta* lastT = nullptr;
    DocMeta* lastO = nullptr;
    bool passedQ = false;
    bool passedS = false;
    while (t && o && sameElement(*t, *o)) {
      pairElements(t, o, kStartMatch);
      lastT = t;
      lastO = o;
      passedQ = t == q;
      passedS = o == s;
      t = MyMetaList::next(t);
      o = MyMetaList::next(o);
      if (passedQ || passedS) break;
    }
    if (passedQ || !t)
      p = nullptr;
    else if (lastT)
      p = lastT;
    if (passedS || !o)
      r = nullptr;
    else if (lastO)
      r = lastO;
  }

  if (p) {
    // Back walk, inside both segments; it stops before anything the front walk paired, so
    // a twin of a front-paired element is left for the marking.
    DocMeta* t = q;
    DocMeta* o = s;
    DocMeta* lastT = nullptr;
    DocMeta* lastO = nullptr;
    bool pairedP = false;
    while (t && o && !t->partner && !o->partner && sameElement(*t, *o)) {
      pairElements(t, o, kEndMatch);
      lastT = t;
      lastO = o;
      pairedP = t == p;
      const bool atR = o == r;
      t = MyMetaList::prev(t);
      o = MyMetaList::prev(o);
      if (pairedP || atR) break;
    }
    if (lastT) {
      q = lastT;
      s = lastO;
    }

    if (!pairedP) {
      // Middle pass: each unpaired element takes the first unpaired equal one of the other
      // segment, in list order; one queue per (kind, text) instead of a scan per element.
      std::unordered_map<MiddleKey, WaitingQueue, MiddleKeyHash> waiting;
      if (r) {
        for (DocMeta* e = r; e; e = stepTo(e, s))
          if (!e->partner && isMarkedKind(e->kind)) waiting[MiddleKey{e->kind, e->compareTextHash(), e}].push(e);
      }
      for (DocMeta* c = p; c; c = stepTo(c, q)) {
        if (c->partner || !isMarkedKind(c->kind)) continue;
        DocMeta* found = nullptr;
        if (auto it = waiting.find(MiddleKey{c->kind, c->compareTextHash(), c}); it != waiting.end())
          found = it->second.takeUnpaired();
        if (found)
          pairElements(c, found, kMatch);
        else
          c->matchState = kAdded;
      }
    }
  }

  // Deleted marking.
  if (r && r != s) {
    for (DocMeta* e = r; e; e = stepTo(e, s))
      if (!e->partner && isMarkedKind(e->kind)) e->matchState = kDeleted;
  }
}

DocMeta* DocExportMeta::insertDeletedCopy(const DocMeta& o, DocMeta* position) {
  if (!elements) return nullptr;
  DocMeta* copy = elements->emplaceBefore(position, o.code, o.layout);
  if (!copy) return nullptr;
  copy->assign(o);
  copy->matchState = kDeleted;
  return copy;
}

void DocExportMeta::mergeDeletedElements(DocExportMeta& other, DocMeta* p, DocMeta* q, DocMeta* r, DocMeta* s) {
  (void)other;
  if (!q || !r || !s) return;
  if (!p) {
    // The front walk paired all of this segment, so what is left of the other's is deleted
    // at its end: the copies go after this segment, each with the blank lines after it. (R
    // without a partner: the segment was not aligned.)
    if (r == s || !r->partner) return;
    DocMeta* const at = MyMetaList::next(q);
    bool inserted = false;
    for (DocMeta* o = stepTo(r, s); o; o = stepTo(o, s)) {
      inserted = o->matchState == kDeleted || (inserted && isBlankKind(o->kind));
      if (inserted) insertDeletedCopy(*o, at);
    }
    return;
  }
  DocMeta* t = p;
  DocMeta* o = r;
  bool thisDone = false;
  bool otherDone = false;
  bool inserted = false;
  while (t && o) {
    if (t == q) thisDone = true;
    if (o == s) otherDone = true;
    const int ts = t->matchState;
    const int os = o->matchState;
    DocMeta* const t0 = t;
    DocMeta* const o0 = o;
    bool insertedNow = false;
    if (inserted && (((ts == kEndMatch || ts == kMatch) && isMarkedKind(t->kind)) || t->kind == kind::kTrailer) &&
        isBlankKind(o->kind)) {
      // A blank line after a deleted element goes with it.
      insertDeletedCopy(*o, t);
      insertedNow = true;
      o = MyMetaList::next(o);
    } else if ((ts == kUndefined || ts == kEndMatch || ts == kMatch || ts == kAdded) && os == kDeleted) {
      insertDeletedCopy(*o, t);
      insertedNow = true;
      o = MyMetaList::next(o);
    } else if (ts == kAdded && (os == kUndefined || os == kEndMatch || os == kMatch)) {
      t = MyMetaList::next(t);
    } else if (ts == kMatch && os == kMatch) {
      t = MyMetaList::next(t);
      o = MyMetaList::next(o);
    } else if (ts == kEndMatch && os == kEndMatch) {
      break;
    } else if (ts == kStartMatch) {
      if (os == kStartMatch) o = MyMetaList::next(o);
      t = MyMetaList::next(t);
    } else if (os == kEndMatch) {
      t = MyMetaList::next(t);
    } else if (ts == kEndMatch && (os == kStartMatch || os == kMatch)) {
      o = MyMetaList::next(o);
    } else {
      if (ts == kUndefined && !thisDone) t = MyMetaList::next(t);
      if (os == kUndefined) o = MyMetaList::next(o);
    }
    inserted = insertedNow;
    if (thisDone && otherDone) break;
    if (t == t0 && o == o0) break;
  }
}

int DocExportMeta::linkAlternateList(MyMetaList& alternate) {
  DocMeta* b = elements ? elements->head() : nullptr;
  DocMeta* a = alternate.head();
  int mismatches = 0;
  int skippedB = 0;
  int skippedA = 0;
  while (b && a) {
    if (b->kind == kind::kTableBlankLine || a->kind == kind::kTableBlankLine) {
      while (b && isBlankKind(b->kind)) {
        b = MyMetaList::next(b);
        ++skippedB;
      }
      while (a && isBlankKind(a->kind)) {
        a = MyMetaList::next(a);
        ++skippedA;
      }
      if (!b || !a) break;
    }
    if (b->kind != a->kind) ++mismatches;
    b->alternate = a;
    a->matchState = b->matchState;
    b = MyMetaList::next(b);
    a = MyMetaList::next(a);
  }
  if (trace::isOpen()) {
    if (mismatches > 0) {
      char text[64];
      std::snprintf(text, sizeof text, "MetaList compare found %d mismatches.", mismatches);
      trace::line("DocExportMeta::linkAlternateList", text);
    }
    const int baseCount = static_cast<int>(elements ? elements->size() : 0) - skippedB;
    const int altCount = static_cast<int>(alternate.size()) - skippedA;
    if (!b && a && baseCount != altCount) {
      char text[96];
      std::snprintf(text, sizeof text, "MetaList count mismatch; original=%d alternate=%d.", baseCount, altCount);
      trace::line("DocExportMeta::linkAlternateList", text);
    }
  }
  return !b && !a ? 1 : 0;
}

void DocExportMeta::copyStatesToAlternate() {
  if (!elements) return;
  for (DocMeta& e : *elements)
    if (e.alternate) e.alternate->matchState = e.matchState;
}

void DocExportMeta::takeAlternateTexts(MyMetaList* base) {
  (void)base;
  if (!elements) return;
  for (DocMeta& e : *elements) {
    if (!e.partner || !e.partner->alternate) continue;
    const DocMeta& alt = *e.partner->alternate;
    e.setTexts(alt.text, alt.marks);
  }
}

}  // namespace zeq
