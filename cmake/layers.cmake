# The folders of the program are layers, and an include may only point down the arrows:
#
#   app            -> panel
#   panel          -> layout, sound, accessibility, form
#   layout         -> form
#   accessibility  -> form
#   sound          -> io                 (not the form layer: the sound module stays small)
#   form           -> pictures, trace, clock, io
#   pictures       -> io
#   trace          -> clock
#   clock, io      -> Qt
#
# Each folder's CMakeLists.txt says its own arrows (USES); what those reach is reached too.
#
# Each layer's library sees the source tree through a folder of its own in the build tree,
# which holds links to just the folders it may include: its own and those below it. An
# include against the arrows finds no such file and fails the build.

# vexa_layer(TARGET FOLDER [USES LAYER...]): FOLDER's library is TARGET, which may include the
# headers of FOLDER and of each LAYER it uses (and of what those use in turn).
function(vexa_layer target folder)
  cmake_parse_arguments(ARG "" "" "USES" ${ARGN})
  set(visible ${folder})
  foreach(layer IN LISTS ARG_USES)
    get_property(below GLOBAL PROPERTY VEXA_LAYER_${layer})
    if(NOT below)
      message(FATAL_ERROR "layer ${folder} uses ${layer}, which is not declared (yet)")
    endif()
    list(APPEND visible ${below})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY VEXA_LAYER_${folder} ${visible})

  set(view ${CMAKE_BINARY_DIR}/layers/${folder})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(layer IN LISTS visible)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${view}/${layer} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${view})
endfunction()

# vexa_layer_check(FROM TARGET INCLUDE HEADER ALLOWED|FORBIDDEN): a test that compiles one
# include of HEADER against TARGET's view, and expects it to build or to fail.
function(vexa_layer_check from target header verdict)
  string(MAKE_C_IDENTIFIER "layer_${from}_${header}" name)
  set(source ${CMAKE_BINARY_DIR}/layer_checks/${name}.cpp)
  file(WRITE ${source} "#include \"${header}\"\n")
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${name} PRIVATE ${target})
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${name})
  # One build at a time in the build tree.
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK build_tree LABELS layers)
  if(verdict STREQUAL "FORBIDDEN")
    # Refused for the right reason: the header is not there to be found.
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${header}: No such file or directory")
  endif()
endfunction()
