// Drawing of the demo images.
#pragma once

#include <string>
#include <vector>

#include "tools/datagen/canvas.h"
#include "tools/datagen/sheets.h"

namespace datagen {

// The image of one texture of kTextures, at its table size.
Canvas DrawTexture(const TextureInfo& texture);

// The window icon's picture at size x size.
Canvas DrawIcon(int size);

// Every image side by side with its index, name and size.
Canvas ContactSheet(const std::vector<Canvas>& images);

// ---- Shared by the sprite and scene drawings ----------------------------------

inline constexpr Color kInk = Hex(0x1c1c2c);

// A character of the story.
struct Character {
  Color coat, coatShade, hair, skin, scarf, legs, hat;
  enum class Head { Hood, Hair, Hat } head;
};
const Character& CharacterM();
const Character& CharacterS();
const Character& CharacterK();
const Character& CharacterX();  // the stranger of the story's pictures

enum class Facing { Down, Right, Up };

// A 32 x 48 puzzle character cell at origin, scaled by scale; the outline keeps
// outline pixels whatever the scale. frame 0..3 is the walking frame.
void DrawCharacter(Canvas& c, Vec origin, float scale, const Character& who, Facing facing,
                   int frame, float outline = 1.3f, bool mirror = false);

// A head-and-shoulders view of a character in a box of size x size at origin.
void DrawPortrait(Canvas& c, Vec origin, float size, const Character& who);

// Scenes shared by backgrounds and event pictures.
enum class Scene { Abyss, Cavern, Crystal, Dusk, Earth, Sky, Memory, Chaos, Truth, Night, Dawn };
void DrawScene(Canvas& c, Scene scene, int seed);

void DrawSprites(Canvas& c, int texture);                 // textures 0, 1, 2, 3, 5, 7, 13, 47
void DrawPicture(Canvas& c, const TextureInfo& texture);  // every other texture

}  // namespace datagen
