@ECHO OFF
REM Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
REM Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
REM
REM Makes the checksum of an option ROM image correct, in place:
REM   MKROM image
REM The program is %QUILLFEN% if it is set, else quillfen.exe from the PATH.
REM On DOS, first SET QUILLFEN=QUILLF16 (or its full path).
REM IF ERRORLEVEL n is true for status n or above: 0 and 1 mean the image is
REM now correct, 2 and up that it is not. The status is left for the caller.
IF "%1"=="" GOTO usage
IF "%QUILLFEN%"=="" SET QUILLFEN=quillfen
%QUILLFEN% %1
IF ERRORLEVEL 2 GOTO failed
ECHO %1 is ready
GOTO end
:failed
ECHO quillfen could not make %1 correct
GOTO end
:usage
ECHO Usage: MKROM image
:end
