// The module's only code: an entry point that reports success. Everything
// else in VDSkin.dll is resources (the pages, scripts, style sheets and
// images of the five locale folders, and the version record).
//
// No system header: the three types of the entry point are spelled out
// below (as <windows.h> defines them for 64-bit Windows), which keeps a clean
// module build from parsing the whole Windows API for one function.
namespace {
using Bool = int;                 // BOOL
using Handle = struct Instance*;  // HINSTANCE
using Dword = unsigned long;      // DWORD (32 bits on Windows)
constexpr Bool kTrue = 1;
}  // namespace

// C linkage: the symbol the run-time start-up calls (MSVC's C run-time
// looks for it by this name). x64 has one calling convention, so WINAPI
// (__stdcall) changes nothing here.
extern "C" Bool DllMain(Handle, Dword, void*) {
  return kTrue;
}

#if defined(VDSKIN_OWN_STARTUP)
// Builds without a C run-time (mingw-w64, clang-cl): the run-time's DLL
// start-up would import its own DLL (msvcrt.dll, vcruntime) for atexit tables
// and initialisers, none of which this module has. It is left out and
// replaced by this start-up, which needs no run-time and imports nothing.
// MSVC builds keep the C run-time's start-up.
//
// DllMain is called through a pointer kept in the image's data: the image then
// carries a base relocation, so every loader treats it as relocatable and
// ASLR can place it anywhere.
namespace {
using DllMainFn = Bool (*)(Handle, Dword, void*);
DllMainFn const volatile dllMain = &DllMain;
}  // namespace

extern "C" Bool DllMainCRTStartup(Handle instance, Dword reason, void* reserved) {
  return dllMain(instance, reason, reserved);
}
#endif
