# The browser build's libraries: Bullet, SDL2 and GoogleTest compiled for WebAssembly
# from Debian's sources, and links to Debian's header-only libraries, all in one prefix that
# scripts/web-deps.sh fills (and scripts/web.sh passes in).
set(PONDRAGE_WEB_PREFIX "$ENV{HOME}/.cache/pondrage-web/prefix" CACHE PATH
    "Where scripts/web-deps.sh installed the browser build's libraries")
set(web ${PONDRAGE_WEB_PREFIX})
if(NOT EXISTS ${web}/lib/libSDL2.a)
    message(FATAL_ERROR "no browser libraries in ${web}: run scripts/web-deps.sh first")
endif()

set(BULLET_INCLUDE_DIRS ${web}/include/bullet)
set(BULLET_LIBRARIES ${web}/lib/libBulletDynamics.a ${web}/lib/libBulletCollision.a
    ${web}/lib/libLinearMath.a)

function(pondrage_web_library name)
    cmake_parse_arguments(arg "" "" "INCLUDE;LINK" ${ARGN})
    add_library(${name} INTERFACE IMPORTED)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDE}"
        INTERFACE_LINK_LIBRARIES "${arg_LINK}")
endfunction()

pondrage_web_library(glm::glm INCLUDE ${web}/include)
pondrage_web_library(nlohmann_json::nlohmann_json INCLUDE ${web}/include)
# No threads in the page: nothing of the game needs one there.
pondrage_web_library(Threads::Threads)
pondrage_web_library(PkgConfig::SDL2 INCLUDE ${web}/include ${web}/include/SDL2 LINK ${web}/lib/libSDL2.a)
# GLES 3 comes with emscripten itself (WebGL 2).
pondrage_web_library(PkgConfig::EPOXY)
# Header-only; the unit suites test the command line, the page never links it.
pondrage_web_library(CLI11::CLI11 INCLUDE ${web}/include)
pondrage_web_library(GTest::gtest INCLUDE ${web}/include LINK ${web}/lib/libgtest.a)
pondrage_web_library(GTest::gmock INCLUDE ${web}/include LINK ${web}/lib/libgmock.a)
pondrage_web_library(GTest::gtest_main LINK ${web}/lib/libgtest_main.a)

# WebGL 2 only (the renderer needs ES 3.0); memory grows as levels load.
add_link_options(-sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
    # SDL's own JavaScript (its audio and video) calls these emscripten helpers.
    # (Their names start with '$', so they are read from a file out of the shell's reach.)
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_LIST_DIR}/web-sdl-helpers.json)

# Programs run by Node.js (the unit suites, the headless bot): the machine's real files through
# Node's file system, the exit status passed on, and the module compiled before main runs.
set(PONDRAGE_NODE_LINK_OPTIONS -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0
    -sENVIRONMENT=node)

# The game's programs (the page and the Node.js one; the unit suites skip binaryen's passes).
# Binaryen's optimiser would fold every function called from one place into its caller, however
# large: the start-up became one function of 150 KB, and the physics step and the bot's step took
# in all they call. The browser optimises a function whole once it runs often, in the
# background: for the start-up that took a core a third of a second, and a short run waited for
# it before it could end. Past a modest size a function now stays a call.
set(PONDRAGE_WEB_PROGRAM_LINK_OPTIONS
    -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=200)
