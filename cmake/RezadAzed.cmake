# Helpers shared by every folder's CMakeLists.txt.
#
# Each source folder is one static library: its CMakeLists.txt says
#   rz_library(rz_kit DEPS Qt6::Core ...)
# and the library takes the .cpp/.h files of that folder (not of its sub-folders).
# Each test folder declares its test programs with rz_test().

set(RZ_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QMap>
  <QtCore/QVariant> <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument>
  <QtCore/QDateTime> <QtCore/QUrl> <QtCore/QPointer> <QtCore/QTimer> <QtCore/QLoggingCategory>
  <QCoroTask> <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QBoxLayout>
  <memory> <optional> <functional> <variant>)

# Two precompiled headers serve every target (one per target would cost about 150 MB of disk
# each). A header is only used with the compile definitions it was made with, so the
# libraries' header takes the widget and QCoro headers through their include folders alone,
# without their module defines (QT_WIDGETS_LIB...): every library can reuse it, whichever Qt
# modules it links.
add_library(rz_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)
target_link_libraries(rz_pch PRIVATE Qt6::Core)
target_include_directories(rz_pch SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES> $<TARGET_PROPERTY:QCoro6::Core,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(rz_pch PRIVATE -Wall -Wextra -Werror)
target_precompile_headers(rz_pch PRIVATE ${RZ_PCH_HEADERS})

# The tests' header adds the whole QtTest module, which every test includes and which is
# most of a test file's parsing time. QtTest reads the GUI, widgets and network module
# defines, so every test program links the same Qt modules (RZ_TEST_QT) and defines them
# alike.
set(RZ_TEST_QT Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Test)
add_library(rz_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)
target_link_libraries(rz_test_pch PRIVATE ${RZ_TEST_QT} QCoro6::Core)
target_compile_options(rz_test_pch PRIVATE -Wall -Wextra -Werror)
target_precompile_headers(rz_test_pch PRIVATE <QtTest/QtTest> <QCoroTimer> ${RZ_PCH_HEADERS})

# Adds every folder below DIR that holds a CMakeLists.txt, at any depth. A folder's
# CMakeLists.txt never adds its sub-folders itself, so each owner keeps to its own folder.
function(rz_add_subdirectories_with_lists dir)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${dir}/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    if(NOT list_file MATCHES "/(node_modules|gen)/")
      get_filename_component(sub ${list_file} DIRECTORY)
      add_subdirectory(${sub})
    endif()
  endforeach()
endfunction()

# Unity builds: a target's sources are compiled as one unit, so the Qt, QCoro and sanitizer
# headers are parsed, and their inline code instrumented and compiled, once per target rather
# than once per file; on two cores that more than halves a cold build (CI starts with an empty
# compiler cache). An edit then recompiles the whole target, so only scripts/test.sh turns it
# on, for the build directories it configures itself. File-local helpers of one folder must
# therefore have distinct names.
option(RZ_UNITY_BUILD "Compile each target's sources as one unit" OFF)
set(RZ_UNITY_BATCH_SIZE 0 CACHE STRING "Sources in one unity unit (0: the whole target)")

function(rz_unity target)
  if(NOT RZ_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${RZ_UNITY_BATCH_SIZE})
  # In a unit every source but the generated one counts as a header for GCC, which then
  # flags coroutine frames and lambdas that hold a file-local type.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  # AUTOMOC compiles its moc output as a unit of its own, kept out of the unity unit: that
  # costs one more header load and one more instrumented copy of the Qt inline code per
  # target. The unit joins the others through a source that includes it.
  set(moc_unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp)
  set(moc_include ${CMAKE_CURRENT_BINARY_DIR}/${target}_mocs.cpp)
  set_source_files_properties(${moc_unit} PROPERTIES HEADER_FILE_ONLY ON)
  file(CONFIGURE OUTPUT ${moc_include} CONTENT "#include \"${moc_unit}\"\n")
  target_sources(${target} PRIVATE ${moc_include})
endfunction()

# rz_unity_skip(a.cpp ...): sources of the calling folder that a unity build compiles on their
# own, because a file-local helper of theirs has the same name as one in another file of the
# target. Renaming the helper (or folding the copies into one) lets the file join again.
function(rz_unity_skip)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Builds the icon font into a target's resources, under ":/fonts": the plain TrueType form when the
# install made it (read as it stands, uncompressed), else the compressed web form, which FreeType
# unpacks again each time a face is made of it. Neither present: the system's icon font is used.
function(rz_icon_font target name)
  set(fonts ${CMAKE_SOURCE_DIR}/assets/fonts)
  if(EXISTS ${fonts}/material-icons-outlined.ttf)
    qt_add_resources(${target} ${name} PREFIX "/fonts" BASE ${fonts} OPTIONS --no-compress
      FILES ${fonts}/material-icons-outlined.ttf)
  elseif(EXISTS ${fonts}/material-icons-outlined.woff2)
    qt_add_resources(${target} ${name} PREFIX "/fonts" BASE ${fonts}
      FILES ${fonts}/material-icons-outlined.woff2)
  endif()
endfunction()

function(rz_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

function(rz_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${srcs} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  rz_warnings(${name})
  rz_unity(${name})
  target_precompile_headers(${name} REUSE_FROM rz_pch)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/TestCosts.cmake)

# rz_test(name SOURCES a_test.cpp ... DEPS rz_kit ... [GROUP] [KEYRING] [TIMEOUT s] [COST s]
#         [PROCESSORS n] [LOCK name...])
# Runs offscreen, without a D-Bus session (keyring tests get one from the test script).
# GROUP: the sources declare their classes with RZ_TEST_CLASS (tests/support/test_group.h)
# and one program runs them all, which links once instead of once per class.
# COST: about the seconds the program takes; CTest starts the costliest first, so that the
# long programs do not start last and set the run's end. Without it, the figure of
# cmake/TestCosts.cmake, else a default (more for a journey program than for the others).
# PROCESSORS: the CTest slots the program holds. scripts/test.sh runs more programs than
# there are cores, since most of them mostly wait (for the local server, for timers); only a
# program that truly keeps two cores busy holds two.
# LOCK: programs that name the same lock never run together (one that must be alone with
# something another program also uses).
function(rz_test name)
  cmake_parse_arguments(ARG "GROUP;KEYRING" "TIMEOUT;COST;PROCESSORS" "SOURCES;DEPS;LOCK" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(ARG_GROUP)
    list(APPEND ARG_SOURCES ${CMAKE_SOURCE_DIR}/tests/support/test_group_main.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${RZ_TEST_QT})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  rz_warnings(${name})
  rz_unity(${name})
  target_precompile_headers(${name} REUSE_FROM rz_test_pch)
  # A test includes its own moc output, so the generated moc unit is empty: loading the
  # tests' header there would cost seconds for nothing.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  # The program's TIMEOUT bounds a hang, for a run of three programs per core:
  # scripts/lib/test-limit.sh counts it in the time the crowded cores give (as the run started,
  # scripts/test.sh says, and as other work comes and goes), and sets QtTest's own watchdog to
  # eight times the figure (300 s a function, every row of a table counted together, would
  # otherwise end a long table that is only slow). CTest's own limit only stands behind it,
  # for a crowding of up to eight.
  add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/lib/test-limit.sh ${ARG_TIMEOUT} $<TARGET_FILE:${name}>)
  math(EXPR ctest_timeout "${ARG_TIMEOUT} * 8 + 60")
  set(env "QT_QPA_PLATFORM=offscreen;QTEST_DISABLE_STACK_DUMP=1;TZ=Europe/Paris;LC_ALL=C.UTF-8;REZADAZED_AUTOMATED_TEST=1;REZADAZED_UNEXPLAINED_WRITES=fatal")
  if(ARG_KEYRING)
    set_tests_properties(${name} PROPERTIES LABELS keyring)
  else()
    list(APPEND env "DBUS_SESSION_BUS_ADDRESS=disabled:")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ctest_timeout} ENVIRONMENT "${env}")
  # A journey drives the whole application window against the local server: seconds per case.
  if(rz_journey_support IN_LIST ARG_DEPS)
    set(journey 1)
  else()
    set(journey 0)
  endif()
  rz_test_schedule(${name} COST ${ARG_COST} PROCESSORS ${ARG_PROCESSORS} LOCK ${ARG_LOCK} JOURNEY ${journey})
endfunction()

# rz_test_schedule(test [COST s] [PROCESSORS n] [LOCK name...]): the scheduling properties of a
# test of the calling folder, for the tests declared without rz_test (add_test) as well.
function(rz_test_schedule name)
  cmake_parse_arguments(ARG "" "COST;PROCESSORS;JOURNEY" "LOCK" ${ARGN})
  set(cost ${ARG_COST})
  if(NOT cost)
    set(cost ${RZ_TEST_COST_${name}})
  endif()
  if(NOT cost)
    if(ARG_JOURNEY STREQUAL "1")
      set(cost ${RZ_TEST_DEFAULT_JOURNEY_COST})
    else()
      set(cost ${RZ_TEST_DEFAULT_COST})
    endif()
  endif()
  set_tests_properties(${name} PROPERTIES COST ${cost})
  if(ARG_PROCESSORS)
    set_tests_properties(${name} PROPERTIES PROCESSORS ${ARG_PROCESSORS})
  endif()
  if(ARG_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ARG_LOCK}")
  endif()
endfunction()

# moc reads every header a source includes, to know its macros, and AUTOMOC hands it the
# compiler's own include folders too: a test source then costs it the whole standard library,
# about 9 s a file against 1 s without (nearly all of a cold build's moc time). No macro that
# moc needs comes from those folders, and its output is the same without them, so every AUTOMOC
# target below DIR runs moc through a wrapper that drops them. Call it once, after every target
# is declared.
function(rz_moc_without_system_headers dir)
  get_target_property(moc Qt6::moc IMPORTED_LOCATION)
  if(NOT moc)
    get_target_property(moc Qt6::moc LOCATION)
  endif()
  set(wrapper ${CMAKE_BINARY_DIR}/rz_moc)
  set(RZ_MOC_EXECUTABLE ${moc})
  list(JOIN CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES "\" \"" dropped)
  set(RZ_MOC_DROPPED_DIRS "\"${dropped}\"")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/moc_wrapper.sh.in ${wrapper} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  rz_set_moc_executable(${dir} ${wrapper})
endfunction()

function(rz_set_moc_executable dir wrapper)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    rz_set_moc_executable(${sub} ${wrapper})
  endforeach()
endfunction()
