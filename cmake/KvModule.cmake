# kv_add_module(NAME [EXCLUDE <files...>] SOURCES <files...> LIBS <libs...> [PRIVATE <libs...>])
#   One static library per folder, alias kv::NAME. SOURCES lists every .cpp/.h/.ui/.qrc of
#   the folder (a file left out fails the configure step, so none is silently unbuilt);
#   EXCLUDE names the folder's files that belong to an executable instead. LIBS are the
#   modules and Qt parts its headers use; PRIVATE the libraries only its sources use.
function(kv_add_module name)
  cmake_parse_arguments(KV "" "" "SOURCES;LIBS;PRIVATE;EXCLUDE" ${ARGN})
  file(GLOB present CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(f IN LISTS present)
    if(NOT f IN_LIST KV_SOURCES AND NOT f IN_LIST KV_EXCLUDE)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${f} is not listed in SOURCES of kv_add_module(${name})")
    endif()
  endforeach()
  add_library(kv_${name} STATIC ${KV_SOURCES})
  add_library(kv::${name} ALIAS kv_${name})
  # Includes name their module: #include "data/TDM.h".
  target_include_directories(kv_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(kv_${name} PUBLIC ${KV_LIBS} PRIVATE ${KV_PRIVATE})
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
  # Listing the tests starts the program; on a loaded machine that alone can take seconds.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 120
                       PROPERTIES ${props} TIMEOUT 300)
endfunction()
