// The game's entry point.
#pragma once

#include <string>

#include "game/act_game.h"

// Builds the game object and its stage list, enters the logo screen and runs the
// main loop until the window closes; returns the exit status, 0.
int RunQuillmere(int argc, char** argv);

// The same on chosen backends, folder and stage makers (tests).
int RunGame(const CGameSetup& setup, const SStageFactory& factory,
            const std::string& reportPath = kReportFileName);
