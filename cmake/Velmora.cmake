# Units of one library folder compiled in batches of one translation unit
# each, like the tests (0 compiles them one by one): a unit under the
# sanitizers spends most of its time on the same inline Qt and standard
# library code, instantiated once per translation unit.
set(VELMORA_UNITY_BATCH 8 CACHE STRING "Library sources per unity translation unit (0: no unity build)")

# velmora_unity(<target> <batch>)
# Compiles the target's C++ sources in units of <batch> sources each. The
# units are made at the end of the folder's CMakeLists, once the sources'
# properties are set: a source with SKIP_UNITY_BUILD_INCLUSION compiles on
# its own. A unit includes its sources by their path below the source root,
# where CMake's own unity units name them by absolute path: a unit is thus
# the same text in every checkout, and the compiler cache (CCACHE_BASEDIR at
# the source root, as scripts/test.sh sets it) serves the units one checkout
# compiled to every other.
function(velmora_unity target batch)
  # A class of a source that uses a type of the source's anonymous
  # namespace stays file-local, also when the source is part of a unit.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  # A deferred call reads its arguments' variables when it runs: they are
  # put in as text now.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL velmora_unity_units [[${target}]] [[${batch}]])")
endfunction()

function(velmora_unity_units target batch)
  get_target_property(sources ${target} SOURCES)
  set(kept "")
  set(units "")
  set(text "")
  set(count 0)
  foreach(source IN LISTS sources)
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT source MATCHES "\\.cpp$" OR skip)
      list(APPEND kept ${source})
      continue()
    endif()
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    string(APPEND text "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL batch)
      velmora_unity_write(${target} units "${text}")
      set(text "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    velmora_unity_write(${target} units "${text}")
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${units} ${kept})
endfunction()

# Writes the next unit of <target> (rewritten only when its text changes).
function(velmora_unity_write target units_var text)
  list(LENGTH ${units_var} index)
  set(unit ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp)
  file(CONFIGURE OUTPUT ${unit} CONTENT "${text}" @ONLY)
  list(APPEND ${units_var} ${unit})
  set(${units_var} ${${units_var}} PARENT_SCOPE)
endfunction()

# velmora_library(<target> <folders> <link deps...>)
# Builds every .cpp directly in each of <folders> (a list; "objects/*" names
# every subfolder of objects/) into a static library. Headers are included
# relative to the source root ("platform/base/Variant.h"). Folders without
# sources yet give an interface library so that dependants link regardless.
function(velmora_library target folders)
  set(sources "")
  foreach(folder IN LISTS folders)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    if(VELMORA_UNITY_BATCH GREATER 0)
      velmora_unity(${target} ${VELMORA_UNITY_BATCH})
    endif()
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARGN})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARGN})
  endif()
endfunction()

# velmora_layer(<target> <folder> FORBID <folders...>)
# Fails the build of <target> when a source or header in <folder> includes a
# header from one of the forbidden folders (a higher layer). The check runs
# again whenever a file of the folder changes.
function(velmora_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "FORBID")
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT files)
    return()
  endif()
  string(REPLACE "/" "_" stamp_name "${folder}")
  set(stamp ${CMAKE_BINARY_DIR}/layer_${stamp_name}.stamp)
  string(REPLACE ";" "|" forbidden "${arg_FORBID}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${CMAKE_SOURCE_DIR}/${folder} "-DFORBID=${forbidden}"
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayer.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/CheckLayer.cmake
    COMMENT "Checking the includes of ${folder}"
    VERBATIM)
  add_custom_target(${target}_layer DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layer)
endfunction()

# velmora_test(<folder> <library> [REAL_WINDOWS])
# One GoogleTest executable per test folder, built from every .cpp in it.
# CTest runs it as VELMORA_TEST_SHARDS shards in parallel (GoogleTest's own
# sharding): starting a sanitized Qt test process costs about a second, so a
# process per test case would cost more than the tests themselves.
# REAL_WINDOWS: the tests show real windows and drive them with real input;
# each process runs on an Xvfb server of its own (tests/support/RealWindow.h),
# so they run in two shards only and carry the label "real-window". They run
# twice: on a bare display and under a window manager (openbox), as people
# have one.
set(VELMORA_TEST_SHARDS 8 CACHE STRING "CTest shards per test executable")
# A test unit under the sanitizers spends most of its compile time on the
# same inline Qt and GoogleTest code, so test sources are compiled in
# batches of one translation unit each (0 compiles them one by one).
set(VELMORA_TEST_UNITY_BATCH 8 CACHE STRING "Test sources per unity translation unit (0: no unity build)")
# The folders a test program finds its fixtures in, and the sample host,
# written into one small generated unit of the program
# (cmake/TestPaths.cpp.in) rather than into compile definitions: no other
# unit carries the checkout's path, so a compiler cache serves every checkout.
function(velmora_test_paths target test_dir)
  set(VELMORA_TEST_SOURCE_DIR ${CMAKE_SOURCE_DIR})
  set(VELMORA_TEST_FOLDER_DIR ${test_dir})
  set(VELMORA_TEST_SAMPLE_PROGRAM "$<$<TARGET_EXISTS:velmora_sample>:$<TARGET_FILE:velmora_sample>>")
  set(paths ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/TestPaths.cpp.in ${paths}.in @ONLY)
  file(GENERATE OUTPUT ${paths} INPUT ${paths}.in)
  target_sources(${target} PRIVATE ${paths})
  set_source_files_properties(${paths} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

function(velmora_test folder library)
  cmake_parse_arguments(PARSE_ARGV 2 arg "REAL_WINDOWS" "" "")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${folder}")
  add_executable(${name} ${sources})
  if(VELMORA_TEST_UNITY_BATCH GREATER 0)
    velmora_unity(${name} ${VELMORA_TEST_UNITY_BATCH})
  endif()
  target_link_libraries(${name} PRIVATE ${library} GTest::gtest GTest::gmock velmora_testsupport)
  if(VELMORA_PCH)
    target_precompile_headers(${name} REUSE_FROM velmora_pch_tests)
  endif()
  velmora_test_paths(${name} ${CMAKE_SOURCE_DIR}/tests/${folder})
  set(shards ${VELMORA_TEST_SHARDS})
  set(platform "QT_QPA_PLATFORM=set:offscreen")
  set(windows "")
  if(arg_REAL_WINDOWS)
    set(shards 2)
    set(platform "QT_QPA_PLATFORM=set:xcb")
    set(windows ";VELMORA_REAL_WINDOWS=1")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}/${shard} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name}/${shard} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}${windows}"
      ENVIRONMENT_MODIFICATION "${platform}")
    if(arg_REAL_WINDOWS)
      set_tests_properties(${name}/${shard} PROPERTIES LABELS real-window)
      add_test(NAME ${name}/openbox/${shard} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(${name}/openbox/${shard} PROPERTIES
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}${windows};VELMORA_WINDOW_MANAGER=openbox"
        ENVIRONMENT_MODIFICATION "${platform}" LABELS real-window)
    endif()
  endforeach()
endfunction()

# Precompiled headers (VELMORA_PCH, off by default). Behind a source of a
# hundred lines a unit parses about 150,000 lines of the standard library and
# Qt; a precompiled header that the libraries share (and another one for the
# test programs, whose code is position-independent executable code, which a
# precompiled header must match) saves that parsing. With gcc 12 it does not
# pay in this build: the templates those headers use are still instantiated
# in every unit, and loading a header of 150-230 MB costs about as much
# system time as the parsing it saves (the unity units above save more).
# Only headers that seldom change belong here, since a change to one of them
# recompiles every unit that uses it.
# The libraries of the lower platform layers and everything that uses the
# platform's core only.
set(VELMORA_PCH_BASE
  <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <map> <memory>
  <optional> <set> <span> <string> <unordered_map> <utility> <variant> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap>
  <QObject> <QString> <QStringList> <QVariant> <QtEndian>
  ${CMAKE_SOURCE_DIR}/platform/base/Exceptions.h
  ${CMAKE_SOURCE_DIR}/platform/base/Files.h
  ${CMAKE_SOURCE_DIR}/platform/base/Streams.h
  ${CMAKE_SOURCE_DIR}/platform/base/StringList.h
  ${CMAKE_SOURCE_DIR}/platform/base/SysUtils.h
  ${CMAKE_SOURCE_DIR}/platform/base/UIServices.h
  ${CMAKE_SOURCE_DIR}/platform/base/Variant.h)
# Everything from the widget layer up.
set(VELMORA_PCH_WIDGETS ${VELMORA_PCH_BASE}
  <QApplication> <QColor> <QFont> <QGuiApplication> <QImage> <QPainter> <QPixmap> <QWidget>
  ${CMAKE_SOURCE_DIR}/platform/graphics/Canvas.h
  ${CMAKE_SOURCE_DIR}/platform/graphics/Pictures.h
  ${CMAKE_SOURCE_DIR}/platform/widgets/Controls.h
  ${CMAKE_SOURCE_DIR}/platform/widgets/Forms.h
  ${CMAKE_SOURCE_DIR}/platform/widgets/StdCtrls.h)
# The test programs.
set(VELMORA_PCH_TESTS ${VELMORA_PCH_WIDGETS}
  <QRegularExpression> <QTemporaryDir> <QTimer> <gmock/gmock.h> <gtest/gtest.h>)

# velmora_pch(<name> <headers> <link deps...>)
# An object library whose one job is to compile the precompiled header of
# <headers> (a list) with the usage requirements of <link deps> (imported
# targets only: the libraries that reuse it must not be its dependencies).
function(velmora_pch name headers)
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# velmora_use_pch(<donor> <targets...>)
# Compiles every unit of <targets> over the precompiled header of <donor>.
function(velmora_use_pch donor)
  foreach(target IN LISTS ARGN)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_precompile_headers(${target} REUSE_FROM ${donor})
    endif()
  endforeach()
endfunction()
