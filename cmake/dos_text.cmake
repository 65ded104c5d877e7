# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#
# Writes a text file for DOS and Windows users, with CR LF line ends:
#   cmake -DINPUT=file -DOUTPUT=file -P dos_text.cmake
# or, with -DMAN_PAGE=quillfen.1 in place of INPUT, the man page as plain text.
if(MAN_PAGE)
  # Plain ASCII: no escape sequences, no overstriking, no underlining.
  execute_process(COMMAND groff -man -Tascii -P-cbou ${MAN_PAGE}
    OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
