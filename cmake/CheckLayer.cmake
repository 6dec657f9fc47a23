# Run as a script: cmake -DFOLDER=<dir> -DFORBID=<a|b|...> -P CheckLayer.cmake
# Stops with an error naming every file of FOLDER that includes a header from
# one of the FORBID folders (given relative to the source root).
file(GLOB files ${FOLDER}/*.h ${FOLDER}/*.cpp)
set(offenders "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${FORBID})/")
  if(lines)
    list(APPEND offenders "${file}: ${lines}")
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "Includes of a higher platform layer:\n  ${text}")
endif()
