@ECHO OFF
REM Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
REM Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
REM
REM Makes the checksum of an option ROM image correct, in place:
REM   MKROM image
REM   MKROM "my rom.bin"        (Windows: a path with blanks, in quotes)
REM The program is %QUILLFEN% if it is set (a path, quoted or not), else
REM quillfen.exe from the PATH. On DOS, first SET QUILLFEN=QUILLF16 (or its
REM full path).
REM IF ERRORLEVEL n is true for status n or above: 0 and 1 mean the image is
REM now correct, 2 and up that it is not. The status is left for the caller,
REM and nothing else: no variable is set in the caller's environment.
IF [%1]==[] GOTO usage
IF "%OS%"=="Windows_NT" GOTO windows
REM COMMAND.COM: no SETLOCAL, so nothing is SET here.
IF "%QUILLFEN%"=="" GOTO default
%QUILLFEN% %1
GOTO status
:default
quillfen %1
GOTO status
:windows
SETLOCAL
IF NOT DEFINED QUILLFEN SET QUILLFEN=quillfen
SET QUILLFEN=%QUILLFEN:"=%
"%QUILLFEN%" %1
:status
IF ERRORLEVEL 2 GOTO failed
ECHO %1 is ready
GOTO end
:failed
ECHO quillfen could not make %1 correct
GOTO end
:usage
ECHO Usage: MKROM image
:end
