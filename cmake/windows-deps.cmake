# Third-party libraries of the Windows build, compiled from source with the
# cross compiler: SQLite and pugixml from QB_WINDOWS_DEPS
# (scripts/fetch-windows-deps.sh prepares it), GoogleTest from Debian's
# googletest package. find_package() finds them through redirect files, so
# the layers' CMake files stay the same for both backends.
set(QB_WINDOWS_DEPS "" CACHE PATH "Prepared SQLite and pugixml sources (scripts/fetch-windows-deps.sh)")
if(NOT EXISTS "${QB_WINDOWS_DEPS}/ready")
  message(FATAL_ERROR "QB_WINDOWS_DEPS does not name prepared sources; run scripts/build-windows.sh")
endif()
set(QB_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")

set(redirects ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR})

# SQLite: the amalgamation, built with the options of Debian's own library so
# both builds' databases behave alike.
add_library(qb_sqlite3 STATIC ${QB_WINDOWS_DEPS}/sqlite3/sqlite3.c)
target_include_directories(qb_sqlite3 SYSTEM PUBLIC ${QB_WINDOWS_DEPS}/sqlite3)
target_compile_definitions(qb_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_USE_URI=1 SQLITE_SECURE_DELETE
                           SQLITE_ENABLE_COLUMN_METADATA SQLITE_LIKE_DOESNT_MATCH_BLOBS SQLITE_SOUNDEX=1
                           SQLITE_MAX_VARIABLE_NUMBER=250000 SQLITE_OMIT_LOAD_EXTENSION)
target_compile_options(qb_sqlite3 PRIVATE -w -O2)
add_library(SQLite::SQLite3 ALIAS qb_sqlite3)
file(WRITE ${redirects}/sqlite3-config.cmake "set(SQLite3_FOUND TRUE)\n")

add_library(qb_pugixml STATIC ${QB_WINDOWS_DEPS}/pugixml/pugixml.cpp)
target_include_directories(qb_pugixml SYSTEM PUBLIC ${QB_WINDOWS_DEPS}/pugixml)
target_compile_options(qb_pugixml PRIVATE -w)
add_library(pugixml::pugixml ALIAS qb_pugixml)
add_library(pugixml ALIAS qb_pugixml)
file(WRITE ${redirects}/pugixml-config.cmake "set(pugixml_FOUND TRUE)\n")

# nlohmann-json is headers only; only its own folder is taken from the host.
if(EXISTS /usr/include/nlohmann/json.hpp)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/third_party/include)
  file(CREATE_LINK /usr/include/nlohmann ${CMAKE_BINARY_DIR}/third_party/include/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/third_party/include)
  file(WRITE ${redirects}/nlohmann_json-config.cmake "set(nlohmann_json_FOUND TRUE)\n")
endif()

if(QB_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${QB_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(lib gtest gtest_main gmock gmock_main)
    target_compile_options(${lib} PRIVATE -w)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
  file(WRITE ${redirects}/gtest-config.cmake "set(GTest_FOUND TRUE)\n")
endif()
