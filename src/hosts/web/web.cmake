# SPDX-License-Identifier: GPL-2.0-or-later
# The web build: the game on the emulated PC over the web host, linked by emcc into
# index.js and index.wasm beside the page, index.html. Nothing is downloaded: no
# Emscripten ports (the host uses no SDL).
set(SK_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB SK_WEB_SOURCES CONFIGURE_DEPENDS ${SK_WEB_DIR}/*.cpp)
# Network play: the same messages, checked reader, lockstep and glue as the window's;
# only the transport is the page's own (net_connection.cpp over the browser's WebSocket).
file(GLOB SK_WEB_NET_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/net/*.cpp)
list(REMOVE_ITEM SK_WEB_NET_SOURCES ${PROJECT_SOURCE_DIR}/src/net/connection.cpp)
add_library(sk_web_net STATIC ${SK_WEB_NET_SOURCES})
target_link_libraries(sk_web_net PUBLIC sk_pc)
add_executable(sk_web ${PROJECT_SOURCE_DIR}/src/programs/web_main.cpp ${SK_WEB_SOURCES})
# The player's own settings are read by sk.conf's own reader (pure code).
add_library(sk_web_options STATIC ${PROJECT_SOURCE_DIR}/src/options/options.cpp ${PROJECT_SOURCE_DIR}/src/options/own_way.cpp
  ${PROJECT_SOURCE_DIR}/src/options/network_options.cpp ${PROJECT_SOURCE_DIR}/src/options/kept_state.cpp)
target_link_libraries(sk_web_options PUBLIC sk_game sk_pc)
# Every session is recorded, and a recording played, by the window's own recorder and player.
target_link_libraries(sk_web PRIVATE sk_game sk_pc sk_replay_files sk_web_options sk_web_net)
# The page's scripts, in this order: the player's own way (the language the others speak
# in), the page, network play, the recordings.
set(SK_WEB_PRE_JS ${SK_WEB_DIR}/page_own_way.js ${SK_WEB_DIR}/page.js ${SK_WEB_DIR}/page_net.js
  ${SK_WEB_DIR}/page_recordings.js)
set(SK_WEB_JS_LIBRARIES ${SK_WEB_DIR}/web_library.js ${SK_WEB_DIR}/net_library.js ${SK_WEB_DIR}/page_session_library.js)
set(SK_WEB_LINK_DEPENDS ${SK_WEB_PRE_JS} ${SK_WEB_JS_LIBRARIES})
set_target_properties(sk_web PROPERTIES OUTPUT_NAME index SUFFIX .js LINK_DEPENDS "${SK_WEB_LINK_DEPENDS}")
foreach(script ${SK_WEB_PRE_JS})
  target_link_options(sk_web PRIVATE "SHELL:--pre-js ${script}")
endforeach()
foreach(library ${SK_WEB_JS_LIBRARIES})
  target_link_options(sk_web PRIVATE "SHELL:--js-library ${library}")
endforeach()
# The page itself is a plain file beside them.
configure_file(${SK_WEB_DIR}/index.html ${CMAKE_CURRENT_BINARY_DIR}/index.html COPYONLY)
target_link_options(sk_web PRIVATE
  -O2
  # The game's blocking waits become waits that return to the browser's event loop.
  -sASYNCIFY=1
  "-sASYNCIFY_IMPORTS=[\"sk_js_wait\"]"
  # Waits are reached through function pointers too: the tap point's hooks, the live
  # keyboard a recording reads, a playback's stop.
  -sASYNCIFY_STACK_SIZE=16384
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sINITIAL_MEMORY=8MB
  -sALLOW_MEMORY_GROWTH=0
  -sTOTAL_STACK=256KB
  "-sEXPORTED_FUNCTIONS=[\"_main\",\"_malloc\"]"
)

# Installable and offline: the web app manifest, the service worker that keeps the
# page's own files, and the icons, drawn by the game's own icon code. The icon tool runs
# at build time, so it is built for this machine with its own compiler and libpng.
configure_file(${SK_WEB_DIR}/manifest.webmanifest ${CMAKE_CURRENT_BINARY_DIR}/manifest.webmanifest COPYONLY)
configure_file(${SK_WEB_DIR}/service_worker.js ${CMAKE_CURRENT_BINARY_DIR}/sw.js COPYONLY)
find_program(SK_HOST_CXX NAMES g++ c++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(SK_WEB_ICON_SOURCES
  ${PROJECT_SOURCE_DIR}/src/desktop/make_icons.cpp ${PROJECT_SOURCE_DIR}/src/desktop/game_icon.cpp
  ${PROJECT_SOURCE_DIR}/src/desktop/png_files.cpp ${PROJECT_SOURCE_DIR}/src/pc/view_box.cpp)
set(SK_WEB_ICON_TOOL ${CMAKE_CURRENT_BINARY_DIR}/host/sk_make_icons)
set(SK_WEB_ICONS_DIR ${CMAKE_CURRENT_BINARY_DIR}/host/icons)
set(SK_WEB_ICON_SIZES 192 512)
set(SK_WEB_ICONS ${CMAKE_CURRENT_BINARY_DIR}/icon.svg)
set(SK_WEB_ICON_COPIES COMMAND ${CMAKE_COMMAND} -E copy ${SK_WEB_ICONS_DIR}/icon.svg ${CMAKE_CURRENT_BINARY_DIR}/icon.svg)
foreach(size ${SK_WEB_ICON_SIZES})
  list(APPEND SK_WEB_ICONS ${CMAKE_CURRENT_BINARY_DIR}/icon-${size}.png)
  list(APPEND SK_WEB_ICON_COPIES COMMAND ${CMAKE_COMMAND} -E copy
    ${SK_WEB_ICONS_DIR}/${size}x${size}/icon.png ${CMAKE_CURRENT_BINARY_DIR}/icon-${size}.png)
endforeach()
add_custom_command(OUTPUT ${SK_WEB_ICON_TOOL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/host
  COMMAND ${SK_HOST_CXX} -std=c++20 -O1 -I${PROJECT_SOURCE_DIR}/src ${SK_WEB_ICON_SOURCES} -lpng -o ${SK_WEB_ICON_TOOL}
  DEPENDS ${SK_WEB_ICON_SOURCES} VERBATIM)
add_custom_command(OUTPUT ${SK_WEB_ICONS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SK_WEB_ICONS_DIR}
  COMMAND ${SK_WEB_ICON_TOOL} ${SK_WEB_ICONS_DIR} icon ${SK_WEB_ICON_SIZES}
  ${SK_WEB_ICON_COPIES}
  DEPENDS ${SK_WEB_ICON_TOOL} VERBATIM)
add_custom_target(sk_web_icons ALL DEPENDS ${SK_WEB_ICONS})
