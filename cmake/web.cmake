# drovik in the browser, built by Emscripten (emcmake): the same game compiled to
# WebAssembly, drawing on WebGL 2.
#   library:    d3dx/ (our D3DX), its slices on the page's one thread
#   CPU parts:  messages/, linux/ (the configuration's folder), cpu_resources/ and
#               web/processors.cpp (one thread)
#   backend:    web/ (canvas, key events, Gamepad API, counter, WebGL 2 context, the
#               browser's glyphs), gl/ compiled for OpenGL ES 3.0, freetype/'s font
#               description
# The page is platform/web/index.html; drovik.js loads drovik.wasm and drovik.data.
add_compile_definitions(DROVIK_NO_THREADS)
# Exceptions are not caught (Asyncify cannot unwind through WebAssembly's own): one
# thrown, out of memory say, ends the program, as an uncaught one does.
add_link_options(-sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=1048576)

# The stb headers are plain C; Debian keeps them outside Emscripten's root.
find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include PATH_SUFFIXES stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)

drovik_sources(platform_sources ${DROVIK_D3DX_FOLDERS} platform/messages platform/linux platform/cpu_resources)
list(FILTER platform_sources EXCLUDE REGEX "/platform/linux/processors\\.cpp$")
list(APPEND platform_sources ${CMAKE_SOURCE_DIR}/platform/web/processors.cpp)
add_library(drovik_platform STATIC ${platform_sources})
target_compile_definitions(drovik_platform PRIVATE DROVIK_DATA_FROM_PROGRAM="${DROVIK_DATA_FROM_PROGRAM}")
target_include_directories(drovik_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(drovik_platform SYSTEM PRIVATE ${STB_INCLUDE_DIR})

drovik_sources(backend_sources platform/web platform/gl)
list(FILTER backend_sources EXCLUDE REGEX "/platform/(web/processors|gl/direct3d)\\.cpp$")
list(APPEND backend_sources ${CMAKE_SOURCE_DIR}/platform/freetype/font_description.cpp)
add_library(drovik_backend STATIC ${backend_sources})
target_link_libraries(drovik_backend PUBLIC drovik_platform)

drovik_sources(recording_sources platform/recording)
add_library(drovik_recording STATIC ${recording_sources})
target_link_libraries(drovik_recording PUBLIC drovik_platform)

drovik_add_core()

# The game: drovik.js and drovik.wasm, with the models and textures packed into
# drovik.data. Asyncify lets Present hand the browser its turn inside the game's loop.
add_executable(drovik entry/main.cpp)
target_link_libraries(drovik PRIVATE drovik_entry drovik_core drovik_backend)
# Each asset goes to the root of the virtual file system, the game's working directory.
set(web_assets bolt.x bolt.png falc.x falc.png ti.x ti.png)
set(web_asset_files)
set(web_preload)
foreach(asset ${web_assets})
  list(APPEND web_asset_files ${CMAKE_SOURCE_DIR}/assets/${asset})
  list(APPEND web_preload "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/${asset}@/${asset}")
endforeach()
target_link_options(drovik PRIVATE
  ${web_preload}
  -sENVIRONMENT=web -sEXIT_RUNTIME=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sASYNCIFY -sASYNCIFY_IMPORTS=[WaitForAnimationFrame]
  "-sEXPORTED_RUNTIME_METHODS=[FS]")
set_property(TARGET drovik APPEND PROPERTY LINK_DEPENDS ${web_asset_files})
set_target_properties(drovik PROPERTIES SUFFIX .js)

if(DROVIK_TESTS)
  enable_testing()
  add_subdirectory(tests/web)
endif()

# The program that times the same work on Linux (bench/CMakeLists.txt), run under node.
if(DROVIK_BENCH)
  get_filename_component(DROVIK_XCORPUS_DIR ${CMAKE_SOURCE_DIR}/../shared/xcorpus ABSOLUTE)
  add_executable(bench_web bench/web/web_bench.cpp)
  target_link_libraries(bench_web PRIVATE drovik_core)
  target_compile_definitions(bench_web PRIVATE
    DROVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    DROVIK_XCORPUS_DIR="${DROVIK_XCORPUS_DIR}")
  target_link_options(bench_web PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1)
endif()
