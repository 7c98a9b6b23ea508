# Turns the game's pixel font (assets/sprites/font.txt) into a C++ table, so the kit can draw
# text even when no system font is installed.  cmake -DIN=font.txt -DOUT=pixel_font.h -P this
file(STRINGS "${IN}" lines)
set(body "")
set(code "")
set(rows "")
macro(flush_glyph)
  if(NOT code STREQUAL "")
    list(LENGTH rows n)
    while(n LESS 7)
      list(APPEND rows 0)
      math(EXPR n "${n} + 1")
    endwhile()
    list(JOIN rows ", " joined)
    string(APPEND body "    {${code}, {${joined}}},\n")
  endif()
  set(code "")
  set(rows "")
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^:glyph (.+)$")
    flush_glyph()
    set(name "${CMAKE_MATCH_1}")
    if(name STREQUAL "space")
      set(code 32)
    elseif(name MATCHES "^U\\+([0-9A-Fa-f]+)$")
      math(EXPR code "0x${CMAKE_MATCH_1}")
    else()
      string(SUBSTRING "${name}" 0 1 ch)
      string(HEX "${ch}" hex)
      math(EXPR code "0x${hex}")
    endif()
  elseif(NOT code STREQUAL "" AND line MATCHES "^[.x]+$")
    string(LENGTH "${line}" width)
    set(bits 0)
    math(EXPR last "${width} - 1")
    foreach(i RANGE ${last})
      string(SUBSTRING "${line}" ${i} 1 px)
      if(px STREQUAL "x")
        math(EXPR bits "${bits} | (1 << (7 - ${i}))")
      endif()
    endforeach()
    list(APPEND rows ${bits})
  endif()
endforeach()
flush_glyph()
file(WRITE "${OUT}.tmp"
"// Made by the build from assets/sprites/font.txt; do not edit.
#pragma once

#include <cstdint>

struct PixelFontGlyph {
    uint32_t code;
    uint8_t rows[7]; // bit 7 is the leftmost pixel
};
constexpr int PixelFontRows = 7;
constexpr int PixelFontAdvance = 7;
inline constexpr PixelFontGlyph pixelFontGlyphs[] = {
${body}};

inline const PixelFontGlyph* FindPixelGlyph(uint32_t code) {
    for (const PixelFontGlyph& glyph : pixelFontGlyphs)
        if (glyph.code == code) return &glyph;
    return nullptr;
}
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
