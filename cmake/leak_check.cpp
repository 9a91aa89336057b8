// Sanitizer builds: libraries stay loaded until the process ends. Mesa unloads
// its driver when the GL display closes, and the leak check at exit can no longer see
// what the driver's globals held, so all of it would look leaked. A definition here
// takes the place of the C library's for every library of the process.
#if defined(__SANITIZE_ADDRESS__)
#define QM_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_LEAK_CHECKED 1
#endif
#endif

#ifdef QM_LEAK_CHECKED
extern "C" int dlclose(void*) { return 0; }
#endif
