# A Debian package of the installation folder: `cpack -G DEB` in the build folder.
# The programs live in /opt/dravonprog, owned by root; the files the operators write are kept in
# /var/lib/dravonprog, which DataFolder.cfg beside the programs names. With a desktop entry per
# edition, an icon, links in /usr/bin and a udev rule for the programmers' adapters.
# Those system files are a component of their own that only the package installs: a plain
# `cmake --install --prefix FOLDER` writes the installation folder and nothing else.
set(DRAVON_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${DRAVON_PACKAGING}/dravonprog.desktop ${DRAVON_PACKAGING}/dravonprog-zh.desktop
        DESTINATION /usr/share/applications COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${DRAVON_PACKAGING}/dravonprog.svg
        DESTINATION /usr/share/icons/hicolor/scalable/apps COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${DRAVON_PACKAGING}/70-dravonprog.rules
        DESTINATION /lib/udev/rules.d COMPONENT system EXCLUDE_FROM_ALL)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
file(WRITE ${PROJECT_BINARY_DIR}/packaging/DataFolder.cfg "/var/lib/dravonprog\n")
install(FILES ${PROJECT_BINARY_DIR}/packaging/DataFolder.cfg
        DESTINATION /opt/dravonprog COMPONENT system EXCLUDE_FROM_ALL)
foreach(program dravonprog dravonprog-zh dravonctl dravonrecords)
  if(TARGET ${program})
    file(CREATE_LINK /opt/dravonprog/${program} ${PROJECT_BINARY_DIR}/packaging/${program}
         SYMBOLIC)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${program}
            DESTINATION /usr/bin COMPONENT system EXCLUDE_FROM_ALL)
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL Unspecified system)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME dravonprog)
set(CPACK_PACKAGE_VENDOR "dravonprog")
set(CPACK_PACKAGE_CONTACT "dravonprog maintainers <dravonprog@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PC control program of the DravonQ40LAP flash programmers")
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/dravonprog)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Not found by the library scan: the window system plug-ins and Qt's own Chinese texts. OpenSSL's
# library (image digests, released jobs' Ed25519 signatures, the engineer's password hash) is
# named too, so that a package built without the scan still brings it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, libssl3")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${DRAVON_PACKAGING}/postinst)
include(CPack)
