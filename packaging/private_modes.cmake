# Run by CPack once the packages are made: whatever the umask of whoever builds, no one but their
# owner may write them, since root installs them next.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(CHMOD ${package} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
