# Fails unless the linker version script is rewritten only when the API
# header's functions change: configuring again must not relink the library.
# Usage: cmake -DSOURCE=<source root> -DWORK=<scratch folder> -P VersionScriptCheck.cmake
include(${SOURCE}/cmake/VersionScript.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(header ${WORK}/api.h)
set(map ${WORK}/api.map)
file(WRITE ${header} "VELMORA_API int32_t VELMORA_STDCALL First(int a);\nVELMORA_API int32_t VELMORA_STDCALL Second(void);\n")
velmora_version_script(${header} ${map})
file(READ ${map} content)
if(NOT content STREQUAL "{\n  global:\n    First;\n    Second;\n  local: *;\n};\n")
  message(FATAL_ERROR "unexpected version script:\n${content}")
endif()

# Same functions: the file keeps its old time stamp.
execute_process(COMMAND touch -d "2001-02-03 04:05:06" ${map} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "touch failed")
endif()
velmora_version_script(${header} ${map})
file(TIMESTAMP ${map} stamp "%Y-%m-%d")
if(NOT stamp STREQUAL "2001-02-03")
  message(FATAL_ERROR "the version script was rewritten with the same content (${stamp})")
endif()

# A new function: the file is rewritten.
file(APPEND ${header} "VELMORA_API int32_t VELMORA_STDCALL Third(void);\n")
velmora_version_script(${header} ${map})
file(TIMESTAMP ${map} stamp "%Y-%m-%d")
file(READ ${map} content)
if(stamp STREQUAL "2001-02-03" OR NOT content MATCHES "Third;")
  message(FATAL_ERROR "the version script did not follow the header (${stamp}):\n${content}")
endif()
message(STATUS "version script rewritten only on change")
