# Read by cpack for each package generator. Without dpkg-shlibdeps, CPack
# would make a Debian package whose Depends lists none of the program's
# shared libraries, and the program would not start where they are missing:
# stop instead, and say what to install.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(TABRIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT TABRIX_DPKG_SHLIBDEPS)
    message(FATAL_ERROR
      "The Debian package's Depends is computed by dpkg-shlibdeps, which is not "
      "installed: sudo apt-get install dpkg-dev")
  endif()
endif()
