# Debian packages through CPack: `pelornocr` (the desktop client, the update program, the
# command-line recogniser and the desktop files) and `pelornocr-server` (the local services).
# Library dependencies come from dpkg-shlibdeps; data the programs load at run time is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "PelornOCR developers <dev@pelornocr.com>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.pelornocr.com")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME pelornocr)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_CLIENT_DESCRIPTION "desktop text recognition client
PelornOCR turns pictures into text: open, drop or crop a picture, recognise
up to 100 pictures in one batch, or capture a rectangle of the screen with
ctrl+2. The text is shown and written as a text file. Includes the update
program and the command-line recogniser pelornocr.")
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "fonts-noto-cjk, xdg-utils")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME pelornocr-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "local services for PelornOCR
pelornocr-server plays the cloud text recognition, account, update and web
site services of PelornOCR on one machine, recognising pictures with
PP-OCR on ONNX Runtime (or Tesseract) and keeping accounts in SQLite.")
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "tesseract-ocr-eng, tesseract-ocr-chi-sim")
# The models of the languages a user may choose; without one, that language is read as Chinese
# and English.
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS "tesseract-ocr-chi-tra, tesseract-ocr-chi-tra-vert, \
tesseract-ocr-jpn, tesseract-ocr-jpn-vert, tesseract-ocr-script-hang, tesseract-ocr-fra, \
tesseract-ocr-deu, tesseract-ocr-spa, tesseract-ocr-ita, tesseract-ocr-por")

# pelorn_gzipped(SOURCE OUTPUT): OUTPUT is SOURCE compressed the way Debian ships documents.
function(pelorn_gzipped source output)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" gzip ${source} ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

# Every package carries its copyright, a compressed changelog and the manual pages of its programs.
set(packaged_docs)
foreach(component client server)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(changelog ${PROJECT_BINARY_DIR}/packaging/${package}/changelog.gz)
  pelorn_gzipped(${PROJECT_SOURCE_DIR}/packaging/changelog ${changelog})
  list(APPEND packaged_docs ${changelog})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
foreach(page PelornOCR:client PelornOCRUpdate:client pelornocr:client pelornocr-server:server)
  string(REPLACE ":" ";" page ${page})
  list(GET page 0 program)
  list(GET page 1 component)
  set(manual ${PROJECT_BINARY_DIR}/packaging/man/${program}.1.gz)
  pelorn_gzipped(${PROJECT_SOURCE_DIR}/packaging/man/${program}.1 ${manual})
  list(APPEND packaged_docs ${manual})
  install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endforeach()
add_custom_target(packaged_docs ALL DEPENDS ${packaged_docs})

include(CPack)
