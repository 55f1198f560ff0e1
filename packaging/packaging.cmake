# What `cmake --install` puts where, and the Debian package that CPack builds from it
# (`cpack -G DEB` in the build directory). Included by app/CMakeLists.txt, next to the program.
include(GNUInstallDirs)

set(BREVINK_APP_ID example.brevink.Brevink)
set(BREVINK_ICON_SIZES 16 24 32 48 64 128 256)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)

# The AppStream file and the changelog carry the project's version and release date.
set(BREVINK_METAINFO ${CMAKE_BINARY_DIR}/packaging/${BREVINK_APP_ID}.metainfo.xml)
configure_file(${packaging}/${BREVINK_APP_ID}.metainfo.xml.in ${BREVINK_METAINFO} @ONLY)
execute_process(COMMAND date -R -u -d "${BREVINK_RELEASE_DATE} 12:00:00"
                OUTPUT_VARIABLE BREVINK_RELEASE_DATE_RFC OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${packaging}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
# Debian's documentation files: the changelog compressed for good (no name or time inside).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                   COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/packaging/changelog
                   DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(brevink_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)

install(TARGETS brevink RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging}/${BREVINK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${BREVINK_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brevink)
install(FILES ${packaging}/icons/brevink.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${BREVINK_ICON_SIZES})
    install(FILES ${packaging}/icons/brevink-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME brevink.png)
endforeach()

# The package: dependencies come from the libraries the program links (dpkg-shlibdeps), so
# that `apt install ./brevink_*.deb` brings in Qt, libcurl, simdjson and SQLite.
set(CPACK_PACKAGE_NAME brevink)
set(CPACK_PACKAGE_VENDOR "The Brevink developers")
set(CPACK_PACKAGE_CONTACT "Brevink developers <brevink@brevink.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "inbound link manager for webmasters: download, sort, filter and disavow links")
set(CPACK_PACKAGE_DESCRIPTION
    "Brevink logs in to an account of a search engine's webmaster platform, lists the \
account's sites and downloads every inbound link that the platform reports for a site, with \
anchor text and, on request, the linking page's title and the linking site's rank. The links \
can be ticked, sorted and filtered in bulk, and the ticked ones submitted to the platform's \
disavow function.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY brevink)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # brevink_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brevink.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own dialogs and buttons in Chinese (merged with the computed dependencies).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# The Chinese captions need a CJK font; any will do.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei")
set(CPACK_STRIP_FILES ON)
include(CPack)

# The desktop entry and the AppStream file as the desktop's own tools read them.
add_test(NAME desktop_files
         COMMAND bash ${packaging}/validate_desktop_files.sh ${packaging} ${BREVINK_APP_ID}
                 ${BREVINK_METAINFO} ${PROJECT_VERSION})
set_tests_properties(desktop_files PROPERTIES LABELS integration)
# Builds the package, unpacks it into a temporary root and starts the program from there. A
# sanitizer build makes no package anyone would ship.
if(NOT BREVINK_SANITIZE)
    add_test(NAME package
             COMMAND bash ${packaging}/package_test.sh ${CMAKE_BINARY_DIR} ${BREVINK_APP_ID}
                     ${PROJECT_VERSION})
    set_tests_properties(package PROPERTIES LABELS integration TIMEOUT 900
                         ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
