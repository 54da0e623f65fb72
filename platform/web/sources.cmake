# The web platform's sources, compiled into the SDL backend of the web build in
# place of the desktop folder's (host, page, photo library, sketch claims; the
# rules have a library of their own, tested natively).
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/web/*.cpp)
list(FILTER WEB_SOURCES EXCLUDE REGEX "(_test|/web_rules)\\.cpp$")
list(APPEND SDL2_SOURCES ${WEB_SOURCES})
