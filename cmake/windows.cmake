# drovik for 64-bit Windows. The game folders compile unchanged; the headers in
# platform/win32/include come before the repository's own interface headers and
# bring in the system's Win32, Direct3D 8 and DirectInput 8 declarations.
#   library:    d3dx/ (our D3DX, as on Linux)
#   backend:    win32/ (Direct3DCreate8 from d3d8.dll, our meshes, textures and
#               HUD font drawn through the system's device)
# The C and C++ runtimes are linked in, so the program needs only system DLLs.
include_directories(BEFORE ${CMAKE_SOURCE_DIR}/platform/win32/include)
add_link_options(-static)

find_package(Threads REQUIRED)
# The stb headers are plain C and the same for every target; Debian keeps them
# outside the cross compiler's root.
find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include PATH_SUFFIXES stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# Our D3DX calls into the backend (a mesh's vertex buffer and drawing), so both
# are one library here.
drovik_sources(platform_sources ${DROVIK_D3DX_FOLDERS} platform/win32)
add_library(drovik_platform STATIC ${platform_sources})
target_include_directories(drovik_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(drovik_platform SYSTEM PRIVATE ${STB_INCLUDE_DIR})
target_link_libraries(drovik_platform PRIVATE Threads::Threads PUBLIC dinput8 dxguid gdi32 user32)

drovik_add_core()

add_executable(drovik WIN32 entry/main.cpp)
target_link_libraries(drovik PRIVATE drovik_entry)

if(DROVIK_TESTS)
  enable_testing()
  add_subdirectory(tests/win)
endif()
