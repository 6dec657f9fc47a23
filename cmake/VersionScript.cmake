# velmora_api_names(<header> <result>)
# The names of the functions the API header declares (lines
# "VELMORA_API ... VELMORA_STDCALL Name("), in header order.
function(velmora_api_names header result)
  file(STRINGS ${header} api_lines REGEX "^VELMORA_API ")
  set(names "")
  foreach(line IN LISTS api_lines)
    if(line MATCHES "VELMORA_STDCALL ([A-Za-z0-9_]+)\\(")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${result} "${names}" PARENT_SCOPE)
endfunction()

# velmora_version_script(<header> <output>)
# Writes the linker version script that exports exactly the functions the
# API header declares and keeps everything else local. The file is
# rewritten only when its content changes, so configuring again relinks
# nothing.
function(velmora_version_script header output)
  velmora_api_names(${header} names)
  set(api_names "")
  foreach(name IN LISTS names)
    string(APPEND api_names "    ${name};\n")
  endforeach()
  file(CONFIGURE OUTPUT ${output} CONTENT "{\n  global:\n${api_names}  local: *;\n};\n" @ONLY)
endfunction()
