/*
 * Holds two blank-padded name tables as single runs of characters and finds the cell of a tag id
 * by multiplication, without a search or a separator. The position of a cell is its id, so the
 * order of the literals is itself data: the id constants in the header and the id ranges of the
 * tag tree depend on it. The total lengths are checked at compile time, and callers get views into
 * static storage that stay valid and are not theirs to free.
 */
#include "model/tag_names.hpp"

namespace zeq {

namespace {

// Adjacent literals join into one string, so a cell starts at its id times 8: sect has id 25 and
// starts at 200. A name inserted in the middle would shift the ids of all names after it. Some
// cells differ only in case, such as sup (57) and SUP (136), so for a search that ignores case the
// order of the cells decides which id is found first.
constexpr std::string_view kNames =
    "zeq     "  // 0
    "!doctype"  // 1
    "!entity "  // 2
    "front   "  // 3
    "div     "  // 4
    "bm      "  // 5
    "logo    "  // 6
    "effdt   "  // 7
    "pubttl  "  // 8
    "disclaim"  // 9
    "copyrt  "  // 10
    "ZEQdesc "  // 11
    "orgname "  // 12
    "street  "  // 13
    "city    "  // 14
    "prov    "  // 15
    "ctry    "  // 16
    "overview"  // 17
    "newsltr "  // 18
    "glossary"  // 19
    "revgrp  "  // 20
    "LoR     "  // 21
    "LoA     "  // 22
    "grpname "  // 23
    "ContactI"  // 24
    "sect    "  // 25
    "sectl2  "  // 26
    "sectl3  "  // 27
    "sectl4  "  // 28
    "revstatu"  // 29
    "header  "  // 30
    "sectcon "  // 31
    "aprvldt "  // 32
    "general "  // 33
    "products"  // 34
    "executio"  // 35
    "no      "  // 36
    "title   "  // 37
    "para    "  // 38
    "SubPara "  // 39
    "SpecNote"  // 40
    "sndesc  "  // 41
    "snenv   "  // 42
    "snsuppor"  // 43
    "infosht "  // 44
    "loc     "  // 45
    "text    "  // 46
    "table   "  // 47
    "figure  "  // 48
    "sectref "  // 49
    "termref "  // 50
    "standref"  // 51
    "PARENTrf"  // 52
    "term    "  // 53
    "defn    "  // 54
    "eng     "  // 55
    "fr      "  // 56
    "sup     "  // 57
    "sub     "  // 58
    "frac    "  // 59
    "action  "  // 60
    "empty   "  // 61
    "options "  // 62
    "graphic "  // 63
    "p       "  // 64
    "entry   "  // 65
    "row     "  // 66
    "colspec "  // 67
    "thead   "  // 68
    "tgroup  "  // 69
    "tbody   "  // 70
    "tfoot   "  // 71
    "tblttl  "  // 72
    "spanspec"  // 73
    "nu      "  // 74
    "de      "  // 75
    "minimast"  // 76
    "minispec"  // 77
    "VAR     "  // 78
    "DD      "  // 79
    "DT      "  // 80
    "SYM     "  // 81
    "BL      "  // 82
    "REFHEAD "  // 83
    "REFREF  "  // 84
    "REFTIT  "  // 85
    "DESC    "  // 86
    "FNLIST  "  // 87
    "REVH    "  // 88
    "REVI    "  // 89
    "ORGNAME "  // 90
    "ORGADDR "  // 91
    "OL      "  // 92
    "UOL     "  // 93
    "SL      "  // 94
    "NL      "  // 95
    "DL      "  // 96
    "REVLIST "  // 97
    "ORGLIST "  // 98
    "REFLIST "  // 99
    "FOOTLIST"  // 100
    "SYML    "  // 101
    "VARL    "  // 102
    "TERM    "  // 103
    "MEAS    "  // 104
    "ARTWORK "  // 105
    "TOL     "  // 106
    "FN      "  // 107
    "NOTE    "  // 108
    "BIB     "  // 109
    "LI      "  // 110
    "SCALAR  "  // 111
    "UNITS   "  // 112
    "TABMAT  "  // 113
    "TABBODY "  // 114
    "TABHEAD "  // 115
    "TABFOOT "  // 116
    "AROW    "  // 117
    "C       "  // 118
    "SC      "  // 119
    "TN      "  // 120
    "TABCAP  "  // 121
    "TABDESC "  // 122
    "TABCOMM "  // 123
    "HP0     "  // 124
    "HP1     "  // 125
    "HP2     "  // 126
    "HP3     "  // 127
    "HP4     "  // 128
    "CIT     "  // 129
    "EQINLINE"  // 130
    "EQDISPLA"  // 131
    "F       "  // 132
    "FD      "  // 133
    "FL      "  // 134
    "RM      "  // 135
    "SUP     "  // 136
    "INF     "  // 137
    "FEN     "  // 138
    "RP      "  // 139
    "FR      "  // 140
    "NU      "  // 141
    "DE      "  // 142
    "G       "  // 143
    "RAD     "  // 144
    "RCD     "  // 145
    "SUM     "  // 146
    "LL      "  // 147
    "UL      "  // 148
    "B       "  // 149
    "HSP     "  // 150
    "NUM     "  // 151
    "H0T     "  // 152
    "H1T     "  // 153
    "H2T     "  // 154
    "H3T     "  // 155
    "H4T     "  // 156
    "H5T     "  // 157
    "H6T     "  // 158
    "ANTTL   "  // 159
    "REVTTL  "  // 160
    "DIVTTL  "  // 161
    "INTROTIT"  // 162
    "TOL.UNIT"  // 163
    "TOL.BASE"  // 164
    "POSNEG  "  // 165
    "PISPEC  "  // 166
    "INS     "  // 167
    "DEL     "  // 168
    ;

// A position in this list is not a tag id: colspec is the third cell here but has id 67 in the
// table above.
constexpr std::string_view kEmpty =
    "!doctype"
    "!entity "
    "colspec "
    "ContactI"
    "effdt   "
    "empty   "
    "graphic "
    "LoC     "
    "LoR     "
    "newsltr "
    "spanspec"
    "headxr  ";

// 169 cells make 1352 characters and 12 make 96, so a lost blank or a count left unchanged stops
// the build. Only the totals are checked: a cell one character short beside one that is a
// character too long would still pass.
static_assert(kNames.size() == kTagNameWidth * kTagNameCount);
static_assert(kEmpty.size() == kTagNameWidth * kEmptyElementCount);

}  // namespace

// Both views are constant-initialised, so static objects of other translation units can read them
// during their own set-up.
const std::string_view kTagNameTable = kNames;
const std::string_view kEmptyElementList = kEmpty;

std::string_view tagNameCell(int id) {
  // The test must come before the cast: -1 would become a huge offset and make substr throw, as
  // would id 170 with offset 1360.
  if (id < 0 || id >= kTagNameCount) return {};
  return kNames.substr(static_cast<std::size_t>(id) * kTagNameWidth, kTagNameWidth);
}

}  // namespace zeq
