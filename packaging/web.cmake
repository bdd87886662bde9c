# What play in a browser installs, as the component web: the gateway, the page's files as the
# gateway serves them (web/gateway/page.cpp names them), the gateway's units and its manual page.
# The component webdeb is what only its Debian package carries. Neither is installed by a plain
# cmake --install: the page needs xterm.js from web/node_modules (npm ci in web/), which a build
# of the game alone does not.
set(web_page ${TRAPWALK_LEVELS_DESTINATION}/web)
set(web_install COMPONENT web EXCLUDE_FROM_ALL)

# Before any file: a page without xterm.js is refused in one line, not at its third file.
set(web_xterm ${CMAKE_SOURCE_DIR}/web/node_modules/@xterm/xterm/lib/xterm.js)
install(CODE "if(NOT EXISTS \"${web_xterm}\")
  message(FATAL_ERROR \"the page needs xterm.js: run npm ci in ${CMAKE_SOURCE_DIR}/web first\")
endif()" ${web_install})

install(TARGETS trapwalk-web DESTINATION ${CMAKE_INSTALL_BINDIR} ${web_install})
install(FILES web/index.html web/trapwalk.js web/trapwalk.css web/favicon.svg
        DESTINATION ${web_page} ${web_install})
install(FILES web/node_modules/@xterm/xterm/lib/xterm.js
        DESTINATION ${web_page}/node_modules/@xterm/xterm/lib ${web_install})
install(FILES web/node_modules/@xterm/xterm/css/xterm.css
        DESTINATION ${web_page}/node_modules/@xterm/xterm/css ${web_install})
install(FILES web/node_modules/@xterm/addon-fit/lib/addon-fit.js
        DESTINATION ${web_page}/node_modules/@xterm/addon-fit/lib ${web_install})
install(FILES ${CMAKE_BINARY_DIR}/man/trapwalk-web.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8
        ${web_install})
file(GLOB web_units CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/deploy
     ${CMAKE_SOURCE_DIR}/deploy/trapwalk-web*.service ${CMAKE_SOURCE_DIR}/deploy/trapwalk-web*.socket)
foreach(unit ${web_units})
  trapwalk_install_unit(${unit} ${web_install})
endforeach()

# Every Debian package has its own copyright file and changelog; this one names xterm.js too.
set(web_docs ${CMAKE_INSTALL_DATADIR}/doc/trapwalk-web)
install(FILES packaging/copyright-web RENAME copyright DESTINATION ${web_docs}
        COMPONENT webdeb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${web_docs}
        COMPONENT webdeb EXCLUDE_FROM_ALL)
