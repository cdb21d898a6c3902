# One helper per kind of target, so visibility, warnings and test set-up are decided in one place.
# Every helper refuses arguments it does not know: a misspelt keyword fails the configuration
# instead of quietly dropping sources or libraries.

function(_tavro_common target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
endfunction()

function(_tavro_refuse_unknown helper)
  if(ARGN)
    message(FATAL_ERROR "${helper}: unknown arguments: ${ARGN}")
  endif()
endfunction()

# tavro_add_library(NAME STATIC|SHARED SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [EXPORT_DEFINE X])
function(tavro_add_library name kind)
  cmake_parse_arguments(A "" "EXPORT_DEFINE" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  _tavro_refuse_unknown(tavro_add_library ${A_UNPARSED_ARGUMENTS})
  add_library(${name} ${kind} ${A_SOURCES})
  _tavro_common(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  if(A_EXPORT_DEFINE)
    target_compile_definitions(${name} PRIVATE ${A_EXPORT_DEFINE})
  endif()
  if(kind STREQUAL "SHARED")
    # Installed beside the libraries it needs.
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "\$ORIGIN")
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    set_property(GLOBAL APPEND PROPERTY TAVRO_INSTALLED_TARGETS ${name})
  endif()
endfunction()

# tavro_add_module(NAME FORMS_LIBRARY LIB SOURCES ... [LIBS ...]): a plug-in library loaded by the
# host at run time. Its forms, client and registration are compiled into the static library LIB
# (so the tests can drive them in-process); the plug-in adds the library exports (SOURCES).
function(tavro_add_module name)
  cmake_parse_arguments(A "" "FORMS_LIBRARY" "SOURCES;LIBS" ${ARGN})
  _tavro_refuse_unknown(tavro_add_module ${A_UNPARSED_ARGUMENTS})
  add_library(${name} MODULE ${A_SOURCES})
  _tavro_common(${name})
  target_link_libraries(${name} PRIVATE tavro_frame basalt ${A_FORMS_LIBRARY} ${A_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX "lib"
    LIBRARY_OUTPUT_DIRECTORY ${TAVRO_MODULE_DIR}
    INSTALL_RPATH "\$ORIGIN/${TAVRO_MODULE_TO_LIB}")
  install(TARGETS ${name} LIBRARY DESTINATION ${TAVRO_INSTALL_MODULEDIR})
  set_property(GLOBAL APPEND PROPERTY TAVRO_INSTALLED_TARGETS ${name})
endfunction()

# tavro_add_executable(NAME SOURCES ... [LIBS ...] [EXCLUDE_FROM_ALL] [INSTALL]): a program of the
# tree; it finds the shared libraries of the build beside it, and so does its installed copy (INSTALL).
function(tavro_add_executable name)
  cmake_parse_arguments(A "EXCLUDE_FROM_ALL;INSTALL" "" "SOURCES;LIBS" ${ARGN})
  _tavro_refuse_unknown(tavro_add_executable ${A_UNPARSED_ARGUMENTS})
  if(A_EXCLUDE_FROM_ALL)
    add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
  else()
    add_executable(${name} ${A_SOURCES})
  endif()
  _tavro_common(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES
    BUILD_RPATH "\$ORIGIN/../lib"
    INSTALL_RPATH "\$ORIGIN/${TAVRO_BIN_TO_LIB}")
  if(A_INSTALL)
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    set_property(GLOBAL APPEND PROPERTY TAVRO_INSTALLED_TARGETS ${name})
  endif()
endfunction()

# tavro_add_test_support(NAME SOURCES ... [LIBS ...]): code shared by the tests of a component
# (servers on loopback, fixtures); its folder is on the include path of whatever links it.
function(tavro_add_test_support name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  _tavro_refuse_unknown(tavro_add_test_support ${A_UNPARSED_ARGUMENTS})
  add_library(${name} STATIC ${A_SOURCES})
  _tavro_common(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Test ${A_LIBS})
endfunction()

# tavro_add_test(NAME SOURCES ... [LIBS ...] [ENV ...] [TIMEOUT S]): a QTest program run by CTest
# without a display.
function(tavro_add_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  _tavro_refuse_unknown(tavro_add_test ${A_UNPARSED_ARGUMENTS})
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

# tavro_add_tests_in_folder(LIBS ... [EXTRA_SOURCES ...] [EXCEPT tst_a tst_b]): every tst_*.cpp of
# the current folder (but those named after EXCEPT) becomes its own test program linked to LIBS.
function(tavro_add_tests_in_folder)
  cmake_parse_arguments(A "" "" "LIBS;EXTRA_SOURCES;EXCEPT" ${ARGN})
  _tavro_refuse_unknown(tavro_add_tests_in_folder ${A_UNPARSED_ARGUMENTS})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(t IN LISTS tests)
    get_filename_component(n ${t} NAME_WE)
    if(NOT n IN_LIST A_EXCEPT)
      tavro_add_test(${n} SOURCES ${t} ${A_EXTRA_SOURCES} LIBS ${A_LIBS})
    endif()
  endforeach()
endfunction()
