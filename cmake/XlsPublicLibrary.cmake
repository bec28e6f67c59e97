# Installing a shared library of the family for programs outside the build:
#
#   xls_public_library(TARGET
#     SYMBOLS  version script naming the C functions that leave the library
#     PKGCONFIG name of the pkg-config file (NAME.pc)
#     DESCRIPTION one line for pkg-config
#     HEADERS public headers installed into include/
#     [REQUIRES pkg-config modules of libraries of the family it links to])
#
# gives the library VERSION and SOVERSION, hides every symbol the script does
# not name, installs library and headers into the export set of the CMake
# package (XlsQrb2::TARGET) and writes NAME.pc.
include_guard(GLOBAL)
include(GNUInstallDirs)

function(xls_public_library target)
  cmake_parse_arguments(ARG "" "SYMBOLS;PKGCONFIG;DESCRIPTION" "HEADERS;REQUIRES" ${ARGN})
  if(NOT ARG_SYMBOLS OR NOT ARG_PKGCONFIG)
    message(FATAL_ERROR "xls_public_library(${target}) needs SYMBOLS and PKGCONFIG")
  endif()
  get_filename_component(symbols ${ARG_SYMBOLS} ABSOLUTE)
  target_link_options(${target} PRIVATE -Wl,--version-script=${symbols})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${symbols})
  set_target_properties(${target} PROPERTIES
    VERSION ${XLS_VERSION}
    SOVERSION ${XLS_SOVERSION})
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  install(TARGETS ${target} EXPORT XlsQrb2Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
  if(ARG_HEADERS)
    install(FILES ${ARG_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
  endif()
  set(PC_NAME ${ARG_PKGCONFIG})
  set(PC_DESCRIPTION "${ARG_DESCRIPTION}")
  set(PC_LIBRARY ${target})
  string(JOIN " " PC_REQUIRES ${ARG_REQUIRES})
  # Relative to the file's own folder, so that the installed tree can move.
  string(REGEX REPLACE "[^/]+" ".." PC_PREFIX_FROM_PCDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  configure_file(${XLS_PACKAGING_DIR}/library.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${ARG_PKGCONFIG}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${ARG_PKGCONFIG}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endfunction()

# The CMake package: find_package(XlsQrb2) gives XlsQrb2::XlsQrb2 and the
# other libraries installed through xls_public_library. Called once, last.
function(xls_install_package)
  include(CMakePackageConfigHelpers)
  set(dir ${CMAKE_INSTALL_LIBDIR}/cmake/XlsQrb2)
  install(EXPORT XlsQrb2Targets NAMESPACE XlsQrb2:: DESTINATION ${dir} COMPONENT development)
  configure_package_config_file(${XLS_PACKAGING_DIR}/XlsQrb2Config.cmake.in
    ${CMAKE_BINARY_DIR}/cmake/XlsQrb2Config.cmake INSTALL_DESTINATION ${dir})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/XlsQrb2ConfigVersion.cmake
    VERSION ${XLS_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/cmake/XlsQrb2Config.cmake ${CMAKE_BINARY_DIR}/cmake/XlsQrb2ConfigVersion.cmake
    DESTINATION ${dir} COMPONENT development)
endfunction()

set(XLS_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
