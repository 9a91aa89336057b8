// The makers of every stage class of the game, for the game object's stage list.
#pragma once

#include "game/act_game.h"

SStageFactory MakeStageFactory();
