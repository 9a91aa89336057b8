// The game executable.
#include "story/game_main.h"

int main(int argc, char** argv) { return RunQuillmere(argc, argv); }
