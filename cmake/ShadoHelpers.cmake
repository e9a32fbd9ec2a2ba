# Warnings for the project's own targets.
function(shado_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# shado_library(name SOURCES ... [DEPS ...]) : a static library of the project, made of the
# sources of the folder it is declared in (src/<folder>).
#
# Its headers are included as "<folder>/Header.h" (e.g. "host/core/Document.h"), and only by
# itself and by targets that link it: each library gets an include root of its own in the build
# folder, <build>/include/<name>, holding one link <folder> -> src/<folder>, and exports that root
# instead of all of src. A target therefore sees the headers of the libraries it links (DEPS,
# passed on to whoever links it) and no others; an include across the layers fails to compile.
function(shado_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  shado_header_root(${name} "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  shado_warnings(${name})
endfunction()

# Gives `target` the include root <build>/include/<target> with a link to the headers of
# `folder` (below src), as shado_library does.
function(shado_header_root target folder)
  file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}/src" "${folder}")
  if(_rel STREQUAL "" OR _rel MATCHES "^\\.\\.")
    message(FATAL_ERROR "${target}: a library's headers live in a folder below src (${folder})")
  endif()
  set(_root "${CMAKE_BINARY_DIR}/include/${target}")
  get_filename_component(_parent "${_root}/${_rel}" DIRECTORY)
  file(MAKE_DIRECTORY "${_parent}")
  file(CREATE_LINK "${folder}" "${_root}/${_rel}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "${_root}")
endfunction()

# shado_test(name SOURCES ... [DEPS ...]) : a GoogleTest executable registered with CTest.
# shado_program(target) : links a program with the allocator the build chose (see CMakeLists.txt).
function(shado_program target)
  if(TARGET shado_allocator)
    target_link_libraries(${target} PRIVATE shado_allocator)
  endif()
endfunction()

function(shado_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  shado_program(${name})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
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
  shado_program(${name})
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
