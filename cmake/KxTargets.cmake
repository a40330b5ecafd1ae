# Helpers that give every layer the same shape: one library a folder, unity build,
# precompiled Qt headers, and a guard that keeps engine code free of QtWidgets.

set(KX_PCH_ENGINE <QString> <QStringList> <QList> <QHash> <QMap> <QVariant> <QByteArray> <QDate> <QDateTime> <vector> <memory> <functional>)
set(KX_PCH_WIDGETS ${KX_PCH_ENGINE} <QWidget> <QDialog> <QLayout> <QLabel> <QLineEdit> <QPushButton> <QComboBox>)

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
    target_precompile_headers(${name} PRIVATE ${KX_PCH_WIDGETS})
  else()
    target_precompile_headers(${name} PRIVATE ${KX_PCH_ENGINE})
    kx_guard_engine(${name})
  endif()
endfunction()

# kx_add_module(<name> DEPS engine-deps... WINDOW_DEPS window-deps...)
# A module folder holds its business rules and its windows side by side. Files named like
# windows (...Dlg, ...View, ...Frm, the application object ...App and the other window
# suffixes) go into <name>_ui; every
# other file goes into the engine library <name>, which must not touch QtWidgets.
set(KX_WINDOW_FILE_REGEX "(Dlg|View|Frm|Frame|Wnd|Ctrl|Page|Bar|Widget|Window|Sheet|App|Job|Printing|Paper)[0-9]*\\.(h|cpp)$")
function(kx_add_module name)
  cmake_parse_arguments(A "" "" "DEPS;WINDOW_DEPS" ${ARGN})
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(_engine "")
  set(_windows "")
  foreach(_f IN LISTS _all)
    get_filename_component(_n "${_f}" NAME)
    if(_n MATCHES "${KX_WINDOW_FILE_REGEX}")
      list(APPEND _windows "${_f}")
    else()
      list(APPEND _engine "${_f}")
    endif()
  endforeach()
  kx_add_library(${name} SOURCES ${_engine} DEPS ${A_DEPS})
  if(_windows)
    kx_add_library(${name}_ui WIDGETS SOURCES ${_windows} DEPS ${name} ${A_WINDOW_DEPS})
  endif()
endfunction()

# kx_add_test_suite(<layer> DEPS targets...): tests/<layer>/*.cpp as one executable,
# each test case registered with CTest.
function(kx_add_test_suite layer)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(_exe test_${layer})
  add_executable(${_exe} ${_srcs})
  target_link_libraries(${_exe} PRIVATE kxtestsupport ${A_DEPS})
  if(KX_UNITY)
    set_target_properties(${_exe} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  gtest_discover_tests(${_exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
