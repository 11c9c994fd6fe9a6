# Third-party libraries, all from Debian packages (see scripts/setup.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(simdjson REQUIRED)
find_package(fmt REQUIRED)
find_package(CLI11 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)


pkg_check_modules(VLM_LUA REQUIRED IMPORTED_TARGET lua5.4)
pkg_check_modules(VLM_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(VLM_PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(VLM_SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(VLM_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(VLM_LZ4 REQUIRED IMPORTED_TARGET liblz4)
# Line editing and history for the runner's --console on a terminal.
pkg_check_modules(VLM_EDIT REQUIRED IMPORTED_TARGET libedit)
pkg_check_modules(VLM_EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(VLM_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
# libzip (tools, tests and benchmarks only) via pkg-config: its CMake package also wants the zip
# tools, which tests do not need.
pkg_check_modules(VLM_LIBZIP REQUIRED IMPORTED_TARGET libzip)

add_library(velmora::lua ALIAS PkgConfig::VLM_LUA)
add_library(velmora::curl ALIAS PkgConfig::VLM_CURL)
add_library(velmora::pcre2 ALIAS PkgConfig::VLM_PCRE2)
add_library(velmora::sqlite ALIAS PkgConfig::VLM_SQLITE)
add_library(velmora::freetype ALIAS PkgConfig::VLM_FREETYPE)
add_library(velmora::lz4 ALIAS PkgConfig::VLM_LZ4)
add_library(velmora::epoxy ALIAS PkgConfig::VLM_EPOXY)
add_library(velmora::harfbuzz ALIAS PkgConfig::VLM_HARFBUZZ)
add_library(velmora::libzip ALIAS PkgConfig::VLM_LIBZIP)

# Bullet's collision library only (the broad phase of physics queries); no dynamics.
pkg_check_modules(VLM_BULLET REQUIRED bullet)
add_library(velmora_bullet INTERFACE)
target_include_directories(velmora_bullet SYSTEM INTERFACE ${VLM_BULLET_INCLUDE_DIRS})
target_link_libraries(velmora_bullet INTERFACE BulletCollision LinearMath)
add_library(velmora::bullet ALIAS velmora_bullet)

add_library(velmora_stb INTERFACE)
target_include_directories(velmora_stb SYSTEM INTERFACE /usr/include/stb)
add_library(velmora::stb ALIAS velmora_stb)

if(VELMORA_WITH_SDL)
  find_package(SDL2 REQUIRED)
endif()

if(VELMORA_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(VELMORA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
