// The game executable. The game object does not exist yet; this only shows the
// build and the game folder are in place.
#include <cstdio>

int main() {
  std::puts("quillmere: no game to start yet");
  return 0;
}
