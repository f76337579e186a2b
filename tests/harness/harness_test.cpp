// The Windows tests rely on the environment the harness gives them: the
// Chinese ANSI code page and a private prefix whose system directory we may
// write.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

TEST(Harness, AnsiCodePageIsGbk) { EXPECT_EQ(GetACP(), 936u); }

TEST(Harness, SystemDirectoryIsWritable) {
  char dir[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryA(dir, MAX_PATH), 0u);
  std::string path = std::string(dir) + "\\varnock-harness-probe.tmp";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(Harness, HasADisplayForWindows) {
  HWND window = CreateWindowExA(0, "STATIC", "probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  DestroyWindow(window);
}

// Processor faults reach the program as the exceptions they are. The tests
// of the decoder's reads at a page end depend on it, and under qemu-user (the
// 32-bit run) it holds only with the trap-number repair the harness preloads.
namespace {

struct Fault {
  const char* name;
  void (*cause)();
  DWORD code;
  // Length of the faulting instruction: the handler resumes after it.
  std::uintptr_t length;
};

const Fault* g_expected = nullptr;
DWORD g_caught = 0;

// Resumes after the expected fault only; anything else ends the process
// (a crash, not a test that hangs in a loop of faults).
LONG CALLBACK ResumeAfterFault(EXCEPTION_POINTERS* pointers) {
  g_caught = pointers->ExceptionRecord->ExceptionCode;
  if (g_expected == nullptr || g_caught != g_expected->code) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  auto next = reinterpret_cast<std::uintptr_t>(pointers->ExceptionRecord->ExceptionAddress) +
              g_expected->length;
#ifdef _WIN64
  pointers->ContextRecord->Rip = next;
#else
  pointers->ContextRecord->Eip = next;
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

void* g_no_access = nullptr;

// Registers are fixed so each instruction's encoding (and length) is too.
__attribute__((noinline)) void ReadNoAccessPage() {
  asm volatile("movl (%0), %%eax" : : "c"(g_no_access) : "eax", "memory");  // 8B 01
}
__attribute__((noinline)) void DivideByZero() {
  asm volatile("xorl %%edx, %%edx\n\tmovl $1, %%eax\n\tdivl %%ecx"  // F7 F1
               :
               : "c"(0)
               : "eax", "edx");
}
__attribute__((noinline)) void Breakpoint() { asm volatile("int3"); }  // CC

}  // namespace

TEST(Harness, FaultsReachTheProgramAsSuch) {
  g_no_access = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
  ASSERT_NE(g_no_access, nullptr);
  PVOID handler = AddVectoredExceptionHandler(1, ResumeAfterFault);
  ASSERT_NE(handler, nullptr);
  const Fault faults[] = {
      {"read of an inaccessible page", ReadNoAccessPage, EXCEPTION_ACCESS_VIOLATION, 2},
      {"integer division by zero", DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO, 2},
      {"int3", Breakpoint, EXCEPTION_BREAKPOINT, 1},
  };
  for (const Fault& fault : faults) {
    g_caught = 0;
    g_expected = &fault;
    fault.cause();
    g_expected = nullptr;
    EXPECT_EQ(g_caught, fault.code) << fault.name;
  }
  RemoveVectoredExceptionHandler(handler);
  VirtualFree(g_no_access, 0, MEM_RELEASE);
}
