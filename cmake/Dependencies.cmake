# Third-party libraries come from the dependency cache that scripts/bootstrap-deps fills;
# its prefix is handed in as CMAKE_PREFIX_PATH.
find_package(Threads REQUIRED)
set(OPENSSL_USE_STATIC_LIBS ON)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
find_package(CURL REQUIRED CONFIG)
find_package(WebP REQUIRED CONFIG)
# Only the build with tests links GoogleTest; the deliverables' build has none to find.
if(TARNVEX_BUILD_TESTS)
  find_package(GTest REQUIRED CONFIG)
endif()

find_path(TARNVEX_DEPS_INCLUDE nlohmann/json.hpp REQUIRED)

add_library(deps_headers INTERFACE)
target_include_directories(deps_headers SYSTEM INTERFACE ${TARNVEX_DEPS_INCLUDE})

find_library(ZLIB_STATIC z REQUIRED)
find_library(MINIZIP_STATIC minizip REQUIRED)
add_library(minizip_static INTERFACE)
target_link_libraries(minizip_static INTERFACE ${MINIZIP_STATIC} ${ZLIB_STATIC} deps_headers)

find_library(LZMASDK_STATIC lzmasdk REQUIRED)
add_library(lzmasdk INTERFACE)
target_link_libraries(lzmasdk INTERFACE ${LZMASDK_STATIC} deps_headers)
