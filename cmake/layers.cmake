# The folders of the program are layers, and an include may only point down the arrows:
#
#   app            -> panel
#   panel          -> layout, sound, accessibility, form
#   layout         -> form
#   accessibility  -> form
#   sound          -> io                 (not the form layer: the sound module stays small)
#   form           -> pictures, trace, clock, io
#   pictures       -> io
#   trace          -> clock, io
#   clock, io      -> Qt
#
# Each folder's CMakeLists.txt says its own arrows (USES); what those reach is reached too.
#
# Each layer's library sees the source tree through a folder of its own in the build tree,
# which holds its own folder whole and, of each folder below it, only the public headers (not
# those the folder names PRIVATE). Whoever links the library sees its public headers alone. An
# include against the arrows, or of a private header from another folder, finds no such file
# and fails the build. (An include relative to the file, "../panel/x.h", would pass any view:
# tests/architecture refuses those.)

# vexa_layer(TARGET FOLDER [USES LAYER...] [PRIVATE HEADER...]): FOLDER's library is TARGET,
# which may include the headers of FOLDER and the public headers of each LAYER it uses (and of
# what those use in turn); the PRIVATE headers of FOLDER are for FOLDER alone.
function(vexa_layer target folder)
  cmake_parse_arguments(ARG "" "" "USES;PRIVATE" ${ARGN})
  set(visible)
  foreach(layer IN LISTS ARG_USES)
    get_property(below GLOBAL PROPERTY VEXA_LAYER_${layer})
    if(NOT below)
      message(FATAL_ERROR "layer ${folder} uses ${layer}, which is not declared (yet)")
    endif()
    list(APPEND visible ${below})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY VEXA_LAYER_${folder} ${folder} ${visible})
  set_property(GLOBAL PROPERTY VEXA_PRIVATE_${folder} ${ARG_PRIVATE})
  set_property(GLOBAL APPEND PROPERTY VEXA_LAYERS ${folder})

  set(view ${CMAKE_BINARY_DIR}/layers/${folder})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  foreach(layer IN LISTS visible)
    vexa_public_headers(${layer} ${view}/${layer})
  endforeach()
  set(public ${CMAKE_BINARY_DIR}/layers-public/${folder})
  file(REMOVE_RECURSE ${public})
  vexa_public_headers(${folder} ${public}/${folder})
  target_include_directories(${target} PRIVATE ${view} INTERFACE ${public})
endfunction()

# Links each public header of FOLDER into INTO.
function(vexa_public_headers folder into)
  get_property(private GLOBAL PROPERTY VEXA_PRIVATE_${folder})
  file(GLOB headers RELATIVE ${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  file(MAKE_DIRECTORY ${into})
  foreach(header IN LISTS headers)
    if(NOT header IN_LIST private)
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder}/${header} ${into}/${header} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# vexa_layer_check(FROM TARGET HEADER ALLOWED|FORBIDDEN): one include of HEADER compiled against
# TARGET's view, which must build or fail. The checks are listed for vexa_layer_checks(), which
# builds them all at once.
function(vexa_layer_check from target header verdict)
  string(MAKE_C_IDENTIFIER "layer_${from}_${header}" name)
  set(source ${CMAKE_BINARY_DIR}/layer_checks/${name}.cpp)
  file(WRITE ${source} "#include \"${header}\"\n")
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
  # Whether an include is found is the preprocessor's answer: nothing needs compiling.
  target_compile_options(${name} PRIVATE -E)
  # Its view, as the library's own sources have it.
  target_include_directories(${name} PRIVATE ${CMAKE_BINARY_DIR}/layers/${from})
  target_link_libraries(${name} PRIVATE ${target})
  set_property(GLOBAL APPEND PROPERTY VEXA_LAYER_CHECKS "${name}|${header}|${verdict}")
endfunction()

# One test that builds every check in one go, the build going on past failures, and finds each
# allowed include built and each forbidden one refused for the right reason: the header is not
# there to be found.
function(vexa_layer_checks test)
  get_property(checks GLOBAL PROPERTY VEXA_LAYER_CHECKS)
  set(list ${CMAKE_BINARY_DIR}/layer_checks/checks.txt)
  string(REPLACE ";" "\n" lines "${checks}")
  file(WRITE ${list} "${lines}\n")
  add_test(NAME ${test}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/architecture/layer_checks.sh ${CMAKE_BINARY_DIR} ${list})
  # One build at a time in the build tree.
  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK build_tree LABELS layers)
endfunction()
