# lum_add_library(NAME target DIR folder PREFIX include/prefix [LIBS ...])
# A static library of every *.cpp in DIR. Its headers are included as <PREFIX/name.h>: the
# include root is a folder in the build tree that holds only PREFIX (a link to DIR), so a target
# sees the headers of exactly the libraries it links, and a layer that reaches upwards fails to
# compile.
function(lum_add_library)
  cmake_parse_arguments(L "" "NAME;DIR;PREFIX" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${L_DIR}/*.cpp ${L_DIR}/*.h)
  set(root ${CMAKE_BINARY_DIR}/include/${L_NAME})
  get_filename_component(parent ${root}/${L_PREFIX} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${L_PREFIX})
    file(CREATE_LINK ${L_DIR} ${root}/${L_PREFIX} SYMBOLIC)
  endif()
  add_library(${L_NAME} STATIC ${sources})
  target_include_directories(${L_NAME} PUBLIC ${root})
  target_link_libraries(${L_NAME} PUBLIC ${L_LIBS})
endfunction()

# lum_add_library_tests(PREFIX name DIR folder LIBS ... [FIXTURES ... [FIXTURE_TESTS test_x ...]])
# One GoogleTest executable per DIR/test_*.cpp, named PREFIX_test_x. FIXTURES apply to every
# test, or only to those named in FIXTURE_TESTS.
function(lum_add_library_tests)
  cmake_parse_arguments(T "" "PREFIX;DIR" "LIBS;FIXTURES;FIXTURE_TESTS;ENV" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${T_DIR}/test_*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    set(fixtures ${T_FIXTURES})
    if(T_FIXTURE_TESTS AND NOT name IN_LIST T_FIXTURE_TESTS)
      set(fixtures "")
    endif()
    lum_add_test(NAME ${T_PREFIX}_${name} SOURCES ${src} LIBS ${T_LIBS} FIXTURES ${fixtures}
                 ENV "${T_ENV}")
  endforeach()
endfunction()
