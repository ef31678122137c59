# Debian's hardening for the program we ship: the flags `DEB_BUILD_MAINT_OPTIONS=hardening=+all
# dpkg-buildflags` gives on Debian 12 (amd64), written out so that the build does not depend on
# dpkg-dev. Only the release build gets them: the sanitizers bring their own checks, and the
# debug build stays as the debugger likes it. tools/check-package.sh checks the installed program.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  # Canaries in every function with an array or an address-taken local.
  add_compile_options(-fstack-protector-strong)
  # Bounds-checked variants (__memcpy_chk, ...) of the C library's functions where the size is
  # known; needs the optimiser, which the release build has. Both as options, in this order:
  # CMake writes definitions before options, so add_compile_definitions() would put the -D
  # before the -U that undoes it.
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  # A format string that is not a literal and has no arguments is an error.
  add_compile_options(-Wformat -Werror=format-security)
  # Full RELRO: relocations resolved at start-up, then the tables made read-only.
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  # A position-independent program, so that it is loaded at a random address. Debian's compiler
  # does this by default; saying it keeps it so under any compiler.
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
endif()

# vexa_private_modes(TARGET): whatever the umask of whoever builds, the file the target makes is
# writable by its owner alone. The linker gives a program the modes the umask leaves, and under
# umask 000 anyone could replace the program or its sound module before root packs them.
function(vexa_private_modes target)
  add_custom_command(TARGET ${target} POST_BUILD COMMAND chmod go-w $<TARGET_FILE:${target}> VERBATIM)
endfunction()
