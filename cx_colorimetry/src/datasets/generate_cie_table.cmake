# Turns one CIE CSV table into a C++ constant array, at build time, so that the
# published numbers are never retyped. The numbers are copied as written: the
# compiler converts the same decimal text the CIE published.
#
# cmake -DCSV=<file> -DOUT=<file.cpp> -DNAME=<array> -DNAMESPACE=<ns>
#       -DFIRST=<nm> -DLAST=<nm> -DSTEP=<nm> -DCOLUMNS=<value columns>
#       -DHEADER=<lines to skip> -DINCLUDE=<header declaring the array>
#       -P generate_cie_table.cmake
#
# Rows outside FIRST..LAST are skipped; inside, the wavelengths must run from
# FIRST to LAST in steps of STEP and every row must hold COLUMNS numbers.

foreach(var CSV OUT NAME NAMESPACE FIRST LAST STEP COLUMNS HEADER INCLUDE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "generate_cie_table: ${var} is not set")
  endif()
endforeach()

file(STRINGS "${CSV}" lines)
list(LENGTH lines line_count)
if(line_count LESS_EQUAL HEADER)
  message(FATAL_ERROR "${CSV}: no data rows")
endif()
if(HEADER GREATER 0)
  list(SUBLIST lines ${HEADER} -1 lines)
endif()

set(number_regex "^[-+]?[0-9]+(\\.[0-9]*)?([eE][-+]?[0-9]+)?$")
set(expected ${FIRST})
set(body "")
set(row_number ${HEADER})
foreach(line IN LISTS lines)
  math(EXPR row_number "${row_number} + 1")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(REPLACE "," ";" fields "${line}")
  list(LENGTH fields field_count)
  math(EXPR wanted "${COLUMNS} + 1")
  if(NOT field_count EQUAL wanted)
    message(FATAL_ERROR "${CSV}:${row_number}: ${field_count} fields, expected ${wanted}")
  endif()
  list(POP_FRONT fields nm)
  string(STRIP "${nm}" nm)
  if(NOT nm MATCHES "^[0-9]+$")
    message(FATAL_ERROR "${CSV}:${row_number}: wavelength '${nm}' is not a whole number")
  endif()
  if(nm LESS FIRST OR nm GREATER LAST)
    continue()
  endif()
  if(NOT nm EQUAL expected)
    message(FATAL_ERROR "${CSV}:${row_number}: wavelength ${nm}, expected ${expected}")
  endif()
  set(values "")
  foreach(field IN LISTS fields)
    string(STRIP "${field}" field)
    if(NOT field MATCHES "${number_regex}")
      message(FATAL_ERROR "${CSV}:${row_number}: '${field}' is not a number")
    endif()
    list(APPEND values "${field}")
  endforeach()
  list(JOIN values ", " values)
  string(APPEND body "    {${values}},  // ${nm} nm\n")
  math(EXPR expected "${expected} + ${STEP}")
endforeach()

math(EXPR past_last "${LAST} + ${STEP}")
if(NOT expected EQUAL past_last)
  message(FATAL_ERROR "${CSV}: the rows stop before ${LAST} nm")
endif()
math(EXPR rows "(${LAST} - ${FIRST}) / ${STEP} + 1")
get_filename_component(csv_name "${CSV}" NAME)

file(WRITE "${OUT}.tmp"
"// Generated from ${csv_name} by generate_cie_table.cmake; do not edit.
// ${FIRST}-${LAST} nm in ${STEP} nm steps. CIE data, CC BY-SA 4.0: see data/SOURCES.md.
#include \"${INCLUDE}\"

namespace ${NAMESPACE} {

const double ${NAME}[${rows}][${COLUMNS}] = {
${body}};

}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
