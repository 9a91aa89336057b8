/* Preloaded into the game by bench_startup: tells the time of the game's first frame.
   The game presents once at start-up, a cleared black screen, before it loads
   anything; the second present is the first frame its main loop draws. The time
   (CLOCK_MONOTONIC, nanoseconds) goes to the file descriptor named by
   QM_FIRST_FRAME_FD, and the game ends there. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*);
  static int presents;
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  if (real) real(window);
  if (++presents < 2) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const char* fd = getenv("QM_FIRST_FRAME_FD");
  if (fd) dprintf(atoi(fd), "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  _exit(0);
}
