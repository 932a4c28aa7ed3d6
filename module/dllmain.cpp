// The module's only code: an entry point that reports success. Everything
// else in VDSkin.dll is resources (the pages, scripts, style sheets and
// images of the five locale folders, and the version record).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// C linkage: the symbol the run-time start-up calls (MSVC's C run-time
// looks for it by this name).
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}

#if defined(__MINGW32__)
// The mingw-w64 run-time's DLL start-up would import msvcrt.dll for its
// atexit tables and initialisers, none of which this module has. It is left
// out (-nostdlib -nostartfiles) and replaced by this start-up, which needs
// no run-time and imports nothing. MSVC builds keep the C run-time's start-up.
//
// DllMain is called through a pointer kept in the image's data: the image then
// carries a base relocation, so every loader treats it as relocatable and
// ASLR can place it anywhere.
namespace {
using DllMainFn = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
DllMainFn const volatile dllMain = &DllMain;
}  // namespace

extern "C" BOOL WINAPI DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  return dllMain(instance, reason, reserved);
}
#endif
