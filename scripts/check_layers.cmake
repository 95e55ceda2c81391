# Checks that every include points down the layers of README.md's Layout section:
#   core, images, platform, desktop (platform/desktop), render (gl, materials, scene, sgui,
#   camera, document), then app and tools side by side.
# A file may include headers of its own folder and of folders of lower rank, never of a higher
# one. The folders of render are ranked too (gl lowest, document highest), so that the drawing
# code has no include loop either. app and tools are siblings: neither includes the other. The
# desktop is the viewer's alone: render and tools (which runs without a display) never include it.
#
# Tests and benchmarks are checked against what they test: tests/X/... and the fixtures in
# tests/support/X/... may include what X may include (X is a layer's folder, platform/desktop
# included), the fuzz targets in tests/fuzz what tools may. bench/ measures the finished
# programs, so it ranks above app and tools, but each of its files measures one of the two and
# may include app or tools, not both. Nothing includes tests/ or bench/ but tests and bench.
#
# Every include form counts: "x/...", "../x/...", <x/...>, with any whitespace around the #.
# A quoted path is resolved as the compiler does, beside the including file first, then from
# the source root; includes that resolve outside the source tree (system headers) are skipped.
#
# Included by CMakeLists.txt, where a violation stops the configuration;
# `cmake -DSOURCE_DIR=... -P scripts/check_layers.cmake` runs it alone (the tests `layers` and
# `layers_fixture` do).
if(NOT DEFINED SOURCE_DIR)
  set(SOURCE_DIR ${CMAKE_SOURCE_DIR})
endif()
cmake_policy(SET CMP0057 NEW)
get_filename_component(layer_root "${SOURCE_DIR}" ABSOLUTE)

# The layers, lowest first, and their folders, each folder of its own rank in that order.
set(LAYERS core images platform desktop render app tools)
set(core_FOLDERS core)
set(images_FOLDERS images)
set(platform_FOLDERS platform)
set(desktop_FOLDERS platform/desktop)
set(render_FOLDERS gl materials scene sgui camera document)
set(app_FOLDERS app)
set(tools_FOLDERS tools)
# Layers that share the rank of the one before them: siblings, neither including the other.
set(SIBLING_LAYERS tools)
# The folders that never include the desktop although they rank above it.
set(DESKTOP_FREE_FOLDERS ${render_FOLDERS} ${tools_FOLDERS})

set(layer_folders "")
set(next_rank 1)
set(first_rank 1)
foreach(layer ${LAYERS})
  if(layer IN_LIST SIBLING_LAYERS)
    set(rank ${first_rank})
  else()
    set(rank ${next_rank})
    set(first_rank ${rank})
  endif()
  foreach(folder ${${layer}_FOLDERS})
    list(APPEND layer_folders ${folder})
    string(REPLACE "/" "_" key ${folder})
    set(rank_of_${key} ${rank})
    math(EXPR rank "${rank} + 1")
  endforeach()
  if(rank GREATER next_rank)
    set(next_rank ${rank})
  endif()
endforeach()
set(bench_rank ${next_rank})

# The folder (a layer's folder, "bench", or "" for none) that a path relative to the source root
# belongs to; tests/X/... and tests/support/X/... belong to X, tests/fuzz/... to tools.
function(folder_of relative variable)
  set(inner "${relative}")
  if(inner MATCHES "^tests/support/(.*)$")
    set(inner "${CMAKE_MATCH_1}")
  elseif(inner MATCHES "^tests/fuzz/")
    set(inner "tools/")
  elseif(inner MATCHES "^tests/(.*)$")
    set(inner "${CMAKE_MATCH_1}")
  endif()
  if(inner MATCHES "^platform/desktop/")
    set(${variable} platform/desktop PARENT_SCOPE)
  elseif(inner MATCHES "^([^/]+)/")
    set(folder "${CMAKE_MATCH_1}")
    if(folder IN_LIST layer_folders OR folder STREQUAL "bench")
      set(${variable} ${folder} PARENT_SCOPE)
    else()
      set(${variable} "" PARENT_SCOPE)
    endif()
  else()
    set(${variable} "" PARENT_SCOPE)
  endif()
endfunction()

function(rank_of folder variable)
  if(folder STREQUAL "bench")
    set(${variable} ${bench_rank} PARENT_SCOPE)
  else()
    string(REPLACE "/" "_" key ${folder})
    set(${variable} ${rank_of_${key}} PARENT_SCOPE)
  endif()
endfunction()

set(layer_violations "")
set(checked_files "")
foreach(top ${layer_folders} tests bench)
  if(NOT top MATCHES "/")
    file(GLOB_RECURSE found ${layer_root}/${top}/*.cpp ${layer_root}/${top}/*.h ${layer_root}/${top}/*.c
         ${layer_root}/${top}/*.hpp)
    list(APPEND checked_files ${found})
  endif()
endforeach()
list(REMOVE_DUPLICATES checked_files)

foreach(checked_file ${checked_files})
  file(RELATIVE_PATH relative ${layer_root} ${checked_file})
  folder_of("${relative}" source_folder)
  if(source_folder STREQUAL "")
    # A test folder that mirrors no layer: every C++ file of tests/ must have one.
    string(APPEND layer_violations "  ${relative} is in no layer's folder (tests/X/... mirrors a folder X of a layer)\n")
    continue()
  endif()
  rank_of(${source_folder} source_rank)
  get_filename_component(file_directory ${checked_file} DIRECTORY)
  set(bench_programs "")
  file(STRINGS ${checked_file} include_lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  foreach(line ${include_lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*$" "\\1;\\2" parts "${line}")
    list(GET parts 0 delimiter)
    list(GET parts 1 included)
    if(delimiter STREQUAL "\"" AND EXISTS ${file_directory}/${included})
      get_filename_component(resolved ${file_directory}/${included} ABSOLUTE)
    else()
      get_filename_component(resolved ${layer_root}/${included} ABSOLUTE)
    endif()
    file(RELATIVE_PATH included_relative ${layer_root} ${resolved})
    if(included_relative MATCHES "^\\.\\./")
      continue()
    endif()
    folder_of("${included_relative}" included_folder)
    if(included_folder STREQUAL "")
      continue()
    endif()
    rank_of(${included_folder} included_rank)
    string(STRIP "${line}" shown_line)
    set(reason "")
    if(included_rank GREATER source_rank)
      set(reason "a higher layer")
    elseif(included_rank EQUAL source_rank AND NOT included_folder STREQUAL source_folder)
      set(reason "a sibling layer")
    elseif(included_folder STREQUAL "platform/desktop" AND source_folder IN_LIST DESKTOP_FREE_FOLDERS)
      set(reason "the desktop, which only the viewer uses")
    elseif(included_relative MATCHES "^(tests|bench)/" AND NOT relative MATCHES "^(tests|bench)/")
      set(reason "a test or benchmark")
      set(included_folder ${included_relative})
    endif()
    if(source_folder STREQUAL "bench" AND included_folder MATCHES "^(app|tools)$")
      list(APPEND bench_programs ${included_folder})
      list(REMOVE_DUPLICATES bench_programs)
      list(LENGTH bench_programs program_count)
      if(program_count GREATER 1)
        set(reason "both programs, where a benchmark measures one")
      endif()
    endif()
    if(reason)
      string(APPEND layer_violations "  ${relative} (${source_folder}) includes ${included_folder}, ${reason}: ${shown_line}\n")
    endif()
  endforeach()
endforeach()

if(layer_violations)
  string(REPLACE ";" ", " shown_folders "${layer_folders}")
  message(FATAL_ERROR "Includes that point up the layers (${shown_folders}, lowest first; app and tools "
                      "siblings):\n${layer_violations}")
endif()
