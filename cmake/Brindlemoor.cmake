# Shared build rules.
#
# Every folder of Brindlemoor/ is one static library, bm_<folder>, built from
# the folder's own .cpp files (found by glob, so adding a file needs no CMake
# edit). A logic folder keeps its Qt models in a `qt/` subfolder, which becomes
# a second library, bm_<folder>_qt, so the logic itself never links Qt.
#
# The libraries form one-way layers (see CONTRIBUTING.md). Each library
# records what it declares here, and bm_check_layers() refuses, at configure
# time, an #include that reaches a library not declared as a dependency, a
# dependency on a higher layer, and any cycle.

set(BM_WARNINGS -Wall -Wextra)
# g++ 12's optimiser warns of overlapping copies inside libstdc++'s
# "literal" + std::string, which cannot overlap (a known false positive of
# that compiler; -O2 builds only).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND BM_WARNINGS -Wno-restrict)
endif()
set(BM_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
set(BM_THIRD_PARTY
    nlohmann_json::nlohmann_json OpenSSL::Crypto fmt::fmt ICU::uc ICU::i18n ICU::data
    PkgConfig::PCRE2 Threads::Threads)

function(_bm_sources out dir)
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

function(_bm_common target)
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/Brindlemoor")
  target_compile_options(${target} PRIVATE ${BM_WARNINGS})
endfunction()

function(_bm_folder_exists out folder)
  if(EXISTS "${PROJECT_SOURCE_DIR}/Brindlemoor/${folder}/CMakeLists.txt")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The libraries a folder name stands for: bm_<folder>, plus bm_<folder>_qt
# when `with_qt` and the folder has a qt/ part. Folders that do not exist yet
# give nothing, so a folder can name the neighbours it will use.
function(_bm_folder_libraries out folder with_qt)
  set(libs)
  _bm_folder_exists(exists ${folder})
  if(exists)
    list(APPEND libs bm_${folder})
    if(with_qt AND IS_DIRECTORY "${PROJECT_SOURCE_DIR}/Brindlemoor/${folder}/qt")
      list(APPEND libs bm_${folder}_qt)
    endif()
  endif()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# A static library of `sources`, or an interface library while the folder
# holds no sources yet.
function(_bm_add_library target)
  set(compiled ${ARGN})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(${target} STATIC ${ARGN})
    _bm_common(${target})
  else()
    add_library(${target} INTERFACE ${ARGN})
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}/Brindlemoor")
  endif()
endfunction()

function(_bm_link target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${ARGN})
  else()
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()

# Records a library for the layer check: its sources, the libraries it
# declares, and its layer (logic, model, kit, screens, app, tour).
function(bm_declare_layer target layer sources)
  set_property(GLOBAL APPEND PROPERTY BM_LAYER_TARGETS ${target})
  set_property(GLOBAL PROPERTY BM_LAYER_${target}_LAYER ${layer})
  set_property(GLOBAL PROPERTY BM_LAYER_${target}_SOURCES ${sources})
  set_property(GLOBAL PROPERTY BM_LAYER_${target}_DEPS ${ARGN})
endfunction()

# bm_folder_library(<folder> [DEPS <folders...>] [QT <Qt components...>] [QT_DEPS <folders...>])
#   DEPS     other folders whose logic this folder's logic uses
#   QT       Qt components of the whole folder (for kit/ and model/)
#            or, for a logic folder, of its qt/ subfolder (Core is implied there)
#   QT_DEPS  other folders whose libraries (and qt/ parts) the Qt code uses
function(bm_folder_library folder)
  cmake_parse_arguments(ARG "QT_FOLDER" "" "DEPS;QT;QT_DEPS" ${ARGN})
  set(target bm_${folder})
  _bm_sources(sources "${CMAKE_CURRENT_SOURCE_DIR}")
  _bm_add_library(${target} ${sources})
  _bm_link(${target} ${BM_THIRD_PARTY})
  set(deps)
  foreach(dep IN LISTS ARG_DEPS)
    _bm_folder_libraries(libs ${dep} FALSE)
    list(APPEND deps ${libs})
  endforeach()
  set(qt_deps)
  foreach(dep IN LISTS ARG_QT_DEPS)
    _bm_folder_libraries(libs ${dep} TRUE)
    list(APPEND qt_deps ${libs})
  endforeach()

  if(ARG_QT_FOLDER)
    # The whole folder is Qt code.
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    foreach(component IN LISTS ARG_QT)
      _bm_link(${target} Qt6::${component})
    endforeach()
    _bm_link(${target} ${deps} ${qt_deps})
    if(folder STREQUAL "kit")
      set(layer kit)
    else()
      set(layer model)
      if("Widgets" IN_LIST ARG_QT)
        message(FATAL_ERROR "${folder}/ holds models: it may not link Qt Widgets")
      endif()
    endif()
    bm_declare_layer(${target} ${layer} "${sources}" ${deps} ${qt_deps})
    if("Widgets" IN_LIST ARG_QT)
      bm_precompile(${target} widgets)
    else()
      bm_precompile(${target} models)
    endif()
    return()
  endif()

  _bm_link(${target} ${deps})
  bm_declare_layer(${target} logic "${sources}" ${deps})
  bm_precompile(${target} logic)
  if(BM_SANITIZE AND TARGET ${target})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(${target} PRIVATE ${BM_SANITIZE_FLAGS})
    endif()
  endif()

  if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/qt")
    _bm_sources(qt_sources "${CMAKE_CURRENT_SOURCE_DIR}/qt")
    if("Widgets" IN_LIST ARG_QT)
      message(FATAL_ERROR "${folder}/qt holds models: it may not link Qt Widgets")
    endif()
    _bm_add_library(${target}_qt ${qt_sources})
    set_target_properties(${target}_qt PROPERTIES AUTOMOC ON AUTORCC ON)
    _bm_link(${target}_qt ${target} Qt6::Core)
    foreach(component IN LISTS ARG_QT)
      _bm_link(${target}_qt Qt6::${component})
    endforeach()
    _bm_link(${target}_qt ${qt_deps})
    # A folder's models may use what its logic may use.
    bm_declare_layer(${target}_qt model "${qt_sources}" ${target} ${deps} ${qt_deps})
    bm_precompile(${target}_qt models)
  endif()
endfunction()

# --- Layer check -------------------------------------------------------------

# The library an include path belongs to ("fs/qt/X.h" -> bm_fs_qt,
# "screens/map/X.h" -> bm_screens), or nothing for a path outside the tree.
function(_bm_include_target out path)
  set(${out} "" PARENT_SCOPE)
  if(NOT path MATCHES "^([A-Za-z0-9_]+)/(.*)$")
    return()
  endif()
  set(folder ${CMAKE_MATCH_1})
  set(rest ${CMAKE_MATCH_2})
  if(NOT folder IN_LIST BM_FOLDERS)
    return()
  endif()
  if(rest MATCHES "^qt/" AND NOT folder STREQUAL "screens")
    set(${out} bm_${folder}_qt PARENT_SCOPE)
  else()
    set(${out} bm_${folder} PARENT_SCOPE)
  endif()
endfunction()

# The rank of a library: logic folders in the order of BM_LOGIC_FOLDERS, then
# every model, the kit, the screens, the app and the snapshot tour.
function(_bm_layer_rank out target)
  get_property(layer GLOBAL PROPERTY BM_LAYER_${target}_LAYER)
  if(layer STREQUAL "logic")
    string(REGEX REPLACE "^bm_" "" folder ${target})
    list(FIND BM_LOGIC_FOLDERS ${folder} rank)
    if(rank LESS 0)
      message(FATAL_ERROR "${folder}/ is not listed in BM_LOGIC_FOLDERS")
    endif()
  elseif(layer STREQUAL "model")
    set(rank 100)
  elseif(layer STREQUAL "kit")
    set(rank 200)
  elseif(layer STREQUAL "screens")
    set(rank 300)
  elseif(layer STREQUAL "app")
    set(rank 400)
  else()
    set(rank 500)
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# Depth-first search for a cycle through `target`; `path` is the chain so far.
function(_bm_visit target path)
  get_property(done GLOBAL PROPERTY BM_LAYER_${target}_DONE)
  if(done)
    return()
  endif()
  if(target IN_LIST path)
    list(APPEND path ${target})
    list(JOIN path " -> " chain)
    message(FATAL_ERROR "Library dependencies form a cycle: ${chain}")
  endif()
  list(APPEND path ${target})
  get_property(deps GLOBAL PROPERTY BM_LAYER_${target}_DEPS)
  foreach(dep IN LISTS deps)
    _bm_visit(${dep} "${path}")
  endforeach()
  set_property(GLOBAL PROPERTY BM_LAYER_${target}_DONE TRUE)
endfunction()

function(bm_check_layers)
  get_property(targets GLOBAL PROPERTY BM_LAYER_TARGETS)
  set(problems)
  foreach(target IN LISTS targets)
    get_property(layer GLOBAL PROPERTY BM_LAYER_${target}_LAYER)
    get_property(deps GLOBAL PROPERTY BM_LAYER_${target}_DEPS)
    _bm_layer_rank(rank ${target})

    # Dependencies point down only: to an earlier logic folder, or from a
    # model, the kit, the screens or the app to a lower layer (models may
    # also use other models; the cycle search keeps that one-way).
    foreach(dep IN LISTS deps)
      _bm_layer_rank(dep_rank ${dep})
      if(dep_rank GREATER rank OR (dep_rank EQUAL rank AND NOT layer STREQUAL "model"))
        list(APPEND problems "${target} (${layer}) declares ${dep}, which is not below it")
      endif()
    endforeach()

    get_property(sources GLOBAL PROPERTY BM_LAYER_${target}_SOURCES)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(cpp|h)$")
        continue()
      endif()
      file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
      file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${source}")
      foreach(line IN LISTS includes)
        if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
          _bm_include_target(included "${CMAKE_MATCH_1}")
          if(included AND NOT included STREQUAL target AND NOT included IN_LIST deps)
            list(APPEND problems "${shown} includes ${CMAKE_MATCH_1}, but ${target} does not declare ${included}")
          endif()
        elseif(layer STREQUAL "logic" AND line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z/]*)>")
          list(APPEND problems "${shown} includes <${CMAKE_MATCH_1}>: logic never uses Qt")
        elseif(layer STREQUAL "model" AND line MATCHES "#[ \t]*include[ \t]*<(QtWidgets/[A-Za-z]*|QApplication|Q[A-Za-z]*Widget)>")
          list(APPEND problems "${shown} includes <${CMAKE_MATCH_1}>: models never use Qt Widgets")
        endif()
      endforeach()
    endforeach()
  endforeach()

  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "The layers are not one-way (see CONTRIBUTING.md):\n  ${text}")
  endif()

  foreach(target IN LISTS targets)
    _bm_visit(${target} "")
  endforeach()
endfunction()

# --- Flags -------------------------------------------------------------------

# Test code links the sanitizers' runtime but is not instrumented itself:
# what the checks are for is the logic the tests drive (its libraries are
# instrumented), and the runtime still watches every allocation, free and
# leak. Instrumenting the tests' macro-heavy code costs a fifth of their
# build and finds nothing in the product.
function(bm_test_flags target)
  target_compile_options(${target} PRIVATE ${BM_WARNINGS})
  if(BM_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Executables (the app, tests, benchmarks) link the sanitizer runtime when the
# logic is instrumented.
function(bm_executable_flags target)
  target_compile_options(${target} PRIVATE ${BM_WARNINGS})
  if(BM_SANITIZE)
    target_compile_options(${target} PRIVATE ${BM_SANITIZE_FLAGS})
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# --- Precompiled headers -----------------------------------------------------

# The headers nearly every file of a kind includes, parsed once per library
# instead of once per file: the standard library's for all, Qt's for the Qt
# code, GoogleTest's for the tests. Off where ccache compiles (it cannot
# cache a file built over a precompiled header).
set(BM_PCH_STD <algorithm> <cstdint> <functional> <map> <memory> <mutex> <optional> <set> <string> <string_view>
               <vector>)
set(BM_PCH_QT_CORE <QObject> <QPointer> <QString> <QStringList> <QTimer>)
set(BM_PCH_QT_WIDGETS <QApplication> <QHBoxLayout> <QPainter> <QVBoxLayout> <QWidget>)

# bm_precompile(<target> <kind>): kind is logic, models, widgets, test or
# test_gui.
function(bm_precompile target kind)
  if(NOT BM_PRECOMPILE_HEADERS)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  set(headers ${BM_PCH_STD})
  if(kind STREQUAL "models" OR kind STREQUAL "widgets" OR kind STREQUAL "test_gui")
    list(APPEND headers ${BM_PCH_QT_CORE})
  endif()
  if(kind STREQUAL "widgets" OR kind STREQUAL "test_gui")
    list(APPEND headers ${BM_PCH_QT_WIDGETS})
  endif()
  if(kind STREQUAL "test" OR kind STREQUAL "test_gui")
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
