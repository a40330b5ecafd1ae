# Helpers that give every layer the same shape: one library a folder, unity build,
# precompiled Qt headers, and a guard that keeps engine code free of QtWidgets.
# A layer's engine is src/<layer>/ (kx_add_library <layer>), its windows src/<layer>/ui/
# (kx_add_library <layer>_ui WIDGETS); a folder's files belong to its library alone.

set(KX_PCH_ENGINE <QString> <QStringList> <QList> <QHash> <QMap> <QVariant> <QByteArray> <QDate> <QDateTime> <vector> <memory> <functional>)
set(KX_PCH_WIDGETS ${KX_PCH_ENGINE} <QWidget> <QDialog> <QLayout> <QLabel> <QLineEdit> <QPushButton> <QComboBox>)
set(KX_PCH_TEST <gtest/gtest.h> <QString> <QStringList> <QList> <QVariant> <QDate> <QDateTime>)

# The QtWidgets headers, by name, for the include guard.
get_target_property(_kx_widgets_inc Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
set(KX_WIDGETS_HEADER_DIR "")
foreach(_d IN LISTS _kx_widgets_inc)
  if(_d MATCHES "QtWidgets$" AND EXISTS "${_d}")
    set(KX_WIDGETS_HEADER_DIR "${_d}")
  endif()
endforeach()

# Fails the build when one of SOURCES includes a QtWidgets header.
function(kx_guard_engine target)
  get_target_property(_srcs ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  set(_abs "")
  foreach(_s IN LISTS _srcs)
    if(NOT IS_ABSOLUTE "${_s}")
      set(_s "${_dir}/${_s}")
    endif()
    if(_s MATCHES "\\.(h|hpp|cpp|cc)$")
      list(APPEND _abs "${_s}")
    endif()
  endforeach()
  set(_stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.nowidgets.stamp")
  add_custom_command(OUTPUT "${_stamp}"
    COMMAND ${CMAKE_COMMAND} "-DFILES=${_abs}" "-DWIDGETS_DIR=${KX_WIDGETS_HEADER_DIR}"
            "-DTARGET=${target}" "-DSTAMP=${_stamp}" -P "${PROJECT_SOURCE_DIR}/cmake/CheckNoWidgets.cmake"
    DEPENDS ${_abs} "${PROJECT_SOURCE_DIR}/cmake/CheckNoWidgets.cmake"
    COMMENT "Checking that ${target} stays free of QtWidgets" VERBATIM)
  add_custom_target(${target}_nowidgets DEPENDS "${_stamp}")
  add_dependencies(${target} ${target}_nowidgets)
  # Linking is checked too, at configure time.
  get_target_property(_libs ${target} LINK_LIBRARIES)
  foreach(_l IN LISTS _libs)
    if(_l MATCHES "Widgets|PrintSupport")
      message(FATAL_ERROR "Engine library ${target} must not link ${_l}")
    endif()
    if(TARGET ${_l})
      get_target_property(_isw ${_l} KX_WIDGETS)
      if(_isw)
        message(FATAL_ERROR "Engine library ${target} must not link the window library ${_l}")
      endif()
    endif()
  endforeach()
endfunction()

# kx_precompile(<target> ENGINE|WIDGETS|TEST): the Qt headers precompiled once for each kind
# of target and reused by every later target of that kind. A precompiled header is over
# 100 MB, and one per target filled the disk of a machine building several trees.
function(kx_precompile target kind)
  get_property(_anchor GLOBAL PROPERTY KX_PCH_ANCHOR_${kind})
  if(_anchor)
    target_precompile_headers(${target} REUSE_FROM ${_anchor})
  else()
    target_precompile_headers(${target} PRIVATE ${KX_PCH_${kind}})
    set_property(GLOBAL PROPERTY KX_PCH_ANCHOR_${kind} ${target})
  endif()
endfunction()

# kx_add_library(<name> [WIDGETS] [SOURCES files...] [DEPS targets...])
# Without SOURCES the folder's *.cpp and *.h are taken. WIDGETS marks a window library;
# any other library is an engine library and is guarded.
function(kx_add_library name)
  cmake_parse_arguments(A "WIDGETS" "" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  if(KX_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
  if(A_WIDGETS)
    set_target_properties(${name} PROPERTIES KX_WIDGETS TRUE)
    kx_precompile(${name} WIDGETS)
  else()
    kx_precompile(${name} ENGINE)
    kx_guard_engine(${name})
  endif()
endfunction()

# kx_add_test_suite(<layer> DEPS targets...): tests/<layer>/*.cpp as one executable,
# each test case registered with CTest. The window tests of a layer sit in its ui/ folder
# (as its windows do in src/<layer>/ui/); they join the layer's executable unless that
# folder is a suite of its own (a CMakeLists.txt of its own).
function(kx_add_test_suite layer)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB _srcs CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.h)
  if(IS_DIRECTORY ${_dir}/ui AND NOT EXISTS ${_dir}/ui/CMakeLists.txt)
    file(GLOB _ui CONFIGURE_DEPENDS ${_dir}/ui/*.cpp ${_dir}/ui/*.h)
    list(APPEND _srcs ${_ui})
  endif()
  set(_exe test_${layer})
  add_executable(${_exe} ${_srcs})
  target_include_directories(${_exe} PRIVATE ${_dir})
  if(IS_DIRECTORY ${_dir}/ui)
    target_include_directories(${_exe} PRIVATE ${_dir}/ui)
  endif()
  target_link_libraries(${_exe} PRIVATE kxtestsupport ${A_DEPS})
  if(KX_UNITY)
    set_target_properties(${_exe} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  kx_precompile(${_exe} TEST)
  gtest_discover_tests(${_exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
