# One helper per kind of target, so visibility, warnings and test set-up are decided in one place.

function(_tavro_common target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
endfunction()

# tavro_add_library(NAME STATIC|SHARED SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [EXPORT_DEFINE X])
function(tavro_add_library name kind)
  cmake_parse_arguments(A "" "EXPORT_DEFINE" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} ${kind} ${A_SOURCES})
  _tavro_common(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  if(A_EXPORT_DEFINE)
    target_compile_definitions(${name} PRIVATE ${A_EXPORT_DEFINE})
  endif()
endfunction()

# tavro_add_module(NAME SOURCES ... [LIBS ...]): a plug-in library loaded by the host at run time.
function(tavro_add_module name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  _tavro_common(${name})
  target_link_libraries(${name} PRIVATE tavro_frame basalt ${A_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX "lib"
    LIBRARY_OUTPUT_DIRECTORY ${TAVRO_MODULE_DIR})
endfunction()

# tavro_add_test(NAME SOURCES ... [LIBS ...] [ENV ...]): a QTest program run by CTest without a display.
function(tavro_add_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  _tavro_common(${name})
  target_link_libraries(${name} PRIVATE Qt6::Test ${A_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVRO_BUILD_DIR=${CMAKE_BINARY_DIR};TAVRO_SOURCE_DIR=${CMAKE_SOURCE_DIR};${A_ENV}")
endfunction()

# Every tst_*.cpp of a tests/ folder becomes its own test program linked to LIBS.
function(tavro_add_tests_in_folder)
  cmake_parse_arguments(A "" "" "LIBS;EXTRA_SOURCES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(t IN LISTS tests)
    get_filename_component(n ${t} NAME_WE)
    tavro_add_test(${n} SOURCES ${t} ${A_EXTRA_SOURCES} LIBS ${A_LIBS})
  endforeach()
endfunction()
