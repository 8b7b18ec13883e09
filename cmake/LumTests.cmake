# The throwaway MariaDB server of the ctest fixture `mariadb` (platform/CMakeLists.txt) lives
# here; every test sees the folder as LUM_MARIADB_DIR (platform/testkit/mariadb.h reads it).
set(LUM_MARIADB_DIR ${CMAKE_BINARY_DIR}/testpeers/mariadb)

# lum_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [FIXTURES ...])
# One GoogleTest executable per call, registered with ctest; runs headless. Tests that require
# the fixture `mariadb` share one server and run one at a time, since a test may freeze it.
function(lum_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;FIXTURES;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LUM_SOURCE_DIR=${CMAKE_SOURCE_DIR};LUM_BINARY_DIR=${CMAKE_BINARY_DIR};LUM_MARIADB_DIR=${LUM_MARIADB_DIR};${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_FIXTURES)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
    if("mariadb" IN_LIST T_FIXTURES)
      set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK mariadb)
    endif()
  endif()
endfunction()

# lum_add_program(NAME name [LIBS ...] [FIXTURES ...] [ENV ...])
# One program folder: <name>_lib holds every unit but main.cpp (so tests drive the logic without
# the program), the executable <name>, and one test per tests/test_*.cpp, which sees the built
# program as <NAME>_EXE and the folder tests/ on its include path.
function(lum_add_program)
  cmake_parse_arguments(P "" "NAME" "LIBS;FIXTURES;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  add_library(${P_NAME}_lib STATIC ${sources})
  target_include_directories(${P_NAME}_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${P_NAME}_lib PUBLIC ${P_LIBS} lumgui)
  set_target_properties(${P_NAME}_lib PROPERTIES LUM_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  add_executable(${P_NAME} main.cpp)
  target_link_libraries(${P_NAME} PRIVATE ${P_NAME}_lib)
  string(TOUPPER ${P_NAME} upper)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    lum_add_test(NAME ${P_NAME}_${name} SOURCES ${src} LIBS ${P_NAME}_lib lumtestkit
                 FIXTURES ${P_FIXTURES}
                 ENV "${upper}_EXE=$<TARGET_FILE:${P_NAME}>;${P_ENV}")
    target_include_directories(${P_NAME}_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endforeach()
endfunction()
