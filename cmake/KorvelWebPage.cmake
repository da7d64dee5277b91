# Writes a program's page from the page template: cmake -DTEMPLATE=... -DSCRIPT=NAME.js
# -DPAGE=.../NAME.html -P KorvelWebPage.cmake
file(READ ${TEMPLATE} page)
string(REPLACE "{{{ SCRIPT }}}" "<script async src=\"${SCRIPT}\"></script>" page "${page}")
file(WRITE ${PAGE} "${page}")
