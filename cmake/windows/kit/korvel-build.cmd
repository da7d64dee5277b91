@echo off
rem Builds one Korvel program with the compiler of this kit:
rem     korvel-build.cmd FILE.cpp
rem or drag FILE.cpp onto this file, or double-click this file and drag FILE.cpp
rem into its window. Writes FILE.exe beside FILE.cpp, shows the compiler's
rem messages, and says where the program is. Exit code 0: built; 1: not built.
rem KORVEL_BUILD_NOPAUSE=1 leaves out the wait for a key at the end that a window
rem opened by Explorer gets (for scripts and editors that call this file).
setlocal EnableExtensions DisableDelayedExpansion
set "KORVEL_KIT=%~dp0"
set "KORVEL_CXX=%KORVEL_KIT%mingw64\bin\g++.exe"

rem Started from Explorer (double-click, a file dropped on it), cmd runs with /c
rem and closes the window at the end: then it waits for a key first.
set "KORVEL_WAIT="
setlocal EnableDelayedExpansion
set "korvel_line=!cmdcmdline!"
if /i not "!korvel_line:/c =!"=="!korvel_line!" set "korvel_wait=1"
endlocal & set "KORVEL_WAIT=%korvel_wait%"
if "%KORVEL_BUILD_NOPAUSE%"=="1" set "KORVEL_WAIT="

rem The compiler of this kit, and nothing that another one installed on this
rem computer (an older MinGW, say) set for its own.
for %%V in (GCC_EXEC_PREFIX COMPILER_PATH LIBRARY_PATH CPATH C_INCLUDE_PATH CPLUS_INCLUDE_PATH) do set "%%V="

set "KORVEL_SRC=%~1"
if defined KORVEL_SRC goto have_file
echo Korvel @KORVEL_VERSION@: ein Programm bauen / build a program
echo.
echo Ziehe deine .cpp-Datei in dieses Fenster und druecke die Eingabetaste.
echo Drag your .cpp file into this window and press Enter.
set /p "KORVEL_SRC=> "
if not defined KORVEL_SRC goto no_file
rem A file dragged into the window comes in quotes.
set "KORVEL_SRC=%KORVEL_SRC:"=%"
if not defined KORVEL_SRC goto no_file

:have_file
for %%F in ("%KORVEL_SRC%") do (
    set "KORVEL_SRC=%%~fF"
    set "KORVEL_EXE=%%~dpnF.exe"
    set "KORVEL_EXT=%%~xF"
    set "KORVEL_ATTR=%%~aF"
)
if not exist "%KORVEL_SRC%" goto not_found
rem A folder's attributes begin with d.
if /i "%KORVEL_ATTR:~0,1%"=="d" goto not_found
if /i "%KORVEL_EXT%"==".cpp" goto known_ext
if /i "%KORVEL_EXT%"==".cc" goto known_ext
if /i "%KORVEL_EXT%"==".cxx" goto known_ext
echo Das ist keine C++-Quelldatei (.cpp): "%KORVEL_SRC%"
echo This is not a C++ source file (.cpp): "%KORVEL_SRC%"
goto failed

:known_ext
if not exist "%KORVEL_CXX%" goto no_compiler
rem An older FILE.exe goes first, so that a failed build leaves none behind.
if exist "%KORVEL_EXE%" del /f /q "%KORVEL_EXE%" >nul 2>&1
if exist "%KORVEL_EXE%" goto exe_busy

echo Baue / building "%KORVEL_SRC%"
"%KORVEL_CXX%" -std=c++20 -O2 -Wall -static -mwindows ^
    -I"%KORVEL_KIT%korvel\include\korvel" ^
    -o "%KORVEL_EXE%" "%KORVEL_SRC%" "%KORVEL_KIT%korvel\lib\korvel-program.res.o" ^
    -L"%KORVEL_KIT%korvel\lib" @KORVEL_KIT_LIBS@
if errorlevel 1 goto compile_failed
if not exist "%KORVEL_EXE%" goto compile_failed
echo.
echo Fertig. Das Programm / the program:
echo     "%KORVEL_EXE%"
echo Ein Doppelklick darauf startet es. / Double-click it to run it.
call :finish
exit /b 0

:compile_failed
echo.
echo Nicht gebaut: die Meldungen oben sagen, in welcher Zeile etwas nicht stimmt.
echo Not built: the messages above say in which line something is wrong.
goto failed

:no_file
echo Keine Datei angegeben. / No file given.
goto failed

:not_found
echo Die Datei gibt es nicht: "%KORVEL_SRC%"
echo There is no such file: "%KORVEL_SRC%"
goto failed

:no_compiler
echo Der Compiler fehlt: "%KORVEL_CXX%"
echo Bitte den ganzen Ordner aus der ZIP-Datei auspacken.
echo The compiler is missing; please unpack the whole folder from the zip file.
goto failed

:exe_busy
echo "%KORVEL_EXE%" laesst sich nicht ersetzen: laeuft das Programm noch? Bitte schliessen.
echo "%KORVEL_EXE%" cannot be replaced: is the program still running? Please close it.
goto failed

:failed
call :finish
exit /b 1

:finish
if defined KORVEL_WAIT pause
exit /b 0
