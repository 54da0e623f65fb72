# The web build (the "web" preset): Debian's Emscripten over the libraries that
# scripts/web-deps built into SHOTBOARD_WEB_DEPS. That prefix also holds the
# compiler's config (a writable cache) and the node wrapper, which every
# compile and link must see, however the build is started.
set(SHOTBOARD_WEB_DEPS "$ENV{SHOTBOARD_WEB_DEPS}" CACHE PATH
    "Prefix of the web build's libraries (scripts/web-deps prints it)")
if(NOT EXISTS "${SHOTBOARD_WEB_DEPS}/.complete")
  message(FATAL_ERROR "SHOTBOARD_WEB_DEPS (\"${SHOTBOARD_WEB_DEPS}\") is not a finished "
                      "prefix of scripts/web-deps: run scripts/web, or set it to what "
                      "scripts/web-deps prints.")
endif()
set(ENV{EM_CONFIG} "${SHOTBOARD_WEB_DEPS}/emconfig")
# Only the prefix's .pc files, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${SHOTBOARD_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
list(APPEND CMAKE_FIND_ROOT_PATH "${SHOTBOARD_WEB_DEPS}")
set(web_env env "EM_CONFIG=${SHOTBOARD_WEB_DEPS}/emconfig")
set(CMAKE_C_COMPILER_LAUNCHER ${web_env})
set(CMAKE_CXX_COMPILER_LAUNCHER ${web_env})
set(CMAKE_CXX_LINKER_LAUNCHER ${web_env})
# Size over speed: the download is what a phone waits for.
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -DNDEBUG")
# C++ exceptions are caught, as on the desktop: the sketch reader refuses a
# document by throwing, and without this every throw ends the program. The
# link of the app turns them on too (platform/web/web.cmake).
string(APPEND CMAKE_CXX_FLAGS " -fexceptions")
