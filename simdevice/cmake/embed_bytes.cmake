# Turns a binary file into a C++ function returning its bytes, at build time,
# so that the file in data/ stays the one source of the bytes.
#
# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAME=<function> -DNAMESPACE=<ns>
#       -DINCLUDE=<header declaring the function> -P embed_bytes.cmake
#
# The function has the form std::span<const std::uint8_t> NAME().

foreach(var INPUT OUTPUT NAME NAMESPACE INCLUDE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_bytes: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "${INPUT}: empty file")
endif()
# 16 bytes a line, each byte as 0xNN.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
get_filename_component(source "${INPUT}" NAME)

file(WRITE "${OUTPUT}" "// Generated from ${source} by embed_bytes.cmake.
#include \"${INCLUDE}\"

namespace ${NAMESPACE} {

std::span<const std::uint8_t> ${NAME}() {
  static constexpr std::uint8_t kBytes[] = {
    ${bytes}
  };
  return kBytes;
}

}  // namespace ${NAMESPACE}
")
