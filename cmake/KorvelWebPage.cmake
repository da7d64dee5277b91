# Writes a program's page from the page template:
#   cmake -DTEMPLATE=korvel-page.html -DSCRIPT=.../NAME.js -DWASM=.../NAME.wasm
#         -DPAGE=.../NAME.html -DSINGLE=ON|OFF -P KorvelWebPage.cmake
# SINGLE: the page holds the script and, as hexadecimal text in a data block,
# the WebAssembly (korvel-pre.js makes it the module's binary again); otherwise
# it loads NAME.js, which fetches NAME.wasm.
file(READ ${TEMPLATE} page)
get_filename_component(name ${SCRIPT} NAME)
if(SINGLE)
  file(READ ${WASM} wasm HEX)
  file(READ ${SCRIPT} script)
  # Inside a script element, "</script" would end it and "<!--" would change how
  # the rest is read; in a script both stand only in strings, regular
  # expressions or comments, where "<\/" and "<\!" mean the same.
  string(REGEX REPLACE "<(/[Ss][Cc][Rr][Ii][Pp][Tt])" "<\\\\\\1" script "${script}")
  string(REPLACE "<!--" "<\\!--" script "${script}")
  set(program "<script type=\"application/octet-stream\" id=\"korvel-program\">\n${wasm}\n</script>\n<script>\n${script}\n</script>")
else()
  set(program "<script async src=\"${name}\" onerror=\"korvelScriptMissing(this)\"></script>")
endif()
string(REPLACE "{{{ SCRIPT }}}" "${program}" page "${page}")
file(WRITE ${PAGE} "${page}")
