#include "text/structure_list.hpp"

#include <utility>

namespace zeq {

namespace {

std::string_view rightTrimmed(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

}  // namespace

const char* matchStateName(int state) {
  switch (state) {
    case kUndefined:
      return "Undefined";
    case kStartMatch:
      return "StartMatch";
    case kEndMatch:
      return "EndMatch";
    case kMatch:
      return "Match";
    case kAdded:
      return "Added";
    case kDeleted:
      return "Deleted";
    default:
      return "?";
  }
}

// ---- DocMeta ----

DocMeta::DocMeta(int elementCode, int elementLayout, std::string number, std::string numberMarksText)
    : kind(kindOfCode(elementCode)),
      code(elementCode),
      layout(elementLayout),
      numberText(std::move(number)),
      numberMarks(std::move(numberMarksText)) {}

DocMeta::~DocMeta() = default;

int DocMeta::kindOfCode(int c) {
  if (c >= -24 && c <= -1) return 27 + c;
  if (c >= 1) return element_kind::kItem;
  return element_kind::kBoundary;
}

void DocMeta::setTexts(std::string_view newText, std::string_view newMarks) {
  text.assign(rightTrimmed(newText));
  marks.assign(rightTrimmed(newMarks));
  compareTextValid_ = false;
}

void DocMeta::appendTexts(std::string_view moreText, std::string_view moreMarks) {
  text += "<br>";
  text += rightTrimmed(moreText);
  marks += "<br>";
  marks += rightTrimmed(moreMarks);
  compareTextValid_ = false;
}

void DocMeta::assign(const DocMeta& other) {
  if (&other == this) return;
  kind = other.kind;
  spare = other.spare;
  code = other.code;
  layout = other.layout;
  matchState = other.matchState;
  spare2 = other.spare2;
  numberGap = other.numberGap;
  partner = other.partner;
  alternate = other.alternate;
  numberText = other.numberText;
  numberMarks = other.numberMarks;
  text = other.text;
  marks = other.marks;
  compareText_ = other.compareText_;
  compareTextValid_ = other.compareTextValid_;
}

const std::string& DocMeta::compareText() const {
  if (!compareTextValid_) {
    compareText_ = normaliseCompareText(text);
    compareTextValid_ = true;
  }
  return compareText_;
}

bool DocMeta::equalText(const DocMeta& other) const { return compareText() == other.compareText(); }

// ---- MyMetaList ----

MyMetaList::~MyMetaList() { clear(); }

DocMeta* MyMetaList::addTail(std::unique_ptr<DocMeta> element) { return insertBefore(nullptr, std::move(element)); }

DocMeta* MyMetaList::insertBefore(DocMeta* position, std::unique_ptr<DocMeta> element) {
  if (!element) return nullptr;
  if (position && !holds(position)) return nullptr;
  DocMeta* e = element.release();
  e->owner_ = this;
  if (!position) {
    e->prev_ = tail_;
    e->next_ = nullptr;
    if (tail_) tail_->next_ = e;
    else head_ = e;
    tail_ = e;
  } else {
    e->next_ = position;
    e->prev_ = position->prev_;
    if (position->prev_) position->prev_->next_ = e;
    else head_ = e;
    position->prev_ = e;
  }
  ++size_;
  return e;
}

void MyMetaList::clear() {
  DocMeta* e = head_;
  while (e) {
    DocMeta* n = e->next_;
    delete e;
    e = n;
  }
  head_ = tail_ = nullptr;
  size_ = 0;
}

int MyMetaList::indexOf(const DocMeta* e) const {
  if (!holds(e)) return -1;
  int i = 0;
  for (const DocMeta* c = head_; c; c = c->next_, ++i)
    if (c == e) return i;
  return -1;
}

// ---- MetaData ----

MetaData::~MetaData() { deleteOwnedList(); }

void MetaData::deleteOwnedList() {
  if (elements && !borrowedList) delete elements;  // each element's occurrence lists go with it
  elements = nullptr;
  borrowedList = 0;
  currentMeta = nullptr;
  nextPosition = nullptr;
  textCursor = marksCursor = kNoCursor;
}

MyMetaList* MetaData::createElementList(int formatIndex) {
  deleteOwnedList();
  elements = new MyMetaList(formatIndex);
  return elements;
}

void MetaData::attachList(MyMetaList* list, bool borrowed) {
  deleteOwnedList();
  elements = list;
  borrowedList = borrowed ? 1 : 0;
}

MyMetaList* MetaData::detachList() {
  MyMetaList* list = elements;
  elements = nullptr;
  borrowedList = 0;
  currentMeta = nullptr;
  nextPosition = nullptr;
  textCursor = marksCursor = kNoCursor;
  return list;
}

// ---- DocExportMeta: the build ----
// (The build steps follow below.)

}  // namespace zeq
