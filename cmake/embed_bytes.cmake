# Writes the bytes of a file as a C++ array definition:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DHEADER=dir/name.h -DSYMBOL=Name -P embed_bytes.cmake
# The header declares the array with its size, so a file of another size fails
# to compile against it.
foreach(var INPUT OUTPUT HEADER SYMBOL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_bytes.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# Sixteen bytes to a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
string(STRIP "${bytes}" bytes)

get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.part"
  "// Made by the build from ${name}; not part of the sources.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace vornaxel {\n\n"
  "extern const uint8_t ${SYMBOL}[${size}] = {\n    ${bytes}\n};\n\n"
  "}  // namespace vornaxel\n")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
