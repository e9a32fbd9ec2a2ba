# The one version of the programs: the project version (project(VERSION ...)) and the commit the
# build was configured from. Without git, or outside a git checkout (a source tarball), the commit is
# empty and the version stands alone. SHADO_COMMIT may also be given on the cmake command line.
if(NOT DEFINED SHADO_COMMIT)
  set(SHADO_COMMIT "")
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS "${CMAKE_SOURCE_DIR}/.git")
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short=12 HEAD
      WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" RESULT_VARIABLE _shado_git_rc
      OUTPUT_VARIABLE _shado_git_out OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(_shado_git_rc EQUAL 0 AND _shado_git_out MATCHES "^[0-9a-f]+$")
      set(SHADO_COMMIT "${_shado_git_out}")
    endif()
  endif()
endif()
set(SHADO_VERSION "${PROJECT_VERSION}")
if(SHADO_COMMIT)
  set(SHADO_VERSION_TEXT "${SHADO_VERSION} (${SHADO_COMMIT})")
else()
  set(SHADO_VERSION_TEXT "${SHADO_VERSION}")
endif()
