# Shared build rules.
#
# Every folder of Brindlemoor/ is one static library, bm_<folder>, built from
# the folder's own .cpp files (found by glob, so adding a file needs no CMake
# edit). A logic folder keeps its Qt models in a `qt/` subfolder, which becomes
# a second library, bm_<folder>_qt, so the logic itself never links Qt.
# Libraries of neighbouring subsystems share records both ways; CMake allows
# such cycles between static libraries.

set(BM_WARNINGS -Wall -Wextra)
set(BM_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
set(BM_THIRD_PARTY
    nlohmann_json::nlohmann_json OpenSSL::Crypto fmt::fmt ICU::uc ICU::i18n ICU::data
    PkgConfig::PLIST PkgConfig::PCRE2 Threads::Threads)

function(_bm_sources out dir)
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

function(_bm_common target)
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/Brindlemoor")
  target_compile_options(${target} PRIVATE ${BM_WARNINGS})
endfunction()

# Links bm_<folder> (and bm_<folder>_qt when `qt_suffix` is "_qt" and the
# folder has a qt/ part, or is a Qt folder itself). Folders that do not exist
# yet are skipped, so a folder can name the neighbours it will use.
function(_bm_link_folder target folder qt_suffix)
  set(dir "${PROJECT_SOURCE_DIR}/Brindlemoor/${folder}")
  if(NOT EXISTS "${dir}/CMakeLists.txt")
    return()
  endif()
  target_link_libraries(${target} PUBLIC bm_${folder})
  if(qt_suffix AND IS_DIRECTORY "${dir}/qt")
    target_link_libraries(${target} PUBLIC bm_${folder}_qt)
  endif()
endfunction()

# bm_folder_library(<folder> [DEPS <folders...>] [QT <Qt components...>] [QT_DEPS <folders...>])
#   DEPS     other folders whose logic this folder's logic uses
#   QT       Qt components of the whole folder (for kit/, app/, screens/, model/)
#            or, for a logic folder, of its qt/ subfolder (Core is implied there)
#   QT_DEPS  other folders whose libraries (and qt/ parts) the Qt code uses
function(bm_folder_library folder)
  cmake_parse_arguments(ARG "QT_FOLDER" "" "DEPS;QT;QT_DEPS" ${ARGN})
  set(target bm_${folder})
  _bm_sources(sources "${CMAKE_CURRENT_SOURCE_DIR}")
  add_library(${target} STATIC ${sources})
  _bm_common(${target})
  target_link_libraries(${target} PUBLIC ${BM_THIRD_PARTY})
  foreach(dep IN LISTS ARG_DEPS)
    _bm_link_folder(${target} ${dep} "")
  endforeach()

  if(ARG_QT_FOLDER)
    # The whole folder is Qt code.
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    foreach(component IN LISTS ARG_QT)
      target_link_libraries(${target} PUBLIC Qt6::${component})
    endforeach()
    foreach(dep IN LISTS ARG_QT_DEPS)
      _bm_link_folder(${target} ${dep} "_qt")
    endforeach()
    return()
  endif()

  if(BM_SANITIZE)
    target_compile_options(${target} PRIVATE ${BM_SANITIZE_FLAGS})
  endif()

  if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/qt")
    _bm_sources(qt_sources "${CMAKE_CURRENT_SOURCE_DIR}/qt")
    if(qt_sources)
      add_library(${target}_qt STATIC ${qt_sources})
      _bm_common(${target}_qt)
      set_target_properties(${target}_qt PROPERTIES AUTOMOC ON AUTORCC ON)
      target_link_libraries(${target}_qt PUBLIC ${target} Qt6::Core)
      foreach(component IN LISTS ARG_QT)
        target_link_libraries(${target}_qt PUBLIC Qt6::${component})
      endforeach()
      foreach(dep IN LISTS ARG_QT_DEPS)
        _bm_link_folder(${target}_qt ${dep} "_qt")
      endforeach()
    endif()
  endif()
endfunction()

# Test code is compiled with AddressSanitizer only: the undefined-behaviour
# checks of the logic libraries are what matter, and instrumenting the
# tests' macro-heavy code for them doubles the build.
function(bm_test_flags target)
  target_compile_options(${target} PRIVATE ${BM_WARNINGS})
  if(BM_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address -fno-omit-frame-pointer)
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
