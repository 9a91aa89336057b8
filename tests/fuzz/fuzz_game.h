// What the harnesses share: one game object per fuzzing process, built headless (fake
// window, clock, device, audio and input, the real glyph rasteriser; the real mixer for
// the harnesses of sounds) over a scratch copy of the demo data's game folder, with the
// game's own stage list. A harness writes its input where the game reads that file,
// calls the game's reader as the game does, and leaves the game on its idle stage with
// no tasks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/table.h"

class CACTGame;
class CPlayer;

namespace fuzz {

// The game's sound effects and music through SDL_mixer, under whichever audio driver
// SDL_AUDIODRIVER names, in place of the fake audio, whose samples are never decoded.
// Called before the game is made, from a harness's own LLVMFuzzerInitialize.
void UseRealAudio();

// The scratch game folder, ending in '/'. Made on first use from the demo data of the
// build (textures, fonts, table files), removed when the process ends.
const std::string& GameDir();

// The game, made before the first input (by the rig's LLVMFuzzerInitialize, unless the
// harness has its own) or else on first use; g_game points at it.
CACTGame& Game();

// The input as the file at a path relative to the game folder ("script/Map.bin").
void WriteGameFile(const std::string& relative, const uint8_t* data, size_t size);

// The table file at a game path ("\\script\\Map.bin"), read by the game's reader.
Table ReadTable(const std::string& gamePath, bool lastOnly);

// A seed for the scripted keys, the same for the same input.
uint32_t InputSeed(const uint8_t* data, size_t size);

// The index of a plain action stage, which the game's stage list does not hold: it
// is added behind the idle stage on first use. Its record is StageTable entry 0.
int ActionStage();

// A puzzle stage of the game's list, picked by the seed.
int PuzzleStage(uint32_t seed);

// Enters the stage at index, plays ticks of scripted keys (every button pushed and let
// go in turns: an arrow at a time, decide every few ticks, the others now and then),
// draws one frame, then goes back to the idle stage.
void PlayStage(int stageIndex, int ticks, uint32_t keySeed);

// The same in steps, for harnesses that add objects of their own: the stage is
// entered through the game's stage change, ticks run on whatever stage is current,
// and Finish draws a frame and goes back to the idle stage.
void EnterStage(int stageIndex);
// Enters the action stage; its player, or null when it has none.
CPlayer* EnterActionStage();
void PlayTicks(int ticks, uint32_t keySeed);
void Finish();

// Back to the idle stage: every task destroyed, the progress records and the game's
// view as a fresh start leaves them, the tables as the game read them at start.
void Idle();

}  // namespace fuzz
