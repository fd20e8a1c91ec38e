# Read by cpack before it installs anything. The package's Depends come
# from dpkg-shlibdeps; without it CPack would make a package that depends
# on nothing, so stop instead. Looked up on PATH only, where dpkg-shlibdeps
# itself finds the tools it runs.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  find_program(SHLIBDEPS_EXECUTABLE dpkg-shlibdeps NO_CMAKE_SYSTEM_PATH)
  if(NOT SHLIBDEPS_EXECUTABLE)
    message(FATAL_ERROR "The package's Depends need dpkg-shlibdeps, which is not on PATH: "
                        "install dpkg-dev (apt-get install dpkg-dev) and run cpack again.")
  endif()
endif()
