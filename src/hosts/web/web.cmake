# SPDX-License-Identifier: GPL-2.0-or-later
# The web build: the game on the emulated PC over the web host, linked by emcc into
# index.js and index.wasm beside the page, index.html. Nothing is downloaded: no
# Emscripten ports (the host uses no SDL).
set(SK_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB SK_WEB_SOURCES CONFIGURE_DEPENDS ${SK_WEB_DIR}/*.cpp)
add_executable(sk_web ${PROJECT_SOURCE_DIR}/src/programs/web_main.cpp ${SK_WEB_SOURCES})
target_link_libraries(sk_web PRIVATE sk_game sk_pc)
set_target_properties(sk_web PROPERTIES OUTPUT_NAME index SUFFIX .js
  LINK_DEPENDS "${SK_WEB_DIR}/page.js;${SK_WEB_DIR}/web_library.js")
# The page itself is a plain file beside them.
configure_file(${SK_WEB_DIR}/index.html ${CMAKE_CURRENT_BINARY_DIR}/index.html COPYONLY)
target_link_options(sk_web PRIVATE
  -O2
  # The game's blocking waits become waits that return to the browser's event loop.
  -sASYNCIFY=1
  "-sASYNCIFY_IMPORTS=[\"sk_js_wait\"]"
  # No wait is reached through a function pointer (the break handler only draws).
  -sASYNCIFY_IGNORE_INDIRECT=1
  -sASYNCIFY_STACK_SIZE=16384
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sINITIAL_MEMORY=8MB
  -sALLOW_MEMORY_GROWTH=0
  -sTOTAL_STACK=256KB
  "-sEXPORTED_FUNCTIONS=[\"_main\",\"_malloc\"]"
  "SHELL:--pre-js ${SK_WEB_DIR}/page.js"
  "SHELL:--js-library ${SK_WEB_DIR}/web_library.js")
