# The build's folder rules on a made-up tree: which folders are game code, and that a source no
# target builds fails configuration. Run with cmake -DMERGETD_SOURCE_DIR=... -DWORK_DIR=... -P.
cmake_minimum_required(VERSION 3.25)
include(${MERGETD_SOURCE_DIR}/cmake/MergetdLayout.cmake)

set(root ${WORK_DIR}/tree)
file(REMOVE_RECURSE ${WORK_DIR})
foreach(f
    level/Wave.cpp               # a game folder
    newfolder/deep/Thing.cpp     # a game folder nobody listed: still game code
    ui/meta/MainUI.cpp           # sources only below the top folder
    platform/core/engine.cpp     # named as something else
    build/asan/CMakeFiles/CompilerIdCXX/CMakeCXXCompilerId.cpp  # holds build trees
    out/CMakeFiles/x.cpp         # is a build tree
    fresh/asan/CMakeFiles/3.31/CompilerIdCXX/CMakeCXXCompilerId.cpp  # mid first configuration
    .cache/clangd.cpp            # hidden
    )
  file(WRITE ${root}/${f} "int x;\n")
endforeach()
file(WRITE ${root}/build/asan/CMakeCache.txt "")
file(WRITE ${root}/out/CMakeCache.txt "")
file(WRITE ${root}/docs/notes.md "")  # no sources at all

set(failures)
mergetd_game_dirs(${root} game)
if(NOT game STREQUAL "level;newfolder;ui")
  list(APPEND failures "game folders are '${game}', expected 'level;newfolder;ui'")
endif()

# A project that builds all but one of its sources.
file(WRITE ${WORK_DIR}/proj/CMakeLists.txt "
cmake_minimum_required(VERSION 3.25)
project(layout_probe LANGUAGES CXX)
include(${MERGETD_SOURCE_DIR}/cmake/MergetdLayout.cmake)
add_library(probe STATIC app/main.cpp)
mergetd_check_every_source_built(\${CMAKE_SOURCE_DIR} \"\")
")
file(WRITE ${WORK_DIR}/proj/app/main.cpp "int main_probe;\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/proj -B ${WORK_DIR}/proj-build
                RESULT_VARIABLE built_ok OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT built_ok EQUAL 0)
  list(APPEND failures "a project whose every source is built failed to configure: ${err}")
endif()
file(WRITE ${WORK_DIR}/proj/app/sub/Forgotten.cpp "int forgotten;\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/proj -B ${WORK_DIR}/proj-build
                RESULT_VARIABLE orphan_rc OUTPUT_QUIET ERROR_VARIABLE err)
if(orphan_rc EQUAL 0 OR NOT err MATCHES "belong to no target" OR NOT err MATCHES "app/sub/Forgotten.cpp")
  list(APPEND failures "a source no target builds did not fail configuration naming it (rc ${orphan_rc}): ${err}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "1 passed, 0 failed")
