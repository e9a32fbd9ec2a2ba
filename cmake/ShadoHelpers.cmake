# Warnings for the project's own targets.
function(shado_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# shado_library(name SOURCES ... [DEPS ...]) : a static library of the project.
function(shado_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  shado_warnings(${name})
endfunction()

# shado_test(name SOURCES ... [DEPS ...]) : a GoogleTest executable registered with CTest.
function(shado_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    SHADO_DATA_DIR="${SHADO_DATA_DIR}"
    SHADO_EXAMPLES_DIR="${SHADO_EXAMPLES_DIR}"
    SHADO_DXF_SAMPLES_DIR="${SHADO_DXF_SAMPLES_DIR}"
    SHADO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  shado_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# shado_bench(name SOURCES ... [DEPS ...]) : a Google Benchmark executable.
function(shado_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE
    SHADO_DATA_DIR="${SHADO_DATA_DIR}"
    SHADO_DXF_SAMPLES_DIR="${SHADO_DXF_SAMPLES_DIR}")
  shado_warnings(${name})
endfunction()

# Adds every immediate sub-folder of the current folder that has a CMakeLists.txt.
function(shado_add_subdirs)
  file(GLOB _subs LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT _subs)
  foreach(dir ${_subs})
    if(IS_DIRECTORY "${dir}" AND EXISTS "${dir}/CMakeLists.txt")
      add_subdirectory("${dir}")
    endif()
  endforeach()
endfunction()
