# Which folders hold what, decided from the tree itself so that the build cannot drift from it.
#
# Every top-level folder with C++ sources is game code unless it is named in
# MERGETD_NON_GAME_DIRS; a new game folder therefore needs no build edit, and nothing is left out
# because a list forgot it. Build trees inside the source tree (anything with a CMakeCache.txt at
# its top or one level down, and the tree being configured) and hidden folders are never
# sources.

set(MERGETD_NON_GAME_DIRS platform content app tests bench fuzz assets docs scripts cmake)

# A new folder or file re-runs configuration (not available to cmake -P scripts).
if(CMAKE_SCRIPT_MODE_FILE)
  set(MERGETD_GLOB_DEPENDS)
else()
  set(MERGETD_GLOB_DEPENDS CONFIGURE_DEPENDS)
endif()

# True when dir (absolute) is a build tree or holds build trees: it holds the tree being
# configured now (whose CMakeCache.txt is only written at the end of the first configuration), or
# CMake's marks (CMakeCache.txt, CMakeFiles/) at its top or one level down.
function(mergetd_is_build_tree dir out)
  set(${out} FALSE PARENT_SCOPE)
  if(CMAKE_BINARY_DIR)
    file(REAL_PATH ${dir} real_dir)
    file(REAL_PATH ${CMAKE_BINARY_DIR} real_binary)
    string(FIND "${real_binary}/" "${real_dir}/" at)
    if(at EQUAL 0)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endif()
  file(GLOB marks LIST_DIRECTORIES true ${dir}/CMakeCache.txt ${dir}/*/CMakeCache.txt
       ${dir}/CMakeFiles ${dir}/*/CMakeFiles)
  if(marks)
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# The top-level folders of root that may hold sources (relative names, sorted).
function(mergetd_source_dirs root out)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${root} ${MERGETD_GLOB_DEPENDS} ${root}/*)
  set(dirs)
  foreach(name ${entries})
    if(NOT IS_DIRECTORY ${root}/${name} OR name MATCHES "^\\.")
      continue()
    endif()
    mergetd_is_build_tree(${root}/${name} is_build)
    if(NOT is_build)
      list(APPEND dirs ${name})
    endif()
  endforeach()
  list(SORT dirs)
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# The game folders of root: source folders with .cpp files that are not named as something else.
function(mergetd_game_dirs root out)
  mergetd_source_dirs(${root} dirs)
  set(game)
  foreach(name ${dirs})
    if(name IN_LIST MERGETD_NON_GAME_DIRS)
      continue()
    endif()
    file(GLOB_RECURSE sources ${root}/${name}/*.cpp)
    if(sources)
      list(APPEND game ${name})
    endif()
  endforeach()
  set(${out} ${game} PARENT_SCOPE)
endfunction()

# Every target defined in dir and below.
function(mergetd_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    mergetd_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Fails configuration when a .cpp file under root (outside build trees and the folders in
# `exempt`, which are built by a project of their own) belongs to no target: a source that is
# never compiled is a source nobody notices is stale.
function(mergetd_check_every_source_built root exempt)
  mergetd_targets_below(${root} targets)
  set(built)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    get_target_property(src_dir ${t} SOURCE_DIR)
    foreach(s ${srcs})
      if(s MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${src_dir})
      list(APPEND built ${abs})
    endforeach()
  endforeach()
  mergetd_source_dirs(${root} dirs)
  set(orphans)
  foreach(name ${dirs})
    if(name IN_LIST exempt)
      continue()
    endif()
    file(GLOB_RECURSE sources ${MERGETD_GLOB_DEPENDS} ${root}/${name}/*.cpp)
    foreach(s ${sources})
      if(NOT s IN_LIST built)
        file(RELATIVE_PATH rel ${root} ${s})
        list(APPEND orphans ${rel})
      endif()
    endforeach()
  endforeach()
  if(orphans)
    list(JOIN orphans "\n  " text)
    message(FATAL_ERROR "these sources belong to no target (add them to one, or delete them):\n  ${text}")
  endif()
endfunction()
