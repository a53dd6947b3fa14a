#pragma once
// The widths of the section list's columns, the window's three columns and the forms were
// laid out in pixels of the old desktop's 8-point dialog font. A running font with wider
// (or narrower) characters gets every such width by the ratio of its average character
// width to that font's, so that the same texts fit the same columns.

namespace zeq::ui {

// The average character width, in pixels at 96 dots per inch, of the 8-point dialog font
// the widths were chosen in: its horizontal dialog base unit, the width of the 52 letters
// "A".."Z" "a".."z" divided by 52.
inline constexpr int kLayoutFontCharWidth = 6;
// The letters the average is taken over, in the running font as in that one.
inline constexpr int kAverageSampleLetters = 52;

struct FontScale {
  // The width of the 52 letters in the running font; the layout font's by default, which
  // keeps every width as laid out.
  int sampleWidth = kLayoutFontCharWidth * kAverageSampleLetters;

  // A width of the layout font in the running one, rounded to the nearest pixel.
  int operator()(int layoutPixels) const {
    constexpr int whole = kLayoutFontCharWidth * kAverageSampleLetters;
    const long long n = static_cast<long long>(layoutPixels) * (sampleWidth > 0 ? sampleWidth : whole);
    return static_cast<int>((n + (n >= 0 ? whole / 2 : -whole / 2)) / whole);
  }
  friend bool operator==(const FontScale&, const FontScale&) = default;
};

}  // namespace zeq::ui
