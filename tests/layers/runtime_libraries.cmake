# Checks the shared libraries a program needs, its whole closure:
#   cmake -DPROGRAM=... -DFORBIDDEN="SDL2;png" [-DEXPECT_FOUND=ON] -P runtime_libraries.cmake
# Without EXPECT_FOUND it fails when any library whose name holds one of
# the forbidden words is needed; with it, when none is (the check's control).
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES "${PROGRAM}"
  RESOLVED_DEPENDENCIES_VAR resolved
  UNRESOLVED_DEPENDENCIES_VAR unresolved)
set(found)
foreach(library IN LISTS resolved unresolved)
  get_filename_component(name "${library}" NAME)
  foreach(word IN LISTS FORBIDDEN)
    if(name MATCHES "${word}")
      list(APPEND found "${name}")
    endif()
  endforeach()
endforeach()
get_filename_component(program_name "${PROGRAM}" NAME)
if(EXPECT_FOUND)
  if(NOT found)
    message(FATAL_ERROR "${program_name} needs none of ${FORBIDDEN}: the check cannot see them")
  endif()
  message(STATUS "${program_name} needs ${found}, as it should")
elseif(found)
  message(FATAL_ERROR "${program_name} needs ${found}: it must link no platform library")
else()
  message(STATUS "${program_name} needs none of ${FORBIDDEN}")
endif()
