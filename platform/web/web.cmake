# The web app: build/app/ holds index.html (from shell.html), index.js,
# index.wasm, index.data (the assets every page loads) and what package.py adds
# (picture packs, icons, manifest, service worker, compressed copies).
set(WEB_DIR ${PROJECT_SOURCE_DIR}/platform/web)
set(WEB_APP ${CMAKE_BINARY_DIR}/app)
set(WEB_STAGE ${CMAKE_BINARY_DIR}/web-stage)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
add_custom_command(
  OUTPUT ${WEB_STAGE}/stamp
  COMMAND ${Python3_EXECUTABLE} ${WEB_DIR}/package.py stage ${PROJECT_SOURCE_DIR} ${WEB_STAGE}
  COMMAND ${CMAKE_COMMAND} -E touch ${WEB_STAGE}/stamp
  DEPENDS ${web_assets} ${WEB_DIR}/package.py
  COMMENT "Staging the web app's preloaded assets")
add_custom_target(web_stage DEPENDS ${WEB_STAGE}/stamp)
add_dependencies(shotboard web_stage)

set_target_properties(shotboard PROPERTIES
  OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY ${WEB_APP})
set_property(TARGET shotboard APPEND PROPERTY LINK_DEPENDS
  ${WEB_DIR}/shell.html ${WEB_DIR}/library_deps.js ${WEB_STAGE}/stamp)
target_link_options(shotboard PRIVATE
  -Oz
  # Exceptions are caught (the sketch reader refuses by throwing); compiled
  # with -fexceptions as well (cmake/web.cmake).
  -fexceptions
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  # The smaller allocator: the app allocates little once it runs.
  -sMALLOC=emmalloc
  # Emscripten 3.1.6 crashes minifying the page.
  -sMINIFY_HTML=0
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall
  "SHELL:--shell-file ${WEB_DIR}/shell.html"
  "SHELL:--js-library ${WEB_DIR}/library_deps.js"
  "SHELL:--preload-file ${WEB_STAGE}/assets@/assets"
  -lidbfs.js
  -L${SHOTBOARD_WEB_DEPS}/lib)
# The libraries' own dependencies, which their .pc files list only for shared
# builds.
target_link_libraries(shotboard PRIVATE vorbisfile vorbis ogg freetype png16 jpeg z)

add_custom_command(TARGET shotboard POST_BUILD
  COMMAND ${Python3_EXECUTABLE} ${WEB_DIR}/package.py finish ${PROJECT_SOURCE_DIR} ${WEB_APP}
  COMMENT "Packing the web app's pictures, icons, manifest and offline copy")
