# pelorn_program(NAME SOURCES...): a program carrying the project version as an ELF note.
function(pelorn_program name)
  add_executable(${name} ${ARGN} ${PROJECT_SOURCE_DIR}/cmake/version_note.S)
  target_compile_definitions(${name} PRIVATE
    PELORN_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} PELORN_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    PELORN_VERSION_PATCH=${PROJECT_VERSION_PATCH} PELORN_VERSION_TWEAK=${PROJECT_VERSION_TWEAK})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# Environment of every test: what the libraries keep for the life of the process is not a leak of
# ours (lsan.supp), and saying which were kept would reach the standard error tests read; undefined
# behaviour ends a sanitized test instead of scrolling by.
set(PELORN_TEST_ENV
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# pelorn_test(NAME LABEL unit|integration|headless|desktop SOURCES ... LIBS ... [ENV ...]
#             [LAUNCHER command...])
# LAUNCHER runs the test through a command, e.g. one that gives it a PID namespace of its own.
function(pelorn_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV;LAUNCHER" ${ARGN})
  pelorn_program(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    PELORN_BIN_DIR="${PROJECT_BINARY_DIR}/bin" PELORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(PELORN_TEST_LABELS AND NOT T_LABEL IN_LIST PELORN_TEST_LABELS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
  add_test(NAME ${name} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set(env ${PELORN_TEST_ENV} ${T_ENV})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${env}")
endfunction()

find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

# pelorn_add_folders(FOLDER...): adds the folders that exist, honouring PELORN_ONLY.
function(pelorn_add_folders)
  file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(folder IN LISTS ARGN)
    if(here)
      set(full ${here}/${folder})
    else()
      set(full ${folder})
    endif()
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      continue()
    endif()
    if(PELORN_ONLY AND NOT folder STREQUAL "tests" AND NOT folder STREQUAL "bench")
      string(REGEX REPLACE "^(tests|bench)/" "" unprefixed ${full})
      if(NOT unprefixed IN_LIST PELORN_ONLY)
        continue()
      endif()
    endif()
    add_subdirectory(${folder})
  endforeach()
endfunction()

# pelorn_install_program(TARGET COMPONENT): the program goes to lib/pelornocr, where the programs
# find each other beside themselves, and a link to it to bin, so it is on PATH.
function(pelorn_install_program target component)
  install(TARGETS ${target} RUNTIME DESTINATION ${PELORN_INSTALL_PROGRAM_DIR} COMPONENT ${component})
  set(link ${PROJECT_BINARY_DIR}/bin-links/${target})
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/bin-links)
  file(CREATE_LINK ../${PELORN_INSTALL_PROGRAM_DIR}/${target} ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
endfunction()
