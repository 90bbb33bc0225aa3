# g++ 12 at -O2 reports -Wrestrict inside std::string's operator+ on correct code
# (a known false positive of that release); it is switched off rather than worked around
# at every concatenation.
set(ZORVA_WARNING_FIXES $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

# zorva_layer(NAME DIR dir [dir...] [DEPS targets...])
# One shared library per layer of platform/: shared, so that packages loaded with dlopen
# see the same class registry and resource tables as the program. Sources are the .cpp
# files below DIR; headers are included as "layer/header.h" with platform/ as the root.
function(zorva_layer name)
  cmake_parse_arguments(L "" "" "DIR;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS L_DIR)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND sources ${dir_sources})
  endforeach()
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/platform")
  # Calls inside a library bind to its own functions (no detour through the PLT, and
  # inlining within a unit): nothing replaces a layer's functions at load time.
  target_compile_options(${name} PRIVATE -Wall -Wextra -Werror=return-type -fno-semantic-interposition
                         ${ZORVA_WARNING_FIXES})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
endfunction()

# zorva_tests(LABEL dir [LIBS targets...])
# One GoogleTest binary per folder of tests/, registered with CTest under LABEL.
function(zorva_tests label)
  cmake_parse_arguments(T "" "DIR" "LIBS;ENV" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${T_DIR}/*.cpp")
  set(exe test_${label})
  add_executable(${exe} ${sources})
  target_compile_options(${exe} PRIVATE -Wall -Wextra ${ZORVA_WARNING_FIXES})
  target_link_libraries(${exe} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${exe} PRIVATE
    ZORVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZORVA_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label} ENVIRONMENT "${T_ENV}")
endfunction()
