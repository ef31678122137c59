# The build folders hold the program and the packages before anyone checks or installs them:
# another user who could write there could put a program or a package of their own in their
# place. A folder made under umask 000 is writable by everyone, and cmake --preset makes the
# build tree's folders before any of this runs, so the tree is closed here, at every configure,
# whatever the umask: the folder that holds the presets' trees (build/), or the tree itself
# when it lies elsewhere, becomes 0700. What is made inside it later, under any umask, is then
# out of other users' reach. tools/check-package.sh checks it.
set(vexa_presets_folder "${CMAKE_SOURCE_DIR}/build")
cmake_path(IS_PREFIX vexa_presets_folder "${CMAKE_BINARY_DIR}" NORMALIZE vexa_under_presets_folder)
if(vexa_under_presets_folder)
  set(vexa_private_folder "${vexa_presets_folder}")
elseif(NOT CMAKE_BINARY_DIR STREQUAL CMAKE_SOURCE_DIR)
  set(vexa_private_folder "${CMAKE_BINARY_DIR}")
else()
  message(WARNING "Building in the source tree: the build folder is the sources', left as it is; "
                  "use a preset (build/<preset>) to keep the program out of other users' reach.")
endif()
if(vexa_private_folder)
  file(CHMOD "${vexa_private_folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endif()
