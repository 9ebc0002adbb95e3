#pragma once
// Program files (ELF) made by the tests, to show what the system would
// refuse to start: only their headers are written, never code that runs.
#include <cstdint>
#include <string>

// The machine number of the test program itself (this system's programs).
uint16_t OwnElfMachine();
// How the start names this system's programs ("x86-64, 64-bit").
std::string OwnElfKindName();

// A 64-bit program of this system's machine whose header asks for the
// program loader loader (empty: none, a program that needs none). The
// whole file its header names is there.
std::string ElfProgram(const std::string& loader);
// The same cut to its first bytes bytes (the header names the whole).
std::string ElfProgramCutTo(const std::string& loader, size_t bytes);
// A 32-bit program of a machine no system here runs (a VAX).
std::string ElfOfAnotherMachine();

// A real shared library (the test build's tls_module.so beside the test
// programs), as bytes: named as a program, the system runs it only for
// it to crash.
std::string SharedLibraryBytes();
// A real program (this system's /bin/true) whose shared library libc.so.6
// is named name instead (as many bytes long): the loader finds no such
// library and stops it.
std::string ProgramNeedingLibrary(const std::string& name);
