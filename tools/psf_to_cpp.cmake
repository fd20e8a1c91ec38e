# Turns a PSF1 console font of 256 glyphs into a C++ table, so that the
# programs need no font file at run time.
#   cmake -DPSF=font.psf -DOUT=glyphs.cpp -DNAME=kGlyphs8x14 -DHEIGHT=14 -P psf_to_cpp.cmake
file(READ "${PSF}" bytes HEX)
string(SUBSTRING "${bytes}" 0 4 magic)
if(NOT magic STREQUAL "3604")
  message(FATAL_ERROR "${PSF} is not a PSF1 font")
endif()
string(SUBSTRING "${bytes}" 6 2 height_hex)
math(EXPR height "0x${height_hex}")
if(NOT height EQUAL HEIGHT)
  message(FATAL_ERROR "${PSF} has glyphs ${height} rows high, expected ${HEIGHT}")
endif()
math(EXPR glyph_bytes "256 * ${HEIGHT}")
math(EXPR hex_length "2 * ${glyph_bytes}")
string(SUBSTRING "${bytes}" 8 ${hex_length} glyphs)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," glyphs "${glyphs}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" glyphs "${glyphs}")
file(WRITE "${OUT}" "// Generated from ${PSF}; do not edit.\n"
  "#include \"glyphs.h\"\n"
  "namespace console {\n"
  "const std::array<std::uint8_t, ${glyph_bytes}> ${NAME} = {\n${glyphs}};\n"
  "}  // namespace console\n")
