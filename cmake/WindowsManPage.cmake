# Renders a manual page for the Windows zip, as a Windows reader wants it:
# its WINDOWS section first (after the synopsis), then the rest; as HTML,
# in UTF-8 (mandoc), and as plain text in ASCII with CR LF line ends
# (groff), which Notepad and cmd's `type` both show as it is, whatever the
# code page. In the text each character beyond ASCII is named in angle
# brackets, <a with grave accent> (ascii-names.tmac), since the sentences
# that hold such characters are about them; a character without a name
# fails, as does any warning.
#
#   cmake -DGROFF=groff -DMANDOC=mandoc -DPAGE=zolmar.1 -DWINDOWS_PAGE=w/zolmar.1
#         -DTEXT=zolmar.txt -DHTML=zolmar.html -P WindowsManPage.cmake

file(READ ${PAGE} page)
string(FIND "${page}" "\n.SH WINDOWS\n" start)
string(FIND "${page}" "\n.SH DESCRIPTION\n" description)
if(start EQUAL -1 OR description EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no section WINDOWS or DESCRIPTION")
endif()
math(EXPR after "${start} + 1")
string(SUBSTRING "${page}" ${after} -1 rest)
string(FIND "${rest}" "\n.SH " length)
if(length EQUAL -1)
  message(FATAL_ERROR "${PAGE}: WINDOWS must not be its last section")
endif()
math(EXPR length "${length} + 1")
string(SUBSTRING "${page}" ${after} ${length} windows)
string(SUBSTRING "${page}" 0 ${after} before_windows)
math(EXPR after_windows "${after} + ${length}")
string(SUBSTRING "${page}" ${after_windows} -1 after_windows)
set(page "${before_windows}${after_windows}")
math(EXPR description "${description} + 1")
string(SUBSTRING "${page}" 0 ${description} head)
string(SUBSTRING "${page}" ${description} -1 tail)
file(WRITE ${WINDOWS_PAGE} "${head}${windows}${tail}")

execute_process(
  COMMAND ${MANDOC} -Thtml -Wwarning ${WINDOWS_PAGE}
  OUTPUT_FILE ${HTML}
  ERROR_VARIABLE warnings
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR warnings)
  file(REMOVE ${HTML})
  message(FATAL_ERROR "mandoc could not render ${PAGE} as HTML:\n${warnings}")
endif()

get_filename_component(here ${CMAKE_SCRIPT_MODE_FILE} DIRECTORY)
execute_process(
  COMMAND ${GROFF} -man -Tascii -ww -P-c -P-b -P-u -P-o
          -M${here} -mascii-names ${WINDOWS_PAGE}
  OUTPUT_VARIABLE text
  ERROR_VARIABLE warnings
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR warnings)
  message(FATAL_ERROR "groff could not render ${PAGE} as text:\n${warnings}")
endif()
if(NOT text MATCHES "^[\t\n -~]*$")
  message(FATAL_ERROR "groff's text of ${PAGE} is not ASCII alone")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
