# Install rules: the programs, the dialog's helper program, the desktop entry, the panorama
# file type, the icons, the thumbnailer entry and the manual pages, in the folders of
# GNUInstallDirs (prefix /usr/local unless given; `cmake --install build --prefix ~/.local`
# works too). Included by CMakeLists.txt once every program target is defined.
include(GNUInstallDirs)

# One name for the application everywhere: the desktop entry's file name, the icon's name and
# the file type's package file.
set(SKYLUMEN_APP_ID org.skylumen.Skylumen)
set(SKYLUMEN_HELPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/skylumen)

# The viewer finds its helper programs from its own location (platform/helperprogram.cpp): the
# helper folder relative to the folder of the viewer, so that the installed tree works under any
# prefix given to `cmake --install`. When either folder is set as an absolute path the relation
# depends on the prefix, and the helper folder's absolute path is compiled in instead.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_LIBEXECDIR}")
  set(SKYLUMEN_HELPER_DIR_FROM_PROGRAM "${CMAKE_INSTALL_FULL_LIBEXECDIR}/skylumen")
else()
  file(RELATIVE_PATH SKYLUMEN_HELPER_DIR_FROM_PROGRAM "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${SKYLUMEN_HELPER_DIR}")
endif()
target_compile_definitions(skylumen_platform PRIVATE
  SKYLUMEN_HELPER_DIR_FROM_PROGRAM="${SKYLUMEN_HELPER_DIR_FROM_PROGRAM}")

install(TARGETS skylumen skl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS skylumen-open-dialog RUNTIME DESTINATION ${SKYLUMEN_HELPER_DIR})

set(data_folder ${CMAKE_SOURCE_DIR}/data)
install(FILES ${data_folder}/${SKYLUMEN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${data_folder}/${SKYLUMEN_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${data_folder}/${SKYLUMEN_APP_ID}.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
install(FILES ${data_folder}/man/skylumen.1 ${data_folder}/man/skl.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The icons are drawn by resources/draw_images.py and committed.
set(icon_folder ${CMAKE_SOURCE_DIR}/resources/icons)
foreach(size 48 128 256)
  install(FILES ${icon_folder}/${SKYLUMEN_APP_ID}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${SKYLUMEN_APP_ID}.png)
endforeach()
install(FILES ${icon_folder}/${SKYLUMEN_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
