# The layer check on small trees made here: a tree whose includes all point down passes, and
# each tree with one wrong include fails with a message naming the file and what it includes,
# for every include form and every rule (higher layer, sibling, desktop, tests, bench).
# Run as `cmake -DCHECK=scripts/check_layers.cmake -DWORK_DIR=<empty folder> -P <this file>`.
if(NOT DEFINED CHECK OR NOT DEFINED WORK_DIR)
  message(FATAL_ERROR "usage: cmake -DCHECK=<check_layers.cmake> -DWORK_DIR=<folder> -P check_layers_test.cmake")
endif()

set(failures "")

# Lays out a tree of a clean base plus the extra files given as pairs of path and text.
function(make_tree tree)
  file(REMOVE_RECURSE ${tree})
  set(base
    "core/vector.h" "#pragma once\n#include <vector>\n"
    "images/image.h" "#pragma once\n#include \"core/vector.h\"\n"
    "platform/files.h" "#pragma once\n#include \"../core/vector.h\"\n"
    "platform/desktop/window.h" "#pragma once\n#include \"platform/files.h\"\n#include \"files.h\"\n"
    "gl/owner.h" "#pragma once\n#include <GL/gl.h>\n#include <platform/files.h>\n"
    "document/universe.h" "#pragma once\n#include \"gl/owner.h\"\n"
    "app/mainform.cpp" "#include \"document/universe.h\"\n#include \"platform/desktop/window.h\"\n"
    "tools/skl.cpp" "#include \"document/universe.h\"\n#include \"images/image.h\"\n"
    "tests/support/platform/context.h" "#include \"platform/files.h\"\n"
    "tests/app/mainform_test.cpp" "#include \"app/mainform.h\"\n#include \"tests/support/platform/context.h\"\n"
    "tests/fuzz/table_fuzz.cpp" "#include \"tools/panoramafile.h\"\n"
    "bench/open_bench.cpp" "#include \"app/mainform.h\"\n#include \"tests/support/platform/context.h\"\n"
    ${ARGN})
  list(LENGTH base count)
  math(EXPR last "${count} - 1")
  foreach(index RANGE 0 ${last} 2)
    math(EXPR text_index "${index} + 1")
    list(GET base ${index} path)
    list(GET base ${text_index} text)
    file(WRITE ${tree}/${path} "${text}")
  endforeach()
endfunction()

function(run_check tree result_variable output_variable)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(${result_variable} ${result} PARENT_SCOPE)
  set(${output_variable} "${output}${errors}" PARENT_SCOPE)
endfunction()

# The clean tree passes: the check does not fail on every tree.
make_tree(${WORK_DIR}/clean)
run_check(${WORK_DIR}/clean result output)
if(NOT result EQUAL 0)
  string(APPEND failures "clean tree: expected the check to pass, got status ${result}:\n${output}\n")
endif()

# name; the file that breaks the rule; its text; the part the message must hold.
set(cases
  "quoted" "core/bad.cpp" "#include \"app/mainform.h\"\n" "core/bad.cpp (core) includes app, a higher layer"
  "quoted with spaces" "core/bad.h" "  #  include   \"images/image.h\"\n" "core/bad.h (core) includes images, a higher layer"
  "tab before include" "images/bad.cpp" "\t#\tinclude\t\"platform/files.h\"\n" "images/bad.cpp (images) includes platform"
  "relative parent" "core/bad.cpp" "#include \"../document/universe.h\"\n" "core/bad.cpp (core) includes document, a higher layer"
  "angle brackets" "gl/bad.cpp" "#include <document/universe.h>\n" "gl/bad.cpp (gl) includes document, a higher layer"
  "beside the file" "platform/bad.cpp" "#include \"desktop/window.h\"\n" "platform/bad.cpp (platform) includes platform/desktop, a higher layer"
  "headless to desktop" "platform/bad.cpp" "#include \"platform/desktop/window.h\"\n" "platform/bad.cpp (platform) includes platform/desktop"
  "tools to app" "tools/bad.cpp" "#include \"app/mainform.h\"\n" "tools/bad.cpp (tools) includes app, a sibling layer"
  "app to tools" "app/bad.cpp" "#include <tools/skl.h>\n" "app/bad.cpp (app) includes tools, a sibling layer"
  "render to desktop" "document/bad.cpp" "#include \"platform/desktop/window.h\"\n" "document/bad.cpp (document) includes platform/desktop, the desktop"
  "tools to desktop" "tools/bad.cpp" "#include \"../platform/desktop/window.h\"\n" "tools/bad.cpp (tools) includes platform/desktop, the desktop"
  "test above its layer" "tests/core/bad_test.cpp" "#include \"images/image.h\"\n" "tests/core/bad_test.cpp (core) includes images, a higher layer"
  "test fixture of a higher layer" "tests/sgui/fixture.h" "#include \"app/sharedglobals.h\"\n" "tests/sgui/fixture.h (sgui) includes app, a higher layer"
  "test support above its layer" "tests/support/core/bad.h" "#include \"platform/files.h\"\n" "tests/support/core/bad.h (core) includes platform, a higher layer"
  "test of a higher layer's support" "tests/images/bad_test.cpp" "#include \"tests/support/platform/context.h\"\n" "tests/images/bad_test.cpp (images) includes platform, a higher layer"
  "headless test to desktop" "tests/platform/bad_test.cpp" "#include <platform/desktop/window.h>\n" "tests/platform/bad_test.cpp (platform) includes platform/desktop"
  "fuzz target to app" "tests/fuzz/bad_fuzz.cpp" "#include \"app/mainform.h\"\n" "tests/fuzz/bad_fuzz.cpp (tools) includes app, a sibling layer"
  "test in no layer" "tests/nowhere/bad_test.cpp" "#include <vector>\n" "tests/nowhere/bad_test.cpp is in no layer's folder"
  "layer to a test" "core/bad.cpp" "#include \"tests/support/core/temp_dir.h\"\n" "core/bad.cpp (core) includes tests/support/core/temp_dir.h, a test or benchmark"
  "layer to bench" "app/bad.cpp" "#include \"bench/floorwork.h\"\n" "app/bad.cpp (app) includes bench, a higher layer"
  "bench of both programs" "bench/bad_bench.cpp" "#include \"app/mainform.h\"\n#include \"tools/skl.h\"\n" "bench/bad_bench.cpp (bench) includes tools, both programs"
)
list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last} 4)
  math(EXPR file_index "${index} + 1")
  math(EXPR text_index "${index} + 2")
  math(EXPR part_index "${index} + 3")
  list(GET cases ${index} name)
  list(GET cases ${file_index} path)
  list(GET cases ${text_index} text)
  list(GET cases ${part_index} expected)
  string(REPLACE " " "_" folder "${name}")
  make_tree(${WORK_DIR}/${folder} "${path}" "${text}")
  run_check(${WORK_DIR}/${folder} result output)
  string(FIND "${output}" "${expected}" found)
  if(result EQUAL 0)
    string(APPEND failures "${name}: expected the check to fail on ${path}, it passed\n")
  elseif(found EQUAL -1)
    string(APPEND failures "${name}: expected the message to hold \"${expected}\", got:\n${output}\n")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
  message(FATAL_ERROR "The layer check did not answer as expected:\n${failures}")
endif()
math(EXPR case_count "${count} / 4")
message(STATUS "The layer check passes the clean tree and fails each of ${case_count} wrong includes")
