# Renders a manual page as plain text for Windows: no overstriking or
# escape sequences, CR LF line ends, as Notepad shows it.
#
#   cmake -DGROFF=groff -DPAGE=zolmar.1 -DTEXT=zolmar.txt -P ManPageText.cmake
execute_process(
  COMMAND ${GROFF} -man -Tutf8 -P-c -P-b -P-u -P-o ${PAGE}
  OUTPUT_VARIABLE text
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
