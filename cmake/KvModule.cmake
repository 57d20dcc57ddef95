# kv_add_module(NAME LIBS <libs...>)
#   One static library per folder: every .cpp/.h/.ui in the calling folder, and any
#   .qrc beside them. Alias kv::NAME.
function(kv_add_module name)
  cmake_parse_arguments(KV "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(ex IN LISTS KV_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  add_library(kv_${name} STATIC ${srcs})
  add_library(kv::${name} ALIAS kv_${name})
  # Includes name their module: #include "data/TDM.h".
  target_include_directories(kv_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(kv_${name} PUBLIC ${KV_LIBS})
  target_compile_options(kv_${name} PRIVATE -Wall -Wextra)
endfunction()

# kv_add_test(NAME SOURCES <files...> LIBS <libs...> [GUI] [DB] [LOCK <resource>])
#   One GoogleTest executable; DB tests require the test cluster fixture; tests that share
#   a machine-wide resource (a fixed socket name) take LOCK so they never overlap.
function(kv_add_test name)
  cmake_parse_arguments(KV "GUI;DB" "LOCK" "SOURCES;LIBS" ${ARGN})
  if(NOT KV_SOURCES)
    file(GLOB KV_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${KV_SOURCES})
  target_link_libraries(${name} PRIVATE kv::testsupport ${KV_LIBS})
  set(props ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  if(KV_DB)
    list(APPEND props FIXTURES_REQUIRED kv_pg)
  endif()
  if(KV_LOCK)
    list(APPEND props RESOURCE_LOCK ${KV_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 30
                       PROPERTIES ${props} TIMEOUT 300)
endfunction()
