/* Preloaded into the 32-bit Wine processes that run under qemu-user.
 *
 * qemu fills the trap number of the signal context with -1. Wine decides
 * from that number what a fault was, so every access violation would become
 * an illegal instruction, and guard pages, int3 and division by zero would
 * go wrong. This library wraps sigaction: a handler Wine installs for
 * SIGSEGV, SIGFPE or SIGTRAP is called through a wrapper that first sets the
 * trap number from the signal's si_code, as the kernel would have.
 *
 * Built freestanding for i386 without the i386 development packages, so it
 * declares the few kernel/glibc layouts it touches itself. */

#define RTLD_NEXT ((void*)-1l)
#define SA_SIGINFO 4
#define SIGTRAP 5
#define SIGFPE 8
#define SIGSEGV 11
#define SEGV_MAPERR 1
#define SEGV_ACCERR 2
#define FPE_INTDIV 1
#define FPE_INTOVF 2
#define TRAP_TRACE 2
#define REG_TRAPNO 12

typedef void (*info_handler)(int, void*, void*);

/* glibc's i386 struct sigaction: handler, 128-byte mask, flags, restorer. */
struct i386_sigaction {
  info_handler handler;
  unsigned long mask[32];
  int flags;
  void (*restorer)(void);
};

struct i386_siginfo {
  int signo;
  int error;
  int code;
};

/* ucontext_t up to the general registers of its machine context. */
struct i386_ucontext {
  unsigned long flags;
  void* link;
  void* stack_pointer;
  int stack_flags;
  unsigned long stack_size;
  int gregs[19];
};

void* dlsym(void* handle, const char* name);

static info_handler wine_handlers[32];

static int trap_number(int signal, int code) {
  switch (signal) {
    case SIGSEGV:
      return (code == SEGV_MAPERR || code == SEGV_ACCERR) ? 14 : 13;
    case SIGFPE:
      return code == FPE_INTDIV ? 0 : code == FPE_INTOVF ? 4 : 16;
    default:
      return code == TRAP_TRACE ? 1 : 3;
  }
}

static void repair_then_call(int signal, void* info, void* context) {
  struct i386_ucontext* uc = context;
  if (uc && uc->gregs[REG_TRAPNO] == -1) {
    uc->gregs[REG_TRAPNO] = trap_number(signal, ((struct i386_siginfo*)info)->code);
  }
  wine_handlers[signal](signal, info, context);
}

static int wrapped(int signal) {
  return signal == SIGSEGV || signal == SIGFPE || signal == SIGTRAP;
}

int sigaction(int signal, const struct i386_sigaction* action, struct i386_sigaction* old) {
  static int (*real)(int, const struct i386_sigaction*, struct i386_sigaction*);
  if (!real) real = dlsym(RTLD_NEXT, "sigaction");
  if (!wrapped(signal)) return real(signal, action, old);

  struct i386_sigaction replacement;
  info_handler previous = wine_handlers[signal];
  if (action && (action->flags & SA_SIGINFO) && (unsigned long)action->handler > 1) {
    replacement = *action;
    replacement.handler = repair_then_call;
    wine_handlers[signal] = action->handler;
    action = &replacement;
  }
  int result = real(signal, action, old);
  /* The caller sees its own handler, never the wrapper. */
  if (result == 0 && old && old->handler == repair_then_call) old->handler = previous;
  if (result != 0 && action == &replacement) wine_handlers[signal] = previous;
  return result;
}
