# Checks that every include points down the layers: a file may include headers of its own folder
# and of folders of lower rank, never of a higher one. Folders of one layer are ranked too
# (gl below materials below scene below sgui below camera below document), so that the drawing
# code has no include loop either. Included by CMakeLists.txt, where a violation stops the
# configuration; `cmake -DSOURCE_DIR=... -P scripts/check_layers.cmake` runs it alone (a test does).
if(NOT DEFINED SOURCE_DIR)
  set(SOURCE_DIR ${CMAKE_SOURCE_DIR})
endif()

set(LAYER_FOLDERS core images platform gl materials scene sgui camera document app tools)

function(folder_rank folder variable)
  list(FIND LAYER_FOLDERS ${folder} rank)
  set(${variable} ${rank} PARENT_SCOPE)
endfunction()

set(layer_violations "")
foreach(folder ${LAYER_FOLDERS})
  folder_rank(${folder} source_rank)
  file(GLOB_RECURSE layer_files ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(layer_file ${layer_files})
    file(STRINGS ${layer_file} include_lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line ${include_lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*$" "\\1" included_folder "${line}")
      folder_rank(${included_folder} included_rank)
      if(included_rank EQUAL -1)
        continue()
      endif()
      if(included_rank GREATER source_rank)
        file(RELATIVE_PATH relative ${SOURCE_DIR} ${layer_file})
        string(STRIP "${line}" line)
        string(APPEND layer_violations "  ${relative} (${folder}) includes ${included_folder}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(layer_violations)
  message(FATAL_ERROR "Includes that point up the layers (${LAYER_FOLDERS}, lowest first):\n${layer_violations}")
endif()
