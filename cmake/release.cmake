# The release zip for Windows users: `cmake --build --preset mingw64 --target package` makes
# Tessary-<version>-win64.zip (mingw32: -win32.zip) with TY.exe and ty-convert.exe stripped of
# debug information and a plain-text read-me with CR LF line ends.
install(TARGETS TY ty-convert RUNTIME DESTINATION .)
configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY
               NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TY_RELEASE_ARCH win64)
else()
  set(TY_RELEASE_ARCH win32)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Tessary)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(TY_RELEASE_NAME Tessary-${PROJECT_VERSION}-${TY_RELEASE_ARCH})
set(CPACK_PACKAGE_FILE_NAME ${TY_RELEASE_NAME})
set(CPACK_STRIP_FILES TRUE)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)

if(BUILD_TESTING)
  add_test(NAME release_zip
           COMMAND ${CMAKE_COMMAND} -DZIP=${CMAKE_BINARY_DIR}/${TY_RELEASE_NAME}.zip
                   -DTOP=${TY_RELEASE_NAME} -DOBJDUMP=${CMAKE_OBJDUMP} -DUNSTRIPPED=$<TARGET_FILE:TY>
                   -P ${PROJECT_SOURCE_DIR}/cmake/check-release-zip.cmake)
  set_tests_properties(release_zip PROPERTIES LABELS release)
endif()
